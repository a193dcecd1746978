/*
 * Turns braced coordinate lists into geometries: points() fills a point vector, and the line, ring
 * and polygon builders pass that vector to GeometryFactory. The results come back as unique_ptrs
 * whose deleter returns them to the same factory. OwnedList does this for raw pointers that a test
 * collects in its public list, releasing them on clear() or at destruction.
 */
#pragma once

// Fixture builders of the reshaping tests: lines, rings and polygons from
// coordinate lists, and an output list that releases what it holds.

#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace Vel {
namespace ReshapeTest {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

struct Release {
    void operator()(const Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
template <class T = Geometry>
using Owned = std::unique_ptr<T, Release>;

typedef std::initializer_list<std::pair<double, double> > Coords;

inline Geometries::GeoVectorT<Point> points(Coords coords)
{
    Geometries::GeoVectorT<Point> out;
    for (const auto& c : coords)
        out.push_back(Point(c.first, c.second));
    return out;
}

inline Owned<LineString> line(Coords coords)
{
    return Owned<LineString>(GeometryFactory::createLineString(points(coords)));
}

inline Owned<LinearRing> ring(Coords coords)
{
    return Owned<LinearRing>(GeometryFactory::createLinearRing(points(coords)));
}

inline Owned<Polygon> polygon(Coords coords)
{
    return Owned<Polygon>(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points(coords)), true));
}

// The axis-parallel square [x0, x0 + side] x [y0, y0 + side].
inline Owned<Polygon> square(double x0, double y0, double side)
{
    // The start corner is repeated to close the ring: square(1, 2, 3) lists (1, 2), (4, 2), (4,
    // 5), (1, 5), (1, 2).
    return polygon({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}});
}

// An output list that releases its geometries.
struct OwnedList {
    Geometries::GeoVectorT<Geometry*> list;
    OwnedList() = default;
    // A copy would hold the same raw pointers, and both destructors would release them.
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    ~OwnedList() { clear(); }
    void clear()
    {
        for (Geometry* g : list)
            GeometryFactory::destoryGeometry(g);
        // Emptying the list after the release keeps the destructor from releasing the same
        // geometries again.
        list.clear();
    }
    std::size_t size() const { return list.size(); }
    Geometry* operator[](std::size_t i) const { return list[i]; }
    // The cast is unchecked, so the caller must know that entry i is a line string and that i is
    // below size().
    const LineString* lineAt(std::size_t i) const { return static_cast<const LineString*>(list[i]); }
    const Polygon* polygonAt(std::size_t i) const { return static_cast<const Polygon*>(list[i]); }
};

inline bool near(const Point& a, double x, double y, double tolerance = 1e-9)
{
    return Point::Distance(a, Point(x, y), true) <= tolerance;
}

} // namespace ReshapeTest
} // namespace Vel
