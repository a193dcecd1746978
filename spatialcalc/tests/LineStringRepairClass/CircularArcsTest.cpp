// Replacing arc-like runs: a half circle becomes a rectangle, a flat arc its
// chord (or chord and middle vertex on a short line), a full circle stays.

#include <SpatialCalc/LineStringRepairClass.h>

#include "RepairFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace SpatialCalcTest {
namespace {

constexpr double kPi = 3.141592653589793;

Repair arcRepair()
{
    Repair repair;
    repair.arcAngleLimit = 2.5;
    repair.ratio = 2;
    repair.difference = 0.2;
    return repair;
}

Points apply(const Repair& repair, bool ring, const Points& input, bool expectedResult = true)
{
    Owned<Geometries::LineString> owned = shape(ring, input);
    Geometries::LineString* line = owned.get();
    EXPECT_EQ(expectedResult, repair.DealCircularArcChazhi(line));
    EXPECT_EQ(owned.get(), line);
    return line->getPoints();
}

TEST(CircularArcsTest, HalfCircleBumpBecomesARectangle)
{
    // A half circle of radius 10 on the diameter (30, 10) - (10, 10) of the
    // top edge of a 40 x 10 rectangle, drawn with 12 equal segments.
    Points input = points({{0, 0}, {40, 0}, {40, 10}, {30, 10}});
    for (int j = 1; j < 12; ++j)
        input.push_back(Point(20 + 10 * std::cos(j * kPi / 12), 10 + 10 * std::sin(j * kPi / 12)));
    for (const Point& p : points({{10, 10}, {0, 10}, {0, 0}}))
        input.push_back(p);
    EXPECT_TRUE(nearPoints(apply(arcRepair(), true, input),
                           points({{0, 0}, {40, 0}, {40, 10}, {30, 10}, {30, 20}, {10, 20}, {10, 10}, {0, 10}, {0, 0}}),
                           1e-9));
}

TEST(CircularArcsTest, RingThatIsOneCircleStays)
{
    Points circle;
    for (int j = 0; j < 36; ++j)
        circle.push_back(Point(10 * std::cos(j * kPi / 18), 10 * std::sin(j * kPi / 18)));
    circle.push_back(circle.front());
    EXPECT_TRUE(nearPoints(apply(arcRepair(), true, circle), circle, 0));
}

// Right-angle stairs of the given number of points ending at (x, -10) and
// leading away from it towards -x (away < 0) or +x.
Points stairs(double x, int count, int away)
{
    Points out;
    double px = x, py = -10;
    for (int k = 0; k < count; ++k) {
        out.push_back(Point(px, py));
        if (k % 2 == 0)
            px += away * 10;
        else
            py -= 10;
    }
    return out;
}

TEST(CircularArcsTest, FlatArcBecomesItsChordOnALongLine)
{
    // A flat arc (bulge 5 over a chord of 60) of 6 segments from (0, 0) to
    // (60, 0), between right-angle stairs; its run holds the 5 inner vertices.
    const double radius = 92.5;
    const double half = std::asin(30 / radius);
    Points arc;
    for (int j = 0; j <= 6; ++j) {
        const double t = -half + j * half / 3;
        arc.push_back(Point(30 + radius * std::sin(t), 5 - radius + radius * std::cos(t)));
    }
    struct Case {
        int stairPoints;
        bool keepsMiddle; // the run holds more than a third of the points
    };
    for (const Case c : {Case{4, false}, Case{2, true}}) {
        Points input;
        const Points before = stairs(0, c.stairPoints, -1);
        for (std::size_t k = before.size(); k-- > 0;)
            input.push_back(before[k]);
        for (const Point& p : arc)
            input.push_back(p);
        for (const Point& p : stairs(60, c.stairPoints, 1))
            input.push_back(p);
        Points expected;
        for (std::size_t k = 0; k < input.size(); ++k) {
            const std::size_t first = before.size();
            const bool inner = k > first && k < first + 6;
            if (!inner || (c.keepsMiddle && k == first + 3))
                expected.push_back(input[k]);
        }
        EXPECT_TRUE(nearPoints(apply(arcRepair(), false, input), expected, 0)) << c.stairPoints;
        if (c.keepsMiddle) {
            EXPECT_NEAR(5, expected[before.size() + 1].getY(), 1e-9);
        }
    }
}

TEST(CircularArcsTest, ShortLinesAndSwitchedOffFieldsGiveFalse)
{
    const Points arc = points({{0, 0}, {10, 1}, {20, 1.5}, {30, 1}, {40, 0}});
    for (double Repair::*field : {&Repair::arcAngleLimit, &Repair::ratio, &Repair::difference}) {
        Repair repair = arcRepair();
        repair.*field = 0;
        EXPECT_TRUE(nearPoints(apply(repair, false, arc, false), arc, 0));
    }
    const Points two = points({{0, 0}, {10, 0}});
    EXPECT_TRUE(nearPoints(apply(arcRepair(), false, two, false), two, 0));
    Geometries::LineString* none = nullptr;
    EXPECT_FALSE(arcRepair().DealCircularArcChazhi(none));
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
