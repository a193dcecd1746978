#include "index/SplitPointTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

using Vel::Algorithm::SplitPointTable;

namespace {

std::vector<std::pair<double, double>> listOf(const SplitPointTable& table, std::uint64_t key)
{
    std::vector<std::pair<double, double>> out;
    for (std::uint64_t entry = table.first(key); entry != SplitPointTable::kNone; entry = table.next(entry))
        out.emplace_back(table.x(entry), table.y(entry));
    return out;
}

} // namespace

// The pool grows in blocks of growing size; lists are chained through it.
// Points arriving for interleaved keys put each list's links across many
// block boundaries, and a repeated point is found wherever its list runs.
TEST(SplitPointTable, ListsKeepArrivalOrderAcrossBlocks)
{
    const std::uint64_t keys = 7;
    const int perKey = 1500;
    SplitPointTable table;
    table.reset(keys + 1);
    std::vector<std::vector<std::pair<double, double>>> expected(keys);
    for (int i = 0; i < perKey; ++i)
        for (std::uint64_t key = 0; key < keys; ++key) {
            const double x = static_cast<double>(i);
            const double y = static_cast<double>(key) + 0.5;
            ASSERT_TRUE(table.add(key, x, y));
            expected[key].emplace_back(x, y);
        }
    EXPECT_EQ(table.size(), keys * perKey);
    // Every point again, early and late in its list: nothing is added.
    for (std::uint64_t key = 0; key < keys; ++key)
        for (int i : {0, 255, 256, 511, 512, perKey - 1})
            EXPECT_FALSE(table.add(key, static_cast<double>(i), static_cast<double>(key) + 0.5));
    EXPECT_EQ(table.size(), keys * perKey);
    for (std::uint64_t key = 0; key < keys; ++key)
        EXPECT_EQ(listOf(table, key), expected[key]) << "key " << key;
    EXPECT_TRUE(table.empty(keys));
    EXPECT_TRUE(table.anyIn(keys - 1, keys + 1));
    EXPECT_FALSE(table.anyIn(keys, keys + 1));

    // A reset table starts from the first block again.
    table.reset(2);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_TRUE(table.empty(0) && table.empty(1));
    EXPECT_TRUE(table.add(1, 3, 4));
    EXPECT_TRUE(table.add(1, 3, 5));
    EXPECT_FALSE(table.add(1, 3, 4));
    EXPECT_EQ(listOf(table, 1), (std::vector<std::pair<double, double>>{{3, 4}, {3, 5}}));
}
