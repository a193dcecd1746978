#pragma once

// The slot of each key of an intersection run, where keys are numbered slot
// by slot (every slot holding at least one key): the 64 keys of a block
// span at most 64 slots, so each block keeps the slot of its first key and
// each key a byte, how many slots past that one its own lies. A little over
// a byte a key instead of the four of a plain table, for a look-up of two
// reads and an add (the blocks' slots a sixty-fourth of the keys, which
// stay in cache).

#include "index/LargeTableAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class KeySlotTable {
public:
    void clear()
    {
        m_blockSlots.clear();
        m_offsets.clear();
    }
    void reserve(std::size_t keys)
    {
        m_blockSlots.reserve((keys + kBlock - 1) / kBlock);
        m_offsets.reserve(keys);
    }
    // Appends the next key, of the slot of the key before it or of the next
    // slot.
    void push_back(std::uint32_t slot)
    {
        if (m_offsets.size() % kBlock == 0)
            m_blockSlots.push_back(slot);
        m_offsets.push_back(static_cast<std::uint8_t>(slot - m_blockSlots.back()));
    }
    std::size_t size() const { return m_offsets.size(); }
    std::uint32_t operator[](std::size_t key) const { return m_blockSlots[key / kBlock] + m_offsets[key]; }

private:
    static constexpr std::size_t kBlock = 64;

    std::vector<std::uint32_t> m_blockSlots;
    // Read at random keys by the pair tests: a large table lies in huge
    // pages.
    std::vector<std::uint8_t, LargeTableAllocator<std::uint8_t> > m_offsets;
};

} // namespace Algorithm
} // namespace Vel
