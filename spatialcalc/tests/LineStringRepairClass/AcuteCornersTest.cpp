// Cutting acute corners: two cut points, one moved tip or a removed tip,
// on open lines and at a ring's first vertex.

#include <SpatialCalc/LineStringRepairClass.h>

#include <SpatialCalc/GeoSpatialCaculation.h>

#include "RepairFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Vel {
namespace SpatialCalcTest {
namespace {

// A point r from the tip (0, 0) on the leg at angle +half (side 1) or
// -half (side -1) from the x axis.
Point onLeg(double r, int side, double half)
{
    return Point(r * std::cos(half), side * r * std::sin(half));
}

// An open line prev, tip, next with the tip angle 2 half.
Points tip(double prevLeg, double nextLeg, double half)
{
    return pointsOf({onLeg(prevLeg, -1, half), Point(0, 0), onLeg(nextLeg, 1, half)});
}

struct AcuteCase {
    const char* name;
    double prevLeg;
    double nextLeg;
    Points expected;
};

class AcuteCaseTest : public ::testing::TestWithParam<AcuteCase> {};

const double kHalf = 0.25;
const double kCutReach = 1 / std::sin(kHalf); // a cut of 2 across a tip of 0.5

TEST_P(AcuteCaseTest, TipIsCut)
{
    const AcuteCase& c = GetParam();
    Repair repair;
    repair.acuteAngleLimit = 1.0;
    repair.acuteCutLenLimit = 2;
    Owned<Geometries::LineString> owned = shape(false, tip(c.prevLeg, c.nextLeg, kHalf));
    Geometries::LineString* line = owned.get();
    EXPECT_TRUE(repair.DealAcute(line));
    EXPECT_TRUE(nearPoints(line->getPoints(), c.expected, 1e-6));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcuteCaseTest,
    ::testing::Values(
        AcuteCase{"equal_legs_two_cut_points", 10, 10,
                  pointsOf({onLeg(10, -1, kHalf), onLeg(kCutReach, -1, kHalf), onLeg(kCutReach, 1, kHalf),
                            onLeg(10, 1, kHalf)})},
        // The long leg is shortened to 3; that base (1.48) is within the cut
        // length, so the tip moves to the shortened leg's end.
        AcuteCase{"short_next_leg_moves_tip", 10, 3,
                  pointsOf({onLeg(10, -1, kHalf), onLeg(3, -1, kHalf), onLeg(3, 1, kHalf)})},
        AcuteCase{"short_prev_leg_moves_tip", 3, 10,
                  pointsOf({onLeg(3, -1, kHalf), onLeg(3, 1, kHalf), onLeg(10, 1, kHalf)})},
        AcuteCase{"near_neighbours_remove_tip", 1, 1, pointsOf({onLeg(1, -1, kHalf), onLeg(1, 1, kHalf)})}),
    [](const ::testing::TestParamInfo<AcuteCase>& info) { return std::string(info.param.name); });

TEST(AcuteCornersTest, CutCrossesTheTipAtTheCutLength)
{
    Repair repair;
    repair.acuteAngleLimit = 1.0;
    repair.acuteCutLenLimit = 2;
    Owned<Geometries::LineString> owned = shape(false, tip(10, 10, kHalf));
    Geometries::LineString* line = owned.get();
    ASSERT_TRUE(repair.DealAcute(line));
    ASSERT_EQ(4u, line->getPointsCount());
    EXPECT_NEAR(2.0, std::hypot(line->getPoint(1).getX() - line->getPoint(2).getX(),
                                line->getPoint(1).getY() - line->getPoint(2).getY()),
                1e-8);
}

TEST(AcuteCornersTest, AngleAtTheLimitAndSwitchedOffPassesChangeNothing)
{
    const Points input = tip(10, 10, kHalf);
    const double angle = SpatialCalc::GeoSpatialCaculation::LinesAngle(input[1], input[2], input[0]);
    struct Off {
        double angleLimit;
        double cut;
        bool twoPoints;
    };
    for (const Off& c : {Off{angle, 2, false}, Off{0, 2, false}, Off{1.0, 0, false}, Off{1.0, 2, true}}) {
        Repair repair;
        repair.acuteAngleLimit = c.angleLimit;
        repair.acuteCutLenLimit = c.cut;
        const Points p = c.twoPoints ? points({{0, 0}, {10, 0}}) : input;
        Owned<Geometries::LineString> owned = shape(false, p);
        Geometries::LineString* line = owned.get();
        EXPECT_FALSE(repair.DealAcute(line)) << c.angleLimit << " " << c.cut;
        EXPECT_TRUE(nearPoints(line->getPoints(), p));
    }
    Repair repair;
    repair.acuteAngleLimit = 1.0;
    repair.acuteCutLenLimit = 2;
    Geometries::LineString* none = nullptr;
    EXPECT_FALSE(repair.DealAcute(none));
}

TEST(AcuteCornersTest, RingFirstVertexIsCutAndTheRingStaysClosed)
{
    // The triangle's other corners (1.32 rad) are not acute.
    Repair repair;
    repair.acuteAngleLimit = 1.0;
    repair.acuteCutLenLimit = 2;
    const Point next = onLeg(10, 1, kHalf);
    const Point prev = onLeg(10, -1, kHalf);
    Owned<Geometries::LineString> owned = shape(true, pointsOf({Point(0, 0), next, prev, Point(0, 0)}));
    Geometries::LineString* line = owned.get();
    EXPECT_TRUE(repair.DealAcute(line));
    EXPECT_EQ(Geometries::GeometryType_LinearRing, line->getGeometryType());
    const Point cutPrev = onLeg(kCutReach, -1, kHalf);
    EXPECT_TRUE(nearPoints(line->getPoints(), pointsOf({cutPrev, onLeg(kCutReach, 1, kHalf), next, prev, cutPrev}),
                           1e-6));
    EXPECT_TRUE(line->getStart() == line->getEnd());
}

// A sliver triangle whose tip the cut would erase (its legs end nearer than
// the cut length): the ring would be left two corners and no area, so it
// stays as it was, and an open line of the same points loses its tip.
TEST(AcuteCornersTest, ACutThatWouldLeaveARingTwoCornersLeavesItAlone)
{
    Repair repair;
    repair.acuteAngleLimit = 1.0;
    repair.acuteCutLenLimit = 2;
    const Points sliver = pointsOf({Point(0, 0), Point(10, 0), Point(0, 0.5), Point(0, 0)});
    Owned<Geometries::LineString> ring = shape(true, sliver);
    Geometries::LineString* line = ring.get();
    EXPECT_FALSE(repair.DealAcute(line));
    EXPECT_TRUE(nearPoints(line->getPoints(), sliver, 0));
    Owned<Geometries::LineString> open = shape(false, sliver);
    line = open.get();
    EXPECT_TRUE(repair.DealAcute(line));
    EXPECT_LT(line->getPointsCount(), sliver.size());
}

TEST(AcuteCornersTest, SecondCallFindsOnlyCornersTheCutsMade)
{
    // The cut points have the angle (PI + tip) / 2: 1.82 for a tip of 0.5,
    // 1.62 for a tip of 0.1, acute against a limit of 1.7.
    struct Case {
        double half;
        double limit;
        double legs;
        bool again;
    };
    for (const Case c : {Case{0.25, 1.0, 10, false}, Case{0.05, 1.7, 100, true}}) {
        Repair repair;
        repair.acuteAngleLimit = c.limit;
        repair.acuteCutLenLimit = 2;
        Owned<Geometries::LineString> owned = shape(false, tip(c.legs, c.legs, c.half));
        Geometries::LineString* line = owned.get();
        EXPECT_TRUE(repair.DealAcute(line));
        EXPECT_EQ(c.again, repair.DealAcute(line)) << c.half;
    }
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
