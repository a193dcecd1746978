// The repair object's fields and life, the point clean-up and the full
// sequence on defaults.

#include <SpatialCalc/LineStringRepairClass.h>

#include <SpatialCalc/ConstValue.h>

#include "RepairFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using SpatialCalc::ConstValue;

// Pairs a member pointer with the value that field should hold on a fresh or reset object, so one
// loop can read or write every listed field through repair->*f.field.
struct FieldDefault {
    double Repair::*field;
    double value;
};

// Builds the table once, on the first call, and hands out the same vector afterwards. Row order
// matters to the first test, which numbers the fields by their position and later reads them back
// in the same order.
const std::vector<FieldDefault>& defaults()
{
    static const std::vector<FieldDefault> table = {
        {&Repair::nearPointDistanceLimit, -1},
        {&Repair::smoothAngleLimit, -1},
        {&Repair::smoothLengthLimit, ConstValue::MAXVALUE},
        {&Repair::smoothAreaLimit, ConstValue::MAXVALUE},
        {&Repair::vSunkunLimitAngle, ConstValue::PI},
        {&Repair::vSunkunLimitArea, -1},
        {&Repair::vSunkunLimitAreaPercent, ConstValue::MAXVALUE},
        {&Repair::uSunkunLimitAngle, ConstValue::PI},
        {&Repair::uSunkunLimitArea, -1},
        {&Repair::uSunkunLimitAreaPercent, ConstValue::MAXVALUE},
        {&Repair::uSunkunLimitNarrow, -1},
        {&Repair::uSunkunLimitMaxWidth, -1},
        {&Repair::vConvaxLimitAngle, ConstValue::PI},
        {&Repair::vConvaxLimitArea, -1},
        {&Repair::vConvaxLimitAreaPercent, ConstValue::MAXVALUE},
        {&Repair::uConvaxLimitAngle, ConstValue::PI},
        {&Repair::uConvaxLimitArea, -1},
        {&Repair::uConvaxLimitAreaPercent, ConstValue::MAXVALUE},
        {&Repair::uConvaxLimitNarrow, -1},
        {&Repair::uConvaxLimitMaxWidth, -1},
        {&Repair::acuteAngleLimit, -1},
        {&Repair::acuteCutLenLimit, -1},
        {&Repair::arcAngleLimit, -1},
        {&Repair::ratio, -1},
        {&Repair::difference, -1},
        {&Repair::rightAngleLimit, -1},
        {&Repair::ratioRightAngle, -1},
    };
    return table;
}

TEST(LineStringRepairClassTest, CreateResetAndAssignmentCoverAllFields)
{
    // Pins the row count, so a row dropped from the table fails here instead of quietly shrinking
    // the loops below.
    ASSERT_EQ(27u, defaults().size());
    Repair* repair = Repair::Create();
    ASSERT_NE(nullptr, repair);
    for (const FieldDefault& f : defaults())
        EXPECT_EQ(f.value, repair->*f.field);
    // Gives each field its own number, from 1 for nearPointDistanceLimit to 27 for
    // ratioRightAngle. An assignment that skips a field or swaps two of them then shows up as a
    // wrong number in the copy.
    double value = 1;
    for (const FieldDefault& f : defaults())
        repair->*f.field = value++;
    // Declared first and assigned on its own line so that operator= runs; writing Repair copy =
    // *repair would call the copy constructor instead.
    Repair copy;
    copy = *repair;
    // Reset comes after the assignment, so the loop below checks two things at once: the source is
    // back at its defaults and the copy still holds 1 to 27.
    repair->Reset();
    value = 1;
    for (const FieldDefault& f : defaults()) {
        EXPECT_EQ(f.value, repair->*f.field);
        EXPECT_EQ(value++, copy.*f.field);
    }
    Repair::Destroy(repair);
    EXPECT_EQ(nullptr, repair);
    Repair::Destroy(repair); // null does nothing
    EXPECT_EQ(nullptr, repair);
}

