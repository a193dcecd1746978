#pragma once

// A copy of a group of triangles for measuring it on its own: the
// triangles with neighbours only within the group, every flag true. Each
// triangle gets its arcs, nodes, neighbours and area in the same order and
// with the same values as DelaunayTopology::copyDelaunay gives them, so
// trees and skeletons grown over the copy are those grown over a topology
// copy. The arcs and nodes are the source's, standing for their copies one
// for one: the walks read their points and compare them by identity, never
// their sides or spokes, which stay the source's. Only an arc with an end
// outside the group is copied, with that end null, as a topology copy
// makes it. No envelope index is made, and the copy keeps its room for the
// next group.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopologyPointerSet.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace CartoKernel {

class TriangleGroupCopy {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriTopoPolygonList;

    TriangleGroupCopy() = default;
    TriangleGroupCopy(const TriangleGroupCopy&) = delete;
    TriangleGroupCopy& operator=(const TriangleGroupCopy&) = delete;

    // Replaces the copy by one of the group (each triangle once, in the
    // order first listed; null entries are skipped).
    void copy(const TriTopoPolygonList& group);
    // The copied triangles in group order; they live until the next copy.
    TriTopoPolygonList& triangles() { return m_triangles; }

private:
    static constexpr std::uint32_t kUncopied = ~static_cast<std::uint32_t>(0);

    // The position of each source entity among the copies, by pointer: an
    // open-addressed table (linear probing) of a size the caller gives for
    // the most entities the group can have, sized once per group.
    class Ranks {
    public:
        // At least that many slots, all empty.
        void reset(std::size_t slots);
        // The rank of the item, the next one when it is new; kUncopied for
        // null (and from rankOf for an item not in the table).
        std::uint32_t add(const void* item)
        {
            if (item == nullptr)
                return kUncopied;
            Slot& slot = m_slots[slotOf(item)];
            if (slot.key == nullptr) {
                slot.key = item;
                slot.rank = m_count++;
            }
            return slot.rank;
        }
        std::uint32_t rankOf(const void* item) const
        {
            return item == nullptr ? kUncopied : m_slots[slotOf(item)].rank;
        }

    private:
        struct Slot {
            const void* key;
            std::uint32_t rank;
        };
        std::size_t slotOf(const void* item) const
        {
            std::size_t at = Algorithm::topologyPointerSlot(item, m_mask + 1);
            while (m_slots[at].key != nullptr && m_slots[at].key != item)
                at = (at + 1) & m_mask;
            return at;
        }

        std::vector<Slot> m_slots;
        std::size_t m_mask = 0;
        std::uint32_t m_count = 0;
    };

    // Whether the node is a corner of a triangle of the group.
    bool groupHolds(const Algorithm::TriTopoNode* node);

    Ranks m_triangleRanks;
    Ranks m_arcRanks;
    // The nodes of the group, ranked only when an arc's end is not a
    // corner of the triangle that brought it.
    Ranks m_nodeRanks;
    bool m_nodesRanked = false;
    // The sources in rank order.
    std::vector<const Algorithm::TriTopoPolygon*> m_sourceTriangles;
    // Per source triangle, the ranks of its arcs (kUncopied past its
    // count); per arc rank, the triangle that brought it first and the arc
    // the copy uses.
    std::vector<std::uint32_t> m_arcsOf;
    std::vector<std::uint32_t> m_firstTriangle;
    std::vector<Algorithm::TriTopoArc*> m_arcOfRank;
    // The arcs with an end outside the group and their copies.
    struct Uncopied {
        std::uint32_t arc;
        bool start;
        bool end;
    };
    std::vector<Uncopied> m_uncopiedEnds;
    std::vector<Algorithm::TriTopoArc> m_arcs;
    std::vector<Algorithm::TriTopoPolygon> m_triangleStore;
    TriTopoPolygonList m_triangles;
};

} // namespace CartoKernel
} // namespace Vel
