// River hierarchy level 3: the dangling chains, grouped by the node where
// they meet the network and settled pass after pass.

#include <HydroKernel/RiverNet/RiverHierarchy.h>

#include "RiverNetTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using RiverNetTest::Net;
using RiverNetTest::Path;
using RiverNetTest::RiverHierarchyProbe;
using RiverNetTest::XY;
using RiverNetTest::netOf;

// Six arcs joining four nodes, each of three arcs: no open node.
std::vector<Path> chainClosedBase()
{
    return {{{-60, -40}, {60, -40}}, {{60, -40}, {0, 80}}, {{0, 80}, {-60, -40}},
            {{0, 0}, {-60, -40}},    {{0, 0}, {60, -40}},  {{0, 0}, {0, 80}}};
}

TEST(DanglingChainTest, ALoneChainLeftByLevelTwoGoesWholeOrStaysWhole)
{
    // A chain of three 10-long arcs from (-60, -40) west, with a spur at
    // each inner node that level 2 deletes, leaving two pseudo nodes.
    std::vector<Path> paths = chainClosedBase();
    const std::vector<Path> chain = {{{-60, -40}, {-70, -40}}, {{-70, -40}, {-80, -40}}, {{-80, -40}, {-90, -40}},
                                     {{-70, -40}, {-70, -37}}, {{-80, -40}, {-80, -37}}};
    paths.insert(paths.end(), chain.begin(), chain.end());
    for (const double epsilon : {30.0, 29.9}) {
        SCOPED_TRACE(epsilon);
        Net net = netOf(paths);
        RiverHierarchy hierarchy;
        hierarchy.setTopology(net.topology.get());
        hierarchy.setLengthEpsilon(epsilon);
        hierarchy.process();
        const std::set<int> expected =
            epsilon == 30.0 ? std::set<int>{0, 1, 2, 3, 4, 5} : std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(net.remaining(), expected);
        EXPECT_TRUE(hierarchy.getOpenNodes().empty());
        EXPECT_EQ(hierarchy.getLevel3Passes(), 1u);
        RefineKernel::TopologyCheck check;
        check.setTopology(net.topology.get());
        EXPECT_TRUE(check.getTopoCheckResult());
    }
}

struct ChainPassCase {
    std::string name;
    std::vector<Path> paths; // path 0: the main arc west of the meeting node (0, 0)
    std::vector<XY> open;
    double lengthEpsilon;
    double angleEpsilon;
    std::set<int> remaining;
    std::size_t passes;
    std::size_t openAfter;
};

std::vector<ChainPassCase> chainPassCases()
{
    const Path main = {{0, 0}, {-20, 0}};
    const std::vector<Path> straightEast = {{{0, 0}, {5, 0}}, {{5, 0}, {10, 0}}};
    std::vector<ChainPassCase> cases;
    cases.push_back({"two chains, B more than 1.5 times as long: the straighter A goes",
                     {main, straightEast[0], straightEast[1], {{0, 0}, {0, 10}}, {{0, 10}, {0, 20}}},
                     {{10, 0}, {0, 20}}, 15, 0, {0, 3, 4}, 2, 0});
    cases.push_back({"two chains within 1.5 times: the less straight B goes",
                     {main, straightEast[0], straightEast[1], {{0, 0}, {0, 10}}, {{0, 10}, {0, 12}}},
                     {{10, 0}, {0, 12}}, 15, 0, {0, 1, 2}, 2, 0});
    cases.push_back({"two equal chains both nearly straight: A goes",
                     {main, {{0, 0}, {5, 0.2}}, {{5, 0.2}, {10, 0.4}}, {{0, 0}, {5, -0.2}}, {{5, -0.2}, {10, -0.4}}},
                     {{10, 0.4}, {10, -0.4}}, 15, 0.1, {0, 3, 4}, 2, 0});
    cases.push_back({"two chains at a node of four arcs stay, open",
                     {main, straightEast[0], straightEast[1], {{0, 0}, {0, 10}}, {{0, 10}, {0, 12}},
                      {{0, 0}, {0, -20}}},
                     {{10, 0}, {0, 12}}, 15, 0, {0, 1, 2, 3, 4, 5}, 1, 2});
    cases.push_back({"three chains, two short: the one straight on from the long chain is taken next pass",
                     {main, {{0, 0}, {0, 15}}, {{0, 15}, {0, 30}}, {{0, 0}, {0, -4}}, {{0, -4}, {0, -8}},
                      {{0, 0}, {4, 0}}, {{4, 0}, {8, 0}}},
                     {{0, 30}, {0, -8}, {8, 0}}, 10, 0.1, {0, 1, 2}, 2, 0});
    // The pseudo node (0, -4) is open; its own record (the arc to the
    // meeting node) runs straight on from the long chain and stays open,
    // while the chain from (3, -6) through it is deleted: the node is gone
    // before the next pass and is dropped unread.
    cases.push_back({"an open node whose arcs another chain took is dropped before the next pass",
                     {main, {{0, 0}, {0, 15}}, {{0, 15}, {0, 30}}, {{0, 0}, {0, -4}}, {{0, -4}, {3, -6}}},
                     {{0, 30}, {3, -6}, {0, -4}}, 10, 0.1, {0, 1, 2}, 1, 0});
    const std::vector<Path> allShort = {main,
                                        {{0, 0}, {0, 4}},
                                        {{0, 4}, {0, 8}},
                                        {{0, 0}, {2, 0}},
                                        {{2, 0}, {4, 0}},
                                        {{4, 0}, {6, 0}},
                                        {{0, 0}, {0, -9}}};
    cases.push_back({"all chains short: the greatest weighted length stays, the longer single arc weighs 0",
                     allShort, {{0, 8}, {6, 0}, {0, -9}}, 10, 0.1, {0, 3, 4, 5}, 1, 0});
    cases.push_back({"no chain short: the group stays and is settled", allShort, {{0, 8}, {6, 0}, {0, -9}}, 5, 0.1,
                     {0, 1, 2, 3, 4, 5, 6}, 1, 0});
    return cases;
}

