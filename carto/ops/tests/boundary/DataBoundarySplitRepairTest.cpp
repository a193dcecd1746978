#include "../topology/TopologyOperatorTestSupport.h"

#include <CartoOps/boundary/DataBoundarySplitRepair.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <type_traits>

namespace CartoTopologyTests {
namespace {

using Vel::Algorithm::TopoArc;
using Vel::CartoKernel::DataBoundarySplitRepair;
namespace BSA = Vel::CartoKernel::BoundarySplitArcs;

static_assert(!std::is_copy_constructible<DataBoundarySplitRepair>::value, "the operator owns its helpers");
static_assert(!std::is_copy_assignable<DataBoundarySplitRepair>::value, "the operator owns its helpers");

// Source polygons, splitter lines and boundary lines as WKT: one layer of
// each, built into a repair operator.
struct SplitRepairScene {
    std::vector<std::string> sources;
    std::vector<std::string> splitters;
    std::vector<std::string> boundaries;
};

class DataBoundarySplitRepairTest : public TopoOpsTest {
protected:
    // The layers of the scene into the operator (sources, one result layer
    // each, the splitters as split layer unless selected from the sources).
    void configure(DataBoundarySplitRepair& op, const SplitRepairScene& scene, bool splitLayer = true)
    {
        const std::string tag = std::to_string(m_scenes++);
        m_source = layerOf(("source" + tag).c_str(), Geometries::GeometryType_Polygon, scene.sources);
        m_result = resultLayer(("result" + tag).c_str(), Geometries::GeometryType_Polygon);
        m_split = scene.splitters.empty()
                      ? nullptr
                      : layerOf(("split" + tag).c_str(), Geometries::GeometryType_LineString, scene.splitters);
        m_boundary = layerOf(("boundary" + tag).c_str(), Geometries::GeometryType_LineString, scene.boundaries);
        op.addSourceLayer(m_source);
        op.addResultLayer(m_result);
        if (splitLayer && m_split != nullptr) {
            op.addSpiltLayer(m_split);
            op.addResultLayer(resultLayer(("splitResult" + tag).c_str(), Geometries::GeometryType_LineString));
        }
        op.addBoundaryLayer(m_boundary);
        op.addResultLayer(resultLayer(("boundaryResult" + tag).c_str(), Geometries::GeometryType_LineString));
        op.setFuzzyTolerance(0.001);
    }

    // The arc from a to b (either way), null when there is none; with
    // straight only a two-point arc.
    static TopoArc* arcBetween(Algorithm::Topology* topology, double ax, double ay, double bx, double by,
                               bool straight = false)
    {
        if (topology == nullptr)
            return nullptr;
        for (TopoArc* arc : topology->getTopoArcs()) {
            if (arc == nullptr || arc->getPointsCount() < 2 || (straight && arc->getPointsCount() != 2))
                continue;
            const Geometries::Point& s = arc->getStartPoint();
            const Geometries::Point& e = arc->getEndPoint();
            auto at = [](const Geometries::Point& p, double x, double y) {
                return std::abs(p.getX() - x) < 1e-6 && std::abs(p.getY() - y) < 1e-6;
            };
            if ((at(s, ax, ay) && at(e, bx, by)) || (at(s, bx, by) && at(e, ax, ay)))
                return arc;
        }
        return nullptr;
    }

    static std::vector<std::pair<double, double>> splitArcEnds(DataBoundarySplitRepair& op)
    {
        std::vector<std::pair<double, double>> ends;
        DataBoundarySplitRepair::Classification sets;
        if (op.getResultTopology() == nullptr || !op.cacClassification(sets))
            return ends;
        BSA::ArcList arcs;
        DataBoundarySplitRepair::cacSplitArcs(*op.getResultTopology(), arcs, sets);
        for (const TopoArc* arc : arcs) {
            const double x0 = std::min(arc->getStartPoint().getX(), arc->getEndPoint().getX());
            const double x1 = std::max(arc->getStartPoint().getX(), arc->getEndPoint().getX());
            ends.emplace_back(x0, x1);
        }
        std::sort(ends.begin(), ends.end());
        return ends;
    }

#ifdef VEL_TEST_HAVE_GEOS
    static double unionArea(DataStore* store)
    {
        TopoOpsGeos geos;
        double area = 0.0;
        GEOSArea_r(geos.handle, geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(geos.read(store)))), &area);
        return area;
    }
#endif

