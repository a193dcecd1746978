#pragma once

// Repair of polygons and multipolygons that are invalid because a ring
// crosses itself, the exterior meets a hole or two holes meet. Every ring is
// rebuilt by a RingSelftwineProcessor, the rebuilt holes are subtracted from
// the rebuilt exterior and the pieces of all members are united.
//
// Optional passes (mode style bits) resolve rings that touch in a single
// vertex, insert ring crossings as vertices and open holes that run along
// the exterior.
//
// Calling order: reset, setSourcePolygon, isSelftwine; when it answers
// true, normalize and getResultGeometry. Settings (tolerances, hole
// thresholds, mode style, collinear flag, prepared source) survive reset.
// Unlike a ring processor on its own, the repair keeps every face and hole
// of its rebuilt rings by default (hole rate 0): its result holds the area
// of the source's rings less only the overlaps it resolves.

#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class LinearRing;
class Polygon;
class Point;
} // namespace Geometries
namespace Algorithm {
class Topology;
} // namespace Algorithm
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge

namespace CartoKernel {

class RingSelftwineProcessor;

class PolygonSelftwineProcessor {
public:
    // Mode style bits.
    // Resolve rings that touch in a single vertex after the rings are rebuilt.
    static constexpr unsigned char kModeOnePointContacts = 0x01;
    // Move the holes of rebuilt exterior pieces to the hole pieces.
    static constexpr unsigned char kModeExteriorHolesToHoles = 0x02;
    // With kModeOnePointContacts, skip exterior-exterior pairs.
    static constexpr unsigned char kModeSkipExteriorPairs = 0x04;
    // Add segment-level tests to the ring-contact checks of isSelftwine.
    static constexpr unsigned char kModeSegmentTests = 0x08;
    // Insert the crossing points of the rings as vertices first.
    static constexpr unsigned char kModeInsertCrossings = 0x10;
    // Open holes that run along the exterior (as the collinear flag).
    static constexpr unsigned char kModeOpenCollinearHoles = 0x20;

    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    // The hole rate the ring processor starts with here: 0, no face or hole
    // of a rebuilt ring is dropped for being small (setHoleRate and
    // setHoleAreaEpsilon bring the ring processor's thresholds back).
    static constexpr double kDefaultHoleRate = 0.0;

    PolygonSelftwineProcessor();
    ~PolygonSelftwineProcessor();
    // Owns geometries, a ring processor and a topology: not copied.
    PolygonSelftwineProcessor(const PolygonSelftwineProcessor&) = delete;
    PolygonSelftwineProcessor& operator=(const PolygonSelftwineProcessor&) = delete;

    static PolygonSelftwineProcessor* create();
    static void destroy(PolygonSelftwineProcessor*& processor);

    // Stores a clone of a polygon or multipolygon; anything else is ignored.
    // A geometry stored before is released.
    void setSourcePolygon(const Geometries::Geometry* geometry);

    // Forwarded to the ring processor.
    void setFuzzyTolerance(double value);
    double getFuzzyTolerance() const;
    void setIntersectionEpsilon(double value);
    double getIntersectionEpsilon() const;
    void setRedundancyVertexTolerance(double value);
    double getRedundancyVertexTolerance() const;
    void setHoleRate(double value);
    double getHoleRate() const;
    void setHoleAreaEpsilon(double value);
    double getHoleAreaEpsilon() const;

    // Not owned; it must outlive every normalize that uses it. Rebuilt
    // exterior pieces whose interior point it does not contain, and hole
    // pieces whose interior point it contains, are dropped.
    void setSrsPreparedGeometry(const GeosBridge::PreparedGeometry* prepared) { m_sourcePrepared = prepared; }
    void setCheckExteriorInteriorRingCollinear(bool value) { m_checkCollinear = value; }
    void setModeStyle(unsigned char mode) { m_modeStyle = mode; }
    unsigned char getModeStyle() const { return m_modeStyle; }

    bool isSelftwine();
    bool isSelftwinePolygon(const Geometries::Polygon* polygon);
    // Builds the result geometry; nothing unless isSelftwine answered true.
    void normalize();
    // The result, still owned here (null when nothing was built).
    const Geometries::Geometry* getResultGeometry() const { return m_result.get(); }
    Geometries::Geometry* getResultGeometry() { return m_result.get(); }
    // Repairs one polygon and appends its pieces to the piece list.
    void dealRingSelftwinePolygon(const Geometries::Polygon* polygon);

    void reset();

    // ---- Ring contacts ------------------------------------------------------

    // Makes every crossing or touching point of the polygon's rings a
    // vertex of each ring that passes through it, in place. False for a null
    // polygon or one whose topology has no node.
    bool insertPointIntoPolygon(Geometries::Polygon* polygon);
    // Appends to out new polygons (the caller's) in which the holes that run
    // along the exterior are opened into it; false when it did nothing.
    bool cacExteriorInteriorRingCollinear(const Geometries::Polygon* polygon, GeometryList& out, bool ringsChanged);
    // Moves one vertex of each pair of rings (exterior pieces, hole pieces)
    // that share exactly one vertex off the shared point.
    void dealOnePointPieces(GeometryList& exteriors, GeometryList& holes);

private:
    class VertexIndex;
    typedef std::pair<std::uint64_t, const Geometries::LinearRing*> SegmentEntry;

    void dealRingSelftwine(const Geometries::LineString* ring, GeometryList& out);
    bool isExteriorInterInterior(const Geometries::Polygon* polygon);
    bool isInteriorInterInterior(const Geometries::Polygon* polygon);
    void initialSegments(const Geometries::Polygon* polygon);
    void initialLinearRingSegments(const Geometries::LinearRing* ring);
    // Whether segment `index` of the ring meets an indexed segment that
    // `wanted` accepts (each tested once when `tested` is given).
    bool segmentsHit(const Geometries::LinearRing* ring, std::uint64_t index,
                     const std::function<bool(std::size_t)>& wanted, std::vector<bool>* tested);
    void clearSegments();

    bool buildPolygonTopology(const Geometries::Polygon* polygon);
    bool isIntersectOnePoint(Geometries::LineString* a, const VertexIndex& indexA, Geometries::LineString* b,
                             const VertexIndex& indexB, bool exteriorAndHole, Geometries::LineString*& ring,
                             std::uint64_t& vertex) const;
    void dealOnePointLinearRing(Geometries::LineString* ring, std::uint64_t vertex) const;

    struct GeometryRelease {
        void operator()(const Geometries::Geometry* geometry) const;
    };
    typedef std::unique_ptr<Geometries::Geometry, GeometryRelease> GeometryHolder;

    GeometryHolder m_source;
    bool m_selftwine;
    std::unique_ptr<RingSelftwineProcessor> m_ringProcessor;
    GeometryList m_pieces;
    GeometryHolder m_result;
    const GeosBridge::PreparedGeometry* m_sourcePrepared;
    std::unique_ptr<Algorithm::Topology> m_polygonTopology;
    bool m_checkCollinear;
    unsigned char m_modeStyle;
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> m_segmentTree;
    std::vector<SegmentEntry> m_segments;
};

} // namespace CartoKernel
} // namespace Vel
