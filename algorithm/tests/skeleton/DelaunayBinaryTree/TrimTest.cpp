/*
 * Cuts side branches off trees of triangles and checks which triangles remain. A branch node
 * splits its tree into the part above it, its left subtree and its right subtree; the trims
 * compare the three areas and remove the smallest, either until no branch node is left or as far
 * as a threshold allows. Small meshes with known areas pin down the rules, and a large polygon
 * compares the trims with two slow reference functions that sum the areas afresh after each cut.
 * Trims work in place and may replace the root or delete the tree, so node pointers taken earlier
 * can go stale.
 */
#include "skeleton/TriTreeTestSupport.h"
#include "triangulate/TriangulationTestSupport.h"

#include "skeleton/TriTreeWalks.h"

#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using namespace TreeTest;

TriTopoPolygon* tri(DelaunayTopology& topology, int i)
{
    return topology.getTriTopoPolygon(static_cast<unsigned long long>(i));
}

// The triangles of the tree by topology index, as a set.
std::multiset<int> treeTriangles(DelaunayTopology& topology, const Tree* tree)
{
    // A multiset, because one triangle can sit in two nodes when a cycle is closed. A plain set
    // would hide the second one.
    std::multiset<int> out;
    for (const Node* n : allNodes(tree)) {
        for (int i = 0; i < static_cast<int>(topology.getTriTopoPolygonSize()); ++i) {
            if (n->value == tri(topology, i))
                out.insert(i);
        }
    }
    return out;
}

// Class 3 stands for a node with two children and a part above it. A root with two children is not
// trimmed any further, as the tree with areas 3, 5 and 8 shows in MainChainDropsTheSmallestArm.
bool hasBranchNode(const Tree* tree)
{
    for (const Node* n : allNodes(tree)) {
        if (DelaunayBinaryTree::getNodeClass(n) == 3)
            return true;
    }
    return false;
}

// The Y tree: root = arm of area 5 (triangle 0), junction 1, left arm of
// area 3 (triangle 2), right arm of area 8 (triangle 3); 24 in all.
struct YTree {
    // The parameters are the areas of the root's arm, the left arm and the right arm. The junction
    // itself adds 8, so the defaults give 5 + 8 + 3 + 8 = 24.
    explicit YTree(double below = 5, double left = 3, double beyond = 8) : trees(&topology)
    {
        buildY(topology, below, left, beyond);
        trees.buildDelaunayBinaryTree();
    }
    // Needs a tree in the list. A trim whose threshold exceeds the total area can leave the list
    // empty, and then there is no first slot to refer to.
    Tree*& tree() { return trees.getTriBinaryTrees()[0]; }
    // The order of these two members matters: trees is given a pointer to topology, so topology
    // has to be constructed first and destroyed last.
    DelaunayTopology topology;
    DelaunayBinaryTree trees;
};

const std::multiset<int> kWhole = {0, 1, 2, 3};
const std::multiset<int> kWithoutLeft = {0, 1, 3};

TEST(DelaunayBinaryTreeTrimTest, ChainIsLeftAloneByEveryTrim)
{
    DelaunayTopology topology;
    buildCorridor(topology, 3);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTree();
    Tree* tree = trees.getTriBinaryTree();
    const std::vector<Node*> before = allNodes(tree);
    trees.trimAllBranchNodes();
    trees.trimBranchNodes(tree, 100.0, false);
    // The threshold stays below 3, the area of the whole strip, because this trim deletes a tree
    // whose total is below the threshold. The call before it can use 100, since trimBranchNodes
    // given a tree does not delete it.
    trees.trimBranchNodes2(tree, 2.0, false);
    trees.trimBinaryTrees();
    // Node addresses are compared here, so the same nodes must still be in the same order; an
    // equal tree built from new nodes would not pass.
    EXPECT_EQ(allNodes(tree), before);
    for (const Node* n : before)
        EXPECT_EQ(n->flags, 0);
}

