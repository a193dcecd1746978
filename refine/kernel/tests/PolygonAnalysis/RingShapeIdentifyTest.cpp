/*
 * Feeds outlines with known answers to RingShapeIdentify and compares the shape codes it returns.
 * Corner lists become owned rings, each ring is lent to an identifier together with its settings,
 * and identify runs in one of two modes. Mode 1 judges the outline alone, while mode 0 may go on
 * to build a centre line and class thin strips by it. The static measures behind those decisions
 * (radius ratio, box fill, vertex mean) are also called directly, with numbers that can be worked
 * out by hand.
 */
#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include "../Skeleton/SkeletonTestSupport.h"

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using SkeletonTest::Corners;
using SkeletonTest::OwnedGeometry;

// Compile-time checks: should the class become copyable, this file stops building instead of
// failing at run time.
static_assert(!std::is_copy_constructible<RingShapeIdentify>::value, "owns a triangulator and an optimiser");
static_assert(!std::is_copy_assignable<RingShapeIdentify>::value, "owns a triangulator and an optimiser");

// Hands the ring back to GeometryFactory in place of the plain delete that unique_ptr would use by
// default.
struct RingShapeRingRelease {
    void operator()(Geometries::LinearRing* ring) const { Geometries::GeometryFactory::destoryGeometry(ring); }
};
using RingShapeOwnedRing = std::unique_ptr<Geometries::LinearRing, RingShapeRingRelease>;

RingShapeOwnedRing ringShapeRingOf(const Corners& corners)
{
    return RingShapeOwnedRing(SkeletonTest::makeRing(corners));
}

// Corner 0 lies at (cx + radius, cy) and the others follow counter-clockwise in equal angles. The
// first corner is not repeated at the end.
Corners ringShapeRegularPolygon(int count, double radius, double cx, double cy, double yScale = 1.0)
{
    Corners corners;
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * M_PI * i / count;
        corners.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a) * yScale);
    }
    return corners;
}

// A strip of width 2 bent by a right angle, arms 60 long.
Corners ringShapeBentStrip(double scale = 1.0, double x0 = 0.0, double y0 = 0.0)
{
    Corners corners = {{0, 0}, {60, 0}, {60, 60}, {58, 60}, {58, 2}, {0, 2}};
    // Scaling comes before the shift, so x0 and y0 are in final units. With scale 0.00001 and
    // origin (9.5, 47), corner (60, 0) becomes (9.5006, 47).
    for (auto& c : corners)
        c = {x0 + c.first * scale, y0 + c.second * scale};
    return corners;
}

// One row of the table below. The code is a small number kept in a char, so 3 means the value 3
// and not the digit '3'.
struct RingShapeCase {
    std::string name;
    Corners corners;
    unsigned char mode;
    bool geographic;
    char code;
};

