/*
 * Builds small triangle meshes of known shape, turns them into binary trees of triangles and
 * compares the lines drawn through the trees with points worked out by hand. A mesh or polygon
 * fills a DelaunayTopology, a DelaunayBinaryTree built on it links neighbouring triangles as
 * parent and child, and extractSkeletonLines follows those links under a mode byte. The topology
 * has to be filled before the tree is built and must outlive it, since the nodes point at its
 * triangles. The last tests work on plain triangle lists and on the lookup from a triangle to its
 * node.
 */
#include "skeleton/TriTreeTestSupport.h"
#include "triangulate/TriangulationTestSupport.h"

#include "skeleton/TriTreeSkeleton.h"

#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using namespace TreeTest;
using Geometries::MultiLineString;

// The extract calls hand back raw pointers. Wrapping them at once matters because a failed ASSERT
// returns from the test early, past anything further down that would free the result.
typedef TriTest::Owned<MultiLineString> OwnedLines;
typedef TriTest::Owned<Geometries::LineString> OwnedLine;
typedef DelaunayBinaryTree::TriTopoPolygonList TriangleList;

// Triangles are addressed by their index in the mesh. In a corridor, square i holds the lower
// triangle 2i, below the diagonal from (i, 0) to (i + 1, 1), and the upper triangle 2i + 1.
TriTopoPolygon* tri(DelaunayTopology& topology, int i)
{
    return topology.getTriTopoPolygon(static_cast<unsigned long long>(i));
}

// Copies the lines into plain vectors in the order they were drawn, so tests can compare them by
// index. A null result gives an empty list, because the loop tests the pointer before it asks for
// the count.
std::vector<std::vector<Point> > allLines(const MultiLineString* lines)
{
    std::vector<std::vector<Point> > out;
    for (std::uint64_t i = 0; lines && i < lines->getCount(); ++i)
        out.push_back(linePoints(lines->getLineString(i)));
    return out;
}

TEST(DelaunayBinaryTreeSkeletonTest, CorridorLineByMode)
{
    // Strip of three squares rooted at the upper triangle at x = 0: the
    // root's apex (0, 1), the shared-side midpoints, the far apex (3, 0).
    const std::vector<Point> middle = {Point(0.5, 0.5), Point(1, 0.5), Point(1.5, 0.5), Point(2, 0.5),
                                       Point(2.5, 0.5)};
    struct Case {
        unsigned char mode;
        Point start;
        std::vector<Point> end;
    };
    // Three squares make six triangles and so five shared sides, whose midpoints fill the middle
    // of each expected line. Modes 0, 16, 8 and 1 add one point at either end, seven in all; mode
    // 24 keeps both (3, 0.5) and the apex (3, 0), eight in all.
    const Case cases[] = {
        {0, Point(0, 1), {Point(3, 0)}},
        {16, Point(0, 1), {Point(3, 0)}},                  // 16 needs 8
        {8, Point(0, 0.5), {Point(3, 0.5)}},               // aligned at both ends
        {24, Point(0, 0.5), {Point(3, 0.5), Point(3, 0)}}, // apex after the far end only
        {1, Point(0, 1), {Point(3, 0)}},                   // one-triangle bits do nothing here
    };
    DelaunayTopology topology;
    buildCorridor(topology, 3);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
        OwnedLines lines(DelaunayBinaryTree::extractSkeletonLines(trees.getTriBinaryTree(), c.mode));
        ASSERT_NE(lines, nullptr);
        ASSERT_EQ(lines->getCount(), 1u);
        std::vector<Point> expected = {c.start};
        expected.insert(expected.end(), middle.begin(), middle.end());
        expected.insert(expected.end(), c.end.begin(), c.end.end());
        expectPoints(linePoints(lines->getLineString(0)), expected);
    }
    // The topology's own mode (1 by default).
    OwnedLines own(trees.extractSkeletonLinesByTree());
    ASSERT_NE(own, nullptr);
    // Under mode 1 the line starts at the apex again and not at the aligned (0, 0.5), which agrees
    // with the last row of the table.
    EXPECT_EQ(linePoints(own->getLineString(0)).front(), Point(0, 1));
}

