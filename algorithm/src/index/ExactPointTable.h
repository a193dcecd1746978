#pragma once

// A hash table from points, matched by exact equality of both coordinates,
// to non-null pointers. Open addressing in one flat array: a lookup touches
// one or two cache lines, which matters when millions of split points look
// for their nodes. Coordinates that are not finite are never stored.

#include "index/LargeTableAllocator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Vel {
namespace Algorithm {

class ExactPointTable {
public:
    void clear();
    void reserve(std::size_t count);
    std::size_t size() const { return m_count; }

    // The value stored for the point, or null.
    void* find(double x, double y) const;
    // Asks for the cache line where a search for the point starts: a run
    // of look-ups known in advance then waits for memory once, not once
    // for each of them.
    void prefetch(double x, double y) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash(x, y) & (m_slots.size() - 1)], 0, 3);
    }
    // Stores the value (not null) unless the point is there already or not
    // finite; true when it was stored.
    bool insert(double x, double y, void* value);

    // The hash of a point: 0.0 and -0.0 hash alike. Also for the tables that
    // match points the same way but keep them elsewhere. Inline: the node
    // look-ups of a split hash every split point, in their own loops.
    static std::uint64_t hash(double x, double y) { return mix(bitsOf(x) ^ mix(bitsOf(y) + 0x9E3779B97F4A7C15ull)); }

private:
    static std::uint64_t bitsOf(double value)
    {
        // 0.0 and -0.0 are equal points: hash them alike.
        if (value == 0.0)
            value = 0.0;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    // The finaliser of splitmix64: coordinates on a grid have long runs of
    // zero bits, and every bit must reach the slot index.
    static std::uint64_t mix(std::uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    struct Slot {
        double x;
        double y;
        void* value; // null: the slot is free
    };

    static bool fits(std::size_t count, std::size_t capacity);
    void grow();

    // Probed at random: a large table lies in huge pages.
    typedef std::vector<Slot, LargeTableAllocator<Slot> > Slots;
    Slots m_slots;
    std::size_t m_count = 0;
};

} // namespace Algorithm
} // namespace Vel
