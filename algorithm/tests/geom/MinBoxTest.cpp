/*
 * Tests the smallest enclosing rectangle that MinBox finds for a point set, a geometry or an
 * already scanned hull. Hand-worked shapes pin down centre, axes and half-lengths, while seeded
 * random sets are compared with a brute-force search of cubic cost. Several tests also call
 * expectEncloses, because a matching area alone would not show that the box lies over the points.
 * Input that spans no area must come back as a box that reports itself invalid.
 */
#include <Algorithm/geom/GeoConvexHull.h>
#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>

#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TriTest;
using Vel::Geometries::Box;
using Vel::Geometries::Vector;

namespace {

// The extents are half side lengths, hence the factor 4: a 4 by 2 rectangle has extents 2 and 1
// and area 4 * 2 * 1 = 8.
double area(const Box& box)
{
    return 4.0 * box.extent[0] * box.extent[1];
}

// Every point within the box (up to a relative tolerance).
void expectEncloses(const Box& box, const GeoVectorT<Point>& pts)
{
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // The dot products are distances along the axes only if the axes have unit length. The
        // absolute 1e-12 leaves some slack where an extent is 0 and the relative tolerance
        // vanishes.
        const Vector d = pts[i] - box.center;
        EXPECT_LE(std::fabs(Vector::Dot(d, box.axis[0])), box.extent[0] * (1 + 1e-9) + 1e-12);
        EXPECT_LE(std::fabs(Vector::Dot(d, box.axis[1])), box.extent[1] * (1 + 1e-9) + 1e-12);
    }
}

// The smallest box over every direction given by a pair of the points: a
// minimum box has a side on a hull edge, so this is the true minimum.
double bruteForceMinArea(const GeoVectorT<Point>& pts)
{
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        for (std::size_t j = 0; j < pts.size(); ++j) {
            Vector u = pts[j] - pts[i];
            // Skips i == j and repeated points, which give no direction to normalize.
            if (u.getMagnitude() == 0.0)
                continue;
            u.normalize();
            // v is u turned a quarter counter-clockwise, so the spreads of the points along u and
            // v are the side lengths of the box in that direction.
            const Vector v(-u.getY(), u.getX());
            double lo0 = 1e300, hi0 = -1e300, lo1 = 1e300, hi1 = -1e300;
            for (std::size_t k = 0; k < pts.size(); ++k) {
                const Vector p(pts[k].getX(), pts[k].getY());
                lo0 = std::min(lo0, Vector::Dot(p, u));
                hi0 = std::max(hi0, Vector::Dot(p, u));
                lo1 = std::min(lo1, Vector::Dot(p, v));
                hi1 = std::max(hi1, Vector::Dot(p, v));
            }
            best = std::min(best, (hi0 - lo0) * (hi1 - lo1));
        }
    }
    return best;
}

} // namespace

TEST(MinBoxTest, AxisParallelRectangleKeepsTheAxes)
{
    const Box box = MinBox(points({{0, 0}, {4, 0}, {4, 2}, {0, 2}}));
    ASSERT_TRUE(box.isValid());
    // Compared exactly: for sides along the axes the directions must come out as 1 and 0 without
    // rounding.
    EXPECT_EQ(box.axis[0].getX(), 1.0);
    EXPECT_EQ(box.axis[0].getY(), 0.0);
    EXPECT_EQ(box.axis[1].getX(), 0.0);
    EXPECT_EQ(box.axis[1].getY(), 1.0);
    EXPECT_DOUBLE_EQ(box.extent[0], 2.0);
    EXPECT_DOUBLE_EQ(box.extent[1], 1.0);
    EXPECT_DOUBLE_EQ(box.center.getX(), 2.0);
    EXPECT_DOUBLE_EQ(box.center.getY(), 1.0);
}

