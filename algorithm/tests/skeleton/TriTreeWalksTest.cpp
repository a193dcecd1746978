/*
 * Checks the helpers that walk from triangle to triangle and turn such walks into skeleton lines,
 * on meshes small enough to work out every expected point by hand. Each test fills its own
 * topology first; where node paths are needed, a binary tree is then built over it, and declaring
 * the topology first keeps it alive longer than the tree. Paths are collected from a node up to
 * the root, and lines follow the midpoints of the sides shared by successive triangles. Triangles,
 * arcs and nodes are only borrowed, while returned lines are owned by the test.
 */
#include "skeleton/TriTreeTestSupport.h"
#include "triangulate/TriangulationTestSupport.h"

#include "skeleton/TriTreeSkeleton.h"
#include "skeleton/TriTreeWalks.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace Algorithm {
namespace {

using namespace TreeTest;
typedef TriTest::Owned<Geometries::LineString> OwnedLine;

// The index is the triangle's place in the list given to buildMesh. In a corridor, 2i is the lower
// and 2i + 1 the upper triangle of square i; in the Y, 0 is below, 1 the junction, 2 left and 3
// beyond.
TriTopoPolygon* tri(DelaunayTopology& topology, int i)
{
    return topology.getTriTopoPolygon(static_cast<unsigned long long>(i));
}

OwnedLine lineOf(std::initializer_list<Point> points)
{
    OwnedLine line(Geometries::GeometryFactory::createLineString());
    for (const Point& p : points)
        line->appendPoint(p);
    return line;
}

TEST(TriTreeWalksTest, LineEndsInAnEndTriangle)
{
    // The lower triangle (1, 0) (2, 0) (2, 1) entered through its diagonal;
    // the line comes along y = 0.5, so the midpoint (2, 0.5) continues it.
    DelaunayTopology topology;
    buildCorridor(topology, 2);
    const TriTopoPolygon* end = tri(topology, 2);
    const TriTopoArc* entry = TriTree::findCommonArc(end, tri(topology, 3));
    ASSERT_NE(entry, nullptr);
    const TriTopoNode* apex = end->getNodeNotOnArc(entry);
    EXPECT_EQ(apex->getPoint(), Point(2, 0));
    struct Case {
        unsigned char mode;
        std::vector<Point> tail;
    };
    // The line heads along +x from (1, 0.5) to (1.5, 0.5). Of the two sides not entered through,
    // the midpoints are (1.5, 0) and (2, 0.5), and the second goes straight on. Mode 8 ends there,
    // 24 = 16 + 8 adds the apex after it, and 16 alone gives the same tail as 0.
    const Case cases[] = {
        {0, {Point(2, 0)}},
        {8, {Point(2, 0.5)}},
        {24, {Point(2, 0.5), Point(2, 0)}},
        {16, {Point(2, 0)}},
    };
    for (const Case& c : cases) {
        // appendEndPoint extends the line it is given, so each mode needs a fresh one.
        OwnedLine line = lineOf({Point(1, 0.5), Point(1.5, 0.5)});
        TriTree::appendEndPoint(end, entry, line.get(), apex, c.mode);
        std::vector<Point> expected = {Point(1, 0.5), Point(1.5, 0.5)};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        expectPoints(linePoints(line.get()), expected);
    }
    // A line of one point gets the apex even with mode 8.
    OwnedLine single = lineOf({Point(1.5, 0.5)});
    // With one point there is no previous point and so no direction to continue.
    TriTree::appendEndPoint(end, entry, single.get(), apex, 8);
    expectPoints(linePoints(single.get()), {Point(1.5, 0.5), Point(2, 0)});

    const Point last(1.5, 0.5);
    // Mode 8 measures to the midpoint (2, 0.5), 0.5 away. Mode 0 measures to the apex (2, 0),
    // which is sqrt(0.25 + 0.25) away.
    EXPECT_NEAR(TriTree::cacEndPointDistance(end, entry, apex->getPoint(), last, Point(1, 0.5), 8), 0.5, 1e-15);
    EXPECT_NEAR(TriTree::cacEndPointDistance(end, entry, apex->getPoint(), last, Point(1, 0.5), 0), std::sqrt(0.5),
                1e-15);
    // The marker in both coordinates stands for a previous point that does not exist; mode 8 then
    // measures to the apex, matching the one-point line above.
    const Point missing(TriTree::MissingPointMarker, TriTree::MissingPointMarker);
    EXPECT_NEAR(TriTree::cacEndPointDistance(end, entry, apex->getPoint(), last, missing, 8), std::sqrt(0.5), 1e-15);
    // Equal angles: the earlier candidate.
    EXPECT_EQ(TriTree::chooseByLargestAngle(Point(1, 1), Point(1, -1), Point(2, 0), Point(0, 0), Point(-1, 0)),
              Point(2, 0));
    // Angles are taken at (0, 0) against the previous point (-1, 0). Above, (2, 0) wins with 180
    // degrees over twice 135; here (0, 1) and (0, -1) tie at 90 and (-2, 0) has 0.
    EXPECT_EQ(TriTree::chooseByLargestAngle(Point(0, 1), Point(0, -1), Point(-2, 0), Point(0, 0), Point(-1, 0)),
              Point(0, 1));
}

TEST(TriTreeWalksTest, SharedSidesAndCommonAncestors)
{
    DelaunayTopology topology;
    buildY(topology);
    // These two arms meet only at the corner (0, 0), and a common corner is not a common side.
    EXPECT_EQ(TriTree::findCommonArc(tri(topology, 0), tri(topology, 2)), nullptr);
    EXPECT_EQ(TriTree::findCommonArc(nullptr, tri(topology, 2)), nullptr);
    const TriTopoArc* shared = TriTree::findCommonArc(tri(topology, 0), tri(topology, 1));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(TriTree::arcMidPoint(shared), Point(2, 0));

    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    Node* root = trees.getTriBinaryTree()->root;
    // An only child hangs on the left, so the junction is the root's left child.
    Node* junction = root->left;
    DelaunayBinaryTree::TriBinaryNodeList left;
    DelaunayBinaryTree::TriBinaryNodeList right;
    TriTree::collectPathToRoot(junction->left, left);
    TriTree::collectPathToRoot(junction->right, right);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[2], root);
    // Each path is arm, junction, root. The first shared node is therefore at index 1 in both, and
    // first and second report those positions.
    const TriTree::CommonNode common = TriTree::findFirstCommonNode(left, right);
    EXPECT_EQ(common.node, junction);
    EXPECT_EQ(common.first, 1u);
    EXPECT_EQ(common.second, 1u);
    DelaunayBinaryTree::TriBinaryNodeList none;
    EXPECT_EQ(TriTree::findFirstCommonNode(left, none).node, nullptr);
    EXPECT_EQ(TriTree::getRootNode(junction->right), root);
    EXPECT_EQ(TriTree::findBranchAncestor(junction->right), junction);
    // The search starts above the given node: the junction has two children itself, but its only
    // ancestor, the root, has one.
    EXPECT_EQ(TriTree::findBranchAncestor(junction), nullptr);
}