TEST(RingShapeIdentify, ShapeCodesOfOutlines)
{
    // 0.0001 degrees near 47 N: about 7.6 m east and 11.1 m north.
    const double d = 0.0001;
    // The mid-side vertex gives the 20 by 10 rectangle five corners, and it gets 4 where the
    // four-cornered square gets 3. The ring with sides of 0.0005 has an area of 2.5e-7, for which
    // the radius ratio comes back as 0, and it shares code 2 with the 64-gon. The bent strip fits
    // no outline class and stays 0 in this mode.
    const std::vector<RingShapeCase> cases = {
        {"regular 64-gon", ringShapeRegularPolygon(64, 10, 0, 0), 1, false, 2},
        // Round by the radius ratio (1.027) but filling its box to 0.707.
        {"regular octagon", ringShapeRegularPolygon(8, 10, 0, 0), 1, false, 1},
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, false, 3},
        {"rectangle with a vertex mid-side", {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}}, 1, false, 4},
        {"ring of no area", {{0, 0}, {0.0005, 0}, {0.0005, 0.0005}, {0, 0.0005}}, 1, false, 2},
        {"bent strip without skeleton work", ringShapeBentStrip(), 1, false, 0},
        {"square in degrees", {{9.5, 47}, {9.5 + d, 47}, {9.5 + d, 47 + d}, {9.5, 47 + d}}, 1, true, 3},
        {"64-gon in degrees", ringShapeRegularPolygon(64, 0.001, 9.5, 47), 1, true, 2},
        // Square metres against square degrees would make every such ring a
        // near-rectangle.
        {"bent strip in degrees", ringShapeBentStrip(d / 10, 9.5, 47), 1, true, 0},
        {"rectangle with a vertex mid-side in degrees",
         {{9.5, 47}, {9.5 + d, 47}, {9.5 + 2 * d, 47}, {9.5 + 2 * d, 47 + d}, {9.5, 47 + d}},
         1,
         true,
         4},
    };
    for (const RingShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The identifier gets a bare pointer and the handle keeps ownership. Declared first, the
        // ring outlives the identifier that refers to it.
        RingShapeOwnedRing ring = ringShapeRingOf(c.corners);
        RingShapeIdentify identify;
        identify.setLinearRing(ring.get());
        // Tells the identifier that coordinates are degrees. The bent strip covers roughly 200
        // square metres but its box only 3.6e-7 square degrees, so both areas must be in the same
        // unit before they are divided.
        identify.setGeographic(c.geographic);
        EXPECT_EQ(identify.identify(c.mode), c.code);
        // Mode 1 must settle the code without the costly part: no triangulator is created and
        // there is no centre line to return.
        EXPECT_FALSE(identify.hasTriangulator());
        EXPECT_EQ(identify.getSkeletonLines(), nullptr);
    }
}

TEST(RingShapeIdentify, RoundOutlinesByRatioAndFill)
{
    RingShapeOwnedRing polygon64 = ringShapeRingOf(ringShapeRegularPolygon(64, 10, 0, 0));
    double perimeter = 0;
    double area = 0;
    // Perimeter and area are both input and output: 0 asks for a measurement, which is written
    // back. The ratio is perimeter / sqrt(area) / (2 sqrt(pi)), which is 1 for a circle. Here it
    // is about 62.81 / 17.71 / 3.545 = 1.0004.
    const double ratio = RingShapeIdentify::cacRingRadiusRatio(polygon64.get(), false, perimeter, area);
    EXPECT_NEAR(ratio, 1.0, 0.05);
    EXPECT_NEAR(area, M_PI * 100, 1.0);
    EXPECT_NEAR(perimeter, 2 * M_PI * 10, 0.1);

    RingShapeOwnedRing square = ringShapeRingOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The previous call filled both values. Without zeroing them the square would be judged by the
    // 64-gon's measures and give about 1.0 instead of 40 / 10 / 3.545 = 1.128.
    perimeter = 0;
    area = 0;
    EXPECT_NEAR(RingShapeIdentify::cacRingRadiusRatio(square.get(), false, perimeter, area), 2 / std::sqrt(M_PI),
                1e-12);
    // Values passed in are used as they are.
    perimeter = 2 * M_PI;
    area = M_PI;
    EXPECT_DOUBLE_EQ(RingShapeIdentify::cacRingRadiusRatio(square.get(), false, perimeter, area), 1.0);
    perimeter = 0;
    area = 0;
    EXPECT_EQ(RingShapeIdentify::cacRingRadiusRatio(nullptr, false, perimeter, area), 0.0);

}

