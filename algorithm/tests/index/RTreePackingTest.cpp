#include "index/RTreePacking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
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

// Branches handed over in entry order are put in curve order where they
// stand: the tree is the one packed from the leaves copied out in the
// order the curve gives (same nodes, so every search answers in the same
// order), whatever the cycles of the permutation; the list is used up.
TEST(RTreePacking, BranchesPackAsTheLeavesInCurveOrder)
{
    for (const std::size_t count : {0u, 1u, 2u, 7u, 9u, 500u, 1500u, 5000u}) {
        SCOPED_TRACE(count);
        std::mt19937 random(static_cast<unsigned>(count));
        std::vector<RTreeRect> rects;
        std::vector<SegmentBoxIndex::Box> boxes;
        std::vector<RTree<std::uint64_t>::Branch> branches;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = static_cast<double>(random() % 10000) / 10.0;
            const double y = static_cast<double>(random() % 10000) / 10.0;
            const double w = static_cast<double>(random() % 50) / 10.0;
            rects.push_back(RTreeRect{{x, y}, {x + w, y + w / 2}});
            boxes.push_back(SegmentBoxIndex::Box{x, y, x + w, y + w / 2});
            RTree<std::uint64_t>::Branch branch;
            branch.m_rect = rects.back();
            branch.m_data = i;
            branches.push_back(branch);
        }
        const std::vector<std::uint64_t> order = SegmentBoxIndex::hilbertOrder(boxes);
        std::vector<RTreeRect> orderedRects;
        std::vector<std::uint64_t> orderedIds;
        for (std::uint64_t k : order) {
            orderedRects.push_back(rects[k]);
            orderedIds.push_back(k);
        }
        RTree<std::uint64_t> expected;
        expected.bulkLoadInOrder(orderedRects, orderedIds);
        RTree<std::uint64_t> tree;
        RTreePacking::loadBranches(tree, branches);
        EXPECT_TRUE(branches.empty());
        for (int q = 0; q < 200; ++q) {
            const double x = static_cast<double>(random() % 10000) / 10.0;
            const double y = static_cast<double>(random() % 10000) / 10.0;
            const double lo[2] = {x, y};
            const double hi[2] = {x + 40, y + 40};
            ASSERT_EQ(expected.searchRect(lo, hi), tree.searchRect(lo, hi)) << "query " << q;
        }
    }
}

namespace {

// The tree's file form: every node with its level, its branches' rectangles
// and its leaves' ids, in tree order.
std::vector<unsigned char> savedBytes(const RTree<std::uint64_t>& tree)
{
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return {};
    EXPECT_TRUE(tree.save(file));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(file)));
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

} // namespace