TEST(MinBoxTest, SquareTurnedByFortyFiveDegreesIsThatSquare)
{
    const GeoVectorT<Point> diamond = points({{0, -1}, {1, 0}, {0, 1}, {-1, 0}});
    const Box box = MinBox(diamond);
    ASSERT_TRUE(box.isValid());
    // The diamond's sides are sqrt(2) long, so each half-length is sqrt(2) / 2 = sqrt(0.5), about
    // 0.707.
    EXPECT_NEAR(box.extent[0], std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(box.extent[1], std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(box.center.getX(), 0.0, 1e-12);
    EXPECT_NEAR(box.center.getY(), 0.0, 1e-12);
    // Each of the four sides may supply the first axis, so its signs are left open.
    EXPECT_NEAR(std::fabs(box.axis[0].getX()), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(std::fabs(box.axis[0].getY()), std::sqrt(0.5), 1e-12);
    // The second axis is the first turned a quarter counter-clockwise.
    EXPECT_NEAR(box.axis[1].getX(), -box.axis[0].getY(), 1e-12);
    EXPECT_NEAR(box.axis[1].getY(), box.axis[0].getX(), 1e-12);
    expectEncloses(box, diamond);
}

TEST(MinBoxTest, NoHullGivesAnInvalidBox)
{
    // One point, two points, four points on a line and no points at all: none of them spans an
    // area.
    const Coords cases[] = {{{1, 1}}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}};
    for (const Coords& c : cases)
        EXPECT_FALSE(Box(MinBox(points(c))).isValid()) << c.size() << " points";
    EXPECT_FALSE(Box(MinBox(static_cast<const Vel::Geometries::Geometry*>(nullptr))).isValid());
    // A straight line string: its hull ring runs out and back along the line.
    const Coords straight = {{10, 0}, {11, 0}, {12, 0}};
    Vel::Geometries::LineString* line = Vel::Geometries::GeometryFactory::createLineString(points(straight));
    EXPECT_FALSE(Box(MinBox(line)).isValid());
    // The line is held by a raw pointer and released by hand. A failed EXPECT does not leave the
    // test, so this is reached either way.
    Vel::Geometries::GeometryFactory::destoryGeometry(line);
}

TEST(MinBoxTest, MatchesTheSmallestEdgeAlignedBox)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    for (int run = 0; run < 40; ++run) {
        GeoVectorT<Point> pts;
        // The sets grow from 3 to 42 points; y is squeezed to -15..15, which makes the cloud
        // oblong.
        for (int i = 0; i < 3 + run; ++i)
            pts.push_back(Point(coordinate(random), coordinate(random) * 0.3));
        const Box box = MinBox(pts);
        ASSERT_TRUE(box.isValid());
        EXPECT_GE(box.extent[0], 0.0);
        EXPECT_GE(box.extent[1], 0.0);
        // The tolerance scales with the area, since the rounding error of a product of two lengths
        // does too.
        EXPECT_NEAR(area(box), bruteForceMinArea(pts), 1e-9 * bruteForceMinArea(pts));
        expectEncloses(box, pts);
    }
}

TEST(MinBoxTest, GeometryFormAndTriangle)
{
    Owned<Vel::Geometries::Polygon> triangle = polygon({{0, 0}, {4, 0}, {1, 3}, {0, 0}});
    const Box box = MinBox(triangle.get());
    ASSERT_TRUE(box.isValid());
    // The triangle's area is 6 and each corner projects inside the opposite side, so a box on any
    // side has area 2 * 6 = 12. The sides tie, which is why no particular axis is expected.
    EXPECT_NEAR(area(box), 12.0, 1e-9); // the side on the bottom edge
    expectEncloses(box, triangle->getExteriorRing()->getPoints());
    const Box copy = MinBox(MinBox(triangle.get()));
    EXPECT_EQ(copy.center.getX(), box.center.getX());
}

// A caller that scanned the hull already gets the box of the points, to the
// bit; no hull, no box.
TEST(MinBoxTest, BoxOfAScannedHullIsThatOfThePoints)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    // The first two sets span no area; the last repeats its first point at the end, as a closed
    // ring does.
    std::vector<GeoVectorT<Point> > sets = {points({{1, 1}}), points({{0, 0}, {1, 1}, {2, 2}}),
                                            points({{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}})};
    for (int run = 0; run < 20; ++run) {
        GeoVectorT<Point> pts;
        for (int i = 0; i < 4 + 3 * run; ++i)
            pts.push_back(Point(coordinate(random), coordinate(random) * 0.4));
        sets.push_back(pts);
    }
    for (const GeoVectorT<Point>& pts : sets) {
        const Box expected = MinBox(pts);
        Owned<Vel::Geometries::LinearRing> hull(GeoConvexHull::ConvexHull(pts));
        const Box box = MinBox::ofHull(hull.get());
        ASSERT_EQ(box.isValid(), expected.isValid()) << pts.size() << " points";
        // These comparisons run for invalid boxes too, so the fields of those must also agree and
        // cannot be NaN, which equals nothing.
        EXPECT_EQ(box.center.getX(), expected.center.getX());
        EXPECT_EQ(box.center.getY(), expected.center.getY());
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(box.axis[k].getX(), expected.axis[k].getX());
            EXPECT_EQ(box.axis[k].getY(), expected.axis[k].getY());
            EXPECT_EQ(box.extent[k], expected.extent[k]);
        }
    }
}
