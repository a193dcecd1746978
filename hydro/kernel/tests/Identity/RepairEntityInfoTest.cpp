// Name repair of river arcs: unnamed arcs take a neighbour's identity,
// multi-named arcs keep one name, and every repaired arc is flagged.

#include <HydroKernel/Identity/RepairEntityInfo.h>

#include "../RiverNet/RiverNetTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopologyUtil;
using RiverNetTest::Net;
using RiverNetTest::Path;

// Arcs of layer 0 with the given name IDs; name ID 0 is the void one.
Net repairNetOf(const std::vector<Path>& paths, const std::vector<int>& names)
{
    Net net = RiverNetTest::netOf(paths);
    // Sets the name alone; the ID and the layer stay as netOf() made them.
    for (std::size_t i = 0; i < names.size() && i < net.arcs.size(); ++i)
        net.arcs[i]->setNameID(names[i]);
    return net;
}

// Values are taken two at a time as layer and name, so {0, 0} is a single void pair.
void repairVoidPairs(RepairEntityInfo& repair, std::vector<int> flat)
{
    Algorithm::AlgorithmVectorT<int> ids;
    for (int v : flat)
        ids.push_back(v);
    repair.setVoidNameIDs(ids);
}

// One row per situation around an unnamed arc. There must be one name and one expected name for
// each path, as the test indexes both by arc.
struct RepairVoidCase {
    std::string name;
    std::vector<Path> paths;
    std::vector<int> names;
    double angleEpsilon;
    std::vector<int> expected; // name IDs after the repair
};

