#include <Algorithm/triangulate/PointGroupContour.h>

#include "triangulate/TriangulationTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using Geometries::GeoVectorT;
using Geometries::MultiPolygon;
using Geometries::Point;
using Geometries::PointZ;
using Geometries::Polygon;
using TriTest::Coords;
using TriTest::Owned;

// An n x n grid of points one apart, its lower left corner at (x, y).
Coords grid(double x, double y, int n)
{
    Coords out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out.emplace_back(x + j, y + i);
    return out;
}

Coords operator+(Coords a, const Coords& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<double> areas(const MultiPolygon* result)
{
    std::vector<double> out;
    for (std::uint64_t k = 0; k < result->getCount(); ++k)
        out.push_back(result->getPolygon(k)->getAera());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PointGroupContour, OutlinesOneAndTwoClusters)
{
    // The unit square: the outer sides (1) stay, the diagonal lies inside.
    GeoVectorT<Point> outside;
    const Owned<MultiPolygon> square(
        PointGroupContour::extractContour(TriTest::points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1.5, outside));
    ASSERT_TRUE(square);
    EXPECT_EQ(areas(square.get()), (std::vector<double>{1.0}));
    EXPECT_TRUE(outside.empty());

    // Two 3 x 3 clusters far apart: the long sides between them go, and
    // each cluster keeps its whole outline, corners included (the outer
    // sides are measured one by one, never joined at a corner).
    const Owned<MultiPolygon> two(
        PointGroupContour::extractContour(TriTest::points(grid(0, 0, 3) + grid(100, 20, 3)), 1.5, outside));
    ASSERT_TRUE(two);
    EXPECT_EQ(areas(two.get()), (std::vector<double>{4.0, 4.0}));
    EXPECT_TRUE(outside.empty());

    // A cluster with a bay: a 5 x 5 grid missing its inner upper 3 x 2
    // block. The bay opens: the lower 4 x 2 block stays with a half square
    // at each side of the bay, the two upper columns hang on as lines.
    Coords u;
    for (const auto& p : grid(0, 0, 5))
        if (!(p.first >= 1 && p.first <= 3 && p.second >= 3))
            u.push_back(p);
    const Owned<MultiPolygon> bay(PointGroupContour::extractContour(TriTest::points(u), 1.5, outside));
    ASSERT_TRUE(bay);
    EXPECT_EQ(areas(bay.get()), (std::vector<double>{9.0}));
}

TEST(PointGroupContour, ThresholdIsInclusiveAndCanEraseEverything)
{
    const GeoVectorT<Point> square = TriTest::points({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    GeoVectorT<Point> outside;
    const Owned<MultiPolygon> kept(PointGroupContour::extractContour(square, 1.0, outside));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getCount(), 1u);
    EXPECT_TRUE(outside.empty());

    const Owned<MultiPolygon> none(PointGroupContour::extractContour(square, 0.99, outside));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->getCount(), 0u);
    EXPECT_EQ(outside.size(), 4u);

    // Points that do not triangulate: an empty result, all points outside.
    GeoVectorT<Point> line;
    const Owned<MultiPolygon> flat(
        PointGroupContour::extractContour(TriTest::points({{0, 0}, {1, 0}, {2, 0}}), 5.0, line));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->getCount(), 0u);
    EXPECT_EQ(line.size(), 3u);

    // No points: null, the list untouched.
    EXPECT_FALSE(PointGroupContour::extractContour(GeoVectorT<Point>(), 1.0, line));
    EXPECT_EQ(line.size(), 3u);
}

TEST(PointGroupContour, OutsidePointsLeaveAndKeepTheirOrder)
{
    // A lone point far from the cluster is outside; of the points the list
    // held before, an outline vertex is taken out, the others stay in order.
    GeoVectorT<Point> outside = TriTest::points({{7, 7}, {2, 2}, {8, 8}});
    const Owned<MultiPolygon> result(
        PointGroupContour::extractContour(TriTest::points(grid(0, 0, 3) + Coords{{50, 0}}), 1.5, outside));
    ASSERT_TRUE(result);
    EXPECT_EQ(areas(result.get()), (std::vector<double>{4.0}));
    ASSERT_EQ(outside.size(), 3u);
    EXPECT_EQ(outside[0], Point(7, 7));
    EXPECT_EQ(outside[1], Point(8, 8));
    EXPECT_EQ(outside[2], Point(50, 0));
}