TEST(DelaunayBinaryTreeTrimTest, MainChainDropsTheSmallestArm)
{
    YTree y;
    y.trees.trimAllBranchNodes();
    Tree* tree = y.trees.getTriBinaryTree();
    EXPECT_EQ(treeTriangles(y.topology, tree), kWithoutLeft);
    EXPECT_FALSE(hasBranchNode(tree));
    // The Cut flag goes on the junction, the node that lost a part and stays in the tree.
    EXPECT_TRUE(tree->root->left->hasFlag(Node::NodeFlag_Cut));
    expectWellFormed(tree);

    // Equal arms: left goes before right.
    YTree tie(5, 4, 4);
    tie.trees.trimBinaryTrees();
    EXPECT_EQ(treeTriangles(tie.topology, tie.tree()), kWithoutLeft);

    // The part above is smallest: the junction becomes the root.
    YTree top(3, 5, 8);
    top.trees.trimAllBranchNodes();
    // The part above, with area 3, is smaller than 5 and 8, so the old root goes. The junction
    // keeps both children and trimming ends there, because a root is not a branch node.
    Tree* cut = top.trees.getTriBinaryTree();
    EXPECT_EQ(cut->root->value, tri(top.topology, 1));
    EXPECT_EQ(treeTriangles(top.topology, cut), (std::multiset<int>{1, 2, 3}));
    EXPECT_TRUE(cut->root->hasFlag(Node::NodeFlag_Cut));
    expectWellFormed(cut);
}

TEST(DelaunayBinaryTreeTrimTest, ThresholdTrimmingOfTheYTree)
{
    struct Case {
        int member; // 0 first come, 1 largest first, 2 all trees
        double threshold;
        bool deleted;
        std::multiset<int> kept;
    };
    const Case cases[] = {
        {0, 3.0, false, kWhole},        // 3 is not less than 3
        {0, 4.0, false, kWithoutLeft},  //
        {0, 100.0, false, kWithoutLeft}, // first come never deletes the tree
        {1, 2.0, false, kWhole},        //
        {1, 3.0, false, kWithoutLeft},  // 3 is at most 3
        {1, 24.0, false, kWithoutLeft}, // the whole area is not above it
        {1, 25.0, true, {}},            // above the total: the tree goes
        {2, 4.0, false, kWithoutLeft},  //
        {2, 25.0, true, {}},            //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "member " << c.member << " threshold " << c.threshold);
        YTree y;
        Tree* tree = y.trees.getTriBinaryTree();
        if (c.member == 0) {
            y.trees.trimBranchNodes(tree, c.threshold, false);
        } else if (c.member == 1) {
            y.trees.trimBranchNodes2(tree, c.threshold, false);
        } else {
            y.trees.trimBranchNodes(c.threshold, false);
            // The form without a tree argument cannot update the local pointer, which would dangle
            // after a deletion, so the pointer is read from the list again.
            tree = y.trees.getTriBinaryTrees().empty() ? nullptr : y.trees.getTriBinaryTrees()[0];
        }
        if (c.deleted) {
            // The forms that take a tree set the caller's pointer to null when they delete it, and
            // the object's own tree and total area go with it.
            EXPECT_EQ(tree, nullptr);
            EXPECT_EQ(y.trees.getTriBinaryTree(), nullptr);
            EXPECT_EQ(y.trees.getTotalArea(), 0.0);
            continue;
        }
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(treeTriangles(y.topology, tree), c.kept);
        expectWellFormed(tree);
        // The total follows the cut: 24 less the left arm's 3 is 21.
        EXPECT_NEAR(y.trees.getTotalArea(), c.kept == kWhole ? 24.0 : 21.0, 1e-12);
    }
}

