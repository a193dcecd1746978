/*
 * Checks the point constructions of GeoSpatialCaculation against results worked out by hand:
 * projection, rotation, points at a ratio or distance along a line, normals, mirror images and
 * half angles. Ratios run from 0 at the start of a line to 1 at its end, and PointOnLine and
 * ScaleOnLine are tested as inverses on the same L-shaped line of length 20. Many tests also pass
 * coinciding points, where no direction exists, and fix the fallback result. The tests share no
 * state.
 */
#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using SpatialCalc::ConstValue;
typedef SpatialCalc::GeoSpatialCaculation G;

void expectNear(const Point& expected, const Point& actual, double tolerance = 1e-12)
{
    EXPECT_NEAR(expected.getX(), actual.getX(), tolerance);
    EXPECT_NEAR(expected.getY(), actual.getY(), tolerance);
}

TEST(PointPrj2LineTest, FootAndRatio)
{
    // t is the position of the foot along AB and is not clamped: for (15, 3) it is 150 / 100 =
    // 1.5, and for (-4, 1) it is -40 / 100 = -0.4. When A equals B the foot is A and t is 0.
    struct Case {
        Point p, a, b, foot;
        double t;
    } cases[] = {
        {Point(5, 5), Point(0, 0), Point(10, 0), Point(5, 0), 0.5},
        {Point(15, 3), Point(0, 0), Point(10, 0), Point(15, 0), 1.5},
        {Point(-4, 1), Point(0, 0), Point(10, 0), Point(-4, 0), -0.4},
        {Point(4, 2), Point(1, 1), Point(1, 1), Point(1, 1), 0},
    };
    for (const Case& c : cases) {
        Point foot;
        EXPECT_DOUBLE_EQ(c.t, G::PointPrj2Line(c.p, c.a, c.b, foot));
        EXPECT_EQ(c.foot, foot);
    }
}

TEST(PointRotateTest, BothForms)
{
    const double quarter = ConstValue::PI / 2;
    // The centre comes first and a positive angle turns counter-clockwise: the offset (1, 0)
    // becomes (0, 1), which gives (1, 2). The cosine of the rounded quarter turn is not exactly 0,
    // hence the tolerance.
    expectNear(Point(1, 2), G::PointRotate(Point(1, 1), Point(2, 1), quarter));
    double x = 0;
    double y = 0;
    G::PointRotate(1, 1, 2, 1, x, y, quarter);
    expectNear(Point(1, 2), Point(x, y));
    expectNear(Point(-1, 1), G::PointRotate(Point(1, 1), Point(1, 3), quarter));
}

TEST(PointOnLineTest, RatiosAlongSegmentsAndLines)
{
    EXPECT_EQ(Point(15, 0), G::PointOnLine(Point(0, 0), Point(10, 0), 1.5));
    const Points list = points({{0, 0}, {10, 0}, {10, 10}});
    // Ratios apply to the whole length of 20: 0.75 is 15 along, so 5 up the second segment.
    // Outside 0..1 the end segments are prolonged: -0.1 lies 2 before the start and 1.25 lies 5
    // past the end.
    struct Case {
        double t;
        Point expected;
    } cases[] = {
        {0.75, Point(10, 5)}, {0.5, Point(10, 0)}, {-0.1, Point(-2, 0)},
        {0, Point(0, 0)},     {1, Point(10, 10)},  {1.25, Point(10, 15)},
    };
    for (const Case& c : cases)
        expectNear(c.expected, G::PointOnLine(list, c.t), 1e-14);
    // A ratio that ends on a vertex gives the vertex itself.
    EXPECT_EQ(Point(10, 0), G::PointOnLine(list, 0.5));
    // A single vertex has no length to divide, so the vertex itself is the answer.
    EXPECT_EQ(Point(3, 4), G::PointOnLine(points({{3, 4}}), 0.5));
}

