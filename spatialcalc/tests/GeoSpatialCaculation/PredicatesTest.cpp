/*
 * Pins the results of the point, segment and shape predicates on small hand-made figures, with the
 * boundary cases given most room. The shape tests share one code: 1 inside, 0 on the boundary, -1
 * outside; PointInLine has its own set of codes. Segment predicates come in a form that counts
 * touching and an Ignore_TwoSides form that wants a real crossing, and the same cases run through
 * both. The tests share no state, so each can run alone.
 */
#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using Geometries::Envelope;
typedef SpatialCalc::GeoSpatialCaculation G;

TEST(IsPointOnLineTest, SegmentBoxIsExact)
{
    EXPECT_TRUE(G::IsPointOnLine(Point(5, 0), Point(0, 0), Point(10, 0)));
    // No tolerance here: a point 1e-12 off the segment is already off it.
    EXPECT_FALSE(G::IsPointOnLine(Point(5, 1e-12), Point(0, 0), Point(10, 0)));
    EXPECT_TRUE(G::IsPointOnLine(Point(10, 0), Point(0, 0), Point(10, 0)));
    // On the line through the segment but past its end, which the box of the segment rules out.
    EXPECT_FALSE(G::IsPointOnLine(Point(11, 0), Point(0, 0), Point(10, 0)));
    EXPECT_TRUE(G::IsPointOnLine(Point(3, 3), Point(0, 0), Point(10, 10)));
}

