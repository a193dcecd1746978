#include "../../topology/TopologyOperatorTestSupport.h"

#include "../../../src/simplify/DataTopologySimplify/RepairLines.h"
#include "TopoSimplifyTestSupport.h"

#include <CartoOps/simplify/DataTopologySimplify.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <set>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataTopologySimplify;
namespace Repair = Vel::CartoKernel::TopoSimplifyRepair;
using Geometries::LineString;
using Geometries::Point;

TEST(TopoSimplifyRepairLines, SameLineAndVertexDeviation)
{
    TopoSimplifyLinePtr a = topoSimplifyLine({{0, 0}, {5, 1}, {10, 0}});
    TopoSimplifyLinePtr reversed = topoSimplifyLine({{10, 0}, {5, 1.0005}, {0, 0}});
    TopoSimplifyLinePtr other = topoSimplifyLine({{0, 0}, {5, 2}, {10, 0}});
    EXPECT_FALSE(Repair::isSameLine(*a, *other, 0.001));
    EXPECT_EQ(topoSimplifyVerticesOf(a.get()), (std::vector<Point>{{0, 0}, {5, 1}, {10, 0}}));
    EXPECT_TRUE(Repair::isSameLine(*a, *reversed, 0.001));
    EXPECT_EQ(topoSimplifyVerticesOf(a.get()), (std::vector<Point>{{10, 0}, {5, 1}, {0, 0}})) << "left reversed";

    TopoSimplifyLinePtr segment = topoSimplifyLine({{0, 0}, {10, 0}});
    TopoSimplifyLinePtr segment2 = topoSimplifyLine({{0, 1}, {10, 1}});
    EXPECT_EQ(Repair::maxVertexDeviation(*segment, *segment2), -1.0);
    EXPECT_DOUBLE_EQ(Repair::maxVertexDeviation(*segment, *other), 2.0);
    EXPECT_DOUBLE_EQ(Repair::maxVertexDeviation(*other, *segment), 2.0);
}

class TopoSimplifyTopologyRepairTest : public TopoOpsTest {
protected:
    // One line layer a line; the topology built over them in order.
    void build(DataTopologySimplify& op, const std::vector<std::string>& lines)
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
            op.addSourceDataStore(layerOf(("layer" + std::to_string(m_layers++)).c_str(),
                                          Geometries::GeometryType_LineString, {lines[i]}));
        op.setFuzzyTolerance(0.0001);
        ASSERT_TRUE(op.buildTopology()) << LastError::text();
    }

    // The new line of every arc of the layer.
    static void give(DataTopologySimplify& op, DataTopologySimplify::NewLines& lines, int layer, LineString* line)
    {
        for (const DataTopologySimplify::ArcPlan& plan : op.planArcs())
            if (plan.arc->getLayerID() == layer)
                lines[plan.position] = std::make_pair(plan.arc, line);
    }

    int m_layers = 0;
};

// Two arcs touching at one point after simplification: the one that moved
// farther from its old line goes back onto it there.
TEST_F(TopoSimplifyTopologyRepairTest, ATouchPutsTheLineThatStrayedFartherBack)
{
    DataTopologySimplify op;
    build(op, {"LINESTRING(0 0,5 2,10 0)", "LINESTRING(0 4,5 3,10 4)"});
    TopoSimplifyLinePtr strayed = topoSimplifyLine({{0, 0}, {5, 3}, {10, 0}});
    DataTopologySimplify::NewLines lines;
    give(op, lines, 0, strayed.get());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(op.processSelfIntersect(lines));
    EXPECT_EQ(topoSimplifyVerticesOf(strayed.get()), (std::vector<Point>{{0, 0}, {5, 2}, {10, 0}}));
}

