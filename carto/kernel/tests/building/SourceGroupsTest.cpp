// Growing groups of source indices: which group receives a set, that
// groups a set bridges are joined at the receiver's position, and that
// every source lands in exactly one group.

#include "building/SourceGroups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Vel::CartoKernel::SourceGroups;
typedef std::vector<std::vector<std::uint64_t>> Lists;

TEST(SourceGroupsTest, JoinsGroupsThatShareASource)
{
    const SourceGroups::Receiver earliest = SourceGroups::Receiver::kEarliestGroup;
    const SourceGroups::Receiver lowest = SourceGroups::Receiver::kGroupOfLowestSource;
    struct Case {
        const char* name;
        Lists sets;
        SourceGroups::Receiver receiver;
        Lists groups;                       // sources of each group, in order
        std::vector<std::vector<std::size_t>> tags; // sets of each group
    };
    const Case cases[] = {
        {"a chain grows one group", {{0, 1}, {1, 2}}, lowest, {{0, 1, 2}}, {{0, 1}}},
        {"a later set bridges two groups", {{0, 1}, {2, 3}, {1, 2}}, lowest, {{0, 1, 2, 3}}, {{0, 1, 2}}},
        {"disjoint sets stay apart", {{4, 5}, {0, 1}}, earliest, {{4, 5}, {0, 1}}, {{0}, {1}}},
        // {2, 5} bridges the first and the third group. The group of its
        // lowest member (the third) receives and the joined group takes
        // the third's place ...
        {"lowest member's group receives", {{5, 6}, {8, 9}, {1, 2}, {2, 5}}, lowest, {{8, 9}, {1, 2, 5, 6}},
         {{1}, {0, 2, 3}}},
        // ... or the earliest group receives and keeps its place.
        {"earliest group receives", {{5, 6}, {8, 9}, {1, 2}, {2, 5}}, earliest, {{1, 2, 5, 6}, {8, 9}},
         {{0, 2, 3}, {1}}},
        {"three groups at once", {{0}, {3}, {6}, {7, 8}, {0, 3, 6, 8}}, earliest, {{0, 3, 6, 7, 8}},
         {{0, 1, 2, 3, 4}}},
    };
    for (const Case& c : cases) {
        SourceGroups groups(10);
        for (std::size_t k = 0; k < c.sets.size(); ++k)
            groups.join(c.sets[k], c.receiver, k);
        const std::vector<SourceGroups::Group> out = groups.groups();
        ASSERT_EQ(c.groups.size(), out.size()) << c.name;
        for (std::size_t g = 0; g < out.size(); ++g) {
            EXPECT_EQ(c.groups[g], out[g].sources) << c.name << " group " << g;
            EXPECT_EQ(c.tags[g], out[g].tags) << c.name << " group " << g;
        }
    }
}

TEST(SourceGroupsTest, EverySourceInExactlyOneGroupAlongALongChain)
{
    // Pairs joined out of order along a chain of 200: one group in the end.
    const std::size_t n = 200;
    SourceGroups groups(n);
    std::size_t tag = 0;
    for (std::size_t start : {0u, 1u})
        for (std::size_t k = start; k + 1 < n; k += 2)
            groups.join({k, k + 1}, SourceGroups::Receiver::kGroupOfLowestSource, tag++);
    const std::vector<SourceGroups::Group> out = groups.groups();
    ASSERT_EQ(1u, out.size());
    ASSERT_EQ(n, out[0].sources.size());
    for (std::size_t k = 0; k < n; ++k)
        EXPECT_EQ(k, out[0].sources[k]);
    EXPECT_EQ(tag, out[0].tags.size());
}

} // namespace
