/*
 * Checks that GeoSimplification splits a geometry into single parts, rings, lines and vertices by
 * handing out pointers to the stored objects, in storage order. The shape tests build a geometry
 * and pass it to decompose(), which calls the mutable and the const form of five functions and
 * compares them. They then match the returned address lists against addresses read from the
 * geometry itself. One test calls the mutable forms directly, to see that old output is dropped
 * and that writes reach the geometry.
 */
#include <SpatialCalc/GeoSimplification.h>

#include "support/Shapes.h"

#include <Geometries/LineStringZ.h>
#include <Geometries/PointZ.h>

#include <gtest/gtest.h>

#include <vector>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using Geometries::Geometry;
using Geometries::LineString;
typedef SpatialCalc::GeoSimplification S;

// Drops the element type, so that lists of mutable and const pointers compare as plain addresses.
// A part listed as Geometry* matches the same part held as LineString* only because both views
// start at the same address.
template <class T>
std::vector<const void*> addresses(const Geometries::GeoVectorT<T>& list)
{
    std::vector<const void*> out;
    for (const auto& p : list)
        out.push_back(p);
    return out;
}

// Every function on both forms: the mutable form must list the same
// addresses as the const one.
struct Decomposed {
    // singles holds the parts of a multi or a collection, or the geometry itself. polygonRings is
    // filled for a lone polygon only, while lines also takes the rings of a multipolygon.
    // lineVertices needs the geometry itself to be a line, while vertices also walks polygons and
    // multis.
    std::vector<const void*> singles, polygonRings, lines, lineVertices, vertices;
};

// Returns the mutable results after comparing them with the const ones. The comparisons use
// EXPECT, so a mismatch is reported and the caller's own checks still run.
Decomposed decompose(Geometry* g)
{
    Decomposed d, c;
    Geometries::GeoVectorT<Geometry*> singles;
    Geometries::GeoVectorT<LineString*> lines;
    Geometries::GeoVectorT<Point*> vertices;
    Geometries::GeoVectorT<const Geometry*> cSingles;
    Geometries::GeoVectorT<const LineString*> cLines;
    Geometries::GeoVectorT<const Point*> cVertices;
    S::geometryMulti2SingleAry(g, singles);
    S::geometryMulti2SingleAryConst(g, cSingles);
    d.singles = addresses(singles);
    c.singles = addresses(cSingles);
    S::geometryPolygon2LineStringAry(g, lines);
    S::geometryPolygon2LineStringAryConst(g, cLines);
    // Copied now because the next call refills lines. The same list serves both calls without
    // being emptied here, so the call itself has to clear what the previous one left.
    d.polygonRings = addresses(lines);
    c.polygonRings = addresses(cLines);
    S::geometry2LineStringAry(g, lines);
    S::geometry2LineStringAryConst(g, cLines);
    d.lines = addresses(lines);
    c.lines = addresses(cLines);
    S::geometryLineString2PointAry(g, vertices);
    S::geometryLineString2PointAryConst(g, cVertices);
    d.lineVertices = addresses(vertices);
    c.lineVertices = addresses(cVertices);
    S::geometry2PointAry(g, vertices);
    S::geometry2PointAryConst(g, cVertices);
    d.vertices = addresses(vertices);
    c.vertices = addresses(cVertices);
    EXPECT_EQ(d.singles, c.singles);
    EXPECT_EQ(d.polygonRings, c.polygonRings);
    EXPECT_EQ(d.lines, c.lines);
    EXPECT_EQ(d.lineVertices, c.lineVertices);
    EXPECT_EQ(d.vertices, c.vertices);
    return d;
}

// Gives the expected vertex list, line by line, with a ring's closing point included. The
// addresses can match only because getPoint() refers to the stored point and not to a copy.
std::vector<const void*> verticesOf(std::initializer_list<const LineString*> lines)
{
    std::vector<const void*> out;
    for (const LineString* l : lines)
        for (std::uint64_t i = 0; i < l->getPointsCount(); ++i)
            out.push_back(&l->getPoint(i));
    return out;
}

