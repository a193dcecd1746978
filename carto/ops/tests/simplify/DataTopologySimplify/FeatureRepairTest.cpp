/*
 * Checks line repairs on hand-made coordinates, first through single helper calls and then through
 * DataTopologySimplify. The helper tests cut, mirror, offset or add vertices and compare the
 * resulting points. The feature tests pair a line at y = 0 with one that bulges over it and look
 * at which was reshaped. Repairs edit the passed lines in place, so the cases build their lines
 * anew and copy the vertices first where the old shape matters.
 */
#include "../../topology/TopologyOperatorTestSupport.h"

#include "../../../src/simplify/DataTopologySimplify/RepairLines.h"
#include "TopoSimplifyTestSupport.h"

#include <CartoOps/simplify/DataTopologySimplify.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataTopologySimplify;
namespace Repair = Vel::CartoKernel::TopoSimplifyRepair;
using Geometries::LineString;
using Geometries::Point;

TEST(TopoSimplifyRepairLines, SubLineBetween)
{
    const TopoSimplifyLinePtr ring = topoSimplifyLine({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
    struct Case {
        std::uint64_t i;
        std::uint64_t j;
        bool wrap;
        std::vector<Point> expected; // empty: null
    };
    // Index order does not matter without wrap: 3 to 1 gives the same part as 1 to 3. With wrap
    // the part runs from 3 over the closing point to 1, and (0, 0), stored at both 0 and 5,
    // appears once. Equal indices give null, as does 6, one past the last index.
    const Case cases[] = {
        {1, 3, false, {{1, 0}, {2, 0}, {2, 2}}},
        {3, 1, false, {{1, 0}, {2, 0}, {2, 2}}},
        {1, 3, true, {{2, 2}, {0, 2}, {0, 0}, {1, 0}}},
        {2, 2, false, {}},
        {1, 6, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.i) + "-" + std::to_string(c.j) + (c.wrap ? " wrap" : ""));
        const TopoSimplifyLinePtr part(Repair::subLineBetween(*ring, c.i, c.j, c.wrap));
        EXPECT_EQ(topoSimplifyVerticesOf(part.get()), c.expected);
    }
}

// Interior vertices go to the far side of the reference, at least the min
// offset beyond it; the ends stay.
TEST(TopoSimplifyRepairLines, PushPartAcross)
{
    const TopoSimplifyLinePtr reference = topoSimplifyLine({{0, 0}, {10, 0}});
    struct Case {
        double minOffset;
        bool result;
        std::vector<Point> expected;
    };
    // With offset 1, y = 2 is mirrored to -2, already far enough, while y = 0.5 would land at only
    // -0.5 and is taken on to -1. Offset 0 is refused and leaves the part unchanged.
    const Case cases[] = {
        {1.0, true, {{1, 0}, {3, -2}, {5, -0.5 - 0.5}, {7, 0}}},
        {0.0, false, {{1, 0}, {3, 2}, {5, 0.5}, {7, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minOffset);
        TopoSimplifyLinePtr part = topoSimplifyLine({{1, 0}, {3, 2}, {5, 0.5}, {7, 0}});
        EXPECT_EQ(Repair::pushPartAcross(part.get(), reference.get(), c.minOffset), c.result);
        EXPECT_EQ(topoSimplifyVerticesOf(part.get()), c.expected);
    }
    // A part of two vertices has no interior to move, so the call succeeds without changing it. A
    // line pushed across itself is refused.
    TopoSimplifyLinePtr segment = topoSimplifyLine({{1, 1}, {7, 1}});
    EXPECT_TRUE(Repair::pushPartAcross(segment.get(), reference.get(), 1.0));
    EXPECT_EQ(topoSimplifyVerticesOf(segment.get()), (std::vector<Point>{{1, 1}, {7, 1}}));
    EXPECT_FALSE(Repair::pushPartAcross(segment.get(), segment.get(), 1.0));
}

TEST(TopoSimplifyRepairLines, OffsetPointFromLine)
{
    const TopoSimplifyLinePtr line = topoSimplifyLine({{0, 0}, {10, 0}, {10, 10}});
    struct Case {
        Point point;
        int side;
        bool hit;
        Point expected;
    };
    // Side 1 is left of the line's direction and side 2 right: left is +y on the first segment but
    // -x on the second, which runs upward, so (10, 5) goes to (8, 5). The point (5, 3) is not on
    // the line within 0.01, so it is no hit and its expected point is unused.
    const Case cases[] = {
        {{5, 0}, 1, true, {5, 2}},
        {{5, 0}, 2, true, {5, -2}},
        {{10, 5}, 1, true, {8, 5}},
        {{5, 3}, 1, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.getX()) + " " + std::to_string(c.side));
        Point out;
        EXPECT_EQ(Repair::offsetPointFromLine(c.point, *line, c.side, 0.01, 2.0, out), c.hit);
        if (c.hit) {
            EXPECT_NEAR(out.getX(), c.expected.getX(), 1e-12);
            EXPECT_NEAR(out.getY(), c.expected.getY(), 1e-12);
        }
    }
}

TEST(TopoSimplifyRepairLines, FindAndEnsureVertices)
{
    TopoSimplifyLinePtr line = topoSimplifyLine({{0, 0}, {5, 0}, {5.1, 0}, {10, 0}});
    std::vector<std::uint64_t> indices;
    // The point is about 0.054 from both vertices, more than 0.05, yet both match: the tolerance
    // holds for x and y separately, not for the straight distance.
    EXPECT_TRUE(Repair::findVertexIndices(*line, Point(5.05, 0.02), 0.05, indices));
    EXPECT_EQ(indices, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_FALSE(Repair::findVertexIndices(*line, Point(7, 0), 0.05, indices));

    // The result is a code, not an index: 3 for a vertex already there, 2 for one inserted, 1 for
    // a point too far from the line. The inserted vertex keeps its own y of 0.005 instead of being
    // snapped onto the segment, and indices then holds its position.
    EXPECT_EQ(Repair::ensureVertexAt(*line, Point(10, 0), 0.01, indices), 3);
    EXPECT_EQ(indices, (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(Repair::ensureVertexAt(*line, Point(7, 0.005), 0.01, indices), 2);
    EXPECT_EQ(indices, (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(topoSimplifyVerticesOf(line.get()), (std::vector<Point>{{0, 0}, {5, 0}, {5.1, 0}, {7, 0.005}, {10, 0}}));
    EXPECT_EQ(Repair::ensureVertexAt(*line, Point(7, 1), 0.01, indices), 1);
    EXPECT_EQ(line->getPointsCount(), 5u);
}

// True for a mere touch as well as a crossing, so a false result means the lines are fully apart.
bool repairLinesMeet(const LineString* a, const LineString* b)
{
    return GeosBridge::GeometryAlgo::intersects(a, b);
}

// Two lines of one feature crossing twice: with a min offset of 1 the
// shorter line's bulge goes to the other side of the longer line, at least
// 1 beyond it, and the lines no longer meet; with 0 nothing changes. Lines
// that meet only at their ends are never touched.
TEST(TopoSimplifyFeatureRepair, TwoLinesCrossingTwice)
{
    struct Case {
        const char* name;
        std::vector<Point> shorter;
        double minOffset;
        bool repaired;
    };
    // The bulge crosses y = 0 at x = 3.8 and x = 9.2, and its top at y = 2 belongs at -2 after the
    // repair. The third line starts exactly on the longer line's end.
    const Case cases[] = {
        {"crossing twice, offset 1", {{2, -3}, {5, 2}, {8, 2}, {11, -3}}, 1.0, true},
        {"crossing twice, offset 0", {{2, -3}, {5, 2}, {8, 2}, {11, -3}}, 0.0, false},
        {"meeting at the end", {{20, 0}, {25, 5}, {30, 0}}, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoSimplifyLinePtr longer = topoSimplifyLine({{0, 0}, {20, 0}});
        TopoSimplifyLinePtr shorter = topoSimplifyLine(c.shorter);
        const std::vector<Point> before = topoSimplifyVerticesOf(shorter.get());
        DataTopologySimplify op;
        op.setMinOffsetDis(c.minOffset);
        EXPECT_EQ(op.processFeatureLineStrings({longer.get(), shorter.get()}), c.repaired);
        // The longer line keeps its course (the crossings it got as
        // vertices stay on it, in order).
        const std::vector<Point> reference = topoSimplifyVerticesOf(longer.get());
        EXPECT_EQ(reference.front(), Point(0, 0));
        EXPECT_EQ(reference.back(), Point(20, 0));
        for (std::size_t k = 1; k < reference.size(); ++k) {
            EXPECT_EQ(reference[k].getY(), 0.0);
            EXPECT_GT(reference[k].getX(), reference[k - 1].getX());
        }
        if (!c.repaired) {
            EXPECT_EQ(topoSimplifyVerticesOf(shorter.get()), before);
            continue;
        }
        EXPECT_FALSE(repairLinesMeet(shorter.get(), longer.get()));
        const std::vector<Point> after = topoSimplifyVerticesOf(shorter.get());
        EXPECT_EQ(after.front(), before.front());
        EXPECT_EQ(after.back(), before.back());
        for (std::size_t k = 1; k + 1 < after.size(); ++k)
            EXPECT_LE(after[k].getY(), -1.0);
        op.processFeatureArcs({longer.get(), shorter.get()});
        EXPECT_EQ(topoSimplifyVerticesOf(shorter.get()), after) << "a repaired feature has nothing left to repair";
    }
}

class TopoSimplifyFeatureRepairTest : public TopoOpsTest {};

// Only the features of the repair set are repaired: the west square's two
// arcs, made to cross, are re-shaped for the west square and left as they
// are for the east one (whose own arc has no new line).
TEST_F(TopoSimplifyFeatureRepairTest, AFeatureOutsideTheRepairSetIsLeftAsItIs)
{
    // The squares share the edge at x = 10, so the topology has one common arc besides each
    // square's own.
    DataStore* west = layerOf("west", Geometries::GeometryType_Polygon, {"POLYGON((0 0,10 0,10 10,0 10,0 0))"});
    DataStore* east = layerOf("east", Geometries::GeometryType_Polygon, {"POLYGON((10 0,20 0,20 10,10 10,10 0))"});
    const int westId = featureIdsOf(west)[0];
    const int eastId = featureIdsOf(east)[0];
    for (const bool westInSet : {false, true}) {
        SCOPED_TRACE(westInSet);
        DataTopologySimplify op;
        op.addSourceDataStore(west);
        op.addSourceDataStore(east);
        op.setFuzzyTolerance(0.0001);
        op.setMinOffsetDis(1.0);
        ASSERT_TRUE(op.buildTopology()) << LastError::text();
        DataTopologySimplify::NewLines lines;
        TopoSimplifyLinePtr longer = topoSimplifyLine({{0, 0}, {20, 0}});
        TopoSimplifyLinePtr shorter = topoSimplifyLine({{2, -3}, {5, 2}, {8, 2}, {11, -3}});
        // An arc with common feature ids is the shared edge; layer 0 is the west store, added
        // first. The map holds raw pointers, so longer and shorter must outlive its use.
        for (const DataTopologySimplify::ArcPlan& plan : op.planArcs()) {
            const bool shared = !plan.arc->getCommonFIDs().empty();
            if (shared)
                lines[plan.position] = std::make_pair(plan.arc, longer.get());
            else if (plan.arc->getLayerID() == 0)
                lines[plan.position] = std::make_pair(plan.arc, shorter.get());
        }
        ASSERT_EQ(lines.size(), 2u);
        const std::vector<Point> before = topoSimplifyVerticesOf(shorter.get());
        // Entries pair a layer's position with a feature id: 1 for east, 0 for west.
        DataTopologySimplify::RepairSet set = {{1, eastId}};
        if (westInSet)
            set.emplace(0, westId);
        // True does not mean that a line moved: it is also expected when only the east square is
        // in the set and nothing changes. An empty set gives false.
        EXPECT_TRUE(op.processSelfIntersect(set, lines));
        EXPECT_EQ(topoSimplifyVerticesOf(shorter.get()) == before, !westInSet);
        EXPECT_FALSE(op.processSelfIntersect({}, lines));
    }
}

} // namespace
} // namespace CartoTopologyTests
