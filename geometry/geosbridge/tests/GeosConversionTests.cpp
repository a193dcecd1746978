/*
 * Checks what survives when geometries pass into GEOS and back, by sending them through WKT or WKB
 * and comparing the result with an expected plane geometry. The tests also pin down the failure
 * contract: null pointers, false predicates and the value 2 from isValid, with nothing printed.
 * Input geometries are mostly held by Owned, and parts given to a parent are passed as raw
 * pointers with true. Buffers returned by geometryToWKB go back through freeBuffer.
 */
#include "GeosBridgeTestSupport.h"

#include <GeosBridge/GeometryAlgo.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/LinearRingZ.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiLineStringZ.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPointZ.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/MultiPolygonZ.h>
#include <Geometries/PointID.h>
#include <Geometries/PointZ.h>
#include <Geometries/PolygonZ.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace Vel::Geometries;
using Vel::GeosBridge::GeometryAlgo;
using namespace GeosBridgeTest;

namespace {

// Gives every vertex the same z. The caller must repeat the first vertex to close the ring and
// must take charge of the returned pointer.
LinearRingZ* makeRingZ(std::initializer_list<XY> vertices, double z)
{
    LinearRingZ* ring = GeometryFactory::createLinearRingZ();
    for (const XY& v : vertices)
        ring->appendPoint(v.first, v.second, z);
    return ring;
}

// Counterpart of makeSquare at a constant height, with the same corner order, so both produce the
// same plane outline.
PolygonZ* makeSquareZ(double x, double y, double size, double z)
{
    return GeometryFactory::createPolygonZ(
        makeRingZ({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}}, z), true);
}

} // namespace

// The height 99 and the extra PointID arguments must not disturb x and y: both points have to come
// back as two-dimensional points at (3.5, -2).
TEST(GeosConversionTest, PointClassesGoThroughXAndY)
{
    const PointZ pointZ(3.5, -2.0, 99.0);
    const PointID pointID(3.5, -2.0, 7, 2);
    const Point* points[] = {&pointZ, &pointID};
    for (const Point* point : points) {
        GeometryPtr back = fromWkt(wktOf(point).c_str());
        // ASSERT stops the test here, because the lines below dereference the pointer and then
        // cast it according to its type.
        ASSERT_TRUE(back);
        ASSERT_EQ(back->getGeometryType(), GeometryType_Point);
        const Point* p = static_cast<const Point*>(back.get());
        EXPECT_EQ(p->getCoordinateDimension(), 2);
        EXPECT_DOUBLE_EQ(p->getX(), 3.5);
        EXPECT_DOUBLE_EQ(p->getY(), -2.0);
    }
}

// Each Z class is written as WKT, read back and compared with a plane geometry given as text. The
// vertices have heights, the expected texts have none.
TEST(GeosConversionTest, ZTypesGoThroughTheirPlaneForm)
{
    LineStringZ* lineZ = GeometryFactory::createLineStringZ();
    lineZ->appendPoint(0, 0, 5);
    lineZ->appendPoint(10, 10, 6);
    // lineZ stays usable as a plain pointer below, since this owner lives until the end of the
    // test.
    Owned<LineStringZ> line(lineZ);

    Owned<LinearRingZ> ring(makeRingZ({{0, 0}, {4, 0}, {4, 4}, {0, 0}}, 1));

    Owned<PolygonZ> polygon(makeSquareZ(0, 0, 10, 3));
    polygon->addInteriorRing(makeRingZ({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}, 3), true);

    Owned<MultiPointZ> multiPoint(GeometryFactory::createMultiPointZ());
    multiPoint->addPoint(1, 2, 3);
    multiPoint->addPoint(4, 5, 6);

    Owned<MultiLineStringZ> multiLine(GeometryFactory::createMultiLineStringZ());
    // A clone is added so that line and multiLine do not both hold the same object.
    multiLine->addLineString(lineZ->clone(), true);

    Owned<MultiPolygonZ> multiPolygon(GeometryFactory::createMultiPolygonZ());
    multiPolygon->addPolygon(makeSquareZ(20, 20, 1, 0), true);
    multiPolygon->addPolygon(makeSquareZ(30, 30, 1, 0), true);

    // The geometry pointers are borrowed from the owners above and must not be released through
    // the table.
    struct Case {
        const Geometry* geometry;
        const char* plane;
    };
    const Case cases[] = {
        {line.get(), "LINESTRING (0 0, 10 10)"},
        {ring.get(), "LINEARRING (0 0, 4 0, 4 4, 0 0)"},
        {polygon.get(), "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))"},
        {multiPoint.get(), "MULTIPOINT ((1 2), (4 5))"},
        {multiLine.get(), "MULTILINESTRING ((0 0, 10 10))"},
        {multiPolygon.get(), "MULTIPOLYGON (((20 20, 21 20, 21 21, 20 21, 20 20)), ((30 30, 31 30, 31 31, 30 31, 30 30)))"},
    };
    for (const Case& c : cases) {
        GeometryPtr back = fromWkt(wktOf(c.geometry).c_str());
        EXPECT_TRUE(sameGeometry(back.get(), c.plane)) << c.plane << " got " << wktOf(back.get());
        // Comes after the comparison, which accepts null, so that a failed conversion is first
        // reported with its expected text; the type check below needs a real object.
        ASSERT_TRUE(back);
        // The source still reports a Z class, so its flattened type is the one to compare with.
        EXPECT_EQ(back->getGeometryType(), c.geometry->getFlattenGeometryType());
    }
    EXPECT_TRUE(GeometryAlgo::intersects(line.get(), polygon.get()));
    // The outer square covers 10 x 10 = 100 and the hole 2 x 2 = 4, which leaves 96.
    EXPECT_DOUBLE_EQ(GeometryAlgo::getArea(polygon.get()), 96.0);
}