TEST(DelaunayBinaryTreeSkeletonTest, TriangulatedCorridorRunsAlongItsMiddle)
{
    // Both long sides get a vertex at each whole x, 31 below and 31 above, and the first point is
    // repeated to close the ring.
    TriTest::Coords ring;
    for (int x = 0; x <= 30; ++x)
        ring.push_back({double(x), 0.0});
    for (int x = 30; x >= 0; --x)
        ring.push_back({double(x), 2.0});
    ring.push_back({0.0, 0.0});
    TriTest::Owned<Geometries::Polygon> corridor = TriTest::polygon(ring);
    DelaunayTopology topology;
    topology.addGeometry(corridor.get(), -1.0, true, true);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    OwnedLines lines(DelaunayBinaryTree::extractSkeletonLines(trees.getTriBinaryTree(), 0));
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->getCount(), 1u);
    const std::vector<Point> points = linePoints(lines->getLineString(0));
    // A polygon of 62 corners without a hole splits into 60 triangles. In a chain they have 59
    // shared sides, and the two end points bring the line to 61 points, one more than there are
    // triangles.
    ASSERT_EQ(points.size(), topology.getTriTopoPolygonSize() + 1);
    // Every shared side joins the two long sides: its midpoint has y = 1.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        // The first and last points are left out because they are corners of the end triangles, at
        // y = 0 or y = 2. The midpoint (0 + 2) / 2 is exact in a double, so plain equality is
        // enough.
        EXPECT_EQ(points[i].getY(), 1.0) << i;
        // Distances are measured from the first point and without a sign, so the check holds
        // whichever end of the corridor the root lies at. The walk may stand still in x but must
        // not turn back.
        EXPECT_GE(std::fabs(points[i].getX() - points[0].getX()), std::fabs(points[i - 1].getX() - points[0].getX()));
    }
    EXPECT_NEAR(std::fabs(points.back().getX() - points.front().getX()), 30.0, 1e-12);
}

TEST(DelaunayBinaryTreeSkeletonTest, JunctionCentreEndsOneLineAndStartsTwo)
{
    DelaunayTopology topology;
    buildY(topology);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    OwnedLines lines(DelaunayBinaryTree::extractSkeletonLines(trees.getTriBinaryTree(), 0));
    ASSERT_NE(lines, nullptr);
    // The junction's centre (getCenter2): the apex (0, 0) and the middle of
    // the long side, halved. The right arm's line comes before the left's.
    const Point centre(1, 1);
    const std::vector<std::vector<Point> > got = allLines(lines.get());
    ASSERT_EQ(got.size(), 3u);
    // The junction is the triangle (0, 0), (4, 0), (0, 4). The root's arm comes in through (2, 0),
    // the right arm leaves through (2, 2) and the left arm through (0, 2), the middles of its
    // three sides. The outer ends are the apexes of the arms.
    expectPoints(got[0], {Point(2, -2.5), Point(2, 0), centre});
    expectPoints(got[1], {centre, Point(2, 2), Point(4, 4)});
    expectPoints(got[2], {centre, Point(0, 2), Point(-1.5, 2)});

    // The piece lengths add up to the lines along every root-to-leaf path.
    for (unsigned char mode : {0, 8}) {
        OwnedLines drawn(DelaunayBinaryTree::extractSkeletonLines(trees.getTriBinaryTree(), mode));
        TriTree::SkeletonPieceTable table;
        const Node* root = trees.getTriBinaryTree()->root;
        TriTree::measureSkeletonPieces(root, table, mode);
        const Node* junction = root->left;
        // Pieces are keyed by a pair of nodes: parent and child for the stretch between them, and
        // a leaf paired with itself for the stretch to its far end. at() throws on an absent pair,
        // so a piece left out fails the test instead of counting as zero.
        const double toJunction = table.at({root, junction});
        const double toRight = table.at({junction, junction->right}) + table.at({junction->right, junction->right});
        const double toLeft = table.at({junction, junction->left}) + table.at({junction->left, junction->left});
        // The first line ends at the centre and the other two start there, so a path from root to
        // leaf is the first line plus one of the others. In mode 0 the first line measures 2.5 +
        // sqrt(2). Comparing sums leaves open how a length is divided between neighbouring pieces.
        EXPECT_NEAR(toJunction + toRight, drawn->getLineString(0)->getLength() + drawn->getLineString(1)->getLength(),
                    1e-12);
        EXPECT_NEAR(toJunction + toLeft, drawn->getLineString(0)->getLength() + drawn->getLineString(2)->getLength(),
                    1e-12);
    }
}

