#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using SpatialCalc::ConstValue;
typedef SpatialCalc::GeoSpatialCaculation G;

const Point kNothing(ConstValue::MAXVALUE, ConstValue::MAXVALUE);

void expectPoint(const Point& expected, const Point& actual, const char* what)
{
    EXPECT_NEAR(expected.getX(), actual.getX(), 1e-4) << what;
    EXPECT_NEAR(expected.getY(), actual.getY(), 1e-4) << what;
}

TEST(PointConvexityTest, CornersOfRingsAndLines)
{
    EXPECT_EQ(1, G::PointConvexity(Point(1, 0), Point(0, 0), Point(1, 1), false));
    EXPECT_EQ(-1, G::PointConvexity(Point(1, 0), Point(0, 0), Point(1, 1), true));
    EXPECT_EQ(-1, G::PointConvexity(Point(1, 0), Point(0, 0), Point(1, 1)));
    EXPECT_EQ(0, G::PointConvexity(Point(5, 0), Point(0, 0), Point(10, 0), true));
    EXPECT_EQ(0, G::PointConvexity(Point(5, 0), Point(5, 0), Point(10, 3), true));

    Owned<Geometries::LinearRing> ccw = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    Owned<Geometries::LinearRing> cw = ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    for (int i : {0, 1, 4}) {
        EXPECT_EQ(1, G::PointConvexity(i, ccw.get())) << i;
        EXPECT_EQ(1, G::PointConvexity(i, cw.get())) << i;
        // Through the line form, which hands a ring to the ring form.
        EXPECT_EQ(1, G::PointConvexity(i, static_cast<const Geometries::LineString*>(ccw.get()))) << i;
    }
    Owned<Geometries::LinearRing> notch = ring({{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(-1, G::PointConvexity(2, notch.get()));
    Owned<Geometries::Polygon> holed = squarePolygon(0, 0, 10, {{4, 4, 2}});
    EXPECT_EQ(1, G::PointConvexity(2, holed.get(), -1));
    EXPECT_EQ(1, G::PointConvexity(2, holed.get(), 0));

    Owned<Geometries::LineString> open = line({{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    EXPECT_EQ(0, G::PointConvexity(0, open.get())) << "an open line's end";
    EXPECT_EQ(0, G::PointConvexity(3, open.get()));
    EXPECT_EQ(-1, G::PointConvexity(1, open.get())) << "left turn";
    EXPECT_EQ(1, G::PointConvexity(2, open.get())) << "right turn";
}

TEST(PointsConvexHullTest, EdgePointsStayAndSmallInputsPassThrough)
{
    struct Case {
        const char* what;
        Points in;
        Points hull;
    } cases[] = {
        {"edge point stays", points({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {5, 0}}),
         points({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}})},
        {"inner point goes", points({{0, 0}, {10, 0}, {0, 10}, {2, 2}}), points({{0, 0}, {10, 0}, {0, 10}})},
        {"three distinct points repeated", points({{5, 5}, {0, 0}, {5, 5}, {9, 1}, {0, 0}}),
         points({{5, 5}, {0, 0}, {5, 5}, {9, 1}, {0, 0}})},
    };
    for (const Case& c : cases) {
        Points hull = points({{-1, -1}});
        G::PointsConvexHull(c.in, hull);
        ASSERT_EQ(c.hull.size() + 1, hull.size()) << c.what;
        EXPECT_EQ(Point(-1, -1), hull[0]) << "appended, not cleared";
        for (std::size_t i = 0; i < c.hull.size(); ++i)
            EXPECT_EQ(c.hull[i], hull[i + 1]) << c.what << " " << i;
    }

    Owned<Geometries::Polygon> closed(G::PointsConvexHull(cases[0].in));
    ASSERT_TRUE(closed);
    const Points& ring = closed->getExteriorRing()->getPoints();
    ASSERT_EQ(6u, ring.size());
    EXPECT_EQ(Point(0, 0), ring.back());
    EXPECT_FALSE(Owned<Geometries::Polygon>(G::PointsConvexHull(points({{0, 0}, {1, 1}}))));
    EXPECT_FALSE(Owned<Geometries::Polygon>(G::PointsConvexHull(Points())));
}

// Large inputs drop the points clearly inside first: the hull must be the
// one the whole list gives.
TEST(PointsConvexHullTest, LargeInputsGiveTheSameHull)
{
    std::uint32_t seed = 777;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    Points many;
    // A triangle with points on its edges and many inside: only the three
    // corners and the edge points remain.
    for (int i = 0; i < 3000; ++i) {
        const double u = next();
        const double v = next() * (1 - u);
        many.push_back(Point(500000 + 100 * u, 5000000 + 100 * v));
    }
    many.push_back(Point(500000, 5000000));
    many.push_back(Point(500100, 5000000));
    many.push_back(Point(500000, 5000100));
    many.push_back(Point(500050, 5000000));
    many.push_back(Point(500050, 5000050));
    Points big;
    G::PointsConvexHull(many, big);
    const Points corners =
        points({{500000, 5000000}, {500050, 5000000}, {500100, 5000000}, {500050, 5000050}, {500000, 5000100}});
    ASSERT_EQ(corners.size(), big.size());
    for (std::size_t i = 0; i < big.size(); ++i)
        EXPECT_EQ(corners[i], big[i]) << i;
    // The same as the hull of a small list: the hull points and a few others.
    Points few(big);
    for (std::size_t i = 0; i < 500; ++i)
        few.push_back(many[i]);
    Points small;
    G::PointsConvexHull(few, small);
    ASSERT_EQ(small.size(), big.size());
    for (std::size_t i = 0; i < big.size(); ++i)
        EXPECT_EQ(small[i], big[i]) << i;

    // Points in a disc: the hull of all against the hull of hull plus some.
    Points disc;
    while (disc.size() < 20000) {
        const double x = 2 * next() - 1;
        const double y = 2 * next() - 1;
        if (x * x + y * y <= 1)
            disc.push_back(Point(1000 * x, 1000 * y));
    }
    Points whole;
    G::PointsConvexHull(disc, whole);
    Points again(whole);
    for (std::size_t i = 0; i < 500; ++i)
        again.push_back(disc[i]);
    Points reference;
    G::PointsConvexHull(again, reference);
    ASSERT_EQ(reference.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_EQ(reference[i], whole[i]) << i;
}

TEST(CentroidTest, PointsRingsAndPolygons)
{
    expectPoint(Point(6.6667, 3.3333), G::PointsCentroid(points({{0, 0}, {10, 0}, {10, 10}})), "mean point");
    EXPECT_EQ(kNothing, G::PointsCentroid(Points()));

    Owned<Geometries::LinearRing> ccw = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    Owned<Geometries::LinearRing> cw = ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    expectPoint(Point(5, 5), G::LinearRingCentroid(ccw.get()), "counter-clockwise");
    expectPoint(Point(5, 5), G::LinearRingCentroid(cw.get()), "clockwise");
    Owned<Geometries::LinearRing> flat = ring({{0, 0}, {10, 0}, {0, 0}});
    EXPECT_EQ(kNothing, G::LinearRingCentroid(flat.get()));

    // A C whose area centroid (about (4.1, 5)) falls in its opening.
    Owned<Geometries::Polygon> c(GeometryFactory::createPolygon(
        GeometryFactory::createLinearRing(
            points({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {0, 10}, {0, 0}})),
        true));
    const Point centroid = G::PolygonCentroid(c.get());
    EXPECT_EQ(1, G::PointInPolygon(centroid, c.get()));
    double radius = 0;
    EXPECT_EQ(G::PolygonMaxInnerCircle(c.get(), radius, 5), centroid);
    Owned<Geometries::Polygon> square = squarePolygon(0, 0, 10);
    expectPoint(Point(5, 5), G::PolygonCentroid(square.get()), "square");
}

TEST(PolygonInnerPointTest, StrictlyInside)
{
    Owned<Geometries::Polygon> square = squarePolygon(0, 0, 10);
    EXPECT_EQ(Point(5, 5), G::PolygonInnerPoint(square.get()));
    // The midpoint of the first and third vertex lies on the boundary; the
    // point halfway to the corner is inside.
    Owned<Geometries::Polygon> triangle(GeometryFactory::createPolygon(
        GeometryFactory::createLinearRing(points({{0, 0}, {10, 0}, {0, 10}, {0, 0}})), true));
    EXPECT_EQ(Point(5, 2.5), G::PolygonInnerPoint(triangle.get()));
    Owned<Geometries::Polygon> two(
        GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points({{0, 0}, {10, 0}})), true));
    EXPECT_EQ(kNothing, G::PolygonInnerPoint(two.get()));
    // A hole over the square's centre: the probe stops at the hole.
    Owned<Geometries::Polygon> holed = squarePolygon(0, 0, 10, {{3, 3, 4}});
    EXPECT_EQ(1, G::PointInPolygon(G::PolygonInnerPoint(holed.get()), holed.get()));
}

TEST(PolygonMaxInnerCircleTest, GridSearch)
{
    struct Case {
        double width, height;
        Point centre;
        double radius;
    } cases[] = {{10, 10, Point(5, 5), 5}, {20, 10, Point(10, 5), 5}};
    for (const Case& c : cases) {
        Owned<Geometries::Polygon> box(GeometryFactory::createPolygon(
            GeometryFactory::createLinearRing(
                points({{0, 0}, {c.width, 0}, {c.width, c.height}, {0, c.height}, {0, 0}})),
            true));
        double radius = -1;
        EXPECT_EQ(c.centre, G::PolygonMaxInnerCircle(box.get(), radius, 5));
        EXPECT_DOUBLE_EQ(c.radius, radius);
    }

    Owned<Geometries::Polygon> triangle(GeometryFactory::createPolygon(
        GeometryFactory::createLinearRing(points({{0, 0}, {10, 0}, {0, 10}, {0, 0}})), true));
    double radius = -1;
    EXPECT_EQ(Point(5, 2.5), G::PolygonMaxInnerCircle(triangle.get(), radius, 0)) << "no levels: the inner point";
    EXPECT_NEAR(2.5 / std::sqrt(2.0), radius, 1e-12) << "to the long side";

    Owned<Geometries::LinearRing> square = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(Point(5, 5), G::LinearRingMaxInnerCircle(square.get(), radius, 5));
    EXPECT_DOUBLE_EQ(5, radius);
    EXPECT_EQ(5u, square->getPointsCount());
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
