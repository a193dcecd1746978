// The contour repair over small scenes: the facing pass within e, the
// direction pass within 3e, elevations compared exactly, rings left alone.

#include <RefineKernel/EntityRepair/ContourGeoRepair.h>

#include "EntityRepairTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RepairTest {
namespace ContourRepairTesting {
namespace {

// A contour line of layer 1; elevation NaN stands for "no entry".
struct ContourLine {
    Path path;
    double elevation;
};

// One scene and the links it must yield. An empty `links` means the repair must insert nothing, so
// these cases pin the refusals.
struct ContourRepairCase {
    std::string name;
    std::vector<ContourLine> lines;
    std::vector<Path> links;
};

// NaN is unequal to every value, itself included, so this marker can only be recognised with
// std::isnan, never with ==.
const double kNoContourElevation = std::nan("");

TEST(ContourGeoRepairTest, EndsOfOneElevationAreJoinedInTwoPasses)
{
    const double h = 100;
    // The distances are chosen against e = 5 and 3e = 15. Facing ends at (0,0) and (3,0) are 3
    // apart, so the first pass can take them; (0,0) and (10,3) are about 10.4 apart, which leaves
    // them to the second. In the nearest-end cases the end at (2,1.5) is 2.5 away and wins over
    // the one at 4, which lies straight ahead. The ring case puts a free end only 2 from the
    // ring's closing point, so distance alone cannot explain why no link appears.
    const std::vector<ContourRepairCase> cases = {
        {"facing ends within e", {{{{-50, 0}, {0, 0}}, h}, {{{3, 0}, {50, 0}}, h}}, {{{0, 0}, {3, 0}}}},
        {"ends pointing apart", {{{{10, 10}, {0, 0}}, h}, {{{13, 10}, {3, 0}}, h}}, {}},
        {"100.0 and 100.0000001", {{{{-50, 0}, {0, 0}}, 100.0}, {{{3, 0}, {50, 0}}, 100.0000001}}, {}},
        // An end without elevation and one with are partners from either
        // end: the nearer of two facing ends is taken even when it has none.
        {"the nearest facing end without elevation, from the end with one",
         {{{{-50, 0}, {0, 0}}, h}, {{{1.8, 50}, {1.8, 1.5}}, kNoContourElevation}, {{{50, 0}, {4, 0}}, h}},
         {{{0, 0}, {1.8, 1.5}}}},
        {"an end without elevation beside one with",
         {{{{-50, 0}, {0, 0}}, h}, {{{3, 0}, {50, 0}}, kNoContourElevation}},
         {{{0, 0}, {3, 0}}}},
        {"two elevations", {{{{-50, 0}, {0, 0}}, 100}, {{{3, 0}, {50, 0}}, 120}}, {}},
        {"both without elevation",
         {{{{-50, 0}, {0, 0}}, kNoContourElevation}, {{{3, 0}, {50, 0}}, kNoContourElevation}},
         {{{0, 0}, {3, 0}}}},
        {"the nearest facing end, not the one facing better",
         {{{{-50, 0}, {0, 0}}, h}, {{{2, 50}, {2, 1.5}}, h}, {{{50, 0}, {4, 0}}, h}},
         {{{0, 0}, {2, 1.5}}}},
        {"the two ends of one open contour close it",
         {{{{3, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 3}}, h}},
         {{{3, 0}, {0, 3}}}},
        {"a ring is neither linked nor a candidate",
         {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, h}, {{{-50, 0}, {-2, 0}}, h}},
         {}},
        {"second pass: one partner within 3e agreeing in direction",
         {{{{-50, 0}, {0, 0}}, h}, {{{28, 27}, {10, 3}}, h}},
         {{{0, 0}, {10, 3}}}},
        {"second pass: two qualifying partners leave every end open",
         {{{{-50, 0}, {0, 0}}, h}, {{{28, 27}, {10, 3}}, h}, {{{28, -27}, {10, -3}}, h}},
         {}},
        {"second pass: the partner's end turned 70 degrees away",
         {{{{-50, 0}, {0, 0}}, h}, {{{10 + 30 * std::cos(70 * M_PI / 180), 30 * std::sin(70 * M_PI / 180)}, {10, 0}}, h}},
         {}},
        {"second pass: the own end turned 70 degrees away",
         {{{{-10 * std::cos(70 * M_PI / 180), -10 * std::sin(70 * M_PI / 180)}, {0, 0}}, h}, {{{50, 0}, {10, 0}}, h}},
         {}},
        {"a junction end is no end: only nodes of one spoke are linked",
         {{{{-50, 0}, {0, 0}}, h}, {{{0, 0}, {0, 50}}, h}, {{{0, 0}, {0, -50}}, h}, {{{3, 0}, {50, 0}}, h}},
         {}},
    };
    for (const ContourRepairCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineScene scene;
        // Scene, map and repair are made anew for each case, so no link or elevation carries over
        // to the next.
        ContourGeoRepair::ElevationMap elevations;
        int id = 0;
        for (const ContourLine& line : c.lines) {
            scene.line(line.path, 1, ++id);
            // A NaN line gets no entry at all, so the repair meets a missing ID and never sees a
            // NaN value.
            if (!std::isnan(line.elevation))
                elevations[id] = line.elevation;
        }
        Algorithm::Topology* topology = scene.build();
        ContourGeoRepair* repair = ContourGeoRepair::create();
        repair->setTopology(topology);
        repair->setConnectDisEpsilon(5);
        // The elevation tables are indexed by layer ID. This empty one fills index 0, so that the
        // next call lands on index 1, the layer the lines were added with.
        repair->addElevationInfos({});
        repair->addElevationInfos(elevations);
        repair->process();
        EXPECT_TRUE(samePaths(c.links, repair->getInsertArcs()));
        EXPECT_TRUE(consistent(*topology));
        // The setting stays as set: a further run reaches as far.
        EXPECT_DOUBLE_EQ(repair->getConnectDisEpsilon(), 5);
        // Pairs with create(). The checks above are EXPECT, not ASSERT, so a failing case still
        // gets here and the loop goes on.
        ContourGeoRepair::destroy(repair);
    }
}

// Two separate gaps, at y = 0 and y = 40, each 3 wide and thus within the 5 set below, but with
// their lines on different layers.
TEST(ContourGeoRepairTest, LinksTakeTheLowerLayerAndRecordBothSources)
{
    LineScene scene;
    // Arguments after the path are layer, then ID. The line on the higher layer comes first and
    // has the lower ID, so neither order of adding nor smaller ID can pass for the layer rule.
    scene.line({{-50, 0}, {0, 0}}, 2, 7);
    scene.line({{3, 0}, {50, 0}}, 1, 9);
    // A layer ID beyond the table reads as no entry, as a missing ID does.
    scene.line({{-50, 40}, {0, 40}}, 5, 1);
    scene.line({{3, 40}, {50, 40}}, 1, 10);
    Algorithm::Topology* topology = scene.build();
    ContourGeoRepair repair;
    repair.setTopology(topology);
    repair.setConnectDisEpsilon(5);
    repair.setElevationInfos({{}, {{9, 250.0}, {10, 260.0}}, {{7, 250.0}}});
    repair.setContourInterval(10);
    repair.process();
    // Must be an ASSERT, as elements 0 and 1 are read below.
    ASSERT_EQ(repair.getInsertArcs().size(), 2u);
    // An end without elevation and an end with one are partners from
    // either side.
    EXPECT_TRUE(samePaths({{{0, 0}, {3, 0}}, {{0, 40}, {3, 40}}}, repair.getInsertArcs()));
    const Algorithm::TopoArc* link = repair.getInsertArcs()[0];
    const Algorithm::TopoArc* other = repair.getInsertArcs()[1];
    // The order of the inserted arcs and their direction are left open: whichever link has an end
    // at (0,0) becomes `link`.
    if (!near(link->getPoint(0), {0, 0}) && !near(link->getPoint(1), {0, 0}))
        std::swap(link, other);
    EXPECT_EQ(link->getLayerID(), 1);
    EXPECT_EQ(link->getID(), 9);
    const auto& infos = topology->getIntersectArcInfos();
    // Keys and sources are pairs of ID and layer, the reverse of the order in scene.line.
    const auto it = infos.find({9, 1});
    ASSERT_TRUE(it != infos.end());
    EXPECT_EQ(it->second.count({7, 2}), 1u);
    // Four lines have eight ends; two links use up four, leaving those at x = -50 and x = 50.
    EXPECT_EQ(danglingNodes(*topology), 4u);
    EXPECT_TRUE(consistent(*topology));

    // A copy takes over the settings but not the links of the finished run; reset() then clears
    // the elevations and keeps the topology.
    ContourGeoRepair copy(repair);
    EXPECT_TRUE(copy.getInsertArcs().empty());
    EXPECT_EQ(copy.getElevationInfos().size(), 3u);
    EXPECT_DOUBLE_EQ(copy.getContourInterval(), 10);
    copy.reset();
    EXPECT_TRUE(copy.getElevationInfos().empty());
    EXPECT_EQ(copy.getTopology(), topology);
}

} // namespace
} // namespace ContourRepairTesting
} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel
