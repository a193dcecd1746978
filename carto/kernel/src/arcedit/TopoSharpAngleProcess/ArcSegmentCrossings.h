#pragma once

// The segments of every arc of a topology in one R-tree, for the crossing
// check of the distance repair. Built on first use and kept for the whole
// run: when a repair rewrites an arc's line, its old segments are retired
// (skipped on search) and its new ones indexed, so the index is never
// rebuilt per repair.

#include <CartoKernel/arcedit/TopoSharpAngleProcess.h>

#include <Algorithm/index/RTree.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace CartoKernel {

class TopoSharpAngleProcess::ArcSegmentCrossings {
public:
    explicit ArcSegmentCrossings(Algorithm::Topology* topology);
    ArcSegmentCrossings(const ArcSegmentCrossings&) = delete;
    ArcSegmentCrossings& operator=(const ArcSegmentCrossings&) = delete;

    // The arc whose segment first crosses the polyline, walking the
    // polyline's segments in order and the candidates of each by arc
    // creation order, then segment order: an intersection strictly inside
    // either segment, away from the polyline's two ends. Arcs equal to
    // skipped are ignored. Null when nothing crosses.
    Algorithm::TopoArc* firstCrossing(const Geometries::GeoVectorT<Geometries::Point>& polyline,
                                      const Algorithm::TopoArc* skipped, double fuzzyTolerance,
                                      double intersectionEpsilon);

    // The arc's line was replaced: index its current segments instead.
    void lineChanged(Algorithm::TopoArc* arc);

private:
    struct Entry {
        Algorithm::TopoArc* arc;
        std::size_t segment;
        std::uint32_t version;
        Geometries::Point from;
        Geometries::Point to;
    };
    typedef Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> SegmentTree;

    void build();
    void insertSegments(Algorithm::TopoArc* arc);

    Algorithm::Topology* m_topology;
    bool m_built;
    SegmentTree m_tree;
    std::vector<Entry> m_entries;
    std::unordered_map<const Algorithm::TopoArc*, std::uint32_t> m_versions;
};

} // namespace CartoKernel
} // namespace Vel