    DataStore* m_source = nullptr;
    DataStore* m_result = nullptr;
    DataStore* m_split = nullptr;
    DataStore* m_boundary = nullptr;
    int m_scenes = 0;
};

// Land above a boundary along y = 0: A left, B right of a gap that a road
// encloses; a road along the whole boundary and one closing the face below.
const SplitRepairScene kGapScene = {
    {"POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((20 0,30 0,30 10,20 10,20 0))"},
    {"LINESTRING(0 0,30 0)", "LINESTRING(10 0,10 10,20 10,20 0)", "LINESTRING(0 0,0 -5,30 -5,30 0)"},
    {"LINESTRING(-10 0,40 0)"},
};

TEST_F(DataBoundarySplitRepairTest, ClassificationOfTheArcs)
{
    struct Case {
        const char* what;
        SplitRepairScene scene;
        bool selections;
        std::vector<std::pair<double, double>> splitArcs;
    };
    const Case cases[] = {
        // A's and B's edges on the boundary carry the road too; the road
        // under the gap carries no source.
        {"source, splitter and boundary share the arc", kGapScene, false, {{0, 10}, {20, 30}}},
        {"split layers win over selections", kGapScene, true, {{0, 10}, {20, 30}}},
        {"without a boundary under it no arc is split",
         {kGapScene.sources, kGapScene.splitters, {"LINESTRING(10 0,20 0)"}},
         false,
         {}},
    };
    for (const Case& c : cases) {
        DataBoundarySplitRepair op;
        configure(op, c.scene);
        if (c.selections)
            op.addSplitSelections(m_source, "CODE = 0");
        op.buildTopology();
        ASSERT_NE(op.getResultTopology(), nullptr) << c.what;
        EXPECT_EQ(splitArcEnds(op), c.splitArcs) << c.what;
        DataBoundarySplitRepair::Classification sets;
        ASSERT_TRUE(op.cacClassification(sets)) << c.what;
        EXPECT_EQ(sets.sourceIds, std::set<int>({0})) << c.what;
        EXPECT_EQ(sets.splitIds, std::set<int>({1})) << c.what;
        EXPECT_EQ(sets.boundaryIds, std::set<int>({2})) << c.what;
        EXPECT_TRUE(sets.selectedPairs.empty() && sets.unselectedPairs.empty()) << c.what;
    }
}

// The splitters chosen among the sources: the selected strip is the
// splitter, the unselected parcels the sources; "<..>" selects nothing.
TEST_F(DataBoundarySplitRepairTest, SplitSelectionsGiveThePairs)
{
    DataBoundarySplitRepair op;
    configure(op, {{"POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((0 -2,10 -2,10 0,0 0,0 -2))"},
                   {},
                   {"LINESTRING(-10 0,20 0)"}});
    const std::vector<int> ids = featureIdsOf(m_source);
    ASSERT_EQ(ids.size(), 2u);
    op.addSplitSelections(m_source, "<..>");
    EXPECT_TRUE(op.getSplitSelections().empty());
    DataBoundarySplitRepair::Classification sets;
    EXPECT_FALSE(op.cacClassification(sets)) << "no selected pair";
    op.addSplitSelections(m_source, topoOpsFids({ids[1]}));
    ASSERT_TRUE(op.cacClassification(sets));
    EXPECT_TRUE(sets.sourceIds.empty() && sets.splitIds.empty());
    EXPECT_EQ(sets.selectedPairs, BSA::PairSet({{0, ids[1]}}));
    EXPECT_EQ(sets.unselectedPairs, BSA::PairSet({{0, ids[0]}}));
    EXPECT_EQ(sets.boundaryIds, std::set<int>({1}));
    op.buildTopology();
    EXPECT_EQ(splitArcEnds(op), (std::vector<std::pair<double, double>>{{0, 10}}));
}