TEST(DelaunayBinaryTreeSkeletonTest, PieceLengthsOfAChainAddUpToItsLine)
{
    DelaunayTopology topology;
    buildCorridor(topology, 5);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    const Node* root = trees.getTriBinaryTree()->root;
    for (unsigned char mode : {0, 8}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode));
        OwnedLines lines(DelaunayBinaryTree::extractSkeletonLines(trees.getTriBinaryTree(), mode));
        TriTree::SkeletonPieceTable table;
        TriTree::measureSkeletonPieces(root, table, mode);
        double sum = 0.0;
        for (const auto& entry : table)
            sum += entry.second;
        // Ten triangles in a chain give nine pieces between parent and child and one for the leaf.
        EXPECT_EQ(table.size(), 10u);
        const std::vector<Point> points = linePoints(lines->getLineString(0));
        const double first = Point::Distance(points[0], points[1], true);
        // The root piece and the line's first segment are taken off before comparing, because they
        // differ in mode 8: the line starts at (0, 0.5), which is 0.5 away from (0.5, 0.5), while
        // the root piece measures sqrt(0.5), as it does from the apex (0, 1).
        EXPECT_NEAR(sum - table.at({root, root->left}), lines->getLineString(0)->getLength() - first, 1e-12);
    }
    // The root piece: plain from the apex; aligned against the centre of
    // the next triangle (0.75, 0.25), which points back at the apex.
    TriTree::SkeletonPieceTable plain;
    TriTree::measureSkeletonPieces(root, plain, 0);
    EXPECT_NEAR(plain.at({root, root->left}), std::sqrt(0.5), 1e-12);
    TriTree::SkeletonPieceTable aligned;
    TriTree::measureSkeletonPieces(root, aligned, 8);
    EXPECT_NEAR(aligned.at({root, root->left}), std::sqrt(0.5), 1e-12);
    // The far end: plain to the apex (5, 0), aligned to (5, 0.5).
    const Node* leaf = root;
    // In a chain the only child hangs on the left, so following left links ends at the last
    // triangle.
    while (leaf->left)
        leaf = leaf->left;
    // The last shared side has its midpoint at (4.5, 0.5). From there (5, 0) is sqrt(0.5) away and
    // (5, 0.5) is 0.5 away.
    EXPECT_NEAR(plain.at({leaf, leaf}), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(aligned.at({leaf, leaf}), 0.5, 1e-12);
}

