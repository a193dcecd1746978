// Network and tree arcs of a river topology: which boundary islands count
// as networks, and that the two results split the arcs.

#include <HydroKernel/RiverArea/NetpolygonCategory.h>

#include "../RiverNet/RiverNetTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using RiverNetTest::Net;

// A square of side 10 (arcs 0-3) with a diagonal (4) and a spur into the
// lower face (5); apart, a tree-shaped part (6, 7) that encloses nothing.
Net npcNet()
{
    // The order of the paths fixes the arc indices the cases below rely on. The square's island
    // has 6 arcs and area 10 x 10 = 100; arcs 6 and 7 start at x = 100 and share no node with it.
    Net net = RiverNetTest::netOf({{{0, 0}, {10, 0}},
                                   {{10, 0}, {10, 10}},
                                   {{10, 10}, {0, 10}},
                                   {{0, 10}, {0, 0}},
                                   {{0, 0}, {10, 10}},
                                   {{0, 0}, {6, 1}},
                                   {{100, 0}, {110, 0}},
                                   {{110, 0}, {120, 5}}});
    net.topology->buildTopoPolygon();
    return net;
}

std::set<int> npcIndices(const Net& net, const NetpolygonCategory::TopoArcVector& arcs)
{
    // A set drops repeated indices, so callers compare its size with the vector's to notice an arc
    // listed twice.
    std::set<int> out;
    for (const Algorithm::TopoArc* arc : arcs)
        out.insert(net.indexOf(arc));
    return out;
}

struct NpcCase {
    std::string name;
    double areaEpsilon;
    // Signed, so that a case can pass -1 to the setter.
    int arcsEpsilon;
    std::set<int> network;
};

TEST(NetpolygonCategoryTest, IslandsAboveBothThresholdsAreNetworks)
{
    // The spur, arc 5, counts as network although it separates no two faces: it hangs inside the
    // island.
    const std::set<int> square = {0, 1, 2, 3, 4, 5};
    // Both thresholds are exclusive: an area of 100 passes 99.9 but not 100.0, and 6 arcs pass 5
    // but not 6. A case that misses either threshold expects an empty network, and then all 8 arcs
    // belong to the tree.
    const std::vector<NpcCase> cases = {
        {"both thresholds 0: inner and outline arcs of the square", 0.0, 0, square},
        {"area just under the island's 100", 99.9, 0, square},
        {"area equal to the threshold: no network", 100.0, 0, {}},
        {"arc count just under the island's 6", 0.0, 5, square},
        {"arc count equal to the threshold: no network", 0.0, 6, {}},
        {"arcsEpsilon -1 lets nothing through", 0.0, -1, {}},
    };
    for (const NpcCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Net and category are new for each case because results pile up when one category runs
        // twice.
        Net net = npcNet();
        NetpolygonCategory category;
        category.setTopology(net.topology.get());
        category.setAreaEpsilon(c.areaEpsilon);
        category.setArcsEpsilon(c.arcsEpsilon);
        category.findBoundaryIslandsAndProcess();
        const NetpolygonCategory::TopoArcVector& network = category.getNetResult();
        EXPECT_EQ(npcIndices(net, network), c.network);
        EXPECT_EQ(network.size(), c.network.size()) << "an arc twice";
        // Together every arc once.
        const NetpolygonCategory::TopoArcVector tree = category.getTreeResult();
        // Starts with the tree arcs and then takes in the expected network. A failed insert means
        // that an arc is in both results, and a final size below 8 means that one is in neither.
        std::set<int> all = npcIndices(net, tree);
        EXPECT_EQ(all.size(), tree.size());
        for (int i : c.network)
            EXPECT_TRUE(all.insert(i).second) << "arc " << i << " in both";
        EXPECT_EQ(all.size(), net.arcs.size());
        EXPECT_EQ(all.count(6) + all.count(7), 2u);
        EXPECT_EQ(npcIndices(net, tree).count(6), 1u) << "the tree part is no network";
    }
}

TEST(NetpolygonCategoryTest, RunsAppendAndNoTopologyGivesNothing)
{
    Net net = npcNet();
    NetpolygonCategory category;
    category.findBoundaryIslandsAndProcess();
    EXPECT_TRUE(category.getNetResult().empty());
    EXPECT_TRUE(category.getTreeResult().empty());
    // The getter returns an unsigned value, so -1 comes back as the largest 64-bit number, which
    // no arc count can exceed.
    EXPECT_EQ(category.getArcsEpsilon(), 0u);
    category.setArcsEpsilon(-1);
    EXPECT_EQ(category.getArcsEpsilon(), ~0ull);

    // Puts the threshold back to 0; with -1 still set, the runs below would find no network.
    category.setArcsEpsilon(0);
    category.setTopology(net.topology.get());
    category.findBoundaryIslandsAndProcess();
    category.findBoundaryIslandsAndProcess();
    // Two runs give 2 x 6 = 12 network entries, while the tree result still holds just arcs 6 and
    // 7.
    EXPECT_EQ(category.getNetResult().size(), 12u) << "a second run appends again";
    EXPECT_EQ(category.getTreeResult().size(), 2u);

    // A copy shares the arcs; clone starts afresh.
    NetpolygonCategory copy(category);
    EXPECT_EQ(copy.getNetResult().front(), category.getNetResult().front());
    NetpolygonCategory* fresh = category.clone();
    EXPECT_EQ(fresh->getTopology(), nullptr);
    EXPECT_TRUE(fresh->getNetResult().empty());
    // The clone is a separate object, given up through dispose and not used afterwards.
    fresh->dispose();
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
