#include "topology/SmallStableSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

using Vel::Algorithm::TopologySort::kInsertionLimit;
using Vel::Algorithm::TopologySort::stableSort;

// The sort must give std::stable_sort's order, ties in their order of
// arrival, on short lists (sorted in place) and on long ones (handed on),
// in both directions of comparison.
TEST(SmallStableSortTest, OrdersAsStdStableSort)
{
    std::mt19937 random(7);
    const long lengths[] = {0, 1, 2, 3, 7, 8, 17, kInsertionLimit, kInsertionLimit + 1, 200};
    for (long length : lengths) {
        for (int keys : {1, 3, 1000}) {
            std::vector<std::pair<int, int> > items;
            for (long i = 0; i < length; ++i)
                items.emplace_back(static_cast<int>(random() % keys), static_cast<int>(i));
            for (bool ascending : {true, false}) {
                const auto less = [ascending](const std::pair<int, int>& a, const std::pair<int, int>& b) {
                    return ascending ? a.first < b.first : a.first > b.first;
                };
                std::vector<std::pair<int, int> > got = items;
                std::vector<std::pair<int, int> > want = items;
                stableSort(got.begin(), got.end(), less);
                std::stable_sort(want.begin(), want.end(), less);
                EXPECT_EQ(got, want) << "length " << length << ", keys " << keys << ", ascending " << ascending;
            }
        }
    }
}
