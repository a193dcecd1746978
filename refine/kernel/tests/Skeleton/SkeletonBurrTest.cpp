// The burr pass of the skeleton-network optimiser: forks at line ends
// replaced by the line's extension, short dangles at junctions, and the
// triangle readings the extension uses.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonBurrSupport.h"
#include "SkeletonTestSupport.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/triangulate/DelaunayTopology.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using SkeletonBurrTest::BurrNetwork;

// A junction at the origin with one arc west to an anchored junction and
// two dangles: which tips are left after the pass.
TEST(SkeletonBurr, TwoShortDanglesBesideOneArc)
{
    // Burr length 12; the first tip is the shorter dangle's.
    const struct {
        const char* name;
        Point first, second;
        bool firstKept, secondKept;
    } cases[] = {
        {"the shorter goes", {0, 7}, {0, -8}, false, true},
        {"the shorter continues the arc: the longer goes", {7, 0}, {0, -8}, true, false},
        // Both at 143.13 degrees from the arc, 36.87 from straight.
        {"equally straight within 45 degrees: the longer goes", {4, 3}, {8, -6}, true, false},
        {"the longer straighter: the shorter goes", {4, 3}, {9.9, -1}, false, true},
        {"the longer not short: the shorter goes, straight or not", {7, 0}, {0, -13}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(12);
        net.anchored(0, 0, 180);
        net.line({{0, 0}, {c.first.getX(), c.first.getY()}});
        net.line({{0, 0}, {c.second.getX(), c.second.getY()}});
        net.optimize().dealBurr();
        EXPECT_EQ(net.endsAt(c.first.getX(), c.first.getY()), c.firstKept);
        EXPECT_EQ(net.endsAt(c.second.getX(), c.second.getY()), c.secondKept);
    }
}

TEST(SkeletonBurr, JunctionRulesByDanglesAndArcs)
{
    const struct {
        const char* name;
        double tShapeLength;
        std::vector<double> arcAngles;
        bool keptEast, keptSouth;
    } cases[] = {
        {"two short dangles and two arcs lose both", 10, {180, 90}, false, false},
        {"one short dangle goes", 10, {180, 90, -135}, false, true},
        {"a burr length of 0 deletes nothing", 0, {180, 90}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(c.tShapeLength);
        for (double angle : c.arcAngles)
            net.anchored(0, 0, angle);
        net.ray(0, 0, 0, 7);
        net.ray(0, 0, -90, c.arcAngles.size() == 3 ? 20 : 8);
        const std::size_t before = net.arcCount();
        net.optimize().dealBurr();
        EXPECT_EQ(net.endsAt(7, 0), c.keptEast);
        EXPECT_EQ(net.endsAt(0, c.arcAngles.size() == 3 ? -20 : -8), c.keptSouth);
        if (c.tShapeLength == 0) {
            EXPECT_EQ(net.arcCount(), before);
        }
    }
}

TEST(SkeletonBurr, DangleLeftByAMergeGoesNextRound)
{
    // N at (1, 0) loses its northern dangle; the merge makes the connector
    // and the southern dangle one dangle of 6 at M, which then goes too.
    BurrNetwork net(10);
    net.anchored(0, 0, 180);
    net.anchored(0, 0, 90);
    net.line({{0, 0}, {1, 0}});
    net.line({{1, 0}, {1, 4}});
    net.line({{1, 0}, {1, -5}});
    net.optimize().dealBurr();
    EXPECT_FALSE(net.endsAt(1, 4));
    EXPECT_FALSE(net.endsAt(1, -5));
    EXPECT_FALSE(net.hasVertex(1, 0));
    EXPECT_TRUE(net.endsAt(-30, 0));
}

// One flagged triangle round the fork at the origin.
struct BurrForkTriangle {
    SkeletonTest::HandTriangulation hand;
    BurrForkTriangle()
    {
        hand.triangle(hand.node(-1, -5), hand.node(-1, 5), hand.node(8, 0), true, 0);
    }
};

TEST(SkeletonBurr, ForkAtALineEndBecomesItsExtension)
{
    const struct {
        const char* name;
        double tShapeLength;
        double longLength;
        std::uint64_t attribute;
        bool extended;
    } cases[] = {
        // Dangles of 6: exactly 0.6 of 10, and the third arc exactly as long.
        {"both limits inclusive", 10, 6, 0, true},
        {"dangles just over the limit", 9.9, 6, 0, false},
        {"a long third arc", 10, 30, 0, true},
        {"a dangle with an attribute keeps the node out", 10, 30, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrForkTriangle triangles;
        BurrNetwork net(c.tShapeLength);
        net.optimize().setDelaunayTopology(triangles.hand.topology());
        net.line({{0, 0}, {0, 6}}, c.attribute);
        net.line({{0, 0}, {0, -6}});
        net.line({{-c.longLength, 0}, {0, 0}});
        net.optimize().dealBurr();
        EXPECT_EQ(net.endsAt(8, 0), c.extended);
        if (c.extended) {
            EXPECT_EQ(net.arcCount(), 1u);
            EXPECT_TRUE(net.endsAt(-c.longLength, 0));
        }
        if (c.attribute != 0) {
            EXPECT_EQ(net.arcCount(), 3u);
        }
    }
}

TEST(SkeletonBurr, ForksOnlyOfNoLengthWithoutABurrLength)
{
    BurrForkTriangle triangles;
    BurrNetwork net(0);
    net.optimize().setDelaunayTopology(triangles.hand.topology());
    net.line({{0, 0}, {0, 6}});
    net.line({{0, 0}, {0, -6}});
    net.line({{-6, 0}, {0, 0}});
    net.optimize().dealBurr();
    EXPECT_EQ(net.arcCount(), 3u);
    EXPECT_FALSE(net.endsAt(8, 0));
}

TEST(SkeletonBurr, ExtendPointNearCornersAndOutlineHits)
{
    // The end (0, 0) lies in the triangle; its corner straight ahead is
    // (2, 0), 3 from the vertex A before the end.
    SkeletonTest::HandTriangulation hand;
    hand.triangle(hand.node(-3, -3), hand.node(-3, 3), hand.node(2, 0), true, 0);
    const struct {
        const char* name;
        SkeletonTest::Corners arc;
        double tShapeLength;
        Point point;
    } cases[] = {
        {"right angle, end segment 10 / 3 of the corner's distance", {{-1, -10}, {-1, 0}, {0, 0}}, 1, {2, 0}},
        // The edge to (-3, -3) meets the line behind A and is passed over;
        // the one to (-3, 3) meets it at (-1, 1.8) beyond A.
        {"right angle, end segment 20 / 3: the outline hit", {{-1, -20}, {-1, 0}, {0, 0}}, 1, {-1, 1.8}},
        {"straight ahead within 5 degrees", {{-20, 0}, {-1, 0}, {0, 0}}, 1, {2, 0}},
        {"right angle but the corner beyond 4 burr lengths", {{-1, -10}, {-1, 0}, {0, 0}}, 0.5, {-1, 1.8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(c.tShapeLength);
        Algorithm::TopoArc* arc = net.line(c.arc);
        SkeletonLinesOptimize::ArcList dangles;
        dangles.push_back(net.line({{0, 0}, {1, 10}}));
        dangles.push_back(net.line({{0, 0}, {1, -10}}));
        Point out(1e20, 1e20);
        ASSERT_TRUE(net.optimize().cacExtendPoint(arc, true, out, hand.topology(), dangles));
        EXPECT_NEAR(out.getX(), c.point.getX(), 1e-9);
        EXPECT_NEAR(out.getY(), c.point.getY(), 1e-9);
    }
    BurrNetwork net(1);
    Algorithm::TopoArc* outside = net.line({{10, 10}, {20, 10}});
    SkeletonLinesOptimize::ArcList none;
    Point out;
    EXPECT_FALSE(net.optimize().cacExtendPoint(outside, false, out, hand.topology(), none));
    EXPECT_FALSE(net.optimize().cacExtendPoint(outside, false, out, nullptr, none));
}

TEST(SkeletonBurr, EdgeSegmentsOfTouchedTriangles)
{
    SkeletonTest::HandTriangulation hand;
    const int p = hand.node(0, 0);
    const int a = hand.node(10, 0);
    const int b = hand.node(0, 10);
    const int c = hand.node(-10, 0);
    const int d = hand.node(5, -5);
    const int e = hand.node(30, 0);
    const int f = hand.node(30, 10);
    hand.triangle(p, a, b, true, 0);
    hand.triangle(p, b, c, true, 0);
    // Unflagged: beside the edge p-a, which stays an outline edge, and apart.
    hand.triangle(p, d, a, false, 0);
    hand.triangle(a, e, f, false, 0);
    typedef std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> Edges;
    const struct {
        const char* name;
        Point point;
        Edges edges;
    } cases[] = {
        {"a corner shared by two flagged triangles",
         {0, 0},
         {{{0, 0}, {10, 0}}, {{10, 0}, {0, 10}}, {{0, 0}, {-10, 0}}, {{0, 10}, {-10, 0}}}},
        {"on the line of one edge", {5, 5}, {{{0, 0}, {10, 0}}, {{10, 0}, {0, 10}}}},
        {"a corner of unflagged triangles only", {30, 10}, {}},
        {"no triangle", {50, 50}, {}},
    };
    BurrNetwork net(1);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SkeletonLinesOptimize::EdgeSegmentList edges;
        net.optimize().getEdgeSegment(k.point, hand.topology(), edges);
        Edges got;
        for (const auto& edge : edges)
            got.push_back({{edge.first.getX(), edge.first.getY()}, {edge.second.getX(), edge.second.getY()}});
        Edges want = k.edges;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    SkeletonLinesOptimize::EdgeSegmentList edges;
    net.optimize().getEdgeSegment(Point(0, 0), nullptr, edges);
    EXPECT_TRUE(edges.empty());
    // The point triangle: the first flagged one touched; end triangles only
    // when asked (both flagged triangles here have one flagged neighbour).
    EXPECT_NE(getPointTriangle(Point(5, 5), hand.topology(), false), nullptr);
    EXPECT_NE(getPointTriangle(Point(5, 5), hand.topology(), true), nullptr);
    EXPECT_EQ(getPointTriangle(Point(30, 10), hand.topology(), false), nullptr);
}

// The outline case runs only with an outline buffer, which the main pass
// makes: the network is handed in as source lines over an empty
// triangulation.
TEST(SkeletonBurr, DangleReachingTheOutline)
{
    const struct {
        const char* name;
        std::vector<double> outlineYs;
        bool northKept, southKept;
    } cases[] = {
        {"no outline reached: the shorter goes", {}, false, true},
        {"the shorter alone reaches it: the longer goes", {7}, true, false},
        {"both reach it: both stay", {7, -8}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Algorithm::DelaunayTopology* empty = Algorithm::DelaunayTopology::create();
        SkeletonLinesOptimize optimize;
        optimize.setTShapeLength(10);
        optimize.setDangleLengthMinus(false);
        optimize.setDelaunayTopology(empty);
        optimize.addSourceSkeletonLine(SkeletonTest::makeLine({{0, 0}, {-30, 0}}), true);
        optimize.addSourceSkeletonLine(SkeletonTest::makeLine({{-30, 0}, {-60, 40}}), true);
        optimize.addSourceSkeletonLine(SkeletonTest::makeLine({{-30, 0}, {-60, -40}}), true);
        optimize.addSourceSkeletonLine(SkeletonTest::makeLine({{0, 0}, {0, 7}}), true);
        optimize.addSourceSkeletonLine(SkeletonTest::makeLine({{0, 0}, {0, -8}}), true);
        for (double y : c.outlineYs)
            optimize.addOutlineGeometry(SkeletonTest::makeLine({{-5, y}, {5, y}}), true);
        // The burr pass alone: the branch-dangle pass of the main pass would
        // take the short dangles before it.
        optimize.buildSkeletonLinesTopology();
        optimize.makeOutlineBuffer();
        optimize.dealBurr();
        optimize.cacOptimizeSkeletonLines();
        bool north = false, south = false;
        for (const auto& line : SkeletonTest::coordinatesOf(optimize.getResultSkeletonLines())) {
            for (const auto& xy : {line.front(), line.back()}) {
                north = north || (xy.first == 0 && xy.second == 7);
                south = south || (xy.first == 0 && xy.second == -8);
            }
        }
        EXPECT_EQ(north, c.northKept);
        EXPECT_EQ(south, c.southKept);
        optimize.reset();
        Algorithm::DelaunayTopology::destroy(empty);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
