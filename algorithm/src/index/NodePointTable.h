#pragma once

// A hash table from points to the nodes at them, matched by exact equality
// of both coordinates as ExactPointTable matches them, that keeps only the
// node in each slot and reads the point from the node: a third of the room
// of a table that keeps the coordinates, which matters when an intersection
// run looks up millions of split points while all of its pieces are alive.
// The upper 16 bits of each slot (when the node's address leaves them
// clear, as user addresses do on the common 64-bit systems) hold the top
// byte of the point's hash and the entry's distance from its home slot (up
// to 254; 255 for that far or farther). A probe reads the node only when
// both agree with the point looked up, and an erasure moves the entries
// after the hole back without reading their nodes for their homes: the
// nodes of a large table lie all over memory, and the joins of a split
// erase millions of them.
// A node's point must not change while the node is in the table.

#include "index/ExactPointTable.h"
#include "index/LargeTableAllocator.h"

#include <Algorithm/topology/TopoNode.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class NodePointTable {
public:
    void clear()
    {
        Slots().swap(m_slots);
        m_count = 0;
        m_tagged = true;
    }

    std::size_t size() const { return m_count; }

    void reserve(std::size_t count)
    {
        std::size_t capacity = 16;
        while (!fits(count, capacity))
            capacity *= 2;
        if (capacity <= m_slots.size())
            return;
        rebuild(capacity);
    }

    // Asks ahead for a point's slot. A table of up to kPrefetchSlots slots
    // stays in the cache while it is read: the look-up finds its slot there,
    // and hashing the point twice would only add work.
    void prefetch(double x, double y) const
    {
        if (prefetched())
            __builtin_prefetch(&m_slots[ExactPointTable::hash(x, y) & (m_slots.size() - 1)], 0, 3);
    }

    // Asks ahead for the point of the node in the point's home slot, which
    // must have been asked for before (prefetch): a large table's nodes lie
    // all over memory, and a look-up reads the point of the node it finds.
    void prefetchNode(double x, double y) const
    {
        if (!prefetched())
            return;
        const std::uint64_t slot = m_slots[ExactPointTable::hash(x, y) & (m_slots.size() - 1)];
        if (slot != 0)
            __builtin_prefetch(&nodeOf(slot)->getPoint(), 0, 3);
    }

    // Whether prefetch and prefetchNode ask for anything.
    bool prefetched() const { return m_slots.size() > kPrefetchSlots; }

    // The node at the point, or null.
    TopoNode* find(double x, double y) const
    {
        if (m_slots.empty())
            return nullptr;
        const std::uint64_t hash = ExactPointTable::hash(x, y);
        const std::uint64_t tag = m_tagged ? tagOf(hash) : 0;
        const std::size_t mask = m_slots.size() - 1;
        const std::size_t home = hash & mask;
        for (std::size_t i = home;; i = (i + 1) & mask) {
            const std::uint64_t slot = m_slots[i];
            if (slot == 0)
                return nullptr;
            if (!m_tagged || (slot & kTagMask) == (tag | distanceBits((i - home) & mask))) {
                TopoNode* node = nodeOf(slot);
                const Geometries::Point& p = node->getPoint();
                if (p.getX() == x && p.getY() == y)
                    return node;
            }
        }
    }

    // Stores the node under its point unless a node is there already or
    // the point is not finite; true when it was stored.
    bool insert(TopoNode* node)
    {
        if (node == nullptr)
            return false;
        const double x = node->getPoint().getX();
        const double y = node->getPoint().getY();
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        if (m_tagged && (address(node) & kTagMask) != 0)
            untag();
        if (!fits(m_count + 1, m_slots.size()))
            rebuild(m_slots.empty() ? 16 : 2 * m_slots.size());
        return place(node, x, y);
    }

    // Forgets the node (which must still be alive); false when it was not
    // stored. The entries after it that probed past its slot move back.
    bool erase(const TopoNode* node)
    {
        if (m_slots.empty() || node == nullptr)
            return false;
        const std::size_t mask = m_slots.size() - 1;
        const auto homeOf = [&](const TopoNode* stored) {
            return ExactPointTable::hash(stored->getPoint().getX(), stored->getPoint().getY()) & mask;
        };
        // The home of the entry in slot j: from its distance, unless that
        // was too far to hold.
        const auto homeAt = [&](std::size_t j) {
            const std::uint64_t slot = m_slots[j];
            const std::size_t distance = m_tagged ? (slot & kDistanceMask) >> kDistanceShift : kFarDistance;
            return distance < kFarDistance ? (j - distance) & mask : homeOf(nodeOf(slot));
        };
        std::size_t hole = homeOf(node);
        while (true) {
            if (m_slots[hole] == 0)
                return false;
            if (nodeOf(m_slots[hole]) == node)
                break;
            hole = (hole + 1) & mask;
        }
        for (std::size_t j = (hole + 1) & mask; m_slots[j] != 0; j = (j + 1) & mask) {
            const std::size_t home = homeAt(j);
            // The entry stays unless its home lies cyclically after the hole
            // and up to it.
            const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (!stays) {
                const std::uint64_t slot = m_slots[j];
                m_slots[hole] =
                    m_tagged ? (slot & ~kDistanceMask) | distanceBits((hole - home) & mask) : slot;
                hole = j;
            }
        }
        m_slots[hole] = 0;
        --m_count;
        return true;
    }

