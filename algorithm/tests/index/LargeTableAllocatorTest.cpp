#include "index/LargeTableAllocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using Vel::Algorithm::LargeTableAllocator;
namespace LargeTableBlocks = Vel::Algorithm::LargeTableBlocks;

namespace {

const std::size_t kMapped = LargeTableBlocks::kMappedBytes;
const std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

unsigned char patternAt(std::size_t block, std::size_t i)
{
    return static_cast<unsigned char>((i * 131 + block * 17) >> 3);
}

#if defined(__linux__)
// The mapping of this process that holds the address, as /proc/self/smaps
// lists it: its first and end addresses and whether it is marked for huge
// pages; false when none holds it.
struct MappingAt {
    std::uintptr_t first = 0;
    std::uintptr_t end = 0;
    bool huge = false;
};

bool mappingAt(std::uintptr_t address, MappingAt& found)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t first = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> first >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            if (inside)
                return true;
            inside = address >= first && address < end;
            if (inside) {
                found.first = first;
                found.end = end;
                found.huge = false;
            }
        } else if (inside && line.compare(0, 8, "VmFlags:") == 0) {
            found.huge = line.find(" hg") != std::string::npos;
        }
    }
    return inside;
}
#endif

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

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// Advice on a block marks exactly the whole huge-page spans inside it: not
// the spans its ends share with room around it, and nothing for a block
// below the threshold; the block's bytes stay as they were written.
TEST(LargeTableAllocator, AdvisesOnlyTheWholeHugePagesInsideABlock)
{
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(thp, modes) || modes.find("[never]") != std::string::npos)
        GTEST_SKIP() << "no transparent huge pages";
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct Case {
        std::uintptr_t offset; // from the room's start, which is on a huge page
        std::size_t bytes;
        std::uintptr_t markedFirst; // offsets; equal when nothing is marked
        std::uintptr_t markedEnd;
    };
    const Case cases[] = {
        {2 * kHugePage, kMapped, 2 * kHugePage, 2 * kHugePage + kMapped},
        {kHugePage + 100, kMapped + kHugePage - 200, 2 * kHugePage, 3 * kHugePage},
        {kHugePage + page, 2 * kMapped, 2 * kHugePage, 5 * kHugePage},
        {kHugePage, kMapped - 1, 0, 0},
    };
    for (const Case& c : cases) {
        const std::size_t roomBytes = 8 * kHugePage;
        unsigned char* room = static_cast<unsigned char*>(LargeTableBlocks::map(roomBytes));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(room) % kHugePage, 0u);
        // The room's own advice is taken off, so that what is marked
        // afterwards is the block's.
        ASSERT_EQ(madvise(room, roomBytes, MADV_NOHUGEPAGE), 0);
        unsigned char* block = room + c.offset;
        for (std::size_t i = 0; i < c.bytes; i += 4096)
            block[i] = patternAt(1, i);
        block[c.bytes - 1] = 5;
        LargeTableBlocks::adviseHugePages(block, c.bytes);

        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(room);
        MappingAt before;
        ASSERT_TRUE(mappingAt(base + c.offset, before));
        if (c.markedFirst == c.markedEnd) {
            EXPECT_FALSE(before.huge) << c.offset << " " << c.bytes;
        } else {
            MappingAt marked;
            ASSERT_TRUE(mappingAt(base + c.markedFirst, marked));
            EXPECT_TRUE(marked.huge) << c.offset << " " << c.bytes;
            EXPECT_EQ(marked.first, base + c.markedFirst) << c.offset << " " << c.bytes;
            EXPECT_EQ(marked.end, base + c.markedEnd) << c.offset << " " << c.bytes;
            if (c.markedFirst > c.offset) {
                EXPECT_FALSE(before.huge) << c.offset << " " << c.bytes;
            }
            MappingAt after;
            ASSERT_TRUE(mappingAt(base + c.markedEnd, after));
            EXPECT_FALSE(after.huge) << c.offset << " " << c.bytes;
        }
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < c.bytes; i += 4096)
            wrong += block[i] != patternAt(1, i);
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(block[c.bytes - 1], 5);
        LargeTableBlocks::unmap(room, roomBytes);
    }
}
#endif
