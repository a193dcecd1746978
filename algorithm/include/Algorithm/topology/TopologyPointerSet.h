// A set of entity pointers for membership tests on large batches (the nodes
// or arcs leaving a topology's lists, the faces a writer has given out):
// open addressing with linear probing in one table, so that filling it costs
// no allocation per member, unlike a node-based hash set. The table doubles
// when it would be more than half full. Null is never a member.
// TopologyPointerMap is the same table with a value kept per entity (by
// default a number: an entity's place in a list of the caller's).

#pragma once

#include <Algorithm/index/HugePages.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

// The first slot of a pointer in a table of size slots (a power of two).
inline std::size_t topologyPointerSlot(const void* item, std::size_t size)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item)) >> 4;
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20) & (size - 1);
}

// The size (a power of two) a table of size slots doubles to so that count
// entries leave it at most half full.
inline std::size_t topologyPointerTableSize(std::size_t size, std::size_t count)
{
    while (size < 2 * count)
        size *= 2;
    return size;
}

template <class T>
class TopologyPointerSet {
public:
    // Room for count members with the table at most half full.
    explicit TopologyPointerSet(std::size_t count = 0)
    {
        m_slots.assign(topologyPointerTableSize(16, count), nullptr);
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

    // Room for count members with the table at most half full, made in one
    // step.
    void reserve(std::size_t count)
    {
        const std::size_t size = topologyPointerTableSize(m_slots.size(), count);
        if (size > m_slots.size())
            rehash(size);
    }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    // The slot a search for the entity starts at, to be loaded ahead of
    // the search (nothing is read here).
    const void* homeSlot(const T* item) const { return &m_slots[slotOf(item)]; }

private:
    void grow() { rehash(2 * m_slots.size()); }

    // The new table is written from end to end at once: a large one takes
    // huge pages (a run of cuts sizes its tables for a hundred thousand
    // entries or more).
    void rehash(std::size_t size)
    {
        std::vector<const T*> old;
        old.reserve(size);
        HugePages::adviseRoom(old);
        old.assign(size, nullptr);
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

    std::size_t slotOf(const T* item) const { return topologyPointerSlot(item, m_slots.size()); }

    std::vector<const T*> m_slots;
    std::size_t m_count = 0;
};

template <class T, class Value = std::size_t>
class TopologyPointerMap {
public:
    TopologyPointerMap() { m_slots.assign(kSmall, Slot{nullptr, Value()}); }

    // The value kept for the entity; null when it has none.
    Value* find(const T* item)
    {
        if (item == nullptr)
            return nullptr;
        Slot& slot = m_slots[slotOf(item)];
        return slot.item == item ? &slot.value : nullptr;
    }
    const Value* find(const T* item) const
    {
        if (item == nullptr)
            return nullptr;
        const Slot& slot = m_slots[slotOf(item)];
        return slot.item == item ? &slot.value : nullptr;
    }

    // The slot a search for the entity starts at, to be loaded ahead of
    // the search (nothing is read here).
    const void* homeSlot(const T* item) const { return &m_slots[topologyPointerSlot(item, m_slots.size())]; }

    // Keeps value for the entity (null is never kept), replacing what it had.
    void set(const T* item, Value value)
    {
        if (item == nullptr)
            return;
        Slot& slot = m_slots[slotOf(item)];
        if (slot.item == item) {
            slot.value = value;
            return;
        }
        if (2 * (m_count + 1) > m_slots.size()) {
            grow();
            m_slots[slotOf(item)] = Slot{item, value};
        } else {
            slot = Slot{item, value};
        }
        ++m_count;
    }

    // Forgets the entity's value; 1 when it had one, else 0. The entries
    // after it in its run move back so that every run stays unbroken.
    std::size_t erase(const T* item)
    {
        if (item == nullptr || m_count == 0)
            return 0;
        std::size_t hole = slotOf(item);
        if (m_slots[hole].item != item)
            return 0;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t next = (hole + 1) & mask; m_slots[next].item != nullptr; next = (next + 1) & mask) {
            const std::size_t home = topologyPointerSlot(m_slots[next].item, m_slots.size());
            // The entry may fill the hole only when its home is not in the
            // cyclic stretch (hole, next].
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot{nullptr, Value()};
        --m_count;
        return 1;
    }

    // Room for count entities with the table at most half full, made in one
    // step.
    void reserve(std::size_t count)
    {
        const std::size_t size = topologyPointerTableSize(m_slots.size(), count);
        if (size > m_slots.size())
            rehash(size);
    }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    // Empties the map; a large table goes back to the smallest.
    void clear()
    {
        if (m_slots.size() > kSmall)
            std::vector<Slot>(kSmall, Slot{nullptr, Value()}).swap(m_slots);
        else
            m_slots.assign(kSmall, Slot{nullptr, Value()});
        m_count = 0;
    }

private:
    static constexpr std::size_t kSmall = 16;

    struct Slot {
        const T* item;
        Value value;
    };

    // The slot holding the entity, or the free slot where it would go.
    std::size_t slotOf(const T* item) const
    {
        std::size_t slot = topologyPointerSlot(item, m_slots.size());
        while (m_slots[slot].item != nullptr && m_slots[slot].item != item)
            slot = (slot + 1) & (m_slots.size() - 1);
        return slot;
    }

    void grow() { rehash(2 * m_slots.size()); }

    // Written from end to end at once, as the set's (huge pages when large).
    void rehash(std::size_t size)
    {
        std::vector<Slot> old;
        old.reserve(size);
        HugePages::adviseRoom(old);
        old.assign(size, Slot{nullptr, Value()});
        old.swap(m_slots);
        for (const Slot& each : old)
            if (each.item != nullptr)
                m_slots[slotOf(each.item)] = each;
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

} // namespace Algorithm
} // namespace Vel
