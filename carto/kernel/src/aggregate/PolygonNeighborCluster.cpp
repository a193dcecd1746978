#include <CartoKernel/aggregate/PolygonNeighborCluster.h>

#include <CartoKernel/aggregate/PolygonMerge.h>

#include "PolygonIntersects.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <algorithm>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;

namespace {

typedef Algorithm::RTree<std::uint64_t> IndexTree;

constexpr const char* kEdgeTouchPattern = "F***1****";
constexpr const char* kPointTouchPattern = "F***0****";
// Tried in this order: boundaries share a line, interiors meet, an interior
// meets the other's boundary (either way round).
constexpr const char* kEdgeOrOverlapPatterns[] = {"****1****", "T********", "*T*******", "***T*****"};

// DE-9IM pattern match of a nine-character matrix text: 'T' any of 0, 1,
// 2; '*' anything; other characters exactly.
bool matchesPattern(const char* matrix, const char* pattern)
{
    for (int k = 0; k < 9; ++k) {
        const char m = matrix[k];
        const char p = pattern[k];
        if (m == '\0')
            return false;
        if (p == '*')
            continue;
        if (p == 'T') {
            if (m != '0' && m != '1' && m != '2')
                return false;
        } else if (p != m) {
            return false;
        }
    }
    return true;
}

bool relateMatches(const Geometry* a, const Geometry* b, const char* const* patterns, std::size_t count)
{
    char* matrix = GeometryAlgo::relate(a, b);
    if (matrix == nullptr)
        return false;
    bool match = false;
    for (std::size_t k = 0; k < count && !match; ++k)
        match = matchesPattern(matrix, patterns[k]);
    GeometryAlgo::freeBuffer(matrix);
    return match;
}

void boxOf(const Envelope& envelope, double min[2], double max[2])
{
    min[0] = envelope.getMinX();
    min[1] = envelope.getMinY();
    max[0] = envelope.getMaxX();
    max[1] = envelope.getMaxY();
}

} // namespace

bool PolygonNeighborCluster::isNeighbor(const Geometry* a, const Geometry* b, NeighborMode mode)
{
    if (a == nullptr || b == nullptr)
        return false;
    switch (mode) {
    case kIntersects:
        // Decided on the coordinates; GEOS answers what doubles cannot.
        return polygonsIntersect(a, b);
    case kEdgeTouch:
        return relateMatches(a, b, &kEdgeTouchPattern, 1);
    case kPointTouch:
        return relateMatches(a, b, &kPointTouchPattern, 1);
    case kEdgeOrOverlap:
        return relateMatches(a, b, kEdgeOrOverlapPatterns, 4);
    }
    return false;
}

void PolygonNeighborCluster::clusterPolygons()
{
    const std::uint64_t count = m_geometries.size();
    std::vector<Algorithm::RTreeRect> boxes(count);
    std::vector<bool> taken(count, false);
    {
        IndexTree tree;
        // Packed in one go: much faster than one insertion after another.
        std::vector<Algorithm::RTreeRect> rects;
        std::vector<std::uint64_t> ids;
        rects.reserve(count);
        ids.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            if (m_geometries[i] == nullptr)
                continue;
            boxOf(m_geometries[i]->getEnvelope(), boxes[i].m_min, boxes[i].m_max);
            rects.push_back(boxes[i]);
            ids.push_back(i);
        }
        tree.bulkLoad(rects, ids);

        // Each geometry joins a cluster once: it is marked taken when it is
        // found, and later searches skip it, so no pair is tested twice
        // from the same side and the walk needs no recursion.
        std::vector<std::uint64_t> stack;
        std::vector<std::uint64_t> candidates;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (taken[i])
                continue;
            // The cluster grows at the end of the flat member list.
            const std::size_t start = m_members.size();
            m_members.push_back(i);
            taken[i] = true;
            if (m_geometries[i] != nullptr)
                stack.push_back(i);
            while (!stack.empty()) {
                const std::uint64_t g = stack.back();
                stack.pop_back();
                const Geometry* geometry = m_geometries[g];
                candidates.clear();
                tree.searchRect(boxes[g].m_min, boxes[g].m_max, candidates);
                for (std::uint64_t c : candidates) {
                    if (taken[c] || !isNeighbor(geometry, m_geometries[c], m_mode))
                        continue;
                    taken[c] = true;
                    m_members.push_back(c);
                    stack.push_back(c);
                }
            }
            std::sort(m_members.begin() + static_cast<std::ptrdiff_t>(start), m_members.end());
            m_clusterStarts.push_back(start);
        }
    }
}

void PolygonNeighborCluster::reset()
{
    m_members.clear();
    m_clusterStarts.clear();
}

std::size_t PolygonNeighborCluster::clusterEnd(std::size_t cluster) const
{
    return cluster + 1 < m_clusterStarts.size() ? m_clusterStarts[cluster + 1] : m_members.size();
}

void PolygonNeighborCluster::getClusterIndices(IndexLists& out)
{
    out.clear();
    if (m_clusterStarts.empty())
        clusterPolygons();
    for (std::size_t c = 0; c < m_clusterStarts.size(); ++c) {
        IndexList members;
        for (std::size_t k = m_clusterStarts[c]; k < clusterEnd(c); ++k)
            members.push_back(m_members[k]);
        out.push_back(members);
    }
}

void PolygonNeighborCluster::getClusterMainIDs(IndexList& out)
{
    out.clear();
    IndexLists clusters;
    getClusterIndices(clusters);
    for (const IndexList& members : clusters) {
        bool found = false;
        std::uint64_t best = 0;
        double bestArea = 0;
        for (std::uint64_t index : members) {
            const Geometry* geometry = m_geometries[index];
            if (geometry == nullptr)
                continue;
            const double area = Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
            if (!found || area > bestArea) {
                found = true;
                best = index;
                bestArea = area;
            }
        }
        if (found)
            out.push_back(best);
    }
}

void PolygonNeighborCluster::getClusterGeometries(GeometryList& out)
{
    out.clear();
    for (std::size_t c = 0; c < m_clusterStarts.size(); ++c) {
        GeometryList members;
        for (std::size_t k = m_clusterStarts[c]; k < clusterEnd(c); ++k)
            if (m_geometries[m_members[k]] != nullptr)
                members.push_back(m_geometries[m_members[k]]);
        if (members.empty()) {
            out.push_back(nullptr);
        } else if (members.size() == 1) {
            out.push_back(members[0]->clone());
        } else {
            out.push_back(PolygonMerge::mergePolygons(members));
        }
    }
}

} // namespace CartoKernel
} // namespace Vel
