#include <CartoKernel/tree/BranchTreeT.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using Vel::CartoKernel::BranchTreeT;
using Vel::CartoKernel::BranTreeNodeT;

typedef BranchTreeT<std::string> BranchStringTree;
typedef BranTreeNodeT<std::string> BranchStringNode;

// Counts its own destructions, so that a test sees which nodes were deleted
// (a node holds two: data and info).
struct BranchTreeCounted {
    static int destroyed;
    int tag = 0;
    ~BranchTreeCounted() { ++destroyed; }
};
int BranchTreeCounted::destroyed = 0;

typedef BranTreeNodeT<BranchTreeCounted> BranchCountedNode;

template <class T>
BranTreeNodeT<T>* branchTreeAddChild(BranTreeNodeT<T>* parent)
{
    auto* child = new BranTreeNodeT<T>();
    child->parent = parent;
    parent->children.push_back(child);
    return child;
}

TEST(BranchTreeTTest, NewNodeAndEmptyTree)
{
    BranchStringTree tree;
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_EQ(tree.getRoot(), nullptr);

    auto* root = new BranchStringNode();
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_TRUE(root->children.empty());
    EXPECT_TRUE(root->data.empty());
    EXPECT_TRUE(root->info.empty());
    EXPECT_EQ(root->value, 0);
    // Without a root there is no child of any node, not even of a real one.
    EXPECT_EQ(tree.getChild(root, 0), nullptr);

    BranchStringNode* first = branchTreeAddChild(root);
    tree.setRoot(root);
    EXPECT_FALSE(tree.isEmpty());
    EXPECT_EQ(tree.getChild(root, 0), first);
}

// The index is checked: past the last child, or on a null node, there is
// no child instead of a read beyond the list.
TEST(BranchTreeTTest, ChildOutsideTheListIsNull)
{
    BranchStringTree tree(new BranchStringNode());
    BranchStringNode* root = tree.getRoot();
    BranchStringNode* a = branchTreeAddChild(root);
    BranchStringNode* b = branchTreeAddChild(root);
    const struct {
        const BranchStringNode* node;
        std::size_t index;
        const BranchStringNode* expected;
    } cases[] = {{root, 0, a}, {root, 1, b}, {root, 2, nullptr}, {root, std::size_t(-1), nullptr},
        {a, 0, nullptr}, {nullptr, 0, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(tree.getChild(c.node, c.index), c.expected) << "index " << c.index;
}

// Deleting an inner subtree removes it from its parent, keeps the siblings
// in order and deletes exactly the subtree's nodes.
TEST(BranchTreeTTest, DeleteSubtreeDetachesAndDeletesItsNodesOnly)
{
    BranchTreeCounted::destroyed = 0;
    {
        BranchTreeT<BranchTreeCounted> tree(new BranchCountedNode());
        BranchCountedNode* root = tree.getRoot();
        BranchCountedNode* left = branchTreeAddChild(root);
        BranchCountedNode* middle = branchTreeAddChild(root);
        BranchCountedNode* right = branchTreeAddChild(root);
        BranchCountedNode* inner = branchTreeAddChild(middle);
        branchTreeAddChild(inner);
        branchTreeAddChild(middle);
        branchTreeAddChild(left);

        BranchTreeT<BranchTreeCounted>::deleteSubtree(middle);
        EXPECT_EQ(BranchTreeCounted::destroyed, 2 * 4);
        ASSERT_EQ(root->children.size(), 2u);
        EXPECT_EQ(root->children[0], left);
        EXPECT_EQ(root->children[1], right);
        EXPECT_EQ(left->children.size(), 1u);

        BranchTreeT<BranchTreeCounted>::deleteSubtree(nullptr);
        EXPECT_EQ(BranchTreeCounted::destroyed, 2 * 4);
    }
    // The tree's destructor deletes the four that are left.
    EXPECT_EQ(BranchTreeCounted::destroyed, 2 * 8);
}

// A replaced root is deleted with its nodes; setting the same root again
// keeps it.
TEST(BranchTreeTTest, SetRootDeletesTheOldRoot)
{
    BranchTreeCounted::destroyed = 0;
    BranchTreeT<BranchTreeCounted> tree(new BranchCountedNode());
    branchTreeAddChild(tree.getRoot());
    auto* second = new BranchCountedNode();
    tree.setRoot(second);
    EXPECT_EQ(BranchTreeCounted::destroyed, 2 * 2);
    tree.setRoot(second);
    EXPECT_EQ(BranchTreeCounted::destroyed, 2 * 2);
    EXPECT_EQ(tree.getRoot(), second);
    tree.setRoot(nullptr);
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_EQ(BranchTreeCounted::destroyed, 2 * 3);
}

// A chain far deeper than any call stack would take is deleted by the
// tree's destructor (a recursive deletion overflows here).
TEST(BranchTreeTTest, DeepChainIsDeletedWithoutRecursion)
{
    auto* tree = new BranchStringTree(new BranchStringNode());
    BranchStringNode* node = tree->getRoot();
    for (int i = 0; i < 200000; ++i)
        node = branchTreeAddChild(node);
    node->data = "leaf";
    delete tree;
}

// The three operations are virtual: a derived tree answers through the
// base and is deleted through it.
TEST(BranchTreeTTest, DerivedTreeAnswersThroughTheBase)
{
    struct FirstChildTree : BranchStringTree {
        explicit FirstChildTree(bool* deleted) : BranchStringTree(new BranchStringNode()), m_deleted(deleted) {}
        ~FirstChildTree() override { *m_deleted = true; }
        bool isEmpty() const override { return true; }
        BranchStringNode* getChild(const BranchStringNode* node, std::size_t) const override
        {
            return BranchStringTree::getChild(node, 0);
        }
        bool* m_deleted;
    };
    bool deleted = false;
    BranchStringTree* tree = new FirstChildTree(&deleted);
    BranchStringNode* only = branchTreeAddChild(tree->getRoot());
    EXPECT_TRUE(tree->isEmpty());
    EXPECT_EQ(tree->getChild(tree->getRoot(), 5), only);
    delete tree;
    EXPECT_TRUE(deleted);
}

} // namespace