TEST(DelaunayBinaryTreeTrimTest, KeepOuterNeverCutsArmsOnTheBorder)
{
    YTree y;
    Tree* tree = y.trees.getTriBinaryTree();
    // The left arm's area of 3 is under the threshold and would go if the last argument were
    // false. The arms all lie on the border of the mesh, so both trims leave the tree whole.
    y.trees.trimBranchNodes(tree, 4.0, true);
    y.trees.trimBranchNodes2(tree, 4.0, true);
    EXPECT_EQ(treeTriangles(y.topology, tree), kWhole);
}

// A strip of 12 squares with a spur of area 2 on the upper triangle of
// square 3 (triangle 24) and one of area 4 on that of square 7 (triangle
// 25): two junctions whose smallest parts are the spurs.
void buildSpurredStrip(DelaunayTopology& topology)
{
    const int n = 12;
    std::vector<Point> points;
    for (int i = 0; i <= n; ++i)
        points.push_back(Point(i, 0));
    for (int i = 0; i <= n; ++i)
        points.push_back(Point(i, 1));
    // The tips become vertices 26 and 27, after 13 bottom and 13 top ones. Over a base of length
    // 1, the first tip stands 4 above the strip and gives an area of 2; the second stands 8 above
    // it and gives 4.
    points.push_back(Point(3.5, 5));
    points.push_back(Point(7.5, 9));
    std::vector<Corners> triangles;
    for (int i = 0; i < n; ++i) {
        triangles.push_back(Corners{i, i + 1, n + 2 + i});
        triangles.push_back(Corners{i, n + 2 + i, n + 1 + i});
    }
    // n + 4 and n + 5 are vertices 16 and 17, the top side of square 3. The spurs are added after
    // the 24 strip triangles, which gives them the indices 24 and 25.
    triangles.push_back(Corners{n + 4, n + 5, 26});
    triangles.push_back(Corners{n + 8, n + 9, 27});
    buildMesh(topology, points, triangles);
}

TEST(DelaunayBinaryTreeTrimTest, TwoJunctionsOverTheirThresholds)
{
    for (int member = 0; member < 2; ++member) {
        for (double threshold : {2.0, 3.0, 5.0}) {
            SCOPED_TRACE(testing::Message() << "member " << member << " threshold " << threshold);
            DelaunayTopology topology;
            buildSpurredStrip(topology);
            DelaunayBinaryTree trees(&topology);
            trees.buildDelaunayBinaryTree();
            Tree* tree = trees.getTriBinaryTree();
            ASSERT_EQ(allNodes(tree).size(), 26u);
            if (member == 0)
                trees.trimBranchNodes(tree, threshold, false);
            else
                trees.trimBranchNodes2(tree, threshold, false);
            const std::multiset<int> kept = treeTriangles(topology, tree);
            // First come needs an area below the threshold, largest first
            // one at most the threshold.
            const bool smallGoes = member == 0 ? 2.0 < threshold : 2.0 <= threshold;
            EXPECT_EQ(kept.count(24), smallGoes ? 0u : 1u);
            // None of the thresholds equals 4, so one strict comparison is right for both members.
            // A threshold of 4.0 would need the same split as the smaller spur.
            EXPECT_EQ(kept.count(25), threshold > 4.0 ? 0u : 1u);
            // The parts at the first junction are 2, 3 and 12.5, at the second 4, 4.5 and 9. Once
            // its spur is gone a junction is an ordinary chain node, so the strip's ends of 3 and
            // 4.5 survive even a threshold of 5, and all 24 strip triangles stay.
            EXPECT_EQ(kept.size(), 24u + kept.count(24) + kept.count(25));
            expectWellFormed(tree);
        }
    }
}