TEST(LineStringRepairClassTest, EveryPassAcceptsANullLine)
{
    Repair repair;
    // The fields are given working values because a pass can return early when its limit is unset,
    // and then the null line would not be what was tested.
    repair.smoothAngleLimit = 0.1;
    repair.uSunkunLimitArea = repair.uConvaxLimitArea = repair.vSunkunLimitArea = repair.vConvaxLimitArea = 10;
    repair.acuteAngleLimit = repair.acuteCutLenLimit = 1;
    repair.arcAngleLimit = 2.5;
    repair.ratio = 2;
    repair.difference = 0.2;
    repair.rightAngleLimit = ConstValue::PI / 2;
    repair.ratioRightAngle = 1.5;
    Geometries::LineString* line = nullptr;
    repair.PreDealLineString(line);
    repair.DealUSunken(line, false);
    repair.DealVSunken(line, true);
    repair.DealUConvax(line, false);
    repair.DealVConvax(line, true);
    EXPECT_FALSE(repair.DealAcute(line));
    EXPECT_FALSE(repair.DealCircularArcChazhi(line));
    EXPECT_FALSE(repair.DealRightAngleStep(line));
    // Unlike the three single passes above, which report false for a null line, the full sequence
    // reports true.
    EXPECT_TRUE(repair.DealAll(line, false));
    // The same variable went through every call, so this also shows that none of them put a new
    // line into it.
    EXPECT_EQ(nullptr, line);
}

// A spike of the given length leaving (10, 5) along +x and coming back to
// the right edge of a counter-clockwise square of side 10 a thousandth of
// its length further up: it turns back by PI - 0.001.
Points squareWithSpike(double length)
{
    // For length 1000 the tip is (1010, 5) and the way back ends at (10, 6); for 0.01 they are
    // (10.01, 5) and (10, 5.00001). The angle at the tip is the same at both sizes. Once the tip
    // is gone, its two foot points lie straight on the right edge, so they disappear only if
    // smoothing is on.
    return points({{0, 0}, {10, 0}, {10, 5}, {10 + length, 5}, {10, 5 + length / 1000}, {10, 10}, {0, 10}, {0, 0}});
}

// One input with the two limits the clean-up test sets; -1 in near or smoothAngle leaves that
// field at its default.
struct CleanCase {
    const char* name;
    bool ring;
    Points input;
    double near;
    double smoothAngle;
    Points expected;
};

class CleanUpTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanUpTest, PreDealGivesTheExpectedPoints)
{
    const CleanCase& c = GetParam();
    Repair repair;
    repair.nearPointDistanceLimit = c.near;
    repair.smoothAngleLimit = c.smoothAngle;
    Owned<Geometries::LineString> owned = shape(c.ring, c.input);
    Geometries::LineString* line = owned.get();
    repair.PreDealLineString(line);
    // The fixture still owns the original object, so the pass must edit it in place. This is an
    // ASSERT because the checks below read through the pointer.
    ASSERT_EQ(owned.get(), line);
    EXPECT_EQ(c.ring ? Geometries::GeometryType_LinearRing : Geometries::GeometryType_LineString,
              line->getGeometryType());
    // The default tolerance of 1e-9 is absolute and stays well below the smallest expected
    // coordinate, 0.00004 in the tiny bend case.
    EXPECT_TRUE(nearPoints(line->getPoints(), c.expected));
}

const Points kSquare = points({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});

// Deflection atan(0.04) = 0.04 and atan(0.06) = 0.06 at (s, 0), at any scale s.
Points bentAt(double s, double slope) { return points({{0, 0}, {s, 0}, {2 * s, slope * s}, {2 * s, 5 * s}}); }

