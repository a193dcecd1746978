#include "index/LargeTableAllocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

using Vel::Algorithm::LargeTableAllocator;
namespace LargeTableBlocks = Vel::Algorithm::LargeTableBlocks;

namespace {

const std::size_t kMapped = LargeTableBlocks::kMappedBytes;
const std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

unsigned char patternAt(std::size_t block, std::size_t i)
{
    return static_cast<unsigned char>((i * 131 + block * 17) >> 3);
}

} // namespace

// Blocks on both sides of the mapping threshold, alive together: every
// byte up to the last one of each is theirs alone (a mapping cut short at
// its end, or two blocks sharing pages, would fault or mix the patterns),
// and the mapped ones start on a huge page.
TEST(LargeTableAllocator, GivesWholeSeparateBlocksOnBothSidesOfTheMappingThreshold)
{
    const std::size_t sizes[] = {1, kMapped - 1, kMapped, kMapped + 1, kMapped + 4097, 3 * kMapped + 5};
    const std::size_t count = sizeof(sizes) / sizeof(sizes[0]);
    LargeTableAllocator<unsigned char> allocator;
    unsigned char* blocks[count];
    for (std::size_t b = 0; b < count; ++b) {
        blocks[b] = allocator.allocate(sizes[b]);
        ASSERT_NE(blocks[b], nullptr);
        if (sizes[b] >= kMapped) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[b]) % kHugePage, 0u) << sizes[b];
        }
        for (std::size_t i = 0; i < sizes[b]; ++i)
            blocks[b][i] = patternAt(b, i);
    }
    for (std::size_t b = 0; b < count; ++b) {
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < sizes[b]; ++i)
            wrong += blocks[b][i] != patternAt(b, i);
        EXPECT_EQ(wrong, 0u) << sizes[b];
    }
    for (std::size_t b = 0; b < count; ++b)
        allocator.deallocate(blocks[b], sizes[b]);
    // A block mapped after the others were unmapped is whole again.
    unsigned char* again = allocator.allocate(kMapped + 1);
    again[0] = 1;
    again[kMapped] = 2;
    EXPECT_EQ(again[0] + again[kMapped], 3);
    allocator.deallocate(again, kMapped + 1);
}

// A table that grows from the heap into mapped blocks, and from one mapped
// block into a larger one, keeps every word; a copy and a swap move words
// between blocks of either kind.
TEST(LargeTableAllocator, KeepsTheWordsOfATableGrowingAcrossTheThreshold)
{
    typedef std::vector<std::uint64_t, LargeTableAllocator<std::uint64_t> > Table;
    const std::size_t words = 3 * kMapped / sizeof(std::uint64_t);
    Table table;
    for (std::size_t i = 0; i < words; ++i)
        table.push_back(i * 0x9E3779B97F4A7C15ULL);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < words; ++i)
        wrong += table[i] != i * 0x9E3779B97F4A7C15ULL;
    EXPECT_EQ(wrong, 0u);

    Table small(16, 7);
    const Table copy(table);
    small.swap(table);
    ASSERT_EQ(table.size(), 16u);
    EXPECT_EQ(table[15], 7u);
    ASSERT_EQ(small.size(), words);
    EXPECT_EQ(small.back(), copy.back());
    EXPECT_TRUE(small == copy);
    Table().swap(small);
    EXPECT_TRUE(small.empty());
}
