#pragma once

// Clustering of polygons by a neighbour relation: two polygons are
// neighbours when the predicate of the neighbour mode holds between them
// (DE-9IM patterns evaluated by GEOS; intersection decided on the
// coordinates, with GEOS where double arithmetic cannot tell), and a
// cluster is a connected component of that relation. Only pairs whose
// envelopes meet are tested, each at most once. Clusters come out in ascending order of their smallest index;
// every input index lies in exactly one cluster.
//
// The geometries are borrowed: the caller keeps them alive while the object
// reads them.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class PolygonNeighborCluster {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t> > IndexLists;
    typedef Algorithm::AlgorithmVectorT<std::uint64_t> IndexList;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    // A fixed underlying type: any other value is a valid mode that makes no
    // neighbours.
    enum NeighborMode : int {
        // The geometries intersect.
        kIntersects = 0,
        // "F***1****": interiors disjoint, boundaries share a line.
        kEdgeTouch = 1,
        // "F***0****": interiors disjoint, boundaries meet in points only.
        kPointTouch = 2,
        // Boundaries share a line, or an interior meets the other's interior
        // or boundary: a shared edge or an overlap, not a mere point contact.
        kEdgeOrOverlap = 3
    };

    PolygonNeighborCluster() = default;
    ~PolygonNeighborCluster() = default;
    PolygonNeighborCluster(const PolygonNeighborCluster&) = delete;
    PolygonNeighborCluster& operator=(const PolygonNeighborCluster&) = delete;

    // Borrowed; null entries take part as geometries without neighbours.
    void addGeometry(Geometries::Geometry* geometry) { m_geometries.push_back(geometry); }
    void setNeighborMode(NeighborMode mode) { m_mode = mode; }
    NeighborMode getNeighborMode() const { return m_mode; }

    // Appends the clusters of the geometries to the cluster list.
    void clusterPolygons();
    // Empties out; clusters first when no cluster is there; one ascending
    // index list a cluster.
    void getClusterIndices(IndexLists& out);
    // Empties out; per cluster the member of largest area (the first of
    // equal ones); clusters of null members only give nothing.
    void getClusterMainIDs(IndexList& out);
    // Empties out (without releasing) and appends one new geometry a
    // cluster, the caller's: a clone of a single member, else the union of
    // the polygon parts of the members; null when that fails. Does not
    // cluster by itself.
    void getClusterGeometries(GeometryList& out);
    // Empties the cluster list; the geometries and the mode stay.
    void reset();

    // Whether a and b are neighbours under the mode; false when GEOS cannot
    // tell.
    static bool isNeighbor(const Geometries::Geometry* a, const Geometries::Geometry* b, NeighborMode mode);

private:
    GeometryList m_geometries;
    std::size_t clusterEnd(std::size_t cluster) const;

    // The clusters one after another in one list, each ascending, and where
    // each begins: one allocation for all instead of one a cluster.
    std::vector<std::uint64_t> m_members;
    std::vector<std::size_t> m_clusterStarts;
    NeighborMode m_mode = kEdgeOrOverlap;
};

} // namespace CartoKernel
} // namespace Vel
