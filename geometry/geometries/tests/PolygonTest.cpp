/*
 * Checks polygons made of one exterior ring and any number of holes: net area, containment, shape
 * tests, copying, and above all who owns the rings. The bool passed along with a ring decides
 * ownership: true hands the ring over to the polygon, false makes it store a copy. When rings are
 * removed or cleared, false leaves them alive for the caller to release. The ring getters return
 * the polygon's own objects, which is why the tests can compare pointers and reverse a ring in
 * place. The last test repeats the main questions on the type with z values.
 */
#include <gtest/gtest.h>

#include <Geometries/Polygon.h>
#include <Geometries/PolygonZ.h>

#include "Fixtures.h"

using namespace Vel::Geometries;
using namespace Vel::Geometries::test;

namespace {

LinearRing* square() { return ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}); }
// Runs counterclockwise like the exterior, so its area of 4 has to be subtracted because of its
// role, not its direction.
LinearRing* hole() { return ring({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}); }

Polygon* squareWithHole()
{
    Polygon* p = GeometryFactory::createPolygon(square(), true);
    p->addInteriorRing(hole(), true);
    return p;
}

} // namespace

TEST(Polygon, AreaNetOfHolesWhicheverWayTheRingsRun)
{
    Owned<Polygon> p(squareWithHole());
    EXPECT_DOUBLE_EQ(p->getAera(), 96.0);
    // Both rings now run the other way and the result is still 100 - 4.
    p->getExteriorRing()->reverse();
    p->getInteriorRing(0)->reverse();
    EXPECT_DOUBLE_EQ(p->getAera(), 96.0);
    EXPECT_TRUE(p->isClockwise());
    EXPECT_EQ(p->getGeometryType(), GeometryType_Polygon);
    EXPECT_EQ(p->getDimension(), DimensionType_Surface);
}

