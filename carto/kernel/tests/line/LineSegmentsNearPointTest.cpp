// Locating a point on a line: the nearest segment, the following segment at
// a shared vertex, and the same answer whatever radius reaches the nearest
// segment.

#include <CartoKernel/index/LineSegmentRTree.h>
#include <CartoKernel/line/LineSegmentsNearPoint.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using namespace Vel;
using CartoKernel::findLineSegmentsNearPoint;
using Geometries::LineString;
using Geometries::Point;

struct LineRelease {
    void operator()(LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};
typedef std::unique_ptr<LineString, LineRelease> LinePtr;

LinePtr makeLine(std::initializer_list<Point> points)
{
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    return LinePtr(Geometries::GeometryFactory::createLineString(vertices));
}

// Vertices lie on the segments, so this is never less than the distance to the nearest segment and
// can serve as a radius that reaches it. A line without points gives infinity.
double nearestVertexDistance(const Point& p, const LineString* line)
{
    double best = INFINITY;
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        best = std::min(best, Point::Distance(p, line->getPoint(i), true));
    return best;
}

} // namespace

TEST(LineSegmentsNearPointTest, NearestSegmentForEveryReachingRadius)
{
    // Three sides of a square, open on the left: segment 0 is the bottom, 1 the right side and 2
    // the top.
    LinePtr line = makeLine({Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10)});
    // The distance is kept squared, and the foot is the nearest point of the segment. The flag is
    // false when the perpendicular from the query misses the segment, so that the foot is one of
    // its ends.
    struct Case {
        Point query;
        std::uint64_t segment;
        double squared;
        bool onSegment;
        Point foot;
    };
    // For (11, -1) the perpendicular to segment 1 would land at (10, -1), below its start, so the
    // foot is (10, 0) and the square is 1 + 1 = 2. For (-2, 11) the foot is the line's open end
    // (0, 10), with 4 + 1 = 5; no segment follows there, so it stays with segment 2.
    const Case cases[] = {
        {Point(5, -3), 0, 9, true, Point(5, 0)},
        // Beyond the shared vertex of segments 0 and 1: the following one.
        {Point(11, -1), 1, 2, false, Point(10, 0)},
        {Point(10, 10), 2, 0, true, Point(10, 10)},
        {Point(13, 5), 1, 9, true, Point(10, 5)},
        {Point(5, 8), 2, 4, true, Point(5, 10)},
        {Point(-2, 11), 2, 5, false, Point(0, 10)},
    };
    // A second line in a shared index must not be found for this one.
    LinePtr other = makeLine({Point(5, -3), Point(5, 8)});
    CartoKernel::LineSegmentRTree* index = CartoKernel::LineSegmentRTree::create();
    index->insertLineString(other.get());
    index->insertLineString(line.get());
    for (const Case& c : cases) {
        // No limit, a radius that just touches the nearest segment, and one reaching the nearest
        // vertex. For (5, -3) the last two are 3 and about 5.83; for (10, 10) both are 0, so a
        // segment exactly at the radius has to count as reached.
        const double radii[] = {-1, std::sqrt(c.squared), nearestVertexDistance(c.query, line.get())};
        for (double radius : radii) {
            for (bool shared : {false, true}) {
                // The outputs start with values no case expects, and the flag with the opposite of
                // the expected one, so a result that is not written cannot pass.
                std::uint64_t segment = 99;
                double squared = -1;
                Point foot(-1, -1);
                bool onSegment = !c.onSegment;
                // The overload without an index must give the same answer as the one searching the
                // shared index. There the other line passes through the queries (5, -3) and (5, 8)
                // at distance 0 and would win if it were not left out.
                const bool found =
                    shared ? findLineSegmentsNearPoint(*index, c.query, line.get(), segment, squared, foot,
                                                       onSegment, radius)
                           : findLineSegmentsNearPoint(c.query, line.get(), segment, squared, foot, onSegment,
                                                       radius);
                ASSERT_TRUE(found) << c.query.getX() << " " << c.query.getY() << " radius " << radius;
                EXPECT_EQ(segment, c.segment) << c.query.getX() << " " << c.query.getY() << " radius " << radius;
                EXPECT_NEAR(squared, c.squared, 1e-12);
                EXPECT_EQ(onSegment, c.onSegment);
                EXPECT_NEAR(foot.getX(), c.foot.getX(), 1e-12);
                EXPECT_NEAR(foot.getY(), c.foot.getY(), 1e-12);
            }
        }
    }
    CartoKernel::LineSegmentRTree::destroy(index);

    // No segment box within reach, or no line: nothing.
    std::uint64_t segment = 0;
    double squared = 0;
    Point foot;
    bool onSegment = false;
    // The point (5, 3) lies inside the square, 3 away from the bottom, and a radius of 0 touches
    // no segment box. In the next call the distance of 3 is just beyond 2.5, and in the last one a
    // missing line gives false even without a limit.
    EXPECT_FALSE(findLineSegmentsNearPoint(Point(5, 3), line.get(), segment, squared, foot, onSegment, 0));
    EXPECT_FALSE(findLineSegmentsNearPoint(Point(5, -3), line.get(), segment, squared, foot, onSegment, 2.5));
    EXPECT_FALSE(findLineSegmentsNearPoint(Point(5, -3), nullptr, segment, squared, foot, onSegment, -1));
}
