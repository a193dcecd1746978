// The canal repair over small double-line scenes: bank to bank, U ends
// beside the next piece, open arcs closed, and the greedy pairing of lone
// ends.

#include <RefineKernel/EntityRepair/CanalGeoRepair.h>

#include "EntityRepairTestSupport.h"

#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RepairTest {
namespace CanalRepairTesting {
namespace {

// Runs CanalGeoRepair on scenes of a few lines and compares the arcs it inserts with the expected
// links. A scene collects the lines and builds the topology; the repair gets that topology and its
// tolerances, and process then adds links to it. The links are read from the repair while it still
// exists, and the topology is checked for consistency and remaining loose ends. A separate test
// feeds the lookup for arcs with two listed ends a hand-made map.
struct CanalRepairCase {
    std::string name;
    std::vector<Path> lines;
    double e;
    std::vector<Path> links;
};

TEST(CanalGeoRepairTest, GroupsAreLinkedByHowTheirEndsShareArcs)
{
    // With a connect distance of 5, banks 10 apart cannot reach across, while banks 4 apart can:
    // the diagonal from (0, 0) to (3, 4) is exactly 5. Being near is not enough. The ends (0, 0)
    // and (3, 2) of the open arc are about 3.6 apart, but the first points west, away from the
    // second. At a right angle the link bends at (3, 0), where the two lines cross, so it is 6
    // long although the ends are only about 4.24 apart.
    const std::vector<CanalRepairCase> cases = {
        {"banks 10 apart: two groups of two, bank to bank",
         {{{-50, 0}, {0, 0}}, {{-50, 10}, {0, 10}}, {{3, 0}, {50, 0}}, {{3, 10}, {50, 10}}},
         5,
         {{{0, 0}, {3, 0}}, {{0, 10}, {3, 10}}}},
        {"banks 4 apart: one group of four, bank to bank",
         {{{-50, 0}, {0, 0}}, {{-50, 4}, {0, 4}}, {{3, 0}, {50, 0}}, {{3, 4}, {50, 4}}},
         5,
         {{{0, 0}, {3, 0}}, {{0, 4}, {3, 4}}}},
        {"a U end beside the open end of the next piece",
         {{{0, 0}, {-20, 0}, {-20, 4}, {-2, 4}}, {{3, 0}, {50, 0}}, {{3, 4}, {50, 4}}},
         6,
         {{{0, 0}, {3, 0}}, {{-2, 4}, {3, 4}}}},
        {"an arc whose two ends point across each other is no U",
         {{{0, 0}, {-20, 0}, {-20, 10}, {-2, 10}, {-2, 4}}, {{3, 0}, {50, 0}}, {{3, 4}, {50, 4}}},
         6,
         {}},
        {"the two ends of an open arc facing each other close it",
         {{{3, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 3}}},
         5,
         {{{3, 0}, {0, 3}}}},
        {"the second end of an open arc behind the first",
         {{{0, 0}, {20, 0}, {20, -20}, {-20, -20}, {-20, 2}, {3, 2}}},
         5,
         {}},
        {"three lone ends: the facing pair on one line, the third open",
         {{{-50, 0}, {0, 0}}, {{50, 0}, {3, 0}}, {{1.5, -50}, {1.5, -3}}},
         5,
         {{{0, 0}, {3, 0}}}},
        {"two ends 30 degrees apart, not on one line",
         {{{-50, 0}, {0, 0}}, {{2 - 43.30127, -28}, {2, -3}}},
         5,
         {}},
        {"two ends at a right angle meet at the crossing of their lines",
         {{{-50, 0}, {0, 0}}, {{3, -50}, {3, -3}}},
         5,
         {{{0, 0}, {3, 0}, {3, -3}}}},
        {"two parallel ends side by side: no crossing, no link",
         {{{-50, 0}, {0, 0}}, {{-50, 3}, {0, 3}}},
         5,
         {}},
    };
    for (const CanalRepairCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineScene scene;
        for (const Path& line : c.lines)
            scene.line(line);
        Algorithm::Topology* topology = scene.build();
        // Taken before the run, so that cases without links can prove that the topology gained or
        // lost no arcs.
        const std::size_t arcsBefore = topology->getTopoArcsSize();
        CanalGeoRepair* repair = CanalGeoRepair::create();
        repair->setTopology(topology);
        repair->setConnectDisEpsilon(c.e);
        repair->setCollinearLineDisEpsilon(1);
        repair->process();
        // The inserted arcs must be read before destroy, which also sets the pointer to null.
        EXPECT_TRUE(samePaths(c.links, repair->getInsertArcs()));
        EXPECT_TRUE(consistent(*topology));
        if (c.links.empty()) {
            EXPECT_EQ(topology->getTopoArcsSize(), arcsBefore);
        }
        CanalGeoRepair::destroy(repair);
        EXPECT_EQ(repair, nullptr);
    }
}

TEST(CanalGeoRepairTest, LinksTakeTheLowerLayerAndCopiesStartEmpty)
{
    LineScene scene;
    // The line on the higher layer is added first, so taking layer and id from the first line
    // would give 3 and 31 instead of 2 and 21.
    scene.line({{-50, 0}, {0, 0}}, 3, 31);
    scene.line({{3, 0}, {50, 0}}, 2, 21);
    Algorithm::Topology* topology = scene.build();
    CanalGeoRepair repair;
    repair.setTopology(topology);
    repair.setConnectDisEpsilon(5);
    repair.setCollinearLineDisEpsilon(1);
    repair.setCollinearAngleEpsilon(0.2);
    repair.process();
    ASSERT_EQ(repair.getInsertArcs().size(), 1u);
    EXPECT_EQ(repair.getInsertArcs()[0]->getLayerID(), 2);
    EXPECT_EQ(repair.getInsertArcs()[0]->getID(), 21);
    // Of the four line ends, those at (0, 0) and (3, 0) are now joined; the outer ends at x = -50
    // and x = 50 stay loose.
    EXPECT_EQ(danglingNodes(*topology), 2u);

    // A copy takes over the topology pointer and the three tolerances, but not the inserted arcs.
    CanalGeoRepair copy(repair);
    EXPECT_TRUE(copy.getInsertArcs().empty());
    EXPECT_EQ(copy.getTopology(), topology);
    EXPECT_DOUBLE_EQ(copy.getCollinearAngleEpsilon(), 0.2);
    EXPECT_DOUBLE_EQ(copy.getCollinearLineDisEpsilon(), 1);
    EXPECT_DOUBLE_EQ(copy.getConnectDisEpsilon(), 5);
}

TEST(CanalGeoRepairTest, FirstSharedEntryIsTheFirstArcWithTwoEnds)
{
    LineScene scene;
    scene.line({{0, 0}, {10, 0}});
    scene.line({{0, 5}, {10, 5}});
    Algorithm::Topology* topology = scene.build();
    ArcIndexMap map;
    // An empty map gives end(), and so does one in which no arc has more than one index, as
    // checked below.
    EXPECT_TRUE(findFirstSharedEntry(map) == map.end());
    // Map order is creation order: the first key is the older arc.
    map[topology->getTopoArcs()[0]] = {0};
    map[topology->getTopoArcs()[1]] = {1};
    // The keys are taken from the map itself, so first and second follow its iteration order.
    Algorithm::TopoArc* first = map.begin()->first;
    Algorithm::TopoArc* second = std::next(map.begin())->first;
    EXPECT_TRUE(findFirstSharedEntry(map) == map.end());
    map[second] = {1, 2};
    auto it = findFirstSharedEntry(map);
    ASSERT_TRUE(it != map.end());
    EXPECT_EQ(it->first, second);
    // Now both arcs have two entries, and the earlier key must win over the one found before.
    map[first] = {0, 3};
    EXPECT_EQ(findFirstSharedEntry(map)->first, first);
}

} // namespace
} // namespace CanalRepairTesting
} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel
