/*
 * Checks rings in the plane against answers worked out by hand: area, direction of travel, two
 * kinds of point containment and closeness to a rectangle. The fixtures build each ring from a
 * coordinate list, an Owned holder takes it, and the test then queries it without changing it, so
 * no state passes between tests. The static helpers that pick and judge a single corner are also
 * called directly on points. The last test puts the same questions to a ring with z values, which
 * must not alter the answers.
 */
#include <gtest/gtest.h>

#include <Geometries/LinearRing.h>
#include <Geometries/LinearRingZ.h>

#include "Fixtures.h"

using namespace Vel::Geometries;
using namespace Vel::Geometries::test;

namespace {

// Counterclockwise, with the first vertex repeated at the end to close the ring.
LinearRing* square() { return ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}); }
LinearRing* squareClockwise() { return ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}); }

} // namespace

TEST(LinearRing, AreaAndOrientationBothWays)
{
    Owned<LinearRing> ccw(square());
    Owned<LinearRing> cw(squareClockwise());
    // The area carries no sign: both directions give 100, so a caller has to ask for the direction
    // separately.
    EXPECT_DOUBLE_EQ(ccw->getAera(), 100.0);
    EXPECT_DOUBLE_EQ(cw->getAera(), 100.0);
    EXPECT_TRUE(ccw->isCounterclockwise());
    EXPECT_FALSE(cw->isCounterclockwise());
    EXPECT_TRUE(cw->isClockwise());
    EXPECT_TRUE(LinearRing::isCounterclockwise(ccw->getPoints()));
    EXPECT_EQ(ccw->getGeometryType(), GeometryType_LinearRing);

    // A bow-tie has area 0 and the orientation of its turn at the top vertex
    // (10,10), between (0,0) and (10,0): clockwise.
    Owned<LinearRing> bowTie(ring({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}));
    // The cross products of successive vertices are 0, -100, 100 and 0, so the two lobes cancel
    // exactly and no tolerance is needed.
    EXPECT_EQ(bowTie->getAera(), 0.0);
    EXPECT_FALSE(bowTie->isCounterclockwise());

    // Too few vertices and coincident vertices.
    Owned<LinearRing> triangleOpen(ring({{0, 0}, {1, 0}, {0, 1}}));
    // Three vertices without a closing one count as too few, so the area is 0 rather than the 0.5
    // the triangle would enclose. Rings with no usable corner report clockwise.
    EXPECT_EQ(triangleOpen->getAera(), 0.0);
    EXPECT_TRUE(triangleOpen->isClockwise());
    Owned<LinearRing> allSame(ring({{1, 1}, {1, 1}, {1, 1}, {1, 1}}));
    EXPECT_TRUE(allSame->isClockwise());
}

// Far from the origin (national grid coordinates of some 1e6 m) the area of
// a small ring keeps its precision: a 10.1 x 20.3 m rectangle.
TEST(LinearRing, AreaFarFromTheOriginKeepsItsPrecision)
{
    // At this distance one product x * y is about 7.7e11, where neighbouring doubles lie about
    // 1.2e-4 apart. The tolerance below is about 2e-10, so an area summed from raw coordinate
    // products would fail.
    const double x = -741234.57;
    const double y = -1043567.89;
    Owned<LinearRing> far(ring({{x, y}, {x + 10.1, y}, {x + 10.1, y + 20.3}, {x, y + 20.3}, {x, y}}));
    // Adding 10.1 to x rounds to the nearest double, so the stored side is not exactly 10.1. The
    // expected area uses the sides as stored; otherwise that rounding alone could exceed the
    // relative tolerance of 1e-12.
    const double width = (x + 10.1) - x;
    const double height = (y + 20.3) - y;
    EXPECT_NEAR(far->getAera(), width * height, width * height * 1e-12);
}

TEST(LinearRing, DelegateCornerSkipsRepeatedTopVertices)
{
    const GeoVectorT<Point> pts = points({{0, 0}, {10, 0}, {10, 10}, {10, 10}, {10, 10}, {0, 10}, {0, 0}});
    int top = -1, previous = -1, next = -1;
    ASSERT_TRUE(LinearRing::cacDelegateTriPoints(pts, top, previous, next));
    // Indices 2 to 5 all have the greatest y, 10, and the first of them is taken. Indices 3 and 4
    // repeat that point and would give a corner of zero length, so the next vertex is 5.
    EXPECT_EQ(top, 2);
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(next, 5);

    // Three points are refused, and the caller's index is left as it was.
    const GeoVectorT<Point> small = points({{0, 0}, {1, 1}, {0, 0}});
    top = previous = next = -1;
    EXPECT_FALSE(LinearRing::cacDelegateTriPoints(small, top, previous, next));
    EXPECT_EQ(top, -1);

    // A spike at the top (collinear corner) falls back to a.x > c.x.
    EXPECT_TRUE(LinearRing::isCounterclockwise(Point(2, 0), Point(1, 1), Point(0, 2)));
    // Here the corner is degenerate too, and 0 > 1 is false, so the answer is clockwise.
    EXPECT_FALSE(LinearRing::isCounterclockwise(Point(0, 0), Point(0, 0), Point(1, 1)));
    EXPECT_TRUE(LinearRing::isCounterclockwise(Point(0, 0), Point(1, 0), Point(1, 1)));
}

