/*
 * Turns an oriented box, held as a center, two axes and two extents, into its four corners and
 * from those into a closed polygon.
 */
#include <Geometries/Box.h>

#include <cfloat>
#include <utility>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Geometries {

// FLT_MAX stored as a double marks a box that was never computed.
Box::Box() : center(FLT_MAX, FLT_MAX), axis{Vector(), Vector()}, extent{0.0, 0.0}
{
}

Box::Box(const Point& c, const Vector& axis0, const Vector& axis1, double extent0, double extent1)
    : center(c), axis{axis0, axis1}, extent{extent0, extent1}
{
}

// Extents are half-lengths when the axes are unit vectors. Center (0, 0), axes (1, 0) and (0, 1),
// extents 2 and 1 give (-2, -1), (2, -1), (2, 1), (-2, 1); out needs room for four points.
void Box::computeVertices(Point* out) const
{
    const Vector u = axis[0] * extent[0];
    const Vector v = axis[1] * extent[1];
    out[0] = center - u - v;
    out[1] = center + u - v;
    out[2] = center + u + v;
    out[3] = center - u + v;
}

Polygon* Box::toPolygon() const
{
    Point corners[4];
    computeVertices(corners);
    GeoVectorT<Point> vertices;
    vertices.reserve(5);
    for (const Point& corner : corners)
        vertices.push_back(corner);
    // Rings do not close themselves, so the first corner is repeated as the fifth vertex.
    vertices.push_back(corners[0]);
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(vertices)), true);
}

bool Box::isValid() const
{
    const double invalid = FLT_MAX;
    return center.getX() != invalid && center.getY() != invalid;
}

} // namespace Geometries
} // namespace Vel
