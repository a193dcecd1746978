// The cross-arc collapse of the skeleton-network optimiser: a short arc
// between two junctions is merged into one node when the shapes round it
// allow, else nothing changes.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;

struct CrossArcLine {
    SkeletonTest::Corners corners;
    std::uint64_t attribute;
};

// Lines laid into an optimiser's topology over a square (-50,-50)-(50,50)
// of two triangles, flagged or not.
struct CrossArcNetwork {
    CrossArcNetwork(const std::vector<CrossArcLine>& lines, bool inside)
    {
        const int a = hand.node(-50, -50);
        const int b = hand.node(50, -50);
        const int c = hand.node(50, 50);
        const int d = hand.node(-50, 50);
        hand.triangle(a, b, c, inside, 0);
        hand.triangle(a, c, d, inside, 0);
        optimize.setDelaunayTopology(hand.topology());
        int id = 1;
        for (const CrossArcLine& line : lines)
            arcs.push_back(topology().addLineString(SkeletonTest::makeLine(line.corners), true, id++, 0,
                                                    line.attribute, -1));
    }
    Algorithm::Topology& topology() { return *optimize.getTopology(); }
    std::size_t spokesAt(const Point& p)
    {
        const auto nodes = topology().findTopoNode(p, 1e-9);
        return nodes.empty() ? 0 : nodes[0]->getArcSpokeSize();
    }
    // Every arc's vertices, the arcs in a fixed order.
    std::vector<std::vector<Point>> snapshot()
    {
        std::vector<std::vector<Point>> out;
        for (const Algorithm::TopoArc* arc : topology().getTopoArcs()) {
            const Geometries::LineString* line = arc->getLineString();
            out.emplace_back(line->getPoints().begin(), line->getPoints().end());
        }
        std::sort(out.begin(), out.end(), [](const std::vector<Point>& x, const std::vector<Point>& y) {
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                                [](const Point& p, const Point& q) {
                                                    return p.getX() != q.getX() ? p.getX() < q.getX()
                                                                                : p.getY() < q.getY();
                                                });
        });
        return out;
    }
    std::size_t closedArcsAt(const Point& p)
    {
        std::size_t count = 0;
        for (const Algorithm::TopoArc* arc : topology().getTopoArcs())
            if (arc->getStartNode() == arc->getEndNode() && arc->getStartPoint() == p)
                ++count;
        return count;
    }
    SkeletonTest::HandTriangulation hand;
    SkeletonLinesOptimize optimize;
    std::vector<Algorithm::TopoArc*> arcs;
};

// Two three-spoke nodes (0,0) and (2,0) whose other arcs cross straight
// through the midpoint (1,0).
const std::vector<CrossArcLine> kCrossArcStraightPairs = {
    {{{0, 0}, {2, 0}}, 0},   {{{0, 0}, {-4, 10}}, 0}, {{{0, 0}, {-4, -10}}, 0},
    {{{2, 0}, {6, 10}}, 0},  {{{2, 0}, {6, -10}}, 0},
};

// Two three-spoke nodes (0,0) and (d,0): arms at 45 degrees on the left,
// square to the cross arc on the right.
std::vector<CrossArcLine> crossArcBentPairs(double d)
{
    return {{{{0, 0}, {d, 0}}, 0},
            {{{0, 0}, {-10, 10}}, 0},
            {{{0, 0}, {-10, -10}}, 0},
            {{{d, 0}, {d, 10}}, 0},
            {{{d, 0}, {d, -10}}, 0}};
}

// A four-spoke node (0,0) (an arm up, two dangles) beside a three-spoke node
// (d,0) with an arm down and one to the right ending at x = right.
std::vector<CrossArcLine> crossArcTCross(double d, const Point& dangle1, const Point& dangle2, double right)
{
    return {{{{0, 0}, {d, 0}}, 0},
            {{{0, 0}, {0, 20}}, 0},
            {{{0, 0}, {dangle1.getX(), dangle1.getY()}}, 0},
            {{{0, 0}, {dangle2.getX(), dangle2.getY()}}, 0},
            {{{d, 0}, {d, -20}}, 0},
            {{{d, 0}, {right, 0}}, 0}};
}