TEST(LinearRing, ContainPointFollowsTheCrossingRule)
{
    // On this square, points on the left and bottom edges are outside and points on the right and
    // top edges inside, so two squares sharing a side do not both claim a point on it. The corner
    // (0,0) is inside even though it ends both excluded edges.
    Owned<LinearRing> sq(square());
    const struct {
        double x, y;
        bool inside;
    } cases[] = {
        {5, 5, true}, {0, 5, false}, {10, 5, true}, {5, 0, false}, {5, 10, true}, {0, 0, true}, {11, 5, false},
        {10, 10, true}, {-0.0001, 5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sq->containPoint(Point(c.x, c.y)), c.inside) << c.x << "," << c.y;
    // This matches vertices, not edges: (5,0) lies on the bottom side but is no vertex.
    EXPECT_TRUE(sq->containNode(Point(10, 0)));
    EXPECT_FALSE(sq->containNode(Point(5, 0)));

    // Below three vertices only a vertex itself is inside.
    Owned<LinearRing> pair(ring({{0, 0}, {4, 4}}));
    EXPECT_TRUE(pair->containPoint(Point(4, 4)));
    EXPECT_FALSE(pair->containPoint(Point(2, 2)));

    // An unclosed triangle uses the implied closing edge.
    Owned<LinearRing> open(ring({{0, 0}, {10, 0}, {0, 10}}));
    EXPECT_TRUE(open->containPoint(Point(2, 2)));
    EXPECT_FALSE(open->containPoint(Point(8, 8)));
}

TEST(LinearRing, ContainPointOnlyInKeepsAwayFromEdges)
{
    Owned<LinearRing> sq(square());
    const double tol = 0.01;
    // Unlike containPoint, this rejects the right edge and the corner (0,0).
    EXPECT_TRUE(sq->containPointOnlyIn(Point(5, 5), tol));
    EXPECT_FALSE(sq->containPointOnlyIn(Point(10, 5), tol));
    // A point 0.0001 inside the vertical edge is still accepted, although the tolerance is 0.01.
    EXPECT_TRUE(sq->containPointOnlyIn(Point(9.9999, 5), tol));
    EXPECT_FALSE(sq->containPointOnlyIn(Point(0, 0), tol));
    EXPECT_FALSE(sq->containPointOnlyIn(Point(0, 5), tol));

    Owned<LinearRing> triangle(ring({{0, 0}, {10, 0}, {0, 10}, {0, 0}}));
    // This point is about 0.00007 from the slanted side x + y = 10 and is rejected.
    EXPECT_FALSE(triangle->containPointOnlyIn(Point(4.9999, 5), tol));
    EXPECT_TRUE(triangle->containPointOnlyIn(Point(2, 2), tol));
}

TEST(LinearRing, CloseToRectangle)
{
    Owned<LinearRing> sq(square());
    EXPECT_TRUE(sq->isCloseToRectangle(1));
    Owned<LinearRing> rhombus(ring({{0, 0}, {10, 0}, {15, 5}, {5, 5}, {0, 0}}));
    EXPECT_FALSE(rhombus->isCloseToRectangle(1));
    // The extra vertex (10,5) lies on a straight side. The outline is still the square, but the
    // additional point is enough to refuse it.
    Owned<LinearRing> six(ring({{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 0}}));
    EXPECT_FALSE(six->isCloseToRectangle(1));
    // The right side leans 0.1 over a height of 10, about 0.57 degrees, which passes with 1 and
    // fails with 0.1.
    Owned<LinearRing> skewed(ring({{0, 0}, {10, 0}, {10.1, 10}, {0, 10}, {0, 0}}));
    EXPECT_TRUE(skewed->isCloseToRectangle(1));
    EXPECT_FALSE(skewed->isCloseToRectangle(0.1));
}

TEST(LinearRingZ, SameAnswersOnXY)
{
    Owned<LinearRingZ> z(ringZ({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));
    EXPECT_EQ(z->getGeometryType(), GeometryType_LinearRingZ);
    EXPECT_EQ(z->getFlattenGeometryType(), GeometryType_LinearRing);
    EXPECT_DOUBLE_EQ(z->getAera(), 100.0);
    EXPECT_TRUE(z->isClockwise());
    EXPECT_TRUE(z->isCloseToRectangle(1));
    // The z values of the query points are arbitrary; the edge rules are those of the plane
    // square.
    EXPECT_TRUE(z->containPoint(PointZ(10, 5, -50)));
    EXPECT_FALSE(z->containPoint(PointZ(0, 5, 7)));
    EXPECT_TRUE(z->containNode(PointZ(10, 10, 0)));
    // The coordinate list gives no z, so the 7 comes from the fixture and shows that a clone keeps
    // it.
    Owned<LinearRingZ> copy(z->clone());
    EXPECT_EQ(copy->getPointsCount(), 5u);
    EXPECT_EQ(copy->getPoint(1).getZ(), 7.0);
}
