#include <CartoKernel/aggregate/PolygonNeighborCluster.h>

#include <CartoKernel/aggregate/PolygonMerge.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;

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

struct PreparedRelease {
    void operator()(PreparedGeometry* prepared) const { GeometryPreparedAlgo::destroy(prepared); }
};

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
        return GeometryAlgo::intersects(a, b);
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
    std::vector<Envelope> envelopes(count);
    std::vector<bool> taken(count, false);
    {
        IndexTree tree;
        double min[2];
        double max[2];
        for (std::uint64_t i = 0; i < count; ++i) {
            if (m_geometries[i] == nullptr)
                continue;
            envelopes[i] = m_geometries[i]->getEnvelope();
            boxOf(envelopes[i], min, max);
            tree.insertRect(min, max, i);
        }

        // Each geometry joins a cluster once: it is marked taken when it is
        // found, and later searches skip it, so no pair is tested twice
        // from the same side and the walk needs no recursion.
        std::vector<std::uint64_t> stack;
        std::vector<std::uint64_t> candidates;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (taken[i])
                continue;
            std::set<std::uint64_t> cluster;
            cluster.insert(i);
            taken[i] = true;
            if (m_geometries[i] != nullptr)
                stack.push_back(i);
            while (!stack.empty()) {
                const std::uint64_t g = stack.back();
                stack.pop_back();
                const Geometry* geometry = m_geometries[g];
                candidates.clear();
                boxOf(envelopes[g], min, max);
                tree.searchRect(min, max, candidates);
                std::unique_ptr<PreparedGeometry, PreparedRelease> prepared;
                for (std::uint64_t c : candidates) {
                    if (taken[c])
                        continue;
                    bool neighbour = false;
                    if (m_mode == kIntersects) {
                        if (!prepared)
                            prepared.reset(GeometryPreparedAlgo::create(geometry));
                        neighbour = prepared ? GeometryPreparedAlgo::preparedintersects(prepared.get(), m_geometries[c])
                                             : GeometryAlgo::intersects(geometry, m_geometries[c]);
                    } else {
                        neighbour = isNeighbor(geometry, m_geometries[c], m_mode);
                    }
                    if (!neighbour)
                        continue;
                    taken[c] = true;
                    cluster.insert(c);
                    stack.push_back(c);
                }
            }
            m_clusters.push_back(std::move(cluster));
        }
    }
}

void PolygonNeighborCluster::getClusterIndices(IndexLists& out)
{
    out.clear();
    if (m_clusters.empty())
        clusterPolygons();
    for (const std::set<std::uint64_t>& cluster : m_clusters) {
        IndexList members;
        for (std::uint64_t index : cluster)
            members.push_back(index);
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
    for (const std::set<std::uint64_t>& cluster : m_clusters) {
        GeometryList members;
        for (std::uint64_t index : cluster)
            if (m_geometries[index] != nullptr)
                members.push_back(m_geometries[index]);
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
