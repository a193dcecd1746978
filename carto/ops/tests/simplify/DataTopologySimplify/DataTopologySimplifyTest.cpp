/*
 * Runs the topology simplification over small hand-made layers whose correct result can be worked
 * out by eye. A test registers source and output layers in matching order, sets tolerances and
 * methods, and then calls process() or takes the steps singly: build the topology, plan the arcs,
 * simplify, export. Stepping allows a look at the plans or a save of the topology before
 * simplification changes the arcs. Outputs are read back as WKT and mostly compared as sets of
 * vertices, so ring start and direction do not matter. A counter in the fixture keeps output layer
 * names distinct when one test runs several operators.
 */
#include "../../topology/TopologyOperatorTestSupport.h"

#include <CartoOps/simplify/DataTopologySimplify.h>

#include <CartoOps/building/RectPolygonSimplify.h>
#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <cctype>
#include <set>
#include <sstream>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataTopologySimplify;

// Pairs compare exactly, x before y and without a tolerance, so {10.3, 2} is found only if the
// written text parses to those same doubles.
typedef std::pair<double, double> TopoSimplifyVertex;

// Every coordinate pair of the WKT texts.
std::set<TopoSimplifyVertex> topoSimplifyVertices(const std::vector<std::string>& wkts)
{
    // The set drops order and repeats: the closing point of a ring counts once, and two rings that
    // start at different corners compare equal.
    std::set<TopoSimplifyVertex> vertices;
    // Taken by value because the text is overwritten in place.
    for (std::string text : wkts) {
        // Whatever cannot belong to a number becomes a blank, so "POLYGON((0 0,10.3 2" leaves 0 0
        // 10.3 2. The lower-case e stays for exponents, while the upper-case E of a tag such as
        // LINESTRING goes.
        for (char& c : text)
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e'))
                c = ' ';
        std::istringstream in(text);
        double x = 0;
        double y = 0;
        // The numbers are read in twos, so the geometries must be two-dimensional; a z value would
        // shift the pairs that follow.
        while (in >> x >> y)
            vertices.emplace(x, y);
    }
    return vertices;
}

// Both bounds are inclusive. The tests ask for 9 to 11, which takes in the shared boundary at x 10
// and its bumps at 10.3 but leaves out the far corners at 0 and 20.
std::set<TopoSimplifyVertex> topoSimplifyWithin(const std::set<TopoSimplifyVertex>& vertices, double minX,
                                                double maxX)
{
    std::set<TopoSimplifyVertex> inside;
    for (const TopoSimplifyVertex& v : vertices)
        if (v.first >= minX && v.first <= maxX)
            inside.insert(v);
    return inside;
}

// A boundary x = 10 from y 0 to y 10 with bumps of 0.3 to the east.
const char* const kWestSquare = "POLYGON((0 0,10 0,10.3 2,10 4,10.3 6,10 8,10 10,0 10,0 0))";
// Walks the shared boundary in the opposite direction through exactly the same vertices, so the
// two outlines coincide there with no gap or overlap.
const char* const kEastSquare = "POLYGON((10 0,20 0,20 10,10 10,10 8,10.3 6,10 4,10.3 2,10 0))";

// Fixture that connects an operator to its layers and finds single arc plans by a property of
// their arc.
class DataTopologySimplifyTest : public TopoOpsTest {
protected:
    // The operator over the layers with one output each (method 3, the
    // distance simplifier, unless a test says otherwise).
    void wire(DataTopologySimplify& op, const std::vector<DataStore*>& sources,
              std::vector<DataStore*>& outputs, Geometries::GeometryType type)
    {
        // Outputs are added in the order of the sources, so outputs[i] belongs to sources[i], and
        // the tests rely on that.
        for (std::size_t i = 0; i < sources.size(); ++i) {
            op.addSourceDataStore(sources[i]);
            // The counter runs on for the whole test: a first operator with two layers gets out0
            // and out1, a second one out2 and out3.
            outputs.push_back(resultLayer(("out" + std::to_string(m_outputCount++)).c_str(), type));
            op.addOutputDataStore(outputs.back());
        }
        // These are starting values. A test that wants another method or tolerance sets it after
        // this call, or per layer.
        op.setFuzzyTolerance(0.0001);
        op.setSimplifyType(3);
    }

