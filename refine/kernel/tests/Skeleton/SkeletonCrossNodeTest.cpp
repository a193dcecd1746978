/*
 * Checks how a junction of three spokes is cleaned up: the ragged vertices next to the node are
 * cut away and the spokes are joined again at a better point. The first tests take the geometric
 * steps singly, such as the cut length, the width of the polygon, straight runs, feet on a line
 * and trimming. The later ones build a small topology over hand-laid triangles and run
 * processCrossNode on its junction. Flagged triangles stand for the inside of the polygon, and a
 * junction that cannot be placed there is handed back in a retry list with its spokes unchanged.
 */
#include "Skeleton/SkeletonLinesOptimize/CrossNodeRoutines.h"
#include "SkeletonTestSupport.h"

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using namespace CrossNodeRoutines;

// Lines are held as the base geometry type with the support code's release function, which is why
// the tests cast back to LineString before reading them.
typedef std::unique_ptr<Geometries::Geometry, SkeletonTest::GeometryRelease> CrossNodeOwnedLine;

std::vector<Point> crossNodePointsOf(const Geometries::LineString* line)
{
    std::vector<Point> points;
    for (std::uint64_t k = 0; k < line->getPointsCount(); ++k)
        points.push_back(line->getPoint(k));
    return points;
}

TEST(SkeletonCrossNode, CutLengthFollowsTheNeighbourDistances)
{
    // The three spokes are given from the node outwards. The special cut and special spoke are
    // expected to be 0 unless two spokes leave the node close together.
    struct Case {
        const char* name;
        SkeletonTest::Corners spokes[3];
        double cut;
        double specialCut;
        std::size_t specialSpoke;
    };
    // The distances are compared as squares. Neighbours at 1, 1.5 and 2 give 1, 2.25 and 4, and
    // the cut is (1 + 2.25) / 2. At 1, 2 and 3 the second square is 4 times the first, over 3.8,
    // and the cut falls to 1.5. At 0.1 and 2 the ratio is 400, and the cut is only 0.03, three
    // times the smallest square.
    const Case cases[] = {
        {"neighbour vertex on the node point",
         {{{0, 0}, {0, 0}, {10, 0}}, {{0, 0}, {0, 5}, {0, 10}}, {{0, 0}, {-5, -5}, {-10, -10}}},
         0.0, 0.0, 0},
        {"even distances take the mean of the two smallest",
         {{{0, 0}, {1, 0}, {10, 0}}, {{0, 0}, {0, 1.5}, {0, 10}}, {{0, 0}, {-2, 0}, {-10, 0}}},
         (1.0 + 2.25) / 2.0, 0.0, 0},
        {"second distance over 3.8 times the first",
         {{{0, 0}, {1, 0}, {10, 0}}, {{0, 0}, {0, 2}, {0, 10}}, {{0, 0}, {-3, 0}, {-10, 0}}},
         1.5, 0.0, 0},
        {"second distance over 100 times the first",
         {{{0, 0}, {0.1, 0}, {10, 0}}, {{0, 0}, {0, 2}, {0, 10}}, {{0, 0}, {-3, 0}, {-10, 0}}},
         0.03, 0.0, 0},
        {"two spokes together: the first running on past the node's foot",
         {{{0, 0}, {2, 0.1}, {10, 0.5}}, {{0, 0}, {3, -0.1}, {12, -0.4}}, {{0, 0}, {-1, 0}, {-10, 0}}},
         (1.0 + 9.01) / 2.0, 1.0, 0},
        {"two spokes together: the first turning back",
         {{{0, 0}, {2, 0.1}, {-1, 3}}, {{0, 0}, {3, -0.1}, {12, -0.4}}, {{0, 0}, {-1, 0}, {-10, 0}}},
         (1.0 + 9.01) / 2.0, 1.0, 1},
        {"two spokes together, both turning back: the opposite spoke",
         {{{0, 0}, {2, 0.1}, {-1, 3}}, {{0, 0}, {3, -0.1}, {-1, -3}}, {{0, 0}, {-1, 0}, {-10, 0}}},
         (1.0 + 9.01) / 2.0, 1.0, 2},
    };
    for (const Case& c : cases) {
        CrossNodeOwnedLine owned[3];
        const Geometries::LineString* lines[3];
        for (std::size_t i = 0; i < 3; ++i) {
            Geometries::LineString* line = SkeletonTest::makeLine(c.spokes[i]);
            owned[i].reset(line);
            lines[i] = line;
        }
        // False means that the node is the spoke's first vertex, so its neighbour is the second
        // one.
        const bool ends[3] = {false, false, false};
        double specialCut = 0.0;
        std::size_t specialSpoke = 0;
        EXPECT_NEAR(cacCrossNodeCutLength(Point(0, 0), lines, ends, specialCut, specialSpoke), c.cut, 1e-9)
            << c.name;
        EXPECT_NEAR(specialCut, c.specialCut, 1e-9) << c.name;
        EXPECT_EQ(specialSpoke, c.specialSpoke) << c.name;
    }
}

