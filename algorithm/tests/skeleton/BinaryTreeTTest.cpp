#include <Algorithm/skeleton/BinaryTreeT.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace Vel {
namespace Algorithm {
namespace {

// A record payload, as the search trees of the skeleton extractor use.
struct Record {
    std::uint64_t index = 0;
    double area = 0.0;
};

typedef BinaryTreeT<Record> RecordTree;
typedef RecordTree::Node RecordNode;

RecordNode* child(RecordNode* parent, std::uint64_t index, bool right)
{
    Record record;
    record.index = index;
    RecordNode* node = new RecordNode(record, parent);
    (right ? parent->right : parent->left) = node;
    return node;
}

TEST(BinaryTreeTTest, SubtreeRemovalKeepsTheOnlyChildOnTheLeft)
{
    RecordTree tree(new RecordNode(Record()));
    EXPECT_FALSE(tree.isEmpty());
    RecordNode* a = child(tree.root, 1, false);
    RecordNode* b = child(tree.root, 2, true);
    child(a, 3, false);
    EXPECT_EQ(tree.getLeftChild(tree.root), a);
    EXPECT_EQ(tree.getRightChild(tree.root), b);

    RecordTree::removeChild(tree.root, true);
    EXPECT_EQ(tree.root->left, b);
    EXPECT_EQ(tree.root->right, nullptr);

    RecordNode* c = child(b, 4, false);
    RecordTree::destroySubtree(c);
    EXPECT_EQ(b->left, nullptr);
    RecordTree::detachFromParent(b);
    EXPECT_EQ(tree.root->left, nullptr);
    EXPECT_EQ(b->parent, nullptr);
    RecordTree::destroySubtree(b);

    RecordTree empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.getLeftChild(nullptr), nullptr);
}

// Exists for the sanitizer build above all: a recursive destructor would
// overflow the stack on these chains, and a node left behind shows as a
// leak. Held by value and through the deleting destructor alike.
TEST(BinaryTreeTTest, DeepTreesAreFreedWithoutRecursion)
{
    const std::uint64_t depth = 200000;
    {
        RecordTree chain(new RecordNode(Record()));
        RecordNode* node = chain.root;
        for (std::uint64_t i = 1; i < depth; ++i)
            node = child(node, i, false);
        EXPECT_EQ(node->value.index, depth - 1);
        EXPECT_EQ(chain.getLeftChild(node), nullptr);
    }
    RecordTree* owned = new RecordTree(new RecordNode(Record()));
    RecordNode* node = owned->root;
    for (std::uint64_t i = 1; i < depth; ++i)
        node = child(node, i, false);
    EXPECT_EQ(node->parent->value.index, depth - 2);
    delete owned;
}

} // namespace
} // namespace Algorithm
} // namespace Vel
