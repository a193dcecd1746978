#include "index/RTreePacking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Vel::Algorithm;

TEST(RTreePacking, LoadedTreeHoldsEveryEntryAndStaysEditable)
{
    for (const std::size_t count : {0u, 1u, 8u, 9u, 64u, 65u, 3000u}) {
        std::vector<RTreeRect> rects;
        std::vector<std::uint64_t> ids;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = static_cast<double>(i % 50);
            const double y = static_cast<double>(i / 50);
            rects.push_back(RTreeRect{{x, y}, {x + 1, y}});
            ids.push_back(i);
        }
        RTree<std::uint64_t> tree;
        const double a[2] = {100, 100};
        tree.insertRect(a, a, 999999); // replaced by the load
        ASSERT_TRUE(RTreePacking::load(tree, rects, ids));
        const double lo[2] = {-1e9, -1e9};
        const double hi[2] = {1e9, 1e9};
        std::vector<std::uint64_t> all = tree.searchRect(lo, hi);
        std::sort(all.begin(), all.end());
        ASSERT_EQ(all, ids);
        for (std::size_t i = 0; i < count; i += 7) {
            const std::vector<std::uint64_t> hits = tree.searchRect(rects[i].m_min, rects[i].m_max);
            EXPECT_NE(std::find(hits.begin(), hits.end(), i), hits.end());
        }
        // Removing and inserting afterwards work on the packed nodes.
        for (std::size_t i = 0; i < count; i += 2)
            tree.removeRect(rects[i].m_min, rects[i].m_max, i);
        tree.insertRect(a, a, 123456);
        std::vector<std::uint64_t> left = tree.searchRect(lo, hi);
        EXPECT_EQ(left.size(), count / 2 + 1);
    }
}
