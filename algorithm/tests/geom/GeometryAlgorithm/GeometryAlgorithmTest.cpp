// Primitives on points, segments, lines, circles and rectangles.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cmath>

#include <gtest/gtest.h>

#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>

#include "geom/GeometryAlgorithmTestSupport.h"

using namespace toolbox_test;
using Vel::Algorithm::GeometryAlgorithm;

namespace {

const double kZero = GeometryAlgorithm::GeoALG_ZERO;
const double kPi = GeometryAlgorithm::GeoALG_PI;

// Compares both coordinates within a tolerance. The tight default suits results that are nearly
// exact; callers with looser results pass their own.
void expectPoint(const Point& p, double x, double y, double tol = 1e-12)
{
    EXPECT_NEAR(p.getX(), x, tol);
    EXPECT_NEAR(p.getY(), y, tol);
}

// These values are compared exactly because other results depend on them: the tests below expect
// -999999 as the mark for a rate or crossing that does not exist.
TEST(GeometryAlgorithmConstants, Values)
{
    EXPECT_EQ(GeometryAlgorithm::GeoALG_ZERO, 1e-9);
    EXPECT_EQ(GeometryAlgorithm::GeoALG_MAXZERO, 0.001);
    EXPECT_EQ(GeometryAlgorithm::GeoALG_PI, 3.141592653589793);
    EXPECT_EQ(GeometryAlgorithm::GeoALG_MINVALUE, -999999.0);
}

TEST(GeometryAlgorithmDistance, PointAndLineDistances)
{
    // The flag chooses between the squared distance, 3 * 3 + 4 * 4 = 25, and its root, 5.
    EXPECT_EQ(GeometryAlgorithm::cacPtDist(Point(0, 0), Point(3, 4), false), 25);
    EXPECT_EQ(GeometryAlgorithm::cacPtDist(Point(0, 0), Point(3, 4), true), 5);

    // With plain set the result is a signed distance, positive to the left of a towards b, unless
    // absolute removes the sign. Without plain it is the square, so the sign is lost anyway.
    struct Case {
        Point p;
        bool absolute;
        bool plain;
        double expected;
    };
    const Point a(0, 0), b(1, 0);
    const Case cases[] = {
        { Point(0, 1), false, true, 1 },
        { Point(0, -1), false, true, -1 },
        { Point(0, -1), true, true, 1 },
        { Point(0, 1), false, false, 1 },
        { Point(0, -1), false, false, 1 },
        { Point(7, -3), true, false, 9 }, // squared, to the infinite line, not the segment
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryAlgorithm::cacPtDistToLine(a, b, c.p, c.absolute, c.plain, kZero), c.expected)
            << c.p.getX() << "," << c.p.getY();
    // A value no lower than -tol passes unchanged with the absolute flag.
    EXPECT_EQ(GeometryAlgorithm::cacPtDistToLine(a, b, Point(0, -0.5), true, true, 1.0), -0.5);

    // A degenerate line gives the plain distance from its point, whatever the flags.
    for (bool absolute : { false, true })
        for (bool plain : { false, true })
            EXPECT_EQ(GeometryAlgorithm::cacPtDistToLine(Point(2, 2), Point(2, 2), Point(5, 6), absolute, plain, kZero),
                5);
}

TEST(GeometryAlgorithmProjection, FootShortcutsAndSnapping)
{
    // Here fx and fy are the expected foot of p on the line through a and b.
    struct Case {
        Point a, b, p;
        double tol;
        double fx, fy;
    };
    // The flat shortcut gives up accuracy: for (5, 3) on the line to (10, 0.5) the true foot is
    // about (5.14, 0.26), but (5, 0.5) is returned. Snapping comes last: (1, 1) projects to (1.12,
    // 0.84), which is 0.4 from p2 and within the tolerance of 0.9, so p2 is returned. The foot
    // (2.24, 1.68) is 1.8 away from p2 and stays, even though it lies beyond the segment.
    const Case cases[] = {
        { Point(0, 0), Point(10, 0), Point(5, 3), kZero, 5, 0 },
        // |dx| / |dy| = 20 > 10: the foot keeps x and takes y of the end nearer in y.
        { Point(0, 0), Point(10, 0.5), Point(5, 3), 1, 5, 0.5 },
        { Point(0, 0), Point(0, 10), Point(3, 4), kZero, 0, 4 },
        { Point(0, 0), Point(10, 10), Point(0, 10), kZero, 5, 5 },
        { Point(0, 0), Point(10, 10), Point(0.2, 0), 0.5, 0, 0 },   // snaps to p1
        { Point(0, 0), Point(10, 10), Point(10, 9.8), 0.5, 10, 10 }, // snaps to p2
        { Point(0, 0), Point(10, 10), Point(10, 10), kZero, 10, 10 }, // an end point is its own foot
        { Point(0, 0), Point(1, 1000), Point(1, 500), kZero, 0.5, 500 }, // steep: at the point's height
        { Point(0, 0), Point(0.3, 0.4), Point(1, 2), 1, 0.3, 0.4 },  // shorter than tol: nearer end
        // Both differences below tol, neither axis dominant: the form in 1e6 units.
        { Point(0, 0), Point(0.5, 0.06), Point(1, 0), 0.1, 0.98580441640378, 0.11829652996845 },
        { Point(0, 0), Point(0.8, 0.6), Point(2, 2), 0.9, 2.24, 1.68 },
        { Point(0, 0), Point(0.8, 0.6), Point(1, 1), 0.9, 0.8, 0.6 }, // then snapped to p2
        { Point(2, 2), Point(2, 2), Point(5, 6), 0, 2, 2 },          // no length and no tolerance
    };
    for (const Case& c : cases) {
        // None of the cases expects (-1, -1), so a foot that was not written would show up.
        Point foot(-1, -1);
        GeometryAlgorithm::cacPrjPoint2Line(c.a, c.b, c.p, foot, c.tol);
        EXPECT_NEAR(foot.getX(), c.fx, 1e-9) << c.p.getX() << "," << c.p.getY();
        EXPECT_NEAR(foot.getY(), c.fy, 1e-9) << c.p.getX() << "," << c.p.getY();
    }
}

TEST(GeometryAlgorithmPointsOnLines, RateFormsAndLineWalks)
{
    Point out;
    // With false the rate counts from the second point, so 0.25 gives (6, 3). With true it counts
    // from the first and gives (2, 1).
    GeometryAlgorithm::cacPointOnLine(Point(0, 0), Point(8, 4), out, 0.25, false, kZero);
    expectPoint(out, 6, 3);
    GeometryAlgorithm::cacPointOnLine(Point(0, 0), Point(8, 4), out, 0.25, true, kZero);
    expectPoint(out, 2, 1);
    // Rates above 1 are not clamped and continue the line past its second point.
    GeometryAlgorithm::cacPointOnLine(Point(0, 0), Point(8, 4), out, 1.5, true, kZero);
    expectPoint(out, 12, 6);
    expectPoint(GeometryAlgorithm::cacPointOnLine(Point(0, 0), Point(8, 4), 0.5), 4, 2);

    // Two equal points define no rate, and the sentinel comes back instead of a division by zero.
    EXPECT_EQ(GeometryAlgorithm::cacPointOnLineRate(Point(1, 1), Point(1, 1), Point(5, 5), kZero), -999999);
    EXPECT_EQ(GeometryAlgorithm::cacPointOnLineRate(Point(0, 0), Point(0, 10), Point(0, 5), kZero), 0.5);

    auto l = line({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    std::size_t before = 99, after = 99;
    // The line is 20 long, so half of it ends exactly on the middle vertex. That vertex is counted
    // as the end of the first segment, not the start of the second.
    expectPoint(GeometryAlgorithm::cacPointOnLineString(l.get(), 0.5, before, after, kZero), 10, 0);
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(after, 1u);
    // Three quarters are 15, which is 5 into the second segment.
    expectPoint(GeometryAlgorithm::cacPointOnLineString(l.get(), 0.75, before, after, kZero), 10, 5);
    EXPECT_EQ(before, 1u);

    // No point exists: the origin, indices untouched.
    before = after = 99;
    expectPoint(GeometryAlgorithm::cacPointOnLineString(l.get(), 1.5, before, after, kZero), 0, 0);
    expectPoint(GeometryAlgorithm::cacPointOnLineString(nullptr, 0.5, before, after, kZero), 0, 0);
    expectPoint(GeometryAlgorithm::cacPointOnLineString(line({}).get(), 0.0, kZero), 0, 0);
    EXPECT_EQ(before, 99u);

    auto part = line({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 20, 10 } });
    // The rate applies to the stretch from vertex 1 to vertex 3 alone. It is 20 long, and half of
    // that leads to vertex 2.
    expectPoint(GeometryAlgorithm::cacPointOnPartLineString(part.get(), 1, 3, 0.5, kZero), 10, 10);
    // For two neighbouring vertices the result is the middle of their segment; a rate of 0.9 does
    // not move it to (10, 9).
    expectPoint(GeometryAlgorithm::cacPointOnPartLineString(part.get(), 1, 2, 0.9, kZero), 10, 5);
    // A reversed range, or one that goes past the last vertex, yields the origin.
    expectPoint(GeometryAlgorithm::cacPointOnPartLineString(part.get(), 2, 1, 0.5, kZero), 0, 0);
    expectPoint(GeometryAlgorithm::cacPointOnPartLineString(part.get(), 1, 9, 0.5, kZero), 0, 0);
}

TEST(GeometryAlgorithmOffset, PerpendicularPoints)
{
    Point out;
    // The offset is taken at right angles to the direction from the second point to the third:
    // positive to the left, negative to the right.
    GeometryAlgorithm::cacPPLDN(Point(0, 0), Point(0, 0), Point(1, 0), out, 2, kZero);
    expectPoint(out, 0, 2);
    GeometryAlgorithm::cacPPLDN(Point(0, 0), Point(0, 0), Point(1, 0), out, -2, kZero);
    expectPoint(out, 0, -2);
}

TEST(GeometryAlgorithmLines, EquationsAndIntersections)
{
    double a, b, c;
    // The coefficients satisfy a * x + b * y + c = 0. A vertical line has b = 0, here x - 3 = 0,
    // and a horizontal one has a = 0. Other lines use b = -1, so a is the slope: 2 * x - y + 1 = 0
    // passes through (0, 1) and (2, 5).
    GeometryAlgorithm::cacLineThroughP1P2(Point(3, 0), Point(3, 5), a, b, c, kZero);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, -3);
    GeometryAlgorithm::cacLineThroughP1P2(Point(0, 2), Point(5, 2), a, b, c, kZero);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, -2);
    GeometryAlgorithm::cacLineThroughP1P2(Point(0, 1), Point(2, 5), a, b, c, kZero);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, 1);
    // A vertical line stays vertical with a tolerance of 0.
    GeometryAlgorithm::cacLineThroughP1P2(Point(3, 0), Point(3, 5), a, b, c, 0.0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);

    Point out;
    EXPECT_TRUE(GeometryAlgorithm::cacPointOn2Line(Point(0, 0), Point(10, 10), Point(0, 10), Point(10, 0), out, kZero));
    expectPoint(out, 5, 5);
    // Parallel lines have no crossing, and the output is overwritten with the sentinel in both
    // coordinates.
    EXPECT_FALSE(GeometryAlgorithm::cacPointOn2Line(Point(0, 0), Point(10, 0), Point(0, 1), Point(10, 1), out, kZero));
    expectPoint(out, -999999, -999999);

    Point untouched(7, 7);
    EXPECT_FALSE(
        GeometryAlgorithm::cacPointOnTwoLine(Point(0, 0), Point(10, 10), Point(20, 0), Point(30, -10), untouched, kZero));
    expectPoint(untouched, 10, 10);
    EXPECT_TRUE(
        GeometryAlgorithm::cacPointOnTwoLine(Point(0, 0), Point(1, 1), Point(0, 10), Point(10, 0), untouched, kZero));
    expectPoint(untouched, 5, 5);
}

