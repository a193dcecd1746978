#ifndef VEL_REFINEKERNEL_ROADARCLENGTHS_H
#define VEL_REFINEKERNEL_ROADARCLENGTHS_H

// The length cache of the road classes (arc to line length), filled for
// every arc of a topology at the start of a pass and then looked up only.
// One open-addressed table with linear probing, kept at most half full:
// a country's network holds millions of arcs, and a node-based hash map
// spent one allocation per arc to fill and one free per arc to empty.
//
// Keyed by the arc's address, as a lookup always was: an arc made after
// the fill at the address of one deleted since finds the deleted one's
// length, and the passes' results were recorded with that answer.

#include <Algorithm/topology/TopologyPointerSet.h>

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {

class RoadArcLengths {
public:
    RoadArcLengths() = default;
    // An arc listed twice keeps its first length, as a map's list would.
    RoadArcLengths(std::initializer_list<std::pair<const Algorithm::TopoArc*, double>> entries)
    {
        reserve(entries.size());
        for (const auto& entry : entries)
            if (entry.first != nullptr && lengthOf(entry.first) == nullptr)
                (*this)[entry.first] = entry.second;
    }

    // The arc's length; null when the cache holds none for it (or for null).
    const double* lengthOf(const Algorithm::TopoArc* arc) const
    {
        if (arc == nullptr || m_count == 0)
            return nullptr;
        const Slot& slot = m_slots[slotOf(arc)];
        return slot.arc == arc ? &slot.length : nullptr;
    }

    // The arc's length, 0 for an arc not held before. Null is never held:
    // its length is a scratch value no lookup finds.
    double& operator[](const Algorithm::TopoArc* arc)
    {
        if (arc == nullptr) {
            m_scratch = 0.0;
            return m_scratch;
        }
        if (m_slots.empty())
            m_slots.assign(kSmall, Slot{nullptr, 0.0});
        std::size_t at = slotOf(arc);
        if (m_slots[at].arc == arc)
            return m_slots[at].length;
        if (2 * (m_count + 1) > m_slots.size()) {
            rehash(2 * m_slots.size());
            at = slotOf(arc);
        }
        m_slots[at] = Slot{arc, 0.0};
        ++m_count;
        return m_slots[at].length;
    }

    // Forgets the arc's length; 1 when it had one, else 0. The slots after
    // it in its run move back so that every run stays unbroken.
    std::size_t erase(const Algorithm::TopoArc* arc)
    {
        if (arc == nullptr || m_count == 0)
            return 0;
        std::size_t hole = slotOf(arc);
        if (m_slots[hole].arc != arc)
            return 0;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t next = (hole + 1) & mask; m_slots[next].arc != nullptr; next = (next + 1) & mask) {
            const std::size_t home = Algorithm::topologyPointerSlot(m_slots[next].arc, m_slots.size());
            // The entry may fill the hole only when its home is not in the
            // cyclic stretch (hole, next].
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot{nullptr, 0.0};
        --m_count;
        return 1;
    }

    // Room for count lengths with the table at most half full, made in one
    // step.
    void reserve(std::size_t count)
    {
        const std::size_t size = Algorithm::topologyPointerTableSize(m_slots.empty() ? kSmall : m_slots.size(), count);
        if (size > m_slots.size())
            rehash(size);
    }

    // Empties the cache and gives its table back.
    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_count = 0;
    }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

private:
    static constexpr std::size_t kSmall = 16;

    struct Slot {
        const Algorithm::TopoArc* arc;
        double length;
    };

    // The slot holding the arc, or the free slot where it would go.
    std::size_t slotOf(const Algorithm::TopoArc* arc) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t slot = Algorithm::topologyPointerSlot(arc, m_slots.size());
        while (m_slots[slot].arc != nullptr && m_slots[slot].arc != arc)
            slot = (slot + 1) & mask;
        return slot;
    }

    void rehash(std::size_t size)
    {
        std::vector<Slot> old(size, Slot{nullptr, 0.0});
        old.swap(m_slots);
        for (const Slot& each : old)
            if (each.arc != nullptr)
                m_slots[slotOf(each.arc)] = each;
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    double m_scratch = 0.0;
};

} // namespace RefineKernel
} // namespace Vel

#endif
