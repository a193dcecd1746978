#pragma once

// Merges building footprints that lie close together: the footprints are
// triangulated together, the triangle filter keeps the triangles bridging
// narrow gaps between two buildings, each connected group of them becomes
// a bridge polygon, and the bridges are united with the buildings they
// join; optionally small right-angled pieces are cut off the bridges'
// ends. Buildings no bridge reaches come back alone. Every result comes
// with the ascending source indices (0-based positions of addGeometry) it
// was made from, and every source lies in exactly one group of a run.
//
// The object copies every footprint and owns its triangulation, copies and
// results; it is not copied. Results stay owned by the object until reset.
// A second mergeGeometry without reset densifies the copies again and
// appends its own groups and results after the earlier ones.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class BuildingHierarchicalMerge {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>> IndexLists;

    // The densification step never falls below this share of the mean
    // segment length of the footprints.
    static constexpr double kMinStepShareOfMeanSegment = 0.01;

    BuildingHierarchicalMerge();
    ~BuildingHierarchicalMerge();
    BuildingHierarchicalMerge(const BuildingHierarchicalMerge&) = delete;
    BuildingHierarchicalMerge& operator=(const BuildingHierarchicalMerge&) = delete;

    // Largest mean gap width (triangle height) of a bridge group that still
    // merges; also the step base when the density scale is negative.
    void setMergeThreshold(double threshold) { m_mergeThreshold = threshold; }
    double getMergeThreshold() const { return m_mergeThreshold; }
    // Positive: step = shortest segment of all footprints times the scale;
    // negative: step = merge threshold times |scale|; 0: no densification.
    void setDensityScale(double scale) { m_densityScale = scale; }
    double getDensityScale() const { return m_densityScale; }
    // Radians; three-point angle simplification of footprints added
    // afterwards; negative: none.
    void setCollinearAngleEpsilon(double epsilon) { m_collinearAngleEpsilon = epsilon; }
    double getCollinearAngleEpsilon() const { return m_collinearAngleEpsilon; }
    // Whether right-angled end pieces are cut off the merged outlines.
    void setRectlizeTriangleFlag(bool flag) { m_rectlizeTriangleFlag = flag; }
    bool getRectlizeTriangleFlag() const { return m_rectlizeTriangleFlag; }
    // Stored for the callers (0, 1 or 2; other values are ignored).
    void setDistanceMode(char mode);
    char getDistanceMode() const { return m_distanceMode; }
    // Stored for the callers (0 or 1; other values are ignored).
    void setMergeMode(char mode);
    char getMergeMode() const { return m_mergeMode; }

    // Adds a copy of one footprint; null is ignored.
    void addGeometry(const Geometries::Geometry* geometry);
    void mergeGeometry();

    // Clear the lists and append the results (borrowed, possibly null) and
    // each result's source indices, in the same order.
    void getMergeResult(GeometryList& results) const;
    void getMergeResult(GeometryList& results, IndexLists& groups) const;
    const GeometryList& getSourceGeometries() const { return m_sourceGeometries; }
    // Empties footprints, results and groups; settings and the
    // triangulation object stay.
    void reset();

private:
    struct TopologyRelease {
        void operator()(Algorithm::DelaunayTopology* topology) const;
    };

    void densifySources();
    void buildDelaunayTopo(const GeometryList& geometries, bool flag);
    void appendAlone(const std::vector<bool>& grouped);

    double m_mergeThreshold = 0.0;
    double m_densityScale = 0.5;
    double m_collinearAngleEpsilon = -1.0;
    GeometryList m_sourceGeometries;
    GeometryList m_mergeResults;
    std::vector<std::set<std::uint64_t>> m_mergeGroups;
    std::unique_ptr<Algorithm::DelaunayTopology, TopologyRelease> m_delaunayTopology;
    char m_distanceMode = 0;
    char m_mergeMode = 0;
    bool m_rectlizeTriangleFlag = true;
};

} // namespace CartoKernel
} // namespace Vel
