#include <Algorithm/topology/TopologyPointerSet.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <unordered_map>
#include <vector>

using Vel::Algorithm::TopologyPointerMap;

namespace {

struct Item {
    int value;
};

} // namespace

// Random sets, finds and clears over enough items to grow the table many
// times answer as a node-based map does; null is never kept.
TEST(TopologyPointerMap, AnswersAsAnUnorderedMapThroughGrowthAndClears)
{
    std::vector<Item> items(5000);
    std::mt19937 random(7);
    TopologyPointerMap<Item> map;
    std::unordered_map<const Item*, std::size_t> expected;
    for (int step = 0; step < 60000; ++step) {
        const Item* item = &items[random() % items.size()];
        switch (random() % 7) {
        case 0:
        case 1:
        case 2: {
            const std::size_t value = random();
            map.set(item, value);
            expected[item] = value;
            break;
        }
        case 6:
            if (random() % 500 == 0) {
                map.clear();
                expected.clear();
                break;
            }
            // Room taken ahead rebuilds the table with what it holds.
            if (random() % 500 == 0) {
                map.reserve(random() % 8000);
                break;
            }
            [[fallthrough]];
        default: {
            const std::size_t* found = map.find(item);
            const auto want = expected.find(item);
            ASSERT_EQ(found != nullptr, want != expected.end()) << "step " << step;
            if (found != nullptr) {
                ASSERT_EQ(*found, want->second) << "step " << step;
            }
        }
        }
        ASSERT_EQ(map.size(), expected.size()) << "step " << step;
    }
    map.set(nullptr, 3);
    EXPECT_EQ(map.find(nullptr), nullptr);
    EXPECT_EQ(map.size(), expected.size());
}

// Room taken ahead, on an empty set and on one holding members, keeps
// every member and admits no other.
TEST(TopologyPointerSet, ReserveKeepsTheMembers)
{
    std::vector<Item> items(3000);
    Vel::Algorithm::TopologyPointerSet<Item> set;
    set.reserve(10);
    for (std::size_t i = 0; i < items.size(); i += 2)
        EXPECT_TRUE(set.insert(&items[i]));
    set.reserve(20000);
    EXPECT_EQ(items.size() / 2, set.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(i % 2 == 0, set.contains(&items[i])) << i;
    EXPECT_FALSE(set.insert(&items[0]));
    EXPECT_TRUE(set.insert(&items[1]));
}
