#pragma once

// Nearest points on lines and other geometries, and the order of points
// along a line. Static operations; nothing is kept between calls.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class LinearRing;
class MultiLineString;
class Polygon;
} // namespace Geometries

namespace CartoKernel {

class LineStringDistance {
public:
    // The point of the geometry nearest to the point. For a point lying on
    // the geometry the point itself, or false when strict.
    static bool cacGeoNearestPoint(const Geometries::Point& point, const Geometries::Geometry* geometry,
                                   Geometries::Point& nearest, bool strict);
    static bool cacNearestPoint(const Geometries::Point& point, const Geometries::LineString* line,
                                Geometries::Point& nearest, bool strict);
    static bool cacNearestPoint(const Geometries::Point& point, const Geometries::MultiLineString* lines,
                                Geometries::Point& nearest, bool strict);
    // Over a set of lines: the nearest point and the line it lies on (the
    // earlier line on ties).
    static bool cacNearestPoint(const Geometries::Point& point, Geometries::GeoVectorT<Geometries::LineString*>& lines,
                                Geometries::Point& nearest, Geometries::LineString*& nearestLine, bool strict);
    // Over every line and ring of the geometry.
    static bool cacNearestPoint(const Geometries::Point& point, Geometries::Geometry* geometry,
                                Geometries::Point& nearest, Geometries::LineString*& nearestLine, bool strict);
    // Over the rings of a polygon (the exterior first on ties).
    static bool cacNearestPoint(const Geometries::Point& point, Geometries::Polygon* polygon,
                                Geometries::Point& nearest, Geometries::LinearRing*& nearestRing, bool strict);
    static bool cacNearestPoint(const Geometries::Point& point, const Geometries::Polygon* polygon,
                                Geometries::Point& nearest, bool strict);

    // Sorts the points by their distance along the line (alongLine: every
    // point must lie within the tolerance of the line, else false and the
    // list stays) or by their distance from the line's start.
    static bool sortPointsOnLineString(const Geometries::LineString* line,
                                       Geometries::GeoVectorT<Geometries::Point>& points, double tolerance,
                                       bool alongLine);
};

} // namespace CartoKernel
} // namespace Vel
