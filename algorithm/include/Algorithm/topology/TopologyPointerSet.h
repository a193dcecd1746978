// A set of entity pointers for membership tests on large batches (the nodes
// or arcs leaving a topology's lists, the faces a writer has given out):
// open addressing with linear probing in one table, so that filling it costs
// no allocation per member, unlike a node-based hash set. The table doubles
// when it would be more than half full. Null is never a member.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

template <class T>
class TopologyPointerSet {
public:
    // Room for count members with the table at most half full.
    explicit TopologyPointerSet(std::size_t count = 0)
    {
        std::size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        m_slots.assign(size, nullptr);
    }

    template <class Iterator>
    TopologyPointerSet(Iterator first, Iterator last, std::size_t count)
        : TopologyPointerSet(count)
    {
        for (; first != last; ++first)
            insert(*first);
    }

    // False when already a member (or null).
    bool insert(const T* item)
    {
        if (item == nullptr)
            return false;
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        for (std::size_t slot = slotOf(item);; slot = (slot + 1) & (m_slots.size() - 1)) {
            if (m_slots[slot] == item)
                return false;
            if (m_slots[slot] == nullptr) {
                m_slots[slot] = item;
                ++m_count;
                return true;
            }
        }
    }

    bool contains(const T* item) const
    {
        if (item == nullptr)
            return false;
        for (std::size_t slot = slotOf(item);; slot = (slot + 1) & (m_slots.size() - 1)) {
            if (m_slots[slot] == item)
                return true;
            if (m_slots[slot] == nullptr)
                return false;
        }
    }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

private:
    void grow()
    {
        std::vector<const T*> old(2 * m_slots.size(), nullptr);
        old.swap(m_slots);
        for (const T* item : old) {
            if (item == nullptr)
                continue;
            std::size_t slot = slotOf(item);
            while (m_slots[slot] != nullptr)
                slot = (slot + 1) & (m_slots.size() - 1);
            m_slots[slot] = item;
        }
    }

    std::size_t slotOf(const T* item) const
    {
        const std::uint64_t bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item)) >> 4;
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20) & (m_slots.size() - 1);
    }

    std::vector<const T*> m_slots;
    std::size_t m_count = 0;
};

} // namespace Algorithm
} // namespace Vel
