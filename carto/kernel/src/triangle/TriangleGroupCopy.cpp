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

bool TriangleGroupCopy::holdsNode(std::size_t arc, const TriTopoNode* node)
{
    if (node == nullptr)
        return false;
    // Among the corners of the triangle that brought the arc, else among
    // those of the whole group (a table made only when it is needed).
    const TriTopoPolygon* triangle = m_sourceTriangles[m_firstTriangle[arc]];
    if (triangle->containNode(node))
        return true;
    if (!m_nodesRanked) {
        m_nodeRanks.reset(3 * m_sourceTriangles.size());
        for (const TriTopoPolygon* source : m_sourceTriangles) {
            for (unsigned long long i = 0; i < source->getNodesSize(); ++i)
                m_nodeRanks.add(source->getNode(i));
        }
        m_nodesRanked = true;
    }
    return m_nodeRanks.rankOf(node) != kUncopied;
}

void TriangleGroupCopy::copy(const TriTopoPolygonList& group)
{
    // 1. The sources, each once, in the order first met: the triangles in
    // group order, then each triangle's arcs.
    m_triangleRanks.reset(group.size());
    m_sourceTriangles.clear();
    for (const TriTopoPolygon* triangle : group) {
        if (m_triangleRanks.add(triangle) == m_sourceTriangles.size())
            m_sourceTriangles.push_back(triangle);
    }
    const std::size_t triangleCount = m_sourceTriangles.size();
    m_arcRanks.reset(3 * triangleCount);
    m_nodesRanked = false;
    m_arcsOf.assign(3 * triangleCount, kUncopied);
    m_firstTriangle.clear();
    m_arcOfRank.clear();
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const TriTopoPolygon* triangle = m_sourceTriangles[t];
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
            const TriTopoArc* arc = triangle->getArc(i);
            const std::uint32_t rank = m_arcRanks.add(arc);
            m_arcsOf[3 * t + i] = rank;
            if (rank == m_arcOfRank.size()) {
                m_arcOfRank.push_back(const_cast<TriTopoArc*>(arc));
                m_firstTriangle.push_back(static_cast<std::uint32_t>(t));
            }
        }
    }

    // 2. The arcs: a source arc whose ends the group holds serves as it is,
    // its nodes being the group's; one with an end it does not hold is
    // copied with that end null and the length a topology copy leaves it.
    // The copies are counted first, so that none moves once made.
    m_arcs.clear();
    m_uncopiedEnds.clear();
    for (std::size_t a = 0; a < m_arcOfRank.size(); ++a) {
        const TriTopoArc* arc = m_arcOfRank[a];
        const bool start = holdsNode(a, arc->getStartNode());
        const bool end = holdsNode(a, arc->getEndNode());
        if (!start || !end)
            m_uncopiedEnds.push_back(Uncopied{static_cast<std::uint32_t>(a), start, end});
    }
    m_arcs.reserve(m_uncopiedEnds.size());
    for (const Uncopied& uncopied : m_uncopiedEnds) {
        const TriTopoArc* arc = m_arcOfRank[uncopied.arc];
        m_arcs.emplace_back();
        TriTopoArc& copy = m_arcs.back();
        copy.setAttribute(arc->getAttribute());
        copy.setID(arc->getID());
        copy.setType(arc->getType());
        TriTopoNode* start = const_cast<TriTopoNode*>(arc->getStartNode());
        TriTopoNode* end = const_cast<TriTopoNode*>(arc->getEndNode());
        copy.setStartNode(start);
        copy.setEndNode(end);
        copy.setStartNode(uncopied.start ? start : nullptr);
        copy.setEndNode(uncopied.end ? end : nullptr);
        m_arcOfRank[uncopied.arc] = &copy;
    }

    // 3. Triangles from the arcs in rank order, then their neighbours within
    // the group in rank order.
    m_triangles.clear();
    m_triangleStore.clear();
    m_triangleStore.reserve(triangleCount);
    m_triangles.reserve(triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        m_triangleStore.emplace_back();
        TriTopoPolygon& copy = m_triangleStore.back();
        std::uint32_t ranks[3];
        const std::size_t found = ascendingRanks(&m_arcsOf[3 * t], 3, kUncopied, ranks);
        for (std::size_t r = 0; r < found; ++r)
            copy.addArc(m_arcOfRank[ranks[r]]);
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
