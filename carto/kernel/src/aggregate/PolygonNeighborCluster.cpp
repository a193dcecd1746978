#include <CartoKernel/aggregate/PolygonNeighborCluster.h>

#include <CartoKernel/aggregate/PolygonMerge.h>

#include "IndexSets.h"
#include "PolygonIntersects.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;

namespace {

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

struct Box {
    double minX;
    double minY;
    double maxX;
    double maxY;
};

} // namespace

bool PolygonNeighborCluster::isNeighbor(const Geometry* a, const Geometry* b, NeighborMode mode)
{
    if (a == nullptr || b == nullptr)
        return false;
    switch (mode) {
    case kIntersects:
        // Decided on the coordinates; GEOS answers what doubles cannot.
        return polygonsIntersect(a, b);
    // Every pattern below needs a point the two have in common, so a pair
    // that does not intersect (most pairs whose envelopes meet) is turned
    // away by the same coordinate test before GEOS builds the matrix.
    case kEdgeTouch:
        return polygonsIntersect(a, b) && relateMatches(a, b, &kEdgeTouchPattern, 1);
    case kPointTouch:
        return polygonsIntersect(a, b) && relateMatches(a, b, &kPointTouchPattern, 1);
    case kEdgeOrOverlap:
        return polygonsIntersect(a, b) && relateMatches(a, b, kEdgeOrOverlapPatterns, 4);
    }
    return false;
}

void PolygonNeighborCluster::clusterPolygons()
{
    const std::size_t count = m_geometries.size();
    std::vector<Box> boxes(count);
    std::vector<std::size_t> order;
    order.reserve(count);
    Envelope extent;
    for (std::size_t i = 0; i < count; ++i) {
        if (m_geometries[i] == nullptr)
            continue;
        const Envelope envelope = m_geometries[i]->getEnvelope();
        boxes[i] = Box{envelope.getMinX(), envelope.getMinY(), envelope.getMaxX(), envelope.getMaxY()};
        extent.expandToInclude(envelope);
        order.push_back(i);
    }
    // Candidates are the pairs whose envelopes meet, found by one sweep
    // over the envelopes sorted by their lower side along the longer axis
    // of the data: every envelope that starts before another one ends is
    // seen from it, and no index has to be built or searched.
    if (!order.empty() && extent.getMaxY() - extent.getMinY() > extent.getMaxX() - extent.getMinX())
        for (Box& box : boxes) {
            std::swap(box.minX, box.minY);
            std::swap(box.maxX, box.maxY);
        }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return boxes[a].minX < boxes[b].minX; });

    // A pair already in one cluster is not tested again. The root of a set
    // is its smallest index, so the clusters come out by their smallest
    // member.
    IndexSets sets(count);
    for (std::size_t p = 0; p < order.size(); ++p) {
        const std::size_t i = order[p];
        const Box& a = boxes[i];
        for (std::size_t q = p + 1; q < order.size() && boxes[order[q]].minX <= a.maxX; ++q) {
            const std::size_t j = order[q];
            const Box& b = boxes[j];
            if (b.minY > a.maxY || a.minY > b.maxY || sets.find(i) == sets.find(j))
                continue;
            if (isNeighbor(m_geometries[std::min(i, j)], m_geometries[std::max(i, j)], m_mode))
                sets.unite(i, j);
        }
    }

    // Members grouped by cluster in one flat list, the clusters in the order
    // of their smallest member and each ascending.
    std::vector<std::size_t> sizes(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        ++sizes[sets.find(i)];
    std::vector<std::size_t> position(count, 0);
    const std::size_t base = m_members.size();
    std::size_t next = base;
    for (std::size_t i = 0; i < count; ++i) {
        if (sizes[i] == 0)
            continue;
        position[i] = next;
        m_clusterStarts.push_back(next);
        next += sizes[i];
    }
    m_members.resize(next);
    for (std::size_t i = 0; i < count; ++i)
        m_members[position[sets.find(i)]++] = i;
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