private:
    static const std::uint64_t kTagMask = 0xFFFF000000000000ull;
    // The hash's top byte, and below it the distance from home.
    static constexpr std::uint64_t kHashTagMask = 0xFF00000000000000ull;
    static constexpr std::uint64_t kDistanceMask = 0x00FF000000000000ull;
    static constexpr unsigned kDistanceShift = 48;
    static constexpr std::size_t kFarDistance = 255;
    static std::uint64_t distanceBits(std::size_t distance)
    {
        return static_cast<std::uint64_t>(distance < kFarDistance ? distance : kFarDistance) << kDistanceShift;
    }

    static bool fits(std::size_t count, std::size_t capacity) { return 4 * count <= 3 * capacity; }
    // 256 KiB of slots.
    static constexpr std::size_t kPrefetchSlots = std::size_t(1) << 15;
    static std::uint64_t address(const TopoNode* node) { return reinterpret_cast<std::uintptr_t>(node); }
    static std::uint64_t tagOf(std::uint64_t hash) { return hash & kHashTagMask; }
    TopoNode* nodeOf(std::uint64_t slot) const
    {
        return reinterpret_cast<TopoNode*>(static_cast<std::uintptr_t>(m_tagged ? slot & ~kTagMask : slot));
    }

    bool place(TopoNode* node, double x, double y)
    {
        const std::uint64_t hash = ExactPointTable::hash(x, y);
        const std::uint64_t tag = m_tagged ? tagOf(hash) : 0;
        const std::size_t mask = m_slots.size() - 1;
        const std::size_t home = hash & mask;
        for (std::size_t i = home;; i = (i + 1) & mask) {
            const std::uint64_t slot = m_slots[i];
            const std::uint64_t distance = m_tagged ? distanceBits((i - home) & mask) : 0;
            if (slot == 0) {
                m_slots[i] = address(node) | tag | distance;
                ++m_count;
                return true;
            }
            if (!m_tagged || (slot & kTagMask) == (tag | distance)) {
                const Geometries::Point& p = nodeOf(slot)->getPoint();
                if (p.getX() == x && p.getY() == y)
                    return false;
            }
        }
    }

    void rebuild(std::size_t capacity)
    {
        Slots old(capacity, 0);
        old.swap(m_slots);
        const bool wasTagged = m_tagged;
        m_count = 0;
        for (std::uint64_t slot : old) {
            if (slot == 0)
                continue;
            TopoNode* node =
                reinterpret_cast<TopoNode*>(static_cast<std::uintptr_t>(wasTagged ? slot & ~kTagMask : slot));
            place(node, node->getPoint().getX(), node->getPoint().getY());
        }
    }

    // A node whose address needs the upper bits: the slots keep addresses
    // alone from now on.
    void untag()
    {
        for (std::uint64_t& slot : m_slots)
            if (slot != 0)
                slot &= ~kTagMask;
        m_tagged = false;
    }

    // A large table is probed at random: its slots lie in huge pages.
    typedef std::vector<std::uint64_t, LargeTableAllocator<std::uint64_t> > Slots;
    Slots m_slots;
    std::size_t m_count = 0;
    bool m_tagged = true;
};

} // namespace Algorithm
} // namespace Vel
