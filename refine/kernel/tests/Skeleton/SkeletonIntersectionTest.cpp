// The junction pass of the skeleton-network optimiser: which cross arcs are
// taken, the small closed arcs, node fitting between iterations, the
// vertices stripped next to three-spoke nodes and when the clean-up runs.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;

// Lines laid into an optimiser's topology over a square
// (-100,-100)-(100,100) of two triangles, flagged unless told; holes adds
// unflagged triangles over it. A flagged triangle far off keeps the
// triangulation from being empty of the inside.
struct IntersectionNetwork {
    explicit IntersectionNetwork(const std::vector<SkeletonTest::Corners>& lines,
                                 const std::vector<SkeletonTest::Corners>& holes = {}, bool inside = true)
    {
        const int a = hand.node(-100, -100);
        const int b = hand.node(100, -100);
        const int c = hand.node(100, 100);
        const int d = hand.node(-100, 100);
        hand.triangle(a, b, c, inside, 0);
        hand.triangle(a, c, d, inside, 0);
        hand.triangle(hand.node(200, 200), hand.node(210, 200), hand.node(200, 210), true, 0);
        for (const SkeletonTest::Corners& hole : holes) {
            const int p = hand.node(hole[0].first, hole[0].second);
            const int q = hand.node(hole[1].first, hole[1].second);
            const int r = hand.node(hole[2].first, hole[2].second);
            hand.triangle(p, q, r, false, 0);
        }
        optimize.setDelaunayTopology(hand.topology());
        int id = 1;
        for (const SkeletonTest::Corners& line : lines)
            topology().addLineString(SkeletonTest::makeLine(line), true, id++, 0, 0, -1);
    }
    Algorithm::Topology& topology() { return *optimize.getTopology(); }
    std::size_t nodesNear(const Point& p, double distance)
    {
        return topology().findTopoNode(p, distance).size();
    }
    std::size_t spokesAt(const Point& p)
    {
        const auto nodes = topology().findTopoNode(p, 1e-9);
        return nodes.empty() ? 0 : nodes[0]->getArcSpokeSize();
    }
    std::size_t closedArcs()
    {
        std::size_t count = 0;
        for (const Algorithm::TopoArc* arc : topology().getTopoArcs())
            if (arc->getStartNode() == arc->getEndNode())
                ++count;
        return count;
    }
    // The vertices of the arc with an end at p and the other at q, read
    // from p; empty when there is none.
    std::vector<Point> arcBetween(const Point& p, const Point& q)
    {
        for (const Algorithm::TopoArc* arc : topology().getTopoArcs()) {
            const Geometries::LineString* line = arc->getLineString();
            std::vector<Point> points(line->getPoints().begin(), line->getPoints().end());
            if (points.front() == q && points.back() == p)
                std::reverse(points.begin(), points.end());
            if (points.front() == p && points.back() == q)
                return points;
        }
        return {};
    }
    SkeletonTest::HandTriangulation hand;
    SkeletonLinesOptimize optimize;
};

// Two three-spoke nodes (0,0) and (2,0) whose other arcs cross straight
// through (1,0): a cross arc of length 2 whose neighbours are about 10.8.
const std::vector<SkeletonTest::Corners> kIntersectionDoubleT = {
    {{0, 0}, {2, 0}}, {{0, 0}, {-4, 10}}, {{0, 0}, {-4, -10}}, {{2, 0}, {6, 10}}, {{2, 0}, {6, -10}},
};

