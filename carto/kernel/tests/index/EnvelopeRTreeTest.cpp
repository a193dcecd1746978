#include <CartoKernel/index/EnvelopeRTree.h>

#include <Geometries/Envelope.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <memory>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::EnvelopeRTree;
using Geometries::Envelope;

struct IndexRelease {
    void operator()(EnvelopeRTree* index) const { EnvelopeRTree::destroy(index); }
};
typedef std::unique_ptr<EnvelopeRTree, IndexRelease> IndexPtr;

std::vector<int> asVector(const EnvelopeRTree::IdList& list)
{
    return std::vector<int>(list.begin(), list.end());
}

std::vector<std::vector<int> > asGroups(const EnvelopeRTree::GroupList& groups)
{
    std::vector<std::vector<int> > out;
    for (const EnvelopeRTree::IdList& group : groups)
        out.push_back(asVector(group));
    return out;
}

TEST(EnvelopeRTree, GroupsChainsOfOverlappingEnvelopes)
{
    IndexPtr index(EnvelopeRTree::create());
    EnvelopeRTree::GroupList groups;
    index->searchOverlayGroup(groups);
    EXPECT_TRUE(groups.empty());
    EXPECT_FALSE(index->isOverlay());

    // 0 meets 1, 1 touches 2, 0 misses 2; 3 is alone. Inserted out of order.
    index->insert(Envelope(4, 0, 6, 2), 2);
    index->insert(Envelope(20, 20, 21, 21), 3);
    index->insert(Envelope(0, 0, 2, 2), 0);
    index->insert(Envelope(1, 1, 4, 3), 1);
    index->searchOverlayGroup(groups);
    std::vector<std::vector<int> > found = asGroups(groups);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE((found[0] == std::vector<int>{0, 1, 2} && found[1] == std::vector<int>{3}) ||
                (found[1] == std::vector<int>{0, 1, 2} && found[0] == std::vector<int>{3}));
    EXPECT_FALSE(index->isOverlay());

    // Groups are appended.
    index->searchOverlayGroup(groups);
    EXPECT_EQ(groups.size(), 4u);
}

TEST(EnvelopeRTree, OverlapTestLeavesAnItemsOwnEntriesOut)
{
    IndexPtr index(EnvelopeRTree::create());
    index->insert(Envelope(0, 0, 1, 1), 7);
    index->insert(Envelope(0, 0, 1, 1), 7);
    EXPECT_TRUE(index->isOverlay());
    index->insert(Envelope(1, 0, 2, 1), 8); // touches
    EXPECT_FALSE(index->isOverlay());
}

TEST(EnvelopeRTree, IdsAndLayers)
{
    IndexPtr index(EnvelopeRTree::create());
    const std::uint64_t big = (UINT64_C(1) << 32) + 5;
    index->insert(Envelope(0, 0, 1, 1), big);
    index->insert(Envelope(2, 0, 3, 1), 1, 10, 4);
    index->insert(Envelope(4, 0, 5, 1), 2, 11, 6);
    EnvelopeRTree::IdList out;
    EXPECT_TRUE(index->search(Envelope(0, 0, 0.5, 0.5), out));
    EXPECT_EQ(asVector(out), (std::vector<int>{5}));

    EnvelopeRTree::LayerList withoutIds;
    withoutIds.push_back(-1);
    EXPECT_TRUE(index->search(withoutIds, out));
    EXPECT_EQ(asVector(out), (std::vector<int>{5}));
    EXPECT_TRUE(index->search(6, out));
    EXPECT_EQ(asVector(out), (std::vector<int>{2}));
    EnvelopeRTree::LayerList both;
    both.push_back(6);
    both.push_back(4);
    EXPECT_TRUE(index->search(both, Envelope(0, 0, 10, 10), out));
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FALSE(index->search(4, Envelope(4, 0, 5, 1), out));

    // Grouping one layer relates only its own items.
    EnvelopeRTree::GroupList groups;
    index->searchOverlayGroup(both, groups);
    EXPECT_EQ(groups.size(), 2u);

    index->remove(Envelope(2, 0, 3, 1), 1);
    EXPECT_FALSE(index->search(Envelope(2, 0, 3, 1), out));
}

// An id inserted again after clear is tested with its new envelope, not
// with the one recorded before the clear.
TEST(EnvelopeRTree, ClearForgetsRecordedEnvelopes)
{
    IndexPtr index(EnvelopeRTree::create());
    index->insert(Envelope(0, 0, 1, 1), 7, 1, 3);
    index->insert(Envelope(0, 0, 1, 1), 8);
    EXPECT_FALSE(index->isOverlay());
    index->clear();
    EnvelopeRTree::IdList out;
    EXPECT_FALSE(index->search(3, out));

    index->insert(Envelope(10, 10, 11, 11), 7);
    index->insert(Envelope(0, 0, 1, 1), 8);
    EXPECT_TRUE(index->isOverlay());
    EnvelopeRTree::GroupList groups;
    index->searchOverlayGroup(groups);
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_FALSE(index->search(3, out)); // the old layer went too
}

// A packed load answers as clear followed by the inserts in list order:
// the same hits for every window, the same groups (their order follows the
// tree, so they are compared sorted), an id listed twice keeping its first
// envelope, and nothing left of the earlier contents.
TEST(EnvelopeRTree, BulkLoadAnswersAsInsertsInListOrder)
{
    std::mt19937 random(7u);
    std::uniform_real_distribution<double> at(0.0, 200.0);
    std::uniform_real_distribution<double> size(0.5, 6.0);
    std::vector<EnvelopeRTree::LoadItem> items;
    for (std::uint64_t id = 0; id < 600; ++id) {
        const double x = at(random), y = at(random);
        items.push_back(EnvelopeRTree::LoadItem{Envelope(x, y, x + size(random), y + size(random)), id});
    }
    // Listed again far away: grouped by its first envelope only.
    items.push_back(EnvelopeRTree::LoadItem{Envelope(1000, 1000, 1001, 1001), 3});

    IndexPtr inserted(EnvelopeRTree::create());
    for (const EnvelopeRTree::LoadItem& item : items)
        inserted->insert(item.envelope, item.id);
    IndexPtr loaded(EnvelopeRTree::create());
    loaded->insert(Envelope(0, 0, 300, 300), 9999);
    loaded->bulkLoad(items);

    const auto sorted = [](const EnvelopeRTree::IdList& list) {
        std::vector<int> out = asVector(list);
        std::sort(out.begin(), out.end());
        return out;
    };
    for (int w = 0; w < 50; ++w) {
        const double x = at(random), y = at(random);
        const Envelope window(x, y, x + 20, y + 20);
        EnvelopeRTree::IdList a, b;
        EXPECT_EQ(inserted->search(window, a), loaded->search(window, b));
        EXPECT_EQ(sorted(a), sorted(b));
    }
    EnvelopeRTree::GroupList a, b;
    inserted->searchOverlayGroup(a);
    loaded->searchOverlayGroup(b);
    std::vector<std::vector<int> > ga = asGroups(a), gb = asGroups(b);
    std::sort(ga.begin(), ga.end());
    std::sort(gb.begin(), gb.end());
    EXPECT_EQ(ga, gb);
    EXPECT_EQ(inserted->isOverlay(), loaded->isOverlay());

    loaded->bulkLoad(std::vector<EnvelopeRTree::LoadItem>());
    b.clear();
    loaded->searchOverlayGroup(b);
    EXPECT_TRUE(b.empty());
}

} // namespace