TEST(IsPointOnLineTest, VertexListReportsTheSegment)
{
    const Points list = points({{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    struct Case {
        Point p;
        bool on;
        // Zero-based index of the first segment that holds the point; (15, 10) lies between the
        // third and fourth vertices, hence 2.
        int segment;
    } cases[] = {
        {Point(15, 10), true, 2},
        {Point(10, 0), true, 0}, // a shared vertex: the first segment
        {Point(10, 4), true, 1},
        {Point(5, 5), false, 3}, // nowhere: the segment count
    };
    for (const Case& c : cases) {
        // A start value that no case expects, so the check below also proves that the call writes
        // the index when it returns false.
        int segment = -7;
        EXPECT_EQ(c.on, G::IsPointOnLine(c.p, list, segment));
        EXPECT_EQ(c.segment, segment);
    }
    int segment = -7;
    // The point equals the only vertex, yet one vertex makes no segment: the answer is false and
    // the segment count is 0.
    EXPECT_FALSE(G::IsPointOnLine(Point(1, 1), points({{1, 1}}), segment));
    EXPECT_EQ(0, segment);
}

TEST(IsLinesIntersectTest, TouchesCrossingsAndOverlap)
{
    struct Case {
        Point a, b, c, d;
        // "meets" includes touching and overlap, "crosses" needs each segment to pass through the
        // inside of the other, and "parallel" includes lying on the same line.
        bool meets, crosses, parallel;
    } cases[] = {
        // T-junction: meets, but is no crossing.
        {Point(0, 0), Point(2, 0), Point(1, 0), Point(1, 1), true, false, false},
        // Collinear overlap.
        {Point(0, 0), Point(2, 0), Point(1, 0), Point(3, 0), true, false, true},
        // Shared end point.
        {Point(0, 0), Point(2, 0), Point(2, 0), Point(3, 5), true, false, false},
        // Proper crossing.
        {Point(0, 0), Point(2, 2), Point(0, 2), Point(2, 0), true, true, false},
        // Apart, parallel.
        {Point(0, 0), Point(2, 0), Point(0, 1), Point(2, 1), false, false, true},
        // Lines would meet, segments do not.
        {Point(0, 0), Point(1, 1), Point(3, 0), Point(2, 1), false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.meets, G::IsLinesIntersect(c.a, c.b, c.c, c.d));
        EXPECT_EQ(c.crosses, G::IsLinesIntersect_Ignore_TwoSides(c.a, c.b, c.c, c.d));
        EXPECT_EQ(c.parallel, G::IsLinesParallel(c.a, c.b, c.c, c.d));
        // The vertex-list forms agree on a one-segment list.
        const Points cd = points({{c.c.getX(), c.c.getY()}, {c.d.getX(), c.d.getY()}});
        EXPECT_EQ(c.meets, G::IsLinesIntersect(c.a, c.b, cd));
        EXPECT_EQ(c.crosses, G::IsLinesIntersect_Ignore_TwoSides(c.a, c.b, cd));
    }
}

TEST(IsLinesIntersectTest, LineForms)
{
    Owned<Geometries::LineString> zigzag = line({{0, 0}, {4, 4}, {8, 0}});
    Owned<Geometries::LineString> flat = line({{0, 2}, {8, 2}});
    Owned<Geometries::LineString> far = line({{0, 10}, {8, 10}});
    Owned<Geometries::LineString> touching = line({{4, 4}, {4, 8}});
    // The zigzag passes y = 2 at x = 2 and again at x = 6, away from all end points, so both forms
    // say yes.
    EXPECT_TRUE(G::IsLinesIntersect(zigzag.get(), flat.get()));
    EXPECT_TRUE(G::IsLinesIntersect_Ignore_TwoSides(zigzag.get(), flat.get()));
    EXPECT_FALSE(G::IsLinesIntersect(zigzag.get(), far.get()));
    // This line starts at the zigzag's apex (4, 4): it meets there, but a shared vertex is no
    // crossing.
    EXPECT_TRUE(G::IsLinesIntersect(zigzag.get(), touching.get()));
    EXPECT_FALSE(G::IsLinesIntersect_Ignore_TwoSides(zigzag.get(), touching.get()));
    // A list of one point holds no segment, so the result is false although that point lies on the
    // given segment.
    EXPECT_FALSE(G::IsLinesIntersect(Point(0, 0), Point(1, 1), points({{0, 0}})));
}

TEST(IsLinesIntersectTest, Beelines)
{
    // Segment against a beeline: the segment only has to reach the line.
    EXPECT_TRUE(G::IsLinesIntersect_Seg_Beeline(Point(5, -1), Point(5, 1), Point(0, 0), Point(1, 0)));
    // One end on the line is enough. The point (5, 0) is outside (0, 0)-(1, 0), which shows that
    // the last two arguments stand for an unbounded line.
    EXPECT_TRUE(G::IsLinesIntersect_Seg_Beeline(Point(5, 0), Point(5, 1), Point(0, 0), Point(1, 0)));
    EXPECT_FALSE(G::IsLinesIntersect_Seg_Beeline(Point(5, 1), Point(5, 2), Point(0, 0), Point(1, 0)));
    // Distinct parallels never meet, whereas two pairs on the same line, as in the next check, do.
    EXPECT_FALSE(G::IsLinesIntersect_Beeline_Beeline(Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 1)));
    EXPECT_TRUE(G::IsLinesIntersect_Beeline_Beeline(Point(0, 0), Point(1, 0), Point(5, 0), Point(7, 0)));
    // The second line is y = x - 4, so they meet at (4, 0), outside both point pairs.
    EXPECT_TRUE(G::IsLinesIntersect_Beeline_Beeline(Point(0, 0), Point(1, 0), Point(5, 1), Point(7, 3)));
}

TEST(PointPredicatesTest, EqualityAndCollinearity)
{
    // Unlike the exact segment test, equality has a tolerance: 5e-9 off on both axes is equal,
    // 2e-8 on one axis is not.
    EXPECT_TRUE(G::IsPointsEqual(Point(1, 1), Point(1 + 5e-9, 1 - 5e-9)));
    EXPECT_FALSE(G::IsPointsEqual(Point(1, 1), Point(1 + 2e-8, 1)));
    EXPECT_TRUE(G::IsPointsInOneLine(Point(0, 0), Point(1, 1), Point(5, 5)));
    EXPECT_FALSE(G::IsPointsInOneLine(Point(0, 0), Point(1, 1), Point(5, 5.001)));
}

TEST(PointInLineTest, SidesAndPositions)
{
    struct Case {
        Point p;
        // Seen from the first line point towards the second: -1 left, 1 right, 0 on the segment
        // with its ends, 2 beyond the second point, 3 before the first.
        int code;
    } cases[] = {
        {Point(5, 1), -1}, {Point(5, -1), 1}, {Point(0, 0), 0},
        {Point(5, 0), 0},  {Point(10, 0), 0}, {Point(12, 0), 2}, {Point(-2, 0), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, G::PointInLine(c.p, Point(0, 0), Point(10, 0))) << c.p.getX() << "," << c.p.getY();
    // A line of zero length has no direction; a point away from it gets 3.
    EXPECT_EQ(3, G::PointInLine(Point(1, 0), Point(0, 0), Point(0, 0)));
}

TEST(PointInShapeTest, RectangleCircleEllipse)
{
    const Envelope box(0, 0, 10, 5);
    EXPECT_EQ(0, G::PointInRectangle(Point(0, 0), box));
    EXPECT_EQ(0, G::PointInRectangle(Point(10, 3), box));
    EXPECT_EQ(1, G::PointInRectangle(Point(5, 3), box));
    // The rectangle is exact as well: 1e-12 past the right edge is outside.
    EXPECT_EQ(-1, G::PointInRectangle(Point(10 + 1e-12, 3), box));

    EXPECT_EQ(0, G::PointInCircle(Point(3, 4), Point(0, 0), 5));
    // nextafter gives the closest double below 5, so the smallest possible step off the circle
    // must already change the code; the next check does the same outwards.
    EXPECT_EQ(1, G::PointInCircle(Point(std::nextafter(5.0, 0.0), 0), Point(0, 0), 5));
    EXPECT_EQ(-1, G::PointInCircle(Point(std::nextafter(5.0, 6.0), 0), Point(0, 0), 5));

    // Centre (1, 1), half axes 3 and 2. Here 9/9 + 1/4 = 1.25 is above 1: outside, although the
    // point lies on the edge of the ellipse's bounding box.
    EXPECT_EQ(-1, G::PointInEllipse(Point(4, 0), Point(1, 1), 3, 2));
    EXPECT_EQ(0, G::PointInEllipse(Point(4, 1), Point(1, 1), 3, 2));
    EXPECT_EQ(0, G::PointInEllipse(Point(1, 3), Point(1, 1), 3, 2));
    EXPECT_EQ(1, G::PointInEllipse(Point(3, 1), Point(1, 1), 3, 2));
    EXPECT_EQ(-1, G::PointInEllipse(Point(1, 3.5), Point(1, 1), 3, 2));
}

// The crossing rule counts the right and top edges of a square inside;
// every boundary point must still give 0.
TEST(PointInLinearRingTest, EveryBoundaryPointIsOnTheRing)
{
    // A square with a gable roof. The probes cover vertical, horizontal and slanted edges as well
    // as vertices; (7.5, 12.5) is the middle of the right roof slope.
    Owned<Geometries::LinearRing> house = ring({{0, 0}, {10, 0}, {10, 10}, {5, 15}, {0, 10}, {0, 0}});
    for (const Point& p : {Point(10, 5), Point(7.5, 12.5), Point(2.5, 12.5), Point(5, 0), Point(0, 5),
                           Point(10, 10), Point(0, 0), Point(5, 15)})
        EXPECT_EQ(0, G::PointInLinearRing(p, house.get())) << p.getX() << "," << p.getY();
    EXPECT_EQ(1, G::PointInLinearRing(Point(5, 12), house.get()));
    // Inside the ring's envelope but above the roof, which is at y = 11 where x = 9.
    EXPECT_EQ(-1, G::PointInLinearRing(Point(9, 14), house.get()));
    EXPECT_EQ(-1, G::PointInLinearRing(Point(11, 5), house.get()));
}

TEST(PointInPolygonTest, HolesByParity)
{
    // 0..20 square, hole 2..12, inside it an island-hole 4..8.
    Owned<Geometries::Polygon> polygon = squarePolygon(0, 0, 20, {{2, 2, 10}, {4, 4, 4}});
    struct Case {
        Point p;
        // Odd nesting is inside: (3, 3) is in the square and one hole, two rings, so -1; (6, 6) is
        // in three rings, so 1. Edges of either hole give 0.
        int code;
    } cases[] = {
        {Point(15, 15), 1},  {Point(3, 3), -1},   {Point(6, 6), 1},   {Point(25, 5), -1},
        {Point(20, 5), 0},   {Point(2, 2), 0},    {Point(12, 7), 0},  {Point(7, 12), 0},
        {Point(8, 6), 0},    {Point(6, 8), 0},    {Point(2, 7), 0},   {Point(7, 2), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, G::PointInPolygon(c.p, polygon.get())) << c.p.getX() << "," << c.p.getY();
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
