/*
 * Turns brace lists of coordinate pairs into library geometries, and geometries back into standard
 * containers that EXPECT_EQ can compare. Lines, rings and polygons all get their vertices through
 * points(). The composite builders empty the Owned members passed to them and hand the raw
 * pointers to the new parent, so a test that needs a member's address later must take it before
 * the move.
 */
#pragma once

// Builders of small geometries for the geometry toolbox tests. Every builder
// returns an owning pointer that releases through GeometryFactory.

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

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

namespace toolbox_test {

using namespace Vel::Geometries;

// Taking the base pointer lets one deleter serve every Owned<T>. unique_ptr skips its deleter on
// null, so a null result can be wrapped and then tested.
struct Release {
    void operator()(const Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};

template <class T>
using Owned = std::unique_ptr<T, Release>;

using XY = std::pair<double, double>;
using Coords = std::vector<XY>;

inline GeoVectorT<Point> points(const Coords& coords)
{
    GeoVectorT<Point> out;
    for (const XY& c : coords)
        out.push_back(Point(c.first, c.second));
    return out;
}

inline Owned<LineString> line(const Coords& coords)
{
    return Owned<LineString>(GeometryFactory::createLineString(points(coords)));
}

inline Owned<LinearRing> ring(const Coords& coords)
{
    return Owned<LinearRing>(GeometryFactory::createLinearRing(points(coords)));
}

// The closed square (x, y) - (x + side, y + side), counter-clockwise.
inline Coords square(double x, double y, double side)
{
    return { { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side }, { x, y } };
}

inline Owned<Polygon> polygon(const Coords& exterior, std::initializer_list<Coords> holes = {})
{
    // The rings go in as raw pointers with true as the second argument, and nothing here destroys
    // them afterwards.
    Polygon* p = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points(exterior)), true);
    for (const Coords& hole : holes)
        p->addInteriorRing(GeometryFactory::createLinearRing(points(hole)), true);
    return Owned<Polygon>(p);
}

// Collections take over the members handed to them.
template <class... Members>
Owned<GeometryCollection> collection(Members&&... members)
{
    // The comma fold below runs left to right, so members are added in argument order. With no
    // arguments it does nothing and the collection stays empty.
    GeometryCollection* c = GeometryFactory::createGeometryCollection();
    (c->addGeometry(members.release(), true), ...);
    return Owned<GeometryCollection>(c);
}

template <class... Members>
Owned<MultiLineString> multiLine(Members&&... members)
{
    MultiLineString* c = GeometryFactory::createMultiLineString();
    (c->addLineString(members.release(), true), ...);
    return Owned<MultiLineString>(c);
}

template <class... Members>
Owned<MultiPolygon> multiPolygon(Members&&... members)
{
    MultiPolygon* c = GeometryFactory::createMultiPolygon();
    (c->addPolygon(members.release(), true), ...);
    return Owned<MultiPolygon>(c);
}

inline Owned<MultiPoint> multiPoint(const Coords& coords)
{
    MultiPoint* m = GeometryFactory::createMultiPoint();
    for (const XY& c : coords)
        m->addPoint(c.first, c.second);
    return Owned<MultiPoint>(m);
}

inline Owned<Point> point(double x, double y)
{
    return Owned<Point>(GeometryFactory::createPoint(x, y));
}

// Keeps the closing vertex, so a closed square yields five pairs.
inline Coords coordsOf(const LineString& l)
{
    Coords out;
    for (const Point& p : l.getPoints())
        out.emplace_back(p.getX(), p.getY());
    return out;
}

template <class V>
std::vector<typename V::value_type> toStd(const V& v)
{
    return std::vector<typename V::value_type>(v.begin(), v.end());
}

} // namespace toolbox_test
