// The nearest vertex, segment and point of a line, with the tie rule at a
// shared vertex and the search radius.

#include <RefineKernel/LineShape/NearestPointOnLine.h>

#include "LineShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using LineShapeTest::lineOf;

// Segments 0: (0,0)-(10,0), 1: up to (10,10), 2: to (20,10), 3: up to (20,20).
const LineShapeTest::XYList kNearestStairs = {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}};

struct NearestCase {
    const char* name;
    Point query;
    // A negative value means no limit.
    double radius;
    bool found;
    std::uint64_t pointSegment;   // cacNearestPointOnLine
    std::uint64_t nearestSegment; // cacNearestSegment: the lower of a tie
    double squared;
    Point foot;
    // False when the foot is a vertex of the line, whether shared by two segments or at its end.
    bool interior;
};

TEST(NearestPointOnLine, FindsSegmentFootAndDistanceByTable)
{
    // From (8, 12) the nearest point is the vertex (10, 10), at 2 * 2 + 2 * 2 = 8 squared.
    // Segments 1 and 2 tie there: cacNearestPointOnLine reports 2 and cacNearestSegment reports 1.
    // In the last row segment 0 is 1 away, inside the radius 1.5, while segment 1 is 5 away.
    const NearestCase cases[] = {
        {"middle of segment 2", Point(15, 12), -1, true, 2, 2, 4, Point(15, 10), true},
        {"vertex shared by segments 1 and 2", Point(8, 12), -1, true, 2, 1, 8, Point(10, 10), false},
        {"far beyond the last vertex", Point(100, 100), -1, true, 3, 3, 2 * 80 * 80, Point(20, 20), false},
        {"radius 0.001 far from the line", Point(5, 5), 0.001, false, 0, 0, 0, Point(), false},
        {"radius reaching segment 0 only", Point(5, 1), 1.5, true, 0, 0, 1, Point(5, 0), true},
    };
    auto line = lineOf(kNearestStairs);
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting values are ones that a found row would not give for segment, distance and
        // foot. A search that finds nothing must leave all four outputs as they were.
        std::uint64_t segment = 99;
        double squared = -7;
        Point foot(-7, -7);
        bool interior = true;
        ASSERT_EQ(c.found, cacNearestPointOnLine(c.query, line.get(), segment, squared, foot, interior, c.radius));
        if (!c.found) {
            EXPECT_EQ(99u, segment);
            EXPECT_EQ(-7, squared);
            EXPECT_EQ(Point(-7, -7), foot);
            EXPECT_TRUE(interior);
        } else {
            EXPECT_EQ(c.pointSegment, segment);
            EXPECT_NEAR(c.squared, squared, 1e-9);
            EXPECT_NEAR(c.foot.getX(), foot.getX(), 1e-12);
            EXPECT_NEAR(c.foot.getY(), foot.getY(), 1e-12);
            EXPECT_EQ(c.interior, interior);
        }
        // Set back, so that the second function is judged by its own output and not by what the
        // first one wrote.
        segment = 99;
        squared = -7;
        ASSERT_EQ(c.found, cacNearestSegment(c.query, line.get(), segment, squared, c.radius));
        EXPECT_EQ(c.found ? c.nearestSegment : 99u, segment);
        EXPECT_NEAR(c.found ? c.squared : -7, squared, 1e-9);
    }
}

TEST(NearestPointOnLine, NegativeRadiusAlwaysFindsASegment)
{
    // The third segment crosses the first, so the nearest segment can change abruptly between
    // close queries.
    auto line = lineOf({{0, 0}, {3, 7}, {-2, 9}, {5, -4}, {8, 8}});
    for (int i = 0; i < 200; ++i) {
        // The modulos vary the distance from the origin up to 36 in x and 22 in y. The queries
        // fall near and far from the line and are the same in each run.
        const Point query(std::cos(i * 0.7) * (i % 37), std::sin(i * 1.3) * (i % 23));
        std::uint64_t segment = 0;
        double squared = 0;
        Point foot;
        bool interior = false;
        ASSERT_TRUE(cacNearestPointOnLine(query, line.get(), segment, squared, foot, interior, -1)) << i;
        // Brute force over every segment gives the same distance.
        double best = std::numeric_limits<double>::infinity();
        const auto& v = line->getPoints();
        // Written as k + 1 < size() because size() - 1 would wrap for an empty list.
        for (std::size_t k = 0; k + 1 < v.size(); ++k) {
            double d = 0;
            Point f;
            projectPointToSegment(query, v[k], v[k + 1], f, d);
            best = std::fmin(best, d);
        }
        EXPECT_DOUBLE_EQ(best, squared) << i;
    }
}

TEST(NearestPointOnLine, SegmentCodesAndVertexDistances)
{
    double out = 0;
    Point foot;
    // Code 1 means the foot lies inside the segment, here (1, 0) at squared distance 4. Code 2
    // means an end is nearest: (-3, 4) is 9 + 16 = 25 from (0, 0).
    EXPECT_EQ(1, cacPointSegmentDistance(Point(1, 2), Point(0, 0), Point(4, 0), out));
    EXPECT_DOUBLE_EQ(4, out);
    EXPECT_EQ(2, projectPointToSegment(Point(-3, 4), Point(0, 0), Point(4, 0), foot, out));
    EXPECT_EQ(Point(0, 0), foot);
    EXPECT_DOUBLE_EQ(25, out);
    EXPECT_EQ(2, cacPointSegmentDistance(Point(7, 4), Point(0, 0), Point(4, 0), out));
    EXPECT_DOUBLE_EQ(25, out);
    // A steep segment (slope 10000) still gets the perpendicular foot.
    const Point steepEnd(0.001, 10);
    EXPECT_EQ(1, projectPointToSegment(Point(5, 5), Point(0, 0), steepEnd, foot, out));
    // The dot product of the vector from foot to query with the segment's direction is zero when
    // the two are perpendicular.
    EXPECT_NEAR(0, (5 - foot.getX()) * steepEnd.getX() + (5 - foot.getY()) * steepEnd.getY(), 1e-12);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Code 0 marks a projection that could not be computed; the distance is then -1, which no real
    // squared distance can be.
    EXPECT_EQ(0, projectPointToSegment(Point(nan, 1), Point(0, 0), Point(4, 0), foot, out));
    EXPECT_EQ(-1, out);

    auto empty = lineOf({});
    const auto none = cacVertexDistances(Point(1, 1), empty.get());
    // The index 0 is also a valid answer, so the distance of -1 is what tells an empty line apart.
    EXPECT_EQ(-1, none.first);
    EXPECT_EQ(0u, none.second);
    // Vertices 0 and 3 are both 5 away: the lower index wins.
    auto line = lineOf({{0, 0}, {5, 8}, {6, 9}, {10, 0}});
    const auto tie = cacVertexDistances(Point(5, 0), line.get());
    // This function returns the plain distance 5, not the squared 25 that the segment functions
    // would give.
    EXPECT_DOUBLE_EQ(5, tie.first);
    EXPECT_EQ(0u, tie.second);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