TEST(RepairEntityInfoTest, UnnamedArcsTakeTheNameOfTheirBestNeighbour)
{
    const std::vector<Path> twoAtStart = {{{0, 0}, {10, 0}}, {{-10, 0}, {0, 0}}, {{0, 0}, {-7, -7}}};
    // A dangling arc falls back to the smaller name ID, but an arc between two named sides falls
    // back to the greater one. In the row with the angles apart the end turns off by 0.785, more
    // than the epsilon of 0.2, so 6 wins over 2. With an epsilon of 0.2 and an end only about 0.1
    // off straight, the angles decide instead.
    const std::vector<RepairVoidCase> cases = {
        // The unnamed arc dangles at (10, 0); 9 runs straight on, 4 turns
        // off by 45 degrees (0.785 from straight).
        {"dangling: the straighter when the best angles lie within angleEpsilon", twoAtStart, {0, 9, 4}, 1.0,
         {9, 9, 4}},
        {"dangling: the smaller name ID otherwise", twoAtStart, {0, 9, 4}, 0.5, {4, 9, 4}},
        {"dangling at its start: the end node's neighbour",
         {{{10, 0}, {0, 0}}, {{-10, 0}, {0, 0}}, {{0, 0}, {-7, -7}}},
         {0, 9, 4},
         1.0,
         {9, 9, 4}},
        // Name 3 at both ends: the greatest name ID at the end node.
        {"between junctions sharing a name: the greatest at the end",
         {{{0, 0}, {10, 0}}, {{-10, 0}, {0, 0}}, {{0, 0}, {0, 10}}, {{10, 0}, {20, 0}}, {{10, 0}, {10, 10}}},
         {0, 3, 5, 3, 8},
         0.2,
         {8, 3, 5, 3, 8}},
        // Start straight (pi), end 0.1 off straight: within 0.2, so the
        // less straight side (the end) names it.
        {"different names within angleEpsilon: the less straight side",
         {{{0, 0}, {10, 0}}, {{-10, 0}, {0, 0}}, {{10, 0}, {20, 1}}},
         {0, 2, 6},
         0.2,
         {6, 2, 6}},
        {"different names within angleEpsilon, start less straight: the start",
         {{{0, 0}, {10, 0}}, {{-10, 1}, {0, 0}}, {{10, 0}, {20, 0}}},
         {0, 6, 2},
         0.2,
         {6, 6, 2}},
        {"different names, angles apart: the greater name ID",
         {{{0, 0}, {10, 0}}, {{-10, 0}, {0, 0}}, {{10, 0}, {20, 10}}},
         {0, 2, 6},
         0.2,
         {6, 2, 6}},
        // Three unnamed arcs through two pseudo nodes; the chain is named
        // from (0, 0) first, and its later arcs, named by then, are not
        // named again from the far junction's names 1 and 2.
        {"an unnamed chain gets one name along its length",
         {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{20, 0}, {30, 0}}, {{30, 0}, {40, 5}}, {{30, 0}, {40, -5}},
          {{-10, 0}, {0, 0}}, {{0, 0}, {-7, -7}}},
         {0, 0, 0, 1, 2, 5, 7},
         1.0,
         {5, 5, 5, 1, 2, 5, 7}},
        {"a named arc inside the chain stops it",
         {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{20, 0}, {30, 0}}, {{30, 0}, {40, 5}}, {{30, 0}, {40, -5}},
          {{-10, 0}, {0, 0}}, {{0, 0}, {-7, -7}}},
         {0, 0, 9, 1, 2, 5, 7},
         1.0,
         {5, 5, 9, 1, 2, 5, 7}},
        {"candidates on one side, a junction on the other: nothing",
         {{{0, 0}, {10, 0}}, {{-10, 0}, {0, 0}}, {{10, 0}, {20, 5}}, {{10, 0}, {20, -5}}},
         {0, 4, 0, 0},
         0.2,
         {0, 4, 0, 0}},
        {"an isolated arc: nothing", {{{0, 0}, {10, 0}}}, {0}, 0.2, {0}},
    };
    for (const RepairVoidCase& c : cases) {
        SCOPED_TRACE(c.name);
        Net net = repairNetOf(c.paths, c.names);
        // The coordinates are copied out before the repair, as comparing an arc with itself
        // afterwards would show no change.
        std::vector<std::vector<double> > before;
        for (const TopoArc* arc : net.arcs) {
            std::vector<double> xy;
            for (const auto& p : arc->getLineString()->getPoints()) {
                xy.push_back(p.getX());
                xy.push_back(p.getY());
            }
            before.push_back(xy);
        }
        RepairEntityInfo repair;
        repair.setTopology(net.topology.get());
        repair.setAngleEpsilon(c.angleEpsilon);
        repairVoidPairs(repair, {0, 0});
        repair.repairArcFeature();
        // An assertion that stops the test, because net.arcs holds plain pointers and reading them
        // after a deletion would not be valid.
        ASSERT_EQ(net.topology->getTopoArcsSize(), c.paths.size()) << "an arc added or deleted";
        for (std::size_t i = 0; i < net.arcs.size(); ++i) {
            EXPECT_EQ(net.arcs[i]->getNameID(), c.expected[i]) << "arc " << i;
            // The table has no row where a repair ends in the name the arc already had, so a
            // changed name and a set flag must go together.
            const bool repaired = c.names[i] != c.expected[i];
            EXPECT_EQ(TopologyUtil::isTopoArcFlag(net.arcs[i], 1), repaired) << "arc " << i;
            std::vector<double> xy;
            for (const auto& p : net.arcs[i]->getLineString()->getPoints()) {
                xy.push_back(p.getX());
                xy.push_back(p.getY());
            }
            // The comparison is exact, without a tolerance: a repair may rename an arc but must
            // not move a point.
            EXPECT_EQ(xy, before[i]) << "arc " << i << " reshaped";
        }
    }
}

