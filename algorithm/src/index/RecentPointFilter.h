#pragma once

// A filter that tells whether a point was seen lately, by exact equality of
// both coordinates (0.0 and -0.0 alike, as ExactPointTable matches them).
// It remembers the last point of each of its slots only: a point seen long
// ago, or pushed out by another of its slot, passes again. It suits work
// that is harmless to repeat and whose repeats come close together, at a
// fixed size however many points pass: an intersection run snaps each
// point it finds once per sighting here, and the points of a mosaic's run
// (millions of them, each found a few times by neighbouring segments)
// took a set of every one of them, the largest table of the run, where
// the slots of this filter catch nearly every repeat.

#include "index/ExactPointTable.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Vel {
namespace Algorithm {

class RecentPointFilter {
public:
    // 2^slotBits slots, taken when the first point passes.
    explicit RecentPointFilter(unsigned slotBits = kDefaultSlotBits) : m_mask((std::size_t(1) << slotBits) - 1) {}

    // Forgets every point and frees the slots.
    void clear() { std::vector<Slot>().swap(m_slots); }

    // False when the point is finite and was seen lately (it is
    // remembered again); true when it passes, and is then remembered. A
    // point that is not finite never passes, nor is remembered.
    bool pass(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        if (m_slots.empty())
            m_slots.assign(m_mask + 1, Slot{std::numeric_limits<double>::quiet_NaN(), 0.0});
        Slot& slot = m_slots[ExactPointTable::hash(x, y) & m_mask];
        if (slot.x == x && slot.y == y)
            return false;
        slot = Slot{x, y};
        return true;
    }

private:
    // 16,384 slots (256 KB): a mosaic's run of 5 million segments snaps
    // 1 % more often than with a slot per point.
    static constexpr unsigned kDefaultSlotBits = 14;
    struct Slot {
        double x;
        double y;
    };
    std::size_t m_mask;
    std::vector<Slot> m_slots;
};

} // namespace Algorithm
} // namespace Vel