TEST(SkeletonIntersection, CrossArcIsTakenByLengthAndShoulder)
{
    const struct {
        const char* name;
        double crossLength;
        double shoulderRatio;
        bool collapsed;
    } cases[] = {
        {"short against crossLength", 10, 0, true},
        {"longer than crossLength", 1.5, 0, false},
        {"shoulder ratio alone, neighbours over 3 times longer", 0, 3, true},
        {"shoulder ratio alone, neighbours under 6 times longer", 0, 6, false},
        {"both limits: short and shouldered", 10, 3, true},
        {"both limits: shouldered but not short", 1.5, 3, false},
        {"both limits: short but not shouldered", 10, 6, false},
        {"both limits 0: nothing is taken", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IntersectionNetwork net(kIntersectionDoubleT);
        net.optimize.setCrossLength(c.crossLength);
        net.optimize.setCrossLongShoulderRatio(c.shoulderRatio);
        net.optimize.dealIntersection();
        EXPECT_EQ(net.spokesAt(Point(1, 0)), c.collapsed ? 4u : 0u);
    }
}

TEST(SkeletonIntersection, SmallClosedArcsGoOnlyWhileCrossArcsAreSought)
{
    // A loop at the end of an arm, and a loop at a junction of two arms:
    // deleting the second joins the arms, whose arc the candidate list still
    // names (found freed by its serial, never used).
    const SkeletonTest::Corners fourVertices = {{20, 0}, {22, 2}, {22, -2}, {20, 0}};
    const SkeletonTest::Corners fiveVertices = {{20, 0}, {22, 2}, {24, 0}, {22, -2}, {20, 0}};
    const struct {
        const char* name;
        double crossLength;
        SkeletonTest::Corners loop;
        bool atJunction;
        bool kept;
    } cases[] = {
        {"four vertices go", 10, fourVertices, false, false},
        {"five vertices stay", 10, fiveVertices, false, true},
        {"both limits 0: four vertices stay", 0, fourVertices, false, true},
        {"four vertices at a junction go, the arms joined", 10, fourVertices, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SkeletonTest::Corners> lines = {{{0, 0}, {20, 0}}, c.loop};
        if (c.atJunction)
            lines.push_back({{20, 0}, {40, 0}});
        IntersectionNetwork net(lines);
        net.optimize.setCrossLength(c.crossLength);
        net.optimize.dealIntersection();
        EXPECT_EQ(net.closedArcs(), c.kept ? 1u : 0u);
        if (c.atJunction && !c.kept) {
            EXPECT_EQ(net.topology().getTopoArcsSize(), 1u);
            EXPECT_EQ(net.arcBetween(Point(0, 0), Point(40, 0)).size(), 3u);
        }
    }
}

TEST(SkeletonIntersection, NodeFittingFollowsATinyArcFromTheSecondIterationOn)
{
    // A tiny cross arc (trimmed length 0.08) that cannot collapse (an
    // unflagged triangle round its midpoint), and two loose arcs whose ends
    // are 0.04 apart. A collapsible double T elsewhere makes a second
    // iteration; only then does the tiny arc's node fitting join the ends.
    const std::vector<SkeletonTest::Corners> tiny = {
        {{30, 0}, {30, 1}, {30.08, 1}, {31, 0}},
        {{30, 0}, {25, 10}},
        {{30, 0}, {25, -10}},
        {{31, 0}, {36, 10}},
        {{31, 0}, {36, -10}},
        {{0, 30}, {10, 30}},
        {{10.04, 30}, {20, 30}},
    };
    const std::vector<SkeletonTest::Corners> hole = {{{29.5, -0.5}, {31.5, -0.5}, {30.5, 0.5}}};
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "with a collapse first" : "no collapse");
        std::vector<SkeletonTest::Corners> lines = tiny;
        if (second)
            lines.insert(lines.end(), kIntersectionDoubleT.begin(), kIntersectionDoubleT.end());
        IntersectionNetwork net(lines, hole);
        net.optimize.setCrossLength(10);
        net.optimize.dealIntersection();
        EXPECT_EQ(net.spokesAt(Point(1, 0)), second ? 4u : 0u);
        EXPECT_EQ(net.nodesNear(Point(10.02, 30), 0.1), second ? 0u : 2u)
            << "fitted ends are joined into one arc by the clean-up";
    }
}

// A regular 12-gon of radius 5 through (0,0), centred at (-5,0).
SkeletonTest::Corners intersectionLoop()
{
    SkeletonTest::Corners loop;
    for (int k = 0; k <= 12; ++k) {
        const double a = k * 3.14159265358979323846 / 6.0;
        loop.emplace_back(k % 12 == 0 ? 0.0 : -5 + 5 * std::cos(a), k % 12 == 0 ? 0.0 : 5 * std::sin(a));
    }
    return loop;
}