// Two arcs of different layers simplified onto the same vertices: the later
// layer's line is pushed off the earlier one to the side its old line lay
// on, by the largest distance between the old lines.
TEST_F(TopoSimplifyTopologyRepairTest, CoincidingArcsMoveTheLaterOneToItsOldSide)
{
    DataTopologySimplify op;
    build(op, {"LINESTRING(0 0,5 1,10 0)", "LINESTRING(0 0,5 -1,10 0)"});
    TopoSimplifyLinePtr first = topoSimplifyLine({{0, 0}, {5, 0}, {10, 0}});
    TopoSimplifyLinePtr second = topoSimplifyLine({{0, 0}, {5, 0}, {10, 0}});
    DataTopologySimplify::NewLines lines;
    give(op, lines, 0, first.get());
    give(op, lines, 1, second.get());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(op.processSelfIntersect(lines));
    EXPECT_EQ(topoSimplifyVerticesOf(first.get()), (std::vector<Point>{{0, 0}, {5, 0}, {10, 0}}));
    const std::vector<Point> moved = topoSimplifyVerticesOf(second.get());
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved.front(), Point(0, 0));
    EXPECT_EQ(moved.back(), Point(10, 0));
    EXPECT_LT(moved[1].getY(), -0.5);
}

// Lines of two layers crossing twice: with a river layer the river never
// moves and the road is not repaired against it; without, the later layer's
// line is re-shaped between the crossings.
TEST_F(TopoSimplifyTopologyRepairTest, ARiverIsNeverMovedForARoad)
{
    for (const bool river : {true, false}) {
        SCOPED_TRACE(river);
        DataTopologySimplify op;
        build(op, {"LINESTRING(0 0,20 0)", "LINESTRING(2 -3,5 -1,8 -1,11 -3)"});
        if (river)
            op.addCorrectRiverSimplifyDataStore(op.getDataSpatialCheck()->getOriginDataStore(0));
        op.setMinOffsetDis(1.0);
        TopoSimplifyLinePtr riverLine = topoSimplifyLine({{0, 0}, {20, 0}});
        TopoSimplifyLinePtr road = topoSimplifyLine({{2, -3}, {5, 2}, {8, 2}, {11, -3}});
        const std::vector<Point> roadBefore = topoSimplifyVerticesOf(road.get());
        DataTopologySimplify::NewLines lines;
        give(op, lines, 0, riverLine.get());
        give(op, lines, 1, road.get());
        EXPECT_TRUE(op.processSelfIntersect(lines));
        EXPECT_EQ(topoSimplifyVerticesOf(riverLine.get()).front(), Point(0, 0));
        for (const Point& p : topoSimplifyVerticesOf(riverLine.get()))
            EXPECT_EQ(p.getY(), 0.0) << "the river keeps its course";
        if (river) {
            EXPECT_EQ(topoSimplifyVerticesOf(road.get()), roadBefore);
        } else {
            for (const Point& p : topoSimplifyVerticesOf(road.get()))
                EXPECT_LT(p.getY(), -0.5);
        }
    }
}

