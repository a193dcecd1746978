// The point helpers of pipe linking.

#include <RefineKernel/LinkBuilding/PipeLinkBuilding.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
typedef std::vector<std::pair<double, double>> PipeLinkCorners;

Geometries::GeoVectorT<Point> pipeLinkPoints(const PipeLinkCorners& corners)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& c : corners)
        points.push_back(Point(c.first, c.second));
    return points;
}

TEST(PipeLinkBuilding, FindNearEndTable)
{
    // The attachment: the square 0..10.
    Geometries::Polygon* square = Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(pipeLinkPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})),
        true);
    const struct {
        const char* name;
        PipeLinkCorners line;
        double squaredLimit;
        bool found;
        Point end;
        Point neighbour;
        int whichEnd;
    } cases[] = {
        {"first end near", {{12, 5}, {20, 5}, {30, 5}}, 9, true, Point(12, 5), Point(20, 5), 0},
        {"last end near", {{30, 5}, {20, 5}, {12, 5}}, 9, true, Point(12, 5), Point(20, 5), 1},
        {"near end beyond the limit", {{30, 5}, {20, 5}, {12, 5}}, 3.9, false, Point(), Point(), -1},
        {"limit reached exactly", {{30, 5}, {20, 5}, {12, 5}}, 4, true, Point(12, 5), Point(20, 5), 1},
        {"both ends equally near", {{12, 2}, {20, 5}, {12, 8}}, 9, false, Point(), Point(), -1},
        {"end inside", {{5, 5}, {20, 5}}, 0, true, Point(5, 5), Point(20, 5), 0},
        {"one vertex", {{12, 5}}, 9, false, Point(), Point(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString(pipeLinkPoints(c.line));
        Point end(-1, -1);
        Point neighbour(-1, -1);
        int whichEnd = -1;
        EXPECT_EQ(PipeLinkBuilding::findNearEnd(line, square, c.squaredLimit, end, neighbour, whichEnd), c.found);
        if (c.found) {
            EXPECT_TRUE(Point::Equal2(end, c.end, 1e-12));
            EXPECT_TRUE(Point::Equal2(neighbour, c.neighbour, 1e-12));
        }
        EXPECT_EQ(whichEnd, c.whichEnd);
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    Point end;
    Point neighbour;
    int whichEnd = -1;
    EXPECT_FALSE(PipeLinkBuilding::findNearEnd(nullptr, square, 9, end, neighbour, whichEnd));
    Geometries::GeometryFactory::destoryGeometry(square);
}

TEST(PipeLinkBuilding, NearestAndEqualListPoints)
{
    PipeLinkBuilding::PointList points = pipeLinkPoints({{5, 0}, {0, 3}, {0, -3}, {1, 1}});
    Point nearest(-9, -9);
    EXPECT_FALSE(PipeLinkBuilding::cacNearestListPoint(Point(0, 0), PipeLinkBuilding::PointList(), nearest));
    EXPECT_EQ(nearest.getX(), -9);
    ASSERT_TRUE(PipeLinkBuilding::cacNearestListPoint(Point(0, 0), points, nearest));
    EXPECT_EQ(nearest.getX(), 1);
    // A tie goes to the first of the nearest points.
    ASSERT_TRUE(PipeLinkBuilding::cacNearestListPoint(Point(0, 0.5), pipeLinkPoints({{0, 3}, {0, -2}}), nearest));
    EXPECT_EQ(nearest.getY(), 3);

    EXPECT_TRUE(PipeLinkBuilding::hasEqualPoint(Point(1.0005, 1), points, 1e-6));
    EXPECT_FALSE(PipeLinkBuilding::hasEqualPoint(Point(1.002, 1), points, 1e-6));
    EXPECT_FALSE(PipeLinkBuilding::hasEqualPoint(Point(1, 1), PipeLinkBuilding::PointList(), 1e-6));
}

TEST(PipeLinkBuilding, CrossPointsOfSinglePointCrossings)
{
    std::vector<Geometries::LineString*> owned = {
        Geometries::GeometryFactory::createLineString(pipeLinkPoints({{0, 5}, {10, 5}})),
        Geometries::GeometryFactory::createLineString(pipeLinkPoints({{5, 0}, {5, 10}})),
        // Overlaps the first along a stretch: not a single point.
        Geometries::GeometryFactory::createLineString(pipeLinkPoints({{2, 5}, {8, 5}})),
        // Far away: no crossing.
        Geometries::GeometryFactory::createLineString(pipeLinkPoints({{20, 20}, {30, 30}})),
    };
    PipeLinkBuilding::LineList lines;
    for (Geometries::LineString* line : owned)
        lines.push_back(line);
    PipeLinkBuilding::PointList points;
    ASSERT_TRUE(PipeLinkBuilding::cacCrossPoints(lines, points));
    // (0, 1) at (5, 5) and (1, 2) at (5, 5); (0, 2) is a line.
    ASSERT_EQ(points.size(), 2u);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(Point::Equal2(points[i], Point(5, 5), 1e-12));

    PipeLinkBuilding::LineList apart;
    apart.push_back(owned[0]);
    apart.push_back(owned[3]);
    PipeLinkBuilding::PointList none;
    EXPECT_FALSE(PipeLinkBuilding::cacCrossPoints(apart, none));
    EXPECT_TRUE(none.empty());
    for (Geometries::LineString* line : owned)
        Geometries::GeometryFactory::destoryGeometry(line);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
