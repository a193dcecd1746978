/*
 * Pins down what a sort-link object reports and keeps: process() returns true exactly while a
 * topology is set, and leaves that topology's fingerprint unchanged. reset() empties the layer
 * sets and the arc index but keeps the settings, the topology and the index object itself.
 */
#include <RefineKernel/ArcRepair/TopoArcSortLink.h>

#include "ArcRepairTestSupport.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace TopoArcSortLinkTesting {
namespace {

using namespace ArcRepairTest;

TEST(TopoArcSortLinkTest, ProcessReportsWhetherATopologyIsSet)
{
    TopologyPtr topology = repairTopology({{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}});
    const std::string before = repairFingerprint(*topology);
    TopoArcSortLink* link = TopoArcSortLink::create();
    EXPECT_EQ(link->getModeStyle(), 1u);
    EXPECT_FALSE(link->process());
    link->setTopology(topology.get());
    EXPECT_TRUE(link->process());
    EXPECT_EQ(repairFingerprint(*topology), before);
    // Back to false after a success, so the result follows the current pointer and not an earlier
    // run.
    link->setTopology(nullptr);
    EXPECT_FALSE(link->process());
    TopoArcSortLink::destroy(link);
    EXPECT_EQ(link, nullptr);
}

TEST(TopoArcSortLinkTest, ResetEmptiesTheLayersAndTheIndexOnly)
{
    TopologyPtr topology = repairTopology({{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}}}, {1, 1, 2});
    TopoArcSortLink link;
    link.setTopology(topology.get());
    link.setDistanceEpsilon(2.5);
    // Differs from the initial 1, so a reset that restored the default would show up below.
    link.setModeStyle(0x30);
    link.addLineLayerID(1);
    link.addLineLayerID(4);
    link.addPolygonLayerID(2);
    link.addRefLayerID(3);
    TopologyArcFilter* index = link.getArcFilter();
    index->addTopoArc(topology->getTopoArcs());
    index->buildEntityArcInfo();
    // Three arcs, three entities, although arcs 0 and 1 share a layer and meet at (10, 0). Without
    // a filled index the zero counts after reset would prove nothing.
    ASSERT_EQ(index->getEntityCount(), 3u);
    EXPECT_EQ(link.getLineLayerIDs(), std::set<int>({1, 4}));

    link.reset();
    EXPECT_TRUE(link.getLineLayerIDs().empty());
    EXPECT_TRUE(link.getPolygonLayerIDs().empty());
    EXPECT_TRUE(link.getRefLayerIDs().empty());
    // The pointer fetched before reset stays valid, and the refill below relies on it.
    EXPECT_EQ(link.getArcFilter(), index);
    EXPECT_EQ(index->getEntityCount(), 0u);
    EXPECT_TRUE(index->getTopoArcs().empty());
    EXPECT_EQ(index->getLayerCount(), 0u);
    EXPECT_EQ(link.getDistanceEpsilon(), 2.5);
    EXPECT_EQ(link.getModeStyle(), 0x30u);
    EXPECT_EQ(link.getTopology(), topology.get());
    EXPECT_TRUE(link.process());

    // The index fills again after a reset.
    index->addTopoArc(topology->getTopoArcs());
    index->buildEntityArcInfo();
    EXPECT_EQ(index->getEntityCount(), 3u);
}

} // namespace
} // namespace TopoArcSortLinkTesting
} // namespace RefineKernel
} // namespace Vel
