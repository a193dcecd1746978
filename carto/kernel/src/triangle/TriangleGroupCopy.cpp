#include "TriangleGroupCopy.h"

#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;

namespace {

// The ranks among the first count (at most three) of ranks that are set,
// each once and in increasing order, into out; returns their number. A
// triangle takes its arcs and neighbours in this order, as a topology copy
// does.
inline std::size_t ascendingRanks(const std::uint32_t* ranks, std::size_t count, std::uint32_t unset,
                                  std::uint32_t out[3])
{
    std::size_t found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (ranks[i] != unset)
            out[found++] = ranks[i];
    }
    if (found > 1 && out[0] > out[1])
        std::swap(out[0], out[1]);
    if (found > 2) {
        if (out[1] > out[2])
            std::swap(out[1], out[2]);
        if (out[0] > out[1])
            std::swap(out[0], out[1]);
    }
    // Repeats next to each other once sorted.
    std::size_t kept = found > 0 ? 1 : 0;
    for (std::size_t i = 1; i < found; ++i) {
        if (out[i] != out[kept - 1])
            out[kept++] = out[i];
    }
    return kept;
}

} // namespace

void TriangleGroupCopy::Ranks::reset(std::size_t slots)
{
    std::size_t size = 16;
    while (size < slots)
        size *= 2;
    m_slots.assign(size, Slot{nullptr, kUncopied});
    m_mask = size - 1;
    m_count = 0;
}

bool TriangleGroupCopy::groupHolds(const TriTopoNode* node)
{
    if (!m_nodesRanked) {
        m_nodeRanks.reset(6 * m_sourceTriangles.size());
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
    m_triangleRanks.reset(2 * group.size());
    m_sourceTriangles.clear();
    m_sourceTriangles.reserve(group.size());
    for (const TriTopoPolygon* triangle : group) {
        if (m_triangleRanks.add(triangle) == m_sourceTriangles.size())
            m_sourceTriangles.push_back(triangle);
    }
    const std::size_t triangleCount = m_sourceTriangles.size();
    // Up to three arcs a triangle, about one and a half in a large group:
    // the table is at most three quarters full and mostly less than half.
    m_arcRanks.reset(4 * triangleCount);
    m_nodesRanked = false;
    m_arcsOf.assign(3 * triangleCount, kUncopied);
    m_firstTriangle.clear();
    m_firstTriangle.reserve(3 * triangleCount);
    m_arcOfRank.clear();
    m_arcOfRank.reserve(3 * triangleCount);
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
        const TriTopoNode* ends[2] = {arc->getStartNode(), arc->getEndNode()};
        // Among the corners of the triangle that brought the arc, else
        // among those of the whole group; a null end is none of them.
        bool held[2] = {false, false};
        const TriTopoPolygon* triangle = m_sourceTriangles[m_firstTriangle[a]];
        for (unsigned long long i = 0; i < triangle->getNodesSize(); ++i) {
            const TriTopoNode* corner = triangle->getNode(i);
            held[0] = held[0] || (ends[0] == corner && corner != nullptr);
            held[1] = held[1] || (ends[1] == corner && corner != nullptr);
        }
        for (int k = 0; k < 2; ++k) {
            if (!held[k] && ends[k] != nullptr)
                held[k] = groupHolds(ends[k]);
        }
        if (!held[0] || !held[1])
            m_uncopiedEnds.push_back(Uncopied{static_cast<std::uint32_t>(a), held[0], held[1]});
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
        // Both ends first, which gives the length; then the end outside
        // the group goes, the length staying.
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