TEST(RingShapeIdentify, MeasuresOfTheRing)
{
    RingShapeOwnedRing square = ringShapeRingOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The area is the caller's and is not measured from the ring. Against the box of 100, 95 fills
    // 0.95 and passes the 0.9 limit, while 85 fills only 0.85.
    EXPECT_TRUE(RingShapeIdentify::cacRingRectangleRatio(square.get(), 95, 0.9));
    EXPECT_FALSE(RingShapeIdentify::cacRingRectangleRatio(square.get(), 85, 0.9));
    EXPECT_FALSE(RingShapeIdentify::cacRingRectangleRatio(nullptr, 95, 0.9));
    // The box of a rotated square is the square itself.
    RingShapeOwnedRing diamond = ringShapeRingOf({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    // The tilted box has an area of 50, so 49.9 fills 0.998, between the two limits. An upright
    // box of 100 would give 0.499 and fail both.
    EXPECT_TRUE(RingShapeIdentify::cacRingRectangleRatio(diamond.get(), 49.9, 0.99));
    EXPECT_FALSE(RingShapeIdentify::cacRingRectangleRatio(diamond.get(), 49.9, 1.0));

    RingShapeOwnedRing uneven = ringShapeRingOf({{0, 0}, {6, 0}, {6, 3}});
    Geometries::Point center;
    // Mean of the three distinct corners: (0 + 6 + 6) / 3 = 4 and (0 + 0 + 3) / 3 = 1. Counting
    // the closing point as well would give (3, 0.75).
    RingShapeIdentify::cacRingCenter(uneven.get(), center);
    EXPECT_DOUBLE_EQ(center.getX(), 4.0);
    EXPECT_DOUBLE_EQ(center.getY(), 1.0);
}

TEST(RingShapeIdentify, StripsClassedByTheirCentreLine)
{
    struct StripCase {
        std::string name;
        Corners corners;
        char code;
        std::size_t points;
    };
    // Code 5 stands for a straight centre line and 6 for a bent one. The last column is the number
    // of points on that line.
    const std::vector<StripCase> cases = {
        // A concave dart: its centre line has two points.
        {"dart", {{0, 0}, {100, -2}, {98, 0}, {100, 2}}, 5, 2},
        // Several collinear points: straight by the apex angle.
        {"straight strip with pointed ends", {{0, 0}, {5, -2}, {95, -2}, {100, 0}, {95, 2}, {5, 2}}, 5, 5},
        {"strip bent by a right angle", ringShapeBentStrip(), 6, 4},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        RingShapeOwnedRing ring = ringShapeRingOf(c.corners);
        RingShapeIdentify identify;
        identify.setLinearRing(ring.get());
        // The strip with pointed ends covers 380 of its 400 box, a fill of 0.95. A limit of 1.0
        // keeps such a fill from passing as a rectangle, so the ring reaches the centre line step.
        identify.setRectangleRatio(1.0);
        EXPECT_EQ(identify.identify(0), c.code);
        EXPECT_TRUE(identify.hasTriangulator());
        // Has to be an ASSERT, because the next checks dereference the pointer.
        ASSERT_NE(identify.getSkeletonLines(), nullptr);
        EXPECT_EQ(identify.getSkeletonLines()->getGeometryType(), Geometries::GeometryType_LineString);
        EXPECT_EQ(SkeletonTest::coordinatesOf(identify.getSkeletonLines())[0].size(), c.points);
        // The same object classes the next ring after a reset.
        identify.reset();
        EXPECT_EQ(identify.getSkeletonLines(), nullptr);
        // After the reset the ring is handed over again, but the rectangle ratio is not.
        identify.setLinearRing(ring.get());
        EXPECT_EQ(identify.identify(0), c.code);
    }
}

TEST(RingShapeIdentify, NullRingAndSimplifiedAwayOutline)
{
    RingShapeIdentify identify;
    // No ring has been set yet, and both entry points answer 0 in that state.
    EXPECT_EQ(identify.identify(0), 0);
    EXPECT_EQ(identify.identify2(1), 0);
    // A simplification tolerance that leaves no outline: the quadrangle test
    // reads the ring itself.
    RingShapeOwnedRing square = ringShapeRingOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    identify.setLinearRing(square.get());
    // Both tolerances are set to 100, far above the side of 10, so simplification leaves no
    // outline to work on.
    identify.setRedundancyVertexEpsilon(100);
    identify.setCollinearAngleEpsilon(100);
    EXPECT_EQ(identify.identify(1), 3);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