TEST(DelaunayBinaryTreeSkeletonTest, OneTriangleTreeInEachMode)
{
    // Sides: 5 opposite V0, 3 opposite V1, 4 opposite V2.
    DelaunayTopology topology;
    buildMesh(topology, {Point(0, 0), Point(4, 0), Point(0, 3)}, {Corners{0, 1, 2}});
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    const Tree* tree = trees.getTriBinaryTree();
    ASSERT_NE(tree, nullptr);
    // This centre lies halfway between the vertex (4, 0) and the middle (0, 1.5) of the shortest
    // side. In the junction of the Y mesh it lies between (0, 0) and the middle of the longest
    // side, so it cannot be tied to one of these sides in general.
    const Point centre = tri(topology, 0)->getCenter2();
    EXPECT_EQ(centre, Point(2, 0.75));
    struct Case {
        unsigned char mode;
        std::vector<std::vector<Point> > lines;
    };
    // Mode 1 joins the vertex facing the shortest side to that side's middle, and mode 2 does the
    // same for the longest side. Mode 3 gives the result of mode 1, so that bit goes first. Mode 4
    // joins the three vertices to the centre, and adding 8 changes nothing. Modes 0 and 8 draw
    // nothing, as one triangle has no shared side to run through.
    const Case cases[] = {
        {0, {}},
        {8, {}},
        {1, {{Point(4, 0), Point(0, 1.5)}}},
        {2, {{Point(0, 0), Point(2, 1.5)}}},
        {3, {{Point(4, 0), Point(0, 1.5)}}},
        {4, {{Point(0, 0), centre}, {Point(4, 0), centre}, {Point(0, 3), centre}}},
        {12, {{Point(0, 0), centre}, {Point(4, 0), centre}, {Point(0, 3), centre}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
        OwnedLines lines(DelaunayBinaryTree::extractSkeletonLines(tree, c.mode));
        // An empty expectation stands for a null result, not for a collection that holds no lines.
        if (c.lines.empty()) {
            EXPECT_EQ(lines, nullptr);
            continue;
        }
        ASSERT_NE(lines, nullptr);
        const std::vector<std::vector<Point> > got = allLines(lines.get());
        ASSERT_EQ(got.size(), c.lines.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            expectPoints(got[i], c.lines[i]);
    }

    // Two sides of equal length: the first vertex wins.
    DelaunayTopology isosceles;
    buildMesh(isosceles, {Point(0, 0), Point(2, 0), Point(1, 5)}, {Corners{0, 1, 2}});
    DelaunayBinaryTree other(&isosceles);
    other.buildDelaunayBinaryTree();
    OwnedLines longest(DelaunayBinaryTree::extractSkeletonLines(other.getTriBinaryTree(), 2));
    ASSERT_NE(longest, nullptr);
    // The two long sides both measure sqrt(26), one facing (0, 0) and one facing (2, 0). The line
    // from vertex 0 ends at (1.5, 2.5), the middle of the side from (2, 0) to (1, 5).
    expectPoints(linePoints(longest->getLineString(0)), {Point(0, 0), Point(1.5, 2.5)});
    EXPECT_EQ(DelaunayBinaryTree::extractSkeletonLines(nullptr, 1), nullptr);
}

TEST(DelaunayBinaryTreeSkeletonTest, RootWithTwoChildrenStartsBothLinesAtOnePoint)
{
    // Rooted in the middle of a strip (U1, triangle 3): both lines start
    // at the midpoint of the side the root shares with its left child.
    DelaunayTopology topology;
    buildCorridor(topology, 3);
    DelaunayBinaryTree trees(&topology);
    // The triangle passed here becomes the root. U1 has a neighbour on either side, so the root
    // gets two children, unlike a root at the end of the strip.
    trees.buildDelaunayBinaryTree(tri(topology, 3));
    const Tree* tree = trees.getTriBinaryTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->root->right, nullptr);
    OwnedLines lines(DelaunayBinaryTree::extractSkeletonLines(tree, 0));
    ASSERT_NE(lines, nullptr);
    const std::vector<std::vector<Point> > got = allLines(lines.get());
    ASSERT_EQ(got.size(), 2u);
    Point p;
    DelaunayBinaryTree::getCommonArcMidPoint(tree->root->left->value, tree->root->value, p);
    EXPECT_EQ(got[0].front(), p);
    EXPECT_EQ(got[1].front(), p);
    // Both lines begin at (1.5, 0.5). The left one goes on through (2, 0.5) and (2.5, 0.5) to its
    // end in L2, the right one through (1, 0.5) and (0.5, 0.5) to its end in U0: four points each.
    EXPECT_EQ(got[0].size() + got[1].size(), 8u);
    // Seen from a root with two children: the whole tree, then the left part.
    const AlgorithmVectorT<double> areas = DelaunayBinaryTree::getNodeBranchArea(tree->root);
    // A root has nothing above it, so two entries come back where a branch node further down gives
    // three. The right part follows by subtraction: 3.0 - 1.5 - 0.5 for the root's own triangle
    // leaves 1.0.
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0], 3.0);
    EXPECT_EQ(areas[1], 1.5); // L1 U2 L2; U0 L0 hang on the right
}