// Two cases show the difference between lines and rings. The open line {0, 0.3, 0.6} with near
// distance 1 loses its middle point but keeps its ends, although they are only 0.6 apart. The flat
// ring 0, 10, 20, 0 has no three corners left and ends with no points at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanUpTest,
    ::testing::Values(
        CleanCase{"unclosed_ring_is_closed", true, points({{0, 0}, {10, 0}, {0, 10}}), -1, 0.05,
                  points({{0, 0}, {10, 0}, {0, 10}, {0, 0}})},
        CleanCase{"smooth_vertex_goes_tiny", false, bentAt(0.001, 0.04), -1, 0.05,
                  points({{0, 0}, {0.002, 0.00004}, {0.002, 0.005}})},
        CleanCase{"smooth_vertex_goes_huge", false, bentAt(1000, 0.04), -1, 0.05,
                  points({{0, 0}, {2000, 40}, {2000, 5000}})},
        CleanCase{"less_smooth_vertex_stays", false, bentAt(1000, 0.06), -1, 0.05, bentAt(1000, 0.06)},
        CleanCase{"long_spike_goes", true, squareWithSpike(1000), -1, 0.05, kSquare},
        CleanCase{"short_spike_goes", true, squareWithSpike(0.01), -1, 0.05, kSquare},
        // Turning back by 2.84: no spike, and no smooth corner either.
        CleanCase{"sharp_turn_stays", false, points({{0, 0}, {10, 0}, {0, 3.093362496}}), -1, 0.05,
                  points({{0, 0}, {10, 0}, {0, 3.093362496}})},
        // Repeated near-point removal keeps both ends and must stop there.
        CleanCase{"near_points_leave_the_ends", false, points({{0, 0}, {0.3, 0}, {0.6, 0}}), 1, -1,
                  points({{0, 0}, {0.6, 0}})},
        CleanCase{"two_point_line_kept", false, points({{0, 0}, {0.5, 0}}), 1, 0.05, points({{0, 0}, {0.5, 0}})},
        CleanCase{"closed_line_of_near_points_keeps_its_ends", false, points({{0, 0}, {0.3, 0}, {0, 0}}), 1, -1,
                  points({{0, 0}, {0, 0}})},
        CleanCase{"ring_of_two_points_left_is_emptied", true, points({{0, 0}, {10, 0}, {20, 0}, {0, 0}}), -1, 0.05,
                  Points()},
        // Defaults: only spikes go; straight vertices stay.
        CleanCase{"defaults_remove_only_spikes", true,
                  points({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {1010, 5}, {10, 6}, {10, 10}, {0, 10}, {0, 0}}), -1, -1,
                  points({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 6}, {10, 10}, {0, 10}, {0, 0}})}),
    [](const ::testing::TestParamInfo<CleanCase>& info) { return std::string(info.param.name); });

TEST(LineStringRepairClassTest, DefaultSequenceRemovesOnlySpikes)
{
    // With every field at its default the full sequence is the spike removal
    // alone; neither lines nor rings are emptied.
    const Points road = points({{0, 0}, {5, 0.01}, {10, 0}, {10, 8}, {10.001, 0}, {20, 0}});
    // Only (10, 8) goes: the path climbs 8 and returns 0.001 to the side, almost a full reversal.
    // The slight bend at (5, 0.01) stays, and so do (10, 0) and (10.001, 0), although they are
    // 0.001 apart.
    const Points roadWithoutSpike = points({{0, 0}, {5, 0.01}, {10, 0}, {10.001, 0}, {20, 0}});
    Repair repair;
    for (bool ring : {false, true}) {
        const Points input = ring ? squareWithSpike(100) : road;
        Owned<Geometries::LineString> owned = shape(ring, input);
        Geometries::LineString* line = owned.get();
        EXPECT_TRUE(repair.DealAll(line, false));
        // The ring keeps the spike's foot points (10, 5) and (10, 5.1), because with default
        // fields nothing removes straight vertices.
        EXPECT_TRUE(nearPoints(line->getPoints(), ring ? points({{0, 0}, {10, 0}, {10, 5}, {10, 5.1}, {10, 10},
                                                                   {0, 10}, {0, 0}})
                                                        : roadWithoutSpike))
            << (ring ? "ring" : "line");
    }
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
