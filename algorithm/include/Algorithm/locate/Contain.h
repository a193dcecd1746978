#pragma once

// Containment tests between polygons, rings, lines, points and envelopes:
// cheap envelope tests first, vertex tests after. Edges are not intersected,
// so a line whose vertices all lie inside but whose segment crosses a hole or
// a concave notch still counts as contained. Holes count only through
// Polygon::containPoint. A null geometry contains nothing and is contained in
// nothing.

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Algorithm {

class Contain
{
public:
    static bool contain(const Geometries::LinearRing* ring, const Geometries::Point& point);
    static bool contain(const Geometries::Polygon* polygon, const Geometries::Point& point);
    // The polygon's envelope holds the line's, every vertex lies in the
    // polygon, and so does the midpoint of a line of exactly two vertices.
    static bool contain(const Geometries::Polygon* polygon, const Geometries::LineString* line);
    // Corners tested in the order minimum, (max x, min y), maximum, (min x, max y).
    static bool contain(const Geometries::Polygon* polygon, const Geometries::Envelope& envelope);
    // The second polygon's exterior ring taken as a line; its holes are ignored.
    static bool contain(const Geometries::Polygon* polygon, const Geometries::Polygon* other);
    // Members in order; the first whose envelope and area hold the point wins.
    static bool contain(const Geometries::MultiPolygon* multiPolygon, const Geometries::Point& point);
    // Linear rings, polygons and multi-polygons by their own tests; any other
    // type contains nothing.
    static bool contain(const Geometries::Geometry* geometry, const Geometries::Point& point);

    static bool contain(const Geometries::Envelope& envelope, const Geometries::Polygon* polygon);
    static bool contain(const Geometries::Envelope& envelope, const Geometries::LinearRing* ring);
    static bool contain(const Geometries::Envelope& envelope, const Geometries::LineString* line);
    static bool contain(const Geometries::Envelope& envelope, const Geometries::Point& point);
    static bool contain(const Geometries::Envelope& envelope, const Geometries::Envelope& other);
};

}  // namespace Algorithm
}  // namespace Vel