// Covers inputs from which no GEOS geometry can be made, and the result that different kinds of
// calls give for them.
TEST(GeosConversionTest, GeometriesThatCannotConvertAreUnusable)
{
    Owned<LineString> oneVertex(makeLine({{1, 1}}));
    // Closed, but with three vertices it is one short of the smallest ring; the next ring has
    // enough vertices but ends at (0 1) instead of (0 0).
    Owned<LinearRing> threeVertexRing(makeRing({{0, 0}, {1, 0}, {0, 0}}));
    Owned<LinearRing> openRing(makeRing({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    Owned<GeometryCollection> emptyCollection(GeometryFactory::createGeometryCollection());
    Owned<MultiLineString> onlyShortMembers(GeometryFactory::createMultiLineString());
    // The only member has a single vertex, so nothing is left to convert and the whole collection
    // counts as unusable.
    onlyShortMembers->addLineString(makeLine({{1, 1}}), true);
    Owned<Polygon> noExterior(makeSquare(0, 0, 1));
    noExterior->clear(true);

    const Geometry* unusable[] = {oneVertex.get(), threeVertexRing.get(), openRing.get(), emptyCollection.get(),
                                  onlyShortMembers.get(), noExterior.get()};
    Owned<Polygon> square(makeSquare(0, 0, 10));
    for (const Geometry* geometry : unusable) {
        EXPECT_EQ(GeometryAlgo::geometryToWKT(geometry), nullptr);
        // Both predicates are false for an unusable input, so disjoint cannot be replaced by the
        // negation of intersects.
        EXPECT_FALSE(GeometryAlgo::intersects(geometry, square.get()));
        EXPECT_FALSE(GeometryAlgo::disjoint(geometry, square.get()));
        EXPECT_EQ(GeometryAlgo::buffer(geometry, 1.0), nullptr);
        // 2 is a third answer besides valid and invalid. It is nonzero, so code that treats the
        // result as a bool would take it for true.
        EXPECT_EQ(GeometryAlgo::isValid(geometry), 2);
    }
}

// A bad part does not spoil its parent: the conversion drops it and keeps the rest, as long as
// something usable remains.
TEST(GeosConversionTest, UnusableHolesAndMembersAreLeftOut)
{
    Owned<Polygon> polygon(makeSquare(0, 0, 10));
    polygon->addInteriorRing(makeRing({{2, 2}, {4, 2}, {2, 2}}), true);                  // too few vertices
    polygon->addInteriorRing(makeRing({{6, 6}, {8, 6}, {8, 8}, {6, 8}, {6, 6}}), true);  // kept
    GeometryPtr back = fromWkt(wktOf(polygon.get()).c_str());
    EXPECT_TRUE(sameGeometry(back.get(), "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (6 6, 8 6, 8 8, 6 8, 6 6))"));

    // A member of the wrong class is not read as the class the collection names.
    Owned<MultiPolygon> mixed(GeometryFactory::createMultiPolygon());
    // addGeometry takes a line even into a MultiPolygon, so the conversion has to look at the
    // class of the member itself. Of the three entries added here, only the square at (5 5) comes
    // out.
    mixed->addGeometry(makeLine({{0, 0}, {1, 1}}), true);
    mixed->addPolygon(makeSquare(5, 5, 1), true);
    mixed->addGeometry(nullptr, true);
    back = fromWkt(wktOf(mixed.get()).c_str());
    EXPECT_TRUE(sameGeometry(back.get(), "MULTIPOLYGON (((5 5, 6 5, 6 6, 5 6, 5 5)))"));

    Owned<GeometryCollection> collection(GeometryFactory::createGeometryCollection());
    // The one-vertex line and the null entry both disappear, leaving a collection with just the
    // point.
    collection->addGeometry(makeLine({{1, 1}}), true);
    collection->addGeometry(nullptr, true);
    collection->addGeometry(GeometryFactory::createPoint(2, 3), true);
    back = fromWkt(wktOf(collection.get()).c_str());
    EXPECT_TRUE(sameGeometry(back.get(), "GEOMETRYCOLLECTION (POINT (2 3))"));
}

// Separates geometries that are empty at the top level, which come back as null, from collections
// that list empty members, which come back as objects without those members.
TEST(GeosConversionTest, ReadingBackByGeosType)
{
    struct Case {
        const char* wkt;
        int type;             // -1: null expected
        std::uint64_t parts;  // members of a collection, holes of a polygon
    };
    // MULTIPOINT EMPTY gives null, but MULTILINESTRING (EMPTY, EMPTY) gives an object with 0
    // members. By the same rule the nested MULTIPOINT (EMPTY) in the last row is kept, which makes
    // its parent's count 2.
    const Case cases[] = {
        {"POINT EMPTY", -1, 0},
        {"LINESTRING EMPTY", -1, 0},
        {"POLYGON EMPTY", -1, 0},
        {"MULTIPOINT EMPTY", -1, 0},
        {"GEOMETRYCOLLECTION EMPTY", -1, 0},
        {"POINT (1 2)", GeometryType_Point, 0},
        {"LINEARRING (0 0, 1 0, 1 1, 0 0)", GeometryType_LinearRing, 0},
        {"POLYGON ((0 0, 9 0, 9 9, 0 9, 0 0), (1 1, 2 1, 2 2, 1 1))", GeometryType_Polygon, 1},
        {"MULTIPOINT (EMPTY, (1 2))", GeometryType_MultiPoint, 1},  // empty members are skipped
        {"MULTILINESTRING (EMPTY, EMPTY)", GeometryType_MultiLineString, 0},
        {"MULTIPOLYGON (EMPTY, ((0 0, 1 0, 1 1, 0 0)))", GeometryType_MultiPolygon, 1},
        {"GEOMETRYCOLLECTION (POINT EMPTY, LINESTRING (0 0, 1 1))", GeometryType_GeometryCollection, 1},
        {"GEOMETRYCOLLECTION (MULTIPOINT (EMPTY), POINT (3 3))", GeometryType_GeometryCollection, 2},
    };
    for (const Case& c : cases) {
        GeometryPtr g = fromWkt(c.wkt);
        if (c.type < 0) {
            EXPECT_FALSE(g) << c.wkt;
            continue;
        }
        ASSERT_TRUE(g) << c.wkt;
        EXPECT_EQ(g->getGeometryType(), c.type) << c.wkt;
        EXPECT_EQ(g->getSRID(), 0);
        // For points and rings the parts column is not read. The comparison in the second branch
        // relies on the enumerators from GeometryType_MultiPoint upward, as used in this table,
        // being classes that can be cast to GeometryCollection.
        if (c.type == GeometryType_Polygon) {
            EXPECT_EQ(static_cast<Polygon*>(g.get())->getInteriorRingsCount(), c.parts) << c.wkt;
        } else if (c.type >= GeometryType_MultiPoint) {
            EXPECT_EQ(static_cast<GeometryCollection*>(g.get())->getCount(), c.parts) << c.wkt;
        }
    }
    EXPECT_FALSE(fromWkt(nullptr));

    // GEOS failures are return values only: nothing is printed.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(fromWkt("not a geometry"));
    EXPECT_FALSE(fromWkt("LINESTRING (0 0)"));
    Owned<LinearRing> openRing(makeRing({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(GeometryAlgo::isValid(openRing.get()), 2);
    // Both captures end before the comparison, so a mismatch can be reported on the real streams.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out + err, "");
}

// Disjoint squares share nothing, and a square minus itself leaves nothing. Callers get null in
// both cases, not an empty geometry object.
TEST(GeosConversionTest, EmptyResultsComeBackAsNull)
{
    Owned<Polygon> a(makeSquare(0, 0, 1));
    Owned<Polygon> b(makeSquare(5, 5, 1));
    EXPECT_EQ(GeometryAlgo::intersection(a.get(), b.get()), nullptr);
    EXPECT_EQ(GeometryAlgo::difference(a.get(), a.get()), nullptr);
}

TEST(GeosConversionTest, WkbRoundTrip)
{
    Owned<Polygon> polygon(makeSquare(0, 0, 10));
    polygon->addInteriorRing(makeRing({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}), true);
    std::size_t size = 0;
    unsigned char* wkb = GeometryAlgo::geometryToWKB(polygon.get(), size);
    ASSERT_NE(wkb, nullptr);
    // One byte for the byte order, 4 for the type and 4 for the ring count, then two rings with a
    // 4-byte vertex count and 5 vertices of 16 bytes: 9 + 2 * 84 = 177.
    EXPECT_EQ(size, 1u + 4 + 4 + 2 * (4 + 5 * 16));
    GeometryPtr back(GeometryAlgo::geometryFromWKB(wkb, size));
    // Released before back is examined, so the geometry read must not depend on the buffer.
    GeometryAlgo::freeBuffer(wkb);
    EXPECT_TRUE(sameGeometry(back.get(), "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))"));

    // An arbitrary marker: a failed write must leave the caller's size as it was, for a null
    // geometry as well as for one that cannot convert.
    std::size_t untouched = 12345;
    EXPECT_EQ(GeometryAlgo::geometryToWKB(nullptr, untouched), nullptr);
    EXPECT_EQ(untouched, 12345u);
    Owned<LineString> oneVertex(makeLine({{1, 1}}));
    EXPECT_EQ(GeometryAlgo::geometryToWKB(oneVertex.get(), untouched), nullptr);
    EXPECT_EQ(untouched, 12345u);

    // Three bytes cannot hold even the byte order and type that begin a WKB geometry.
    const unsigned char garbage[] = {1, 2, 3};
    EXPECT_EQ(GeometryAlgo::geometryFromWKB(garbage, sizeof garbage), nullptr);
    // Null must be accepted, so callers may release a result without testing it first.
    GeometryAlgo::freeBuffer(nullptr);
}

// Vertex lists through GEOS and back, every coordinate in place: a line
// long enough to outgrow the kept scratch lists, then short ones after it.
TEST(GeosConversionTest, VerticesComeBackInPlace)
{
    const std::size_t counts[] = {40000, 3, 2, 40000};
    for (std::size_t count : counts) {
        Owned<LineString> line(GeometryFactory::createLineString());
        // The x values differ from vertex to vertex, so shifted or swapped vertices show up. The
        // coordinates are multiples of 0.25 and exact in a double, so no tolerance is needed.
        for (std::size_t i = 0; i < count; ++i)
            line->appendPoint(0.5 * static_cast<double>(i), -1.25 * static_cast<double>(i % 977));
        std::size_t size = 0;
        unsigned char* wkb = GeometryAlgo::geometryToWKB(line.get(), size);
        ASSERT_NE(wkb, nullptr) << count;
        GeometryPtr back(GeometryAlgo::geometryFromWKB(wkb, size));
        GeometryAlgo::freeBuffer(wkb);
        ASSERT_TRUE(back) << count;
        ASSERT_EQ(back->getGeometryType(), GeometryType_LineString);
        const auto* read = static_cast<const LineString*>(back.get());
        // Must hold before the loop below, which indexes both lines up to count.
        ASSERT_EQ(read->getPointsCount(), count);
        // Mismatches are counted and reported once, instead of up to 40000 separate failures.
        std::size_t misplaced = 0;
        for (std::size_t i = 0; i < count; ++i)
            misplaced += read->getPoint(i) == line->getPoint(i) ? 0 : 1;
        EXPECT_EQ(misplaced, 0u) << count;
    }
}
