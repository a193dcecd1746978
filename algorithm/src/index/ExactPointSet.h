#pragma once

// A set of points matched by exact equality of both coordinates, as
// ExactPointTable matches them (0.0 and -0.0 alike), keeping only the two
// coordinates in each slot: two thirds of the room of a table that also
// keeps a value, which matters for the millions of split points an
// intersection run remembers beside its segment index. A free slot holds a
// NaN, which no point stored can be: coordinates that are not finite are
// never stored.

#include "index/ExactPointTable.h"
#include "index/LargeTableAllocator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Vel {
namespace Algorithm {

class ExactPointSet {
public:
    void clear()
    {
        Slots().swap(m_slots);
        m_count = 0;
    }

    std::size_t size() const { return m_count; }

    bool contains(double x, double y) const
    {
        if (m_slots.empty())
            return false;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = ExactPointTable::hash(x, y) & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (std::isnan(slot.x))
                return false;
            if (slot.x == x && slot.y == y)
                return true;
        }
    }

    // Stores the point unless it is there already or not finite; true when
    // it was stored.
    bool insert(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        // At most three quarters full, as ExactPointTable.
        if (4 * (m_count + 1) > 3 * m_slots.size())
            rebuild(m_slots.empty() ? 16 : 2 * m_slots.size());
        return place(x, y);
    }

private:
    struct Slot {
        double x;
        double y;
    };
    // Probed at random: a large set lies in huge pages.
    typedef std::vector<Slot, LargeTableAllocator<Slot> > Slots;

    bool place(double x, double y)
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = ExactPointTable::hash(x, y) & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (std::isnan(slot.x)) {
                slot = Slot{x, y};
                ++m_count;
                return true;
            }
            if (slot.x == x && slot.y == y)
                return false;
        }
    }

    void rebuild(std::size_t capacity)
    {
        Slots old;
        old.swap(m_slots);
        m_slots.assign(capacity, Slot{std::numeric_limits<double>::quiet_NaN(), 0.0});
        m_count = 0;
        for (const Slot& slot : old)
            if (!std::isnan(slot.x))
                place(slot.x, slot.y);
    }

    Slots m_slots;
    std::size_t m_count = 0;
};

} // namespace Algorithm
} // namespace Vel
