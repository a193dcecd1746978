/*
 * Builds binary trees from the flagged triangles of small meshes and triangulated polygons, and
 * checks their shape, start triangle, closures, areas and lengths. Each test fills a
 * DelaunayTopology first, then either runs a build on a DelaunayBinaryTree object, which keeps the
 * resulting trees, or calls a static builder, whose tree the test frees itself. The triangles'
 * flags link the two stages: a build takes in flagged triangles, so a changed flag shows in the
 * tree after the next build. Triangles are compared by pointer, which works because the trees
 * refer to the topology's own triangles. A build replaces the trees of the one before, so tree
 * pointers are fetched again after it.
 */
#include "skeleton/TriTreeTestSupport.h"
#include "triangulate/TriangulationTestSupport.h"

#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using namespace TreeTest;
using TriTest::Coords;

typedef DelaunayBinaryTree::TriTopoPolygonList TriangleList;

// Looks a triangle up by its place in the topology's list. The index must not be negative: the
// cast would turn -1 into a huge number, which is why the case table's "none given" value is
// tested before this is called.
TriTopoPolygon* tri(DelaunayTopology& topology, int i)
{
    return topology.getTriTopoPolygon(static_cast<unsigned long long>(i));
}

// A rectangle 0..length x 0..2 with a vertex at every unit on both long
// sides: its constrained triangulation is a strip of triangles.
Coords corridorRing(int length)
{
    Coords ring;
    for (int x = 0; x <= length; ++x)
        ring.push_back({double(x), 0.0});
    // The upper side runs back from right to left so that the ring goes round the rectangle once
    // without crossing itself.
    for (int x = length; x >= 0; --x)
        ring.push_back({double(x), 2.0});
    // The first point is repeated to close the ring. For length 20 that makes 21 + 21 + 1 = 43
    // points but 42 distinct vertices, hence 42 - 2 = 40 triangles.
    ring.push_back({0.0, 0.0});
    return ring;
}

// Adds the polygon before building, since the build works on the geometry the topology already
// holds. The constrained type keeps the polygon's edges as triangle edges, which the exact
// triangle counts in the tests depend on. The triangles come out flagged, so callers can build
// trees at once.
void triangulate(DelaunayTopology& topology, const Geometries::Polygon* polygon)
{
    topology.addGeometry(polygon, -1.0, true, true);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
}

// Counts the leaves that stand for a closed cycle rather than for a real end. Either closure flag
// counts, so the result doesn't tell a cycle closed at the root from one closed further down.
int countClosureLeaves(const DelaunayBinaryTree::TriBinaryTree* tree)
{
    int count = 0;
    for (const Node* n : allNodes(tree)) {
        // Looking at the left child is enough to know a leaf, because a lone child hangs on the
        // left; the corridor chain below has no right child at all.
        if (!n->left && (n->flags & (Node::NodeFlag_Closure | Node::NodeFlag_RootClosure)))
            ++count;
    }
    return count;
}