    // The plan of the first arc that satisfies the test.
    template <class Test>
    static const DataTopologySimplify::ArcPlan* planOf(const std::vector<DataTopologySimplify::ArcPlan>& plans,
                                                       Test test)
    {
        // The result points into the caller's vector, so that vector must outlive it and stay
        // unchanged. Null means that no arc satisfied the test.
        for (const DataTopologySimplify::ArcPlan& plan : plans)
            if (test(*plan.arc))
                return &plan;
        return nullptr;
    }

    static bool shared(const Algorithm::TopoArc& arc) { return !arc.getCommonFIDs().empty(); }

    int m_outputCount = 0;
};

// ---- The operator ---------------------------------------------------------------

// The bumped boundary of two squares is simplified once: both outputs hold
// the same straight boundary, no bump left in either.
TEST_F(DataTopologySimplifyTest, TwoPolygonLayersKeepTheSameSharedVertices)
{
    DataStore* west = layerOf("west", Geometries::GeometryType_Polygon, {kWestSquare});
    DataStore* east = layerOf("east", Geometries::GeometryType_Polygon, {kEastSquare});
    ASSERT_NE(east, nullptr);
    DataTopologySimplify op;
    std::vector<DataStore*> outputs;
    wire(op, {west, east}, outputs, Geometries::GeometryType_Polygon);
    // The bumps stand 0.3 off the straight line from (10, 0) to (10, 10), well within 1.0, so all
    // of them can go.
    op.setEpsilon(1.0);
    ASSERT_TRUE(op.process()) << LastError::text();
    const std::set<TopoSimplifyVertex> westSide = topoSimplifyWithin(topoSimplifyVertices(wktsOf(outputs[0])), 9, 11);
    const std::set<TopoSimplifyVertex> eastSide = topoSimplifyWithin(topoSimplifyVertices(wktsOf(outputs[1])), 9, 11);
    // Equality alone would also hold if both sides kept their bumps, so the next line names the
    // vertices that must be left: the two nodes where the squares' outlines part.
    EXPECT_EQ(westSide, eastSide);
    EXPECT_EQ(westSide, (std::set<TopoSimplifyVertex>{{10, 0}, {10, 10}}));
    EXPECT_EQ(wktsOf(outputs[0]).size(), 1u);
    EXPECT_EQ(wktsOf(outputs[1]).size(), 1u);
}

// The topology the operator built, saved and read back into a fresh
// operator instead of a build, gives the same simplified outputs.
TEST_F(DataTopologySimplifyTest, ASavedTopologyReloadsToTheSameOutputs)
{
    DataStore* west = layerOf("savedWest", Geometries::GeometryType_Polygon, {kWestSquare});
    DataStore* east = layerOf("savedEast", Geometries::GeometryType_Polygon, {kEastSquare});
    ASSERT_NE(east, nullptr);
    // The same string, a file path and a name with a semicolon between them, goes to the export
    // and later to the reloading operator.
    const std::string connection = m_folder + "/simplified.sqlite;simplified";
    DataTopologySimplify built;
    std::vector<DataStore*> builtOutputs;
    wire(built, {west, east}, builtOutputs, Geometries::GeometryType_Polygon);
    built.setEpsilon(1.0);
    // The steps of process() are called singly because the topology has to be saved between
    // building and simplifying. Saved later, it would hold arcs that are already straight, and the
    // reloaded run would prove nothing.
    ASSERT_TRUE(built.buildTopology()) << LastError::text();
    ASSERT_TRUE(OverlayOps::TopologyStoreCore::topologyExport(built.getTopology(), connection.c_str(), true, false,
                                                              west))
        << OverlayOps::TopologyStoreCore::lastError();
    ASSERT_TRUE(built.simplify()) << LastError::text();
    ASSERT_TRUE(built.exportResult()) << LastError::text();

    // The second operator gets the same sources and settings but outputs of its own, so the two
    // results can stand side by side.
    DataTopologySimplify reloaded;
    std::vector<DataStore*> reloadedOutputs;
    wire(reloaded, {west, east}, reloadedOutputs, Geometries::GeometryType_Polygon);
    reloaded.setEpsilon(1.0);
    // Has to be set before process(), which then reads the saved topology in place of a build.
    reloaded.setTopoConnectionString(connection.c_str());
    ASSERT_TRUE(reloaded.process()) << LastError::text();
    // The outputs would be the same after an ordinary build, so this line in the diagnostics is
    // the proof of the reload. The test depends on its exact wording, line break included.
    EXPECT_NE(reloaded.getDiagnostics().find("TopologyStoreCore::topologyImport Over!\n"), std::string::npos)
        << "read from the saved topology, not built";
    for (std::size_t i = 0; i < builtOutputs.size(); ++i) {
        const std::vector<std::string> expected = wktsOf(builtOutputs[i]);
        EXPECT_EQ(expected.size(), 1u);
        // Vertex sets are compared and not the texts, so a ring may start elsewhere after the
        // reload.
        EXPECT_EQ(topoSimplifyVertices(wktsOf(reloadedOutputs[i])), topoSimplifyVertices(expected)) << i;
    }
    // Guards against both runs going wrong in the same way, for instance by leaving the bumps in
    // place.
    EXPECT_EQ(topoSimplifyWithin(topoSimplifyVertices(wktsOf(reloadedOutputs[0])), 9, 11),
              (std::set<TopoSimplifyVertex>{{10, 0}, {10, 10}}));
}