// With bit 8 a road that simplification laid onto the river moves off it by
// the min offset, to the side it ran on, and the road that continues from
// its end follows; the river stays. Without bit 8 the road stays on it.
TEST_F(TopoSimplifyTopologyRepairTest, ARoadOnARiverMovesOffItAndStaysConnected)
{
    for (const bool moveOff : {false, true}) {
        SCOPED_TRACE(moveOff);
        DataTopologySimplify op;
        op.addSourceDataStore(layerOf(("river" + std::to_string(moveOff)).c_str(), Geometries::GeometryType_LineString,
                                      {"LINESTRING(0 0,5 0.2,10 0)"}));
        op.addSourceDataStore(layerOf(("road" + std::to_string(moveOff)).c_str(), Geometries::GeometryType_LineString,
                                      std::vector<std::string>{"LINESTRING(0 0,5 2,10 0)", "LINESTRING(10 0,20 5)"}));
        op.setFuzzyTolerance(0.0001);
        ASSERT_TRUE(op.buildTopology()) << LastError::text();
        op.addCorrectRiverSimplifyDataStore(op.getDataSpatialCheck()->getOriginDataStore(0));
        op.setMinOffsetDis(1.0);
        op.setSelfCorrectMode(moveOff ? DataTopologySimplify::kMoveOffRivers : 0);
        TopoSimplifyLinePtr river = topoSimplifyLine({{0, 0}, {10, 0}});
        TopoSimplifyLinePtr road = topoSimplifyLine({{0, 0}, {10, 0}});
        DataTopologySimplify::NewLines lines;
        LineString* next = nullptr;
        for (const DataTopologySimplify::ArcPlan& plan : op.planArcs()) {
            if (plan.arc->getLayerID() == 0)
                lines[plan.position] = std::make_pair(plan.arc, river.get());
            else if (plan.arc->getLineString()->getPointsCount() == 2)
                next = plan.arc->getLineString(); // (10 0, 20 5), not simplified
            else
                lines[plan.position] = std::make_pair(plan.arc, road.get());
        }
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(op.processSelfIntersect(lines));
        EXPECT_EQ(topoSimplifyVerticesOf(river.get()), (std::vector<Point>{{0, 0}, {10, 0}}));
        const std::vector<Point> moved = topoSimplifyVerticesOf(road.get());
        if (!moveOff) {
            EXPECT_EQ(moved, (std::vector<Point>{{0, 0}, {10, 0}}));
            continue;
        }
        ASSERT_EQ(moved.size(), 2u);
        for (const Point& p : moved)
            EXPECT_NEAR(p.getY(), 1.0, 1e-9) << "on the side the road ran, the min offset away";
        const std::vector<Point> following = topoSimplifyVerticesOf(next);
        EXPECT_TRUE(following.front() == moved.back() || following.back() == moved.back())
            << "the next road starts where the moved road ends";
    }
}

bool topoSimplifyCrossesItself(const LineString* line)
{
    return Vel::Algorithm::GeometryAlgorithm::isLineStringSelfIntersect(
        line, 0.0001, 0.00001, 4, Vel::Algorithm::GeometryAlgorithm::GeoALG_ZERO);
}

// A simplified line that crosses itself: one loop closing at a crossing has
// its side beyond the skeleton's tip pushed across the other; two stretches
// between the same two crossings have the longer pushed across the shorter.
// Neither moves with a min offset of 0, nor is a line with two separate
// loops touched; those stay as they were and say why. The same lines reach
// the repair from a feature's step (no two of its lines crossing) and from
// the whole-topology repair, whether or not in a repair set.
TEST_F(TopoSimplifyTopologyRepairTest, ALineCrossingItselfIsRepaired)
{
    const std::vector<Point> loop = {{0, 0}, {16, 1}, {6, 2}, {6, -4}};
    const std::vector<Point> lens = {{0, 0}, {12, 0}, {12, 3}, {8, 3}, {8, -3}, {2, -3}, {2, 3}, {2, 5}};
    const std::vector<Point> twoLoops = {{0, 0}, {10, 0}, {10, 2}, {8, 2}, {8, -2}, {20, -2}, {20, 2},
                                         {18, 2}, {18, -4}};
    struct Case {
        const char* name;
        std::vector<Point> points;
        double minOffset;
        bool repaired;
        // A vertex the repair keeps: the loop's tip, the far corner of the
        // loop beside the two stretches.
        Point kept;
    } cases[] = {
        {"one loop", loop, 1.0, true, {16, 1}},
        {"two stretches between two crossings", lens, 1.0, true, {12, 3}},
        {"a ring twisted into two loops", {{0, 0}, {12, 0}, {4, 4}, {4, -4}, {0, 0}}, 1.0, true, {0, 0}},
        {"one loop, min offset 0", loop, 0.0, false, {16, 1}},
        {"two separate loops", twoLoops, 1.0, false, {10, 2}},
    };
    for (const Case& c : cases) {
        for (const int entry : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " entry " + std::to_string(entry));
            DataTopologySimplify op;
            build(op, {"LINESTRING(0 0,5 2,10 0)"});
            op.setMinOffsetDis(c.minOffset);
            TopoSimplifyLinePtr line = topoSimplifyLine(c.points);
            ASSERT_TRUE(topoSimplifyCrossesItself(line.get()));
            LastError::clear();
            if (entry == 0) {
                EXPECT_EQ(op.processSelfIntersectPartInfo(*line), c.repaired);
            } else if (entry == 1) {
                EXPECT_EQ(op.processFeatureLineStrings(std::vector<LineString*>{line.get()}), c.repaired);
            } else {
                DataTopologySimplify::NewLines lines;
                give(op, lines, 0, line.get());
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_TRUE(op.processSelfIntersect(lines));
            }
            const std::vector<Point> after = topoSimplifyVerticesOf(line.get());
            if (!c.repaired) {
                EXPECT_EQ(after, c.points);
                EXPECT_FALSE(LastError::text().empty());
                continue;
            }
            EXPECT_FALSE(topoSimplifyCrossesItself(line.get())) << ::testing::PrintToString(after);
            ASSERT_GE(after.size(), 2u);
            EXPECT_EQ(after.front(), c.points.front()) << "the ends are nodes";
            EXPECT_EQ(after.back(), c.points.back());
            EXPECT_NE(std::find(after.begin(), after.end(), c.kept), after.end());
        }
    }
}

