/*
 * Checks how a map extent is fitted to a client window and how points and geometries are mapped
 * between the two. The tests lend a local Envelope, set the client size and call cacTransform,
 * which rewrites that Envelope to the window's proportions. The mappings then use the adjusted
 * extent, with client y measured downward from its top edge.
 */
#include <Algorithm/geom/CoorTransform.h>

#include <gtest/gtest.h>

#include <Geometries/Envelope.h>

#include "geom/GeometryAlgorithmTestSupport.h"

using namespace toolbox_test;
using Vel::Algorithm::CoorTransform;

namespace {

struct CoorTransformTest : ::testing::Test {
    CoorTransform* t = CoorTransform::create();
    ~CoorTransformTest() override
    {
        // The transform works on the test's own Envelope through this pointer, and that local is
        // gone once the test body returns. Detaching it first keeps destroy from meeting a
        // dangling pointer.
        t->setMapExtent(nullptr);
        CoorTransform::destroy(t);
    }
};

TEST_F(CoorTransformTest, FitsExtentToClientAndMapsPoints)
{
    // The larger of 100/200 and 50/200 becomes the pixel size of both axes, 0.5. The window then
    // spans 100 map units in height, so 0..50 gains 25 at each end.
    Envelope extent(0, 0, 100, 50);
    t->setMapExtent(&extent);
    t->setClientExtent(200, 200);
    ASSERT_TRUE(t->cacTransform());
    EXPECT_EQ(extent.getMinY(), -25);
    EXPECT_EQ(extent.getMaxY(), 75);
    EXPECT_EQ(extent.getMinX(), 0);
    EXPECT_EQ(t->getPixelWidth(), 0.5);
    EXPECT_EQ(t->getPixelHeight(), 0.5);
    EXPECT_EQ(t->getReversePixelWidth(), 2);
    EXPECT_EQ(t->getReversePixelHeight(), 2);

    double cx = 0, cy = 0;
    // x gives (10 - 0) * 2 = 20; y counts from the adjusted top, (75 - 10) * 2 = 130.
    t->transMapToClient(10, 10, cx, cy);
    EXPECT_EQ(cx, 20);
    EXPECT_EQ(cy, 130);
    double x = 0, y = 0;
    t->transClientToMap(20, 130, x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);

    // Whole-number results are truncated toward zero, not rounded.
    t->transMapToClient(10.35, 75.2, cx, cy);
    EXPECT_NEAR(cx, 20.7, 1e-12);
    EXPECT_NEAR(cy, -0.4, 1e-12);
    t->setClientIntResult(true);
    t->transMapToClient(10.35, 75.2, cx, cy);
    EXPECT_EQ(cx, 20);
    EXPECT_EQ(cy, 0);
}

TEST_F(CoorTransformTest, WidensTheNarrowSide)
{
    // Here height decides: 40/100 = 0.4 per pixel, so the width must become 40 and gains 15 on
    // each side.
    Envelope extent(0, 0, 10, 40);
    t->setMapExtent(&extent);
    t->setClientExtent(100, 100);
    ASSERT_TRUE(t->cacTransform());
    EXPECT_EQ(extent.getMinX(), -15);
    EXPECT_EQ(extent.getMaxX(), 25);
    EXPECT_EQ(extent.getMinY(), 0);
    EXPECT_EQ(extent.getMaxY(), 40);
}

TEST_F(CoorTransformTest, DegenerateExtentAndRefusals)
{
    double cx = -1, cy = -1;
    t->transMapToClient(1, 1, cx, cy);
    EXPECT_EQ(cx, -1); // no extent: nothing written
    EXPECT_FALSE(t->cacTransform());

    Envelope extent(3, 4, 3, 4);
    t->setMapExtent(&extent);
    // A zero client width is refused before the extent is touched.
    t->setClientExtent(0, 100);
    EXPECT_FALSE(t->cacTransform());
    EXPECT_EQ(extent.getMinX(), 3);

    t->setClientExtent(100, 100);
    // A zero-size extent is accepted, with both scales 0 instead of a division by zero: map points
    // collapse to the client origin, and client points to (3, 4).
    ASSERT_TRUE(t->cacTransform());
    EXPECT_EQ(t->getPixelWidth(), 0);
    EXPECT_EQ(t->getReversePixelHeight(), 0);
    t->transMapToClient(50, 60, cx, cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
    double x = 0, y = 0;
    t->transClientToMap(7, 9, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

TEST_F(CoorTransformTest, TransformsWholeGeometriesBothWays)
{
    Envelope extent(0, 0, 100, 50);
    t->setMapExtent(&extent);
    t->setClientExtent(200, 200);
    ASSERT_TRUE(t->cacTransform());

    auto poly = polygon(square(0, 0, 10), { square(1, 1, 1), square(5, 5, 2) });
    t->transform(poly.get(), true);
    EXPECT_EQ(poly->getExteriorRing()->getPoint(2), Point(20, 130));
    EXPECT_EQ(poly->getInteriorRing(0)->getPoint(0), Point(2, 148));
    EXPECT_EQ(poly->getInteriorRing(1)->getPoint(0), Point(10, 140));
    t->transform(poly.get(), false);
    // Scales of 2 and 0.5 are exact in binary, so the round trip can be compared without a
    // tolerance.
    EXPECT_EQ(coordsOf(*poly->getInteriorRing(1)), square(5, 5, 2));

    auto c = collection(point(10, 10), line({ { 0, 75 }, { 100, -25 } }));
    t->transform(c.get(), true);
    EXPECT_EQ(*static_cast<const Point*>(c->getGeometry(0)), Point(20, 130));
    EXPECT_EQ(coordsOf(*static_cast<const LineString*>(c->getGeometry(1))), (Coords{ { 0, 0 }, { 200, 200 } }));
    t->transform(nullptr, true);
}

} // namespace
