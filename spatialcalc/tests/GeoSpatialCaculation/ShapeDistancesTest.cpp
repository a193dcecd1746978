#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using Geometries::Envelope;
typedef SpatialCalc::GeoSpatialCaculation G;

TEST(PtDistToRectangleTest, SignedByStrictInside)
{
    const Envelope box(0, 0, 10, 6);
    struct Case {
        Point p;
        double distance;
        Point nearest;
    } cases[] = {
        {Point(3, 4), -2, Point(3, 6)},   // nearer the top edge
        {Point(9, 3), -1, Point(10, 3)},  // nearer the right edge
        {Point(10, 3), 0, Point(10, 3)},  // on an edge
        {Point(0, 0), 0, Point(0, 0)},    // on a corner
        {Point(13, 10), 5, Point(10, 6)}, // outside a corner
        {Point(5, -2), 2, Point(5, 0)},
    };
    for (const Case& c : cases) {
        Point nearest(-9, -9);
        EXPECT_DOUBLE_EQ(c.distance, G::PtDistToRectangleP(c.p, box, nearest, true));
        EXPECT_EQ(c.nearest, nearest);
        EXPECT_DOUBLE_EQ(std::copysign(c.distance * c.distance, c.distance), G::PtDistToRectangle(c.p, box, false));
    }
}

TEST(PtDistToCircleTest, CentreAndRays)
{
    const Point centre(2, 3);
    Point nearest;
    EXPECT_EQ(-4, G::PtDistToCircleP(centre, centre, 4, nearest, true));
    EXPECT_EQ(Point(-2, 3), nearest);
    EXPECT_EQ(-16, G::PtDistToCircle(centre, centre, 4, false));
    EXPECT_DOUBLE_EQ(-1, G::PtDistToCircleP(Point(2, 6), centre, 4, nearest, true));
    EXPECT_NEAR(2, nearest.getX(), 1e-12);
    EXPECT_DOUBLE_EQ(7, nearest.getY());
    EXPECT_DOUBLE_EQ(3, G::PtDistToCircleP(Point(9, 3), centre, 4, nearest, true));
    EXPECT_EQ(Point(6, 3), nearest);
    EXPECT_NEAR(0, G::PtDistToCircle(Point(6, 3), centre, 4, true), 1e-15);
}

TEST(PtDistToEllipseTest, CentreAndRays)
{
    const Point centre(1, 1);
    Point nearest;
    // The shorter semi-axis: b = 2 along y.
    EXPECT_EQ(-2, G::PtDistToEllipseP(centre, centre, 3, 2, nearest, true));
    EXPECT_EQ(Point(1, 3), nearest);
    EXPECT_EQ(-4, G::PtDistToEllipse(centre, centre, 3, 2, false));
    // A circle-like ellipse (a = b) reports the end of the x semi-axis.
    EXPECT_EQ(-2, G::PtDistToEllipseP(centre, centre, 2, 2, nearest, true));
    EXPECT_EQ(Point(3, 1), nearest);
    // Along the axes the ray point is the outline point.
    EXPECT_DOUBLE_EQ(-1, G::PtDistToEllipseP(Point(3, 1), centre, 3, 2, nearest, true));
    EXPECT_DOUBLE_EQ(4, nearest.getX());
    EXPECT_DOUBLE_EQ(2, G::PtDistToEllipseP(Point(1, 5), centre, 3, 2, nearest, true));
    EXPECT_NEAR(1, nearest.getX(), 1e-12);
    EXPECT_DOUBLE_EQ(3, nearest.getY());
    // Off the axes: on the ray from the centre, outline point satisfies the equation.
    const double d = G::PtDistToEllipseP(Point(5, 5), centre, 3, 2, nearest, true);
    const double dx = nearest.getX() - 1;
    const double dy = nearest.getY() - 1;
    EXPECT_NEAR(1, dx * dx / 9 + dy * dy / 4, 1e-12);
    EXPECT_NEAR(dx, dy, 1e-12);
    EXPECT_GT(d, 0);
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