TEST_F(DataBoundarySplitRepairTest, NothingToDo)
{
    {
        DataBoundarySplitRepair op;
        configure(op, kGapScene);
        op.setIsProcess(false);
        op.buildTopology();
        EXPECT_EQ(op.getResultTopology(), nullptr) << "no origin store without processing";
        EXPECT_FALSE(op.splitRepair());
        EXPECT_FALSE(op.exportResultData());
    }
    {
        // Splitter and boundary features far from the splitters' outline
        // are not read; the far road alone makes no split arc.
        DataBoundarySplitRepair op;
        configure(op, {{"POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((100 0,110 0,110 10,100 10,100 0))"},
                       {"LINESTRING(0 10,10 10)"},
                       {"LINESTRING(0 0,10 0)", "LINESTRING(100 0,110 0)"}});
        op.buildTopology();
        ASSERT_NE(op.getResultTopology(), nullptr);
        EXPECT_EQ(arcBetween(op.getResultTopology(), 100, 0, 110, 0), nullptr);
        EXPECT_EQ(arcBetween(op.getResultTopology(), 0, 0, 10, 0), nullptr) << "the near boundary is not met";
        EXPECT_FALSE(op.splitRepair()) << "no split arc";
        EXPECT_TRUE(LastError::has());
        EXPECT_TRUE(op.exportResultData()) << LastError::text();
        EXPECT_EQ(featureIdsOf(m_result).size(), 2u) << "the far source is copied";
    }
}

TEST_F(DataBoundarySplitRepairTest, PreRepairMergesTheEnclosedPolygon)
{
    struct Case {
        const char* what;
        std::vector<std::string> boundaries;
        bool edited;
        bool candidateLeft;
    };
    const Case cases[] = {
        // The gap (code 1) beside the face below (code 2) with one group of
        // split arcs: the road under the gap goes, no centre line.
        {"one group of split arcs", {"LINESTRING(-10 0,20 0)"}, true, false},
        // Two groups, the gap with two nodes besides the ends: skipped whole.
        {"two groups and two extra nodes", {"LINESTRING(-10 0,40 0)"}, false, true},
        // No split arc beside the face below: codes 1 and 1.
        {"codes 1 and 1", {"LINESTRING(10 0,20 0)"}, false, true},
    };
    for (const Case& c : cases) {
        DataBoundarySplitRepair op;
        configure(op, {kGapScene.sources, kGapScene.splitters, c.boundaries});
        op.buildTopology();
        Algorithm::Topology* topology = op.getResultTopology();
        ASSERT_NE(topology, nullptr) << c.what;
        ASSERT_NE(arcBetween(topology, 10, 0, 20, 0), nullptr) << c.what;
        TopoArc* side = arcBetween(topology, 10, 0, 10, 10);
        ASSERT_NE(side, nullptr) << c.what;
        DataBoundarySplitRepair::Classification sets;
        ASSERT_TRUE(op.cacClassification(sets)) << c.what;
        BSA::ArcList split;
        DataBoundarySplitRepair::cacSplitArcs(*topology, split, sets);
        const std::size_t arcs = topology->getTopoArcsSize();
        EXPECT_EQ(op.preSplitRepair(*topology, split, sets), c.edited) << c.what;
        EXPECT_EQ(arcBetween(topology, 10, 0, 20, 0) != nullptr, c.candidateLeft) << c.what;
        if (c.edited) {
            EXPECT_LT(topology->getTopoArcsSize(), arcs) << c.what;
            // The gap's side takes over the road and boundary of the split
            // arc it meets below.
            side = arcBetween(topology, 10, 0, 10, 10);
            ASSERT_NE(side, nullptr) << c.what;
            EXPECT_TRUE(BSA::meets(BSA::layersOf(*side), std::set<int>({2}))) << c.what;
        } else {
            EXPECT_EQ(topology->getTopoArcsSize(), arcs) << c.what;
        }
    }
}

