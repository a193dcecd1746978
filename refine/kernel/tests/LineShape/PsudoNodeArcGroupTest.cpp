// Chains of one named line through pseudo nodes, per layer.

#include <RefineKernel/LineShape/PsudoNodeArcGroup.h>

#include "LineNetworkTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using LineNetworkTest::NetOfArcs;

// Whether consecutive arcs of the group share a node and no arc repeats.
bool pseudoGroupIsChain(const PsudoNodeArcGroup::ArcChain& group)
{
    // A set drops repeated pointers, so a set smaller than the group means that an arc is listed
    // twice.
    std::set<const TopoArc*> seen(group.begin(), group.end());
    if (seen.size() != group.size())
        return false;
    for (std::size_t i = 1; i < group.size(); ++i) {
        const TopoArc* a = group[i - 1];
        const TopoArc* b = group[i];
        // Neighbours in a chain may run in opposite directions, so the four pairings of their end
        // nodes are compared. A group with one arc or none never enters the loop and passes as a
        // chain.
        if (a->getStartNode() != b->getStartNode() && a->getStartNode() != b->getEndNode() &&
            a->getEndNode() != b->getStartNode() && a->getEndNode() != b->getEndNode())
            return false;
    }
    return true;
}

// Copies the groups out because the grouping is destroyed on return, while the arcs they point to
// stay in the topology. The chain check uses EXPECT_TRUE since a gtest ASSERT cannot stand in a
// function that returns a value.
std::vector<std::vector<const TopoArc*>> pseudoGroupsOf(Algorithm::Topology* topology)
{
    PsudoNodeArcGroup grouping;
    grouping.setTopology(topology);
    grouping.process();
    std::vector<std::vector<const TopoArc*>> out;
    for (std::size_t i = 0; i < grouping.getArcGroupCount(); ++i) {
        EXPECT_TRUE(pseudoGroupIsChain(grouping.getArcGroup(i))) << "group " << i;
        out.emplace_back(grouping.getArcGroup(i).begin(), grouping.getArcGroup(i).end());
    }
    return out;
}

TEST(PsudoNodeArcGroup, ThreeArcsOfOneLineAreOneChainInAnyInputOrder)
{
    const LineShapeTest::XYList pieces[3] = {{{0, 0}, {1, 0}}, {{1, 0}, {2, 1}}, {{2, 1}, {3, 1}}};
    // Each row is an order of adding the pieces. In {1, 0, 2} the middle piece comes first, so the
    // chain has to reach out on both sides of the first added arc.
    const int orders[][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {1, 2, 0}};
    for (const auto& order : orders) {
        NetOfArcs net;
        TopoArc* arcs[3] = {};
        for (int k : order)
            arcs[k] = net.add(pieces[k], k, 1, 5);
        const auto groups = pseudoGroupsOf(net.topology());
        ASSERT_EQ(groups.size(), 1u) << order[0] << order[1] << order[2];
        // arcs[k] is filled by piece and not by time of adding, so one expectation serves the four
        // orders. The chain may be listed from either end, but not mixed.
        const std::vector<const TopoArc*> forward = {arcs[0], arcs[1], arcs[2]};
        const std::vector<const TopoArc*> backward = {arcs[2], arcs[1], arcs[0]};
        EXPECT_TRUE(groups[0] == forward || groups[0] == backward) << order[0] << order[1] << order[2];
    }
}

TEST(PsudoNodeArcGroup, LinesThatAreNoChainGiveNoGroup)
{
    {
        NetOfArcs net;
        net.add({{0, 0}, {5, 0}}, 1, 0, 7);
        EXPECT_TRUE(pseudoGroupsOf(net.topology()).empty()) << "one arc";
    }
    {
        // Name 7's two arcs meet where another line ends: three spokes.
        NetOfArcs net;
        net.add({{0, 0}, {5, 0}}, 1, 0, 7);
        net.add({{5, 0}, {10, 0}}, 2, 0, 7);
        net.add({{5, 0}, {5, 5}}, 3, 0, 8);
        EXPECT_TRUE(pseudoGroupsOf(net.topology()).empty()) << "three spokes";
    }
}

