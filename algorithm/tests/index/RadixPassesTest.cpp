#include <Algorithm/index/RadixPasses.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

using Vel::Algorithm::radixPasses;
using Vel::Algorithm::radixPassesUpTo;

namespace {

// Items are (key, position): a stable sort by the digits passed over keeps
// equal digits in position order, which the position shows.
using Item = std::pair<std::uint64_t, std::size_t>;

std::vector<Item> sortedByPasses(const std::vector<Item>& items, std::initializer_list<unsigned> shifts)
{
    std::vector<Item> from(items);
    std::vector<Item> to(items.size());
    const Item* sorted = radixPasses(from.data(), to.data(), from.size(), shifts,
                                     [](const Item& item) { return item.first; });
    return std::vector<Item>(sorted, sorted + items.size());
}

std::vector<Item> stableSorted(std::vector<Item> items, std::uint64_t mask)
{
    std::stable_sort(items.begin(), items.end(),
                     [mask](const Item& a, const Item& b) { return (a.first & mask) < (b.first & mask); });
    return items;
}

} // namespace

// Every number of passes (those counted by a fixed routine and the others)
// gives the stable order of the digits it covers: keys with many ties, some
// digits shared by every key (a pass skipped), some differing only above
// the digits sorted (left in position order).
TEST(RadixPassesTest, EveryPassCountSortsStablyByItsDigits)
{
    std::mt19937_64 random(7);
    std::vector<Item> items;
    for (std::size_t i = 0; i < 5000; ++i) {
        // Few distinct low digits, random high ones, bits 22-32 the same.
        const std::uint64_t key = (random() % 37) | ((random() % 5) << 11) | (std::uint64_t(0x155) << 22) |
            ((random() >> 40) << 33);
        items.push_back(Item(key, i));
    }
    const std::uint64_t d1 = (std::uint64_t(1) << 11) - 1;
    const std::uint64_t d2 = (std::uint64_t(1) << 22) - 1;
    const std::uint64_t d3 = (std::uint64_t(1) << 33) - 1;
    const std::uint64_t d4 = (std::uint64_t(1) << 44) - 1;
    const std::uint64_t d5 = (std::uint64_t(1) << 55) - 1;
    EXPECT_EQ(sortedByPasses(items, {0u}), stableSorted(items, d1));
    EXPECT_EQ(sortedByPasses(items, {0u, 11u}), stableSorted(items, d2));
    EXPECT_EQ(sortedByPasses(items, {0u, 11u, 22u}), stableSorted(items, d3));
    EXPECT_EQ(sortedByPasses(items, {0u, 11u, 22u, 33u}), stableSorted(items, d4));
    EXPECT_EQ(sortedByPasses(items, {0u, 11u, 22u, 33u, 44u}), stableSorted(items, d5));
    EXPECT_EQ(sortedByPasses(items, {0u, 11u, 22u, 33u, 44u, 55u}), stableSorted(items, ~std::uint64_t(0)));
    // Passes over the upper digits only, as the curve order sorts its keys.
    EXPECT_EQ(sortedByPasses(items, {33u, 44u, 55u}), stableSorted(items, ~d3));
}

// The item put in place of each sorted item, by the last pass that moves
// them or over the items where no pass moves them: every item put exactly
// once, in the sorted order, whichever passes are skipped (the last one
// given, all of them, every other one) and whichever buffer holds the
// result.
TEST(RadixPassesTest, EachSortedItemIsPutOnce)
{
    std::mt19937_64 random(3);
    std::vector<Item> items;
    for (std::size_t i = 0; i < 3000; ++i) {
        // Digits 0 and 2 random, digit 1 and bits 33-63 the same for all.
        const std::uint64_t key = (random() % 2048) | (std::uint64_t(0x2A) << 11) | ((random() % 300) << 22) |
            (std::uint64_t(5) << 33);
        items.push_back(Item(key, i));
    }
    const auto put = [](const Item& item) { return Item(item.first, item.second * 7 + 1); };
    const std::uint64_t all = ~std::uint64_t(0);
    const std::uint64_t d1 = (std::uint64_t(1) << 11) - 1;
    const std::uint64_t d2 = (std::uint64_t(1) << 22) - 1;
    const std::uint64_t d3 = (std::uint64_t(1) << 33) - 1;
    const std::uint64_t d4 = (std::uint64_t(1) << 44) - 1;
    const struct {
        std::initializer_list<unsigned> shifts;
        std::uint64_t mask;
    } cases[] = {
        {{0u}, d1},                           // one pass, moving
        {{11u}, 0},                           // one pass, skipped
        {{33u, 44u, 55u}, 0},                 // every pass skipped
        {{0u, 11u, 22u}, d3},                 // the middle pass skipped
        {{22u, 33u}, d4 & ~d2},               // the last pass skipped, one moving
        {{0u, 11u, 22u, 33u, 44u}, all},      // the last two skipped, two moving
        {{0u, 11u, 22u, 33u, 44u, 55u}, all}, // four of six skipped
    };
    for (const auto& c : cases) {
        std::vector<Item> from(items);
        std::vector<Item> to(items.size());
        const Item* sorted = radixPasses(from.data(), to.data(), from.size(), c.shifts,
                                         [](const Item& item) { return item.first; }, put);
        std::vector<Item> expected = stableSorted(items, c.mask);
        for (Item& item : expected)
            item = put(item);
        EXPECT_EQ(std::vector<Item>(sorted, sorted + items.size()), expected) << *c.shifts.begin() << ", "
                                                                              << c.shifts.size() << " passes";
    }
}

// The passes chosen for the greatest key sort every key up to it: at each
// boundary between two numbers of passes, keys spread over the whole span
// (the greatest among them, each with ties) come out as a stable sort of
// the whole keys gives them.
TEST(RadixPassesTest, PassesUpToTheGreatestKeySortWholeKeys)
{
    const std::uint64_t spans[] = {
        0,
        (std::uint64_t(1) << 11) - 1,
        std::uint64_t(1) << 11,
        (std::uint64_t(1) << 22) - 1,
        std::uint64_t(1) << 22,
        (std::uint64_t(1) << 33) - 1,
        std::uint64_t(1) << 33,
        ~std::uint64_t(0),
    };
    std::mt19937_64 random(11);
    for (const std::uint64_t most : spans) {
        std::vector<Item> items;
        for (std::size_t i = 0; i < 3000; ++i) {
            // Every fourth key the greatest, the others spread below it.
            const std::uint64_t below = most == ~std::uint64_t(0) ? random() : random() % (most + 1);
            items.push_back(Item(i % 4 == 0 ? most : below, i));
        }
        std::vector<Item> from(items);
        std::vector<Item> to(items.size());
        const Item* sorted = radixPassesUpTo(from.data(), to.data(), from.size(), most,
                                             [](const Item& item) { return item.first; });
        EXPECT_EQ(std::vector<Item>(sorted, sorted + items.size()), stableSorted(items, ~std::uint64_t(0)))
            << "greatest key " << most;
    }
}