TEST(DanglingChainTest, PassesSettleTheChainsOfEachMeetingNode)
{
    for (const ChainPassCase& c : chainPassCases()) {
        SCOPED_TRACE(c.name);
        Net net = netOf(c.paths);
        RiverHierarchyProbe hierarchy;
        hierarchy.setTopology(net.topology.get());
        hierarchy.setLengthEpsilon(c.lengthEpsilon);
        hierarchy.setAngleEpsilon(c.angleEpsilon);
        for (const XY& p : c.open)
            hierarchy.openNode(net.nodeAt(p.first, p.second));
        hierarchy.processLevel3();
        EXPECT_EQ(net.remaining(), c.remaining);
        EXPECT_EQ(hierarchy.getLevel3Passes(), c.passes);
        EXPECT_EQ(hierarchy.getOpenNodes().size(), c.openAfter);
        RefineKernel::TopologyCheck check;
        check.setTopology(net.topology.get());
        EXPECT_TRUE(check.getTopoCheckResult());
    }
}

TEST(DanglingChainTest, ChainRecordsRunThroughPseudoNodesAndStopOnALoop)
{
    Net net = netOf({{{0, 0}, {-20, 0}}, {{0, 0}, {0, 5}}, {{0, 5}, {0, 10}}, {{0, 15}, {0, 10}}, {{0, 0}, {9, 0}},
                     {{50, 0}, {60, 0}}, {{60, 0}, {55, 8}}, {{55, 8}, {50, 0}}});
    RiverHierarchy hierarchy;
    RiverHierarchy::FalseSingleArc chain;
    hierarchy.cacFalseSingleArc(net.nodeAt(0, 15), chain);
    EXPECT_EQ(net.indicesOf(chain.arcs), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(chain.arcs.front(), net.arcs[3]);
    EXPECT_EQ(chain.startNode, net.nodeAt(0, 15));
    EXPECT_EQ(chain.endNode, net.nodeAt(0, 0));
    EXPECT_DOUBLE_EQ(chain.length, 15.0);
    EXPECT_DOUBLE_EQ(hierarchy.getLength(chain), 15.0);
    EXPECT_EQ(chain.pseudoNodeCount, 2u);
    EXPECT_DOUBLE_EQ(chain.weightedLength, 30.0);

    RiverHierarchy::FalseSingleArc single;
    hierarchy.cacFalseSingleArc(net.nodeAt(9, 0), single);
    EXPECT_EQ(net.indicesOf(single.arcs), (std::set<int>{4}));
    EXPECT_EQ(single.endNode, net.nodeAt(0, 0));
    EXPECT_EQ(single.weightedLength, 0.0);

    // A ring of pseudo nodes: the walk ends when it comes round.
    RiverHierarchy::FalseSingleArc ring;
    hierarchy.cacFalseSingleArc(net.nodeAt(50, 0), ring);
    EXPECT_EQ(net.indicesOf(ring.arcs), (std::set<int>{5, 6, 7}));
}

TEST(DanglingChainTest, ASecondProcessAfterEditsReadsNoDeletedNodeOrArc)
{
    // An isolated arc is kept; a lone line of two arcs leaves its inner
    // node and one end open (their group's far node is a dangling node).
    std::vector<Path> paths = chainClosedBase();
    paths.push_back({{100, 0}, {130, 0}});
    paths.push_back({{200, 0}, {210, 0}});
    paths.push_back({{210, 0}, {220, 0}});
    Net net = netOf(paths);
    RiverHierarchy hierarchy;
    hierarchy.setTopology(net.topology.get());
    hierarchy.setLengthEpsilon(15);
    hierarchy.process();
    ASSERT_EQ(net.remaining().size(), 9u);
    ASSERT_EQ(hierarchy.getOpenNodes().size(), 2u);
    ASSERT_EQ(hierarchy.getKeptIsolatedArcs(), (RiverHierarchy::SerialSet{net.serials[6]}));

    // The open line and the kept arc are deleted behind its back.
    RiverHierarchy::TopoArcVector edits;
    for (const std::size_t index : {6u, 7u, 8u})
        edits.push_back(net.arcs[index]);
    net.topology->updateDeleteArc(edits, false);
    hierarchy.process();
    std::set<std::uint64_t> nodes;
    for (const Algorithm::TopoNode* node : net.topology->getTopoNodes())
        if (node != nullptr)
            nodes.insert(node->getSerial());
    for (const std::uint64_t serial : hierarchy.getOpenNodes())
        EXPECT_EQ(nodes.count(serial), 1u) << "an open node the topology no longer holds";
    EXPECT_TRUE(hierarchy.getKeptIsolatedArcs().empty());
    EXPECT_EQ(net.remaining().size(), 6u);

    // And on another topology.
    Net other = netOf({{{0, 0}, {30, 0}}});
    hierarchy.setTopology(other.topology.get());
    hierarchy.process();
    EXPECT_EQ(hierarchy.getKeptIsolatedArcs(), (RiverHierarchy::SerialSet{other.serials[0]}));
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
