#pragma once

// Aggregation of polygons that lie close together, without changing any
// geometry: the gaps between the polygons are triangulated and two polygons
// are linked whenever a short gap triangle touches both. The result is a
// partition of the input indices into groups, listed in ascending order of
// their smallest member; a polygon that nothing links forms a group alone.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm

namespace CartoKernel {

class PolygonAggregate {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t> > IndexLists;

    PolygonAggregate();
    ~PolygonAggregate();
    PolygonAggregate(const PolygonAggregate&) = delete;
    PolygonAggregate& operator=(const PolygonAggregate&) = delete;

    // The densify step of the inputs and the base of the triangle length
    // limit.
    void setRegionThreshold(double threshold) { m_regionThreshold = threshold; }
    double getRegionThreshold() const { return m_regionThreshold; }
    // Not taken over: a densified copy (threshold above 0) or a clone is
    // kept; its index is the number of polygons added before it. Null is
    // ignored.
    void addGeometry(const Geometries::Geometry* geometry);
    // Groups the polygons: the triangle length limit is threshold × factor,
    // or the threshold itself when that is 0.
    void aggregatePolygons(double factor);
    // Empties out; one ascending index list a group.
    void getAggregateResult(IndexLists& out) const;
    // Drops the triangulation and the polygons; the groups of the last run
    // and the threshold stay.
    void reset();

private:
    struct TopologyDeleter {
        void operator()(Algorithm::DelaunayTopology* topology) const;
    };

    std::unique_ptr<Algorithm::DelaunayTopology, TopologyDeleter> m_topology;
    double m_regionThreshold = 0;
    Geometries::GeoVectorT<Geometries::Geometry*> m_sources;
    std::vector<std::set<std::uint64_t>> m_groups;
};

} // namespace CartoKernel
} // namespace Vel
