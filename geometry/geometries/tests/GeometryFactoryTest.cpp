/*
 * Exercises the factory that creates, converts and destroys geometries. Creation is checked for
 * what is copied or taken over and which SRID results. Flattening drops Z and promoting adds a Z
 * of 0; both build a new geometry that the caller owns and return null where there is nothing to
 * convert. Inside a collection that null stays as an entry, so indexes in the result still match
 * the source. The last test releases a deep tree through one destroy call on its root.
 */
#include <gtest/gtest.h>

#include <Geometries/Geometries.h>

#include "Fixtures.h"

using namespace Vel::Geometries;
using namespace Vel::Geometries::test;

TEST(GeometryFactory, PointsCarryTheirSrid)
{
    Point p(1, 1);
    p.setSRID(12);
    // Copying from a point brings its SRID along, while a point made from bare coordinates starts
    // at 0.
    Owned<Point> a(GeometryFactory::createPoint(p));
    EXPECT_EQ(a->getSRID(), 12);
    Owned<Point> b(GeometryFactory::createPoint(3, 4));
    EXPECT_EQ(b->getSRID(), 0);

    p.setSRID(3);
    // The point supplies coordinates and SRID; the two numbers become the ID and the layer ID, in
    // that order.
    Owned<PointID> id(GeometryFactory::createPointID(p, 7, 2));
    EXPECT_EQ(id->getX(), 1.0);
    EXPECT_EQ(id->getSRID(), 3);
    EXPECT_EQ(id->getID(), 7);
    EXPECT_EQ(id->getLayerID(), 2);

    PointZ z(1, 2, 3);
    z.setSRID(4);
    Owned<PointZ> zc(GeometryFactory::createPointZ(z));
    EXPECT_EQ(zc->getZ(), 3.0);
    EXPECT_EQ(zc->getSRID(), 4);
}

TEST(GeometryFactory, MultiPointFromPointers)
{
    Point* a = GeometryFactory::createPoint(1, 1);
    a->setSRID(4);
    Point* b = GeometryFactory::createPoint(2, 2);
    b->setSRID(6);
    GeoVectorT<Point*> list;
    list.push_back(a);
    // The null in the middle is dropped, not stored, so three list entries give two points. The
    // SRID is that of the last point, 6.
    list.push_back(nullptr);
    list.push_back(b);
    {
        // With false the points are copied, so the originals can still be read here and used again
        // for the consuming call below.
        Owned<MultiPoint> mp(GeometryFactory::createMultiPoint(list, false));
        EXPECT_EQ(mp->getCount(), 2u);
        EXPECT_EQ(mp->getSRID(), 6);
        EXPECT_NE(&mp->getPoint(0), a);
        EXPECT_EQ(a->getX(), 1.0);
    }
    // consume hands the points over: the leak checker sees them freed.
    Owned<MultiPoint> consumed(GeometryFactory::createMultiPoint(list, true));
    EXPECT_EQ(consumed->getCount(), 2u);

    GeoVectorT<Point> values = points({{1, 1}, {2, 2}});
    Owned<MultiPoint> fromMoved(GeometryFactory::createMultiPoint(std::move(values)));
    // Despite std::move the list keeps its two points: this creator copies them, unlike
    // createLineString, which empties a moved list.
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(fromMoved->getCount(), 2u);

    GeoVectorT<PointZ*> zs;
    zs.push_back(GeometryFactory::createPointZ(1, 2, 3));
    Owned<MultiPointZ> mpz(GeometryFactory::createMultiPointZ(zs, true));
    EXPECT_EQ(mpz->getPoint(0).getZ(), 3.0);
}

TEST(GeometryFactory, FlattenDropsZAndSrid)
{
    GeoVectorT<PointZ> zpts;
    zpts.push_back(PointZ(0, 0, 5));
    zpts.push_back(PointZ(1, 1, 6));
    Owned<LineStringZ> lz(GeometryFactory::createLineStringZ(zpts));
    lz->setSRID(9);
    // SRIDs are set on the line and on a vertex, because flattening has to drop both; the checks
    // below look at each level.
    lz->getPoints()[0].setSRID(9);
    Owned<Geometry> flat(GeometryFactory::flattenGeometry(lz.ptr));
    ASSERT_EQ(flat->getGeometryType(), GeometryType_LineString);
    const LineString* l = static_cast<const LineString*>(flat.ptr);
    EXPECT_EQ(l->getSRID(), 0);
    EXPECT_EQ(l->getPoint(0).getSRID(), 0);
    EXPECT_TRUE(l->getPoint(1) == Point(1, 1));

    // Nothing to flatten in plane geometries and points.
    Owned<LineString> plane(GeometryFactory::createLineString(points({{0, 0}, {1, 1}})));
    Point p(1, 1);
    PointZ pz(1, 1, 1);
    // Null here means that no conversion is needed, not that it failed, so a caller goes on using
    // the geometry it passed in. Even a PointZ counts as having nothing to flatten.
    EXPECT_EQ(GeometryFactory::flattenGeometry(plane.ptr), nullptr);
    EXPECT_EQ(GeometryFactory::flattenGeometry(&p), nullptr);
    EXPECT_EQ(GeometryFactory::flattenGeometry(&pz), nullptr);
    EXPECT_EQ(GeometryFactory::flattenGeometry(nullptr), nullptr);
    // The counterpart for promotion: a line that already has Z gives null.
    EXPECT_EQ(GeometryFactory::promoteGeometry(lz.ptr), nullptr);
}