// A triangular gap (one node besides the ends of the road under it) and
// two groups of split arcs of equal length: the first in order, east of the
// gap, is the longest, so group K is the one west of it and N2 = (0 0). The
// spoke s at the apex is A's outline back to N2; K, s and the road under
// the gap go, and the centre line of the gap and the face below runs from
// N2 to the apex.
TEST_F(DataBoundarySplitRepairTest, PreRepairReroutesAlongTheCentreLine)
{
    DataBoundarySplitRepair op;
    configure(op, {{"POLYGON((0 0,10 0,15 10,0 10,0 0))", "POLYGON((20 0,30 0,30 10,15 10,20 0))"},
                   {"LINESTRING(0 0,30 0)", "LINESTRING(10 0,15 10,20 0)", "LINESTRING(0 0,0 -5,30 -5,30 0)"},
                   {"LINESTRING(-10 0,40 0)"}});
    op.buildTopology();
    Algorithm::Topology* topology = op.getResultTopology();
    ASSERT_NE(topology, nullptr);
    // The road closing the face below is one arc: its corners are pseudo
    // nodes.
    TopoArc* w = arcBetween(topology, 0, 0, 30, 0);
    ASSERT_NE(w, nullptr);
    std::uint64_t lastSerial = 0;
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            lastSerial = std::max(lastSerial, arc->getSerial());
    const BSA::PairSet wPairs = BSA::pairsOf(*w);
    DataBoundarySplitRepair::Classification sets;
    ASSERT_TRUE(op.cacClassification(sets));
    BSA::ArcList split;
    DataBoundarySplitRepair::cacSplitArcs(*topology, split, sets);
    ASSERT_TRUE(op.preSplitRepair(*topology, split, sets));
    EXPECT_EQ(arcBetween(topology, 10, 0, 20, 0), nullptr) << "the road under the gap";
    EXPECT_EQ(arcBetween(topology, 0, 0, 10, 0), nullptr) << "group K";
    EXPECT_NE(arcBetween(topology, 20, 0, 30, 0), nullptr) << "the longest group stays";
    EXPECT_NE(arcBetween(topology, 15, 10, 20, 0), nullptr);
    // The centre line runs from N2 to the apex and carries W's features.
    bool found = false;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || arc->getSerial() <= lastSerial || arc->getPointsCount() < 2)
            continue;
        const Geometries::Point& s = arc->getStartPoint();
        const Geometries::Point& e = arc->getEndPoint();
        auto at = [](const Geometries::Point& p, double x, double y) {
            return std::abs(p.getX() - x) < 1e-6 && std::abs(p.getY() - y) < 1e-6;
        };
        if (!(at(s, 0, 0) && at(e, 15, 10)) && !(at(s, 15, 10) && at(e, 0, 0)))
            continue;
        found = true;
        const BSA::PairSet pairs = BSA::pairsOf(*arc);
        for (const BSA::LayerFeature& pair : wPairs)
            EXPECT_EQ(pairs.count(pair), 1u);
    }
    EXPECT_TRUE(found) << "no centre line from N2";
}

// The stretch of a ring road along the boundary under the land strip
// above: the middle node gets a connector up to the rest of the road, the
// stretch leaves, and the parcels below merge with the strip pieces.
TEST_F(DataBoundarySplitRepairTest, RepairPassJoinsTheStretchToTheRestOfTheRoad)
{
    struct Case {
        const char* what;
        SplitRepairScene scene;
        std::size_t connectors;
        bool stretchLeft;
    };
    const std::vector<std::string> parcels = {"POLYGON((0 0,10 0,10 10,0 10,0 0))",
                                              "POLYGON((10 0,20 0,20 10,10 10,10 0))",
                                              "POLYGON((0 10,20 10,20 20,0 20,0 10))"};
    const Case cases[] = {
        {"a connector from the middle node", {parcels, {"LINESTRING(0 10,20 10,20 15,0 15,0 10)"}, {"LINESTRING(-5 10,25 10)"}},
         1, false},
        // Made only of split arcs: nothing else to join to.
        {"a splitter of split arcs alone", {parcels, {"LINESTRING(0 10,20 10)"}, {"LINESTRING(-5 10,25 10)"}}, 0, true},
        // One split arc: it leaves and the parcel merges with the strip.
        {"a single split arc", {{parcels[0], parcels[2]}, {"LINESTRING(0 10,10 10,10 15,0 15,0 10)"},
                                {"LINESTRING(-5 10,25 10)"}},
         0, false},
    };
    for (const Case& c : cases) {
        DataBoundarySplitRepair op;
        configure(op, c.scene);
        op.buildTopology();
        Algorithm::Topology* topology = op.getResultTopology();
        ASSERT_NE(topology, nullptr) << c.what;
        const std::size_t before = topology->getTopoArcsSize();
        EXPECT_TRUE(op.splitRepair()) << c.what << ": " << LastError::text();
        EXPECT_EQ(arcBetween(topology, 0, 10, 10, 10, true) != nullptr, c.stretchLeft) << c.what;
        EXPECT_EQ(arcBetween(topology, 10, 10, 10, 15, true) != nullptr, c.connectors == 1) << c.what;
        if (c.stretchLeft) {
            EXPECT_EQ(topology->getTopoArcsSize(), before) << c.what;
        }
        ASSERT_TRUE(op.exportResultData()) << c.what << ": " << LastError::text();
#ifdef VEL_TEST_HAVE_GEOS
        EXPECT_NEAR(unionArea(m_result), unionArea(m_source), 1e-6) << c.what;
#endif
    }
}