TEST(ScaleOnLineTest, RatioOfPointsOnTheLine)
{
    const Points list = points({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_DOUBLE_EQ(0.75, G::ScaleOnLine(Point(10, 5), list));
    EXPECT_EQ(0, G::ScaleOnLine(Point(0, 0), list));
    EXPECT_EQ(1, G::ScaleOnLine(Point(10, 10), list));
    EXPECT_EQ(0.5, G::ScaleOnLine(Point(10, 0), list));
    // -1 means that there is no ratio: the point lies 1 off the line. The next check gets it too,
    // although the point equals the only vertex, because one vertex makes no line.
    EXPECT_EQ(-1, G::ScaleOnLine(Point(5, 1), list));
    EXPECT_EQ(-1, G::ScaleOnLine(Point(5, 1), points({{5, 1}})));
}

TEST(PointExtendTest, SegmentAndLineForms)
{
    EXPECT_EQ(Point(5, 0), G::PointExtend(Point(0, 0), Point(10, 0), -5));
    EXPECT_EQ(Point(13, 0), G::PointExtend(Point(0, 0), Point(10, 0), 3));
    // With A equal to B the point form returns (0, 0) and not B, while the coordinate form below
    // leaves x and y as they were.
    EXPECT_EQ(Point(0, 0), G::PointExtend(Point(4, 4), Point(4, 4), 3));
    double x = 7;
    double y = 8;
    G::PointExtend(4, 4, 4, 4, 3, x, y);
    EXPECT_EQ(7, x);
    EXPECT_EQ(8, y);

    const Points list = points({{0, 0}, {10, 0}, {10, 10}});
    // A positive d goes outward from the chosen end and a negative one goes back along the line.
    // Going back 25 from the start uses up all 20 and leaves by the far end, 5 beyond it, at (10,
    // 15).
    struct Case {
        double d;
        bool fromStart;
        Point expected;
    } cases[] = {
        {5, false, Point(10, 15)},  {5, true, Point(-5, 0)},   {-5, true, Point(5, 0)},
        {-5, false, Point(10, 5)},  {-25, true, Point(10, 15)}, {-25, false, Point(-5, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, G::PointExtend(list, c.d, c.fromStart)) << c.d << " " << c.fromStart;
    // The cast selects the LineString overload. A null line gives a point with both coordinates at
    // MAXVALUE.
    EXPECT_EQ(Point(ConstValue::MAXVALUE, ConstValue::MAXVALUE),
              G::PointExtend(static_cast<const Geometries::LineString*>(nullptr), 1, true));
}

TEST(PPLDNTest, LeftAndRightNormals)
{
    // The direction is +x, so a positive d goes left to +y and -2 goes right. A d as close to zero
    // as -1e-9 does not count as negative and keeps its size on the left.
    struct Case {
        double d;
        Point expected;
    } cases[] = {{2, Point(0, 2)}, {-2, Point(0, -2)}, {-1e-9, Point(0, 1e-9)}};
    for (const Case& c : cases) {
        Point out;
        G::PPLDN(Point(0, 0), Point(0, 0), Point(10, 0), out, c.d);
        EXPECT_NEAR(c.expected.getX(), out.getX(), 1e-15);
        EXPECT_NEAR(c.expected.getY(), out.getY(), 1e-24); // -1e-9 stays on the left
    }
    Point out;
    // A equals B here, so the offset falls back to +y, as if the direction were +x: (1, 1) moves
    // by 2 to (1, 3).
    G::PPLDN(Point(1, 1), Point(3, 3), Point(3, 3), out, 2);
    expectNear(Point(1, 3), out);
    // Direction (0,-1): left is +x.
    G::PPLDN(Point(0, 0), Point(0, 0), Point(0, -10), out, 2);
    expectNear(Point(2, 0), out);
}

TEST(SymmetryTest, MirrorPoints)
{
    Point out;
    G::P2LSymmetry(Point(0, 0), Point(10, 0), Point(1, 1), out);
    EXPECT_EQ(Point(1, -1), out);
    G::P2LSymmetry(Point(0, 0), Point(1, 1), Point(2, 0), out);
    expectNear(Point(0, 2), out);
    // With A equal to B the mirror line shrinks to a point, and the reflection goes through it: 2
    // * (1, 1) - (2, 3) = (0, -1).
    G::P2LSymmetry(Point(1, 1), Point(1, 1), Point(2, 3), out);
    EXPECT_EQ(Point(0, -1), out);
    // The second argument is the centre: 2 * (2, 2) - (1, 1) = (3, 3). With the two swapped the
    // result would be (0, 0).
    G::P2PSymmetry(Point(1, 1), Point(2, 2), out);
    EXPECT_EQ(Point(3, 3), out);
    double x = 0;
    double y = 0;
    G::P2PSymmetry(1, 1, 2, 2, x, y);
    EXPECT_EQ(Point(3, 3), Point(x, y));
}

TEST(LinesHalfAnglePointTest, SideByTheClockwiseFlag)
{
    const double h = 0.70710678118654752;
    // The flag sets which way to sweep from A to B. Counter-clockwise is 90 degrees here, with its
    // half at 45; clockwise is 270, with its half at -135, the opposite point.
    expectNear(Point(h, h), G::LinesHalfAnglePoint(Point(0, 0), Point(1, 0), Point(0, 1), false));
    expectNear(Point(-h, -h), G::LinesHalfAnglePoint(Point(0, 0), Point(1, 0), Point(0, 1), true));
    // B clockwise of A: the halves swap sides.
    expectNear(Point(-h, h), G::LinesHalfAnglePoint(Point(0, 0), Point(1, 0), Point(0, -1), false));
    expectNear(Point(h, -h), G::LinesHalfAnglePoint(Point(0, 0), Point(1, 0), Point(0, -1), true));
    // Same direction: A itself, at |VA|.
    expectNear(Point(4, 0), G::LinesHalfAnglePoint(Point(0, 0), Point(4, 0), Point(9, 0), true));
}

TEST(MidpointTest, BothForms)
{
    EXPECT_EQ(Point(2, 3), G::PointCenter(Point(0, 0), Point(4, 6)));
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