TEST(SkeletonCrossArc, CollapseRules)
{
    struct Case {
        const char* name;
        std::vector<CrossArcLine> lines;
        bool inside;
        bool restrictPoint;
        bool collapsed;
        Point merged;  // where the merged node lies
        std::size_t spokes;
    };
    std::vector<CrossArcLine> attributed = kCrossArcStraightPairs;
    attributed[0].attribute = 1;
    std::vector<CrossArcLine> protectedSpoke = kCrossArcStraightPairs;
    protectedSpoke[3].attribute = 2;
    std::vector<CrossArcLine> fiveSpokes = crossArcBentPairs(2);
    fiveSpokes.push_back({{{0, 0}, {-20, 0}}, 0});
    fiveSpokes.push_back({{{0, 0}, {-20, 3}}, 0});
    const Case cases[] = {
        {"straight pairs merge at the midpoint", kCrossArcStraightPairs, true, false, true, {1, 0}, 4},
        {"an attribute on the cross arc keeps it", attributed, true, false, false, {}, 0},
        {"the meeting point outside the flagged triangles", kCrossArcStraightPairs, false, false, false, {}, 0},
        {"close nodes whose arms do not pair straight", crossArcBentPairs(2), true, false, false, {}, 0},
        {"at exactly 0.4 crossLength no pairing test", crossArcBentPairs(4), true, false, true, {2, 0}, 4},
        {"five spokes: no shape test", fiveSpokes, true, false, true, {1, 0}, 6},
        {"a spoke with an attribute is replaced without restrict points", protectedSpoke, true, false, true,
         {1, 0}, 4},
        {"a spoke with an attribute blocks the collapse with restrict points", protectedSpoke, true, true, false,
         {}, 0},
        {"T cross: two short dangles close together", crossArcTCross(2, {-2, 3}, {-3, 2}, 20), true, false,
         false, {}, 0},
        {"T cross: dangles apart, midpoint", crossArcTCross(2, {-2, 3}, {-3, -2}, 20), true, false, true, {1, 0},
         5},
        {"T cross: a short spoke at the three-spoke node keeps the four-spoke point",
         crossArcTCross(2, {-2, 3}, {-3, -2}, 8), true, false, true, {0, 0}, 5},
        {"T cross: nodes farther apart than 0.4 crossLength", crossArcTCross(5, {-2, 3}, {-3, -2}, 20), true,
         false, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrossArcNetwork net(c.lines, c.inside);
        net.optimize.setCrossLength(10);
        net.optimize.setTShapeLength(5);
        Point restrict(40, 40);
        if (c.restrictPoint)
            net.optimize.addRestrictPoint(&restrict);
        const Point start(c.lines[0].corners.front().first, c.lines[0].corners.front().second);
        const Point end(c.lines[0].corners.back().first, c.lines[0].corners.back().second);
        const auto before = net.snapshot();
        EXPECT_EQ(net.optimize.processCrossArc(net.arcs[0]), c.collapsed);
        if (!c.collapsed) {
            EXPECT_EQ(net.snapshot(), before) << "a false result changes nothing";
            continue;
        }
        EXPECT_EQ(net.topology().getTopoArcsSize(), c.lines.size() - 1);
        EXPECT_EQ(net.spokesAt(c.merged), c.spokes);
        for (const Point& old : {start, end}) {
            if (!(old == c.merged)) {
                EXPECT_EQ(net.spokesAt(old), 0u) << old.getX() << " " << old.getY();
            }
        }
    }
}

TEST(SkeletonCrossArc, ParallelArcBecomesClosedAtTheMeetingPoint)
{
    // (0,0) and (5,0) joined by the cross arc and by a bow over it; with
    // two-vertex arms the cut-back finds no cut point to test.
    CrossArcNetwork net({{{{0, 0}, {5, 0}}, 0},
                         {{{0, 0}, {1, 3}, {4, 3}, {5, 0}}, 0},
                         {{{0, 0}, {-20, 0}}, 0},
                         {{{5, 0}, {20, 0}}, 0}},
                        true);
    net.optimize.setCrossLength(10);
    ASSERT_TRUE(net.optimize.processCrossArc(net.arcs[0]));
    const Point c(2.5, 0);
    EXPECT_EQ(net.topology().getTopoArcsSize(), 3u);
    EXPECT_EQ(net.closedArcsAt(c), 1u);
    EXPECT_EQ(net.spokesAt(c), 3u) << "the two arms and the closed arc";
    EXPECT_EQ(net.spokesAt(Point(0, 0)), 0u);
    EXPECT_EQ(net.spokesAt(Point(5, 0)), 0u);
}

TEST(SkeletonCrossArc, LoopAtANodeStaysClosedAtTheMeetingPoint)
{
    // (0,0) carries a loop and an arm; (2,0), of five spokes, gets no shape
    // test. The loop's copy has both ends at the meeting point, so it does
    // not open into a dangle ending at the old node.
    CrossArcNetwork net({{{{0, 0}, {2, 0}}, 0},
                         {{{0, 0}, {-3, 3}, {-6, 0}, {-3, -3}, {0, 0}}, 0},
                         {{{0, 0}, {0, 20}}, 0},
                         {{{2, 0}, {20, 0}}, 0},
                         {{{2, 0}, {2, 20}}, 0},
                         {{{2, 0}, {2, -20}}, 0},
                         {{{2, 0}, {20, 5}}, 0}},
                        true);
    net.optimize.setCrossLength(10);
    ASSERT_TRUE(net.optimize.processCrossArc(net.arcs[0]));
    const Point c(1, 0);
    EXPECT_EQ(net.closedArcsAt(c), 1u);
    EXPECT_EQ(net.spokesAt(c), 6u);
    EXPECT_EQ(net.spokesAt(Point(0, 0)), 0u);
    EXPECT_EQ(net.topology().getTopoArcsSize(), 6u);
}

TEST(SkeletonCrossArc, CutBackNeedsEveryCutPointInside)
{
    // Nodes 6 apart (between 0.4 and 1 crossLength): the arms' cut points
    // (the far end of their first long segment beyond the junction part)
    // must be reached from the midpoint inside. An unflagged triangle over
    // the upper-left arm's cut point blocks it.
    const std::vector<CrossArcLine> lines = {
        {{{0, 0}, {6, 0}}, 0},
        {{{0, 0}, {-5, 5}, {-6, 6}, {-7, 7}, {-20, 20}}, 0},
        {{{0, 0}, {-5, -5}, {-6, -6}, {-7, -7}, {-20, -20}}, 0},
        {{{6, 0}, {11, 5}, {12, 6}, {13, 7}, {26, 20}}, 0},
        {{{6, 0}, {11, -5}, {12, -6}, {13, -7}, {26, -20}}, 0},
    };
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "blocked" : "open");
        CrossArcNetwork net(lines, true);
        if (blocked) {
            const int a = net.hand.node(-25, 15);
            const int b = net.hand.node(-15, 15);
            const int c = net.hand.node(-20, 25);
            net.hand.triangle(a, b, c, false, 0);
        }
        net.optimize.setCrossLength(10);
        const auto before = net.snapshot();
        EXPECT_EQ(net.optimize.processCrossArc(net.arcs[0]), !blocked);
        if (blocked) {
            EXPECT_EQ(net.snapshot(), before);
        } else {
            EXPECT_EQ(net.spokesAt(Point(3, 0)), 4u);
        }
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
