#pragma once

#include <Geometries/GeoVectorT.h>

#include <cstddef>

namespace Vel {
namespace Geometries {
class Geometry;
class Envelope;
class Point;
} // namespace Geometries

namespace GeosBridge {

// Predicates, relate matrices, constructive operations, measures and
// validity over GEOS, for the system's geometries.
//
// Every operation converts its inputs to temporary GEOS geometries (x and y
// only; every Z type goes through its plane form), makes one GEOS call and
// converts a geometry result back into a new geometry that the caller owns
// and releases with GeometryFactory::destoryGeometry. Texts and byte buffers
// made by GEOS are released with freeBuffer.
//
// An argument is unusable when it is null or cannot be converted (a line of
// fewer than 2 vertices, a ring of fewer than 4, an empty collection, an
// empty envelope). Failures are return values: false for predicates, null
// for geometries and texts, 0 for measures, as each operation says. A GEOS
// result that is empty comes back as null.
//
// The operations run on one GEOS context held by the library and are to be
// called from one thread at a time.
class GeometryAlgo
{
public:
    GeometryAlgo& operator=(const GeometryAlgo&) = default;

    // ---- predicates: true only when GEOS answers 1 ----------------------
    static bool disjoint(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static bool touches(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static bool intersects(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static bool intersects(const Geometries::Geometry* geometry, const Geometries::Envelope& envelope);
    static bool intersects(const Geometries::Envelope& envelope, const Geometries::Geometry* geometry);
    static bool crosses(const Geometries::Geometry* a, const Geometries::Geometry* b);
    // a within b.
    static bool within(const Geometries::Geometry* a, const Geometries::Geometry* b);
    // a contains b.
    static bool contains(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static bool contains(const Geometries::Geometry* geometry, const Geometries::Envelope& envelope);
    static bool contains(const Geometries::Envelope& envelope, const Geometries::Geometry* geometry);
    static bool overlaps(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static bool covers(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static bool coveredBy(const Geometries::Geometry* a, const Geometries::Geometry* b);
    // Topological equality.
    static bool equals(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static bool equalsexact(const Geometries::Geometry* a, const Geometries::Geometry* b, double tolerance);

    // ---- relate ---------------------------------------------------------
    // 1 the DE-9IM matrix of a and b matches the nine-character pattern, 0 it
    // does not, 2 GEOS failed; 0 when a, b or the pattern is unusable.
    static char relatePattern(const Geometries::Geometry* a, const Geometries::Geometry* b, const char* pattern);
    // GEOS's answer for a matrix text and a pattern: 1, 0, or 2 on failure
    // (also for a null text).
    static char relatePatternMatch(const char* matrix, const char* pattern);
    // The nine-character DE-9IM text of a and b (release with freeBuffer),
    // or null.
    static char* relate(const Geometries::Geometry* a, const Geometries::Geometry* b);

    // ---- constructive operations: a new geometry, or null ----------------
    // 30 segments per quadrant.
    static Geometries::Geometry* buffer(const Geometries::Geometry* geometry, double width);
    static Geometries::Geometry* buffer(const Geometries::Geometry* geometry, double width, int quadrantSegments);
    // End caps 1 round, 2 flat, 3 square; joins 1 round, 2 mitre, 3 bevel.
    static Geometries::Geometry* buffer(const Geometries::Geometry* geometry, double width, int quadrantSegments,
                                        int endCapStyle, int joinStyle, double mitreLimit);
    static Geometries::Geometry* offsetCurve(const Geometries::Geometry* geometry, double width,
                                             int quadrantSegments, int joinStyle, double mitreLimit);
    static Geometries::Geometry* intersection(const Geometries::Geometry* a, const Geometries::Geometry* b);
    // Union and symDifference: both null gives null, one null a copy of the
    // other; with both present, a copy of the one that converts when only one
    // does, null when neither does. difference: a null or unconvertible first
    // argument gives null, a null or unconvertible second argument a copy of
    // the first. A copy is always a new object.
    static Geometries::Geometry* Union(const Geometries::Geometry* a, const Geometries::Geometry* b);
    // a minus b.
    static Geometries::Geometry* difference(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static Geometries::Geometry* symDifference(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static Geometries::Geometry* convexHull(const Geometries::Geometry* geometry);
    static Geometries::Geometry* boundary(const Geometries::Geometry* geometry);
    static Geometries::Geometry* getCentroid(const Geometries::Geometry* geometry);
    // A point that lies on the geometry.
    static Geometries::Geometry* getInteriorPoint(const Geometries::Geometry* geometry);
    static Geometries::Geometry* unaryUnion(const Geometries::Geometry* geometry);
    // Line work noded at every crossing.
    static Geometries::Geometry* getNode(const Geometries::Geometry* geometry);
    static Geometries::Geometry* lineMerge(const Geometries::Geometry* geometry);
    // A Point for one nearest coordinate, a MultiPoint for more (the point on
    // a first, then the point on b).
    static Geometries::Geometry* nearestPoints(const Geometries::Geometry* a, const Geometries::Geometry* b);
    // A collection of the paths shared in the same direction and of those
    // shared in opposite directions; an empty direction is left out.
    static Geometries::Geometry* sharedPaths(const Geometries::Geometry* a, const Geometries::Geometry* b);
    // a snapped to b.
    static Geometries::Geometry* snapGeometry(const Geometries::Geometry* a, const Geometries::Geometry* b,
                                              double tolerance);
    // Polygons formed by the line work of the convertible members, in
    // container order; the container and its geometries are not changed.
    static Geometries::Geometry* polygonize(const Geometries::GeoVectorT<Geometries::Geometry*>& geometries);
    static Geometries::Geometry* delaunayTriangulation(const Geometries::Geometry* geometry, double tolerance,
                                                       int onlyEdges);

    // The point GEOS takes for the meeting of segments a0-a1 and b0-b1, the
    // one its overlays split both at: true with the point when they meet,
    // false when they do not or GEOS fails (along a shared stretch GEOS names
    // one of its ends).
    static bool segmentIntersection(const Geometries::Point& a0, const Geometries::Point& a1,
                                    const Geometries::Point& b0, const Geometries::Point& b1, Geometries::Point& at);

    // ---- measures: 0 when an argument is unusable or GEOS fails ----------
    static double getArea(const Geometries::Geometry* geometry);
    static double getLength(const Geometries::Geometry* geometry);
    // Defined by GEOS for line strings only; 0 for every other geometry.
    static double getGeomLength(const Geometries::Geometry* geometry);
    // Distance along the line to the projection of the point; 0 for an
    // unusable argument, GEOS's error value when GEOS fails.
    static double project(const Geometries::Geometry* line, const Geometries::Geometry* point);
    static double projectNormalized(const Geometries::Geometry* line, const Geometries::Geometry* point);
    static double distance(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static double hausdorffDistance(const Geometries::Geometry* a, const Geometries::Geometry* b);
    static double hausdorffDistanceDensify(const Geometries::Geometry* a, const Geometries::Geometry* b,
                                           double densifyFraction);

    // ---- validity ---------------------------------------------------------
    // 1 valid, 0 invalid, 2 GEOS failed or the geometry is unusable.
    static char isValid(const Geometries::Geometry* geometry);
    // GEOS's reason text (release with freeBuffer), or null.
    static char* isValidReason(const Geometries::Geometry* geometry);
    // Replaces the caller's geometry by its normalized plain 2-D form and
    // answers 0. Answers -1 and leaves the pointer and its geometry alone when
    // the pointer is null, the geometry unusable or the normalization fails.
    static int normalizeGeometry(Geometries::Geometry*& geometry);

    // ---- exchange forms -----------------------------------------------------
    // GEOS's WKT of the geometry (release with freeBuffer), or null.
    static char* geometryToWKT(const Geometries::Geometry* geometry);
    // GEOS's WKB of the geometry and its byte count (release with
    // freeBuffer), or null with the size left untouched.
    static unsigned char* geometryToWKB(const Geometries::Geometry* geometry, std::size_t& size);
    static Geometries::Geometry* geometryFromWKT(const char* wkt);
    static Geometries::Geometry* geometryFromWKB(const unsigned char* wkb, std::size_t size);
    // Releases a text or byte buffer made by GEOS; null is ignored.
    static void freeBuffer(void* buffer);
};

} // namespace GeosBridge
} // namespace Vel
