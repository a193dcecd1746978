#pragma once

// Joins polygons that the cell boundaries of a grid (the seams) cut apart.
// The caller builds a planar topology from the polygon features of several
// source layers (one per grid cell) and gives the zone along the seams (the
// boundary buffer) and the road areas.
//
// preProcess prepares the two zones (the boundary zone, and the road zone:
// the roads inside the boundary zone) and hands back the single-feature arcs
// around road pieces that a seam cuts irregularly, so that the caller can
// pull further features into the topology and rebuild it.
//
// postProcess finds the seam arcs, arcs in the boundary zone that run
// horizontally or vertically and separate exactly two features (of
// different layers when the grid has more than one cell), and removes them
// so that the cut polygons merge. Where a seam arc lies in the road zone,
// the road pieces on both sides are rebuilt by one of six cases: thin pieces
// of two arcs are dissolved, a pair of straight triangles is replaced by the
// line through their far corners, and larger pieces are re-split along the
// skeleton of their union with the object's own polygon split.
//
// Calling order: setTopology, setBoudaryBuffer, setRoadGeometry, settings,
// preProcess (the caller may rebuild the topology and set it again),
// postProcess, then reset or destroy. Without preProcess, postProcess finds
// no seam arc. The topology and both geometries stay the caller's.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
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

class PolygonSplit;
class ZoneEdges;

class BoundarySplitSeam {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> ArcSet;
    typedef Algorithm::TopoSerialSet<Algorithm::NetPolygon> PolygonSet;

    // From this many new arcs on, the topology drops its polygons and
    // rebuilds them all instead of repairing them around each change.
    static constexpr std::size_t kRebuildArcCount = 1024;
    // The rebuild ratio handed to the topology's arc insertion.
    static constexpr double kInsertRebuildRatio = 0.2;

    BoundarySplitSeam();
    ~BoundarySplitSeam();
    BoundarySplitSeam(const BoundarySplitSeam&) = delete;
    BoundarySplitSeam& operator=(const BoundarySplitSeam&) = delete;

    static BoundarySplitSeam* create();
    static void destroy(BoundarySplitSeam*& seam);

    // Forgets the topology and both geometries and resets the polygon
    // split; the settings stay.
    void reset();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setBoudaryBuffer(Geometries::Geometry* geometry) { m_boundaryBuffer = geometry; }
    Geometries::Geometry* getBoudaryBuffer() const { return m_boundaryBuffer; }
    void setRoadGeometry(Geometries::Geometry* geometry) { m_roadGeometry = geometry; }
    Geometries::Geometry* getRoadGeometry() const { return m_roadGeometry; }

    // A seam arc must run horizontally or vertically within this distance;
    // 0 or below switches the test off. Default 1e-8.
    void setBoundaryHorVerEpsilon(double value) { m_horVerEpsilon = value; }
    // Also require the polygons on both sides of a road seam arc to lie in
    // the road areas. Default false.
    void setBoundaryRelateArcInRoad(bool value) { m_relateArcInRoad = value; }
    // New arcs are linked as they are instead of being cut against the
    // topology. Default false.
    void setUpdateInsertPreparedArc(bool value) { m_insertPreparedArc = value; }
    // Above 1, a seam arc must separate features of different layers.
    // Default 16.
    void setSeamGridCount(std::uint64_t count) { m_seamGridCount = count; }

    // Prepares the zones and appends to arcs, for every road arc of the
    // general kind, the arcs of its two polygons that belong to a single
    // feature. Nothing happens without a topology or a boundary buffer.
    void preProcess(ArcList& arcs);
    // Removes the seam arcs and rebuilds the road pieces along them; the
    // topology's precision is left as it was found.
    void postProcess();

private:
    friend class BoundarySplitSeamProbe;

    struct SplitRelease {
        void operator()(PolygonSplit* split) const;
    };
    struct ZoneEdgesRelease {
        void operator()(ZoneEdges* edges) const;
    };
    typedef std::unique_ptr<ZoneEdges, ZoneEdgesRelease> OwnedZoneEdges;

    // -1 to 5: which case rebuilds the pieces on both sides of the arc.
    static int arcClass(const Algorithm::TopoArc* arc);

    void case1(Algorithm::TopoArc* arc, Algorithm::NetPolygon* left, Algorithm::NetPolygon* right,
               ArcList& removals);
    void case2(Algorithm::TopoArc* arc, Algorithm::NetPolygon* left, Algorithm::NetPolygon* right,
               ArcList& removals);
    void case3(Algorithm::TopoArc* arc, Algorithm::NetPolygon* left, Algorithm::NetPolygon* right,
               ArcList& removals);
    void case4(Algorithm::TopoArc* arc, Algorithm::NetPolygon* left, Algorithm::NetPolygon* right,
               ArcList& removals, ArcList& newArcs);
    void case5(Algorithm::TopoArc* arc, Algorithm::NetPolygon* left, Algorithm::NetPolygon* right,
               ArcList& removals, ArcList& newArcs);
    void case6(const ArcSet& seamArcs, const PolygonSet& polygons, ArcList& removals, ArcList& newArcs);
    // Splits the first island polygon of a temporary topology of the arcs
    // and appends the skeleton lines (less those ending at a given point)
    // and the common boundary lines as new arcs. False when nothing was
    // added.
    template <class Excluded>
    bool splitOutline(const ArcList& arcs, const Excluded& excluded, ArcList& newArcs);
    void applyChanges(const ArcSet& seamArcs, ArcList& removals, ArcList& newArcs);
    void removeArcs(ArcList& removals);
    void releaseZones();

    Geometries::Geometry* m_boundaryBuffer = nullptr;
    Geometries::Geometry* m_roadGeometry = nullptr;
    Algorithm::Topology* m_topology = nullptr;
    std::unique_ptr<PolygonSplit, SplitRelease> m_polygonSplit;
    GeosBridge::PreparedGeometry* m_preparedBoundary = nullptr;
    GeosBridge::PreparedGeometry* m_preparedRoad = nullptr;
    // The edges of each zone, made with it: most arcs lie clear of a zone's
    // boundary, and their tests need no GEOS.
    OwnedZoneEdges m_boundaryEdges;
    OwnedZoneEdges m_roadEdges;
    double m_horVerEpsilon = 1e-8;
    bool m_relateArcInRoad = false;
    bool m_insertPreparedArc = false;
    std::uint64_t m_seamGridCount = 16;
};

} // namespace CartoKernel
} // namespace Vel
