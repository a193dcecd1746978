// Copies of triangle subsets into topologies of their own.

#include <Algorithm/triangulate/DelaunayTopology.h>

#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Point;

namespace {

constexpr std::size_t kNoRank = ~static_cast<std::size_t>(0);

// The ranks among the first count of ranks that are set, each once and in
// increasing order, into out; returns their number.
std::size_t sortedRanks(const std::size_t* ranks, std::size_t count, std::size_t out[3])
{
    std::size_t found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t rank = ranks[i];
        if (rank == kNoRank)
            continue;
        std::size_t at = found;
        while (at > 0 && out[at - 1] > rank)
            --at;
        if (at > 0 && out[at - 1] == rank)
            continue;
        for (std::size_t k = found; k > at; --k)
            out[k] = out[k - 1];
        out[at] = rank;
        ++found;
    }
    return found;
}

// The entities of a triangle list, each once, in the order they are first
// met walking the list (triangles, then each triangle's arcs and nodes).
// That rank is the stable order every list of the copy is built in.
template <class T>
class RankedSet {
public:
    static constexpr std::size_t kNone = kNoRank;

    void reserve(std::size_t count)
    {
        m_items.reserve(count);
        if (count * 2 > m_slots.size())
            rehash(count * 2);
    }
    // The item's rank, new or not; kNone for null.
    std::size_t add(T* item)
    {
        if (!item)
            return kNone;
        if ((m_items.size() + 1) * 2 > m_slots.size())
            rehash((m_items.size() + 1) * 2);
        Slot& slot = m_slots[slotOf(item)];
        if (slot.key == item)
            return slot.rank;
        slot.key = item;
        slot.rank = m_items.size();
        m_items.push_back(item);
        return slot.rank;
    }
    const std::vector<T*>& items() const { return m_items; }

    // The item's position in items(); kNone for an item not in the set.
    std::size_t rankOf(const T* item) const
    {
        if (!item || m_slots.empty())
            return kNone;
        const Slot& slot = m_slots[slotOf(item)];
        return slot.key == item ? slot.rank : kNone;
    }

    // The ranks of the members of the set among the given items, each once,
    // in rank order, into a buffer the caller reuses.
    template <class Range>
    void ranksOf(const Range& range, std::vector<std::size_t>& ranks) const
    {
        ranks.clear();
        for (T* item : range) {
            const std::size_t rank = rankOf(item);
            if (rank != kNone)
                ranks.push_back(rank);
        }
        std::sort(ranks.begin(), ranks.end());
        ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    }

    // The same for at most three items (a triangle's arcs or neighbours),
    // without allocating: the ranks go to out; returns their number.
    std::size_t ranksOf(T* const* items, std::size_t count, std::size_t out[3]) const
    {
        std::size_t ranks[3];
        for (std::size_t i = 0; i < count; ++i)
            ranks[i] = rankOf(items[i]);
        return sortedRanks(ranks, count, out);
    }

private:
    // An open-addressed table of the ranks (linear probing, at most half
    // full, a power of two in size); the ranks themselves come from the
    // insertion order alone.
    struct Slot {
        const T* key = nullptr;
        std::size_t rank = kNone;
    };

    static std::size_t hashOf(const T* item)
    {
        std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    }
    // The index of the slot holding the item, or of the empty slot where it
    // would go.
    std::size_t slotOf(const T* item) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = hashOf(item) & mask;
        while (m_slots[at].key != nullptr && m_slots[at].key != item)
            at = (at + 1) & mask;
        return at;
    }
    void rehash(std::size_t atLeast)
    {
        std::size_t size = 16;
        while (size < atLeast)
            size *= 2;
        m_slots.assign(size, Slot());
        for (std::size_t rank = 0; rank < m_items.size(); ++rank) {
            Slot& slot = m_slots[slotOf(m_items[rank])];
            slot.key = m_items[rank];
            slot.rank = rank;
        }
    }

    std::vector<Slot> m_slots;
    std::vector<T*> m_items;
};


} // namespace