// Points on the bumps stay vertices of the simplified line (the arc breaks
// at them; the spatial check breaks an arc only where two or more points
// lie on it); the point layer has no output and its points are not
// written.
TEST_F(DataTopologySimplifyTest, APointLayerPinsItsVerticesAndIsNotWritten)
{
    const std::string bumpy = "LINESTRING(0 0,2 0.3,4 0,6 0.3,8 0,10 0)";
    // The pass without points shows that the bumps would normally be lost, so their survival in
    // the second pass can be put down to the points.
    for (const bool withPoints : {false, true}) {
        SCOPED_TRACE(withPoints);
        // Both passes run within one fixture, so the layers need different names.
        DataStore* lines = layerOf(withPoints ? "lines1" : "lines0", Geometries::GeometryType_LineString, {bumpy});
        // The vector type is spelled out because layerOf is called with lists of TopoOpsFeature as
        // well.
        DataStore* points = layerOf(withPoints ? "points1" : "points0", Geometries::GeometryType_Point,
                                    std::vector<std::string>{"POINT(2 0.3)", "POINT(6 0.3)"});
        ASSERT_NE(points, nullptr);
        DataTopologySimplify op;
        std::vector<DataStore*> outputs;
        // The point layer is left out here on purpose: it gets no output and is added through a
        // call of its own.
        wire(op, {lines}, outputs, Geometries::GeometryType_LineString);
        if (withPoints)
            op.addPointDataStore(points);
        op.setBreakFittingTolerance(0.1);
        op.setEpsilon(1.0);
        ASSERT_TRUE(op.process()) << LastError::text();
        // Shows that the points took part in the spatial check as a second layer and were not
        // dropped on the way.
        EXPECT_EQ(op.getDataSpatialCheck()->getOriginDataStoreCount(), withPoints ? 2u : 1u);
        const std::vector<std::string> written = wktsOf(outputs[0]);
        ASSERT_EQ(written.size(), 1u);
        const std::set<TopoSimplifyVertex> vertices = topoSimplifyVertices(written);
        EXPECT_EQ(vertices.count({2, 0.3}), withPoints ? 1u : 0u);
        EXPECT_EQ(vertices.count({6, 0.3}), withPoints ? 1u : 0u);
        // Not pinned, so it goes in both passes. With the points, (4, 0) lies 0.3 off the line
        // from (2, 0.3) to (6, 0.3), which is within the tolerance of 1.0.
        EXPECT_EQ(vertices.count({4, 0}), 0u);
        EXPECT_EQ(wktsOf(points).size(), 2u) << "the point layer is only read";
    }
}