// A road along the boundary twice, 20 and then 5 long, with its rest above
// the longer stretch: only the longer stretch is joined and removed.
TEST_F(DataBoundarySplitRepairTest, OfTwoStretchesOnlyTheLongerIsHandled)
{
    const SplitRepairScene scene = {
        {"POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((10 0,20 0,20 10,10 10,10 0))",
         "POLYGON((20 0,40 0,40 10,20 10,20 0))", "POLYGON((0 10,40 10,40 20,0 20,0 10))"},
        {"LINESTRING(35 10,30 10,30 15,0 15,0 10,20 10)"},
        {"LINESTRING(-5 10,45 10)"},
    };
    DataBoundarySplitRepair op;
    configure(op, scene);
    op.buildTopology();
    Algorithm::Topology* topology = op.getResultTopology();
    ASSERT_NE(topology, nullptr);
    ASSERT_NE(arcBetween(topology, 30, 10, 35, 10, true), nullptr);
    EXPECT_TRUE(op.splitRepair()) << LastError::text();
    EXPECT_EQ(arcBetween(topology, 0, 10, 10, 10, true), nullptr);
    EXPECT_EQ(arcBetween(topology, 10, 10, 20, 10, true), nullptr);
    EXPECT_NE(arcBetween(topology, 10, 10, 10, 15, true), nullptr) << "a connector from the middle node";
    EXPECT_NE(arcBetween(topology, 20, 10, 20, 15, true), nullptr) << "a connector from the stretch's end";
    EXPECT_NE(arcBetween(topology, 30, 10, 35, 10, true), nullptr) << "the shorter stretch stays";
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
#ifdef VEL_TEST_HAVE_GEOS
    EXPECT_NEAR(unionArea(m_result), unionArea(m_source), 1e-6);
#endif
}

// A road along an L-shaped boundary (two split arcs, through (10 3)) whose
// rest is a dangle inside the parcel S3: the connector from (0 0) to the
// dangle's end would cross the stretch, so no connector is made; S3 borders
// the first arcs of both parts, and the stretch arc facing the largest
// neighbour beyond S3 (S2) goes instead, S2 and S3 merging.
TEST_F(DataBoundarySplitRepairTest, ACrossingConnectorCancelsTheFeaturesConnectors)
{
    const SplitRepairScene scene = {
        {"POLYGON((0 -10,25 -10,25 3,10 3,10 0,0 0,0 -10))", "POLYGON((0 0,10 0,10 10,25 10,25 20,0 20,0 0))",
         "POLYGON((10 3,25 3,25 10,10 10,10 3))"},
        {"LINESTRING(0 0,10 0,10 10,20 10,20 5,15 5)"},
        {"LINESTRING(-5 0,10 0,10 10,25 10)"},
    };
    DataBoundarySplitRepair op;
    configure(op, scene);
    op.buildTopology();
    Algorithm::Topology* topology = op.getResultTopology();
    ASSERT_NE(topology, nullptr);
    const std::size_t before = topology->getTopoArcsSize();
    EXPECT_TRUE(op.splitRepair()) << LastError::text();
    for (TopoArc* arc : topology->getTopoArcs()) {
        ASSERT_NE(arc, nullptr);
        EXPECT_NE(arc->getAttribute(), 1u) << "no connector";
    }
    EXPECT_EQ(arcBetween(topology, 10, 3, 20, 10), nullptr) << "the arc between S2 and S3";
    EXPECT_NE(arcBetween(topology, 0, 0, 10, 3), nullptr) << "the arc between S1 and S2";
    EXPECT_LT(topology->getTopoArcsSize(), before);
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
#ifdef VEL_TEST_HAVE_GEOS
    EXPECT_NEAR(unionArea(m_result), unionArea(m_source), 1e-6);
#endif
}

} // namespace
} // namespace CartoTopologyTests
