#include "../../RefineOpsTestSupport.h"

#include <RefineOps/Conflict/RoadConflictSolver/RoadConflictSolver.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

using namespace RefineOpsTestSupport;
using Vel::Algorithm::TopoArc;
using Vel::Geometries::Point;
using Vel::RefineOps::RoadConflictSolver;

using RoadVertices = std::vector<std::pair<double, double>>;

// The solver owns its reader, layer filter and buffer index: a copy would
// share them and release them twice.
static_assert(!std::is_copy_constructible<RoadConflictSolver>::value, "the road conflict solver is not copied");
static_assert(!std::is_copy_assignable<RoadConflictSolver>::value, "the road conflict solver is not assigned");

// A road of n vertices whose interior dips to the given depth above the
// x axis between x and x + width: the two vertices at each end sit high
// (y = 60 and 50), so only the dip can come near a line along the axis.
std::string roadDip(double x, double width, const std::vector<double>& depths)
{
    std::string text = "LINESTRING (" + std::to_string(x - 10) + " 60, " + std::to_string(x - 10) + " 50";
    const double step = depths.size() > 1 ? width / static_cast<double>(depths.size() - 1) : 0.0;
    for (std::size_t k = 0; k < depths.size(); ++k)
        text += ", " + std::to_string(x + step * static_cast<double>(k)) + " " + std::to_string(depths[k]);
    text += ", " + std::to_string(x + width + 10) + " 50, " + std::to_string(x + width + 10) + " 60)";
    return text;
}

RoadVertices roadVerticesOf(const TopoArc* arc)
{
    RoadVertices out;
    if (arc != nullptr)
        for (const Point& p : arc->getLineString()->getPoints())
            out.emplace_back(p.getX(), p.getY());
    return out;
}

class RoadConflictSolverTest : public RefineOpsFolderTest {
public:
    RoadConflictSolverTest() : RefineOpsFolderTest("refineops-road-conflict") {}

    // Widths 0.4 mm for every road, gap 0.2 mm, 1:25,000: conflict
    // distance 15 m. One layer per list, ranked in list order.
    RoadConflictSolver* roadSolver(const std::vector<std::vector<std::string>>& layers, int restrictLayerCount = 0)
    {
        RoadConflictSolver* solver = RoadConflictSolver::create();
        for (std::size_t k = 0; k < layers.size(); ++k)
            solver->addSourceLayer(lineLayer("layer" + std::to_string(k), layers[k], static_cast<int>(k) * 100));
        solver->setSrsDistanceEpsilon(0.4);
        solver->setResDistanceEpsilon(0.4);
        solver->setDistanceEpsilon(0.2);
        solver->setScale(25000);
        solver->setRestrictLayerCount(restrictLayerCount);
        return solver;
    }

    // The arc of feature id of the layer (the fixtures' roads meet nothing,
    // so each is one arc).
    static TopoArc* roadArc(const RoadConflictSolver& solver, int layer, int id)
    {
        for (TopoArc* arc : solver.getTopology()->getTopoArcs())
            if (arc != nullptr && arc->getLayerID() == layer && arc->getID() == id)
                return arc;
        return nullptr;
    }

    static void expectVertices(const RoadVertices& actual, const RoadVertices& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t k = 0; k < actual.size(); ++k) {
            EXPECT_NEAR(actual[k].first, expected[k].first, 1e-6) << "vertex " << k;
            EXPECT_NEAR(actual[k].second, expected[k].second, 1e-6) << "vertex " << k;
        }
    }

    // The vertices of the dip road with the dip's y values replaced.
    static RoadVertices dipWith(double x, double width, const std::vector<double>& depths)
    {
        RoadVertices out{{x - 10, 60}, {x - 10, 50}};
        const double step = depths.size() > 1 ? width / static_cast<double>(depths.size() - 1) : 0.0;
        for (std::size_t k = 0; k < depths.size(); ++k)
            out.emplace_back(x + step * static_cast<double>(k), depths[k]);
        out.emplace_back(x + width + 10, 50);
        out.emplace_back(x + width + 10, 60);
        return out;
    }
};

// ---- Stages -------------------------------------------------------------------