TEST(Polygon, ContainmentWithAHole)
{
    Owned<Polygon> p(squareWithHole());
    // The edge rule of a ring applies to the hole as well. (2,3) on its left edge is not in the
    // hole, so it is in the polygon; (4,3) on its right edge is in the hole, so it is not. The
    // corner (2,2) counts as in the hole.
    const struct {
        double x, y;
        bool inside;
    } cases[] = {{1, 1, true}, {3, 3, false}, {2, 2, false}, {0, 0, true}, {2, 3, true}, {4, 3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(p->containPoint(Point(c.x, c.y)), c.inside) << c.x << "," << c.y;
    // Vertices of holes count as nodes of the polygon, even though containPoint places such a
    // corner outside.
    EXPECT_TRUE(p->containNode(Point(4, 4)));
    EXPECT_FALSE(p->containNode(Point(5, 5)));
    EXPECT_TRUE(p->containPointOnlyIn(Point(1, 1), 0.01));
    EXPECT_FALSE(p->containPointOnlyIn(Point(3, 3), 0.01));
    EXPECT_FALSE(p->containPointOnlyIn(Point(10, 5), 0.01));
}

TEST(Polygon, Shapes)
{
    Owned<Polygon> plain(GeometryFactory::createPolygon(square(), true));
    Owned<Polygon> holed(squareWithHole());
    EXPECT_TRUE(plain->isCloseToRectangle(1));
    EXPECT_FALSE(holed->isCloseToRectangle(1));

    // Convexity fails when corners turn both ways. In the dart the corner (10,0) has cross product
    // 100 and (8,2) has -60; running it clockwise swaps the signs but they still differ. A
    // repeated vertex or a straight corner gives 0 and does not count against the shape.
    const struct {
        const char* name;
        LinearRing* exterior;
        bool convex;
    } cases[] = {
        {"square", square(), true},
        {"triangle", ring({{0, 0}, {10, 0}, {0, 10}, {0, 0}}), true},
        {"dart", ring({{0, 0}, {10, 0}, {10, 10}, {8, 2}, {0, 0}}), false},
        {"dart clockwise", ring({{0, 0}, {8, 2}, {10, 10}, {10, 0}, {0, 0}}), false},
        {"repeated vertex", ring({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), true},
        {"collinear corner", ring({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), true},
        {"L shape", ring({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}, {0, 0}}), false},
    };
    for (const auto& c : cases) {
        // The polygon takes over the ring of the table row, so each row can be used just once.
        Owned<Polygon> p(GeometryFactory::createPolygon(c.exterior, true));
        EXPECT_EQ(p->isConvex(), c.convex) << c.name;
    }
    // A concave hole does not make the polygon concave.
    Owned<Polygon> concaveHole(GeometryFactory::createPolygon(square(), true));
    // The corner (5,3) turns against the others, with cross product -8 where (6,2) has 16.
    concaveHole->addInteriorRing(ring({{2, 2}, {6, 2}, {6, 6}, {5, 3}, {2, 2}}), true);
    EXPECT_TRUE(concaveHole->isConvex());
}

TEST(Polygon, RingOwnership)
{
    Owned<Polygon> p(squareWithHole());
    // An index past the last hole is ignored.
    p->removeInteriorRing(5, true);
    EXPECT_EQ(p->getInteriorRingsCount(), 1u);

    // The pointer is fetched before the removal, because afterwards the polygon no longer knows
    // the ring. It stays usable, and adding it again with true returns its release to the polygon.
    LinearRing* released = p->getInteriorRing(0);
    p->removeInteriorRing(0, false);
    EXPECT_EQ(p->getInteriorRingsCount(), 0u);
    EXPECT_DOUBLE_EQ(released->getAera(), 4.0);
    p->addInteriorRing(released, true);

    // A copy is stored when not taken over.
    Owned<LinearRing> mine(hole());
    p->setExteriorRing(mine.ptr, false);
    EXPECT_NE(p->getExteriorRing(), mine.ptr);
    // Editing the original must not reach the stored copy, whose vertex keeps x = 4.
    mine->getPoint(1).setX(100);
    EXPECT_EQ(p->getExteriorRing()->getPoint(1).getX(), 4.0);

    // Giving back the ring the polygon holds keeps it, both ways.
    LinearRing* held = p->getExteriorRing();
    // The ring passed in is the one already held, so deleting the old ring before storing the new
    // one would leave a dangling pointer.
    p->setExteriorRing(held, true);
    EXPECT_EQ(p->getExteriorRing(), held);
    p->setExteriorRing(held, false);
    EXPECT_EQ(p->getExteriorRing(), held);
    EXPECT_DOUBLE_EQ(p->getExteriorRing()->getAera(), 4.0);

    // Without an exterior the area is 0, not -4, although the hole is still there.
    p->setExteriorRing(nullptr, true);
    EXPECT_EQ(p->getExteriorRing(), nullptr);
    EXPECT_EQ(p->getAera(), 0.0);
    p->setExteriorRing(square(), true);
    // The 96 shows that the hole outlived every change of the exterior.
    EXPECT_DOUBLE_EQ(p->getAera(), 96.0);
}

TEST(Polygon, ClearWithoutDeletingReleasesTheRings)
{
    Owned<Polygon> p(squareWithHole());
    // Both pointers are saved first, since after clear(false) the polygon has forgotten the rings
    // and the test must release them itself.
    LinearRing* exterior = p->getExteriorRing();
    LinearRing* inner = p->getInteriorRing(0);
    p->clear(false);
    EXPECT_EQ(p->getExteriorRing(), nullptr);
    EXPECT_EQ(p->getInteriorRingsCount(), 0u);
    EXPECT_EQ(p->getAera(), 0.0);
    EXPECT_TRUE(p->isEmpty());
    GeometryFactory::destoryGeometry(exterior);
    GeometryFactory::destoryGeometry(inner);
}

TEST(Polygon, CopiesAreDeepAndKeepTheSrid)
{
    Owned<Polygon> p(squareWithHole());
    p->setSRID(9);
    // Gives the source an envelope, so that the null check on the clone means something.
    p->getPreparedEnvelope();
    Owned<Polygon> c(p->clone());
    EXPECT_EQ(c->getSRID(), 9);
    EXPECT_NE(c->getExteriorRing(), p->getExteriorRing());
    EXPECT_NE(c->getInteriorRing(0), p->getInteriorRing(0));
    EXPECT_EQ(static_cast<const Polygon*>(c.ptr)->getPreparedEnvelope(), nullptr);
    EXPECT_DOUBLE_EQ(c->getAera(), 96.0);
    const Envelope e = c->getEnvelope();
    EXPECT_EQ(e.getMaxX(), 10.0);

    Owned<Polygon> empty(GeometryFactory::createPolygon());
    EXPECT_TRUE(empty->isEmpty());
    // A newly created empty polygon has an exterior ring object without points, whereas
    // clear(false) leaves a null one; isEmpty is true for both.
    EXPECT_NE(empty->getExteriorRing(), nullptr);
}

TEST(PolygonZ, MirrorsPolygon)
{
    GeoVectorT<LinearRingZ*> holes;
    holes.push_back(ringZ({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}));
    Owned<PolygonZ> p(GeometryFactory::createPolygonZ(ringZ({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), holes, true));
    EXPECT_EQ(p->getGeometryType(), GeometryType_PolygonZ);
    EXPECT_EQ(p->getFlattenGeometryType(), GeometryType_Polygon);
    EXPECT_DOUBLE_EQ(p->getAera(), 96.0);
    EXPECT_TRUE(p->isCounterclockwise());
    EXPECT_TRUE(p->isConvex());
    EXPECT_FALSE(p->containPoint(PointZ(3, 3, 0)));
    EXPECT_TRUE(p->containPoint(PointZ(2, 3, 0)));
    EXPECT_TRUE(p->containNode(PointZ(4, 4, 1)));
    // The hole has to go before the rectangle test below, which refuses a polygon with holes.
    p->removeInteriorRing(0);
    EXPECT_EQ(p->getInteriorRingsCount(), 0u);
    EXPECT_TRUE(p->isCloseToRectangle(1));
    LinearRingZ* held = p->getExteriorRing();
    // As with the plane type, giving back the held ring with false keeps the same object instead
    // of a copy.
    p->setExteriorRing(held, false);
    EXPECT_EQ(p->getExteriorRing(), held);
}