TEST(TriTreeWalksTest, NearestTriangleByItsSideLines)
{
    // Outside both triangles: the side lines decide, not the distance to the
    // sides as segments. (5, 0.2) lies on the line of the lower triangle's
    // bottom side far beyond the segment.
    DelaunayTopology topology;
    buildCorridor(topology, 1);
    DelaunayBinaryTree::TriTopoPolygonList triangles = topology.getTriTopoPolygons();
    // The point is 0.2 from the line y = 0 of the lower triangle; the upper one's closest side
    // line is y = 1, at 0.8.
    EXPECT_EQ(TriTree::findTriangleContainingPoint(Point(5, 0.2), triangles), tri(topology, 0));
    EXPECT_EQ(TriTree::findTriangleContainingPoint(Point(0.2, 0.9), triangles), tri(topology, 1));
    // (0.5, 0.5) lies on the shared diagonal and so touches both triangles; the one listed first
    // is expected.
    const std::vector<TriTopoPolygon*> plain = {tri(topology, 1), tri(topology, 0)};
    EXPECT_EQ(TriTree::findSkeletonStartTriangle(Point(0.5, 0.5), plain), tri(topology, 1));
    EXPECT_EQ(TriTree::findSkeletonStartTriangle(Point(0.5, 0.5), {}), nullptr);
}

TEST(TriTreeWalksTest, LinesAlongNodePaths)
{
    DelaunayTopology topology;
    buildCorridor(topology, 2);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    Node* leaf = trees.getTriBinaryTree()->root;
    // A corridor's tree is a chain of left children, so this reaches the triangle at the far end.
    while (leaf->left)
        leaf = leaf->left;
    // The path from the far end to the root; P1 lies in the root triangle,
    // so the path comes back reversed.
    DelaunayBinaryTree::TriBinaryNodeList path;
    TriTree::collectPathToRoot(leaf, path);
    const Point p1(0.2, 0.8);
    const Point p2(1.9, 0.1);
    OwnedLine line(TriTree::buildSkeletonDirectionLine(path, p1, p2));
    expectPoints(linePoints(line.get()), {p1, Point(0.5, 0.5), Point(1, 0.5), Point(1.5, 0.5), p2});
    // The reversal happened in the caller's list. The next call depends on it, as its path now
    // starts at P1's triangle and ends at the far one.
    EXPECT_EQ(path[0], trees.getTriBinaryTree()->root);
    OwnedLine toEnd(TriTree::buildSkeletonLineToPoint(path, p1, 8));
    expectPoints(linePoints(toEnd.get()), {p1, Point(0.5, 0.5), Point(1, 0.5), Point(1.5, 0.5), Point(2, 0.5)});

    DelaunayBinaryTree::TriBinaryNodeList one;
    // A single triangle has no shared side to pass, so only the two given points remain.
    one.push_back(leaf);
    OwnedLine two(TriTree::buildSkeletonDirectionLine(one, p1, p2));
    expectPoints(linePoints(two.get()), {p1, p2});
    DelaunayBinaryTree::TriBinaryNodeList empty;
    EXPECT_EQ(TriTree::buildSkeletonDirectionLine(empty, p1, p2), nullptr);
    EXPECT_EQ(TriTree::buildSkeletonLineToPoint(empty, p1, 0), nullptr);
    EXPECT_EQ(TriTree::pickPathStartNode(p1, empty), nullptr);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