TEST(DelaunayBinaryTreeSkeletonTest, RingAroundAHoleClosesOnItself)
{
    // The second closure at the root's triangle draws no line: one loop
    // from the root's shared side round the hole and back.
    TriTest::Owned<Geometries::Polygon> frame =
        TriTest::polygon(TriTest::square(0, 0, 30), {TriTest::square(10, 10, 10)});
    DelaunayTopology topology;
    topology.addGeometry(frame.get(), -1.0, true, true);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    const Tree* tree = trees.getTriBinaryTree();
    ASSERT_NE(tree, nullptr);
    OwnedLines lines(DelaunayBinaryTree::extractSkeletonLines(tree, 0));
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->getCount(), 1u);
    // Eight corners and one hole give eight triangles in a ring with eight shared sides. The line
    // takes one midpoint per side and repeats the first to close, which makes nine points.
    EXPECT_EQ(lines->getLineString(0)->getPointsCount(), 9u);
    EXPECT_TRUE(lines->getLineString(0)->isClosed());
}

TEST(DelaunayBinaryTreeSkeletonTest, HoleWithAnArmEndsLoopsAtJunctionCentres)
{
    const TriTest::Coords outer = {{0, 0}, {30, 0}, {30, 12}, {60, 14}, {60, 16}, {30, 18}, {30, 30}, {0, 30}, {0, 0}};
    TriTest::Owned<Geometries::Polygon> shape = TriTest::polygon(outer, {TriTest::square(10, 10, 10)});
    DelaunayTopology topology;
    topology.addGeometry(shape.get(), -1.0, true, true);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    const Tree* tree = trees.getTriBinaryTree();
    ASSERT_NE(tree, nullptr);
    OwnedLines lines(DelaunayBinaryTree::extractSkeletonLines(tree, 0));
    ASSERT_NE(lines, nullptr);
    // The arm's line ends at the centre of the junction where the cycle
    // starts; one way round the hole closes at that centre again, and the
    // second closure of the same junction draws nothing.
    const Node* junction = nullptr;
    // With one arm and one hole, a single node with two children is expected. If there were
    // several, the last one visited would be used and the centre checks below would depend on the
    // visiting order.
    for (const Node* n : allNodes(tree)) {
        if (n->left && n->right)
            junction = n;
    }
    ASSERT_NE(junction, nullptr);
    const Point centre = junction->value->getCenter2();
    const std::vector<std::vector<Point> > got = allLines(lines.get());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].back(), centre);
    EXPECT_EQ(got[1].front(), centre);
    EXPECT_EQ(got[1].back(), centre);
    EXPECT_GT(got[1].size(), 8u);
    // The lines stay inside the polygon.
    for (const std::vector<Point>& line : allLines(lines.get())) {
        // In mode 0 the arm's line starts at a corner of the polygon, so the check also needs
        // containPoint to accept points on the boundary.
        for (const Point& p : line)
            EXPECT_TRUE(shape->containPoint(p)) << p.getX() << " " << p.getY();
    }
}

TEST(DelaunayBinaryTreeSkeletonTest, WeightedFormWithoutWeightsIsThePlainForm)
{
    DelaunayTopology topology;
    buildY(topology);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    // A label without any weight has to give the plain result. The points are compared with a
    // tolerance of 0.0, so they must be the same values and not just close ones.
    AlgorithmVectorT<double> labels;
    labels.push_back(1.0);
    for (unsigned char mode : {0, 8, 24}) {
        OwnedLines plain(DelaunayBinaryTree::extractSkeletonLines(trees.getTriBinaryTree(), mode));
        OwnedLines weighted(
            DelaunayBinaryTree::extractSkeletonLines(labels, AlgorithmVectorT<double>(), trees.getTriBinaryTree(), mode));
        ASSERT_NE(weighted, nullptr);
        EXPECT_EQ(allLines(weighted.get()).size(), allLines(plain.get()).size());
        for (std::size_t i = 0; i < allLines(plain.get()).size(); ++i)
            expectPoints(allLines(weighted.get())[i], allLines(plain.get())[i], 0.0);
    }
}