TEST(DelaunayBinaryTreeTest, CorridorTreeIsAChainFromTheFirstEndTriangle)
{
    DelaunayTopology topology;
    buildCorridor(topology, 4);
    // Declared after the topology and so destroyed before it, which keeps the topology alive for
    // as long as trees refer to its triangles.
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    const Tree* tree = trees.getTriBinaryTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(trees.getTriBinaryTrees().size(), 1u);
    // The single tree is also the one entry of the list: both getters return the same pointer, not
    // two copies.
    EXPECT_EQ(trees.getTriBinaryTrees()[0], tree);
    expectWellFormed(tree);

    // Upper triangle at x = 0, then alternately lower and upper triangles.
    TriangleList triangles;
    DelaunayBinaryTree::getTrianglesOfBinaryTree(tree, triangles);
    // Index 2x is the lower triangle at x and 2x + 1 the upper one, so 1, 0, 3, 2 reads as upper
    // 0, lower 0, upper 1, lower 1. Triangle 0 can't be the start although it is first in the
    // list, as it has a neighbour on both sides.
    const int order[8] = {1, 0, 3, 2, 5, 4, 7, 6};
    ASSERT_EQ(triangles.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(triangles[i], tri(topology, order[i])) << i;
    for (const Node* n : allNodes(tree))
        EXPECT_EQ(n->right, nullptr);

    DelaunayBinaryTree::TriBinaryNodeList branches;
    trees.getBranchNodes(branches);
    EXPECT_TRUE(branches.empty());
    DelaunayBinaryTree::TriBinaryNodeList leaves;
    trees.getLeaveNodes(leaves);
    ASSERT_EQ(leaves.size(), 2u);
    // The root counts as a leaf too when it has one child, so a plain chain reports both of its
    // ends.
    EXPECT_EQ(leaves[0], tree->root);
    EXPECT_EQ(leaves[1]->value, tri(topology, 6));
    // The expected class equals the number of linked nodes, parent included: the root has one
    // child (1), the next node a parent and a child (2), the far end just a parent (1). A null
    // node gives 0.
    EXPECT_EQ(DelaunayBinaryTree::getNodeClass(tree->root), 1);
    EXPECT_EQ(DelaunayBinaryTree::getNodeClass(tree->root->left), 2);
    EXPECT_EQ(DelaunayBinaryTree::getNodeClass(leaves[1]), 1);
    EXPECT_EQ(DelaunayBinaryTree::getNodeClass(nullptr), 0);
}

TEST(DelaunayBinaryTreeTest, TriangulatedCorridorPolygonGivesOneChain)
{
    TriTest::Owned<Geometries::Polygon> corridor = TriTest::polygon(corridorRing(20));
    DelaunayTopology topology;
    triangulate(topology, corridor.get());
    ASSERT_EQ(topology.getTriTopoPolygonSize(), 40u);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTrees();
    ASSERT_EQ(trees.getTriBinaryTrees().size(), 1u);
    const Tree* tree = trees.getTriBinaryTrees()[0];
    // Building all trees fills the list but leaves the single-tree getter null, so the calls below
    // pass the tree explicitly.
    EXPECT_EQ(trees.getTriBinaryTree(), nullptr);
    EXPECT_EQ(allNodes(tree).size(), 40u);
    DelaunayBinaryTree::TriBinaryNodeList branches;
    trees.getBranchNodes(branches, tree);
    EXPECT_TRUE(branches.empty());
    DelaunayBinaryTree::TriBinaryNodeList leaves;
    trees.getLeaveNodes(leaves, tree);
    EXPECT_EQ(leaves.size(), 2u);
    EXPECT_NEAR(DelaunayBinaryTree::getTotalArea(tree), 40.0, 1e-9);
}

TEST(DelaunayBinaryTreeTest, PolygonWithOneHoleClosesItsCycleWithTwoClosureLeaves)
{
    // A square with a square hole and an arm to the right: the tree starts
    // at the arm's end and runs round the hole both ways.
    const Coords outer = {{0, 0}, {30, 0}, {30, 12}, {60, 14}, {60, 16}, {30, 18}, {30, 30}, {0, 30}, {0, 0}};
    TriTest::Owned<Geometries::Polygon> shape = TriTest::polygon(outer, {TriTest::square(10, 10, 10)});
    DelaunayTopology topology;
    triangulate(topology, shape.get());
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    const Tree* tree = trees.getTriBinaryTree();
    ASSERT_NE(tree, nullptr);
    expectWellFormed(tree);
    // The two ways round the hole each end in a leaf that closes the cycle.
    EXPECT_EQ(countClosureLeaves(tree), 2);
    TriangleList triangles;
    DelaunayBinaryTree::getTrianglesOfBinaryTree(tree, triangles);
    const std::set<TriTopoPolygon*> distinct(triangles.begin(), triangles.end());
    // Closure leaves repeat triangles that already have a node. The set therefore matches the
    // topology's count, while the plain list is longer.
    EXPECT_EQ(distinct.size(), topology.getTriTopoPolygonSize());
    EXPECT_GT(triangles.size(), distinct.size());
}

TEST(DelaunayBinaryTreeTest, RingWithoutEndsStartsNextToItsSmallestTriangle)
{
    // Eight triangles round a square hole, each with two flagged neighbours.
    TriTest::Owned<Geometries::Polygon> frame = TriTest::polygon(TriTest::square(0, 0, 30), {TriTest::square(10, 10, 10)});
    DelaunayTopology topology;
    triangulate(topology, frame.get());
    ASSERT_EQ(topology.getTriTopoPolygonSize(), 8u);
    // An end has one flagged neighbour. In a ring each triangle has two, so the ordinary search
    // finds nothing and the extra search must supply the start.
    EXPECT_EQ(DelaunayBinaryTree::getStartTriTopoPolygon(&topology, 1), nullptr);
    TriTopoPolygon* start = DelaunayBinaryTree::getStartTriTopoPolygonExtra(&topology);
    ASSERT_NE(start, nullptr);
    // The search must leave the flags set; a triangle it left unflagged would be missing from the
    // tree built next.
    for (TriTopoPolygon* t : topology.getTriTopoPolygons())
        EXPECT_TRUE(t->getFlag());

    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    const Tree* tree = trees.getTriBinaryTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->root->value, start);
    ASSERT_NE(tree->root->right, nullptr);
    int rootClosures = 0;
    for (const Node* n : allNodes(tree)) {
        if (n->flags == Node::NodeFlag_RootClosure) {
            ++rootClosures;
            EXPECT_EQ(n->value, start);
        }
    }
    EXPECT_EQ(rootClosures, 2);
    // One root plus two branches, each running through the other seven triangles and ending in a
    // closure leaf for the start: 1 + 2 * (7 + 1) = 17.
    EXPECT_EQ(allNodes(tree).size(), 17u);
}