// Polygons are built before writing only when a source layer holds
// polygons (and not with arcs only).
TEST_F(DataTopologySimplifyTest, OnlyLineLayersBuildNoPolygons)
{
    struct Case {
        Geometries::GeometryType type;
        bool onlyArcs;
        bool polygons;
    };
    // The closed line has the same outline as the square. Whether polygons are built must
    // therefore depend on the layer's geometry type and not on the shape.
    const std::string ring = "LINESTRING(0 0,10 0,10 10,0 10,0 0)";
    const std::string square = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
    int n = 0;
    for (const Case& c : {Case{Geometries::GeometryType_LineString, false, false},
                          Case{Geometries::GeometryType_Polygon, false, true},
                          Case{Geometries::GeometryType_Polygon, true, false}}) {
        SCOPED_TRACE(n);
        DataStore* layer = layerOf(("layer" + std::to_string(n++)).c_str(), c.type,
                                   {c.type == Geometries::GeometryType_Polygon ? square : ring});
        DataTopologySimplify op;
        std::vector<DataStore*> outputs;
        wire(op, {layer}, outputs, c.type);
        op.setIsOnlyArcBuilder(c.onlyArcs);
        op.setEpsilon(1.0);
        ASSERT_TRUE(op.process()) << LastError::text();
        ASSERT_NE(op.getTopology(), nullptr);
        // The topology is still held after process(), so what was built for the export can be
        // counted here.
        EXPECT_EQ(op.getTopology()->getNetPolygonsSize() > 0, c.polygons);
    }
}

// A second tolerance or method for a store leaves the first; a second
// selection appends; null stores and empty lists add nothing.
TEST_F(DataTopologySimplifyTest, FirstLayerSettingStaysAndSelectionsAppend)
{
    DataStore* layer = layerOf("layer", Geometries::GeometryType_LineString, {"LINESTRING(0 0,1 0)"});
    DataTopologySimplify op;
    // The first value per store wins: 2.0 stays although 5.0 follows, and method 9 stays although
    // 3 follows. A setting cannot be corrected by adding it again.
    op.addSimplifyEpsilonOfDataStore(layer, 2.0);
    op.addSimplifyEpsilonOfDataStore(layer, 5.0);
    op.addSimplifyTypeOfDataStore(layer, 9);
    op.addSimplifyTypeOfDataStore(layer, 3);
    op.addSimplifyEpsilonOfDataStore(nullptr, 1.0);
    EXPECT_EQ(op.getSimplifyEpsilonOf(layer), 2.0);
    EXPECT_EQ(op.getSimplifyTypeOf(layer), 9);
    // The ids are kept in the order given, 4 and 2 and then 7, neither sorted nor matched against
    // the layer, which holds a single feature.
    op.addNoSimplifyDataStoreSelection(layer, topoOpsFids({4, 2}));
    op.addNoSimplifyDataStoreSelection(layer, topoOpsFids({}));
    op.addNoSimplifyDataStoreSelection(layer, topoOpsFids({7}));
    EXPECT_EQ(topoOpsFidVector(op.getNoSimplifySelection(layer)), (std::vector<int>{4, 2, 7}));
    op.addSourceDataStore(nullptr);
    EXPECT_TRUE(op.getSourceDataStores().empty());
}

