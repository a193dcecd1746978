/*
 * Checks MemoryRTree on a handful of entries and on a grid large enough to build a deep tree.
 * Entries pair an envelope with an opaque pointer that is compared but never followed. Trees are
 * made by create() and go back through destroy(), mostly by way of a smart pointer.
 */
#include <GraphicsKit/Index/MemoryRTree.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using Vel::Geometries::Envelope;
using Vel::GraphicsKit::MemoryRTree;

namespace {

struct MemoryRTreeRelease {
    void operator()(MemoryRTree* index) const { MemoryRTree::destroy(index); }
};
using MemoryRTreePtr = std::unique_ptr<MemoryRTree, MemoryRTreeRelease>;

void* memoryRTreePayload(std::size_t i)
{
    // The added 1 keeps payload 0 from being a null pointer.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(i + 1));
}

// A grid of n x n unit boxes, payload i for box i (row by row).
MemoryRTreePtr memoryRTreeGrid(int n)
{
    MemoryRTreePtr index(MemoryRTree::create());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            index->insert(Envelope(x * 2.0, y * 2.0, x * 2.0 + 1, y * 2.0 + 1),
                          memoryRTreePayload(static_cast<std::size_t>(y * n + x)));
    return index;
}

} // namespace

TEST(MemoryRTreeTest, SearchRemoveAndClear)
{
    MemoryRTree::destroy(nullptr);
    MemoryRTreePtr index(MemoryRTree::create());
    int a = 0, b = 0;
    index->insert(Envelope(0, 0, 1, 1), &a);
    index->insert(Envelope(5, 5, 6, 6), &a);
    index->insert(Envelope(0, 0, 6, 6), &b);
    // Filled beforehand to show that search replaces old contents: a leftover would give b twice.
    std::vector<void*> found{&b};
    // Touching at a corner counts.
    EXPECT_TRUE(index->search(Envelope(1, 1, 2, 2), found));
    std::sort(found.begin(), found.end());
    std::vector<void*> expected{&a, &b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, found);
    // One payload entered twice is met twice.
    EXPECT_TRUE(index->search(Envelope(-1, -1, 7, 7), found));
    EXPECT_EQ(2, std::count(found.begin(), found.end(), &a));
    // A small tree finds the payload wherever the rectangle is.
    index->remove(Envelope(100, 100, 101, 101), &b);
    index->search(Envelope(-1, -1, 7, 7), found);
    EXPECT_EQ(0, std::count(found.begin(), found.end(), &b));
    // A default envelope covers no area, so even the huge window below must not meet the entry.
    index->insert(Envelope(), &b);
    index->search(Envelope(-1e300, -1e300, 1e300, 1e300), found);
    EXPECT_EQ(0, std::count(found.begin(), found.end(), &b));
    index->clear();
    // A search that finds nothing must also empty the list.
    found.push_back(&a);
    EXPECT_FALSE(index->search(Envelope(-1, -1, 7, 7), found));
    EXPECT_TRUE(found.empty());
    // The tree has to be usable again after clear().
    index->insert(Envelope(0, 0, 1, 1), &a);
    EXPECT_TRUE(index->search(Envelope(0, 0, 1, 1), found));
}

TEST(MemoryRTreeTest, DeepTreesRemoveOnlyThroughOverlappingNodes)
{
    const int n = 12;
    MemoryRTreePtr index = memoryRTreeGrid(n);
    // Entry 67 is row 5, column 7, so its box starts at (7 * 2, 5 * 2) = (14, 10).
    const std::size_t target = 5 * n + 7;
    const Envelope box(14, 10, 15, 11);
    std::vector<void*> found;
    // A far rectangle does not reach the entry in a deep tree.
    index->remove(Envelope(-50, -50, -49, -49), memoryRTreePayload(target));
    index->search(box, found);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(memoryRTreePayload(target), found[0]);
    index->remove(box, memoryRTreePayload(target));
    EXPECT_FALSE(index->search(box, found));
    // Removing many leaves every other entry findable.
    for (std::size_t i = 0; i < static_cast<std::size_t>(n * n); i += 3)
        if (i != target) {
            // Rebuilds the box from the index: i % n is the column and i / n the row. In a deep
            // tree the rectangle has to lead to the entry.
            const double x = static_cast<double>(i % n) * 2, y = static_cast<double>(i / n) * 2;
            index->remove(Envelope(x, y, x + 1, y + 1), memoryRTreePayload(i));
        }
    index->search(Envelope(-1, -1, 2.0 * n, 2.0 * n), found);
    // Of 144 entries, 48 have an index divisible by 3 and the target went earlier, which leaves
    // 95. The last term would correct for a target counted twice; 67 is not divisible by 3, so it
    // adds 0.
    EXPECT_EQ(static_cast<std::size_t>(n * n - (n * n + 2) / 3 - 1 + (target % 3 == 0 ? 1 : 0)), found.size());
}
