#pragma once

// Cuts out of a polygon the part that lies along a line outside it (the
// out-polygon line), whose two end points touch the polygon's boundary. A
// cross cut runs from each end point across the polygon to the nearest
// boundary crossing on the far side; the polygon's rings, the two cuts and
// the out-polygon line go into a planar topology, and the face across the
// boundary from the out-polygon line, between the two cuts, is the part.
// Road centre-line operators use it to get the piece of a road polygon that
// belongs to one centre-line arc.
//
// Split modes: 0 aims each cut perpendicular to the boundary segment that
// the end point lies on; 1 perpendicular to the out-polygon line's first or
// last segment; any other mode makes no cut.
//
// Two failures print a line on standard output, as the road operators
// expect: "ringIndex1 != ringIndex2" when the cuts end on different rings
// (the split fails), and "outline In interiorRing!" when the out-polygon
// line has faces on both sides (the split goes on).
//
// Per polygon: tolerances, setSourcePolygon, setOutPolygonLine, split,
// getSplitPolygon, then reset (or destroy). The object splits once per
// reset.

#include <Algorithm/index/RTree.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class LinearRing;
class Polygon;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge
namespace Algorithm {
class NetPolygon;
class TopoArc;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class PolygonPartSplit {
public:
    // How far a cross line reaches to each side of the boundary when no
    // positive maximum split line length is set.
    static constexpr double kDefaultReach = 100;
    // The widening of an end point's box when the boundary segment under it
    // is looked for (mode 0).
    static constexpr double kSegmentSearchMargin = 1;
    // The distance within which a cut's far end counts as lying on a
    // boundary segment when two cuts would cross.
    static constexpr double kHitTolerance = 5;
    // The smallest margin within which a point counts as an end point or a
    // crossing at it, whatever the redundancy-vertex tolerance: crossings
    // are computed and carry rounding.
    static constexpr double kMinPointMargin = 1e-9;

    PolygonPartSplit();
    ~PolygonPartSplit();
    PolygonPartSplit(const PolygonPartSplit&) = delete;
    PolygonPartSplit& operator=(const PolygonPartSplit&) = delete;

    static PolygonPartSplit* create();
    static void destroy(PolygonPartSplit*& split);

    // The topology's tolerances (defaults 0, 1e-10, 0). The redundancy-vertex
    // tolerance is also the margin within which a point counts as an end
    // point or a crossing at it (at least kMinPointMargin).
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setSplitMode(char mode) { m_splitMode = mode; }
    char getSplitMode() const { return m_splitMode; }
    // Above 0 the cross lines reach this far to each side instead of
    // kDefaultReach; callers set the largest road width.
    void setMaxSplitLineLength(double value) { m_maxSplitLineLength = value; }
    double getMaxSplitLineLength() const { return m_maxSplitLineLength; }

    // Null is ignored; otherwise a copy is kept (replacing an earlier one)
    // and prepared for containment tests.
    void setSourcePolygon(const Geometries::Polygon* polygon);
    // Null is ignored; the line is not copied and must outlive split.
    void setOutPolygonLine(const Geometries::LineString* line);

    // True when the part was found.
    bool split();
    // The part, owned by the object; null before a successful split.
    const Geometries::Polygon* getSplitPolygon() const { return m_splitPolygon.get(); }
    // The note the last split left: "ringIndex1 != ringIndex2" when the cuts
    // end on different rings (no part), "outline In interiorRing!" when the
    // out-polygon line runs inside a hole; empty otherwise. The library does
    // not print, so the caller's log decides where the note goes.
    const std::string& getLastMessage() const { return m_lastMessage; }

    // Forgets the inputs and the result and empties the topology; the mode,
    // the maximum length and the tolerances stay.
    void reset();

private:
    friend class PolygonPartSplitProbe;

    struct GeometryRelease {
        void operator()(Geometries::Polygon* polygon) const;
    };
    struct TopologyRelease {
        void operator()(Algorithm::Topology* topology) const;
    };
    typedef std::unique_ptr<Geometries::Polygon, GeometryRelease> OwnedPolygon;
    typedef Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> SegmentTree;
    // (vertex index, ring index).
    typedef std::pair<std::uint64_t, std::uint64_t> Segment;

    bool initialArcSegments();
    void initialArcSegments(const Geometries::LinearRing* ring, std::uint64_t ringIndex);
    bool initialize();
    // The cross line at the end point, or null; segment is the index of the
    // boundary segment it stands on (mode 0), else 0.
    Geometries::LineString* cacInitialSplitLine(const Geometries::Point& point, std::uint64_t& segment) const;
    bool calcNearestIntersectPoint(const Geometries::LineString* crossLine, const Geometries::Point& point,
                                   Geometries::Point& crossing, std::uint64_t& ringIndex) const;
    // The cuts (one or two lines, owned by the caller).
    bool calcSplitLines(std::vector<Geometries::LineString*>& lines);
    Algorithm::NetPolygon* isNeighborNetSplit(const Algorithm::NetPolygon* polygon,
                                              const std::vector<Algorithm::TopoArc*>& cuts,
                                              const Algorithm::TopoArc* outLine) const;
    Geometries::LineString* crossLine(const Geometries::Point& foot, const Geometries::Point& a,
                                      const Geometries::Point& b) const;
    double pointMargin() const;
    void releaseSource();

    OwnedPolygon m_sourcePolygon;
    std::vector<Geometries::Point> m_outLineEnds;
    const Geometries::LineString* m_outPolygonLine = nullptr;
    OwnedPolygon m_splitPolygon;
    std::unique_ptr<Algorithm::Topology, TopologyRelease> m_topology;
    char m_splitMode = 0;
    std::vector<const Geometries::LinearRing*> m_rings;
    GeosBridge::PreparedGeometry* m_preparedSourcePolygon = nullptr;
    double m_maxSplitLineLength = -1;
    std::string m_lastMessage;
    SegmentTree m_segmentRTree;
    std::vector<Segment> m_segments;
};

} // namespace CartoKernel
} // namespace Vel
