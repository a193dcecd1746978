/*
 * Checks two groups of functions: narrowness, which is the longer side squared over the area, and
 * copying polygons while leaving out their small holes. The narrowness checks feed in shapes whose
 * ratio can be worked out by hand, then null and flat input. The hole checks compare each returned
 * copy with its input, since the input must stay as it was and the copy must have its own rings.
 * Returned pointers go straight into Owned, and a null result stands for "nothing to copy".
 */
#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using SpatialCalc::ConstValue;
typedef SpatialCalc::GeoSpatialCaculation G;

Owned<Geometries::Polygon> rectangle(double w, double h)
{
    return Owned<Geometries::Polygon>(GeometryFactory::createPolygon(
        GeometryFactory::createLinearRing(points({{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}})), true));
}

TEST(NarrownessTest, LongerSideSquaredOverArea)
{
    EXPECT_DOUBLE_EQ(1, G::LinearRingNarrow(squarePoints(0, 0, 10)));
    // 8 * 8 / 16 = 4. The turned rectangle below must give the same, so the longer side is picked
    // from both axes.
    EXPECT_DOUBLE_EQ(4, G::PolygonNarrow(rectangle(2, 8).get()));
    EXPECT_DOUBLE_EQ(4, G::PolygonNarrow(rectangle(8, 2).get()));
    EXPECT_DOUBLE_EQ(4, G::LinearRingNarrow(rectangle(2, 8)->getExteriorRing()));
    // The hole lowers the area to 100 - 25 = 75, while the longer side stays that of the exterior,
    // 10.
    EXPECT_DOUBLE_EQ(100.0 / 75.0, G::PolygonNarrow(squarePolygon(0, 0, 10, {{2, 2, 5}}).get()));

    Owned<Geometries::MultiPolygon> two(GeometryFactory::createMultiPolygon());
    two->addPolygon(*squarePolygon(0, 0, 1));
    two->addPolygon(*squarePolygon(9, 0, 1));
    // The side is taken over both members together, x from 0 to 10, and the areas are summed: 10 *
    // 10 / (1 + 1) = 50.
    EXPECT_DOUBLE_EQ(50, G::MultiPolygonNarrow(two.get()));

    // The cast selects the pointer overload, as LinearRingNarrow also accepts a point list.
    EXPECT_EQ(ConstValue::MAXVALUE, G::LinearRingNarrow(static_cast<const Geometries::LinearRing*>(nullptr)));
    EXPECT_EQ(ConstValue::MAXVALUE, G::PolygonNarrow(nullptr));
    EXPECT_EQ(ConstValue::MAXVALUE, G::MultiPolygonNarrow(nullptr));
    // Zero area is not guarded: a flat ring is infinitely narrow.
    EXPECT_TRUE(std::isinf(G::LinearRingNarrow(points({{0, 0}, {5, 0}, {0, 0}, {0, 0}}))));
    // With every point equal the side is zero too, and 0 / 0 is NaN rather than infinity.
    EXPECT_TRUE(std::isnan(G::LinearRingNarrow(points({{1, 1}, {1, 1}, {1, 1}, {1, 1}}))));
}

TEST(HoleRemovalTest, KeepsHolesStrictlyAboveTheLimit)
{
    // Holes of area 4 and 25.
    Owned<Geometries::Polygon> polygon = squarePolygon(0, 0, 20, {{1, 1, 2}, {10, 10, 5}});
    // A hole whose area equals the limit goes: limit 25 leaves none, limit 4 leaves only the 25. A
    // negative limit keeps both, in their input order.
    struct Case {
        double limit;
        std::uint64_t holes;
        double firstHoleArea;
    } cases[] = {{10, 1, 25}, {25, 0, 0}, {-1, 2, 4}, {4, 1, 25}};
    for (const Case& c : cases) {
        Owned<Geometries::Polygon> copy(G::PolygonNoHole(polygon.get(), c.limit));
        ASSERT_NE(nullptr, copy);
        ASSERT_EQ(c.holes, copy->getInteriorRingsCount()) << c.limit;
        if (c.holes) {
            EXPECT_DOUBLE_EQ(c.firstHoleArea, copy->getInteriorRing(0)->getAera()) << c.limit;
        }
        EXPECT_TRUE(samePoints(polygon->getExteriorRing()->getPoints(), copy->getExteriorRing()->getPoints()));
        // Equal points but a different ring object: the copy must not share rings with its input.
        EXPECT_NE(polygon->getExteriorRing(), copy->getExteriorRing());
    }
    EXPECT_EQ(2u, polygon->getInteriorRingsCount()) << "the input is not changed";

    Owned<Geometries::Polygon> plain = squarePolygon(0, 0, 3);
    // Even with no hole to remove the result is a new polygon, not the input pointer.
    Owned<Geometries::Polygon> copy(G::PolygonNoHole(plain.get(), 0));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(plain.get(), copy.get());
    EXPECT_TRUE(samePoints(plain->getExteriorRing()->getPoints(), copy->getExteriorRing()->getPoints()));
    EXPECT_EQ(0u, copy->getInteriorRingsCount());

    Owned<Geometries::Polygon> noExterior = squarePolygon(0, 0, 1);
    noExterior->setExteriorRing(nullptr, true);
    EXPECT_EQ(nullptr, G::PolygonNoHole(noExterior.get(), 0));
}

TEST(HoleRemovalTest, MultiPolygonKeepsMembersWithExteriorRings)
{
    Owned<Geometries::MultiPolygon> empty(GeometryFactory::createMultiPolygon());
    EXPECT_EQ(nullptr, G::MultiPolygonNoHole(empty.get(), 0));
    Geometries::Polygon* bare = GeometryFactory::createPolygon();
    bare->setExteriorRing(nullptr, true);
    empty->addPolygon(bare, true);
    // A sole member without an exterior ring gives null, just like no members at all.
    EXPECT_EQ(nullptr, G::MultiPolygonNoHole(empty.get(), 0));

    Owned<Geometries::MultiPolygon> mixed(GeometryFactory::createMultiPolygon());
    mixed->addPolygon(*squarePolygon(0, 0, 20, {{1, 1, 2}, {10, 10, 5}}));
    Geometries::Polygon* ringless = GeometryFactory::createPolygon();
    ringless->setExteriorRing(nullptr, true);
    mixed->addPolygon(ringless, true);
    mixed->addPolygon(*squarePolygon(30, 0, 5));
    Owned<Geometries::MultiPolygon> copy(G::MultiPolygonNoHole(mixed.get(), 10));
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(2u, copy->getCount());
    // Limit 10 applies inside each member: the hole of 4 goes, the one of 25 stays.
    EXPECT_EQ(1u, copy->getPolygon(0)->getInteriorRingsCount());
    // Index 1 is the 5 by 5 square added third, so the ringless member is skipped and the order of
    // the others is kept.
    EXPECT_DOUBLE_EQ(25, copy->getPolygon(1)->getAera());
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