// A river the topology split into two arcs with a road laid onto both: the
// road moves off the river as one line, to the side it ran on, its two arcs
// still joined where the river arcs meet and its far ends kept on their
// nodes.
TEST_F(TopoSimplifyTopologyRepairTest, ARoadOnAChainOfRiverArcsMovesOffItAsOne)
{
    DataTopologySimplify op;
    op.addSourceDataStore(layerOf("chainRiver", Geometries::GeometryType_LineString,
                                  std::vector<std::string>{"LINESTRING(0 0,5 0.2,10 0)", "LINESTRING(10 0,15 -0.2,20 0)",
                                                           "LINESTRING(10 0,10 -8)"}));
    op.addSourceDataStore(layerOf("chainRoad", Geometries::GeometryType_LineString,
                                  std::vector<std::string>{"LINESTRING(0 0,5 2,10 0)", "LINESTRING(20 0,15 2,10 0)"}));
    op.setFuzzyTolerance(0.0001);
    ASSERT_TRUE(op.buildTopology()) << LastError::text();
    op.addCorrectRiverSimplifyDataStore(op.getDataSpatialCheck()->getOriginDataStore(0));
    op.setMinOffsetDis(1.0);
    op.setSelfCorrectMode(DataTopologySimplify::kMoveOffRivers);
    std::vector<TopoSimplifyLinePtr> owned;
    std::vector<LineString*> roads;
    DataTopologySimplify::NewLines lines;
    for (const DataTopologySimplify::ArcPlan& plan : op.planArcs()) {
        const LineString* old = plan.arc->getLineString();
        if (old->getPointsCount() != 3)
            continue; // the side river is not simplified
        owned.push_back(topoSimplifyLine({old->getPoint(0), old->getPoint(2)}));
        lines[plan.position] = std::make_pair(plan.arc, owned.back().get());
        if (plan.arc->getLayerID() == 1)
            roads.push_back(owned.back().get());
    }
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(roads.size(), 2u);
    EXPECT_TRUE(op.processSelfIntersect(lines));
    std::set<std::pair<double, double>> ends;
    for (LineString* road : roads) {
        const std::vector<Point> moved = topoSimplifyVerticesOf(road);
        ASSERT_EQ(moved.size(), 2u);
        for (const Point& p : moved) {
            if (p.getX() == 0.0 || p.getX() == 20.0) {
                EXPECT_EQ(p.getY(), 0.0) << "the chain's ends stay";
                continue;
            }
            EXPECT_NEAR(p.getX(), 10.0, 1e-9);
            EXPECT_NEAR(p.getY(), 1.0, 1e-9) << "the side the road ran, the min offset away";
            ends.emplace(p.getX(), p.getY());
        }
    }
    EXPECT_EQ(ends.size(), 1u) << "the two road arcs still meet";
}

} // namespace
} // namespace CartoTopologyTests
