#pragma once

// Sorts building footprints into clusters of neighbours, a cluster being a
// set of 0-based source indices (positions in the order of addGeometry).
// - aggregatePolygons triangulates the footprints together; buildings that
//   a short gap triangle connects land in one cluster.
// - clusterPolygons triangulates one interior point per building, weighs
//   every edge (length, convex-part separation or bridge width), builds a
//   minimum spanning tree and cuts its heaviest edges until the requested
//   number of clusters remains.
// Every source ends in exactly one cluster. The object copies the
// footprints and owns its triangulation; it is not copied. Runs do not
// clear the triangulation: reset between sets of footprints.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class BuildingHierarchicalCluster {
public:
    // Weight modes of clusterPolygons; any other value keeps the weights
    // the triangulation made.
    static constexpr int kWeightLength = 1;
    static constexpr int kWeightConvexSeparation = 2;
    static constexpr int kWeightBridgeWidth = 3;

    BuildingHierarchicalCluster();
    ~BuildingHierarchicalCluster();
    BuildingHierarchicalCluster(const BuildingHierarchicalCluster&) = delete;
    BuildingHierarchicalCluster& operator=(const BuildingHierarchicalCluster&) = delete;

    // When positive: the densification step of footprints added afterwards
    // and the unit of the aggregation distance.
    void setRegionThreshold(double threshold) { m_regionThreshold = threshold; }
    double getRegionThreshold() const { return m_regionThreshold; }
    // Adds a copy of one footprint; null is ignored.
    void addGeometry(const Geometries::Geometry* geometry);

    // Clusters by bridge triangles no longer on average than the region
    // threshold times the scale (the threshold itself when that is 0).
    void aggregatePolygons(double distanceScale);
    // Clusters over the minimum spanning tree of the interior points. A
    // source no tree edge reaches (a single building, a source without an
    // interior point) is a cluster of its own whatever the count.
    void clusterPolygons(int weightMode, int clusterCount);

    // Clears the list and appends each cluster's indices in ascending order.
    void getClusterResult(Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>>& clusters) const;
    // The triangulation of the last run (edge weights in the arc
    // attributes, tree edges typed 1, node IDs source indices); null before
    // the first run.
    Algorithm::DelaunayTopology* getDelaunayTopology() const { return m_delaunayTopology.get(); }
    const Geometries::GeoVectorT<Geometries::Geometry*>& getSourceGeometries() const { return m_sourceGeometries; }
    // Clears the triangulation and the footprints; clusters and the region
    // threshold stay.
    void reset();

private:
    struct TopologyRelease {
        void operator()(Algorithm::DelaunayTopology* topology) const;
    };

    Algorithm::DelaunayTopology& topology();
    void weighByBridgeWidth();
    void getTinMST(int clusterCount);

    std::unique_ptr<Algorithm::DelaunayTopology, TopologyRelease> m_delaunayTopology;
    double m_regionThreshold = 0.0;
    Geometries::GeoVectorT<Geometries::Geometry*> m_sourceGeometries;
    std::vector<std::vector<std::uint64_t>> m_clusters; // each ascending
};

} // namespace CartoKernel
} // namespace Vel
