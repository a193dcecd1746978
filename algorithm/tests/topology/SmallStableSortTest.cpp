#include "topology/SmallStableSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

namespace {

struct Serialed {
    std::uint64_t serial;
    std::uint64_t getSerial() const { return serial; }
};

} // namespace

// Sorting by serial keeps the first entry of each serial in serial order,
// as a stable sort followed by dropping repeats does: for lists short and
// long (sorted in radix passes), with serials spread over a few digits or
// over the whole width, with the same entry repeated and with distinct
// entries that share a serial.
TEST(SmallStableSortTest, SortUniqueBySerialKeepsTheFirstOfEachSerialInOrder)
{
    using Vel::Algorithm::TopologySort::kRadixLimit;
    using Vel::Algorithm::TopologySort::sortUniqueBySerial;
    std::mt19937_64 random(11);
    const struct {
        const char* name;
        std::uint64_t base;
        std::uint64_t span;
    } spreads[] = {
        {"one digit", 5, 1500},
        {"two digits", 1u << 20, 3000000},
        {"three digits", 77, std::uint64_t(1) << 32},
        {"whole width", 0, ~std::uint64_t(0)},
        {"top of the range", ~std::uint64_t(0) - 100000, 100000},
    };
    const std::size_t lengths[] = {0, 1, 40, kRadixLimit - 1, kRadixLimit, 3000};
    for (const auto& spread : spreads) {
        for (const std::size_t length : lengths) {
            SCOPED_TRACE(testing::Message() << spread.name << ", " << length << " entries");
            std::vector<Serialed> pool(length + 1);
            for (Serialed& entry : pool)
                entry.serial = spread.base + (spread.span == ~std::uint64_t(0) ? random() : random() % (spread.span + 1));
            std::vector<const Serialed*> list;
            for (std::size_t i = 0; i < length; ++i) {
                // Every fifth entry again, and now and then a distinct
                // entry with the serial of the one before it.
                list.push_back(&pool[i]);
                if (i % 5 == 0)
                    list.push_back(&pool[random() % (i + 1)]);
                if (i % 7 == 3)
                    pool[i + 1].serial = pool[i].serial;
            }
            std::vector<const Serialed*> want = list;
            std::stable_sort(want.begin(), want.end(),
                             [](const Serialed* a, const Serialed* b) { return a->serial < b->serial; });
            want.erase(std::unique(want.begin(), want.end(),
                                   [](const Serialed* a, const Serialed* b) { return a->serial == b->serial; }),
                       want.end());
            sortUniqueBySerial(list);
            EXPECT_EQ(list, want);
        }
    }
}