GeoVectorT<PointZ> pointZs(const Coords& xys, double firstZ)
{
    GeoVectorT<PointZ> out;
    for (std::size_t i = 0; i < xys.size(); ++i)
        out.push_back(PointZ(xys[i].first, xys[i].second, firstZ + double(i)));
    return out;
}

TEST(PointGroupContour, ThreeDimensionalPointsMapOutlineVerticesToIndices)
{
    // A duplicate corner at the end and z values starting at -1 (the first
    // point has no attribute, the others do): the run still triangulates
    // and every outline vertex maps back to an input point at its place.
    const Coords corners = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}, {2, 2}};
    const GeoVectorT<PointZ> points = pointZs(corners, -1.0);
    GeoVectorT<PointZ> outside;
    PointGroupContour::IndexList indices;
    indices.push_back(99);
    const Owned<MultiPolygon> result(PointGroupContour::extractContour(points, 3.0, outside, indices));
    ASSERT_TRUE(result);
    EXPECT_EQ(areas(result.get()), (std::vector<double>{4.0}));
    EXPECT_TRUE(outside.empty());
    const Geometries::LinearRing* ring = result->getPolygon(0)->getExteriorRing();
    ASSERT_EQ(indices.size(), ring->getPointsCount());
    for (std::size_t k = 0; k < indices.size(); ++k) {
        ASSERT_LT(indices[k], points.size());
        EXPECT_EQ(Point(points[indices[k]].getX(), points[indices[k]].getY()), ring->getPoint(k));
    }
}

TEST(PointGroupContour, PartPointsByExactPlace)
{
    const GeoVectorT<PointZ> points = pointZs({{0, 0}, {1, 0}, {1, 1}}, 10.0);
    PointGroupContour::IndexList indices;
    PointGroupContour::extractPartPoints(points, TriTest::points({{1, 1}, {0.5, 0.5}, {0, 0}}), indices);
    ASSERT_EQ(indices.size(), 2u);
    EXPECT_EQ(indices[0], 2u);
    EXPECT_EQ(indices[1], 0u);

    Point b(1, 0);
    GeoVectorT<Point*> pointers;
    pointers.push_back(&b);
    pointers.push_back(nullptr);
    PointGroupContour::extractPartPoints(points, pointers, indices);
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices[0], 1u);

    GeoVectorT<PointZ> matches;
    PointGroupContour::extractPartPoints(points, TriTest::points({{1, 0}, {0, 0}}), matches);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].getZ(), 11.0);
    EXPECT_EQ(matches[1].getZ(), 10.0);

    // Without input points nothing changes.
    PointGroupContour::extractPartPoints(GeoVectorT<PointZ>(), TriTest::points({{0, 0}}), matches);
    EXPECT_EQ(matches.size(), 2u);
    PointGroupContour::IndexList plane;
    PointGroupContour::extractPartPoints(TriTest::points({{3, 3}, {4, 4}}), TriTest::points({{4, 4}}), plane);
    ASSERT_EQ(plane.size(), 1u);
    EXPECT_EQ(plane[0], 1u);
}

TEST(PointGroupContour, LargeGroupsStayFast)
{
    // 10,000 random points in two blobs: almost every side of the hull
    // region between them is eroded, one at a time.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    GeoVectorT<Point> points;
    for (int i = 0; i < 10000; ++i) {
        const double r = 100.0 * std::sqrt(unit(random));
        const double a = 6.283185307179586 * unit(random);
        const double cx = (i % 2 == 0) ? 0.0 : 1000.0;
        points.push_back(Point(cx + r * std::cos(a), r * std::sin(a)));
    }
    GeoVectorT<Point> outside;
    const auto start = std::chrono::steady_clock::now();
    const Owned<MultiPolygon> result(PointGroupContour::extractContour(points, 5.0, outside));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(result);
    EXPECT_GE(result->getCount(), 2u);
    EXPECT_LT(seconds, 20.0);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