// At (5, 0) name 7 meets name 8, so the chain of the first arc stops there and holds that arc
// alone. The second arc of name 7 touches nothing, and the only arc of name 8 gives no group
// either.
TEST(PsudoNodeArcGroup, ArcWhosePseudoNodeLeadsToAnotherNameIsAGroupAlone)
{
    NetOfArcs net;
    TopoArc* lead = net.add({{0, 0}, {5, 0}}, 1, 0, 7);
    net.add({{20, 0}, {25, 0}}, 2, 0, 7);
    net.add({{5, 0}, {10, 0}}, 3, 0, 8);
    const auto groups = pseudoGroupsOf(net.topology());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], std::vector<const TopoArc*>{lead});
}

TEST(PsudoNodeArcGroup, SameNameInTwoLayersGivesTwoGroups)
{
    NetOfArcs net;
    TopoArc* a = net.add({{0, 0}, {5, 0}}, 1, 1, 7);
    TopoArc* b = net.add({{5, 0}, {10, 0}}, 2, 1, 7);
    TopoArc* c = net.add({{0, 10}, {5, 10}}, 3, 2, 7);
    TopoArc* d = net.add({{5, 10}, {10, 10}}, 4, 2, 7);
    const auto groups = pseudoGroupsOf(net.topology());
    // Name 7 forms one chain at y = 0 in layer 1 and one at y = 10 in layer 2. The layer 1 chain
    // is expected first; within a group the order is left open by comparing sets.
    ASSERT_EQ(groups.size(), 2u);
    const std::set<const TopoArc*> first(groups[0].begin(), groups[0].end());
    const std::set<const TopoArc*> second(groups[1].begin(), groups[1].end());
    EXPECT_EQ(first, (std::set<const TopoArc*>{a, b}));
    EXPECT_EQ(second, (std::set<const TopoArc*>{c, d}));
}

// A ring has no end to start from, so the first arc and the direction are left open.
TEST(PsudoNodeArcGroup, RingOfPseudoNodesListsEachArcOnce)
{
    NetOfArcs net;
    std::set<const TopoArc*> ring;
    ring.insert(net.add({{0, 0}, {10, 0}}, 1, 0, 3));
    ring.insert(net.add({{10, 0}, {10, 10}}, 2, 0, 3));
    ring.insert(net.add({{10, 10}, {0, 10}}, 3, 0, 3));
    ring.insert(net.add({{0, 10}, {0, 0}}, 4, 0, 3));
    const auto groups = pseudoGroupsOf(net.topology());
    ASSERT_EQ(groups.size(), 1u);
    // The size is checked before the set comparison, which would hide an arc listed twice.
    ASSERT_EQ(groups[0].size(), 4u);
    EXPECT_EQ(std::set<const TopoArc*>(groups[0].begin(), groups[0].end()), ring);
}

TEST(PsudoNodeArcGroup, ResetForgetsTopologyAndGroups)
{
    NetOfArcs net;
    net.add({{0, 0}, {5, 0}}, 1, 0, 7);
    net.add({{5, 0}, {10, 0}}, 2, 0, 7);
    PsudoNodeArcGroup* grouping = PsudoNodeArcGroup::create();
    grouping->process(); // no topology: nothing
    EXPECT_EQ(grouping->getArcGroupCount(), 0u);
    grouping->setTopology(net.topology());
    grouping->process();
    EXPECT_EQ(grouping->getArcGroupCount(), 1u);
    // If the topology were kept, the next run would give one group again; the count of 0 shows
    // that it is gone.
    grouping->reset();
    grouping->process();
    EXPECT_EQ(grouping->getArcGroupCount(), 0u);
    PsudoNodeArcGroup::destroy(grouping);
    EXPECT_EQ(grouping, nullptr);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
