/*
 * Cuts polygons, multi-polygons and lines to a rectangle, or one polygon to another, and checks
 * the kind, area and ring direction of what comes back. A polygon wholly inside comes back with
 * its coordinates unchanged, while one that is cut gets a counter-clockwise exterior. Null stands
 * both for an empty result and for kinds that are not clipped, so a caller cannot tell the two
 * apart. Results belong to the caller, hence the Owned wrappers.
 */
#include <Algorithm/locate/GeometryClipper.h>

#include <vector>

#include <gtest/gtest.h>

#include "geom/GeometryAlgorithmTestSupport.h"

namespace {

using namespace toolbox_test;
using Vel::Algorithm::GeometryClipper;

TEST(GeometryClipperTest, PolygonsInsideAcrossAndOutside)
{
    const Envelope box(0, 0, 10, 10);
    // Inside: a copy, clockwise order and all.
    const Coords clockwise { { 1, 1 }, { 1, 3 }, { 3, 3 }, { 3, 1 }, { 1, 1 } };
    auto inside = polygon(clockwise);
    Owned<Geometry> copy(GeometryClipper::clip(inside.get(), box));
    ASSERT_TRUE(copy);
    EXPECT_EQ(coordsOf(*static_cast<Polygon*>(copy.get())->getExteriorRing()), clockwise);

    // Across: clipped, the exterior counter-clockwise.
    auto across = polygon({ { 5, 5 }, { 5, 15 }, { 15, 15 }, { 15, 5 }, { 5, 5 } });
    Owned<Geometry> clipped(GeometryClipper::clip(across.get(), box));
    ASSERT_TRUE(clipped);
    ASSERT_EQ(clipped->getGeometryType(), GeometryType_Polygon);
    const Polygon* cut = static_cast<const Polygon*>(clipped.get());
    EXPECT_DOUBLE_EQ(cut->getAera(), 25.0);
    EXPECT_TRUE(cut->getExteriorRing()->isCounterclockwise());

    // Touching at a corner only: no area.
    auto corner = polygon(square(10, 10, 2));
    EXPECT_EQ(GeometryClipper::clip(corner.get(), box), nullptr);
    auto outside = polygon(square(20, 20, 2));
    EXPECT_EQ(GeometryClipper::clip(outside.get(), box), nullptr);
}

TEST(GeometryClipperTest, MultiPolygonsAlwaysGoThroughTheClipping)
{
    const Envelope box(0, 0, 10, 10);
    auto far = multiPolygon(polygon(square(20, 20, 2)));
    EXPECT_EQ(GeometryClipper::clip(far.get(), box), nullptr);
    // The squares span -1..2 and 8..12, so both stick out of the box and leave separate pieces at
    // opposite corners, which keeps the result a multi-polygon.
    auto two = multiPolygon(polygon(square(-1, -1, 3)), polygon(square(8, 8, 4)));
    Owned<Geometry> clipped(GeometryClipper::clip(two.get(), box));
    ASSERT_TRUE(clipped);
    ASSERT_EQ(clipped->getGeometryType(), GeometryType_MultiPolygon);
    EXPECT_EQ(static_cast<MultiPolygon*>(clipped.get())->getCount(), 2u);
}

TEST(GeometryClipperTest, DispatchByKind)
{
    const Envelope box(0, 0, 10, 10);
    // Inside the box, yet the result is null: points are not clipped. The collection below gives
    // null too, although its polygon is inside.
    auto p = point(1, 1);
    EXPECT_EQ(GeometryClipper::clip(static_cast<const Geometry*>(p.get()), box), nullptr);
    EXPECT_EQ(GeometryClipper::clip(static_cast<const Geometry*>(nullptr), box), nullptr);
    auto l = line({ { -1, 5 }, { 11, 5 } });
    Owned<Geometry> clippedLine(GeometryClipper::clip(static_cast<const Geometry*>(l.get()), box));
    ASSERT_TRUE(clippedLine);
    EXPECT_EQ(coordsOf(*static_cast<LineString*>(clippedLine.get())), (Coords { { 0, 5 }, { 10, 5 } }));
    auto c = collection(polygon(square(1, 1, 1)));
    EXPECT_EQ(GeometryClipper::clip(static_cast<const Geometry*>(c.get()), box), nullptr);

    // The squares span 0..4 and 2..6, so they share 2..4 on both axes, area 4.
    auto a = polygon(square(0, 0, 4));
    auto b = polygon(square(2, 2, 4));
    Owned<Geometry> both(GeometryClipper::clip(a.get(), b.get()));
    ASSERT_TRUE(both);
    EXPECT_DOUBLE_EQ(static_cast<Polygon*>(both.get())->getAera(), 4.0);
    EXPECT_EQ(GeometryClipper::clip(a.get(), static_cast<const Polygon*>(nullptr)), nullptr);
}

}  // namespace
