// Replacing right-angle staircases by one straight edge.

#include <SpatialCalc/LineStringRepairClass.h>

#include "RepairFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace Vel {
namespace SpatialCalcTest {
namespace {

struct StepCase {
    const char* name;
    double ratioLimit;
    Points input;
    Points expected;
};

class StepCaseTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepCaseTest, OutlineBecomesTheExpectedOne)
{
    const StepCase& c = GetParam();
    Repair repair;
    repair.rightAngleLimit = 1.5707963;
    repair.ratioRightAngle = c.ratioLimit;
    Owned<Geometries::LineString> owned = shape(true, c.input);
    Geometries::LineString* line = owned.get();
    EXPECT_TRUE(repair.DealRightAngleStep(line));
    EXPECT_EQ(owned.get(), line);
    EXPECT_TRUE(nearPoints(line->getPoints(), c.expected, 0));
}

// Counter-clockwise outlines whose top right corner is a staircase of unit
// steps, of steps 1 wide and 2 high, and a square wave of unit teeth.
const Points kUnitStairs =
    points({{0, 0}, {10, 0}, {10, 1}, {9, 1}, {9, 2}, {8, 2}, {8, 3}, {7, 3}, {7, 4}, {0, 4}, {0, 0}});
const Points kTallStairs =
    points({{0, 0}, {20, 0}, {20, 1}, {19, 1}, {19, 3}, {18, 3}, {18, 5}, {17, 5}, {17, 7}, {0, 7}, {0, 0}});
const Points kSquareWave = points(
    {{0, 0}, {10, 0}, {10, 1}, {9, 1}, {9, 2}, {8, 2}, {8, 1}, {7, 1}, {7, 2}, {6, 2}, {6, 1}, {5, 1}, {5, 2}, {0, 2},
     {0, 0}});

INSTANTIATE_TEST_SUITE_P(
    Cases, StepCaseTest,
    ::testing::Values(
        // The corner before the run, (10, 0), has the convexity of the run's
        // first corner, so the new edge starts at (10, 1) and ends at (7, 4).
        StepCase{"unit_stairs", 1.5, kUnitStairs, points({{0, 0}, {10, 0}, {10, 1}, {7, 4}, {0, 4}, {0, 0}})},
        StepCase{"tall_stairs_ratio_too_small", 1.5, kTallStairs, kTallStairs},
        StepCase{"tall_stairs_ratio_large_enough", 2.5, kTallStairs,
                 points({{0, 0}, {20, 0}, {20, 1}, {17, 7}, {0, 7}, {0, 0}})},
        // Neighbouring convex (or concave) corners never form a run.
        StepCase{"square_wave", 1.5, kSquareWave, kSquareWave}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(RightAngleStepsTest, ShortLinesAndSwitchedOffFieldsGiveFalse)
{
    struct Case {
        double angle;
        double ratio;
        Points input;
    };
    const Points five = points({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}});
    for (const Case& c : {Case{1.5707963, 1.5, five}, Case{0, 1.5, kUnitStairs}, Case{1.5707963, 0, kUnitStairs}}) {
        Repair repair;
        repair.rightAngleLimit = c.angle;
        repair.ratioRightAngle = c.ratio;
        Owned<Geometries::LineString> owned = shape(false, c.input);
        Geometries::LineString* line = owned.get();
        EXPECT_FALSE(repair.DealRightAngleStep(line));
        EXPECT_TRUE(nearPoints(line->getPoints(), c.input, 0));
    }
    Repair repair;
    repair.rightAngleLimit = 1.5707963;
    repair.ratioRightAngle = 1.5;
    Geometries::LineString* none = nullptr;
    EXPECT_FALSE(repair.DealRightAngleStep(none));
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