// The shared IDs are flat lists of layer and name pairs. Arc 0 holds the names 7 and 3, arc 1
// holds 7 and the void 0, and arc 2 holds 7 alone; only arc 0 has a choice between two real names.
TEST(RepairEntityInfoTest, MultiNamedArcsKeepTheSmallestNamedPair)
{
    Net net = repairNetOf({{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{20, 0}, {30, 0}}}, {7, 7, 7});
    // The shared pairs and the void pair below all use layer 1, so the arcs have to be on that
    // layer too.
    for (TopoArc* arc : net.arcs)
        arc->setLayerID(1);
    const std::vector<std::vector<int> > shared = {{1, 7, 1, 3}, {1, 7, 1, 0}, {1, 7}};
    for (std::size_t i = 0; i < shared.size(); ++i)
        for (int v : shared[i])
            net.arcs[i]->getSharedNameIDs().push_back(v);
    RepairEntityInfo repair;
    repair.setTopology(net.topology.get());
    // Makes (1, 0) void; the 5 has no partner and forms no pair.
    repairVoidPairs(repair, {1, 0, 5});
    repair.repairArcFeature();
    EXPECT_EQ(net.arcs[0]->getLayerID(), 1);
    EXPECT_EQ(net.arcs[0]->getNameID(), 3);
    // Once one name is chosen the list of shared names is emptied, so the arc no longer counts as
    // multi-named.
    EXPECT_TRUE(net.arcs[0]->getSharedNameIDs().empty());
    EXPECT_TRUE(TopologyUtil::isTopoArcFlag(net.arcs[0], 1));
    // One named and one void pair: unchanged.
    EXPECT_EQ(net.arcs[1]->getNameID(), 7);
    // Four values are the two pairs of arc 1, still in place because nothing was repaired there.
    EXPECT_EQ(net.arcs[1]->getSharedNameIDs().size(), 4u);
    EXPECT_FALSE(TopologyUtil::isTopoArcFlag(net.arcs[1], 1));
    EXPECT_FALSE(TopologyUtil::isTopoArcFlag(net.arcs[2], 1));
    // Two matches the number of arcs with two pairs, so being listed does not mean being changed.
    ASSERT_EQ(repair.getCommonNameArcs().size(), 2u);
}

TEST(RepairEntityInfoTest, RunsStartFreshAndTheObjectHasDefinedDefaults)
{
    // All three arcs are unnamed and meet at (10, 0), so there is no name to take and each one
    // belongs in the void list.
    Net net = repairNetOf({{{0, 0}, {10, 0}}, {{10, 0}, {20, 5}}, {{10, 0}, {20, -5}}}, {0, 0, 0});
    RepairEntityInfo repair;
    EXPECT_EQ(repair.getTopology(), nullptr);
    EXPECT_EQ(repair.getAngleEpsilon(), 0.0);
    repair.repairArcFeature(); // no topology: nothing
    repair.setTopology(net.topology.get());
    repairVoidPairs(repair, {0, 0});
    repair.featureIsNull();
    // Called twice on purpose: a list that was not emptied at the start of a run would hold 6 arcs
    // instead of 3.
    repair.featureIsNull();
    EXPECT_EQ(repair.getVoidNameArcs().size(), 3u) << "a second run lists each arc once";
    // Another topology: the first one's arcs are not read again.
    Net other = repairNetOf({{{0, 0}, {5, 0}}}, {0});
    // The first topology is gone while the repairer still holds its pointer and its list of arcs.
    // setTopology() and the next run must work without following either of them.
    net.topology.reset();
    repair.setTopology(other.topology.get());
    repair.repairArcFeature();
    EXPECT_EQ(repair.getVoidNameArcs().size(), 1u);
    repair.setAngleEpsilon(0.3);
    // The clone is taken after the topology, the epsilon and the void pairs were set, so the
    // checks below show that it starts from the defaults and copies none of them.
    RepairEntityInfo* fresh = repair.clone();
    EXPECT_EQ(fresh->getTopology(), nullptr);
    EXPECT_EQ(fresh->getAngleEpsilon(), 0.0);
    EXPECT_TRUE(fresh->getVoidNamePairs().empty());
    fresh->dispose();
    RepairEntityInfo* made = RepairEntityInfo::create();
    // destroy() takes the pointer by reference and sets it to null, whereas dispose() above leaves
    // the caller's pointer unchanged.
    RepairEntityInfo::destroy(made);
    EXPECT_EQ(made, nullptr);
    // The arc is still unnamed, since it has no neighbour to take a name from, and yet it is not
    // reported as needing a repair.
    EXPECT_FALSE(repair.IsSingleArcNeedRepair(other.arcs[0]));
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
