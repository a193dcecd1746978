#pragma once

// Fixture builders of the SpatialCalc tests: vertex lists, rings, polygons
// and multi geometries from coordinate lists, owned through unique_ptr.

#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace Vel {
namespace SpatialCalcTest {

using Geometries::GeometryFactory;
using Geometries::Point;
typedef Geometries::GeoVectorT<Point> Points;

struct Release {
    void operator()(const Geometries::Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
template <class T>
using Owned = std::unique_ptr<T, Release>;

typedef std::initializer_list<std::pair<double, double> > Coordinates;

inline Points points(Coordinates xy)
{
    Points out;
    for (const auto& c : xy)
        out.push_back(Point(c.first, c.second));
    return out;
}

inline Points pointsOf(std::initializer_list<Point> list)
{
    Points out;
    for (const Point& p : list)
        out.push_back(p);
    return out;
}

// Exact equality of two vertex lists (the list type has no operator==).
inline bool samePoints(const Points& a, const Points& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!(a[k] == b[k]))
            return false;
    return true;
}

inline Owned<Geometries::LineString> line(Coordinates xy)
{
    return Owned<Geometries::LineString>(GeometryFactory::createLineString(points(xy)));
}

inline Owned<Geometries::LinearRing> ring(Coordinates xy)
{
    return Owned<Geometries::LinearRing>(GeometryFactory::createLinearRing(points(xy)));
}

// Closed axis-aligned square ring, counter-clockwise from (x0, y0).
inline Points squarePoints(double x0, double y0, double size)
{
    return points({{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}});
}

// A square polygon with square holes given as (x0, y0, size).
inline Owned<Geometries::Polygon> squarePolygon(double x0, double y0, double size,
                                                std::initializer_list<std::initializer_list<double> > holes = {})
{
    Geometries::Polygon* polygon =
        GeometryFactory::createPolygon(GeometryFactory::createLinearRing(squarePoints(x0, y0, size)), true);
    for (const auto& h : holes) {
        const double* v = h.begin();
        polygon->addInteriorRing(GeometryFactory::createLinearRing(squarePoints(v[0], v[1], v[2])), true);
    }
    return Owned<Geometries::Polygon>(polygon);
}

} // namespace SpatialCalcTest
} // namespace Vel