TEST_F(RoadConflictSolverTest, StagesFixEachRestrictLayerAndPushTheLowerRanksOffIt)
{
    const std::string a = "LINESTRING (0 0, 200 0)";
    // B dips to 10 m above A, C (inside B's dip) to 20 m: C is clear of A
    // but not of B once B has moved to 15 m.
    const std::string b = roadDip(30, 40, {10, 10, 10});
    const std::string c = roadDip(45, 10, {20, 20, 20});
    struct Row {
        const char* name;
        std::size_t layers;
        int count;
        std::vector<int> stages;
        double bDepth;
        double cDepth;
        std::vector<int> fixedLayers;
    };
    for (const Row& row : {Row{"three layers, count 0", 3, 0, {0, 1}, 15, 30, {0, 1}},
                           Row{"three layers, count 1", 3, 1, {0, 1}, 15, 30, {0, 1}},
                           // A neither restricts nor is fixed; B pushes C.
                           Row{"three layers, count 2", 3, 2, {1}, 10, 25, {1}},
                           Row{"two layers", 2, 0, {0}, 15, 20, {0}},
                           Row{"count beyond the layers", 3, 5, {4}, 10, 20, {}}}) {
        SCOPED_TRACE(row.name);
        std::vector<std::vector<std::string>> layers{{a}, {b}, {c}};
        layers.resize(row.layers);
        RoadConflictSolver* solver = roadSolver(layers, row.count);
        solver->buildTopology();
        ASSERT_NE(solver->getTopology(), nullptr);
        solver->process();
        EXPECT_EQ(solver->getStageLayerIDs(), row.stages);
        EXPECT_NEAR(solver->getConflictDistance(), 15.0, 1e-9);
        expectVertices(roadVerticesOf(roadArc(*solver, 0, 0)), {{0, 0}, {200, 0}});
        expectVertices(roadVerticesOf(roadArc(*solver, 1, 0)), dipWith(30, 40, {row.bDepth, row.bDepth, row.bDepth}));
        if (row.layers > 2)
            expectVertices(roadVerticesOf(roadArc(*solver, 2, 0)),
                           dipWith(45, 10, {row.cDepth, row.cDepth, row.cDepth}));
        std::vector<int> fixedLayers;
        for (const TopoArc* arc : solver->getFixedArcs())
            fixedLayers.push_back(arc->getLayerID());
        std::sort(fixedLayers.begin(), fixedLayers.end());
        EXPECT_EQ(fixedLayers, row.fixedLayers);
        RoadConflictSolver::destroy(solver);
        releaseAll();
    }
}

TEST_F(RoadConflictSolverTest, AnArcOfTwoLayersIsFixedFromTheFirstStageOfEither)
{
    // The same road in B and in C: one arc standing for both.
    const std::string shared = roadDip(30, 40, {10, 10, 10});
    struct Row {
        const char* name;
        int count;
        std::vector<int> stages;
        double depth;
    };
    // With count 0 the arc is pushed off A before B's stage fixes it; with
    // count 2 or 3 it restricts from the first stage on (as B's, as C's).
    for (const Row& row : {Row{"count 0", 0, {0, 1}, 15}, Row{"count 2", 2, {1}, 10}, Row{"count 3", 3, {2}, 10}}) {
        SCOPED_TRACE(row.name);
        RoadConflictSolver* solver = roadSolver({{"LINESTRING (0 0, 200 0)"}, {shared}, {shared}}, row.count);
        solver->buildTopology();
        solver->process();
        EXPECT_EQ(solver->getStageLayerIDs(), row.stages);
        std::vector<TopoArc*> merged;
        for (TopoArc* arc : solver->getTopology()->getTopoArcs())
            if (arc->getPointsCount() > 2)
                merged.push_back(arc);
        ASSERT_EQ(merged.size(), 1u);
        EXPECT_FALSE(merged[0]->getCommonFIDs().empty());
        EXPECT_EQ(solver->getFixedArcs().count(merged[0]), 1u);
        EXPECT_EQ(std::count(solver->getRestrictArcs().begin(), solver->getRestrictArcs().end(), merged[0]), 1);
        expectVertices(roadVerticesOf(merged[0]), dipWith(30, 40, {row.depth, row.depth, row.depth}));
        RoadConflictSolver::destroy(solver);
        releaseAll();
    }
}

// ---- Vertex pass ----------------------------------------------------------------