TEST(GeometryFactory, FlattenPolygonZAndCollections)
{
    GeoVectorT<LinearRingZ*> holes;
    holes.push_back(ringZ({{1, 1}, {2, 1}, {2, 2}, {1, 1}}));
    holes.push_back(ringZ({{5, 5}, {6, 5}, {6, 6}, {5, 5}}));
    // The raw pointer is flattened first and given to a collection further down, which then owns
    // it. It must not be destroyed separately.
    PolygonZ* pz = GeometryFactory::createPolygonZ(ringZ({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), holes, true);
    pz->setSRID(2);
    Owned<Geometry> flat(GeometryFactory::flattenGeometry(pz));
    ASSERT_EQ(flat->getGeometryType(), GeometryType_Polygon);
    const Polygon* p = static_cast<const Polygon*>(flat.ptr);
    EXPECT_EQ(p->getInteriorRingsCount(), 2u);
    EXPECT_EQ(p->getInteriorRing(1)->getGeometryType(), GeometryType_LinearRing);
    // The shell covers 10 x 10 = 100 and each triangular hole 0.5, so 100 - 0.5 - 0.5 = 99. A lost
    // hole would show up as 99.5.
    EXPECT_DOUBLE_EQ(p->getAera(), 99.0);
    EXPECT_EQ(p->getSRID(), 0);

    Owned<GeometryCollection> c(GeometryFactory::createGeometryCollection());
    c->addGeometry(GeometryFactory::createLineStringZ(), true);
    // A plane member among Z members: it has nothing to flatten, so its place in the result holds
    // null.
    c->addGeometry(GeometryFactory::createPolygon(), true);
    c->addGeometry(pz, true);
    Owned<Geometry> flatC(GeometryFactory::flattenGeometry(c.ptr));
    const GeometryCollection* fc = static_cast<const GeometryCollection*>(flatC.ptr);
    // All three places survive, so index 1 is null and the flattened polygon is still found at
    // index 2.
    ASSERT_EQ(fc->getCount(), 3u);
    EXPECT_EQ(fc->getGeometry(0)->getGeometryType(), GeometryType_LineString);
    EXPECT_EQ(fc->getGeometry(1), nullptr);
    EXPECT_EQ(fc->getGeometry(2)->getGeometryType(), GeometryType_Polygon);

    Owned<MultiLineStringZ> mlz(GeometryFactory::createMultiLineStringZ());
    mlz->addLineString(GeometryFactory::createLineStringZ(), true);
    // A null member of a multi-line is carried over as null, giving a count of 2.
    mlz->addGeometry(nullptr, true);
    Owned<Geometry> flatM(GeometryFactory::flattenGeometry(mlz.ptr));
    EXPECT_EQ(flatM->getGeometryType(), GeometryType_MultiLineString);
    EXPECT_EQ(static_cast<GeometryCollection*>(flatM.ptr)->getCount(), 2u);

    Owned<MultiPointZ> mpz(GeometryFactory::createMultiPointZ());
    mpz->addPoint(1, 2, 3);
    // A multi-point behaves differently: the null entry is left out of the result and only the one
    // real point remains.
    mpz->addGeometry(nullptr, true);
    Owned<Geometry> flatP(GeometryFactory::flattenGeometry(mpz.ptr));
    EXPECT_EQ(flatP->getGeometryType(), GeometryType_MultiPoint);
    EXPECT_EQ(static_cast<MultiPoint*>(flatP.ptr)->getCount(), 1u);
}

TEST(GeometryFactory, PromoteAddsZeroZ)
{
    Polygon* p = GeometryFactory::createPolygon(ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), true);
    p->addInteriorRing(ring({{1, 1}, {2, 1}, {2, 2}, {1, 1}}), true);
    // Promotion builds a separate geometry, so the plane polygon needs an owner of its own; it is
    // also copied into a multi-polygon below.
    Owned<Polygon> owned(p);
    Owned<Geometry> z(GeometryFactory::promoteGeometry(p));
    ASSERT_EQ(z->getGeometryType(), GeometryType_PolygonZ);
    const PolygonZ* pz = static_cast<const PolygonZ*>(z.ptr);
    ASSERT_EQ(pz->getInteriorRingsCount(), 1u);
    // Z is 0 at the vertices of the hole as well as the shell, which shows that promotion descends
    // into every ring.
    EXPECT_EQ(pz->getInteriorRing(0)->getPoint(1).getZ(), 0.0);
    EXPECT_EQ(pz->getExteriorRing()->getPoint(2).getZ(), 0.0);
    EXPECT_EQ(pz->getInteriorRing(0)->getGeometryType(), GeometryType_LinearRingZ);

    PointZ withZ(1, 2, 3);
    // A PointZ is promoted like any point and loses its Z: 3 becomes 0. The type code reads Point
    // even for the result, so the coordinate dimension of 3 is what tells that it is a PointZ.
    Owned<Geometry> promoted(GeometryFactory::promoteGeometry(&withZ));
    ASSERT_EQ(promoted->getGeometryType(), GeometryType_Point);
    EXPECT_EQ(static_cast<PointZ*>(promoted.ptr)->getZ(), 0.0);
    EXPECT_EQ(static_cast<PointZ*>(promoted.ptr)->getCoordinateDimension(), 3);

    Owned<MultiPolygon> mp(GeometryFactory::createMultiPolygon());
    mp->addPolygon(*p);
    mp->addGeometry(nullptr, true);
    Owned<Geometry> mpz(GeometryFactory::promoteGeometry(mp.ptr));
    EXPECT_EQ(mpz->getGeometryType(), GeometryType_MultiPolygonZ);
    // The null member keeps its place at index 1 after promotion.
    EXPECT_EQ(static_cast<MultiPolygonZ*>(mpz.ptr)->getPolygon(1), nullptr);
    // The area is 100 for the shell less 0.5 for the hole, so the hole was copied and promoted
    // too.
    EXPECT_DOUBLE_EQ(static_cast<MultiPolygonZ*>(mpz.ptr)->getPolygon(0)->getAera(), 99.5);

    Owned<GeometryCollection> c(GeometryFactory::createGeometryCollection());
    c->addGeometry(GeometryFactory::createMultiPoint(points({{1, 1}})), true);
    // This member already has Z, so there is nothing to promote and its entry in the result
    // becomes null.
    c->addGeometry(GeometryFactory::createLineStringZ(), true);
    Owned<Geometry> cz(GeometryFactory::promoteGeometry(c.ptr));
    const GeometryCollection* gc = static_cast<const GeometryCollection*>(cz.ptr);
    EXPECT_EQ(gc->getGeometry(0)->getGeometryType(), GeometryType_MultiPointZ);
    EXPECT_EQ(gc->getGeometry(1), nullptr);
}