TEST(DelaunayBinaryTreeTrimTest, PathBetweenTwoNodesKeepsFlags)
{
    YTree y;
    Tree* tree = y.trees.getTriBinaryTree();
    Node* junction = tree->root->left;
    Node* leftArm = junction->left;
    Node* rightArm = junction->right;
    // A flag pattern of the caller's: it must come back unchanged.
    tri(y.topology, 0)->setFlag(false);
    tri(y.topology, 2)->setFlag(true);
    // The first and last arguments are the ends of the path to keep. The way from one arm to the
    // other turns at the junction, so the old root is not on it and the junction becomes the new
    // root.
    y.trees.trimNodesWithDirection(leftArm, tree, rightArm);
    EXPECT_EQ(tree->root, junction);
    EXPECT_EQ(treeTriangles(y.topology, tree), (std::multiset<int>{1, 2, 3}));
    expectWellFormed(tree);
    EXPECT_FALSE(tri(y.topology, 0)->getFlag());
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(tri(y.topology, i)->getFlag()) << i;

    // From a leaf to the root (null): the chain root - junction - leaf.
    YTree other;
    Tree* second = other.trees.getTriBinaryTree();
    // A null end stands for the root, so the left arm is the one part off the path. A null start,
    // tried below, leaves the tree as it is.
    other.trees.trimNodesWithDirection(second->root->left->right, second, nullptr);
    EXPECT_EQ(treeTriangles(other.topology, second), kWithoutLeft);
    EXPECT_EQ(second->root->value, tri(other.topology, 0));
    expectWellFormed(second);
    other.trees.trimNodesWithDirection(nullptr, second, nullptr);
    EXPECT_EQ(treeTriangles(other.topology, second), kWithoutLeft);
}

TEST(DelaunayBinaryTreeTrimTest, FlagWalkSkipsAChild)
{
    YTree y;
    Tree* tree = y.trees.getTriBinaryTree();
    // The flags start out true. Triangle 3 still being true afterwards therefore shows that the
    // walk did not enter the child passed as the last argument.
    DelaunayBinaryTree::flagNodeAndChildren(tree->root, false, tree->root->left->right);
    EXPECT_FALSE(tri(y.topology, 0)->getFlag());
    EXPECT_FALSE(tri(y.topology, 1)->getFlag());
    EXPECT_FALSE(tri(y.topology, 2)->getFlag());
    EXPECT_TRUE(tri(y.topology, 3)->getFlag());
}

// The trims measured the plain way, one full area sum per direction and
// per branch node, as a reference for the linear-time passes. Trees
// without closure leaves only.
void referenceTrimAll(Tree* tree)
{
    // Reads tree->root on each call, so it goes on from the new root after a cut that removed the
    // old one.
    auto first = [tree]() -> Node* {
        for (Node* spine : {tree->root->left, tree->root->right}) {
            // Following left links is enough where an only child hangs on the left: the search
            // stops at the first node with two children and returns it before it would have to
            // choose.
            for (Node* n = spine; n; n = n->left) {
                if (DelaunayBinaryTree::getNodeClass(n) == 3)
                    return n;
            }
        }
        return nullptr;
    };
    for (Node* b = first(); b; b = first()) {
        // Entry 0 is the area above the node, entry 1 that of the left subtree, entry 2 that of
        // the right. On a tie left goes before right, and right before the part above.
        const AlgorithmVectorT<double> a = DelaunayBinaryTree::getNodeBranchArea(b);
        b->addFlag(Node::NodeFlag_Cut);
        if (a[1] <= a[2] && a[1] <= a[0]) {
            Tree::removeChild(b, true);
        } else if (a[2] <= a[1] && a[2] <= a[0]) {
            Tree::removeChild(b, false);
        } else {
            Node* old = tree->root;
            // The node has to be detached before the old root is destroyed, or its own subtree
            // would be freed along with the rest.
            Tree::detachFromParent(b);
            Tree::destroySubtree(old);
            tree->root = b;
        }
    }
}

