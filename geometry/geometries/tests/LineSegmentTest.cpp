/*
 * Checks segment intersection, the shared points of collinear segments and simple measures.
 * IntersectionWithInformation tells for each segment where the hit lies, under a distance
 * tolerance, a parameter tolerance and mode bits, while Intersection only answers yes or no with a
 * point. Both report the absence of a point as NaN coordinates. The delicate part is snapping to
 * an end point: whether a near miss counts as a hit depends on the function called, the mode and
 * the distance tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <Geometries/LineSegment.h>

using namespace Vel::Geometries;

namespace {

using L = LineSegment;

// One row of the table: two segments, distance tolerance td, parameter tolerance tp and mode, then
// the expected location on each segment. x and y are compared only if hasPoint is set; otherwise
// the result must be the NaN point.
struct InformationCase {
    const char* name;
    LineSegment a;
    LineSegment b;
    double td;
    double tp;
    unsigned char mode;
    L::IntersectionLocation onA;
    L::IntersectionLocation onB;
    bool hasPoint;
    double x;
    double y;
};

// NaN compares unequal even to itself, so a missing point cannot be found with == and needs isnan
// on both coordinates.
bool isNoPoint(const Point& p)
{
    return std::isnan(p.getX()) && std::isnan(p.getY());
}

} // namespace

TEST(LineSegment, IntersectionWithInformationTable)
{
    // The collinear near rows have a gap of 1.5 - 1 = 0.5. A td of 0.6 bridges it; 0.4 does so
    // only in mode 3, where both segments are extended and 0.4 + 0.4 = 0.8. In the rows with b
    // from (2, 2) to (2, 0.5), b ends 0.5 above a, so td 1 reaches (2, 0) and 0.4 does not. Mode 2
    // extends b, and mode 4 works whichever of the two falls short.
    const InformationCase cases[] = {
        {"proper crossing", L(0, 0, 2, 2), L(0, 2, 2, 0), 0, 0, 0, L::InsideSegment, L::InsideSegment, true, 1, 1},
        {"shared end point", L(0, 0, 1, 0), L(1, 0, 1, 1), 0, 0, 0, L::AtEndPoint, L::AtEndPoint, true, 1, 0},
        {"collinear touching", L(0, 0, 1, 0), L(1, 0, 2, 0), 0, 0, 0, L::CollinearOverlap, L::CollinearOverlap,
            false, 0, 0},
        {"identical", L(0, 0, 1, 1), L(0, 0, 1, 1), 0, 0, 0, L::CollinearOverlap, L::CollinearOverlap, false, 0, 0},
        {"collinear near", L(0, 0, 1, 0), L(1.5, 0, 2, 0), 0.6, 0, 0, L::CollinearNear, L::CollinearNear, false, 0,
            0},
        {"collinear near, both extended", L(0, 0, 1, 0), L(1.5, 0, 2, 0), 0.4, 0, 3, L::CollinearNear,
            L::CollinearNear, false, 0, 0},
        {"collinear too far", L(0, 0, 1, 0), L(1.5, 0, 2, 0), 0.4, 0, 1, L::NoIntersection, L::NoIntersection, false,
            0, 0},
        {"parallel", L(0, 0, 1, 0), L(0, 1, 1, 1), 5, 0, 3, L::NoIntersection, L::NoIntersection, false, 0, 0},
        {"zero length on the other", L(1, 0, 1, 0), L(0, 0, 2, 0), 0, 0, 0, L::CollinearOverlap, L::CollinearOverlap,
            false, 0, 0},
        {"zero length off the other", L(1, 0, 1, 0), L(0, 1, 2, 1), 0, 0, 0, L::NoIntersection, L::NoIntersection,
            false, 0, 0},
        {"T junction at b's end", L(0, 0, 2, 0), L(1, 1, 1, 0), 0, 0, 0, L::InsideSegment, L::AtEndPoint, true, 1,
            0},
        {"apart without tolerance", L(0, 0, 4, 0), L(2, 2, 2, 0.5), 0, 0, 0, L::NoIntersection, L::NoIntersection,
            false, 0, 0},
        {"b extended to a", L(0, 0, 4, 0), L(2, 2, 2, 0.5), 1, 0, 2, L::InsideSegment, L::OutsideSegment, true, 2, 0},
        {"mode 4 extends b", L(0, 0, 4, 0), L(2, 2, 2, 0.5), 1, 0, 4, L::InsideSegment, L::OutsideSegment, true, 2,
            0},
        {"mode 4 extends a", L(2, 2, 2, 0.5), L(0, 0, 4, 0), 1, 0, 4, L::OutsideSegment, L::InsideSegment, true, 2,
            0},
        {"extended b meets a's end", L(0, 0, 2, 0), L(2, 2, 2, 0.5), 1, 1e-9, 2, L::AtEndPoint, L::OutsideSegment, true,
            2, 0},
        {"extension too short", L(0, 0, 4, 0), L(2, 2, 2, 0.5), 0.4, 0, 2, L::NoIntersection, L::NoIntersection,
            false, 0, 0},
    };
    for (const InformationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const L::IntersectionInfo r = L::IntersectionWithInformation(c.a, c.b, c.td, c.tp, c.mode);
        // The inner pair holds the location on the first segment, then on the second. Rows with
        // swapped segments must therefore give swapped locations.
        EXPECT_EQ(r.first.first, c.onA);
        EXPECT_EQ(r.first.second, c.onB);
        if (c.hasPoint) {
            EXPECT_DOUBLE_EQ(r.second.getX(), c.x);
            EXPECT_DOUBLE_EQ(r.second.getY(), c.y);
        } else {
            EXPECT_TRUE(isNoPoint(r.second));
        }
    }
}

TEST(LineSegment, IntersectionYesNo)
{
    auto r = L::Intersection(L(0, 0, 2, 2), L(0, 2, 2, 0), 0);
    EXPECT_TRUE(r.first);
    EXPECT_EQ(r.second.getX(), 1.0);
    EXPECT_EQ(r.second.getY(), 1.0);

    // A shared end point counts as an intersection even with a tolerance of 0.
    r = L::Intersection(L(0, 0, 1, 0), L(1, 0, 1, 1), 0);
    EXPECT_TRUE(r.first);
    EXPECT_TRUE(r.second == Point(1, 0));

    // Collinear pairs report no intersection, even when they touch.
    const L collinear[][2] = {{L(0, 0, 1, 0), L(1, 0, 2, 0)}, {L(1, 0, 1, 0), L(0, 0, 2, 0)},
        {L(1, 0, 1, 0), L(0, 1, 2, 1)}, {L(0, 0, 1, 0), L(0, 1, 1, 1)}};
    // Two of the pairs have a first segment of zero length, once on the other segment and once off
    // it, and the last pair is parallel but apart. All of them must give false and the NaN point.
    for (const auto& pair : collinear) {
        r = L::Intersection(pair[0], pair[1], 0);
        EXPECT_FALSE(r.first);
        EXPECT_TRUE(isNoPoint(r.second));
    }
}

TEST(LineSegment, EndPointCopiesKeepTheirSrid)
{
    Point end(1, 0);
    end.setSRID(31);
    const L a(0, 0, 2, 0);
    // b ends exactly on a, so the hit is b's end point. The result must be a copy of that point
    // with its SRID of 31; a point computed from coordinates would have lost it.
    const L b(Point(1, 1), end);
    const L::IntersectionInfo r = L::IntersectionWithInformation(a, b, 0, 0, 0);
    EXPECT_EQ(r.first.second, L::AtEndPoint);
    EXPECT_EQ(r.second.getSRID(), 31);
}

TEST(LineSegment, SnapsSurviveOnlyOnTheOtherLine)
{
    // b lies on x = 0 and the other two segments have length 1, so a start at x = -1e-12 puts the
    // crossing at parameter +1e-12, just inside, and a start at +1e-12 puts it just outside. The
    // tolerance of 1e-10 covers both, so either crossing can snap to the start point.
    const L b(0, -1, 0, 1);
    const L justInside(-1e-12, 0, 1 - 1e-12, 0); // a's parameter about +1e-12
    const L justOutside(1e-12, 0, 1 + 1e-12, 0); // about -1e-12
    const double tp = 1e-10;

    // Intersection undoes the snap: the point comes from the parameter.
    auto r = L::Intersection(justInside, b, tp);
    EXPECT_TRUE(r.first);
    // A kept snap would return the start's own x of -1e-12; the computed point lies at 0 to within
    // rounding.
    EXPECT_NE(r.second.getX(), justInside.getStart().getX());
    EXPECT_NEAR(r.second.getX(), 0.0, 1e-15);
    r = L::Intersection(justOutside, b, tp);
    // With the snap undone the parameter is negative, so the crossing is off the segment and there
    // is no hit.
    EXPECT_FALSE(r.first);
    EXPECT_TRUE(isNoPoint(r.second));

    // Without distance tolerance and without bit 8 the snap is kept.
    auto info = L::IntersectionWithInformation(justInside, b, 0, tp, 1);
    EXPECT_EQ(info.first.first, L::AtEndPoint);
    EXPECT_TRUE(info.second == justInside.getStart());
    info = L::IntersectionWithInformation(justOutside, b, 0, tp, 1);
    EXPECT_EQ(info.first.first, L::AtEndPoint);
    EXPECT_TRUE(info.second == justOutside.getStart());

    // Bit 8 tests the snapped end point as Intersection does.
    info = L::IntersectionWithInformation(justInside, b, 0, tp, 9);
    EXPECT_EQ(info.first.first, L::InsideSegment);
    EXPECT_NEAR(info.second.getX(), 0.0, 1e-15);
    info = L::IntersectionWithInformation(justOutside, b, 0, tp, 9);
    EXPECT_EQ(info.first.first, L::NoIntersection);
    EXPECT_EQ(info.first.second, L::NoIntersection);

    // A distance tolerance larger than the miss keeps the snap.
    info = L::IntersectionWithInformation(justOutside, b, 1e-9, tp, 0);
    EXPECT_EQ(info.first.first, L::AtEndPoint);
}

TEST(LineSegment, ScaledFrameMapsThePointBack)
{
    const L a(1000, 1000, 1002, 1002);
    const L b(1000, 1002, 1002, 1000);
    // The last two arguments are reciprocal, one scaling up and one back down. The point must come
    // out in the coordinates of the input, here the centre (1001, 1001), and rounding in the
    // scaling calls for a near comparison.
    auto r = L::IntersectionWithInformation2(a, b, 0, 0, 0, 1000000.0, 0.000001);
    EXPECT_EQ(r.first.first, L::InsideSegment);
    EXPECT_NEAR(r.second.getX(), 1001.0, 1e-9);
    EXPECT_NEAR(r.second.getY(), 1001.0, 1e-9);

    r = L::IntersectionWithInformation2(L(0, 0, 1, 0), L(1, 0, 2, 0), 0, 0, 0, 1000000.0, 0.000001);
    EXPECT_EQ(r.first.first, L::CollinearOverlap);
    // Mapping back must leave a missing point missing: NaN stays NaN.
    EXPECT_TRUE(isNoPoint(r.second));
}

TEST(LineSegment, CollinearIntersectPointsCounts)
{
    struct Case {
        L a;
        L b;
        std::vector<Point> expected;
    };
    // Touching segments give their common point once, not twice. Overlapping ones give both ends
    // of the shared stretch, and with one segment inside the other these are the inner one's ends.
    // In the third row b runs backwards, yet the points still come as (0, 0), (2, 0).
    const Case cases[] = {
        {L(0, 0, 1, 0), L(1, 0, 2, 0), {Point(1, 0)}},
        {L(0, 0, 2, 0), L(1, 0, 3, 0), {Point(1, 0), Point(2, 0)}},
        {L(0, 0, 2, 0), L(2, 0, 0, 0), {Point(0, 0), Point(2, 0)}},
        {L(0, 0, 4, 0), L(1, 0, 2, 0), {Point(1, 0), Point(2, 0)}},
        {L(1, 0, 2, 0), L(0, 0, 4, 0), {Point(1, 0), Point(2, 0)}},
    };
    for (const Case& c : cases) {
        GeoVectorT<Point> points;
        points.push_back(Point(-9, -9)); // appended to, never cleared
        L::CollinearIntersectPoints(c.a, c.b, c.a.getEnvelope(), c.b.getEnvelope(), points);
        // The point placed in the list beforehand must survive, so the size is one more than
        // expected and the comparison starts at index 1.
        ASSERT_EQ(points.size(), c.expected.size() + 1);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(points[i + 1] == c.expected[i]);
    }
}

TEST(LineSegment, Measures)
{
    const double pi = std::acos(-1.0);
    // The angle follows the direction from start to end: pointing towards negative x gives pi,
    // where the reversed segment would give 0.
    EXPECT_DOUBLE_EQ(L(1, 0, 0, 0).getAngle(), pi);
    EXPECT_DOUBLE_EQ(L(0, 0, 3, 4).getLength(), 5.0);
    // The test is exact, without tolerance: a rise of 1e-300 is enough to make a segment not
    // horizontal.
    EXPECT_FALSE(L(0, 0, 1, 1e-300).isHorizontal());
    EXPECT_TRUE(L(2, 0, 2, 1).isVertical());
    // The start lies to the right of and above the end, so the envelope has to sort the
    // coordinates.
    const Envelope e = L(3, 4, 1, 0).getEnvelope();
    EXPECT_EQ(e.getMinX(), 1.0);
    EXPECT_EQ(e.getMaxY(), 4.0);
}
