// Quadrangle classes: ring size, concave corners in either orientation,
// regular and near-square rings under the three modes, and one object
// classifying ring after ring.

#include <CartoKernel/similarity/QuadrangleIdentify.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::QuadrangleIdentify;
using RepairTest::GeometryPtr;

constexpr double kPi = 3.14159265358979323846;

const char* const kSquare = "POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))";
const char* const kRectangle = "POLYGON ((0 0, 1 0, 1 2, 0 2, 0 0))";
// Corners of 60 and 120 degrees.
const char* const kParallelogram = "POLYGON ((0 0, 2 0, 2.5 0.8660254037844386, 0.5 0.8660254037844386, 0 0))";
// Reflex corner at (2 1).
const char* const kArrowHead = "POLYGON ((0 0, 4 0, 2 1, 2 4, 0 0))";

// The cast is unchecked, so the geometry must be a polygon. The ring belongs to it, so the
// GeometryPtr has to outlive the returned pointer.
const Geometries::LinearRing* exteriorOf(const GeometryPtr& polygon)
{
    return static_cast<const Geometries::Polygon*>(polygon.get())->getExteriorRing();
}

// The ring of the polygon, its corners running the other way.
GeometryPtr reversed(const char* text)
{
    GeometryPtr polygon = RepairTest::wkt(text);
    // Reverses the ring in place; the cast only lifts the const that exteriorOf adds, as the
    // polygon is owned here and not yet shared.
    const_cast<Geometries::LinearRing*>(exteriorOf(polygon))->reverse();
    return polygon;
}

TEST(QuadrangleIdentifyTest, Classes)
{
    struct Case {
        const char* name;
        const char* polygon;
        bool reverse;
        double reference;
        double angleEpsilon;
        unsigned char mode;
        signed char expected;
    };
    // Expected classes run from -1 (not four corners) over 0 (concave), 1 (convex) and 2 (angles
    // near the reference) to 3 (near-square as well). Mode 1 stops at 1 and mode 2 at 2, so the
    // square gives 3, 1 and 2 under modes 0, 1 and 2. The first ring outlines a rectangle, but the
    // extra point (1 0) makes five corners. The parallelogram's angles are pi/6, about 0.524, away
    // from pi/2: an epsilon of 0.1 leaves it at 1, and 0.534 lifts it to 2.
    const Case cases[] = {
        {"six ring points", "POLYGON ((0 0, 1 0, 2 0, 2 1, 0 1, 0 0))", false, kPi / 2, 0.01, 0, -1},
        {"square", kSquare, false, kPi / 2, 0.01, 0, 3},
        {"square, clockwise", kSquare, true, kPi / 2, 0.01, 0, 3},
        {"rectangle 1 x 2", kRectangle, false, kPi / 2, 0.01, 0, 2},
        {"square, convexity only", kSquare, false, kPi / 2, 0.01, 1, 1},
        {"rectangle, convexity only", kRectangle, false, kPi / 2, 0.01, 1, 1},
        {"square, angles only", kSquare, false, kPi / 2, 0.01, 2, 2},
        {"arrow head", kArrowHead, false, kPi / 2, 0.01, 0, 0},
        {"arrow head, clockwise", kArrowHead, true, kPi / 2, 0.01, 0, 0},
        {"arrow head, convexity only", kArrowHead, false, kPi / 2, 0.01, 1, 0},
        {"parallelogram", kParallelogram, false, kPi / 2, 0.1, 0, 1},
        {"parallelogram, angles only", kParallelogram, false, kPi / 2, 0.1, 2, 1},
        {"parallelogram, wide angle epsilon", kParallelogram, false, kPi / 2, kPi / 6 + 0.01, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryPtr polygon = c.reverse ? reversed(c.polygon) : RepairTest::wkt(c.polygon);
        // A new object for each case, so no corner list or setting carries over from the case
        // before.
        QuadrangleIdentify identify;
        identify.setOriginalRing(exteriorOf(polygon));
        identify.setAngleReference(c.reference);
        identify.setAngleEpsilon(c.angleEpsilon);
        // At 0.9 the equal sides of the square pass for class 3, while sides of 1 and 2 keep the
        // rectangle at class 2.
        identify.setLengthEpsilon(0.9);
        EXPECT_EQ(identify.process(c.mode), c.expected);
    }
}

TEST(QuadrangleIdentifyTest, CornerAnglesAndReflexCorner)
{
    QuadrangleIdentify identify;
    GeometryPtr rectangle = RepairTest::wkt(kRectangle);
    identify.setOriginalRing(exteriorOf(rectangle));
    ASSERT_EQ(identify.process(QuadrangleIdentify::kConvexOnly), 1);
    // The ring has five points, but the closing one is not listed as a corner. The lists are
    // filled even in the mode that tests convexity only, and without any angle setting.
    ASSERT_EQ(identify.getResultPoints().size(), 4u);
    EXPECT_EQ(identify.getResultPoints()[2], Geometries::Point(1, 2));
    for (double angle : identify.getResultPointAngles())
        EXPECT_NEAR(angle, kPi / 2, 1e-12);

    // The examination stops at the reflex corner, its angle measured
    // outside the inner one.
    GeometryPtr arrow = RepairTest::wkt(kArrowHead);
    identify.setOriginalRing(exteriorOf(arrow));
    ASSERT_EQ(identify.process(0), 0);
    // Corners are taken in ring order: (0 0), (4 0), then the reflex corner (2 1). The fourth, (2
    // 4), is not reached, so three angles are stored.
    ASSERT_EQ(identify.getResultPointAngles().size(), 3u);
    // The sides at (2 1) enclose about 116.6 degrees, but the polygon lies on the other side,
    // where the angle is about 243.4 degrees and so above pi.
    EXPECT_GT(identify.getResultPointAngles()[2], kPi);
}

TEST(QuadrangleIdentifyTest, RingAfterRingWithoutReset)
{
    // Each process starts from empty lists: the second ring is not taken
    // for a ring of eight corners.
    GeometryPtr square = RepairTest::wkt(kSquare);
    GeometryPtr rectangle = RepairTest::wkt(kRectangle);
    QuadrangleIdentify identify;
    // Set once, before there is a ring: the settings must survive each change of ring below.
    identify.setAngleReference(kPi / 2);
    identify.setAngleEpsilon(0.01);
    identify.setLengthEpsilon(0.9);
    EXPECT_EQ(identify.process(0), -1) << "no ring";
    identify.setOriginalRing(exteriorOf(square));
    EXPECT_EQ(identify.process(0), 3);
    identify.setOriginalRing(exteriorOf(rectangle));
    EXPECT_EQ(identify.process(0), 2);
    // The same ring again, without setting it anew: process must leave both the ring and the
    // settings in place.
    EXPECT_EQ(identify.process(0), 2);
    EXPECT_EQ(identify.getResultPoints().size(), 4u);
    // reset empties both result lists but keeps the angle reference, so an object can be reused
    // without setting that again.
    identify.reset();
    EXPECT_TRUE(identify.getResultPoints().empty());
    EXPECT_TRUE(identify.getResultPointAngles().empty());
    EXPECT_DOUBLE_EQ(identify.getAngleReference(), kPi / 2);
}

} // namespace