void referenceTrim(Tree* tree, double threshold, bool keepOuter, bool largestFirst)
{
    for (bool cut = true; cut;) {
        cut = false;
        DelaunayBinaryTree::TriBinaryNodeList branches;
        TriTree::findBranchNodes(tree->root, branches);
        std::vector<std::pair<Node*, int> > order;
        std::vector<double> smallest;
        for (Node* b : branches) {
            const AlgorithmVectorT<double> a = DelaunayBinaryTree::getNodeBranchArea(b);
            // The strict comparison keeps the lowest index on a tie, so here the part above goes
            // before left, and left before right. For areas 4, 4, 9 this picks the part above,
            // where referenceTrimAll would remove the left subtree.
            int k = 0;
            for (int i = 1; i < 3; ++i)
                k = a[i] < a[k] ? i : k;
            order.push_back(std::make_pair(b, k));
            smallest.push_back(a[k]);
        }
        std::vector<std::size_t> rank(order.size());
        for (std::size_t i = 0; i < rank.size(); ++i)
            rank[i] = i;
        // Sorts by the size of the smallest part, largest first. The sort is stable, so nodes with
        // equal parts stay in the order they were found.
        if (largestFirst)
            std::stable_sort(rank.begin(), rank.end(), [&](std::size_t x, std::size_t y) { return smallest[x] > smallest[y]; });
        for (std::size_t r : rank) {
            Node* b = order[r].first;
            const int k = order[r].second;
            // The part above a node is the whole tree without that node's subtree. The border test
            // therefore starts at the root and is told to leave out b.
            const Node* part = k == 0 ? tree->root : k == 1 ? b->left : b->right;
            const bool small = largestFirst ? smallest[r] <= threshold : smallest[r] < threshold;
            if (!small || (keepOuter && TriTree::subtreeTouchesOuterArc(part, k == 0 ? b : nullptr)))
                continue;
            b->addFlag(Node::NodeFlag_Cut);
            if (k == 0) {
                Node* old = tree->root;
                Tree::detachFromParent(b);
                Tree::destroySubtree(old);
                tree->root = b;
            } else {
                Tree::removeChild(b, k == 1);
            }
            // One cut changes the areas seen from the other branch nodes, so the pass stops here
            // and everything is measured again. The outer loop ends after a pass without a cut.
            cut = true;
            break;
        }
    }
}

// Lists triangle and flags node by node. Two separately built trees can be compared this way,
// since they share the topology's triangles but not their nodes, and a missing Cut flag shows up
// as well.
std::vector<std::pair<const TriTopoPolygon*, unsigned char> > shape(const Tree* tree)
{
    std::vector<std::pair<const TriTopoPolygon*, unsigned char> > out;
    for (const Node* n : allNodes(tree))
        out.push_back(std::make_pair(n->value, n->flags));
    return out;
}

