/*
 * Checks distances between points and from a point to a line, through the reference and the
 * pointer overloads. The line is unbounded: (3, 7) lies beyond the end of the vertical one, yet
 * its distance is 2.
 */
#include <Algorithm/geom/Distance.h>

#include <cmath>

#include <gtest/gtest.h>

#include <Geometries/Line.h>
#include <Geometries/Point.h>

namespace {

using Vel::Algorithm::Distance;
using Vel::Geometries::Line;
using Vel::Geometries::Point;

TEST(DistanceTest, PointsAndLines)
{
    const Point a(1, 2), b(4, 6);
    EXPECT_DOUBLE_EQ(Distance::Point2PointDistance(a, b), 5.0);
    EXPECT_DOUBLE_EQ(Distance::Point2PointDistance(&a, &b), 5.0);
    // Vertical, horizontal and sloped lines through two points.
    EXPECT_DOUBLE_EQ(Distance::Point2LineDistance(Point(3, 7), Line(Point(1, 0), Point(1, 5))), 2.0);
    EXPECT_DOUBLE_EQ(Distance::Point2LineDistance(Point(3, 7), Line(Point(0, 4), Point(9, 4))), 3.0);
    // The perpendicular from (0, 2) meets this line at (1, 1).
    const Line diagonal(Point(0, 0), Point(1, 1));
    const Point p(0, 2);
    EXPECT_NEAR(Distance::Point2LineDistance(&p, &diagonal), std::sqrt(2.0), 1e-15);
}

}  // namespace