// A where text the store runs adds its features; one it refuses answers
// false with the store's reason and selects nothing, never the whole layer.
TEST_F(DataTopologySimplifyTest, ARefusedWhereTextFailsTheSelection)
{
    DataStore* layer = layerOf("layer", Geometries::GeometryType_LineString,
                               std::vector<TopoOpsFeature>{{"LINESTRING(0 0,1 0)", 1}, {"LINESTRING(0 1,1 1)", 2}});
    // The ids are read from the store, so the test does not assume how they are numbered.
    const std::vector<int> ids = featureIdsOf(layer);
    ASSERT_EQ(ids.size(), 2u);
    DataTopologySimplify op;
    EXPECT_TRUE(op.addNoSimplifyDataStoreSelection(layer, "CODE = 2")) << LastError::text();
    EXPECT_EQ(topoOpsFidVector(op.getNoSimplifySelection(layer)), (std::vector<int>{ids[1]}));
    // The first text names a field the layer does not have; the second puts another statement
    // behind a condition that would be accepted alone.
    for (const char* refused : {"NOSUCHFIELD = 1", "CODE = 1; DELETE FROM layer"}) {
        SCOPED_TRACE(refused);
        // Clears what an earlier call may have left, so an error found below comes from this
        // refusal.
        LastError::clear();
        EXPECT_FALSE(op.addNoSimplifyDataStoreSelection(layer, refused));
        EXPECT_TRUE(LastError::has());
        EXPECT_FALSE(op.addRectSimplifyDataStoreSelection(layer, refused));
        EXPECT_FALSE(op.addSelfCorrectDataStoreSelection(layer, refused));
        // The selection made before the loop must stand exactly as it was, neither emptied nor
        // extended.
        EXPECT_EQ(topoOpsFidVector(op.getNoSimplifySelection(layer)), (std::vector<int>{ids[1]}));
    }
    // Both features are still there, so the DELETE in the second text was not carried out.
    EXPECT_EQ(featureIdsOf(layer).size(), 2u);
}

// Without a source layer nothing is built and the run fails with a reason.
TEST_F(DataTopologySimplifyTest, WithoutSourcesTheRunFails)
{
    DataTopologySimplify op;
    EXPECT_FALSE(op.process());
    EXPECT_TRUE(LastError::has());
    // After the failed run there is no topology to work on. The later steps must answer false on
    // their own, since a caller may take them singly.
    EXPECT_FALSE(op.simplify());
    EXPECT_FALSE(op.exportResult());
}

// Single-layer mode: each layer is simplified in its own topology, so the
// two squares' bumps go in each output, but neither sees the other.
TEST_F(DataTopologySimplifyTest, SingleLayerModeWritesEachLayerIntoItsOutput)
{
    DataStore* west = layerOf("west", Geometries::GeometryType_Polygon, {kWestSquare});
    DataStore* east = layerOf("east", Geometries::GeometryType_Polygon, {kEastSquare});
    DataTopologySimplify op;
    std::vector<DataStore*> outputs;
    wire(op, {west, east}, outputs, Geometries::GeometryType_Polygon);
    op.setEpsilon(1.0);
    // Has to be set before process(), which takes the layers one at a time in this mode.
    op.setSingleLayerSimplify(true);
    ASSERT_TRUE(op.process()) << LastError::text();
    // Working layer by layer must leave the operator's own list of outputs complete after the run.
    EXPECT_EQ(op.getOutputDataStores().size(), 2u);
    for (DataStore* output : outputs) {
        const std::vector<std::string> written = wktsOf(output);
        ASSERT_EQ(written.size(), 1u);
        // Only a bump is looked for, not the two end vertices. Alone in its topology a square is a
        // single closed ring, with no neighbour to put nodes at (10, 0) and (10, 10).
        EXPECT_EQ(topoSimplifyVertices(written).count({10.3, 2}), 0u);
    }
}

// ---- The arc pass -----------------------------------------------------------------