// A list with several entries needs its own parentheses inside EXPECT_EQ, as in (A{a, b}): the
// preprocessor does not respect braces and would split it at the comma.
typedef std::vector<const void*> A;

TEST(GeoSimplificationTest, PolygonsGiveTheirRingsInOrder)
{
    // A 0..10 square with the holes 1..3 and 5..7. Two holes are needed to show that they keep
    // their order after the exterior.
    Owned<Geometries::Polygon> holed = squarePolygon(0, 0, 10, {{1, 1, 2}, {5, 5, 2}});
    const Geometries::Polygon* p = holed.get();
    const A rings{p->getExteriorRing(), p->getInteriorRing(0), p->getInteriorRing(1)};
    Decomposed d = decompose(holed.get());
    EXPECT_EQ(d.singles, A{p});
    EXPECT_EQ(d.polygonRings, rings);
    EXPECT_EQ(d.lines, rings);
    EXPECT_TRUE(d.lineVertices.empty());
    EXPECT_EQ(d.vertices, verticesOf({p->getExteriorRing(), p->getInteriorRing(0), p->getInteriorRing(1)}));

    Owned<Geometries::MultiPolygon> multi(GeometryFactory::createMultiPolygon());
    multi->addPolygon(squarePolygon(0, 0, 10, {{1, 1, 2}}).release(), true);
    multi->addPolygon(squarePolygon(20, 0, 5).release(), true);
    // Read back from the multipolygon because release() gave up the local handles, and the
    // expected addresses are those of the stored parts.
    const Geometries::Polygon* first = multi->getPolygon(0);
    const Geometries::Polygon* second = multi->getPolygon(1);
    d = decompose(multi.get());
    EXPECT_EQ(d.singles, (A{first, second}));
    EXPECT_TRUE(d.polygonRings.empty()) << "only a single polygon gives rings here";
    // Two parts give three entries in one flat list: exterior and hole of the first, then the
    // exterior of the second.
    EXPECT_EQ(d.lines, (A{first->getExteriorRing(), first->getInteriorRing(0), second->getExteriorRing()}));
    EXPECT_EQ(d.vertices,
              verticesOf({first->getExteriorRing(), first->getInteriorRing(0), second->getExteriorRing()}));
}

TEST(GeoSimplificationTest, PointsLinesAndCollections)
{
    Owned<Geometries::Point> point(GeometryFactory::createPoint(3, 4));
    Decomposed d = decompose(point.get());
    // A lone point is its own single part and also its own only vertex.
    EXPECT_EQ(d.singles, A{point.get()});
    EXPECT_TRUE(d.lines.empty());
    EXPECT_EQ(d.vertices, A{point.get()});

    Owned<Geometries::MultiPoint> three(GeometryFactory::createMultiPoint(points({{0, 0}, {1, 1}, {2, 2}})));
    const A members{&three->getPoint(0), &three->getPoint(1), &three->getPoint(2)};
    d = decompose(three.get());
    EXPECT_EQ(d.singles, members);
    EXPECT_EQ(d.vertices, members);
    EXPECT_TRUE(d.lines.empty());

    // A polygon and a line: two parts, but only the line's lines and vertices.
    Owned<Geometries::GeometryCollection> mixed(GeometryFactory::createGeometryCollection());
    mixed->addGeometry(squarePolygon(0, 0, 10).release(), true);
    mixed->addGeometry(line({{20, 0}, {30, 0}, {30, 5}}).release(), true);
    const Geometry* polygon = mixed->getGeometry(0);
    const LineString* road = static_cast<const LineString*>(mixed->getGeometry(1));
    d = decompose(mixed.get());
    EXPECT_EQ(d.singles, (A{polygon, road}));
    EXPECT_EQ(d.lines, A{road});
    EXPECT_EQ(d.vertices, verticesOf({road}));
    EXPECT_TRUE(d.polygonRings.empty());

    // A multipoint then a nested collection with one line: flattened in order.
    Owned<Geometries::GeometryCollection> nested(GeometryFactory::createGeometryCollection());
    nested->addGeometry(GeometryFactory::createMultiPoint(points({{0, 0}, {1, 0}})), true);
    // inner is read again after nested has taken it, and its line is matched by address, so the
    // collection has to keep this very object.
    Geometries::GeometryCollection* inner = GeometryFactory::createGeometryCollection();
    inner->addGeometry(line({{5, 5}, {6, 6}}).release(), true);
    nested->addGeometry(inner, true);
    const auto* mp = static_cast<const Geometries::MultiPoint*>(nested->getGeometry(0));
    const LineString* innerLine = static_cast<const LineString*>(inner->getGeometry(0));
    d = decompose(nested.get());
    // Two members give three singles. The multipoint's points are missing from vertices below,
    // although a multipoint on its own lists them: within a collection only line vertices count.
    EXPECT_EQ(d.singles, (A{&mp->getPoint(0), &mp->getPoint(1), innerLine}));
    EXPECT_EQ(d.lines, A{innerLine});
    EXPECT_EQ(d.vertices, verticesOf({innerLine}));
}

