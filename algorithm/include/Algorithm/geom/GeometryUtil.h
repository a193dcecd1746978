#pragma once

// Taking geometries apart (single parts, parts of one basic kind, lines and
// rings, vertices), cutting coordinates to a decimal grid, dropping
// degenerate parts and moving the start vertex of closed lines.
//
// Collecting functions append non-owning pointers into the input geometry to
// the caller's vector and never clear it. The Z kinds (10 to 15) are never
// taken apart.

#include <cstdint>

#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>

namespace Vel {
namespace Geometries {
class Envelope;
class LineString;
class LinearRing;
class Point;
} // namespace Geometries

namespace Algorithm {

class GeometryUtil {
public:
    static GeometryUtil* create();
    static void destroy(GeometryUtil*& util);

    // Single-part members; a geometry collection's members come out last
    // member first, a multi geometry's in member order.
    static void getSingleGeometry(Geometries::Geometry* geometry,
        Geometries::GeoVectorT<Geometries::Geometry*>& out);
    static void getSingleGeometry(const Geometries::Geometry* geometry,
        Geometries::GeoVectorT<const Geometries::Geometry*>& out);
    static void getSingleGeometry(const Geometries::GeoVectorT<Geometries::Geometry*>& geometries,
        Geometries::GeoVectorT<Geometries::Geometry*>& out);
    static void getSingleGeometry(const Geometries::GeoVectorT<const Geometries::Geometry*>& geometries,
        Geometries::GeoVectorT<const Geometries::Geometry*>& out);

    // Members of one basic kind: 1 points, 2 lines (rings included), 4
    // polygons. Any other wanted kind collects nothing.
    static void getPureGeometry(Geometries::Geometry* geometry, Geometries::GeometryType type,
        Geometries::GeoVectorT<Geometries::Geometry*>& out);
    static void getPureGeometry(const Geometries::Geometry* geometry, Geometries::GeometryType type,
        Geometries::GeoVectorT<const Geometries::Geometry*>& out);
    static void getPureGeometry(const Geometries::GeoVectorT<Geometries::Geometry*>& geometries,
        Geometries::GeometryType type, Geometries::GeoVectorT<Geometries::Geometry*>& out);
    static void getPureGeometry(const Geometries::GeoVectorT<const Geometries::Geometry*>& geometries,
        Geometries::GeometryType type, Geometries::GeoVectorT<const Geometries::Geometry*>& out);

    // Copies of the members of one basic kind: null when there is none, the
    // single clone when there is one, else a new multi geometry of clones.
    // The caller owns the result.
    static Geometries::Geometry* getPureGeometry(const Geometries::Geometry* geometry,
        Geometries::GeometryType type);
    static Geometries::Geometry* getPureGeometry(
        const Geometries::GeoVectorT<const Geometries::Geometry*>& geometries, Geometries::GeometryType type);
    static Geometries::Geometry* getPureGeometry(const Geometries::GeoVectorT<Geometries::Geometry*>& geometries,
        Geometries::GeometryType type);

    // Lines and rings first, then the rings of every polygon (exterior, holes).
    static void getLineString(Geometries::Geometry* geometry, Geometries::GeoVectorT<Geometries::LineString*>& out);
    static void getLineString(const Geometries::Geometry* geometry,
        Geometries::GeoVectorT<const Geometries::LineString*>& out);
    static void getLineString(const Geometries::GeoVectorT<Geometries::Geometry*>& geometries,
        Geometries::GeoVectorT<Geometries::LineString*>& out);
    static void getLineString(const Geometries::GeoVectorT<const Geometries::Geometry*>& geometries,
        Geometries::GeoVectorT<const Geometries::LineString*>& out);

    // Point members first, then the vertices of every line of getLineString;
    // skipClosing leaves out the closing vertex of closed lines.
    static void getPoint(Geometries::Geometry* geometry, Geometries::GeoVectorT<Geometries::Point*>& out,
        bool skipClosing);
    static void getPoint(const Geometries::Geometry* geometry,
        Geometries::GeoVectorT<const Geometries::Point*>& out, bool skipClosing);
    static void getPoint(const Geometries::GeoVectorT<Geometries::Geometry*>& geometries,
        Geometries::GeoVectorT<Geometries::Point*>& out, bool skipClosing);
    static void getPoint(const Geometries::GeoVectorT<const Geometries::Geometry*>& geometries,
        Geometries::GeoVectorT<const Geometries::Point*>& out, bool skipClosing);

    // Cut every x and y to the grid of 10^digits, or of the given scale.
    static void transformGeometryPrecision(Geometries::Geometry* geometry, int digits);
    static void transformGeometryPrecision(Geometries::Geometry* geometry, double scale);
    // Exactly ten to the power digits.
    static double getPrecisionScale(int digits);
    // The cut of every cut site of the library: trunc(value * scale) / scale,
    // toward zero, except that a value already on the grid (within a few ulps
    // of a grid line) stays on it. Values whose scaled magnitude does not fit
    // a signed 64-bit integer, non-finite values and a scale that is not a
    // positive finite number leave the value unchanged.
    static double cutToPrecision(double value, double scale);
    // The same cut as an integer: the grid cell of value (value * scale cut
    // by the rule above). False, leaving cell as it is, where
    // cutToPrecision would leave the value unchanged.
    static bool cutToCell(double value, double scale, std::int64_t& cell);
    // Applies cutToPrecision to every x and y of the geometry in place.
    static void roundGeometryCoordinates(Geometries::Geometry* geometry, double scale);

    // The cached envelope when valid, else the one computed and cached by the
    // geometry. Owned by the geometry.
    static const Geometries::Envelope* getGeometryPreparedEnvelope(const Geometries::Geometry* geometry);

    static bool isValidLineString(const Geometries::LineString* line);
    static bool isValidLinearRing(const Geometries::LinearRing* ring);

    // Removes degenerate parts; may destroy the geometry and null the pointer.
    static void normalizeGeometry(Geometries::Geometry*& geometry);

    // The distinct vertices of a closed ring: its points less the repeats
    // of the point before them and less the closing point. 0 for null.
    static std::uint64_t countRingVertices(const Geometries::LineString* ring);
    static std::uint64_t countRingVertices(const Geometries::GeoVectorT<Geometries::Point>& ring);
    // Removes the rings that hold no area from a polygon, a multipolygon or
    // the polygonal members of a collection: a shell or hole of fewer than
    // three distinct vertices, or whose area is at most kEmptyRingShare of
    // the larger of the geometry's largest shell area and the ring's own
    // squared extent (the zero-width needles and empty holes that rounding
    // leaves in an overlay's result). A polygon whose shell goes is removed;
    // the geometry is destroyed and the pointer nulled when nothing is left.
    static void removeEmptyRings(Geometries::Geometry*& geometry);
    static constexpr double kEmptyRingShare = 1e-9;

    // Rotates the vertices of a closed line so that it starts at the vertex
    // nearest the point within the tolerance (onto the point itself when
    // moveToPoint is set).
    static void changeLineStringStartPoint(Geometries::LineString* line, double tolerance,
        const Geometries::Point& point, bool moveToPoint);
    static void changePolygonStartPoint(Geometries::Geometry* geometry, double tolerance,
        const Geometries::Point& point, bool moveToPoint);

private:
    GeometryUtil() {}
    ~GeometryUtil() {}
    GeometryUtil(const GeometryUtil&) = delete;
    GeometryUtil& operator=(const GeometryUtil&) = delete;
};

} // namespace Algorithm
} // namespace Vel