// One table over the decisions of the pass on two squares sharing the bumped
// boundary (layers 0 and 1) and a third square (layer 2) east of them.
TEST_F(DataTopologySimplifyTest, ArcPassDecisions)
{
    // Touches neither of the other squares, so its outline is never a shared arc. Its bump at
    // (50.3, 5) is 0.3 off the straight side and falls to a tolerance of 1.0.
    const char* const farSquare = "POLYGON((40 0,50 0,50.3 5,50 10,40 10,40 0))";
    // One row holds the settings and the decisions expected from them. Sharing settings should
    // move the shared arc alone, so the far square follows the general tolerance in all rows.
    struct Case {
        const char* name;
        double epsilon;
        double westEpsilon;  // < 0: none
        double eastEpsilon;  // < 0: none
        int shareNoSimplify; // layer in the list, -1 none
        int shareSimplifyA;  // layers in the list, -1 none
        int shareSimplifyB;
        bool sharedSimplified;
        double sharedTolerance;
        bool farSimplified;
    };
    // In the second row the shared arc takes 1.0 from layer 0 although layer 1 says 0; the third
    // swaps the values and the arc stays. In the last two rows the list must hold both owners of
    // the arc: layers 0 and 1 do, layers 0 and 2 leave out layer 1.
    const Case cases[] = {
        {"tolerance 0 everywhere", 0.0, -1, -1, -1, -1, -1, false, 0.0, false},
        {"the lower layer decides", 0.0, 1.0, 0.0, -1, -1, -1, true, 1.0, false},
        {"the lower layer decides, zero first", 0.0, 0.0, 1.0, -1, -1, -1, false, 0.0, false},
        {"share no-simplify keeps the shared arc", 1.0, -1, -1, 1, -1, -1, false, 1.0, true},
        {"share simplify within the set", 1.0, -1, -1, -1, 0, 1, true, 1.0, true},
        {"share simplify with a layer outside", 1.0, -1, -1, -1, 0, 2, false, 1.0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(n++);
        DataStore* west = layerOf(("w" + suffix).c_str(), Geometries::GeometryType_Polygon, {kWestSquare});
        DataStore* east = layerOf(("e" + suffix).c_str(), Geometries::GeometryType_Polygon, {kEastSquare});
        DataStore* far = layerOf(("f" + suffix).c_str(), Geometries::GeometryType_Polygon, {farSquare});
        const std::vector<DataStore*> layers = {west, east, far};
        DataTopologySimplify op;
        std::vector<DataStore*> outputs;
        wire(op, layers, outputs, Geometries::GeometryType_Polygon);
        op.setEpsilon(c.epsilon);
        // Zero is a real setting that switches a layer's simplification off, so a negative number
        // has to stand for no setting.
        if (c.westEpsilon >= 0)
            op.addSimplifyEpsilonOfDataStore(west, c.westEpsilon);
        if (c.eastEpsilon >= 0)
            op.addSimplifyEpsilonOfDataStore(east, c.eastEpsilon);
        if (c.shareNoSimplify >= 0)
            op.addShareArcNoSimplifyDataStore(layers[c.shareNoSimplify]);
        // The second layer is read whenever the first is set. A new row must fill in both, since
        // -1 would index outside the vector.
        if (c.shareSimplifyA >= 0) {
            op.addShareArcSimplifyDataStore(layers[c.shareSimplifyA]);
            op.addShareArcSimplifyDataStore(layers[c.shareSimplifyB]);
        }
        ASSERT_TRUE(op.buildTopology()) << LastError::text();
        // Planning needs the built topology and comes before simplify(), while the arcs still have
        // their original vertices.
        const std::vector<DataTopologySimplify::ArcPlan> plans = op.planArcs();
        // Two features own the shared boundary, so it is recognised by its list of common ids. It
        // is stored once, under one of the two layers.
        const auto* sharedPlan = planOf(plans, [](const Algorithm::TopoArc& arc) {
            return !arc.getCommonFIDs().empty() && arc.getLayerID() <= 1;
        });
        const auto* farPlan = planOf(plans, [](const Algorithm::TopoArc& arc) { return arc.getLayerID() == 2; });
        ASSERT_NE(sharedPlan, nullptr);
        ASSERT_NE(farPlan, nullptr);
        EXPECT_EQ(sharedPlan->simplified, c.sharedSimplified);
        // The tolerance is compared for simplified arcs only; in the other rows the table's value
        // has no effect.
        if (c.sharedSimplified) {
            EXPECT_EQ(sharedPlan->tolerance, c.sharedTolerance);
        }
        EXPECT_EQ(farPlan->simplified, c.farSimplified);

        const std::size_t arcs = op.getTopology()->getTopoArcsSize();
        ASSERT_TRUE(op.simplify());
        ASSERT_TRUE(op.exportResult()) << LastError::text();
        EXPECT_EQ(op.getTopology()->getTopoArcsSize(), arcs) << "nothing collapses";
        const std::set<TopoSimplifyVertex> westOut = topoSimplifyVertices(wktsOf(outputs[0]));
        // Tests both directions: the bump must be gone where the plan said so and must still be
        // there where it did not.
        EXPECT_EQ(westOut.count({10.3, 2}) == 0, c.sharedSimplified);
        EXPECT_EQ(topoSimplifyVertices(wktsOf(outputs[2])).count({50.3, 5}) == 0, c.farSimplified);
    }
}

// A lone ring is simplified without the ring flag; a ring touched at its
// node by another arc with it.
TEST_F(DataTopologySimplifyTest, TheRingFlagMarksARingTouchingAnotherArcAtItsNode)
{
    for (const bool touched : {false, true}) {
        SCOPED_TRACE(touched);
        std::vector<std::string> lines = {"LINESTRING(0 0,10 0,10 10,0 10,0 0)"};
        // The extra line starts at (0, 0), the point where the ring closes, so the two arcs meet
        // at the ring's node and not somewhere along its side.
        if (touched)
            lines.push_back("LINESTRING(0 0,-10 -10)");
        DataStore* layer = layerOf(touched ? "ring1" : "ring0", Geometries::GeometryType_LineString, lines);
        DataTopologySimplify op;
        std::vector<DataStore*> outputs;
        wire(op, {layer}, outputs, Geometries::GeometryType_LineString);
        op.setEpsilon(0.5);
        ASSERT_TRUE(op.buildTopology()) << LastError::text();
        const auto plans = op.planArcs();
        // The extra line is open, so looking for a closed arc finds the ring in both passes.
        const auto* ringPlan =
            planOf(plans, [](const Algorithm::TopoArc& arc) { return arc.getLineString()->isClosed(); });
        ASSERT_NE(ringPlan, nullptr);
        // True although a tolerance of 0.5 removes no corner of a square with sides of 10: the
        // plan records the decision to simplify, not a changed line.
        EXPECT_TRUE(ringPlan->simplified);
        EXPECT_EQ(ringPlan->ring, touched);
    }
}

// Manual or nature: a rectangular outline goes to the rectangular method, a
// winding bank to method 4, whatever the configured method.
TEST_F(DataTopologySimplifyTest, ManualOrNatureClassesArcsByTheirShape)
{
    // An L-shaped outline in which all the corners are right angles, though it is not a plain
    // rectangle.
    DataStore* house = layerOf("house", Geometries::GeometryType_Polygon,
                               {"POLYGON((0 0,10 0,10 4,12 4,12 10,0 10,0 0))"});
    // Runs on in uneven steps with no right angles.
    DataStore* bank = layerOf("bank", Geometries::GeometryType_LineString,
                              {"LINESTRING(100 0,103 2,105 1.5,108 4,110 3.7,113 6)"});
    DataTopologySimplify op;
    std::vector<DataStore*> outputs;
    // No outputs are added, since the test stops at the plans and writes nothing.
    op.addSourceDataStore(house);
    op.addSourceDataStore(bank);
    op.setEpsilon(1.0);
    // Neither arc may end up with this method, which shows that the classification overrides it.
    op.setSimplifyType(3);
    op.setManualOrNature(true);
    ASSERT_TRUE(op.buildTopology()) << LastError::text();
    const auto plans = op.planArcs();
    const auto* housePlan = planOf(plans, [](const Algorithm::TopoArc& arc) { return arc.getLayerID() == 0; });
    const auto* bankPlan = planOf(plans, [](const Algorithm::TopoArc& arc) { return arc.getLayerID() == 1; });
    ASSERT_NE(housePlan, nullptr);
    ASSERT_NE(bankPlan, nullptr);
    EXPECT_EQ(housePlan->method, DataTopologySimplify::kRectangular);
    EXPECT_EQ(bankPlan->method, 4);
}

// Methods 10 and 11 reach their kernels: collinear vertices go, and a
// narrow spike loses its tip.
TEST_F(DataTopologySimplifyTest, RedundantVertexAndAcuteAngleMethodsReachTheirKernels)
{
    // The middle vertex lies exactly on the line, so it is redundant even at the tolerance of 0.0
    // set below.
    DataStore* straight = layerOf("straight", Geometries::GeometryType_LineString, {"LINESTRING(0 0,0.5 0,10 0)"});
    // The spike is 0.4 wide and 3 high, so its tip opens by 2 * atan(0.2 / 3), about 0.13 radians,
    // well under the limit of 0.5.
    DataStore* spiky = layerOf("spiky", Geometries::GeometryType_LineString,
                               {"LINESTRING(0 20,5 20,5.2 23,5.4 20,10 20)"});
    DataTopologySimplify op;
    std::vector<DataStore*> outputs;
    wire(op, {straight, spiky}, outputs, Geometries::GeometryType_LineString);
    op.setEpsilon(4.0);
    // The setting per layer takes precedence over method 3 from wire(), which lets two methods run
    // in one topology.
    op.addSimplifyTypeOfDataStore(straight, DataTopologySimplify::kRedundantVertices);
    op.addSimplifyTypeOfDataStore(spiky, DataTopologySimplify::kAcuteAngles);
    op.setAcuteAngleLimit(0.5);
    op.setRedundancyVertexTolerance(0.0);
    ASSERT_TRUE(op.buildTopology()) << LastError::text();
    const auto plans = op.planArcs();
    for (const auto& plan : plans) {
        ASSERT_TRUE(plan.simplified);
        EXPECT_EQ(plan.method, plan.arc->getLayerID() == 0 ? 10 : 11);
        // Returns a new line and leaves the arc as it is, so the two point counts can be compared
        // afterwards.
        Geometries::LineString* line = op.simplifiedLine(plan);
        ASSERT_NE(line, nullptr);
        EXPECT_LT(line->getPointsCount(), plan.arc->getLineString()->getPointsCount());
        // The line belongs to the caller and has to be released here.
        Geometries::GeometryFactory::destoryGeometry(line);
    }
}

// An island that the simplifier collapses leaves the topology; its feature
// loses that boundary, the other feature is written as before.
TEST_F(DataTopologySimplifyTest, ACollapsedArcLeavesTheTopology)
{
    // The island measures 0.5 by 0.4, far below the tolerance of 5.0, so nothing of it can remain.
    // The second line lies well away from it and forms an arc of its own.
    DataStore* lines = layerOf("lines", Geometries::GeometryType_LineString,
                               std::vector<std::string>{"LINESTRING(100 100,100.5 100.2,100 100.4,100 100)",
                                                        "LINESTRING(0 0,50 0)"});
    DataTopologySimplify op;
    std::vector<DataStore*> outputs;
    wire(op, {lines}, outputs, Geometries::GeometryType_LineString);
    op.setEpsilon(5.0);
    ASSERT_TRUE(op.buildTopology()) << LastError::text();
    // Counted before simplify(), which takes collapsed arcs out of the topology.
    const std::size_t arcs = op.getTopology()->getTopoArcsSize();
    ASSERT_TRUE(op.simplify());
    EXPECT_EQ(op.getTopology()->getTopoArcsSize(), arcs - 1);
    ASSERT_TRUE(op.exportResult()) << LastError::text();
    // The island was its feature's only boundary, so that feature is not written at all. The
    // expected text is normalised to match the form in which wktsOf returns the layer.
    EXPECT_EQ(wktsOf(outputs[0]), normalised({"LINESTRING(0 0,50 0)"}));
}

// Needs no layers or folder and so runs without the fixture.
TEST(DataTopologySimplifyShape, CreateAndDestroy)
{
    DataTopologySimplify* op = DataTopologySimplify::create();
    ASSERT_NE(op, nullptr);
    op->setRectCountRatio(0.7);
    EXPECT_EQ(op->getRectCountRatio(), 0.7);
    // The limit area, and the second redundancy tolerance below, are handed on to the operator's
    // rectangle simplifier, so they are read back from there.
    op->setLimitArea(3.0);
    EXPECT_EQ(op->getRectPolygonSimplify().getLimitArea(), 3.0);
    op->setRedundancyVertexTolerance2(0.25);
    EXPECT_EQ(op->getRectPolygonSimplify().getRedundancyVertexTolerance(), 0.25);
    // Takes the pointer by reference and sets it to null, so the second call below gets a null
    // pointer and must do nothing.
    DataTopologySimplify::destroy(op);
    EXPECT_EQ(op, nullptr);
    DataTopologySimplify::destroy(op);
}

} // namespace
} // namespace CartoTopologyTests
