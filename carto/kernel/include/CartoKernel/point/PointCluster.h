#pragma once

// Clusters of points over their Delaunay triangulation. The points are
// triangulated and the triangulation graph (nodes the points, arcs the
// triangle sides) is divided:
//
// - fieldTheoryCluster: every point feels an inverse-square field from its
//   neighbours and links to those that pull along its resultant field and
//   strongly enough; clusters grow from the strongest point along the links.
// - delaunayTriangulationCluster: arcs long against the whole graph, arcs
//   that miss an obstacle, arcs long in their neighbourhood, arcs inside
//   one-point-wide chains and arcs along which neither end is drawn to the
//   other are cut; the connected pieces left are the clusters.
//
// A cluster is the ascending set of its node IDs; node i is the i-th point
// handed in since the last reset (null pointers take no ID). A point that
// coincides with an earlier one keeps its own node, without arcs.
//
// Every run triangulates the points handed in since the last reset afresh
// and appends its clusters to the results, which only destruction clears.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm

namespace CartoKernel {

namespace PointClusterDetail {
class Graph;
} // namespace PointClusterDetail

class PointCluster {
public:
    typedef Algorithm::AlgorithmVectorT<unsigned long long> Cluster;

    PointCluster();
    ~PointCluster();
    // Copies duplicate the triangulation (arc types included), the
    // obstacles and the results.
    PointCluster(const PointCluster& other);
    PointCluster& operator=(const PointCluster& other);

    // Null adds nothing and does not count.
    void addPoint(const Geometries::Point* point);
    void addPointVector(const Geometries::GeoVectorT<Geometries::Point>& points);
    // A null element adds no point but still advances the point counter.
    void addPointVector(const Geometries::GeoVectorT<Geometries::Point*>& points);

    // Triangulates the points handed in since the last reset, replacing any
    // triangulation built before.
    void buildDelaunayTopo();
    // Forgets the points and the triangulation; the results stay.
    void reset(bool clearObstacles);

    // Stores a clone; null is ignored.
    void addObstacleGeometry(const Geometries::Geometry* geometry);
    // Kept for callers; no method reads it.
    void setRadiationFactor(double factor) { m_radiationFactor = factor; }
    double getRadiationFactor() const { return m_radiationFactor; }
    // The number of points handed in since the last reset, null pointers
    // of a pointer vector included.
    unsigned long long getPointCount() const { return m_pointCounter; }

    void fieldTheoryCluster();
    void delaunayTriangulationCluster(bool useObstacles);
    // Does nothing.
    void graphDensityHybridCluster() {}

    unsigned long long getClusterSize() const { return m_clusters.size(); }
    // Clears out, then copies every cluster in result order.
    void getClusterResult(Algorithm::AlgorithmVectorT<Cluster>& out) const;
    // Owned by this object; after a run, its arcs carry the run's kept bit.
    Algorithm::DelaunayTopology* getDelaunayTopology() const;

private:
    struct TopologyDeleter {
        void operator()(Algorithm::DelaunayTopology* topology) const;
    };
    struct GeometryDeleter {
        void operator()(Geometries::Geometry* geometry) const;
    };
    typedef std::unique_ptr<Geometries::Geometry, GeometryDeleter> OwnedGeometry;

    void copyFrom(const PointCluster& other);
    void materializeTopology() const;
    PointClusterDetail::Graph triangulate();

    std::unique_ptr<Algorithm::DelaunayTopology, TopologyDeleter> m_topology;
    std::vector<Cluster> m_clusters;
    std::vector<OwnedGeometry> m_obstacles;
    double m_radiationFactor;
    unsigned long long m_pointCounter;
    // The points handed in since the last reset with their counter values.
    Geometries::GeoVectorT<Geometries::Point> m_points;
    std::vector<double> m_pointAttributes;
    // Arc types of the last run by arc position (empty: all 0), and whether
    // the triangle topology still has to be built to show them.
    std::vector<unsigned char> m_arcTypes;
    mutable bool m_topologyStale;
};

} // namespace CartoKernel
} // namespace Vel
