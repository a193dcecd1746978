// Removal of points by place.

#include "point/PointPlace.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace Vel;
using namespace Vel::CartoKernel;
using Geometries::GeoVectorT;
using Geometries::Point;

namespace {

GeoVectorT<Point> pointsOf(std::initializer_list<Point> list)
{
    GeoVectorT<Point> out;
    for (const Point& p : list)
        out.push_back(p);
    return out;
}

} // namespace

// Each removed point takes one point at its place, the first one left, and
// the others keep their order; places not among the points are passed over.
TEST(PointPlaceTest, RemovesOnePointPerRemovedPointFirstFirst)
{
    const GeoVectorT<Point> points =
        pointsOf({Point(1, 1), Point(2, 2), Point(1, 1), Point(3, 3), Point(1, 1), Point(0.0, 4)});
    const GeoVectorT<Point> kept =
        PointPlace::withoutPoints(points, pointsOf({Point(1, 1), Point(1, 1), Point(9, 9), Point(-0.0, 4)}));
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], Point(2, 2));
    EXPECT_EQ(kept[1], Point(3, 3));
    EXPECT_EQ(kept[2], Point(1, 1));

    // More removals at a place than points there empty it and no more.
    const GeoVectorT<Point> emptied =
        PointPlace::withoutPoints(pointsOf({Point(5, 5)}), pointsOf({Point(5, 5), Point(5, 5)}));
    EXPECT_TRUE(emptied.empty());
    EXPECT_EQ(PointPlace::withoutPoints(points, GeoVectorT<Point>()).size(), points.size());
}