TEST(DelaunayBinaryTreeTest, OneFlaggedTriangleAndStartsThatBuildNothing)
{
    {
        DelaunayTopology topology;
        buildMesh(topology, {Point(0, 0), Point(1, 0), Point(0, 1)}, {Corners{0, 1, 2}});
        DelaunayBinaryTree trees(&topology);
        trees.buildDelaunayBinaryTree();
        ASSERT_NE(trees.getTriBinaryTree(), nullptr);
        EXPECT_EQ(trees.getTriBinaryTree()->root->left, nullptr);
        // The list still has one entry afterwards, not two, because a build replaces earlier
        // results instead of adding to them.
        trees.buildDelaunayBinaryTrees();
        EXPECT_EQ(trees.getTriBinaryTrees().size(), 1u);
        tri(topology, 0)->setFlag(false);
        trees.buildDelaunayBinaryTree();
        EXPECT_EQ(trees.getTriBinaryTree(), nullptr);
        EXPECT_TRUE(trees.getTriBinaryTrees().empty());
    }
    {
        // Several triangles, one flagged: only the builders that look for
        // isolated triangles build its one-node tree.
        DelaunayTopology topology;
        buildCorridor(topology, 2);
        for (int i = 0; i < 4; ++i)
            tri(topology, i)->setFlag(i == 2);
        DelaunayBinaryTree trees(&topology);
        trees.buildDelaunayBinaryTree();
        EXPECT_TRUE(trees.getTriBinaryTrees().empty());
        trees.buildDelaunayBinaryTrees();
        ASSERT_EQ(trees.getTriBinaryTrees().size(), 1u);
        EXPECT_EQ(trees.getTriBinaryTrees()[0]->root->value, tri(topology, 2));
        // The static builder gets just the flagged triangle in its list and no start, and has to
        // make the one-node tree from that.
        Tree* own = DelaunayBinaryTree::cacTriBinaryTree(topology.getFlagedTriTopoPolygons(true), nullptr, 0);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->root->value, tri(topology, 2));
        EXPECT_EQ(own->root->left, nullptr);
        // The caller owns this tree. The destroy function takes the pointer by reference and sets
        // it to null, so it can't be used again by mistake.
        DelaunayBinaryTree::destroyTriBinaryTree(own);
        EXPECT_EQ(own, nullptr);
    }
    {
        // A flagged start with three flagged neighbours builds nothing.
        DelaunayTopology topology;
        buildY(topology);
        DelaunayBinaryTree trees(&topology);
        trees.buildDelaunayBinaryTree();
        ASSERT_NE(trees.getTriBinaryTree(), nullptr);
        // The build before this one succeeded on purpose: a build that yields nothing must still
        // drop the earlier tree.
        trees.buildDelaunayBinaryTree(tri(topology, 1));
        EXPECT_TRUE(trees.getTriBinaryTrees().empty());
        EXPECT_EQ(DelaunayBinaryTree::cacTriBinaryTree(topology.getTriTopoPolygons(), tri(topology, 1), 0), nullptr);
    }
}

