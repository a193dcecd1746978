#include <CartoKernel/index/EnvelopeRTree.h>

#include <Geometries/Envelope.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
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

// The groups as connected components of the index's own envelope searches:
// seeded in the order a search over everything lists the items, each
// reaching what a search of a member's envelope finds among the listed
// items, members in ascending id order.
std::vector<std::vector<int> > groupsBySearches(EnvelopeRTree& index, const EnvelopeRTree::LayerList& layers,
                                                const std::map<int, Envelope>& envelopes)
{
    EnvelopeRTree::IdList all;
    index.search(layers, all);
    std::set<int> listed(all.begin(), all.end());
    std::set<int> grouped;
    std::vector<std::vector<int> > groups;
    for (int seed : all) {
        if (!grouped.insert(seed).second)
            continue;
        std::vector<int> members(1, seed), stack(1, seed);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            EnvelopeRTree::IdList found;
            index.search(envelopes.at(at), found);
            for (int other : found)
                if (listed.count(other) != 0 && grouped.insert(other).second) {
                    members.push_back(other);
                    stack.push_back(other);
                }
        }
        std::sort(members.begin(), members.end());
        groups.push_back(members);
    }
    return groups;
}

// Grouping answers as searches do, for sets whose overlap is found without
// one search per item: random sets from sparse to chained together, grids
// of envelopes that only touch (sides and corners), points and segments
// (no width or height), every item on one vertical line, one envelope over
// all the others, ids spread far apart, and one layer picked out of two.
// Each set is grouped once inserted one by one and once packed.
TEST(EnvelopeRTree, GroupsAnswerAsTheSearches)
{
    struct Case {
        const char* name;
        int count;
        double size; // upper bound of a side; 0 for touching grids
        double area;
        int shape;   // 0 boxes, 1 points and segments, 2 one vertical line, 3 one box over all
        std::uint64_t idStep; // 0 or a multiple of 2^32
        bool twoLayers;
    };
    const Case cases[] = {
        {"sparse", 800, 2.0, 400.0, 0, 0, false},
        {"chained", 800, 14.0, 200.0, 0, 0, false},
        {"touching grid", 400, 0.0, 20.0, 0, 0, false},
        {"points and segments", 600, 3.0, 40.0, 1, 0, false},
        {"one vertical line", 300, 2.0, 300.0, 2, 0, false},
        {"one box over all", 500, 1.5, 300.0, 3, 0, false},
        {"far apart ids", 500, 6.0, 200.0, 0, UINT64_C(1) << 33, false},
        {"one layer of two", 700, 8.0, 200.0, 0, 0, true},
    };
    std::mt19937 random(11u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_real_distribution<double> at(0.0, c.area);
        std::uniform_real_distribution<double> side(0.0, c.size);
        std::vector<EnvelopeRTree::LoadItem> items;
        std::vector<int> layerOf;
        std::map<int, Envelope> envelopes;
        for (int i = 0; i < c.count; ++i) {
            Envelope e;
            if (c.size == 0.0) {
                const int row = i / 20, column = i % 20;
                // Every third cell left out, so that some only meet at corners.
                if ((row + 2 * column) % 3 == 0)
                    continue;
                e = Envelope(column, row, column + 1, row + 1);
            } else {
                const double x = at(random), y = at(random), w = side(random), h = side(random);
                if (c.shape == 0 || c.shape == 3)
                    e = Envelope(x, y, x + w, y + h);
                else if (c.shape == 1) // on a unit lattice: points and level segments
                    e = Envelope(std::floor(x), std::floor(y), std::floor(x) + (i % 2 ? std::floor(w) : 0.0),
                                 std::floor(y));
                else
                    e = Envelope(5.0, y, 5.0, y + h);
                if (c.shape == 3 && i == c.count / 2)
                    e = Envelope(-1.0, -1.0, c.area + 10.0, c.area + 10.0);
            }
            // Ids in a scrambled order, moved up by multiples of the step
            // (a multiple of 2^32) when it is not 0.
            const std::uint64_t order = static_cast<std::uint64_t>(i) * 7919 % 7927;
            const std::uint64_t id = order + order * c.idStep;
            const int low = static_cast<int>(static_cast<std::uint32_t>(id));
            items.push_back(EnvelopeRTree::LoadItem{e, id});
            layerOf.push_back(c.twoLayers ? i % 2 : -1);
            envelopes[low] = e;
        }
        EnvelopeRTree::LayerList layers;
        if (c.twoLayers)
            layers.push_back(1);

        for (int packed = 0; packed < 2; ++packed) {
            SCOPED_TRACE(packed ? "packed" : "inserted");
            IndexPtr index(EnvelopeRTree::create());
            if (packed && !c.twoLayers) {
                index->bulkLoad(items);
            } else {
                for (std::size_t i = 0; i < items.size(); ++i) {
                    if (c.twoLayers)
                        index->insert(items[i].envelope, items[i].id, static_cast<int>(i), layerOf[i]);
                    else
                        index->insert(items[i].envelope, items[i].id);
                }
            }
            EnvelopeRTree::GroupList groups;
            index->searchOverlayGroup(layers, groups);
            const std::vector<std::vector<int> > expected = groupsBySearches(*index, layers, envelopes);
            EXPECT_EQ(asGroups(groups), expected);
            EXPECT_LT(expected.size(), items.size());
        }
    }
}

// An id whose entries lie apart from its recorded envelope relates one
// way only: 2's envelope finds 1's second entry, 1's envelope finds 1 and
// 3 but not 2. The fill from 1 (met first) takes 3; the fill from 2 takes
// 1 in again and, through 1's envelope, 3. An empty envelope is met by no
// search and joins no group.
TEST(EnvelopeRTree, GroupsFollowOneWayRelationsAndSkipEmptyEnvelopes)
{
    IndexPtr index(EnvelopeRTree::create());
    index->insert(Envelope(0, 0, 1, 1), 1);
    index->insert(Envelope(0.5, 0.5, 2, 2), 3);
    index->insert(Envelope(10, 10, 11, 11), 1);
    index->insert(Envelope(10.5, 10.5, 12, 12), 2);
    EnvelopeRTree::GroupList groups;
    index->searchOverlayGroup(groups);
    EXPECT_EQ(asGroups(groups), (std::vector<std::vector<int> >{{1, 3}, {1, 2, 3}}));

    IndexPtr single(EnvelopeRTree::create());
    single->insert(Envelope(0, 0, 1, 1), 1);
    single->insert(Envelope(), 5);
    single->insert(Envelope(1, 1, 2, 2), 2);
    groups.clear();
    single->searchOverlayGroup(groups);
    EXPECT_EQ(asGroups(groups), (std::vector<std::vector<int> >{{1, 2}}));
}

} // namespace
