// The split's pair and end tables keep their slots as words of five or six
// bytes end to end. Writing a word must replace it whole and leave every
// other word as it was: the word before and after it share its eight-byte
// reads and writes, and the last word reads into the spare bytes.

#include "topology/Topology/SplitPairCounts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Vel::Algorithm::SplitPackedWords;

namespace {

template <unsigned kBytes>
void checkWords(std::size_t n)
{
    const std::uint64_t mask = (std::uint64_t(1) << (8 * kBytes)) - 1;
    SplitPackedWords<kBytes> words;
    words.assign(n);
    ASSERT_EQ(words.size(), n);
    std::vector<std::uint64_t> expected(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(words.get(i), 0u) << i;
    // Every byte of every word set, then words made smaller again, then a
    // value wider than a word (only its own bytes are kept), in an order
    // that writes each word after and before its neighbours.
    for (std::size_t i = 0; i < n; ++i) {
        words.set(i, mask);
        expected[i] = mask;
    }
    for (std::size_t i = n; i-- > 0;) {
        if (i % 3 == 0) {
            words.set(i, 0x0102030405060708ULL & (mask >> 8));
            expected[i] = 0x0102030405060708ULL & (mask >> 8);
        } else if (i % 3 == 1) {
            words.set(i, 1);
            expected[i] = 1;
        } else {
            words.set(i, ~std::uint64_t(0) - i);
            expected[i] = (~std::uint64_t(0) - i) & mask;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(words.get(i), expected[i]) << "word " << i << " of " << n;

    // A table made again holds zeros; a swap takes the words along.
    SplitPackedWords<kBytes> other;
    other.assign(n);
    other.swap(words);
    ASSERT_EQ(other.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(other.get(i), expected[i]) << i;
        EXPECT_EQ(words.get(i), 0u) << i;
    }
}

} // namespace

TEST(SplitPackedWords, EachWordIsWrittenWholeAndAlone)
{
    for (std::size_t n : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(8), std::size_t(17)}) {
        checkWords<5>(n);
        checkWords<6>(n);
        checkWords<1>(n);
        checkWords<7>(n);
    }
    SplitPackedWords<6> none;
    none.assign(0);
    EXPECT_TRUE(none.empty());
}

namespace {

std::uint64_t wordValue(std::size_t i, std::uint64_t mask)
{
    return ((i + 1) * 0x9E3779B97F4A7C15ULL) & mask;
}

} // namespace

// The table keeps its own room: words appended past the room reserved (on
// the heap and, for a large table, in mapped blocks) move with it whole; a
// table made again in room it had holds zeros, not the old words; a moved
// table takes its words and leaves none behind.
TEST(SplitPackedWords, RoomReusedOrGrownKeepsOnlyTheWordsWritten)
{
    const std::uint64_t mask = (std::uint64_t(1) << 40) - 1;
    struct Case {
        std::size_t reserved;
        std::size_t appended;
    };
    // Up to a table of 5 MB, which grows from heap room into mapped blocks.
    const Case cases[] = {{0, 1}, {0, 100}, {10, 10}, {10, 11}, {1000, 3}, {0, std::size_t(1) << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reserved " << c.reserved << ", appended " << c.appended);
        SplitPackedWords<5> words;
        words.reserve(c.reserved);
        for (std::size_t i = 0; i < c.appended; ++i)
            words.push_back(wordValue(i, mask));
        ASSERT_EQ(words.size(), c.appended);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < c.appended; ++i)
            wrong += words.get(i) != wordValue(i, mask);
        EXPECT_EQ(wrong, 0u);

        SplitPackedWords<5> moved(std::move(words));
        EXPECT_TRUE(words.empty());
        ASSERT_EQ(moved.size(), c.appended);
        EXPECT_EQ(moved.get(c.appended - 1), wordValue(c.appended - 1, mask));

        // Made again in the room it has, then in more room than it has.
        for (std::size_t n : {c.appended, 2 * c.appended + 1}) {
            moved.assign(n);
            ASSERT_EQ(moved.size(), n);
            std::size_t nonZero = 0;
            for (std::size_t i = 0; i < n; ++i)
                nonZero += moved.get(i) != 0;
            EXPECT_EQ(nonZero, 0u) << n;
        }
        moved.push_back(mask);
        EXPECT_EQ(moved.get(moved.size() - 1), mask);
        EXPECT_EQ(moved.get(moved.size() - 2), 0u);

        SplitPackedWords<5> target;
        target.assign(3);
        target = std::move(moved);
        EXPECT_EQ(target.size(), 2 * c.appended + 2);
        EXPECT_EQ(target.get(target.size() - 1), mask);
        target.release();
        EXPECT_TRUE(target.empty());
        target.push_back(7);
        EXPECT_EQ(target.get(0), 7u);
    }
}

// Pages handed back before a word leave that word and every later one as
// they were, in a heap block (nothing is handed back) and in mapped ones,
// from word 0 on and in steps that end inside a page or inside a word.
TEST(SplitPackedWords, PagesDroppedBeforeAWordKeepTheWordsFromIt)
{
    const std::uint64_t mask = (std::uint64_t(1) << 40) - 1;
    for (const std::size_t n : {std::size_t(1000), std::size_t(3) << 20}) {
        SCOPED_TRACE(testing::Message() << n << " words");
        SplitPackedWords<5> words;
        words.assign(n);
        for (std::size_t i = 0; i < n; ++i)
            words.set(i, wordValue(i, mask));
        std::size_t from = 0;
        for (const std::size_t at : {std::size_t(0), std::size_t(819), std::size_t(1000), n / 3 + 1, n - 1, n}) {
            from = words.dropPagesBefore(from, at);
            std::size_t wrong = 0;
            for (std::size_t i = at; i < n; ++i)
                wrong += words.get(i) != wordValue(i, mask);
            EXPECT_EQ(wrong, 0u) << "dropped before " << at;
        }
    }
}