TEST(GeoSimplificationTest, OutputIsClearedAndVertexPointersWriteThrough)
{
    Owned<Geometries::LinearRing> r = ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    Geometries::GeoVectorT<Point*> vertices;
    S::geometryLineString2PointAry(r.get(), vertices);
    // ASSERT ends the test on a wrong size, because vertices[0] must exist for the write below.
    // The five entries include the closing vertex.
    ASSERT_EQ(vertices.size(), 5u);
    // Only the first vertex moves; the closing one stays at (0, 0). The ring is open from here on
    // and serves just as an entry to fill lists with.
    vertices[0]->setX(-1);
    EXPECT_EQ(r->getPoint(0).getX(), -1);

    Owned<Geometries::Polygon> square = squarePolygon(0, 0, 1);
    S::geometryLineString2PointAry(square.get(), vertices);
    EXPECT_TRUE(vertices.empty()) << "a polygon has no line vertices, and the old list must go";

    Geometries::GeoVectorT<LineString*> lines;
    // The list starts with an entry, since one that was empty from the start could not show that
    // the call clears it.
    lines.push_back(r.get());
    Owned<Geometries::Point> point(GeometryFactory::createPoint(0, 0));
    S::geometry2LineStringAry(point.get(), lines);
    EXPECT_TRUE(lines.empty());
    lines.push_back(r.get());
    // A ring is a line and not a polygon, so it gives no polygon rings, yet the old entry still
    // has to go.
    S::geometryPolygon2LineStringAry(r.get(), lines);
    EXPECT_TRUE(lines.empty());
    Geometries::GeoVectorT<Geometry*> singles;
    singles.push_back(r.get());
    Owned<Geometries::GeometryCollection> empty(GeometryFactory::createGeometryCollection());
    S::geometryMulti2SingleAry(empty.get(), singles);
    EXPECT_TRUE(singles.empty());
}

TEST(GeoSimplificationTest, ZGeometriesGiveNothing)
{
    Geometries::GeoVectorT<Geometries::PointZ> zs;
    zs.push_back(Geometries::PointZ(0, 0, 1));
    zs.push_back(Geometries::PointZ(1, 0, 2));
    Owned<Geometries::LineStringZ> lineZ(GeometryFactory::createLineStringZ(zs));
    Decomposed d = decompose(lineZ.get());
    // Even singles is empty, where a plain point or polygon would list itself: a line with Z is
    // left out altogether and not treated as a LineString.
    EXPECT_TRUE(d.singles.empty());
    EXPECT_TRUE(d.lines.empty());
    EXPECT_TRUE(d.lineVertices.empty());
    EXPECT_TRUE(d.vertices.empty());
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