TEST(DelaunayBinaryTreeSkeletonTest, WeightedCorridorMovesPointsTowardTheHeavierSide)
{
    // Bottom vertices carry label 1, top vertices label 2, equal weights:
    // every shared-side point lies at 0.7071 of the way up.
    DelaunayTopology topology;
    buildCorridor(topology, 3);
    // The mesh lists its four bottom vertices, 0 to 3, before the four top ones. The limit 3
    // belongs to a strip of three squares and has to move with the length.
    for (int i = 0; i < 8; ++i)
        topology.getTriTopoNode(static_cast<unsigned long long>(i))->setAttribute(i <= 3 ? 1.0 : 2.0);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    AlgorithmVectorT<double> labels;
    AlgorithmVectorT<double> weights;
    labels.push_back(1.0);
    labels.push_back(2.0);
    weights.push_back(1.0);
    weights.push_back(1.0);
    OwnedLines lines(DelaunayBinaryTree::extractSkeletonLines(labels, weights, trees.getTriBinaryTree(), 0));
    ASSERT_NE(lines, nullptr);
    const std::vector<Point> points = linePoints(lines->getLineString(0));
    ASSERT_EQ(points.size(), 7u);
    // Points 1 to 5 lie on shared sides. Points 0 and 6 are the ends of the line, so the loop
    // passes over them.
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        EXPECT_NEAR(points[i].getY(), std::sqrt(0.5), 1e-12) << i;
}

TEST(DelaunayBinaryTreeSkeletonTest, TreesWhosePointsCannotBeReadDrawNothing)
{
    // A node whose triangle shares no side with its parent, and a node of
    // an incomplete triangle: no line is drawn through points that do not
    // exist, and nothing leaks.
    DelaunayTopology topology;
    buildCorridor(topology, 3);
    // Triangles 0 and 5 are L0 and U2, which have no corner in common. The link between the nodes
    // is made in both directions by hand: the constructor argument names the parent, and the
    // assignment hangs the child below it.
    Tree apart(new Node(tri(topology, 0)));
    apart.root->left = new Node(tri(topology, 5), apart.root);
    for (unsigned char mode : {0, 8, 24})
        EXPECT_EQ(DelaunayBinaryTree::extractSkeletonLines(&apart, mode), nullptr);
    TriTree::SkeletonPieceTable table;
    TriTree::measureSkeletonPieces(apart.root, table, 8);
    // Nothing is stored for a piece whose points cannot be read, so a later lookup finds no entry
    // rather than a made-up length.
    EXPECT_TRUE(table.empty());

    // Declared before the tree that points at it, so it is destroyed after that tree. Mode 4 draws
    // a single triangle through its vertices and centre, which are the points this one lacks.
    TriTopoPolygon incomplete;
    Tree broken(new Node(&incomplete));
    EXPECT_EQ(DelaunayBinaryTree::extractSkeletonLines(&broken, 4), nullptr);
    AlgorithmVectorT<double> labels;
    labels.push_back(1.0);
    EXPECT_EQ(DelaunayBinaryTree::extractSkeletonLines(labels, labels, &broken, 4), nullptr);
}

