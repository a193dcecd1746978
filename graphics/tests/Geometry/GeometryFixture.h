/*
 * Turns brace lists of coordinate pairs into geometries made by GeometryFactory. Lists go through
 * points() into lines and rings, and rings go into polygons. line() and polygon() return owners
 * that release through the factory, while ring() and rawPolygon() return bare pointers for a
 * parent geometry to take in.
 */
#pragma once

// Small geometries for the drawing-geometry tests, owned by smart pointers.

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace GeometryFixture {

using namespace Vel::Geometries;

struct Release {
    // Takes the base type, so one deleter serves each Owned<T>; unique_ptr skips it when it holds
    // null.
    void operator()(const Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
template <class T>
using Owned = std::unique_ptr<T, Release>;

using XY = std::initializer_list<std::pair<double, double>>;

inline GeoVectorT<Point> points(XY xy)
{
    GeoVectorT<Point> out;
    for (const auto& p : xy)
        out.push_back(Point(p.first, p.second));
    return out;
}

inline Owned<LineString> line(XY xy) { return Owned<LineString>(GeometryFactory::createLineString(points(xy))); }

inline LinearRing* ring(XY xy) { return GeometryFactory::createLinearRing(points(xy)); }

// A polygon of an exterior ring and holes, the rings as given (open or closed).
inline Polygon* rawPolygon(XY exterior, std::initializer_list<XY> holes = {})
{
    Polygon* polygon = GeometryFactory::createPolygon(ring(exterior), true);
    // Holes keep the order of the list, so holes[0] becomes interior ring 0.
    for (const XY& hole : holes)
        polygon->addInteriorRing(ring(hole), true);
    return polygon;
}

inline Owned<Polygon> polygon(XY exterior, std::initializer_list<XY> holes = {})
{
    return Owned<Polygon>(rawPolygon(exterior, holes));
}

} // namespace GeometryFixture