void DelaunayTopology::copyDelaunay(DelaunayTopology& target, const TriTopoPolygonList& triangles)
{
    // 1. The triangles, arcs and nodes to copy. Each copy is found by the
    // rank of its source, so one table per kind of entity serves both the
    // membership test and the lookup of copies.
    RankedSet<TriTopoPolygon> sourceTriangles;
    RankedSet<TriTopoArc> sourceArcs;
    RankedSet<TriTopoNode> sourceNodes;
    sourceTriangles.reserve(triangles.size());
    // A strip of n triangles has 2n + 1 arcs and n + 2 nodes, the most an
    // edge-connected group without holes has; a large compact group has
    // about one and a half arcs and half a node a triangle. Reserving for
    // the strip spares the regrowth of both tables for narrow groups.
    sourceArcs.reserve(triangles.size() * 2 + 3);
    sourceNodes.reserve(triangles.size() + 3);
    for (TriTopoPolygon* triangle : triangles)
        sourceTriangles.add(triangle);
    // What the walk learns on the way, so that the later steps look few
    // entities up again: the ranks of every triangle's arcs and nodes (none
    // past its counts) and the first triangle that brought each arc.
    const std::size_t triangleCount = sourceTriangles.items().size();
    std::vector<std::size_t> arcRanks(3 * triangleCount, kNoRank);
    std::vector<std::size_t> nodeRanks(3 * triangleCount, kNoRank);
    std::vector<std::size_t> firstTriangle;
    firstTriangle.reserve(triangles.size() * 2 + 3);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const TriTopoPolygon* triangle = sourceTriangles.items()[t];
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
            const std::size_t rank = sourceArcs.add(triangle->getArc(i));
            arcRanks[3 * t + i] = rank;
            if (rank == firstTriangle.size())
                firstTriangle.push_back(t);
        }
        for (unsigned long long i = 0; i < triangle->getNodesSize(); ++i)
            nodeRanks[3 * t + i] = sourceNodes.add(triangle->getNode(i));
    }
    // The rank of a node of the arc of that rank: among the nodes of the
    // triangle that brought the arc, else looked up.
    const auto endRank = [&](std::size_t arc, const TriTopoNode* node) {
        const std::size_t t = firstTriangle[arc];
        const TriTopoPolygon* triangle = sourceTriangles.items()[t];
        for (unsigned long long i = 0; i < triangle->getNodesSize(); ++i) {
            if (node && triangle->getNode(i) == node)
                return nodeRanks[3 * t + i];
        }
        return sourceNodes.rankOf(node);
    };
    // The same for a side of the arc.
    const auto sideRank = [&](std::size_t arc, const TriTopoPolygon* side) {
        if (side && sourceTriangles.items()[firstTriangle[arc]] == side)
            return firstTriangle[arc];
        return sourceTriangles.rankOf(side);
    };

    // The copies are appended to the target's lists in rank order: the copy
    // of the entity of a rank sits at the list's old length plus the rank.
    const std::size_t nodeBase = target.m_nodes.size();
    const std::size_t arcBase = target.m_arcs.size();
    const std::size_t triangleBase = target.m_triangles.size();
    const auto nodeCopy = [&](std::size_t rank) {
        return rank == kNoRank ? nullptr : target.m_nodes[nodeBase + rank];
    };
    const auto triangleCopy = [&](std::size_t rank) {
        return rank == kNoRank ? nullptr : target.m_triangles[triangleBase + rank];
    };

    // 2. Nodes: point, attribute and id; their spokes are set in step 5.
    target.m_nodes.reserve(nodeBase + sourceNodes.items().size());
    target.reservePools(sourceNodes.items().size(), sourceArcs.items().size(), sourceTriangles.items().size());
    // The index entries waiting for the first search, one per arc and per
    // triangle, with their points: room made once instead of regrown,
    // after those a build of the target left to later.
    target.enterWaitingEntries();
    target.m_pendingArcs.reserve(target.m_pendingArcs.size() + sourceArcs.items().size());
    target.m_arcPoints.reserve(target.m_arcPoints.size() + 4 * sourceArcs.items().size());
    target.m_triangleEntries.reserve(target.m_triangleEntries.size() + triangleCount);
    target.m_notedPoints.reserve(target.m_notedPoints.size() + 6 * triangleCount);
    for (TriTopoNode* node : sourceNodes.items()) {
        TriTopoNode* copy = target.newNode();
        copy->getPoint() = node->getPoint();
        copy->setID(node->getID());
        copy->setAttribute(node->getAttribute());
        target.m_nodes.push_back(copy);
    }

    // 3. Arcs between the node copies; their sides are set in step 6.
    target.m_arcs.reserve(arcBase + sourceArcs.items().size());
    for (std::size_t a = 0; a < sourceArcs.items().size(); ++a) {
        TriTopoArc* arc = sourceArcs.items()[a];
        TriTopoArc* copy = target.newArc();
        copy->m_attribute = arc->getAttribute();
        copy->m_id = arc->getID();
        copy->m_type = arc->getType();
        TriTopoNode* start = nodeCopy(endRank(a, arc->getStartNode()));
        TriTopoNode* end = nodeCopy(endRank(a, arc->getEndNode()));
        if (start && end) {
            // As setting both ends computes it.
            copy->m_startNode = start;
            copy->m_endNode = end;
            copy->m_arcLength = Point::Distance(start->getPoint(), end->getPoint(), true);
        } else {
            // An end left uncopied keeps the length of the source arc.
            copy->setStartNode(arc->getStartNode());
            copy->setEndNode(arc->getEndNode());
            copy->setStartNode(start);
            copy->setEndNode(end);
        }
        target.m_arcs.push_back(copy);
        target.indexArc(copy);
    }

    // 4. Triangles rebuilt from the arc copies: flag true, type 0. The arcs
    // go in as addArc puts them: the first arc's ends, then the node the
    // next arc adds, and the area once there are three of each.
    target.m_triangles.reserve(triangleBase + triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        TriTopoPolygon* copy = target.newTriangle();
        std::size_t ranks[3];
        const std::size_t found = sortedRanks(&arcRanks[3 * t], 3, ranks);
        for (std::size_t r = 0; r < found; ++r) {
            TriTopoArc* arc = target.m_arcs[arcBase + ranks[r]];
            copy->m_arcs[copy->m_arcCount++] = arc;
            copy->appendNode(arc->m_startNode);
            copy->appendNode(arc->m_endNode);
        }
        if (copy->m_arcCount == 3 && copy->m_nodeCount == 3)
            copy->m_area = TriTopoPolygon::getTriArea(copy->m_nodes[0]->getPoint(), copy->m_nodes[1]->getPoint(),
                                                      copy->m_nodes[2]->getPoint());
        target.m_triangles.push_back(copy);
        target.indexTriangle(copy);
    }

    // 5. Spokes: the copied ones only.
    // Read spoke by spoke: the source nodes' lists stay where they are.
    std::vector<TriTopoArc*> spokes;
    std::vector<std::size_t> spokeRanks;
    for (std::size_t n = 0; n < sourceNodes.items().size(); ++n) {
        TriTopoNode* copy = target.m_nodes[nodeBase + n];
        const TriTopoNode* source = sourceNodes.items()[n];
        spokes.clear();
        for (unsigned long long i = 0; i < source->getArcSpokeSize(); ++i)
            spokes.push_back(source->getSpoke(i));
        sourceArcs.ranksOf(spokes, spokeRanks);
        for (std::size_t rank : spokeRanks)
            copy->addArcSpoke(target.m_arcs[arcBase + rank]);
    }

    // 6. Sides: an uncopied triangle leaves the side empty.
    for (std::size_t a = 0; a < sourceArcs.items().size(); ++a) {
        const TriTopoArc* arc = sourceArcs.items()[a];
        TriTopoArc* copy = target.m_arcs[arcBase + a];
        copy->setLeftPolygon(triangleCopy(sideRank(a, arc->getLeftPolygon())));
        copy->setRightPolygon(triangleCopy(sideRank(a, arc->getRightPolygon())));
    }

    // 7. Neighbours: the copied ones only.
    for (std::size_t t = 0; t < sourceTriangles.items().size(); ++t) {
        const TriTopoPolygon* triangle = sourceTriangles.items()[t];
        TriTopoPolygon* neighbours[3];
        const unsigned long long count = triangle->getNeighborPolygonSize();
        for (unsigned long long i = 0; i < count; ++i)
            neighbours[i] = triangle->getNeighborPolygon(i);
        std::size_t ranks[3];
        const std::size_t found = sourceTriangles.ranksOf(neighbours, static_cast<std::size_t>(count), ranks);
        TriTopoPolygon* copy = target.m_triangles[triangleBase + t];
        for (std::size_t r = 0; r < found; ++r)
            copy->addNeighborPolygon(target.m_triangles[triangleBase + ranks[r]]);
    }
}

DelaunayTopology* DelaunayTopology::copyDelaunay(const TriTopoPolygonList& triangles)
{
    auto topology = std::make_unique<DelaunayTopology>();
    copyDelaunay(*topology, triangles);
    return topology.release();
}

DelaunayTopology* DelaunayTopology::clone(const TriTopoPolygonList& triangles) const
{
    DelaunayTopology* topology = copyDelaunay(triangles);
    topology->m_tinyAreaScale = m_tinyAreaScale;
    topology->m_triangleSkeletonMode = m_triangleSkeletonMode;
    return topology;
}

void DelaunayTopology::clone(DelaunayTopology& target, const TriTopoPolygonList& triangles) const
{
    copyDelaunay(target, triangles);
    target.m_tinyAreaScale = m_tinyAreaScale;
    target.m_triangleSkeletonMode = m_triangleSkeletonMode;
}

DelaunayTopology* DelaunayTopology::clone(bool flag) const
{
    return clone(getFlagedTriTopoPolygons(flag));
}

} // namespace Algorithm
} // namespace Vel
