#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <Geometries/LineStringZ.h>
#include <Geometries/PointZ.h>

#include <gtest/gtest.h>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using Geometries::Envelope;
using Geometries::Geometry;
typedef SpatialCalc::GeoSpatialCaculation G;

Owned<Geometries::MultiPoint> multiPoint(Coordinates xy)
{
    return Owned<Geometries::MultiPoint>(GeometryFactory::createMultiPoint(points(xy)));
}

Owned<Geometries::Point> point(double x, double y)
{
    return Owned<Geometries::Point>(GeometryFactory::createPoint(x, y));
}

TEST(GeometryRelationsTest, MeetingAndContainmentOfGeometryPairs)
{
    Owned<Geometries::Polygon> square = squarePolygon(0, 0, 10);
    Owned<Geometries::LinearRing> squareRing = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    Owned<Geometries::LinearRing> innerRing = ring({{2, 2}, {4, 2}, {4, 4}, {2, 2}});
    Owned<Geometries::LineString> road = line({{0, 0}, {10, 0}, {10, 10}});
    Owned<Geometries::LineString> stretch = line({{2, 0}, {10, 0}, {10, 3}});
    Owned<Geometries::LineString> longer = line({{-5, 0}, {10, 0}, {10, 20}});
    Owned<Geometries::Point> onRoad = point(5, 0);
    Owned<Geometries::Point> p = point(3, 3);
    Owned<Geometries::MultiPoint> threeP = multiPoint({{3, 3}, {3, 3}, {3, 3}});
    Owned<Geometries::MultiPoint> oneMoved = multiPoint({{3, 3}, {3, 3}, {4, 3}});
    Owned<Geometries::MultiPoint> offSquare = multiPoint({{20, 20}, {-5, 3}});
    Owned<Geometries::MultiPoint> oneOnEdge = multiPoint({{20, 20}, {10, 3}});
    Owned<Geometries::MultiPoint> inAndFar = multiPoint({{5, 5}, {100, 100}});
    Owned<Geometries::MultiPoint> allIn = multiPoint({{5, 5}, {1, 9}});
    Owned<Geometries::MultiPoint> emptyPoints(GeometryFactory::createMultiPoint());
    Owned<Geometries::MultiLineString> emptyLines(GeometryFactory::createMultiLineString());
    Owned<Geometries::GeometryCollection> emptyCollection(GeometryFactory::createGeometryCollection());
    Owned<Geometries::MultiPolygon> two(GeometryFactory::createMultiPolygon());
    two->addPolygon(squarePolygon(0, 0, 10).release(), true);
    two->addPolygon(squarePolygon(20, 0, 10).release(), true);
    Owned<Geometries::MultiPoint> acrossTwo = multiPoint({{5, 5}, {25, 5}});
    Owned<Geometries::MultiPoint> oneBetween = multiPoint({{5, 5}, {15, 5}});
    Owned<Geometries::GeometryCollection> mixed(GeometryFactory::createGeometryCollection());
    mixed->addGeometry(GeometryFactory::createPoint(5, 5), true);
    mixed->addGeometry(line({{50, 50}, {60, 60}}).release(), true);

    struct Case {
        const char* what;
        const Geometry* first;
        const Geometry* second;
        bool meets, contains;
    } cases[] = {
        {"null second", square.get(), nullptr, false, false},
        {"null first", nullptr, square.get(), false, false},
        {"ring first", squareRing.get(), p.get(), false, false},
        {"polygon against a ring taken as a line", square.get(), innerRing.get(), true, true},
        {"polygon against its own outline", square.get(), squareRing.get(), true, true},
        {"multipoint off the polygon", offSquare.get(), square.get(), false, false},
        {"multipoint with one point on the boundary", oneOnEdge.get(), square.get(), true, false},
        {"line and a point on it", road.get(), onRoad.get(), true, true},
        {"line and a line along part of it", road.get(), stretch.get(), true, true},
        {"line and a longer line covering it", road.get(), longer.get(), true, false},
        {"point and three copies of itself", p.get(), threeP.get(), true, true},
        {"point and copies with one moved", p.get(), oneMoved.get(), true, false},
        {"polygon and a multipoint with one point far out", square.get(), inAndFar.get(), true, false},
        {"polygon and a multipoint all inside", square.get(), allIn.get(), true, true},
        {"multipolygon and a multipoint across its parts", two.get(), acrossTwo.get(), true, true},
        {"multipolygon and a multipoint with one point between parts", two.get(), oneBetween.get(), true, false},
        {"polygon and a collection with one part outside", square.get(), mixed.get(), true, false},
        {"empty collection second", square.get(), emptyCollection.get(), false, false},
        {"empty collection first", emptyCollection.get(), p.get(), false, false},
        {"empty collection in a point", p.get(), emptyCollection.get(), false, false},
        {"empty multipoint in a point", p.get(), emptyPoints.get(), false, true},
        {"empty multi line in a line", road.get(), emptyLines.get(), false, true},
        {"empty multi line in a point", p.get(), emptyLines.get(), false, true},
        {"empty multipoint in a polygon", square.get(), emptyPoints.get(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(G::IsIntersect(c.first, c.second), c.meets) << c.what;
        EXPECT_EQ(G::IsContainb(c.first, c.second), c.contains) << c.what;
    }
}

TEST(GeometryRelationsTest, RelationsWithRectangles)
{
    const Envelope box(0, 0, 10, 10);
    Owned<Geometries::Polygon> big = squarePolygon(-5, -5, 30);
    Owned<Geometries::Polygon> small = squarePolygon(2, 2, 3);
    Owned<Geometries::Point> inside = point(5, 5);
    Owned<Geometries::LineString> crossing = line({{-5, 5}, {15, 5}});
    Owned<Geometries::LineString> within = line({{1, 1}, {9, 9}});
    Owned<Geometries::MultiPoint> inAndOut = multiPoint({{5, 5}, {50, 50}});
    Owned<Geometries::MultiPoint> allIn = multiPoint({{5, 5}, {0, 10}});
    Owned<Geometries::LinearRing> innerRing = ring({{2, 2}, {4, 2}, {4, 4}, {2, 2}});
    Owned<Geometries::MultiLineString> lines(GeometryFactory::createMultiLineString());
    lines->addLineString(*within);
    Owned<Geometries::MultiPoint> emptyPoints(GeometryFactory::createMultiPoint());
    Owned<Geometries::GeometryCollection> emptyCollection(GeometryFactory::createGeometryCollection());
    Owned<Geometries::GeometryCollection> bigInside(GeometryFactory::createGeometryCollection());
    bigInside->addGeometry(squarePolygon(-5, -5, 30).release(), true);

    struct Case {
        const char* what;
        const Geometry* g;
        bool meets, containsBox, inBox;
    } cases[] = {
        {"null", nullptr, false, false, false},
        {"point", inside.get(), true, false, true},
        {"crossing line", crossing.get(), true, false, false},
        {"line inside", within.get(), true, false, true},
        {"multi line inside", lines.get(), true, false, true},
        {"polygon around the box", big.get(), true, true, false},
        {"polygon inside the box", small.get(), true, false, true},
        {"collection of a polygon around the box", bigInside.get(), true, true, false},
        {"multipoint with one point outside", inAndOut.get(), true, false, false},
        {"multipoint all inside", allIn.get(), true, false, true},
        {"linear ring", innerRing.get(), false, false, false},
        {"empty multipoint", emptyPoints.get(), false, false, false},
        {"empty collection", emptyCollection.get(), false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(G::IsIntersect(c.g, box), c.meets) << c.what;
        EXPECT_EQ(G::IsContainb(c.g, box), c.containsBox) << c.what;
        EXPECT_EQ(G::IsContainb(box, c.g), c.inBox) << c.what;
    }
}

TEST(GeometryRelationsTest, ZGeometriesRelateToNothingInFirstPlace)
{
    Geometries::GeoVectorT<Geometries::PointZ> zs;
    zs.push_back(Geometries::PointZ(0, 0, 1));
    zs.push_back(Geometries::PointZ(10, 0, 2));
    Owned<Geometries::LineStringZ> lineZ(GeometryFactory::createLineStringZ(zs));
    Owned<Geometries::Polygon> square = squarePolygon(0, 0, 10);
    EXPECT_FALSE(G::IsIntersect(lineZ.get(), square.get()));
    EXPECT_FALSE(G::IsContainb(lineZ.get(), square.get()));
    EXPECT_FALSE(G::IsIntersect(lineZ.get(), Envelope(0, 0, 10, 10)));
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