TEST(GeometryAlgorithmLines, SegmentIntersectionCodes)
{
    struct Case {
        Point p1, p2, p3, p4;
        int code;
        double x, y;
    };
    // Code 1 is a single crossing, 2 a collinear overlap and 0 no contact. For an overlap, the end
    // of the first segment that lies in the second is returned: (10, 0) for x from 5 to 15, and
    // (0, 0) for x from -5 to 5.
    const Case cases[] = {
        { Point(0, 0), Point(10, 0), Point(5, -5), Point(5, 5), 1, 5, 0 },
        { Point(0, 0), Point(10, 0), Point(5, 0), Point(15, 0), 2, 10, 0 }, // collinear: one shared end
        { Point(0, 0), Point(10, 0), Point(-5, 0), Point(5, 0), 2, 0, 0 },
        { Point(0, 0), Point(10, 0), Point(20, 0), Point(30, 0), 0, 0, 0 },
        { Point(0, 0), Point(10, 0), Point(5, 1), Point(5, 5), 0, 0, 0 },
        { Point(0, 0), Point(10, 0), Point(5, 1e-12), Point(5, 5), 1, 5, 1e-12 }, // end within tol of the line
        { Point(0, 0), Point(10, 10), Point(0, 10), Point(10, 0), 1, 5, 5 },
    };
    for (const Case& c : cases) {
        Point out(-1, -1);
        EXPECT_EQ(GeometryAlgorithm::cacIntersectPoint(c.p1, c.p2, c.p3, c.p4, out, kZero), c.code)
            << c.p3.getX() << "," << c.p3.getY();
        // With code 0 the point carries no meaning, so its value is not checked.
        if (c.code != 0)
            expectPoint(out, c.x, c.y, 1e-9);
    }

    using Vel::Geometries::LineSegment;
    EXPECT_TRUE(GeometryAlgorithm::isLineSementIntersect(LineSegment(Point(0, 0), Point(10, 0)),
        LineSegment(Point(5, -5), Point(5, 5)), kZero, kZero, 0));
    EXPECT_FALSE(GeometryAlgorithm::isLineSementIntersect(LineSegment(Point(0, 0), Point(10, 0)),
        LineSegment(Point(0, 1), Point(10, 1)), kZero, kZero, 0));
}

