/*
 * Checks how collections and multi-geometries hold their members: what dimension and envelope
 * follow from them, who owns them, and where the SRID comes from. Members go in by pointer with a
 * flag: true hands the pointer to the collection, false stores a copy and leaves the original with
 * the caller. Null members are legal entries that count but are skipped by the envelope. Later
 * tests go through bulk adding, including a collection added to itself, and the typed multi
 * classes, whose adders must keep the concrete class of a member.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPointZ.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/MultiPolygonZ.h>
#include <Geometries/MultiLineStringZ.h>
#include <Geometries/PointID.h>

#include "Fixtures.h"

using namespace Vel::Geometries;
using namespace Vel::Geometries::test;

namespace {

// Each call returns a new heap line that the caller must hand over or destroy. Its envelope runs
// from 0 to 4 on both axes, which the envelope checks rely on.
LineString* diagonal()
{
    return GeometryFactory::createLineString(points({{0, 0}, {4, 4}}));
}

} // namespace

TEST(GeometryCollection, EmptyCollection)
{
    Owned<GeometryCollection> c(GeometryFactory::createGeometryCollection());
    EXPECT_EQ(c->getCount(), 0u);
    EXPECT_TRUE(c->isEmpty());
    EXPECT_EQ(c->getDimension(), DimensionType_Empty);
    // With no member to merge, the envelope stays in its invalid state instead of becoming a box
    // at the origin.
    EXPECT_FALSE(c->getEnvelope().isValid());
    EXPECT_EQ(c->getGeometryType(), GeometryType_GeometryCollection);
}

TEST(GeometryCollection, EnvelopeSkipsEmptyMembers)
{
    Owned<GeometryCollection> c(GeometryFactory::createGeometryCollection());
    c->addGeometry(GeometryFactory::createPoint(1, 2), true);
    c->addGeometry(diagonal(), true);
    // The collection reports the highest dimension among its members, so a point and a line
    // together give Line.
    EXPECT_EQ(c->getDimension(), DimensionType_Line);
    Envelope e = c->getEnvelope();
    EXPECT_EQ(e.getMinX(), 0.0);
    EXPECT_EQ(e.getMaxY(), 4.0);

    // None of these four entries has coordinates, so the box must stay 0 to 4. An empty box merged
    // carelessly would spoil the minimum or maximum, and the null entry must not be dereferenced.
    c->addGeometry(GeometryFactory::createLineString(), true);
    c->addGeometry(GeometryFactory::createGeometryCollection(), true);
    c->addGeometry(GeometryFactory::createPolygon(), true);
    c->addGeometry(nullptr, true);
    e = c->getEnvelope();
    EXPECT_EQ(e.getMinX(), 0.0);
    EXPECT_EQ(e.getMinY(), 0.0);
    EXPECT_EQ(e.getMaxX(), 4.0);
    EXPECT_EQ(e.getMaxY(), 4.0);
    // The dimension goes by the class of a member and not by its content: the empty polygon alone
    // lifts the result from Line to Surface.
    EXPECT_EQ(c->getDimension(), DimensionType_Surface);

    Owned<GeometryCollection> onlyEmpty(GeometryFactory::createGeometryCollection());
    onlyEmpty->addGeometry(GeometryFactory::createLineString(), true);
    // Minimum at DBL_MAX and maximum at -DBL_MAX is the untouched start state, in which the first
    // real box would win each comparison. The prepared envelope must show the same state.
    EXPECT_EQ(onlyEmpty->getEnvelope().getMinX(), DBL_MAX);
    EXPECT_EQ(onlyEmpty->getPreparedEnvelope()->getMaxX(), -DBL_MAX);
}

TEST(GeometryCollection, TakeOverOrCopy)
{
    // Declared outside the inner scope so that it outlives the collection. Were the pointer itself
    // stored despite the false flag, the count read after the scope would touch a line the
    // collection had already dealt with.
    Owned<LineString> mine(diagonal());
    {
        Owned<GeometryCollection> c(GeometryFactory::createGeometryCollection());
        c->addGeometry(mine.ptr, false);
        EXPECT_NE(c->getGeometry(0), mine.ptr);
        c->addGeometry(diagonal(), true);
        c->addGeometry(nullptr, false);
        c->addGeometry(nullptr, true);
        // The copy, the line taken over and both nulls count, whatever the flag given with a null.
        EXPECT_EQ(c->getCount(), 4u);

        Owned<GeometryCollection> copy(c->clone());
        EXPECT_EQ(copy->getCount(), 2u); // null entries dropped
        c->clear(true);
        EXPECT_EQ(c->getCount(), 0u);
    }
    EXPECT_EQ(mine->getPointsCount(), 2u); // the caller's line survived

    // removeGeometry ignores an index past the end, and releases without delete.
    Owned<GeometryCollection> c(GeometryFactory::createGeometryCollection());
    LineString* a = diagonal();
    c->addGeometry(a, true);
    c->addGeometry(diagonal(), true);
    c->removeGeometry(2, true);
    EXPECT_EQ(c->getCount(), 2u);
    // With false the entry leaves the list but the line stays alive, so the test owns it again and
    // destroys it at the end. The second line moves down to index 0.
    c->removeGeometry(0, false);
    EXPECT_EQ(c->getCount(), 1u);
    EXPECT_NE(c->getGeometry(0), a);
    GeometryFactory::destoryGeometry(a);
}

TEST(GeometryCollection, SridFromTheLastListEntry)
{
    LineString* a = diagonal();
    a->setSRID(3);
    LineString* b = diagonal();
    b->setSRID(5);
    GeoVectorT<Geometry*> list;
    list.push_back(a);
    list.push_back(b);
    Owned<GeometryCollection> c(GeometryFactory::createGeometryCollection(list, true));
    // The entries carry 3 and then 5, and the last one decides. An empty list has no last entry
    // and gives 0.
    EXPECT_EQ(c->getSRID(), 5);
    Owned<GeometryCollection> none(GeometryFactory::createGeometryCollection(GeoVectorT<Geometry*>(), true));
    EXPECT_EQ(none->getSRID(), 0);

    // Only building from a list sets the SRID. A point added later, whose own SRID is 0, leaves
    // the 5 in place.
    c->addGeometry(GeometryFactory::createPoint(1, 1), true);
    EXPECT_EQ(c->getSRID(), 5);
}

TEST(GeometryCollection, AddGeometriesMovesCopiesAndHandlesItself)
{
    Owned<GeometryCollection> source(GeometryFactory::createGeometryCollection());
    for (int i = 0; i < 3; ++i)
        source->addGeometry(diagonal(), true);
    source->setSRID(8);
    const Geometry* first = source->getGeometry(0);

    Owned<GeometryCollection> target(GeometryFactory::createGeometryCollection());
    // Passed as a const reference, the source keeps its members and the target receives clones,
    // hence the different pointer at index 0.
    target->addGeometries(static_cast<const GeometryCollection&>(*source));
    EXPECT_EQ(target->getCount(), 3u);
    EXPECT_NE(target->getGeometry(0), first);

    // Moving transfers the pointers themselves: the source is left empty but keeps its SRID, and
    // its first line lands at index 3, behind the three clones.
    target->addGeometries(std::move(*source));
    EXPECT_EQ(source->getCount(), 0u);
    EXPECT_EQ(source->getSRID(), 8);
    EXPECT_EQ(target->getCount(), 6u);
    EXPECT_EQ(target->getGeometry(3), first);

    // Adding a collection to itself clones the members present at the start;
    // taking over its own list would hold each pointer twice.
    target->addGeometries(static_cast<const GeometryCollection&>(*target));
    EXPECT_EQ(target->getCount(), 12u);
    GeoVectorT<Geometry*> own;
    for (Geometry* g : *target.ptr)
        own.push_back(g);
    // The separate list holds the target's own 12 pointers. With false they are cloned, so 12
    // become 24 and no pointer is held twice.
    target->addGeometries(own, false);
    EXPECT_EQ(target->getCount(), 24u);
    // Moving a collection into itself must change nothing: emptying the source would lose the
    // members, and appending them would double the ownership.
    target->addGeometries(std::move(*target));
    EXPECT_EQ(target->getCount(), 24u);
}

TEST(MultiGeometries, TypeCodesAndDimensions)
{
    // The flat column is the type without Z, equal to the type itself for plane classes. The table
    // holds raw pointers, which the loop destroys row by row.
    const struct {
        Geometry* g;
        GeometryType type;
        GeometryType flat;
        DimensionType dim;
    } cases[] = {
        {GeometryFactory::createMultiPoint(), GeometryType_MultiPoint, GeometryType_MultiPoint, DimensionType_Point},
        {GeometryFactory::createMultiPointZ(), GeometryType_MultiPointZ, GeometryType_MultiPoint, DimensionType_Point},
        {GeometryFactory::createMultiLineString(), GeometryType_MultiLineString, GeometryType_MultiLineString,
            DimensionType_Line},
        {GeometryFactory::createMultiLineStringZ(), GeometryType_MultiLineStringZ, GeometryType_MultiLineString,
            DimensionType_Line},
        {GeometryFactory::createMultiPolygon(), GeometryType_MultiPolygon, GeometryType_MultiPolygon,
            DimensionType_Surface},
        {GeometryFactory::createMultiPolygonZ(), GeometryType_MultiPolygonZ, GeometryType_MultiPolygon,
            DimensionType_Surface},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.g->getGeometryType(), c.type);
        EXPECT_EQ(c.g->getFlattenGeometryType(), c.flat);
        EXPECT_EQ(c.g->getDimension(), c.dim);
        // Cloned through the base pointer, the copy must still report the concrete type.
        Geometry* copy = c.g->clone();
        EXPECT_EQ(copy->getGeometryType(), c.type);
        GeometryFactory::destoryGeometry(copy);
        GeometryFactory::destoryGeometry(c.g);
    }
}

TEST(MultiPoint, PointsAreCopiedAsPlainPoints)
{
    GeoVectorT<Point> pts = points({{1, 1}, {2, 2}, {3, 3}});
    pts[0].setSRID(1);
    pts[1].setSRID(2);
    pts[2].setSRID(9);
    Owned<MultiPoint> mp(GeometryFactory::createMultiPoint(pts));
    EXPECT_EQ(mp->getSRID(), 9);
    mp->addPoint(4, 4);
    EXPECT_EQ(mp->getSRID(), 9);
    mp->addPoint(PointID(5, 5, 1, 2));
    // The PointID lands at index 4, after three list points and (4, 4), and is stored as a
    // two-dimensional point.
    EXPECT_EQ(mp->getPoint(4).getCoordinateDimension(), 2);
    EXPECT_EQ((*mp)[3].getX(), 4.0);
    // The SRID of the whole comes from the last list point, yet each member keeps its own: the
    // first still has 1.
    EXPECT_EQ((*mp)[0].getSRID(), 1);
}

TEST(MultiGeometries, TypedAddersKeepTheMemberClass)
{
    Owned<MultiLineString> ml(GeometryFactory::createMultiLineString());
    Owned<LinearRing> r(ring({{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
    // Adding by reference copies, so the ring stays with its owner. The copy must remain a
    // LinearRing and not shrink to a plain line.
    ml->addLineString(*r);
    ml->addLineString(diagonal(), true);
    EXPECT_EQ(ml->getLineString(0)->getGeometryType(), GeometryType_LinearRing);
    EXPECT_EQ((*ml)[1]->getPointsCount(), 2u);

    Owned<MultiPolygon> mpoly(GeometryFactory::createMultiPolygon());
    Owned<Polygon> square(GeometryFactory::createPolygon(ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), true));
    // Both calls copy the square, one by reference and one by the false flag, so the two members
    // are independent of it and of each other.
    mpoly->addPolygon(*square);
    mpoly->addPolygon(square.ptr, false);
    EXPECT_EQ(mpoly->getCount(), 2u);
    EXPECT_DOUBLE_EQ(mpoly->getPolygon(1)->getAera(), 1.0);
    const Envelope e = mpoly->getEnvelope();
    EXPECT_EQ(e.getMaxX(), 1.0);
}