TEST(DelaunayBinaryTreeTrimTest, LinearPassesCutWhatFullSumsCut)
{
    // A meandering corridor with jagged sides: hundreds of small pockets,
    // each a junction with a short spur.
    TriTest::Coords ring;
    // 800 points on each side make 1600 corners, which without a hole give 1598 triangles.
    const int half = 800;
    for (int i = 0; i < half; ++i)
        ring.push_back({double(i), 20 * std::sin(i / 50.0) + 0.3 * std::sin(i * 1.7)});
    for (int i = half - 1; i >= 0; --i)
        ring.push_back({i + 0.5, 20 * std::sin((i + 0.5) / 50.0) + 4 + 0.3 * std::cos(i * 1.3)});
    ring.push_back(ring.front());
    TriTest::Owned<Geometries::Polygon> corridor = TriTest::polygon(ring);
    DelaunayTopology topology;
    topology.addGeometry(corridor.get(), -1.0, true, true);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);

    // Trims change a tree in place, so each comparison starts from two new trees over the same
    // triangles. The caller has to delete them.
    auto fresh = [&topology]() {
        Tree* tree = DelaunayBinaryTree::cacTriBinaryTree(topology.getTriTopoPolygons(), nullptr, 0);
        return tree;
    };
    Tree* probe = fresh();
    ASSERT_NE(probe, nullptr);
    DelaunayBinaryTree::TriBinaryNodeList branches;
    TriTree::collectBranchNodes(probe->root, branches);
    // Makes sure there is enough to cut. On a plain chain the trims and the references would agree
    // without doing anything.
    ASSERT_GT(branches.size(), 50u);
    delete probe;

    DelaunayBinaryTree trees(&topology);
    {
        Tree* expected = fresh();
        referenceTrimAll(expected);
        Tree* actual = fresh();
        trees.trimAllBranchNodes(actual);
        EXPECT_EQ(shape(actual), shape(expected));
        delete expected;
        delete actual;
    }
    // These thresholds are far below the corridor's area, which matters for trimBranchNodes2: it
    // deletes a tree whose total is below the threshold, and referenceTrim has no such step.
    for (double threshold : {0.05, 0.2, 1.0}) {
        for (bool keepOuter : {false, true}) {
            SCOPED_TRACE(testing::Message() << threshold << " " << keepOuter);
            for (bool largestFirst : {false, true}) {
                Tree* expected = fresh();
                referenceTrim(expected, threshold, keepOuter, largestFirst);
                Tree* actual = fresh();
                if (largestFirst)
                    trees.trimBranchNodes2(actual, threshold, keepOuter);
                else
                    trees.trimBranchNodes(actual, threshold, keepOuter);
                EXPECT_EQ(shape(actual), shape(expected)) << largestFirst;
                // Agreement alone would also hold if neither side cut anything. Falling from about
                // 1598 nodes to under 1500 shows that the largest threshold really removes spurs.
                if (threshold == 1.0 && !keepOuter) {
                    EXPECT_LT(allNodes(actual).size(), 1500u);
                }
                delete expected;
                delete actual;
            }
        }
    }
}

TEST(DelaunayBinaryTreeTrimTest, HoleCycleIsOpenedIntoOneChain)
{
    const TriTest::Coords outer = {{0, 0}, {30, 0}, {30, 12}, {60, 14}, {60, 16}, {30, 18}, {30, 30}, {0, 30}, {0, 0}};
    TriTest::Owned<Geometries::Polygon> shape = TriTest::polygon(outer, {TriTest::square(10, 10, 10)});
    DelaunayTopology topology;
    topology.addGeometry(shape.get(), -1.0, true, true);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    DelaunayBinaryTree trees(&topology);
    trees.buildDelaunayBinaryTrees();
    ASSERT_EQ(trees.getTriBinaryTrees().size(), 1u);
    trees.trimBinaryTrees();
    const Tree* tree = trees.getTriBinaryTrees()[0];
    expectWellFormed(tree);
    EXPECT_FALSE(hasBranchNode(tree));
    EXPECT_EQ(DelaunayBinaryTree::getNodeClass(tree->root), 1);
    // The cycle is opened once: one way round the hole, its last leaf
    // closing at the junction, which is now the root (the arm was the
    // smallest part). No other triangle is held twice.
    std::multiset<const TriTopoPolygon*> seen;
    const Node* last = nullptr;
    for (const Node* n : allNodes(tree)) {
        seen.insert(n->value);
        // A chain has a single node without a child, so this finds its end.
        if (!n->left)
            last = n;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->hasFlag(Node::NodeFlag_Closure));
    EXPECT_EQ(last->value, tree->root->value);
    EXPECT_EQ(seen.count(tree->root->value), 2u);
    const std::set<const TriTopoPolygon*> distinct(seen.begin(), seen.end());
    // One more node than there are distinct triangles: the root's triangle, counted twice above,
    // is the only repeat.
    EXPECT_EQ(seen.size(), distinct.size() + 1);
    // Its skeleton is one closed line round the hole.
    TriTest::Owned<Geometries::MultiLineString> lines(DelaunayBinaryTree::extractSkeletonLines(tree, 0));
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->getCount(), 1u);
    EXPECT_TRUE(lines->getLineString(0)->isClosed());
}

} // namespace
} // namespace Algorithm
} // namespace Vel
