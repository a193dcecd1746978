#pragma once

// Simplification of rings, polygons and multipolygons with a size
// tolerance x. The bend removal cuts away the protrusions and inlets whose
// triangle branches cover less than x * x: a constrained triangulation of
// the ring over its convex hull is split into the trees of triangles inside
// and outside the ring, their small branches are trimmed, and the new ring
// is traced from the outline that stays and the centre lines of the removed
// pieces. The Douglas-Peucker family reduces vertices instead.
//
// Every operation is static and returns a new geometry owned by the caller,
// or null. Null is reserved for a ring that vanishes (or an unusable input):
// when the tracing of a ring fails, the ring comes back as a copy.

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
class MultiPolygon;
class Polygon;
} // namespace Geometries

namespace CartoKernel {

class PolygonSimplifier {
public:
    PolygonSimplifier() = delete;

    // Null for null or an open ring; a clone for x exactly 0.
    static Geometries::Geometry* simplify(const Geometries::LinearRing* ring, double x);
    // The exterior and every hole by themselves; holes that vanish are
    // dropped, and the polygon vanishes with its exterior.
    static Geometries::Geometry* simplify(const Geometries::Polygon* polygon, double x);
    // The members that yield something; null when none does.
    static Geometries::Geometry* simplify(const Geometries::MultiPolygon* polygons, double x);
    // Rings, polygons and multipolygons; null for every other type.
    static Geometries::Geometry* simplify(const Geometries::Geometry* geometry, double x);

    // The tolerance (1 - a / b) * (b * c): a and b a scale pair, c a size.
    static Geometries::Geometry* simplify(const Geometries::LinearRing* ring, double a, double b, double c);
    static Geometries::Geometry* simplify(const Geometries::Geometry* geometry, double a, double b, double c);
    static double tolerance(double a, double b, double c);

    static Geometries::Geometry* simplifyDouglasPeucker(const Geometries::LinearRing* ring, double tolerance);
    static Geometries::Geometry* simplifyDouglasPeucker(const Geometries::Polygon* polygon, double tolerance);
    static Geometries::Geometry* simplifyDouglasPeucker(const Geometries::MultiPolygon* polygons, double tolerance);
};

} // namespace CartoKernel
} // namespace Vel
