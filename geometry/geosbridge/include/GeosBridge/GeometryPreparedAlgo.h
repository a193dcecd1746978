#pragma once

namespace Vel {
namespace Geometries {
class Geometry;
class Envelope;
class Point;
} // namespace Geometries

namespace GeosBridge {

// The prepared form of a geometry: a GEOS prepared geometry together with the
// GEOS copy it was built from. Callers hold it only through a pointer made by
// GeometryPreparedAlgo::create and released by GeometryPreparedAlgo::destroy;
// it does not refer to the geometry it was made from.
struct PreparedGeometry;

// Prepared predicates for testing one fixed geometry against many others.
// The prepared geometry is always the first operand; only the other operand
// is converted to GEOS per call. Every predicate is true only when GEOS
// answers 1, and false when an argument is null or cannot be converted.
class GeometryPreparedAlgo
{
public:
    // Null when the geometry is null, cannot be converted or cannot be
    // prepared. The caller may destroy the geometry at once.
    static PreparedGeometry* create(const Geometries::Geometry* geometry);
    // Releases the prepared geometry and sets the pointer to null; null is
    // left alone.
    static void destroy(PreparedGeometry*& prepared);
    // A new geometry converted back from the prepared geometry's source.
    static Geometries::Geometry* convertGeometry(const PreparedGeometry* prepared);

    static bool prepareddisjoint(const PreparedGeometry* prepared, const Geometries::Geometry* geometry);
    static bool preparedtouches(const PreparedGeometry* prepared, const Geometries::Geometry* geometry);
    static bool preparedintersects(const PreparedGeometry* prepared, const Geometries::Geometry* geometry);
    static bool preparedintersects(const PreparedGeometry* prepared, const Geometries::Envelope& envelope);
    static bool preparedcrosses(const PreparedGeometry* prepared, const Geometries::Geometry* geometry);
    // The prepared geometry lies within the geometry.
    static bool preparedwithin(const PreparedGeometry* prepared, const Geometries::Geometry* geometry);
    // The prepared geometry contains the geometry.
    static bool preparedcontains(const PreparedGeometry* prepared, const Geometries::Geometry* geometry);
    static bool preparedcontains(const PreparedGeometry* prepared, const Geometries::Envelope& envelope);
    static bool preparedoverlaps(const PreparedGeometry* prepared, const Geometries::Geometry* geometry);
    static bool preparedcovers(const PreparedGeometry* prepared, const Geometries::Geometry* geometry);
    // The prepared geometry is covered by the geometry.
    static bool preparedcoveredBy(const PreparedGeometry* prepared, const Geometries::Geometry* geometry);
    // Whether the DE-9IM matrix of the prepared geometry's source against
    // the geometry matches the pattern: the source was converted once, only
    // the geometry is converted per call (this GEOS has no prepared relate).
    static bool preparedrelatePattern(const PreparedGeometry* prepared, const Geometries::Geometry* geometry,
                                      const char* pattern);
    // The same between the sources of two prepared geometries: nothing is
    // converted, for callers that test many pairs of the same geometries.
    static bool preparedrelatePattern(const PreparedGeometry* a, const PreparedGeometry* b, const char* pattern);

    // Whether the point lies in the interior of the polygon (its boundary
    // does not count): the answer preparedcontains gives for the polygon's
    // prepared form, found on the polygon's own vertices by the ray-crossing
    // count GEOS runs, with GEOS's robust orientation test, so nothing is
    // converted, prepared or allocated. 1 or 0; -1 when it is not answered
    // this way (not a plain Polygon, or a coordinate that is not finite),
    // and a prepared form must be asked.
    static int polygonContainsPoint(const Geometries::Geometry* polygon, const Geometries::Point& point);
    // Whether two polygons intersect: the answer preparedintersects gives
    // for a's prepared form and b, found the way GEOS finds it (the first
    // vertex of each ring of b located in a, a crossing or touching pair of
    // segments, the first vertex of each ring of a located in b) on their
    // own vertices with GEOS's robust orientation test, so nothing is
    // converted, prepared or allocated. 1 or 0; -1 when it is not answered
    // this way (not two plain Polygons, a ring GEOS would not take as it is,
    // or a coordinate that is not finite).
    static int polygonsIntersect(const Geometries::Geometry* a, const Geometries::Geometry* b);
};

} // namespace GeosBridge
} // namespace Vel