// The leaves of a tree made one by one as its nodes take them, in the
// curve order read from a box source, give the tree packed from the listed
// branches: the same nodes on every level (the upper ones made as the
// level below fills them), with the same leaves in the same order, so
// every search answers in the same order. A tree that held entries before
// is replaced.
TEST(RTreePacking, LeavesMadeOnDemandPackAsTheListedBranches)
{
    struct Case {
        std::size_t count;
        double spread; // 0: every box at one point
    };
    const Case cases[] = {{0, 1000},   {1, 1000},   {8, 1000},    {9, 1000},    {65, 1000},
                          {500, 0},    {577, 1000}, {1023, 1000}, {5000, 1000}, {5000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::mt19937 random(static_cast<unsigned>(c.count + 17));
        std::vector<RTreeRect> rects;
        std::vector<RTree<std::uint64_t>::Branch> branches;
        for (std::size_t i = 0; i < c.count; ++i) {
            const double x = c.spread * static_cast<double>(random() % 10000) / 10000.0;
            const double y = c.spread * static_cast<double>(random() % 10000) / 10000.0;
            const double w = static_cast<double>(random() % 50) / 10.0;
            rects.push_back(RTreeRect{{x, y}, {x + w, y + w / 2}});
            RTree<std::uint64_t>::Branch branch;
            branch.m_rect = rects.back();
            branch.m_data = i;
            branches.push_back(branch);
        }
        RTree<std::uint64_t> expected;
        RTreePacking::loadBranches(expected, branches);

        const std::vector<std::uint64_t> order = SegmentBoxIndex::hilbertOrder(
            rects.size(),
            [](const void* context, const std::uint32_t* ids, std::size_t n, SegmentBoxIndex::Box* out) {
                const RTreeRect* all = static_cast<const RTreeRect*>(context);
                for (std::size_t k = 0; k < n; ++k) {
                    const RTreeRect& r = all[ids[k]];
                    out[k] = SegmentBoxIndex::Box{r.m_min[0], r.m_min[1], r.m_max[0], r.m_max[1]};
                }
            },
            rects.data());
        RTree<std::uint64_t> tree;
        const double a[2] = {-50, -50};
        tree.insertRect(a, a, 999999);
        tree.bulkLoadInOrder(order.size(), [&](std::size_t k) {
            RTree<std::uint64_t>::Branch branch;
            branch.m_rect = rects[order[k]];
            branch.m_data = order[k];
            return branch;
        });
        EXPECT_EQ(savedBytes(expected), savedBytes(tree));
        const double lo[2] = {-1e9, -1e9};
        const double hi[2] = {1e9, 1e9};
        ASSERT_EQ(expected.searchRect(lo, hi), tree.searchRect(lo, hi));
        for (int q = 0; q < 200; ++q) {
            const double x = c.spread * static_cast<double>(random() % 10000) / 10000.0;
            const double y = c.spread * static_cast<double>(random() % 10000) / 10000.0;
            const double qlo[2] = {x, y};
            const double qhi[2] = {x + c.spread / 25 + 1, y + c.spread / 25 + 1};
            ASSERT_EQ(expected.searchRect(qlo, qhi), tree.searchRect(qlo, qhi)) << "query " << q;
        }
    }
}

// A tree packed again takes the nodes of the tree it replaces: it must come
// out as the same packing made in a new tree, whether the old tree had more
// nodes than the new one needs, fewer, as many, or held nothing, and
// searches must still reach every entry afterwards, edits included.
TEST(RTreePacking, TreePackedAgainIsTheFreshPacking)
{
    const auto pack = [](RTree<std::uint64_t>& tree, std::size_t count, std::size_t seed) {
        tree.bulkLoadInOrder(count, [seed](std::size_t k) {
            const double x = static_cast<double>((k * 7 + seed) % 97);
            const double y = static_cast<double>((k * 13 + seed) % 89);
            RTree<std::uint64_t>::Branch branch;
            branch.m_rect = RTreeRect{{x, y}, {x + static_cast<double>(k % 3), y + 1}};
            branch.m_data = k;
            return branch;
        });
    };
    // Each count packs the tree over the one before.
    const std::size_t counts[] = {3000, 65, 0, 9, 9, 5000, 1, 64, 4000};
    RTree<std::uint64_t> repacked;
    for (std::size_t step = 0; step < sizeof counts / sizeof counts[0]; ++step) {
        const std::size_t count = counts[step];
        SCOPED_TRACE(count);
        pack(repacked, count, step);
        RTree<std::uint64_t> fresh;
        pack(fresh, count, step);
        EXPECT_EQ(savedBytes(repacked), savedBytes(fresh));
        const double lo[2] = {-1e9, -1e9};
        const double hi[2] = {1e9, 1e9};
        std::vector<std::uint64_t> all = repacked.searchRect(lo, hi);
        std::sort(all.begin(), all.end());
        ASSERT_EQ(all.size(), count);
        for (std::size_t k = 0; k < count; ++k)
            ASSERT_EQ(all[k], k);
        const double a[2] = {200, 200};
        repacked.insertRect(a, a, 777777);
        EXPECT_EQ(repacked.searchRect(a, a), std::vector<std::uint64_t>{777777});
    }
}

namespace {

// A packed tree with its node fills read out: every node, the root aside,
// holds MINNODES to most branches.
struct FillTree : RTree<std::uint64_t> {
    void checkFills(const Node* node, int most, bool root) const
    {
        if (!root) {
            EXPECT_GE(node->m_count, static_cast<int>(MINNODES));
            EXPECT_LE(node->m_count, most);
        }
        if (node->isInternal())
            for (int i = 0; i < node->m_count; ++i)
                checkFills(node->m_branch[i].m_child, most, false);
    }
    void checkFills(int most) const { checkFills(m_rootNode, most, true); }
};

} // namespace

// Packed with room left in its nodes, the tree holds the same entries,
// answers every search with the same entries as the full packing, and no
// node holds more branches than asked or fewer than a node may.
TEST(RTreePacking, PackedWithRoomAnswersAsTheFullPacking)
{
    for (const int perNode : {5, 6, 7}) {
        for (const std::size_t count : {0u, 1u, 5u, 7u, 9u, 13u, 25u, 500u, 4999u}) {
            SCOPED_TRACE(::testing::Message() << perNode << " per node, " << count << " entries");
            std::mt19937 random(static_cast<unsigned>(count * 7 + static_cast<std::size_t>(perNode)));
            std::vector<RTree<std::uint64_t>::Branch> branches;
            for (std::size_t i = 0; i < count; ++i) {
                const double x = static_cast<double>(random() % 10000) / 10.0;
                const double y = static_cast<double>(random() % 10000) / 10.0;
                RTree<std::uint64_t>::Branch branch;
                branch.m_rect = RTreeRect{{x, y}, {x + 3, y + 2}};
                branch.m_data = i;
                branches.push_back(branch);
            }
            std::vector<RTree<std::uint64_t>::Branch> copy(branches);
            RTree<std::uint64_t> full;
            RTreePacking::loadBranches(full, copy);
            FillTree tree;
            RTreePacking::loadBranches(tree, branches, perNode);
            tree.checkFills(perNode);
            for (int q = 0; q < 100; ++q) {
                const double x = static_cast<double>(random() % 10000) / 10.0;
                const double y = static_cast<double>(random() % 10000) / 10.0;
                const double lo[2] = {x, y};
                const double hi[2] = {x + 60, y + 60};
                std::vector<std::uint64_t> expected = full.searchRect(lo, hi);
                std::vector<std::uint64_t> found = tree.searchRect(lo, hi);
                std::sort(expected.begin(), expected.end());
                std::sort(found.begin(), found.end());
                ASSERT_EQ(expected, found) << "query " << q;
            }
            const double lo[2] = {-1e9, -1e9};
            const double hi[2] = {1e9, 1e9};
            EXPECT_EQ(tree.searchRect(lo, hi).size(), count);
        }
    }
}