TEST(SkeletonIntersection, ClosedSpokeKeepsItsNodeFromTheRebuildAndTheCleanUp)
{
    // A three-spoke node at (0,0) whose first arm turns back at (3,0), and a
    // pseudo node at (40,30) that only the clean-up would join.
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed spoke" : "open spoke");
        const SkeletonTest::Corners third = closed ? intersectionLoop() : SkeletonTest::Corners{{0, 0}, {-20, 0}};
        IntersectionNetwork net({{{0, 0}, {3, 0}, {2, 0.5}, {20, 0.5}},
                                 {{0, 0}, {0, -20}},
                                 third,
                                 {{30, 30}, {40, 30}},
                                 {{40, 30}, {50, 30}}});
        ASSERT_EQ(net.spokesAt(Point(0, 0)), 3u);
        net.optimize.dealIntersection();
        EXPECT_EQ(net.spokesAt(Point(40, 30)), closed ? 2u : 0u) << "the clean-up runs after the rebuild only";
        if (closed) {
            EXPECT_EQ(net.arcBetween(Point(0, 0), Point(20, 0.5)),
                      (std::vector<Point>{{0, 0}, {2, 0.5}, {20, 0.5}}))
                << "the turned-back vertex next to the node is stripped";
        }
    }
}

TEST(SkeletonIntersection, VertexStrippingNextToAJunction)
{
    Algorithm::TopoNode* node = nullptr;
    const struct {
        const char* name;
        SkeletonTest::Corners arm;
        std::vector<Point> stripped;  // the arm after preProcessCrossNode
        std::vector<Point> unzigged;  // then after preProcessCrossNode2
    } cases[] = {
        {"turned back", {{0, 0}, {3, 0}, {2, 0.5}, {20, 0.5}}, {{0, 0}, {2, 0.5}, {20, 0.5}},
         {{0, 0}, {2, 0.5}, {20, 0.5}}},
        {"almost straight", {{0, 0}, {5, 0.01}, {20, 0}}, {{0, 0}, {20, 0}}, {{0, 0}, {20, 0}}},
        {"a zig-zag next to the node", {{0, 0}, {2, 2}, {4, 0}, {6, 2}, {8, 2.2}, {20, 2.2}},
         {{0, 0}, {2, 2}, {4, 0}, {6, 2}, {8, 2.2}, {20, 2.2}}, {{0, 0}, {6, 2}, {8, 2.2}, {20, 2.2}}},
        {"a zig-zag stored towards the node", {{20, 2.2}, {8, 2.2}, {6, 2}, {4, 0}, {2, 2}, {0, 0}},
         {{20, 2.2}, {8, 2.2}, {6, 2}, {4, 0}, {2, 2}, {0, 0}}, {{20, 2.2}, {8, 2.2}, {6, 2}, {0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IntersectionNetwork net({c.arm, {{0, 0}, {0, -20}}, {{0, 0}, {-20, 0}}});
        const auto nodes = net.topology().findTopoNode(Point(0, 0), 1e-9);
        ASSERT_EQ(nodes.size(), 1u);
        node = nodes[0];
        const Point far(c.arm.front().first == 0 ? c.arm.back().first : c.arm.front().first,
                        c.arm.front().first == 0 ? c.arm.back().second : c.arm.front().second);
        auto armPoints = [&]() {
            for (const Algorithm::TopoArc* arc : net.topology().getTopoArcs()) {
                const Geometries::LineString* line = arc->getLineString();
                if (line->getPoint(0) == far || line->getPoint(line->getPointsCount() - 1) == far)
                    return std::vector<Point>(line->getPoints().begin(), line->getPoints().end());
            }
            return std::vector<Point>{};
        };
        net.optimize.preProcessCrossNode(node);
        EXPECT_EQ(armPoints(), c.stripped);
        net.optimize.preProcessCrossNode2(node);
        EXPECT_EQ(armPoints(), c.unzigged);
    }
}

TEST(SkeletonIntersection, ZigZagShortcutOutsideKeepsTheVertexNextToTheNode)
{
    // The zig-zag (2,2), (4,0): the full shortcut (0,0)-(6,2) crosses an
    // unflagged triangle; the one from the zig-zag's vertex next to the
    // node, (2,2)-(6,2), does not.
    IntersectionNetwork net({{{0, 0}, {2, 2}, {4, 0}, {6, 2}, {8, 2.2}, {20, 2.2}},
                             {{0, 0}, {0, -20}},
                             {{0, 0}, {-20, 0}}},
                            {{{2.5, 1.3}, {3.5, 1.3}, {3, 0.7}}});
    const auto nodes = net.topology().findTopoNode(Point(0, 0), 1e-9);
    ASSERT_EQ(nodes.size(), 1u);
    Algorithm::TopoArc* arm = nullptr;
    for (Algorithm::TopoArc* arc : nodes[0]->getArcSpokes())
        if (arc->getPointsCount() == 6)
            arm = arc;
    ASSERT_NE(arm, nullptr);
    ASSERT_TRUE(net.optimize.isPreProcessArc(arm, nodes[0], 3.14159265358979323846 / 4.0));
    const Geometries::LineString* line = arm->getLineString();
    EXPECT_EQ(std::vector<Point>(line->getPoints().begin(), line->getPoints().end()),
              (std::vector<Point>{{0, 0}, {2, 2}, {6, 2}, {8, 2.2}, {20, 2.2}}));
}

TEST(SkeletonIntersection, RebuildRoundsEndAndFuzzyToleranceIsRestored)
{
    // A junction outside the flagged triangles is handed back by every
    // rebuild; the rounds stop after three.
    IntersectionNetwork net({{{0, 0}, {1, 0.3}, {2, 0}, {5, 0}, {20, 0}},
                             {{0, 0}, {-1, 0.3}, {-2, 0}, {-5, 0}, {-20, 0}},
                             {{0, 0}, {0.3, 1}, {0, 2}, {0, 5}, {0, 20}}},
                            {}, false);
    net.optimize.setFuzzyTolerance(0.5);
    net.topology().setFuzzyTolerance(0.25);
    net.optimize.dealIntersection();
    EXPECT_EQ(net.topology().getFuzzyTolerance(), 0.5);
    EXPECT_EQ(net.spokesAt(Point(0, 0)), 3u);
}


// A three-spoke node at (0,0) whose third spoke is the 12-gon loop (or an
// open arm to (-30,0)), a two-point connector to (3,0) going on up to
// (3,30), and a dangle down to (0,-6). The cross-burr step of the pass takes
// the dangle beside the short connector at the loop's node too, and the loop
// stays one closed arc at its node, its vertices as they were.
TEST(SkeletonIntersection, CrossBurrGoesAtANodeWithAClosedSpoke)
{
    const struct {
        const char* name;
        bool closed;
        double crossLength;
        bool dangleGoes;
    } cases[] = {
        {"closed spoke, short connector", true, 5, true},
        {"open spoke, short connector", false, 5, true},
        {"closed spoke, the connector not short", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SkeletonTest::Corners third = c.closed ? intersectionLoop() : SkeletonTest::Corners{{0, 0}, {-30, 0}};
        IntersectionNetwork net({third, {{0, 0}, {3, 0}}, {{3, 0}, {3, 30}}, {{0, 0}, {0, -6}}});
        net.optimize.setTShapeLength(10);
        net.optimize.setCrossLength(c.crossLength);
        ASSERT_EQ(net.spokesAt(Point(0, 0)), 3u);
        net.optimize.dealIntersection();
        EXPECT_EQ(net.arcBetween(Point(0, 0), Point(0, -6)).empty(), c.dangleGoes);
        EXPECT_EQ(net.closedArcs(), c.closed ? 1u : 0u);
        if (!c.closed)
            continue;
        std::vector<Point> loop;
        for (const auto& corner : intersectionLoop())
            loop.emplace_back(corner.first, corner.second);
        bool kept = false;
        for (const Algorithm::TopoArc* arc : net.topology().getTopoArcs()) {
            const Geometries::LineString* line = arc->getLineString();
            if (arc->getStartNode() == arc->getEndNode())
                kept = std::vector<Point>(line->getPoints().begin(), line->getPoints().end()) == loop;
        }
        EXPECT_TRUE(kept);
        EXPECT_EQ(net.arcBetween(Point(0, 0), Point(3, 0)), (std::vector<Point>{{0, 0}, {3, 0}}));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