TEST(GeometryAlgorithmSides, LeftRightAndPositions)
{
    const Point a(0, 0), b(10, 0);
    // A side of 1 is left, 2 right, 3 on the segment, and 0 on its line but beyond the ends. A
    // position of 1 is before a, 2 past b, and 3 between them, ends included.
    struct Case {
        Point p;
        int side;
        int position;
    };
    const Case cases[] = {
        { Point(5, 1), 1, 3 }, { Point(5, -1), 2, 3 }, { Point(5, 0), 3, 3 }, { Point(15, 0), 0, 2 },
        { Point(10, 0), 3, 3 }, { Point(-1, 0), 0, 1 }, { Point(11, 0), 0, 2 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeometryAlgorithm::cacLeftRightOn(a, b, c.p, kZero), c.side) << c.p.getX() << "," << c.p.getY();
        EXPECT_EQ(GeometryAlgorithm::cacPointLeftRightOnLine(a, b, c.p, kZero), c.position) << c.p.getX();
    }
    EXPECT_EQ(GeometryAlgorithm::cacLeftRightOn(Point(0, 0), Point(0, 10), Point(0, 5), kZero), 3);
    EXPECT_EQ(GeometryAlgorithm::cacPointLeftRightOnLine(Point(0, 0), Point(10, 10), Point(20, 20), kZero), 2);
    EXPECT_EQ(GeometryAlgorithm::cacPointLeftRightOnLine(Point(0, 0), Point(10, 10), Point(-2, -2), kZero), 1);
    // This check asks whether the point falls between the ends along the line and ignores the
    // distance from it: (5, 100) passes, but (11, 0) does not.
    EXPECT_TRUE(GeometryAlgorithm::checkPointOnLine(a, b, Point(5, 100), kZero));
    EXPECT_FALSE(GeometryAlgorithm::checkPointOnLine(a, b, Point(11, 0), kZero));
}