TEST(SkeletonCrossNode, CutLengthReadsTheNodeEndOfReversedSpokes)
{
    // The third case above with every spoke stored towards the node.
    CrossNodeOwnedLine a(SkeletonTest::makeLine({{10, 0}, {1, 0}, {0, 0}}));
    CrossNodeOwnedLine b(SkeletonTest::makeLine({{0, 10}, {0, 2}, {0, 0}}));
    CrossNodeOwnedLine c(SkeletonTest::makeLine({{-10, 0}, {-3, 0}, {0, 0}}));
    const Geometries::LineString* lines[3] = {static_cast<Geometries::LineString*>(a.get()),
                                              static_cast<Geometries::LineString*>(b.get()),
                                              static_cast<Geometries::LineString*>(c.get())};
    // With the flag true the node is the last vertex and the neighbour the one before it. The
    // squares are again 1, 4 and 9, so the result has to equal that of the forward spokes.
    const bool ends[3] = {true, true, true};
    double specialCut = 0.0;
    std::size_t specialSpoke = 0;
    EXPECT_NEAR(cacCrossNodeCutLength(Point(0, 0), lines, ends, specialCut, specialSpoke), 1.5, 1e-9);
}

TEST(SkeletonCrossNode, SegmentWidthIsTheSquaredHeightAtTheSharedCorner)
{
    SkeletonTest::HandTriangulation hand;
    const int a = hand.node(0, 0);
    const int b = hand.node(10, 0);
    const int c = hand.node(5, 10);
    const int d = hand.node(20, 0);
    hand.triangle(a, b, c, true, 0);
    hand.triangle(b, d, c, false, 0);
    struct Case {
        const char* name;
        Point p, q;
        double width;
    };
    // The ends (2.5, 5) and (7.5, 5) lie on the two edges that meet at (5, 10). The height from
    // that corner to the base y = 0 is 10, so the squared width is 100. Two ends on the same edge,
    // or one on a corner, do not single out such a corner and give 0.
    const Case cases[] = {
        {"midpoints of two edges", {2.5, 5}, {7.5, 5}, 100.0},
        {"near the edges within the tolerance", {2.5, 5.1}, {7.5, 5}, 100.0},
        {"both ends on one edge", {1, 2}, {4, 8}, 0.0},
        {"an end on a corner", {5, 10}, {5, 0}, 0.0},
        {"midpoint in the unflagged triangle", {12, 8}, {15, 5}, 0.0},
        {"midpoint outside every triangle", {30, 30}, {40, 30}, 0.0},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(cacSkeletonSegmentWidth(k.p, k.q, hand.topology()), k.width, 1e-9) << k.name;
    // Without a triangulation the width is 0 as well, so a caller cannot tell this from a segment
    // that has no width.
    EXPECT_EQ(cacSkeletonSegmentWidth(Point(2.5, 5), Point(7.5, 5), nullptr), 0.0);
}

TEST(SkeletonCrossNode, StraightPointsStopAtTheFirstBend)
{
    Algorithm::TopoNode* node = Algorithm::TopoNode::createTopoNode(Point(0, 0), 0);
    const SkeletonTest::Corners forward = {{0, 0}, {1, 0}, {2, 0}, {3, 0.05}, {4, 1}, {5, 3}};
    SkeletonTest::Corners backward(forward.rbegin(), forward.rend());
    CrossNodeOwnedLine ahead(SkeletonTest::makeLine(forward));
    CrossNodeOwnedLine behind(SkeletonTest::makeLine(backward));
    const auto* aheadLine = static_cast<const Geometries::LineString*>(ahead.get());
    const auto* behindLine = static_cast<const Geometries::LineString*>(behind.get());

    std::vector<Point> points;
    std::vector<std::size_t> indices;
    // The start vertex itself is not collected. From vertex 1 the run goes straight to vertex 2,
    // turns by about 0.05 at it and by about 0.71 at vertex 3. With a limit of 0.17 vertex 3 is
    // still taken, because the bend lies behind it.
    ASSERT_TRUE(collectStraightPoints(aheadLine, node, false, 1, points, indices, 0.17));
    EXPECT_EQ(indices, (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(points.back(), Point(3, 0.05));

    points.clear();
    indices.clear();
    // The same shape stored towards the node: the start is now index 4, still (1, 0), and the walk
    // goes down the indices, away from the node.
    ASSERT_TRUE(collectStraightPoints(behindLine, node, true, 4, points, indices, 0.17));
    EXPECT_EQ(indices, (std::vector<std::size_t>{3, 2}));

    // The lists are emptied here so that the last check can show that none of the three refused
    // calls added a point.
    points.clear();
    indices.clear();
    EXPECT_FALSE(collectStraightPoints(aheadLine, node, false, 3, points, indices, 0.17)) << "bend at the start";
    EXPECT_FALSE(collectStraightPoints(aheadLine, node, false, 5, points, indices, 0.17)) << "start at the far end";
    EXPECT_FALSE(collectStraightPoints(aheadLine, nullptr, false, 1, points, indices, 0.17)) << "no node";
    EXPECT_TRUE(points.empty());
    Algorithm::TopoNode::destroyTopoNode(node);
}

TEST(SkeletonCrossNode, FootOnLineWalksFromTheNodeEnd)
{
    CrossNodeOwnedLine ahead(SkeletonTest::makeLine({{0, 0}, {10, 0}, {10, 10}}));
    CrossNodeOwnedLine behind(SkeletonTest::makeLine({{10, 10}, {10, 0}, {0, 0}}));
    struct Case {
        const char* name;
        bool end;
        Point p;
        bool found;
        Point foot;
        std::vector<std::size_t> passed;
    };
    // The point (13, 5) would have its foot at x = 13 on the first segment, beyond its end at 10,
    // so the walk passes vertex 1 and finds (10, 5) on the second. In the failing case vertex 1 is
    // still reported as passed.
    const Case cases[] = {
        {"first segment", false, {5, 3}, true, {5, 0}, {}},
        {"second segment", false, {13, 5}, true, {10, 5}, {1}},
        {"beyond both", false, {-5, -5}, false, {0, 0}, {1}},
        {"first segment from the end", true, {5, 3}, true, {5, 0}, {}},
        {"second segment from the end", true, {13, 5}, true, {10, 5}, {1}},
    };
    for (const Case& c : cases) {
        const auto* line = static_cast<const Geometries::LineString*>(c.end ? behind.get() : ahead.get());
        Point foot;
        // The list starts with a stray entry to show that the function clears it, even when no
        // foot is found or no vertex is passed.
        std::vector<std::size_t> passed = {99};
        EXPECT_EQ(findFootOnLine(c.p, line, c.end, foot, passed), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(foot, c.foot) << c.name;
        }
        EXPECT_EQ(passed, c.passed) << c.name;
    }
}

TEST(SkeletonCrossNode, TrimErasesBetweenTheCutAndTheNodeVertex)
{
    CrossNodeOwnedLine a(SkeletonTest::makeLine({{0, 0}, {1, 0}, {2, 0}, {5, 0}, {9, 0}}));
    CrossNodeOwnedLine b(SkeletonTest::makeLine({{0, 9}, {0, 5}, {0, 2}, {0, 1}, {0, 0}}));
    CrossNodeOwnedLine c(SkeletonTest::makeLine({{0, 0}, {-1, 0}, {-9, 0}}));
    Geometries::LineString* lines[3] = {static_cast<Geometries::LineString*>(a.get()),
                                        static_cast<Geometries::LineString*>(b.get()),
                                        static_cast<Geometries::LineString*>(c.get())};
    // Each index names the vertex where the kept part begins, counted in stored order. For the
    // first spoke vertices 1 and 2 go and vertex 0 becomes the junction. For the second, stored
    // towards the node, vertices 2 and 3 go and the last one becomes the junction. Index 0 on the
    // third erases nothing and only moves its node vertex.
    const std::size_t indices[3] = {3, 1, 0};
    const bool ends[3] = {false, true, false};
    const Point junction(0.5, 0.5);
    trimSpokesToJunction(lines, indices, ends, junction);
    EXPECT_EQ(crossNodePointsOf(lines[0]), (std::vector<Point>{junction, Point(5, 0), Point(9, 0)}));
    EXPECT_EQ(crossNodePointsOf(lines[1]), (std::vector<Point>{Point(0, 9), Point(0, 5), junction}));
    EXPECT_EQ(crossNodePointsOf(lines[2]), (std::vector<Point>{junction, Point(-1, 0), Point(-9, 0)}));
}

// A flagged square (0,0)-(20,20) of two triangles beside an unflagged one
// (20,0)-(40,20).
struct CrossNodeSquare {
    CrossNodeSquare()
    {
        const int a = hand.node(0, 0);
        const int b = hand.node(20, 0);
        const int c = hand.node(20, 20);
        const int d = hand.node(0, 20);
        const int e = hand.node(40, 0);
        const int f = hand.node(40, 20);
        hand.triangle(a, b, c, true, 0);
        hand.triangle(a, c, d, true, 0);
        hand.triangle(b, e, f, false, 0);
        hand.triangle(b, f, c, false, 0);
        optimize.setDelaunayTopology(hand.topology());
    }
    // The triangulation is declared before the optimiser, so it is destroyed after it; the
    // optimiser works on the topology owned here.
    SkeletonTest::HandTriangulation hand;
    SkeletonLinesOptimize optimize;
};

TEST(SkeletonCrossNode, ResultPointsStayInsideTheFlaggedTriangles)
{
    CrossNodeSquare square;
    struct Case {
        const char* name;
        std::vector<Point> points;
        bool useA;
        bool one;
        bool two;
        Point result;
    };
    // Indices a = 0, b = 2, c = 3.
    const Case cases[] = {
        {"stem over the arms", {{10, 15}, {10, 18}, {2, 5}, {18, 5}}, true, true, true, {10, 5}},
        {"second stem point outside, first used", {{10, 12}, {30, 12}, {2, 5}, {18, 5}}, true, true, false, {10, 5}},
        {"second stem point outside, second used", {{10, 12}, {30, 12}, {2, 5}, {18, 5}}, false, false, false, {}},
        {"foot beyond the arms", {{19, 15}, {19, 18}, {2, 5}, {8, 5}}, true, false, false, {}},
        {"parallel stem", {{12, 12}, {4, 12}, {2, 5}, {18, 5}}, true, true, false, {12, 5}},
    };
    for (const Case& c : cases) {
        std::vector<Point> points = c.points;
        Point result;
        EXPECT_EQ(square.optimize.isCorrectResPoint1(points, 0, 2, 3, result, c.useA), c.one) << c.name;
        if (c.one) {
            EXPECT_EQ(result, c.result) << c.name;
        }
        EXPECT_EQ(square.optimize.isCorrectResPoint2(points, 0, 2, 3, result), c.two) << c.name;
        if (c.two) {
            EXPECT_EQ(result, c.result) << c.name;
        }
    }
    // With a at the last index there is no second stem point, and both checks have to refuse
    // instead of reading past the end.
    std::vector<Point> shortList = {{10, 15}, {2, 5}, {18, 5}};
    Point result;
    EXPECT_FALSE(square.optimize.isCorrectResPoint2(shortList, 2, 0, 1, result)) << "no point after a";
    EXPECT_FALSE(square.optimize.isCorrectResPoint1(shortList, 2, 0, 1, result, false)) << "no point after a";
}

TEST(SkeletonCrossNode, FootSpokeIsPreferredAlternativeOrNearer)
{
    Algorithm::TopoNode* node = Algorithm::TopoNode::createTopoNode(Point(0, 0), 0);
    const std::vector<Point> dir = {{10, 0}, {0, 10}, {-10, 0}};
    struct Case {
        const char* name;
        Point p;
        std::size_t spoke;
    };
    // When neither spoke has a foot, the distances decide. From (-5, -8) the squared distance is
    // 289 to (10, 0) and 349 to (0, 10), so the preferred spoke wins. From (-5, -5) it is 250 to
    // both, and the tie goes to the alternative.
    const Case cases[] = {
        {"foot on the preferred spoke", {5, 3}, 0},
        {"foot on the alternative spoke", {-3, 5}, 1},
        {"foot on neither, nearer the preferred", {-5, -8}, 0},
        {"foot on neither, halfway", {-5, -5}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectFootSpoke(node, dir, c.p, 0, 1), c.spoke) << c.name;
    Algorithm::TopoNode::destroyTopoNode(node);
}

TEST(SkeletonCrossNode, ReachableFootNeedsEveryDirectionPointInside)
{
    CrossNodeSquare square;
    CrossNodeOwnedLine target(SkeletonTest::makeLine({{10, 10}, {18, 10}}));
    const auto* line = static_cast<const Geometries::LineString*>(target.get());
    // The distance comes back squared: (14, 15) has its foot at (14, 10), which gives 25. The -1
    // set beforehand shows that a refused call leaves the value alone.
    double distance = -1.0;
    EXPECT_TRUE(isReachableFoot(Point(14, 15), 0, line, false, {{14, 15}, {18, 10}, {2, 10}},
                                square.hand.topology(), distance));
    EXPECT_DOUBLE_EQ(distance, 25.0);
    distance = -1.0;
    EXPECT_FALSE(isReachableFoot(Point(14, 15), 0, line, false, {{14, 15}, {18, 10}, {30, 5}},
                                 square.hand.topology(), distance))
        << "a direction point outside";
    EXPECT_FALSE(isReachableFoot(Point(25, 15), 0, line, false, {{25, 15}, {18, 10}, {2, 10}},
                                 square.hand.topology(), distance))
        << "no foot on the line";
    EXPECT_EQ(distance, -1.0);
}

// Three spokes from (0,0) in a topology, over a square (-50,-50)-(50,50) of
// two triangles flagged or not, or over the triangles the caller lays.
struct CrossNodeJunction {
    // Most tests need only one big square, so this constructor lays it and passes on to the one
    // below, which does the rest of the setup.
    CrossNodeJunction(const std::vector<SkeletonTest::Corners>& spokes, bool inside)
        : CrossNodeJunction(spokes, [inside](SkeletonTest::HandTriangulation& hand) {
              const int a = hand.node(-50, -50);
              const int b = hand.node(50, -50);
              const int c = hand.node(50, 50);
              const int d = hand.node(-50, 50);
              hand.triangle(a, b, c, inside, 0);
              hand.triangle(a, c, d, inside, 0);
          })
    {
    }
    CrossNodeJunction(const std::vector<SkeletonTest::Corners>& spokes,
                      const std::function<void(SkeletonTest::HandTriangulation&)>& triangles)
    {
        triangles(hand);
        // A flagged triangle away from the junction keeps the triangulation
        // from being empty of the inside.
        const int e = hand.node(100, 100);
        const int f = hand.node(110, 100);
        const int g = hand.node(100, 110);
        hand.triangle(e, f, g, true, 0);
        optimize.setDelaunayTopology(hand.topology());
        int id = 1;
        for (const SkeletonTest::Corners& spoke : spokes) {
            // The line is released at the end of each round, so this relies on the topology not
            // holding on to the pointer.
            CrossNodeOwnedLine line(SkeletonTest::makeLine(spoke));
            topology.addGeometry(line.get(), id++, 0, 0, -1);
        }
        // Nodes and arcs are worked out in one go after the last spoke is in; junction() finds its
        // three-spoke node only after this.
        topology.dealNodeArcTopology(0x3F);
    }
    // The far ends of the spokes have one spoke each, so the count of three singles out the
    // junction. The result is null if the spokes did not meet, which the tests check before going
    // on.
    Algorithm::TopoNode* junction()
    {
        for (Algorithm::TopoNode* node : topology.getTopoNodes())
            if (node && node->getArcSpokeSize() == 3)
                return node;
        return nullptr;
    }
    // Each arc's vertices read from the junction outwards, in the order of
    // their far ends' x then y.
    std::vector<std::vector<Point>> spokesFromJunction()
    {
        // Turning and sorting the spokes makes the result independent of how the topology stores
        // and orders its arcs, so it can be compared with a literal. The first point of a spoke is
        // the arc's own end vertex, which may differ from the node's point after the junction is
        // rebuilt.
        std::vector<std::vector<Point>> out;
        Algorithm::TopoNode* node = junction();
        for (std::size_t i = 0; node && i < node->getArcSpokeSize(); ++i) {
            std::vector<Point> points = crossNodePointsOf(node->getSpoke(i)->getLineString());
            if (node->getSpoke(i)->getEndNode() == node)
                std::reverse(points.begin(), points.end());
            out.push_back(points);
        }
        std::sort(out.begin(), out.end(), [](const std::vector<Point>& a, const std::vector<Point>& b) {
            return a.back().getX() != b.back().getX() ? a.back().getX() < b.back().getX()
                                                      : a.back().getY() < b.back().getY();
        });
        return out;
    }
    SkeletonTest::HandTriangulation hand;
    SkeletonLinesOptimize optimize;
    Algorithm::Topology topology;
};

// A T whose three spokes bend towards the node over their first segments.
const std::vector<SkeletonTest::Corners> kCrossNodeRaggedT = {
    {{0, 0}, {1, 0.3}, {2, 0}, {5, 0}, {20, 0}},
    {{0, 0}, {-1, 0.3}, {-2, 0}, {-5, 0}, {-20, 0}},
    {{0, 0}, {0.3, 1}, {0, 2}, {0, 5}, {0, 20}},
};

TEST(SkeletonCrossNode, CleanTIsJoinedAtTheStemFoot)
{
    CrossNodeJunction t(kCrossNodeRaggedT, true);
    Algorithm::TopoNode* node = t.junction();
    ASSERT_NE(node, nullptr);
    SkeletonLinesOptimize::NodeList retry;
    t.optimize.processCrossNode(node, retry);
    EXPECT_TRUE(retry.empty());
    EXPECT_EQ(node->getPoint(), Point(0, 0));
    // Every neighbour vertex is 1 + 0.09 = 1.09 from the node in squares, and the two ragged
    // segments of each spoke are just as long. The first longer segment runs from 2 to 5, so the
    // vertices before 2 go and the stem's line through (0, 2) meets the arms at (0, 0).
    const std::vector<std::vector<Point>> expected = {
        {{0, 0}, {-2, 0}, {-5, 0}, {-20, 0}},
        {{0, 0}, {0, 2}, {0, 5}, {0, 20}},
        {{0, 0}, {2, 0}, {5, 0}, {20, 0}},
    };
    EXPECT_EQ(t.spokesFromJunction(), expected);
}

TEST(SkeletonCrossNode, NeighbourOnTheNodePointLeavesTheJunction)
{
    // A spoke whose vertex next to the node repeats the node point: the cut
    // length is 0 and nothing is rebuilt (the ragged T would be otherwise).
    CrossNodeJunction t(kCrossNodeRaggedT, true);
    Algorithm::TopoNode* node = t.junction();
    ASSERT_NE(node, nullptr);
    Algorithm::TopoArc* arc = node->getSpoke(0);
    Geometries::LineString* line = arc->getLineString();
    // The repeated vertex is put straight into the arc's line after the topology is built. It must
    // be the node's direct neighbour: index 1 if the arc starts at the node, otherwise the place
    // just before the last vertex.
    line->insert(arc->getEndNode() == node ? line->getPointsCount() - 1 : 1, node->getPoint());
    const std::vector<std::vector<Point>> before = t.spokesFromJunction();
    SkeletonLinesOptimize::NodeList retry;
    t.optimize.processCrossNode(node, retry);
    // A cut length of 0 does not put the node on the retry list; the junction is simply left as it
    // is.
    EXPECT_TRUE(retry.empty());
    EXPECT_EQ(node->getPoint(), Point(0, 0));
    EXPECT_EQ(t.spokesFromJunction(), before);
}

TEST(SkeletonCrossNode, JunctionOutsideTheTrianglesIsRetriedUnchanged)
{
    // The square under the junction is unflagged here, so no joining point can lie inside. The
    // flagged triangle far away does not help, and the node goes on the retry list with its spokes
    // untouched.
    CrossNodeJunction t(kCrossNodeRaggedT, false);
    Algorithm::TopoNode* node = t.junction();
    ASSERT_NE(node, nullptr);
    const std::vector<std::vector<Point>> before = t.spokesFromJunction();
    SkeletonLinesOptimize::NodeList retry;
    t.optimize.processCrossNode(node, retry);
    ASSERT_EQ(retry.size(), 1u);
    EXPECT_EQ(retry[0], node);
    EXPECT_EQ(node->getPoint(), Point(0, 0));
    EXPECT_EQ(t.spokesFromJunction(), before);
}

TEST(SkeletonCrossNode, CollinearPairTakesTheThirdSpokesFoot)
{
    // The arms have long segments beyond the ragged part; the third spoke's
    // segments all stay under the cut length.
    CrossNodeJunction t({{{0, 0}, {1, 0.3}, {2, 0}, {5, 0}, {20, 0}},
                         {{0, 0}, {-1, 0.3}, {-2, 0}, {-5, 0}, {-20, 0}},
                         {{0, 0}, {0.3, 1}, {0.3, 1.8}, {0.2, 2.6}, {0.1, 3.4}}},
                        true);
    Algorithm::TopoNode* node = t.junction();
    ASSERT_NE(node, nullptr);
    SkeletonLinesOptimize::NodeList retry;
    t.optimize.processCrossNode(node, retry);
    EXPECT_TRUE(retry.empty());
    EXPECT_EQ(node->getPoint(), Point(0, 0)) << "only the arcs' node vertices move";
    // The third spoke has no cut segment, so its first vertex (0.3, 1) is dropped onto the arms'
    // line y = 0, giving (0.3, 0). That spoke keeps all its other vertices, while both arms lose
    // their ragged one.
    const std::vector<std::vector<Point>> expected = {
        {{0.3, 0}, {-2, 0}, {-5, 0}, {-20, 0}},
        {{0.3, 0}, {0.3, 1}, {0.3, 1.8}, {0.2, 2.6}, {0.1, 3.4}},
        {{0.3, 0}, {2, 0}, {5, 0}, {20, 0}},
    };
    EXPECT_EQ(t.spokesFromJunction(), expected);
}

TEST(SkeletonCrossNode, ShortSpokesAreJoinedByTheStemsStraightRun)
{
    // Three-vertex arms get no cut segment: the direction points decide.
    // The stem runs straight on past its direction point (0.5,10); the foot
    // on the first arm of the run's farthest vertex becomes the junction and
    // the stem's vertices before it are erased. With two run vertices both
    // feet would pass every test: the farthest is tried first and wins.
    const struct {
        const char* name;
        SkeletonTest::Corners stem;
        Point kept;
    } cases[] = {
        {"a run of one vertex", {{0, 0}, {0.5, 10}, {0.2, 14}}, {0.2, 14}},
        {"a run of two vertices: the farthest", {{0, 0}, {0.5, 10}, {0.5, 12}, {0.5, 14}}, {0.5, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrossNodeJunction t({{{0, 0}, {10, 0.5}, {14, 0}}, {{0, 0}, {-10, 0.5}, {-14, 0}}, c.stem}, true);
        Algorithm::TopoNode* node = t.junction();
        ASSERT_NE(node, nullptr);
        SkeletonLinesOptimize::NodeList retry;
        t.optimize.processCrossNode(node, retry);
        EXPECT_TRUE(retry.empty());
        // The share of the way along the first arm's segment from (0, 0) to (10, 0.5) at which the
        // foot lies: dot product over squared length. For (0.2, 14) it is 9 / 100.25, so the
        // junction is near (0.90, 0.04); for (0.5, 14) it is 12 / 100.25, near (1.20, 0.06).
        const double rate = (10.0 * c.kept.getX() + 0.5 * c.kept.getY()) / 100.25;
        EXPECT_NEAR(node->getPoint().getX(), 10.0 * rate, 1e-9);
        EXPECT_NEAR(node->getPoint().getY(), 0.5 * rate, 1e-9);
        const std::vector<std::vector<Point>> spokes = t.spokesFromJunction();
        ASSERT_EQ(spokes.size(), 3u);
        // Here the node's own point moves along with the arc ends, so the spokes are compared
        // against it. The arms keep all their vertices, and the stem keeps only the vertex whose
        // foot was used.
        EXPECT_EQ(spokes[0], (std::vector<Point>{node->getPoint(), Point(-10, 0.5), Point(-14, 0)}));
        EXPECT_EQ(spokes[1], (std::vector<Point>{node->getPoint(), c.kept}));
        EXPECT_EQ(spokes[2], (std::vector<Point>{node->getPoint(), Point(10, 0.5), Point(14, 0)}));
    }
}


// A fork: spoke A runs left, P and Q leave right at 15 and -25 degrees, each
// ragged at its first vertex, straight from 2 to 22 from the node. Each
// straight piece lies across one flagged triangle of half-width h, so the
// polygon there is (2h)^2 wide squared. The largest angle is A-P, so Q is the
// first candidate branch and P the second. The branch keeps its first vertex;
// the arms are cut at 2 and all three joined on the line between the arms'.
struct CrossNodeForkSpoke {
    double degrees;
    double halfWidth;
};

SkeletonTest::Corners crossNodeForkSpoke(const CrossNodeForkSpoke& s)
{
    const double a = s.degrees * 3.14159265358979323846 / 180.0;
    // The direction (dx, dy) has length 1, so the factors below are distances from the node, and
    // (-dy, dx) points to its left. At 180 degrees the spoke runs (0, 0), (-1, -0.3), (-2, 0),
    // (-22, 0).
    const double dx = std::cos(a), dy = std::sin(a);
    // The first vertex 0.3 off to the left of the spoke's way.
    return {{0, 0}, {dx - 0.3 * dy, dy + 0.3 * dx}, {2 * dx, 2 * dy}, {22 * dx, 22 * dy}};
}

void crossNodeForkTriangle(SkeletonTest::HandTriangulation& hand, const CrossNodeForkSpoke& s)
{
    const double a = s.degrees * 3.14159265358979323846 / 180.0;
    const double dx = std::cos(a), dy = std::sin(a);
    const double h = s.halfWidth;
    // In the spoke's frame (along, across): (2, h), (2, -h), (42, -h); the
    // straight piece runs from the first edge to the middle of the third.
    auto at = [&](double along, double across) {
        return hand.node(along * dx - across * dy, along * dy + across * dx);
    };
    hand.triangle(at(2, h), at(2, -h), at(42, -h), true, 0);
}

TEST(SkeletonCrossNode, ForkBranchIsChosenByTheWidths)
{
    // In squares A is 1 or 16 and the narrower of the other two is 4. A half-width of 1.02 gives
    // 4.16, only 1.04 times as much, so the first candidate Q stays the branch. At 1.3 it is 6.76,
    // 1.69 times as much, and the widths decide: the wider one if both exceed A, the narrower one
    // if both fall below it.
    const struct {
        const char* name;
        double a, p, q;  // half-widths
        bool branchIsP;
    } cases[] = {
        {"both wider than A, within 1.1: the first", 0.5, 1.02, 1.0, false},
        {"both wider than A, P much wider: the wider", 0.5, 1.3, 1.0, true},
        {"both narrower than A, within 1.1: the first", 2.0, 1.02, 1.0, false},
        {"both narrower than A, P much narrower: the narrower", 2.0, 1.0, 1.3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CrossNodeForkSpoke spokes[3] = {{180, c.a}, {15, c.p}, {-25, c.q}};
        CrossNodeJunction t({crossNodeForkSpoke(spokes[0]), crossNodeForkSpoke(spokes[1]),
                             crossNodeForkSpoke(spokes[2])},
                            [&](SkeletonTest::HandTriangulation& hand) {
                                for (const CrossNodeForkSpoke& s : spokes)
                                    crossNodeForkTriangle(hand, s);
                            });
        Algorithm::TopoNode* node = t.junction();
        ASSERT_NE(node, nullptr);
        SkeletonLinesOptimize::NodeList retry;
        t.optimize.processCrossNode(node, retry);
        EXPECT_TRUE(retry.empty());
        EXPECT_EQ(node->getPoint(), Point(0, 0)) << "only the arcs' node vertices move";
        // Sorted by far end: A, Q, P.
        const std::vector<std::vector<Point>> got = t.spokesFromJunction();
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].size(), 3u) << "A is an arm";
        EXPECT_EQ(got[1].size(), c.branchIsP ? 3u : 4u) << "Q";
        EXPECT_EQ(got[2].size(), c.branchIsP ? 4u : 3u) << "P";
        // The junction on the arms' line, shared by all three.
        const Point& j = got[0].front();
        EXPECT_TRUE(got[1].front() == j && got[2].front() == j);
        const SkeletonTest::Corners arm = crossNodeForkSpoke(spokes[c.branchIsP ? 2 : 1]);
        // The cross product of two vectors from A's cut vertex (-2, 0), one to the other arm's cut
        // vertex and one to the junction. It is 0 exactly when the junction lies on the line
        // through both cut vertices.
        const double across = (arm[2].first + 2.0) * (j.getY() - 0.0) - arm[2].second * (j.getX() + 2.0);
        EXPECT_NEAR(across, 0.0, 1e-9);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