TEST_F(RoadConflictSolverTest, OnlyInteriorVerticesInABufferMoveAndAllByOneVector)
{
    struct Row {
        const char* name;
        std::vector<std::string> roads;
        RoadVertices expected;
    };
    const std::vector<Row> rows = {
        // Four vertices: both ends' two vertices, nothing to move.
        {"four vertices", {"LINESTRING (20 40, 30 5, 50 5, 60 40)"}, {{20, 40}, {30, 5}, {50, 5}, {60, 40}}},
        // Five vertices: the middle one alone.
        {"five vertices", {"LINESTRING (20 60, 20 50, 40 5, 60 50, 60 60)"},
         {{20, 60}, {20, 50}, {40, 15}, {60, 50}, {60, 60}}},
        // Vertex 2 lies outside the buffer and stays; 3 to 5 move by the
        // push of the nearest one (5 m deep: 10 m up). Vertex 1 lies in the
        // buffer but is an end vertex.
        {"outside the buffer and end vertices stay",
         {"LINESTRING (0 40, 10 12, 20 30, 30 10, 50 5, 70 10, 80 40, 100 40)"},
         {{0, 40}, {10, 12}, {20, 30}, {30, 20}, {50, 15}, {70, 20}, {80, 40}, {100, 40}}},
        // A short road of the same layer stands where the segments after
        // vertices 4 and 5 would pass: those two stay, vertex 3 moves.
        {"a move touching another road stays",
         {"LINESTRING (0 40, 10 40, 20 30, 30 10, 50 5, 70 10, 80 40, 100 40)", "LINESTRING (60 11.5, 60 13.5)"},
         {{0, 40}, {10, 40}, {20, 30}, {30, 20}, {50, 5}, {70, 10}, {80, 40}, {100, 40}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RoadConflictSolver* solver = roadSolver({{"LINESTRING (-50 0, 150 0)"}, row.roads});
        solver->buildTopology();
        solver->process();
        expectVertices(roadVerticesOf(roadArc(*solver, 1, 0)), row.expected);
        RoadConflictSolver::destroy(solver);
        releaseAll();
    }
}

TEST_F(RoadConflictSolverTest, TheSegmentIndexFollowsTheMovesOfEarlierArcs)
{
    // B's bottom (5 m above A) rises to 15 m; C's tip hangs 7 m below a
    // short road of A inside C's V and is pushed down to 14 m, through
    // where B's bottom now is. Whichever moves first, the other must see it.
    const std::vector<std::vector<std::string>> layers = {
        {"LINESTRING (0 0, 120 0)", "LINESTRING (56 29, 64 29)"},
        {"LINESTRING (0 80, 0 70, 20 5, 100 5, 120 70, 120 80)"},
        {"LINESTRING (20 80, 20 70, 60 22, 100 70, 100 80)"}};
    RoadConflictSolver* solver = roadSolver(layers, 0);
    solver->buildTopology();
    const RoadVertices bBefore = roadVerticesOf(roadArc(*solver, 1, 0));
    const RoadVertices cBefore = roadVerticesOf(roadArc(*solver, 2, 0));
    solver->process();
    TopoArc* b = roadArc(*solver, 1, 0);
    TopoArc* c = roadArc(*solver, 2, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(roadVerticesOf(b) != bBefore || roadVerticesOf(c) != cBefore);
    EXPECT_FALSE(Vel::GeosBridge::GeometryAlgo::intersects(b->getLineString(), c->getLineString()))
        << wktOf(b->getLineString()) << " / " << wktOf(c->getLineString());
    // The index holds every arc's present segments and nothing else.
    std::size_t present = 0;
    for (const TopoArc* arc : solver->getTopology()->getTopoArcs())
        present += arc->getPointsCount() - 1;
    std::vector<std::uint64_t> indexed;
    const double low[2] = {-1e9, -1e9};
    const double high[2] = {1e9, 1e9};
    solver->getSegmentIndex().searchRect(low, high, indexed);
    EXPECT_EQ(indexed.size(), present);
    RoadConflictSolver::destroy(solver);
}

// ---- Widths ------------------------------------------------------------------------

TEST_F(RoadConflictSolverTest, LayerWidthsAreLookedUpForEachArc)
{
    // B's road comes first, then C's; both dip 10 m above A.
    const std::vector<std::vector<std::string>> layers = {
        {"LINESTRING (0 0, 200 0)"}, {roadDip(30, 20, {10, 10})}, {roadDip(130, 20, {10, 10})}};
    struct Row {
        const char* name;
        std::vector<std::pair<int, double>> widths;
        double bDepth;
        double cDepth;
    };
    for (const Row& row : {// One distance, 15 m, for every pair of layers.
                           Row{"no widths", {}, 15, 15},
                           // B's roads 1.2 mm wide: 25 m from A; C keeps the settings.
                           Row{"B only", {{1, 1.2}}, 25, 15},
                           // A's roads 0.8 mm wide: 20 m for both; a second entry for
                           // A is ignored.
                           Row{"A only", {{0, 0.8}, {0, 3.0}}, 20, 20}}) {
        SCOPED_TRACE(row.name);
        RoadConflictSolver* solver = roadSolver(layers, 0);
        for (const auto& width : row.widths)
            solver->addLayerIDAndDistanceEpsilon(width.first, width.second);
        solver->buildTopology();
        ASSERT_LT(roadArc(*solver, 1, 0)->getSerial(), roadArc(*solver, 2, 0)->getSerial());
        solver->process();
        expectVertices(roadVerticesOf(roadArc(*solver, 1, 0)), dipWith(30, 20, {row.bDepth, row.bDepth}));
        expectVertices(roadVerticesOf(roadArc(*solver, 2, 0)), dipWith(130, 20, {row.cDepth, row.cDepth}));
        RoadConflictSolver::destroy(solver);
        releaseAll();
    }
}

// ---- Life cycle and export ------------------------------------------------------------

TEST_F(RoadConflictSolverTest, ResetEmptiesEverythingForASecondRun)
{
    RoadConflictSolver* solver = roadSolver({{"LINESTRING (0 0, 200 0)"}, {roadDip(30, 40, {10, 10, 10})}});
    solver->buildTopology();
    solver->process();
    EXPECT_FALSE(solver->getFixedArcs().empty());
    EXPECT_FALSE(solver->getRestrictBuffers().empty());
    solver->reset();
    EXPECT_TRUE(solver->getFixedArcs().empty());
    EXPECT_TRUE(solver->getRestrictArcs().empty());
    EXPECT_TRUE(solver->getRestrictBuffers().empty());
    EXPECT_TRUE(solver->getSegments().empty());
    EXPECT_TRUE(solver->getStageLayerIDs().empty());
    EXPECT_TRUE(solver->getTopology() == nullptr || solver->getTopology()->getTopoArcs().empty());
    // Without a topology process does nothing.
    solver->process();
    EXPECT_TRUE(solver->getStageLayerIDs().empty());
    // The same layers read again give the same result.
    solver->buildTopology();
    solver->process();
    EXPECT_EQ(solver->getStageLayerIDs(), std::vector<int>{0});
    expectVertices(roadVerticesOf(roadArc(*solver, 1, 0)), dipWith(30, 40, {15, 15, 15}));
    RoadConflictSolver::destroy(solver);
}

TEST_F(RoadConflictSolverTest, OneLayerBuildsNothing)
{
    RoadConflictSolver* solver = roadSolver({{"LINESTRING (0 0, 200 0)"}});
    solver->addSourceLayer(nullptr);
    solver->buildTopology();
    solver->process();
    EXPECT_TRUE(solver->getStageLayerIDs().empty());
    EXPECT_TRUE(solver->getTopology() == nullptr || solver->getTopology()->getTopoArcs().empty());
    RoadConflictSolver::destroy(solver);
}

TEST_F(RoadConflictSolverTest, ExportWritesEveryRoadAndFailsOnAnUnwritableErrorLayer)
{
    const std::vector<std::string> major = {"LINESTRING (0 0, 200 0)"};
    // The last road has no length: it cannot be built and goes to the
    // error layer.
    const std::vector<std::string> minor = {roadDip(30, 40, {10, 10, 10}), "LINESTRING (5 90, 5 90)"};
    {
        RoadConflictSolver* solver = roadSolver({major, minor});
        DataStore* first = m_stores[0];
        DataStore* second = m_stores[1];
        solver->addResultLayer(emptyLike(first, m_data + "/major_out.shp"));
        solver->addResultLayer(emptyLike(second, m_data + "/minor_out.shp"));
        solver->addResultErrorLayer(emptyLike(second, m_data + "/minor_error.shp"));
        solver->setEntityField(nullptr, nullptr);
        solver->buildTopology();
        solver->process();
        EXPECT_TRUE(solver->exportResultData()) << LastError::text();
        RoadConflictSolver::destroy(solver);
    }
    releaseAll();
    for (const char* name : {"major_out", "minor_out"}) {
        SCOPED_TRACE(name);
        DataStore* out = openShapefile(m_data + "/" + name + ".shp");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(firstInvalidGeometry(out), "");
        EXPECT_EQ(ogrFeatureCount(m_data + "/" + name + ".shp", name), 1);
    }
    DataStore* minorOut = openShapefile(m_data + "/minor_out.shp");
    const StoreContent content = contentOf(minorOut);
    ASSERT_EQ(content.codes.size(), 1u);
    EXPECT_EQ(content.codes.begin()->second, 100);
    releaseAll();

    // A read-only error layer: the export fails with the reason and the
    // staged result is abandoned as it was.
    DataStore* first = openShapefile(m_data + "/layer0.shp");
    DataStore* second = openShapefile(m_data + "/layer1.shp");
    RefusedRun run;
    stageRefusedRun(second, "layer1", "minor", run);
    ASSERT_FALSE(HasFatalFailure());
    RoadConflictSolver* solver = RoadConflictSolver::create();
    solver->addSourceLayer(first);
    solver->addSourceLayer(second);
    solver->setSrsDistanceEpsilon(0.4);
    solver->setResDistanceEpsilon(0.4);
    solver->setDistanceEpsilon(0.2);
    solver->setScale(25000);
    solver->addResultLayer(emptyLike(first, m_folder + "/major_again.shp"));
    solver->addResultLayer(run.staged);
    solver->addResultErrorLayer(run.refusing);
    solver->buildTopology();
    solver->process();
    LastError::set("an earlier reason");
    EXPECT_FALSE(solver->exportResultData());
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
    RoadConflictSolver::destroy(solver);
    abandonRefusedRun(run);
}

} // namespace
