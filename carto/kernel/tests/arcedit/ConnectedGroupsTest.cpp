// Joining overlapping sets into connected groups: the components, their
// order of creation, and merges that keep the earlier group's place.

#include <CartoKernel/arcedit/ConnectedGroups.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

using Vel::CartoKernel::collectConnectedGroups;
using Vel::CartoKernel::groupOverlappingSets;

typedef std::set<int> IntSet;
typedef std::map<int, IntSet> SetMap;

TEST(ConnectedGroupsTest, ComponentsInOrderOfCreation)
{
    struct Case {
        const char* what;
        SetMap input;
        std::vector<IntSet> groups;
    };
    const Case cases[] = {
        {"a chain A-B-C is one group although A misses C", {{1, {1, 2}}, {2, {2, 3}}, {3, {3, 4}}}, {{1, 2, 3, 4}}},
        {"an isolated set is a group of its own", {{1, {1, 2}}, {3, {3}}, {4, {2, 4}}}, {{1, 2, 4}, {3}}},
        {"a later set bridges two groups", {{1, {1, 2}}, {2, {3, 4}}, {3, {2, 3}}}, {{1, 2, 3, 4}}},
        {"keys are not members", {{5, {7, 8}}, {6, {9}}, {9, {8}}}, {{7, 8}, {9}}},
        // Groups 0 and 2 merge into group 0, which keeps its place before
        // group 1; the merged-away group leaves no gap.
        {"a merge keeps the earlier group's place",
         {{1, {10}}, {2, {20}}, {3, {30}}, {4, {30, 10}}, {5, {40}}},
         {{10, 30}, {20}, {40}}},
        {"three groups merge into the first", {{1, {1}}, {2, {2}}, {3, {3}}, {4, {3, 2, 1}}}, {{1, 2, 3}}},
        {"empty input", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<IntSet> groups;
        groupOverlappingSets(c.input, groups);
        EXPECT_EQ(groups, c.groups);
    }
}

TEST(ConnectedGroupsTest, AppendsAfterExistingGroupsUnderBothNames)
{
    const SetMap input = {{1, {1, 2}}, {2, {5}}, {3, {2, 6}}};
    std::vector<IntSet> first(1, IntSet{99});
    std::vector<IntSet> second(1, IntSet{99});
    groupOverlappingSets(input, first);
    collectConnectedGroups(input, second);
    const std::vector<IntSet> expected = {{99}, {1, 2, 6}, {5}};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
}

TEST(ConnectedGroupsTest, FollowsTheComparatorsOfKeysAndMembers)
{
    // Keys visited in descending order create the groups in that order, and
    // members are ordered by the sets' own comparator.
    typedef std::set<int, std::greater<int> > DescendingSet;
    std::map<int, DescendingSet, std::greater<int> > input;
    input[1] = DescendingSet{1, 2};
    input[5] = DescendingSet{5};
    input[3] = DescendingSet{2, 3};
    std::vector<DescendingSet> groups;
    collectConnectedGroups(input, groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(std::vector<int>(groups[0].begin(), groups[0].end()), std::vector<int>({5}));
    EXPECT_EQ(std::vector<int>(groups[1].begin(), groups[1].end()), std::vector<int>({3, 2, 1}));
}

// Random sets against a union-find over their members: the same components,
// ordered by the first entry (in key order) that reaches each.
TEST(ConnectedGroupsTest, MatchesUnionFindOnRandomSets)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const int items = 400;
        std::uniform_int_distribution<int> item(0, items - 1);
        std::uniform_int_distribution<int> size(1, 3);
        SetMap input;
        for (int key = 0; key < 300; ++key) {
            IntSet set;
            for (int i = size(random); i > 0; --i)
                set.insert(item(random));
            input[key] = set;
        }

        std::vector<int> parent(items);
        std::iota(parent.begin(), parent.end(), 0);
        std::function<int(int)> find = [&](int x) { return parent[x] == x ? x : parent[x] = find(parent[x]); };
        for (const auto& entry : input)
            for (int member : entry.second)
                parent[find(member)] = find(*entry.second.begin());
        std::map<int, IntSet> byRoot;
        std::vector<int> rootOrder;
        for (const auto& entry : input) {
            const int root = find(*entry.second.begin());
            if (byRoot.count(root) == 0)
                rootOrder.push_back(root);
            byRoot[root].insert(entry.second.begin(), entry.second.end());
        }
        std::vector<IntSet> expected;
        for (int root : rootOrder)
            expected.push_back(byRoot[root]);

        std::vector<IntSet> groups;
        groupOverlappingSets(input, groups);
        ASSERT_EQ(groups, expected) << "round " << round;
    }
}

} // namespace