TEST(GeometryFactory, DestroyReleasesEverythingOwned)
{
    // Exists for the sanitizer build: its leak checker fails the run when
    // destroying a multipolygon with holes, prepared envelopes everywhere
    // and nested collections leaves anything behind.
    MultiPolygon* mp = GeometryFactory::createMultiPolygon();
    for (int i = 0; i < 3; ++i) {
        Polygon* p = GeometryFactory::createPolygon(ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), true);
        p->addInteriorRing(ring({{1, 1}, {2, 1}, {2, 2}, {1, 1}}), true);
        // The non-const call creates the prepared envelope on demand. Polygon, shell and
        // multi-polygon each get one, so that destruction has to release them at every level.
        p->getPreparedEnvelope();
        p->getExteriorRing()->getPreparedEnvelope();
        mp->addPolygon(p, true);
    }
    mp->getPreparedEnvelope();
    GeometryCollection* outer = GeometryFactory::createGeometryCollection();
    // From here the collection owns the multi-polygon. The raw pointer may still be read, as
    // below, but only until the collection is destroyed.
    outer->addGeometry(mp, true);
    outer->addGeometry(GeometryFactory::createPointID(1, 1, 1, 1), true);
    ASSERT_EQ(outer->getCount(), 2u);
    EXPECT_EQ(mp->getCount(), 3u);
    GeometryFactory::destoryGeometry(outer);
    // Destroying null is allowed and does nothing.
    GeometryFactory::destoryGeometry(nullptr);
}