TEST(DelaunayBinaryTreeSkeletonTest, LinesAlongTrianglePaths)
{
    DelaunayTopology topology;
    buildCorridor(topology, 2);
    // The chain U0 L0 U1 L1, given from the far end.
    TriangleList path;
    for (int i : {2, 3, 0, 1})
        path.push_back(tri(topology, i));
    const Point p1(0.2, 0.8);
    const Point p2(1.9, 0.1);
    // (0.2, 0.8) lies above the diagonal of the first square, so it falls in U0, triangle 1, which
    // stands at the back of the list.
    EXPECT_EQ(DelaunayBinaryTree::cacStartTriTopoPolygon(path, p1), tri(topology, 1));
    OwnedLine line(DelaunayBinaryTree::extractLineString(path, p1, p2));
    expectPoints(linePoints(line.get()), {p1, Point(0.5, 0.5), Point(1, 0.5), Point(1.5, 0.5), p2});
    // The list is changed in place: it was handed in with triangle 2 first and now begins at the
    // triangle of p1. A caller who still needs the old order has to keep a copy.
    EXPECT_EQ(path[0], tri(topology, 1));

    // The cast picks the form that takes a mode in place of an end point. The line then runs to
    // the apex (2, 0) of the last triangle or, with mode 8, to the middle (2, 0.5) of its outer
    // side.
    OwnedLine toEnd(DelaunayBinaryTree::extractLineString(path, p1, static_cast<unsigned char>(0)));
    expectPoints(linePoints(toEnd.get()), {p1, Point(0.5, 0.5), Point(1, 0.5), Point(1.5, 0.5), Point(2, 0)});
    OwnedLine aligned(DelaunayBinaryTree::extractLineString(path, p1, static_cast<unsigned char>(8)));
    expectPoints(linePoints(aligned.get()), {p1, Point(0.5, 0.5), Point(1, 0.5), Point(1.5, 0.5), Point(2, 0.5)});

    TriangleList single;
    single.push_back(tri(topology, 0));
    // With one triangle there is no shared side to pass, so the line is just the two given points.
    // Both lie outside triangle 0, and the result does not depend on that.
    OwnedLine two(DelaunayBinaryTree::extractLineString(single, p1, p2));
    expectPoints(linePoints(two.get()), {p1, p2});
    // From (0.9, 0.1) the side farthest by line distance is (0, 0)-(1, 1).
    OwnedLine far(DelaunayBinaryTree::extractLineString(single, Point(0.9, 0.1), static_cast<unsigned char>(0)));
    expectPoints(linePoints(far.get()), {Point(0.9, 0.1), Point(0.5, 0.5)});
    TriangleList empty;
    EXPECT_EQ(DelaunayBinaryTree::extractLineString(empty, p1, p2), nullptr);
    EXPECT_EQ(DelaunayBinaryTree::cacStartTriTopoPolygon(empty, p1), nullptr);
}

TEST(DelaunayBinaryTreeSkeletonTest, SearchedTrianglesAreOrderedIntoAWalk)
{
    DelaunayTopology topology;
    buildCorridor(topology, 3);
    TriangleList path;
    for (int i : {4, 0, 5, 3, 1, 2})
        path.push_back(tri(topology, i));
    // The chain U0 L0 U1 L1 U2 L2 (triangles 1 0 3 2 5 4), shuffled.
    DelaunayBinaryTree::sortSearchedPath(path, tri(topology, 1));
    ASSERT_EQ(path.size(), 6u);
    const int order[6] = {1, 0, 3, 2, 5, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(path[i], tri(topology, order[i])) << i;

    // Without L1 the walk stops at U1.
    TriangleList broken;
    for (int i : {4, 0, 5, 3, 1})
        broken.push_back(tri(topology, i));
    DelaunayBinaryTree::sortSearchedPath(broken, tri(topology, 1));
    // Triangles beyond the gap are dropped, not moved to the end: 5 and 4 are gone, and three of
    // the five remain.
    ASSERT_EQ(broken.size(), 3u);
    EXPECT_EQ(broken[2], tri(topology, 3));
}

TEST(DelaunayBinaryTreeSkeletonTest, NodeOfATriangle)
{
    DelaunayTopology topology;
    buildY(topology);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    const Tree* tree = trees.getTriBinaryTree();
    // The short form searches the object's own tree, the longer one the tree it is given. A
    // triangle that no node holds gives null, and so does an object on which no tree was built.
    EXPECT_EQ(trees.getTriBinaryNodeByTriPolygon(tri(topology, 3)), tree->root->left->right);
    EXPECT_EQ(trees.getTriBinaryNodeByTriPolygon(tri(topology, 0), tree), tree->root);
    TriTopoPolygon stranger;
    EXPECT_EQ(trees.getTriBinaryNodeByTriPolygon(&stranger), nullptr);
    DelaunayBinaryTree empty;
    EXPECT_EQ(empty.getTriBinaryNodeByTriPolygon(tri(topology, 0)), nullptr);
    EXPECT_EQ(empty.extractSkeletonLinesByTree(), nullptr);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