TEST(GeometryAlgorithmAngles, OrientationAndVertexAngles)
{
    struct Case {
        Point to;
        double angle;
    };
    // Angles run counterclockwise from the positive x axis and stay below a full turn, so
    // directions below the axis give more than pi and not negative values. Two equal points have
    // no direction and give 0.
    const Case cases[] = {
        { Point(1, 1), kPi / 4 }, { Point(1, 0), 0 }, { Point(0, 1), kPi / 2 }, { Point(-1, 1), 3 * kPi / 4 },
        { Point(-1, 0), kPi }, { Point(-1, -1), 5 * kPi / 4 }, { Point(0, -1), 3 * kPi / 2 },
        { Point(1, -1), 7 * kPi / 4 }, { Point(0, 0), 0 }, { Point(1, 1e-12), 0 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GeometryAlgorithm::cacOrientationAngle(Point(0, 0), c.to, kZero), c.angle, 1e-12)
            << c.to.getX() << "," << c.to.getY();

    // The first point is the vertex, and the other two are the ends of its arms.
    EXPECT_NEAR(GeometryAlgorithm::cacAngle(Point(0, 0), Point(1, 0), Point(0, 1), kZero), kPi / 2, 1e-12);
    EXPECT_NEAR(GeometryAlgorithm::cacAngle(Point(0, 0), Point(1, 0), Point(-1, 0), kZero), kPi, 1e-12);
    // An arm without length has no direction, and the result is then pi.
    EXPECT_EQ(GeometryAlgorithm::cacAngle(Point(0, 0), Point(0, 0), Point(0, 1), kZero), kPi);
    // The four-point form compares two separate segments, here one along x and one along y, which
    // need not share a vertex.
    EXPECT_NEAR(GeometryAlgorithm::cacAngle(Point(1, 0), Point(0, 0), Point(0, 2), Point(0, 1), kZero), kPi / 2, 1e-12);
}

TEST(GeometryAlgorithmMirror, MirrorImages)
{
    Point out;
    GeometryAlgorithm::cacSymmetryP2L(Point(0, 0), Point(10, 0), Point(3, 4), out, kZero);
    expectPoint(out, 3, -4);
    // The second point is the centre of the mirroring: 2 * 3 - 1 = 5 and 2 * 3 - 2 = 4.
    GeometryAlgorithm::cacSymmetryP2P(Point(1, 2), Point(3, 3), out);
    expectPoint(out, 5, 4);
}

TEST(GeometryAlgorithmCircles, SegmentsAgainstCircles)
{
    const Point centre(0, 0);
    const double one = 1.0;
    GeoVectorT<Point> out;
    GeometryAlgorithm::cacLineSegmentToCircle(centre, one, Point(-10, 0), Point(10, 0), out, kZero);
    ASSERT_EQ(out.size(), 2u);
    // The crossing nearer the segment's second point comes first, so (1, 0) precedes (-1, 0).
    expectPoint(out[0], 1, 0);
    expectPoint(out[1], -1, 0);

    GeoVectorT<Point> tangent;
    GeometryAlgorithm::cacLineSegmentToCircle(centre, one, Point(-10, 1), Point(10, 1), tangent, kZero);
    // A tangent touches the circle once, and the point is not reported twice.
    ASSERT_EQ(tangent.size(), 1u);
    expectPoint(tangent[0], 0, 1);

    GeoVectorT<Point> oneEnd;
    // The segment starts at the centre, so it meets the circle just once, on the way out.
    GeometryAlgorithm::cacLineSegmentToCircle(centre, one, Point(0, 0), Point(5, 0), oneEnd, kZero);
    ASSERT_EQ(oneEnd.size(), 1u);
    expectPoint(oneEnd[0], 1, 0);

    GeoVectorT<Point> inside;
    GeometryAlgorithm::cacLineSegmentToCircle(centre, one, Point(0.1, 0), Point(0.2, 0), inside, kZero);
    EXPECT_TRUE(inside.empty());

    EXPECT_TRUE(GeometryAlgorithm::checkLineSegmentToCircle(centre, one, Point(-10, 0), Point(10, 0), kZero));
    EXPECT_TRUE(GeometryAlgorithm::checkLineSegmentToCircle(centre, one, Point(0, 0), Point(10, 0), kZero));
    // A segment wholly inside does not touch the circle itself and counts as no contact.
    EXPECT_FALSE(GeometryAlgorithm::checkLineSegmentToCircle(centre, one, Point(0, 0), Point(0.5, 0), kZero));
    EXPECT_FALSE(GeometryAlgorithm::checkLineSegmentToCircle(centre, one, Point(-10, 2), Point(10, 2), kZero));
    // The line through this segment does cut the circle, at x = 1 and x = -1, but the segment
    // starts at x = 2 and leads away.
    EXPECT_FALSE(GeometryAlgorithm::checkLineSegmentToCircle(centre, one, Point(2, 0), Point(10, 0), kZero));
}

TEST(GeometryAlgorithmRectangles, InsideBoundaryOutside)
{
    const Envelope e(0, 0, 10, 10);
    // The result is 1 inside, 0 on the boundary and -1 outside.
    EXPECT_EQ(GeometryAlgorithm::cacPointInRectangle(e, Point(5, 5)), 1);
    EXPECT_EQ(GeometryAlgorithm::cacPointInRectangle(e, Point(10, 5)), 0);
    EXPECT_EQ(GeometryAlgorithm::cacPointInRectangle(e, Point(11, 5)), -1);
    // A degenerate axis gains 2 tol on each side.
    EXPECT_EQ(GeometryAlgorithm::cacPointInRectangle(Point(0, 0), Point(0, 10), Point(1.5, 5), 1), 1);
    EXPECT_EQ(GeometryAlgorithm::cacPointInRectangle(Point(0, 0), Point(0, 10), Point(2.5, 5), 1), -1);
}

TEST(GeometryAlgorithmTransform, RotateAndScaleAboutCentre)
{
    double x, y;
    // The point (2, 1) lies one unit to the right of the centre (1, 1). A quarter turn
    // counterclockwise puts it one unit above, at (1, 2).
    GeometryAlgorithm::transformGeometry(2, 1, 1, 1, kPi / 2, 1, 1, x, y);
    EXPECT_NEAR(x, 1, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
    // Scaling also works on the offset from the centre: 1 + 3 * 1 = 4. The y offset is 0, so the
    // factor 2 changes nothing.
    GeometryAlgorithm::transformGeometry(2, 1, 1, 1, 0, 3, 2, x, y);
    EXPECT_NEAR(x, 4, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
}

} // namespace
