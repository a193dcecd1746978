#pragma once

// Whether segments, lines, rings and polygons meet a rectangle or each
// other, whether a rectangle holds a geometry, and clipping by a rectangle
// or a polygon (the clipped geometry is new and the caller's). Rings and
// polygons are taken as the areas they enclose; rectangle boundaries count
// as inside.

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class LineSegment;
class LineString;
class LinearRing;
class MultiLineString;
class MultiPolygon;
class Point;
class Polygon;
}  // namespace Geometries

namespace Algorithm {

class Intersection
{
public:
    // The point lies on the segment.
    static bool isIntersect(const Geometries::LineSegment& segment, const Geometries::Point* point);
    // The segments meet (within 1e-10).
    static bool isIntersect(const Geometries::LineSegment& a, const Geometries::LineSegment& b);
    static bool isIntersect(const Geometries::LineSegment& segment, const Geometries::Envelope& envelope);
    static bool isIntersect(const Geometries::LineString* line, const Geometries::Envelope& envelope);
    static bool isIntersect(const Geometries::LinearRing* ring, const Geometries::Envelope& envelope);
    // An envelope inside a hole does not meet the polygon.
    static bool isIntersect(const Geometries::Polygon* polygon, const Geometries::Envelope& envelope);
    static bool isIntersect(const Geometries::LinearRing* a, const Geometries::LinearRing* b);

    // Every vertex inside the envelope; empty multi geometries are held. The
    // Z kinds are not taken apart and are not held.
    static bool isContain(const Geometries::Envelope& envelope, const Geometries::LineString* line);
    static bool isContain(const Geometries::Envelope& envelope, const Geometries::Geometry* geometry);

    // Exactly what GeometryClipper::clip gives for the same arguments.
    static Geometries::Geometry* intersect(const Geometries::Geometry* geometry, const Geometries::Envelope& envelope);
    static Geometries::Geometry* intersect(const Geometries::LineString* line, const Geometries::Envelope& envelope);
    static Geometries::Geometry* intersect(const Geometries::MultiLineString* lines,
        const Geometries::Envelope& envelope);
    static Geometries::Geometry* intersect(const Geometries::Polygon* polygon, const Geometries::Envelope& envelope);
    static Geometries::Geometry* intersect(const Geometries::MultiPolygon* polygons,
        const Geometries::Envelope& envelope);
    static Geometries::Geometry* intersect(const Geometries::Polygon* polygon, const Geometries::Polygon* clip);
};

}  // namespace Algorithm
}  // namespace Vel
