#include "TriangleGroupCopy.h"

namespace Vel {
namespace CartoKernel {

using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;

namespace {

// The ranks among the first count of ranks that are set, each once and in
// increasing order, into out; returns their number. A triangle takes its
// arcs and neighbours in this order, as a topology copy does.
std::size_t ascendingRanks(const std::uint32_t* ranks, std::size_t count, std::uint32_t unset, std::uint32_t out[3])
{
    std::size_t found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t rank = ranks[i];
        if (rank == unset)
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

} // namespace

void TriangleGroupCopy::Ranks::reset(std::size_t most)
{
    std::size_t size = 16;
    while (size < 2 * most)
        size *= 2;
    m_slots.assign(size, Slot{nullptr, kUncopied});
    m_mask = size - 1;
    m_count = 0;
}

std::size_t TriangleGroupCopy::Ranks::slotOf(const void* item) const
{
    std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    std::size_t at = static_cast<std::size_t>(h) & m_mask;
    while (m_slots[at].key != nullptr && m_slots[at].key != item)
        at = (at + 1) & m_mask;
    return at;
}

std::uint32_t TriangleGroupCopy::Ranks::add(const void* item)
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

std::uint32_t TriangleGroupCopy::Ranks::rankOf(const void* item) const
{
    if (item == nullptr)
        return kUncopied;
    return m_slots[slotOf(item)].rank;
}

void TriangleGroupCopy::copy(const TriTopoPolygonList& group)
{
    // 1. The sources, each once, in the order first met: the triangles in
    // group order, then each triangle's arcs and nodes.
    m_triangleRanks.reset(group.size());
    m_sourceTriangles.clear();
    for (const TriTopoPolygon* triangle : group) {
        if (m_triangleRanks.add(triangle) == m_sourceTriangles.size())
            m_sourceTriangles.push_back(triangle);
    }
    const std::size_t triangleCount = m_sourceTriangles.size();
    m_arcRanks.reset(3 * triangleCount);
    m_nodeRanks.reset(3 * triangleCount);
    m_sourceArcs.clear();
    m_sourceNodes.clear();
    m_firstTriangle.clear();
    m_arcsOf.assign(3 * triangleCount, kUncopied);
    m_nodesOf.assign(3 * triangleCount, kUncopied);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const TriTopoPolygon* triangle = m_sourceTriangles[t];
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
            const TriTopoArc* arc = triangle->getArc(i);
            const std::uint32_t rank = m_arcRanks.add(arc);
            m_arcsOf[3 * t + i] = rank;
            if (rank == m_sourceArcs.size()) {
                m_sourceArcs.push_back(arc);
                m_firstTriangle.push_back(static_cast<std::uint32_t>(t));
            }
        }
        for (unsigned long long i = 0; i < triangle->getNodesSize(); ++i) {
            const TriTopoNode* node = triangle->getNode(i);
            const std::uint32_t rank = m_nodeRanks.add(node);
            m_nodesOf[3 * t + i] = rank;
            if (rank == m_sourceNodes.size())
                m_sourceNodes.push_back(node);
        }
    }

    // 2. Nodes: point, id and attribute. The arrays are sized before the
    // first entity goes in, so that no copy moves once made.
    m_triangles.clear();
    m_triangleStore.clear();
    m_arcs.clear();
    m_nodes.clear();
    m_nodes.reserve(m_sourceNodes.size());
    for (const TriTopoNode* node : m_sourceNodes) {
        m_nodes.emplace_back();
        TriTopoNode& copy = m_nodes.back();
        copy.getPoint() = node->getPoint();
        copy.setID(node->getID());
        copy.setAttribute(node->getAttribute());
    }

    // 3. Arcs between the node copies: an end the group does not hold stays
    // null, with the length of the source arc.
    const auto endCopy = [&](std::size_t arc, const TriTopoNode* node) -> TriTopoNode* {
        if (node == nullptr)
            return nullptr;
        // Among the nodes of the triangle that brought the arc, else looked up.
        const std::size_t t = m_firstTriangle[arc];
        const TriTopoPolygon* triangle = m_sourceTriangles[t];
        std::uint32_t rank = kUncopied;
        bool found = false;
        for (unsigned long long i = 0; i < triangle->getNodesSize() && !found; ++i) {
            if (triangle->getNode(i) == node) {
                rank = m_nodesOf[3 * t + i];
                found = true;
            }
        }
        if (!found)
            rank = m_nodeRanks.rankOf(node);
        return rank == kUncopied ? nullptr : &m_nodes[rank];
    };
    m_arcs.reserve(m_sourceArcs.size());
    for (std::size_t a = 0; a < m_sourceArcs.size(); ++a) {
        const TriTopoArc* arc = m_sourceArcs[a];
        m_arcs.emplace_back();
        TriTopoArc& copy = m_arcs.back();
        copy.setAttribute(arc->getAttribute());
        copy.setID(arc->getID());
        copy.setType(arc->getType());
        TriTopoNode* start = endCopy(a, arc->getStartNode());
        TriTopoNode* end = endCopy(a, arc->getEndNode());
        if (start == nullptr || end == nullptr) {
            copy.setStartNode(const_cast<TriTopoNode*>(arc->getStartNode()));
            copy.setEndNode(const_cast<TriTopoNode*>(arc->getEndNode()));
        }
        copy.setStartNode(start);
        copy.setEndNode(end);
    }

    // 4. Triangles from the arc copies in rank order, then their neighbours
    // within the group in rank order.
    m_triangleStore.reserve(triangleCount);
    m_triangles.reserve(triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        m_triangleStore.emplace_back();
        TriTopoPolygon& copy = m_triangleStore.back();
        std::uint32_t ranks[3];
        const std::size_t found = ascendingRanks(&m_arcsOf[3 * t], 3, kUncopied, ranks);
        for (std::size_t r = 0; r < found; ++r)
            copy.addArc(&m_arcs[ranks[r]]);
        m_triangles.push_back(&copy);
    }
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const TriTopoPolygon* triangle = m_sourceTriangles[t];
        const unsigned long long count = triangle->getNeighborPolygonSize();
        std::uint32_t neighbours[3];
        for (unsigned long long i = 0; i < count; ++i)
            neighbours[i] = m_triangleRanks.rankOf(triangle->getNeighborPolygon(i));
        std::uint32_t ranks[3];
        const std::size_t found = ascendingRanks(neighbours, static_cast<std::size_t>(count), kUncopied, ranks);
        for (std::size_t r = 0; r < found; ++r)
            m_triangleStore[t].addNeighborPolygon(&m_triangleStore[ranks[r]]);
    }
}

} // namespace CartoKernel
} // namespace Vel
