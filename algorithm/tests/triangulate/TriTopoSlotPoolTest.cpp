// The slot pool of the triangle topology: a reservation is met by a run of
// blocks made as they are reached, so the slots handed out must stay apart
// across the blocks' bounds, be told as the pool's from their addresses, and
// the pool must go on handing out slots past what was reserved.

#include "triangulate/TriTopoSlotPool.h"

#include "triangulate/RecycledBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

struct PoolCase {
    std::size_t objectSize;
    std::size_t reserved;
    std::size_t made;
};

class TriTopoSlotPoolReserve : public ::testing::TestWithParam<PoolCase> {};

TEST_P(TriTopoSlotPoolReserve, SlotsStayApartAndAreHeld)
{
    const PoolCase c = GetParam();
    TriTopoSlotPool* pool = new TriTopoSlotPool(c.objectSize);
    pool->reserve(c.reserved);
    std::vector<char*> slots;
    for (std::size_t i = 0; i < c.made; ++i) {
        char* slot = static_cast<char*>(pool->allocate());
        ASSERT_EQ(TriTopoSlotPool::poolOf(slot), pool);
        // Every byte written: an overlap with another slot or a header
        // shows in the check below.
        std::fill(slot, slot + c.objectSize, static_cast<char>(i));
        slots.push_back(slot);
    }
    EXPECT_EQ(pool->live(), c.made);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        ASSERT_EQ(TriTopoSlotPool::poolOf(slots[i]), pool) << i;
        ASSERT_EQ(slots[i][0], static_cast<char>(i)) << i;
        ASSERT_EQ(slots[i][c.objectSize - 1], static_cast<char>(i)) << i;
    }
    std::vector<char*> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i)
        ASSERT_GE(sorted[i] - sorted[i - 1], static_cast<std::ptrdiff_t>(c.objectSize + sizeof(void*)));

    // Told by address, in the order made and backwards.
    std::size_t nonNull = 0;
    EXPECT_EQ(pool->countHeld(slots.data(), slots.size(), nonNull), c.made);
    EXPECT_EQ(nonNull, c.made);
    std::size_t hint = 0;
    for (std::size_t i = slots.size(); i-- > 0;)
        ASSERT_TRUE(pool->holds(slots[i], hint)) << i;
    int outside = 0;
    EXPECT_FALSE(pool->holds(&outside + 1, hint));

    // A slot given back is taken again before any new one.
    if (!slots.empty()) {
        TriTopoSlotPool::release(slots.back());
        EXPECT_EQ(pool->allocate(), slots.back());
    }
    pool->discardAll();
    EXPECT_EQ(pool->live(), 0u);
    TriTopoSlotPool::detach(pool);
    EXPECT_EQ(pool, nullptr);
}

// Blocks a triangulation left are the first blocks of a large reservation,
// the last kept first; the slots in them stay apart and are the pool's; a
// pool growing by small blocks leaves them kept.
TEST(TriTopoSlotPoolTest, LargeReservationsTakeKeptBlocksFirst)
{
    releaseRecycledBlocks();
    void* const first = newRecycledBlock();
    void* const second = newRecycledBlock();
    keepRecycledBlock(first);
    keepRecycledBlock(second);

    TriTopoSlotPool* small = new TriTopoSlotPool(56);
    TriTopoSlotPool::release(small->allocate());
    TriTopoSlotPool::detach(small);

    constexpr std::size_t kObject = 88;
    constexpr std::size_t kSlot = kObject + sizeof(void*);
    const std::size_t perBlock = kRecycledBlockBytes / kSlot;
    TriTopoSlotPool* pool = new TriTopoSlotPool(kObject);
    pool->reserve(3 * perBlock);
    std::vector<char*> slots;
    for (std::size_t i = 0; i < 3 * perBlock; ++i) {
        char* made = static_cast<char*>(pool->allocate());
        std::fill(made, made + kObject, static_cast<char>(i));
        slots.push_back(made);
    }
    EXPECT_EQ(takeRecycledBlock(), nullptr);
    EXPECT_EQ(slots[0] - sizeof(void*), second);
    EXPECT_EQ(slots[perBlock] - sizeof(void*), first);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        ASSERT_EQ(TriTopoSlotPool::poolOf(slots[i]), pool) << i;
        ASSERT_EQ(slots[i][0], static_cast<char>(i)) << i;
        ASSERT_EQ(slots[i][kObject - 1], static_cast<char>(i)) << i;
    }
    // The kept blocks go with the pool's own.
    pool->discardAll();
    TriTopoSlotPool::detach(pool);
}

// Node, triangle and arc sizes; reservations within one block, across many
// blocks, made in full, in part, and exceeded.
INSTANTIATE_TEST_SUITE_P(Reservations, TriTopoSlotPoolReserve,
                         ::testing::Values(PoolCase{120, 10, 10}, PoolCase{88, 0, 5000},
                                           PoolCase{56, 50000, 50000}, PoolCase{120, 30000, 12345},
                                           PoolCase{88, 20000, 45000}, PoolCase{56, 1, 70000}));

} // namespace
} // namespace Algorithm
} // namespace Vel