// The same shape, node for node: triangle, flags and children.
void expectSameTree(const Tree* expected, const Tree* actual)
{
    ASSERT_EQ(expected == nullptr, actual == nullptr);
    if (!expected)
        return;
    // An explicit stack of node pairs replaces recursion, so the depth of a tree doesn't matter.
    // Null children are pushed as well; that is how a child present on one side only gets noticed.
    std::vector<std::pair<const Node*, const Node*> > stack(1, std::make_pair(expected->root, actual->root));
    while (!stack.empty()) {
        const Node* a = stack.back().first;
        const Node* b = stack.back().second;
        stack.pop_back();
        // Has to stop the comparison rather than just record a failure, since the lines below read
        // through both pointers.
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (!a)
            continue;
        EXPECT_EQ(a->value, b->value);
        EXPECT_EQ(a->flags, b->flags);
        stack.push_back(std::make_pair(a->left, b->left));
        stack.push_back(std::make_pair(a->right, b->right));
    }
}

TEST(DelaunayBinaryTreeTest, TreeOfAListIsTheTreeOfATopologyListingIt)
{
    // Starts: an end in list order or by envelope, the smallest-triangle
    // search of a ring without ends, a given start and one that builds
    // nothing (three flagged neighbours); a single flagged triangle.
    TriTest::Owned<Geometries::Polygon> frame = TriTest::polygon(TriTest::square(0, 0, 30), {TriTest::square(10, 10, 10)});
    struct Case {
        const char* name;
        int shape; // 0 corridor, 1 ring, 2 Y, 3 one triangle
        unsigned char mode;
        int start; // -1: none given
        bool unflagSecond;
    };
    const Case cases[] = {
        {"corridor", 0, 0, -1, false},
        {"corridor, rightmost", 0, DelaunayBinaryTree::StartMode_Rightmost, -1, false},
        {"corridor, one unflagged", 0, 0, -1, true},
        {"ring", 1, 0, -1, false},
        {"ring, topmost", 1, DelaunayBinaryTree::StartMode_Topmost, -1, false},
        {"Y", 2, 0, -1, false},
        {"Y, given end", 2, 0, 3, false},
        {"Y, given junction", 2, 0, 1, false},
        {"one triangle", 3, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DelaunayTopology topology;
        if (c.shape == 0)
            buildCorridor(topology, 4);
        else if (c.shape == 1)
            triangulate(topology, frame.get());
        else if (c.shape == 2)
            buildY(topology);
        else
            buildMesh(topology, {Point(0, 0), Point(1, 0), Point(0, 1)}, {Corners{0, 1, 2}});
        // Triangle 1 is the usual root of the corridor. It stays in the list without its flag, so
        // both builders must pass over it and start from another end, triangle 0, whose one
        // flagged neighbour is now triangle 3.
        if (c.unflagSecond)
            tri(topology, 1)->setFlag(false);
        TriTopoPolygon* start = c.start < 0 ? nullptr : tri(topology, c.start);
        DelaunayBinaryTree trees(&topology);
        trees.setStartTriTopoPolygonMode(c.mode);
        trees.buildDelaunayBinaryTree(start);
        // Uses the same topology, start and mode as the object's build, so the triangle pointers
        // of the two trees can be compared directly.
        Tree* own = DelaunayBinaryTree::buildTriBinaryTree(topology.getTriTopoPolygons(), start, c.mode);
        expectSameTree(trees.getTriBinaryTree(), own);
        // Start 1 occurs in one case, the junction of the Y, and that is the one expected to build
        // nothing. Without this check two null trees would pass as equal in the other cases too.
        EXPECT_EQ(own == nullptr, c.start == 1);
        DelaunayBinaryTree::destroyTriBinaryTree(own);
    }
}

TEST(DelaunayBinaryTreeTest, OneTreePerConnectedGroup)
{
    // Strip U0 L0 U1 L1 U2 L2 U3 L3 (list order L0 U0 L1 U1 ...): with L1
    // and L2 unflagged, {U0 L0 U1}, the isolated U2 and {U3 L3}.
    DelaunayTopology topology;
    buildCorridor(topology, 4);
    tri(topology, 2)->setFlag(false);
    tri(topology, 4)->setFlag(false);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTrees();
    ASSERT_EQ(trees.getTriBinaryTrees().size(), 3u);
    std::multiset<std::size_t> sizes;
    std::size_t total = 0;
    for (const Tree* tree : trees.getTriBinaryTrees()) {
        sizes.insert(allNodes(tree).size());
        total += allNodes(tree).size();
        expectWellFormed(tree);
    }
    // A multiset sorts its entries, so the check doesn't depend on the order in which the groups
    // are found.
    EXPECT_EQ(sizes, (std::multiset<std::size_t>{1, 3, 2}));
    EXPECT_EQ(total, 6u);

    AlgorithmVectorT<TriangleList> groups;
    EXPECT_TRUE(DelaunayBinaryTree::groupTriTopoPolygons(topology.getFlagedTriTopoPolygons(true), groups));
    ASSERT_EQ(groups.size(), 3u);
    std::set<TriTopoPolygon*> seen;
    for (const TriangleList& group : groups) {
        // Inserting a triangle a second time returns false, which shows up a triangle placed in
        // two groups. The count of six below then proves that none was left out.
        for (TriTopoPolygon* t : group)
            EXPECT_TRUE(seen.insert(t).second);
    }
    EXPECT_EQ(seen.size(), 6u);
    AlgorithmVectorT<TriangleList> none;
    EXPECT_FALSE(DelaunayBinaryTree::groupTriTopoPolygons(TriangleList(), none));
}

TEST(DelaunayBinaryTreeTest, StartModesPickByEnvelope)
{
    DelaunayTopology topology;
    buildCorridor(topology, 3);
    DelaunayBinaryTree trees(&topology);
    trees.setStartTriTopoPolygonMode(DelaunayBinaryTree::StartMode_Rightmost);
    trees.buildDelaunayBinaryTree();
    ASSERT_NE(trees.getTriBinaryTree(), nullptr);
    // The ends are triangle 1, reaching x = 1, and triangle 4, reaching x = 3, so the rightmost is
    // 4.
    EXPECT_EQ(trees.getTriBinaryTree()->root->value, tri(topology, 4));
    // Both ends reach y = 1: the greater x decides.
    trees.setStartTriTopoPolygonMode(DelaunayBinaryTree::StartMode_Topmost);
    trees.buildDelaunayBinaryTree();
    EXPECT_EQ(trees.getTriBinaryTree()->root->value, tri(topology, 4));
    trees.setStartTriTopoPolygonMode(DelaunayBinaryTree::StartMode_ListOrder);
    trees.buildDelaunayBinaryTree();
    EXPECT_EQ(trees.getTriBinaryTree()->root->value, tri(topology, 1));

    // A one-triangle list yields its triangle untested.
    tri(topology, 0)->setFlag(false);
    TriangleList single;
    single.push_back(tri(topology, 0));
    // The triangle is returned even though its flag was just cleared and it can't meet the
    // neighbour count; the plain search on the next line does test and returns null.
    EXPECT_EQ(DelaunayBinaryTree::getSortStartTriTopoPolygon(single, 1, 2), tri(topology, 0));
    EXPECT_EQ(DelaunayBinaryTree::getStartTriTopoPolygon(single, 1), nullptr);
    EXPECT_EQ(DelaunayBinaryTree::getSortStartTriTopoPolygon(DelaunayBinaryTree::TriTopoPolygonSet(), 1), nullptr);
}

TEST(DelaunayBinaryTreeTest, BranchAreasOfTheYTree)
{
    DelaunayTopology topology;
    buildY(topology);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    const Tree* tree = trees.getTriBinaryTree();
    ASSERT_NE(tree, nullptr);
    const Node* junction = tree->root->left;
    ASSERT_NE(junction, nullptr);
    ASSERT_EQ(junction->value, tri(topology, 1));
    EXPECT_EQ(junction->left->value, tri(topology, 2));
    EXPECT_EQ(junction->right->value, tri(topology, 3));
    EXPECT_EQ(DelaunayBinaryTree::getNodeClass(junction), 3);

    // ASSERT_EQ returns from the lambda alone, which is enough to keep the loop from reading past
    // a shorter result.
    auto expectAreas = [](const AlgorithmVectorT<double>& actual, std::vector<double> expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
    };
    // The order is parent side, left, right, and the node's own triangle is left out. With 5, 3
    // and 8 round the junction, the root's 19 is 3 + 8 plus the junction's own 8, and the left
    // leaf's 21 is 5 + 8 + 8.
    expectAreas(DelaunayBinaryTree::getNodeBranchArea(junction), {5, 3, 8});
    expectAreas(DelaunayBinaryTree::getNodeBranchArea(tree->root), {19});
    expectAreas(DelaunayBinaryTree::getNodeBranchArea(junction->left), {21});
    EXPECT_TRUE(DelaunayBinaryTree::getNodeBranchArea(nullptr).empty());
    DelaunayBinaryTree::TriBinaryNodeList branches;
    trees.getBranchNodes(branches);
    ASSERT_EQ(branches.size(), 1u);
    EXPECT_EQ(branches[0], junction);
    DelaunayBinaryTree::TriBinaryNodeList leaves;
    trees.getLeaveNodes(leaves);
    EXPECT_EQ(leaves.size(), 3u);
}

TEST(DelaunayBinaryTreeTest, TotalsKeepSeparateCachesThatEveryBuildAndClearReset)
{
    DelaunayTopology topology;
    buildCorridor(topology, 4);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    // Middle pieces 0.5 each, the far end from (4, 0) to (3.5, 0.5).
    const double length = 6 * 0.5 + std::sqrt(0.5);
    // Eight triangles of 0.5 each give 4. The length has six middle pieces and one end piece, so
    // the root triangle adds nothing to it.
    EXPECT_NEAR(trees.getTotalArea(), 4.0, 1e-12);
    EXPECT_NEAR(trees.getTotalLength(), length, 1e-12);
    // Asking for the area again after the length would return the length if both shared one cached
    // value.
    EXPECT_NEAR(trees.getTotalArea(), 4.0, 1e-12);
    EXPECT_NEAR(DelaunayBinaryTree::getTotalLength(trees.getTriBinaryTree()), length, 1e-12);

    // Takes the last unit off the strip. Six triangles remain: area 6 * 0.5 = 3, and a length of
    // four middle pieces plus the end piece.
    tri(topology, 6)->setFlag(false);
    tri(topology, 7)->setFlag(false);
    trees.buildDelaunayBinaryTree();
    EXPECT_NEAR(trees.getTotalLength(), 4 * 0.5 + std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(trees.getTotalArea(), 3.0, 1e-12);
    trees.buildDelaunayBinaryTrees();
    EXPECT_NEAR(trees.getTotalArea(), 3.0, 1e-12);
    trees.clear();
    EXPECT_EQ(trees.getTotalArea(), 0.0);
    EXPECT_EQ(trees.getTotalLength(), 0.0);
    EXPECT_EQ(DelaunayBinaryTree::getTotalArea(nullptr), 0.0);
    EXPECT_EQ(DelaunayBinaryTree::getTotalLength(nullptr), 0.0);
}

TEST(DelaunayBinaryTreeTest, CommonArcMidPointBySharedVertices)
{
    DelaunayTopology topology;
    buildCorridor(topology, 2);
    Point out(-1, -1);
    // Triangles 0 and 1 share the diagonal from (0, 0) to (1, 1), with its middle at (0.5, 0.5).
    // Triangles 0 and 3 share the upright edge at x = 1, with its middle at (1, 0.5).
    DelaunayBinaryTree::getCommonArcMidPoint(tri(topology, 0), tri(topology, 1), out);
    EXPECT_EQ(out, Point(0.5, 0.5));
    DelaunayBinaryTree::getCommonArcMidPoint(tri(topology, 0), tri(topology, 3), out);
    EXPECT_EQ(out, Point(1, 0.5));
    Point untouched(-1, -1);
    // With a null triangle the output point keeps its old value, so a caller must set it
    // beforehand or check the triangles.
    DelaunayBinaryTree::getCommonArcMidPoint(nullptr, tri(topology, 1), untouched);
    EXPECT_EQ(untouched, Point(-1, -1));
}

TEST(DelaunayBinaryTreeTest, DeepStripNeedsNoRecursion)
{
    // Twenty thousand triangles in one chain: building, walking, measuring
    // and freeing must not exhaust the call stack.
    DelaunayTopology topology;
    buildCorridor(topology, 10000);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    ASSERT_NE(trees.getTriBinaryTree(), nullptr);
    TriangleList triangles;
    DelaunayBinaryTree::getTrianglesOfBinaryTree(trees.getTriBinaryTree(), triangles);
    EXPECT_EQ(triangles.size(), 20000u);
    EXPECT_NEAR(trees.getTotalArea(), 10000.0, 1e-6);
    // A chain has no branch nodes, so trimming must walk the whole depth and remove nothing.
    trees.trimAllBranchNodes();
    EXPECT_EQ(allNodes(trees.getTriBinaryTree()).size(), 20000u);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
