// The U and V bend passes: which shapes go, with which limits, and how a
// hole swaps the sunken and convex limits.

#include <SpatialCalc/LineStringRepairClass.h>

#include "RepairFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Vel {
namespace SpatialCalcTest {
namespace {

typedef void (Repair::*Pass)(Geometries::LineString*&, bool) const;

const Pass kPasses[] = {&Repair::DealUSunken, &Repair::DealVSunken, &Repair::DealUConvax, &Repair::DealVConvax};

// A counter-clockwise square of side 10 whose corner (10, 10) is pulled out
// into the spike (10, 8), (11, 11), (8, 10); scaled by s.
Points spikedSquare(double s)
{
    return points({{0, 0}, {10 * s, 0}, {10 * s, 8 * s}, {11 * s, 11 * s}, {8 * s, 10 * s}, {0, 10 * s}, {0, 0}});
}

Points square(double s) { return points({{0, 0}, {10 * s, 0}, {10 * s, 10 * s}, {0, 10 * s}, {0, 0}}); }

// A counter-clockwise square of side 10 with a 1 x 3 notch in its bottom.
const Points kNotched = points({{0, 0}, {4, 0}, {4, 3}, {5, 3}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});

Points run(const Repair& repair, Pass pass, bool ring, const Points& input, bool isInnerRing)
{
    Owned<Geometries::LineString> owned = shape(ring, input);
    Geometries::LineString* line = owned.get();
    (repair.*pass)(line, isInnerRing);
    EXPECT_EQ(owned.get(), line);
    EXPECT_EQ(ring ? Geometries::GeometryType_LinearRing : Geometries::GeometryType_LineString,
              line->getGeometryType());
    return line->getPoints();
}

TEST(BendPassesTest, DefaultsSwitchEveryPassOffAndSkipTheCleanUp)
{
    // The spike would go in a clean-up; the passes do not even run that.
    const Points spiky = points({{0, 0}, {10, 0}, {10, 5}, {1010, 5}, {10, 6}, {10, 10}, {0, 10}, {0, 0}});
    const Repair repair;
    for (const Pass pass : kPasses)
        for (bool inner : {false, true}) {
            EXPECT_TRUE(nearPoints(run(repair, pass, true, spiky, inner), spiky));
            EXPECT_TRUE(nearPoints(run(repair, pass, true, kNotched, inner), kNotched));
        }
}

struct BendCase {
    const char* name;
    Pass pass;
    Points input;
    bool isInnerRing;
    std::function<void(Repair&)> set;
    Points expected;
};

class BendCaseTest : public ::testing::TestWithParam<BendCase> {};

TEST_P(BendCaseTest, RingBecomesTheExpectedOne)
{
    const BendCase& c = GetParam();
    Repair repair;
    repair.smoothAngleLimit = 0.001;
    c.set(repair);
    EXPECT_TRUE(nearPoints(run(repair, c.pass, true, c.input, c.isInnerRing), c.expected));
}

// The spike's apex moves to where its neighbouring edges cross (removing
// area 2 at scale 1), and the clean-up then drops the two vertices left on
// straight edges. At scale 0.1 the new point lies 0.2 from its neighbours.
const Points kChamfered = points({{0, 0}, {1, 0}, {1, 0.8}, {0.8, 1}, {0, 1}, {0, 0}});

INSTANTIATE_TEST_SUITE_P(
    Cases, BendCaseTest,
    ::testing::Values(
        BendCase{"v_spike_restores_square", &Repair::DealVConvax, spikedSquare(1), false,
                 [](Repair& r) { r.vConvaxLimitArea = 3; }, square(1)},
        BendCase{"v_spike_of_area_at_limit_stays", &Repair::DealVConvax, spikedSquare(1), false,
                 [](Repair& r) { r.vConvaxLimitArea = 2; }, spikedSquare(1)},
        BendCase{"v_spike_percent_limit", &Repair::DealVConvax, spikedSquare(1), false,
                 [](Repair& r) {
                     r.vConvaxLimitArea = 3;
                     r.vConvaxLimitAreaPercent = 0.01; // 2 of 102
                 },
                 spikedSquare(1)},
        // A negative near distance means no near test: the new point stays
        // however near it lies to its neighbours.
        BendCase{"small_v_keeps_new_point_without_near_limit", &Repair::DealVConvax, spikedSquare(0.1), false,
                 [](Repair& r) { r.vConvaxLimitArea = 0.03; }, square(0.1)},
        BendCase{"small_v_new_point_within_near_limit_dropped", &Repair::DealVConvax, spikedSquare(0.1), false,
                 [](Repair& r) {
                     r.vConvaxLimitArea = 0.03;
                     r.nearPointDistanceLimit = 0.25;
                 },
                 kChamfered},
        BendCase{"u_notch_straightened", &Repair::DealUSunken, kNotched, false,
                 [](Repair& r) { r.uSunkunLimitArea = 3.5; }, square(1)},
        BendCase{"u_notch_of_area_at_limit_stays", &Repair::DealUSunken, kNotched, false,
                 [](Repair& r) { r.uSunkunLimitArea = 3; }, kNotched},
        BendCase{"u_notch_not_narrow_enough_stays", &Repair::DealUSunken, kNotched, false,
                 [](Repair& r) {
                     r.uSunkunLimitArea = 3.5;
                     r.uSunkunLimitNarrow = 5; // the notch's narrowness is 9 / 3 = 3
                 },
                 kNotched},
        BendCase{"u_notch_narrow_enough_goes", &Repair::DealUSunken, kNotched, false,
                 [](Repair& r) {
                     r.uSunkunLimitArea = 3.5;
                     r.uSunkunLimitNarrow = 2;
                 },
                 square(1)},
        BendCase{"u_notch_too_wide_stays", &Repair::DealUSunken, kNotched, false,
                 [](Repair& r) {
                     r.uSunkunLimitArea = 3.5;
                     r.uSunkunLimitMaxWidth = 0.5; // inner circle about 1 across
                 },
                 kNotched},
        BendCase{"u_notch_thin_enough_goes", &Repair::DealUSunken, kNotched, false,
                 [](Repair& r) {
                     r.uSunkunLimitArea = 3.5;
                     r.uSunkunLimitMaxWidth = 2;
                 },
                 square(1)},
        // In a hole the sunken pass takes the convex limits.
        BendCase{"hole_ignores_sunken_limits", &Repair::DealUSunken, kNotched, true,
                 [](Repair& r) { r.uSunkunLimitArea = 3.5; }, kNotched},
        BendCase{"hole_takes_convex_limits", &Repair::DealUSunken, kNotched, true,
                 [](Repair& r) { r.uConvaxLimitArea = 3.5; }, square(1)},
        // The notch's corners are no protrusion; the corner pairs beside it
        // would cut off 12 and 15.
        BendCase{"notch_is_no_protrusion", &Repair::DealUConvax, kNotched, false,
                 [](Repair& r) { r.uConvaxLimitArea = 10; }, kNotched}),
    [](const ::testing::TestParamInfo<BendCase>& info) { return std::string(info.param.name); });

TEST(BendPassesTest, OfTwoEqualShapesTheOneNearerTheEndGoes)
{
    // A dent of three concave vertices holds two U shapes of area 6 that
    // share the middle vertex; removing either leaves no other. Read in
    // either direction, the pair nearer the end of the list goes.
    Repair repair;
    repair.uSunkunLimitArea = 7;
    const Points forward =
        points({{0, 0}, {2, 0}, {3, 2}, {5, 3}, {7, 2}, {9, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    Points backward;
    for (std::size_t k = forward.size(); k-- > 0;)
        backward.push_back(forward[k]);
    EXPECT_TRUE(nearPoints(run(repair, &Repair::DealUSunken, true, forward, false),
                           points({{0, 0}, {2, 0}, {3, 2}, {9, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})));
    EXPECT_TRUE(nearPoints(run(repair, &Repair::DealUSunken, true, backward, false),
                           points({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {9, 0}, {7, 2}, {2, 0}, {0, 0}})));
}

TEST(BendPassesTest, OpenLineStopsAtTheFirstShapeAfterItsCleanUp)
{
    // The notch of an open line is a protrusion for the line's convention
    // (clockwise); it has positive area and so ends the pass, while the
    // straight vertex (2, 0) still goes in the clean-up.
    Repair repair;
    repair.smoothAngleLimit = 0.001;
    repair.uConvaxLimitArea = 100;
    const Points line = points({{0, 0}, {2, 0}, {4, 0}, {4, 3}, {5, 3}, {5, 0}, {10, 0}});
    EXPECT_TRUE(nearPoints(run(repair, &Repair::DealUConvax, false, line, false),
                           points({{0, 0}, {4, 0}, {4, 3}, {5, 3}, {5, 0}, {10, 0}})));
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
