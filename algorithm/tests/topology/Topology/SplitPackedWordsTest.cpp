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
