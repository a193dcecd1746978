#ifndef VEL_ALGORITHM_SRC_TOPOLOGYLISTSLOTS_H
#define VEL_ALGORITHM_SRC_TOPOLOGYLISTSLOTS_H

// The topology's entity lists with slot hints: each node, arc and face
// remembers the slot the topology last put it in. A hint is only trusted
// after the slot is seen to hold the entity, so a list that a caller
// reordered through an accessor costs one search (and, inside a
// ListEditScope, one renumbering) instead of a wrong removal.

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include "topology/TopologyListEdit.h"

#include <algorithm>
#include <cstddef>

namespace Vel {
namespace Algorithm {

class Topology::ListEditPause {
public:
    explicit ListEditPause(Topology& topology)
        : m_topology(topology)
        , m_depth(topology.m_listEditDepth)
    {
        // Closed up as outside a scope, without renumbering: the paused step
        // may move the lists again, and a later removal in the scope that
        // finds a slot stale renumbers its list once.
        m_topology.m_listEditDepth = 0;
        ++m_topology.m_listEditPauses;
        m_topology.closeUpLists();
    }
    ~ListEditPause()
    {
        m_topology.m_listEditDepth = m_depth;
        // A list handed out during the step ends the single edits' scope
        // once the depth it counts in is back.
        if (--m_topology.m_listEditPauses == 0 && m_topology.m_listsLent)
            m_topology.endSingleEditScope();
    }
    ListEditPause(const ListEditPause&) = delete;
    ListEditPause& operator=(const ListEditPause&) = delete;

private:
    Topology& m_topology;
    int m_depth;
};

// The entries between the one whose slot is written and the one asked for
// ahead: the lists of a large build no longer follow their entities' order
// in memory (the split frees and reuses most of its pieces and nodes), so
// each slot written would wait for its entity to come from memory.
const std::size_t kSlotsAhead = 16;

// The longest run of entries a close-up moves and renumbers; behind a
// longer one the entries keep their slots (see closeUpHoles).
const std::size_t kRenumberedTail = 4096;

// The place of the item among the entries from 0 to `top` (included): one
// of the few at or below `top`, else found by a binary search over the
// slots, which rise along the list; a few empty slots are stepped over at
// each probe (a run of them is read straight through, as the pointers lie
// side by side). The size of the list when the item is not found so (the
// slots of a list that a caller reordered do not rise; a long run of empty
// slots), for the caller's scan.
template <class T>
std::size_t Topology::risingSlotPlace(const AlgorithmVectorT<T*>& list, std::size_t top, const T* item)
{
    const std::size_t kNear = 256;
    const std::size_t end = std::min(top + 1, list.size());
    for (std::size_t i = end; i > 0 && end - i < kNear; --i)
        if (list[i - 1] == item)
            return i - 1;
    const std::size_t wanted = item->m_listSlot;
    std::size_t low = 0;
    std::size_t high = std::min(top + 1, list.size());
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const std::size_t kEmptySteps = 4096;
        std::size_t probe = middle;
        while (probe < high && list[probe] == nullptr) {
            if (++probe - middle > kEmptySteps)
                return list.size();
        }
        if (probe == high) {
            high = middle;
            continue;
        }
        if (list[probe] == item)
            return probe;
        const std::size_t slot = list[probe]->m_listSlot;
        if (slot < wanted)
            low = probe + 1;
        else if (slot > wanted)
            high = middle;
        else
            break;
    }
    return list.size();
}

template <class T>
void Topology::numberSlots(const AlgorithmVectorT<T*>& list)
{
    T* const* data = list.data();
    const std::size_t size = list.size();
    for (std::size_t i = 0; i < size; ++i) {
        if (i + kSlotsAhead < size && data[i + kSlotsAhead] != nullptr)
            __builtin_prefetch(&data[i + kSlotsAhead]->m_listSlot, 1, 3);
        if (data[i] != nullptr)
            data[i]->m_listSlot = i;
    }
}

// From the first empty slot on, each entry moves up over the empty slots
// before it and takes its new slot; the room stays, so that the entries
// appended later fill pages the list touched already instead of new ones.
template <class T>
void Topology::closeUpInPlace(AlgorithmVectorT<T*>& list)
{
    T** data = list.data();
    std::size_t kept = 0;
    while (kept < list.size() && data[kept] != nullptr)
        ++kept;
    const std::size_t size = list.size();
    for (std::size_t i = kept; i < size; ++i) {
        if (i + kSlotsAhead < size && data[i + kSlotsAhead] != nullptr)
            __builtin_prefetch(&data[i + kSlotsAhead]->m_listSlot, 1, 3);
        if (data[i] != nullptr) {
            data[i]->m_listSlot = kept;
            data[kept++] = data[i];
        }
    }
    list.resize(kept);
}

template <class T>
void Topology::appendToList(AlgorithmVectorT<T*>& list, T* item)
{
    // Past the slot of the last entry (over a few empty slots at the end),
    // which a long close-up may have left behind its place, so that the
    // slots keep rising along the list.
    std::size_t slot = list.size();
    for (std::size_t i = list.size(); i > 0 && list.size() - i < 64; --i) {
        if (list[i - 1] != nullptr) {
            slot = std::max(slot, static_cast<std::size_t>(list[i - 1]->m_listSlot) + 1);
            break;
        }
    }
    item->m_listSlot = slot;
    list.push_back(item);
}

template <class T>
bool Topology::takeOutOfList(AlgorithmVectorT<T*>& list, std::size_t& holes, const T* item)
{
    if (item == nullptr)
        return false;
    std::size_t slot = item->m_listSlot;
    if (slot >= list.size() || list[slot] != item) {
        // Outside a scope a removal moves the rest of the list up by one
        // slot, so an entity stands at most as many slots before its hint as
        // entities before it have left since the list was numbered, and a
        // long close-up leaves the slots of the entries it moved rising
        // along the list.
        const std::size_t found = risingSlotPlace(list, slot, item);
        if (found != list.size()) {
            slot = found;
        } else {
            const auto scanned = std::find(list.begin(), list.end(), item);
            if (scanned == list.end())
                return false;
            slot = static_cast<std::size_t>(scanned - list.begin());
            // Stale hints: renumber once so that the next removals find
            // their entities directly, or within the few slots below.
            numberSlots(list);
        }
    }
    if (m_listEditDepth > 0) {
        list[slot] = nullptr;
        ++holes;
        std::size_t& first = firstHoleOf(list);
        first = std::min(first, slot);
    } else {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(slot));
    }
    return true;
}

template <class T, class Set>
void Topology::takeMembersOutOfList(AlgorithmVectorT<T*>& list, std::size_t& holes, const Set& members)
{
    if (members.empty())
        return;
    if (m_listEditDepth > 0) {
        for (const T* item : members)
            takeOutOfList(list, holes, item);
        return;
    }
    TopologyListEdit::eraseMembers(list, members);
}

} // namespace Algorithm
} // namespace Vel

#endif
