// Nearest points on lines, rings and polygons, and points sorted along a
// line.

#include <CartoKernel/line/LineStringDistance.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Vel;
using CartoKernel::LineStringDistance;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;

struct Deleter {
    void operator()(Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Deleter> GeometryPtr;

GeometryPtr wkt(const char* text)
{
    return GeometryPtr(GeosBridge::GeometryAlgo::geometryFromWKT(text));
}

} // namespace

TEST(LineStringDistanceTest, NearestPoints)
{
    GeometryPtr line = wkt("LINESTRING (0 0, 10 0, 10 10)");
    const auto* path = static_cast<const LineString*>(line.get());
    struct Case {
        Point query;
        bool strict;
        bool found;
        Point nearest;
    };
    const Case cases[] = {
        {Point(3, 2), false, true, Point(3, 0)},
        {Point(12, 5), false, true, Point(10, 5)},
        {Point(-3, -4), false, true, Point(0, 0)},
        {Point(4, 0), false, true, Point(4, 0)},
        {Point(4, 0), true, false, Point(0, 0)},
    };
    for (const Case& c : cases) {
        Point nearest(-1, -1);
        EXPECT_EQ(LineStringDistance::cacNearestPoint(c.query, path, nearest, c.strict), c.found);
        if (c.found) {
            EXPECT_DOUBLE_EQ(nearest.getX(), c.nearest.getX());
            EXPECT_DOUBLE_EQ(nearest.getY(), c.nearest.getY());
        }
    }
    Point nearest;
    EXPECT_FALSE(LineStringDistance::cacNearestPoint(Point(0, 0), static_cast<const LineString*>(nullptr), nearest,
                                                     false));

    // The hole of a polygon can be nearer than its exterior.
    GeometryPtr polygon = wkt("POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (8 8, 12 8, 12 12, 8 12, 8 8))");
    Geometries::LinearRing* ring = nullptr;
    ASSERT_TRUE(LineStringDistance::cacNearestPoint(Point(10, 7), static_cast<Geometries::Polygon*>(polygon.get()),
                                                    nearest, ring, false));
    EXPECT_EQ(ring, static_cast<Geometries::Polygon*>(polygon.get())->getInteriorRing(0));
    EXPECT_DOUBLE_EQ(nearest.getY(), 8);

    Geometries::GeoVectorT<Point> points;
    points.push_back(Point(10, 4));
    points.push_back(Point(9, 0));
    points.push_back(Point(1, 0));
    ASSERT_TRUE(LineStringDistance::sortPointsOnLineString(path, points, 0.01, true));
    EXPECT_EQ(points[0], Point(1, 0));
    EXPECT_EQ(points[2], Point(10, 4));
    points.push_back(Point(5, 5));
    EXPECT_FALSE(LineStringDistance::sortPointsOnLineString(path, points, 0.01, true));
}
