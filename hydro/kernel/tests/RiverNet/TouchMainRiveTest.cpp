// Rivers touching a main river: the passes over the chains from dangling
// nodes, the choice among chains meeting at one node, and the result.

#include <HydroKernel/RiverNet/TouchMainRive.h>

#include "RiverNetTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RiverNetTest::Net;
using RiverNetTest::Path;
using RiverNetTest::netOf;

// A net whose arcs carry the given name IDs (one a path; missing ones 0).
Net touchNetOf(const std::vector<Path>& paths, const std::vector<int>& names)
{
    Net net = netOf(paths);
    for (std::size_t i = 0; i < names.size() && i < net.arcs.size(); ++i)
        net.arcs[i]->setNameID(names[i]);
    return net;
}

double touchTotalLength(Algorithm::Topology& topology)
{
    double total = 0.0;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            total += arc->getLineString()->getLength();
    return total;
}

std::multiset<int> touchNamesOf(Algorithm::Topology& topology)
{
    std::multiset<int> names;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            names.insert(arc->getNameID());
    return names;
}

struct TouchPassCase {
    std::string name;
    std::vector<Path> paths;
    std::vector<int> names;
    std::size_t passes;
    std::size_t resultArcs;
    std::multiset<int> resultNames;
};

TEST(TouchMainRiveTest, PassesUseTheNetworkUpAndNameEachRiverByItsLongestName)
{
    const std::vector<TouchPassCase> cases = {
        {"a single isolated arc is one river with its name", {{{0, 0}, {10, 0}}}, {4}, 1, 1, {4}},
        // The right-angled arm goes first; A and B then meet through the
        // pseudo node and go as one river, named after B (the longer).
        {"a Y: one arm, then the other two as one river",
         {{{0, 0}, {10, 0}}, {{10, 0}, {25, 0}}, {{10, 0}, {10, 10}}},
         {1, 2, 3},
         2,
         3,
         {2, 2, 3}},
        {"a tributary of names 5 (30) and 7 (10) is stored as 5",
         {{{0, 0}, {30, 0}}, {{30, 0}, {40, 0}}},
         {5, 7},
         1,
         1,
         {5}},
        // Three short arms go in pass 1, the longest is isolated then.
        {"four chains at one node: the longest stays, three rivers",
         {{{0, 0}, {10, 0}}, {{0, 0}, {0, 20}}, {{0, 0}, {-30, 0}}, {{0, 0}, {0, -40}}},
         {1, 2, 3, 4},
         2,
         4,
         {1, 2, 3, 4}},
    };
    for (const TouchPassCase& c : cases) {
        SCOPED_TRACE(c.name);
        Net net = touchNetOf(c.paths, c.names);
        const double length = touchTotalLength(*net.topology);
        TouchMainRive rivers;
        rivers.setTopology(net.topology.get());
        rivers.setAngleEpsilon(0.2);
        rivers.process();
        EXPECT_EQ(net.topology->getTopoArcsSize(), 0u) << "the working topology is used up";
        EXPECT_EQ(rivers.getPasses(), c.passes);
        Algorithm::Topology& result = *rivers.getTopology();
        EXPECT_EQ(result.getTopoArcsSize(), c.resultArcs);
        EXPECT_EQ(touchNamesOf(result), c.resultNames);
        EXPECT_NEAR(touchTotalLength(result), length, 1e-9 * length);
        RefineKernel::TopologyCheck check;
        check.setTopology(&result);
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    }
}

// The chains of the first pass at the node (0, 0), and what chooseMainRiver
// finishes there.
struct TouchFirstPass {
    TouchMainRive::SingleArcList chains;
    TouchMainRive::TopoArcVector deletions;
    TouchMainRive::RiverGroups groups;
};

TouchFirstPass touchFirstPassAt(TouchMainRive& rivers, Net& net, double x, double y)
{
    TouchFirstPass out;
    rivers.setTopology(net.topology.get());
    TouchMainRive::FarNodeChains chains;
    rivers.category(chains);
    TopoNode* node = net.nodeAt(x, y);
    if (node == nullptr || chains.count(node) == 0)
        return out;
    out.chains = chains[node];
    rivers.chooseMainRiver(out.chains, out.deletions, out.groups);
    rivers.updateAddArcsForNewTopogy(out.groups);
    return out;
}

struct TouchLoneCase {
    std::string name;
    std::vector<Path> paths;
    bool finished;
};

TEST(TouchMainRiveTest, ALoneChainWaitsUnlessItIsASideBranchOfAThreeArcNode)
{
    // The lone chain is the first path (dangling at its first point); the
    // other arcs at (0, 0) lead to junctions of two dangles each.
    const std::vector<Path> beyondEast = {{{10, 0}, {20, 5}}, {{10, 0}, {20, -5}}};
    const std::vector<Path> beyondSouth = {{{0, -10}, {5, -20}}, {{0, -10}, {-5, -20}}};
    const std::vector<Path> beyondWest = {{{-10, 0}, {-20, 5}}, {{-10, 0}, {-20, -5}}};
    const std::vector<Path> beyondNorth = {{{0, 10}, {5, 20}}, {{0, 10}, {-5, 20}}};
    auto with = [](std::vector<Path> paths, const std::vector<std::vector<Path> >& more) {
        for (const auto& list : more)
            paths.insert(paths.end(), list.begin(), list.end());
        return paths;
    };
    const std::vector<TouchLoneCase> cases = {
        {"straight on from the east arm, east and south bent: waits",
         with({{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, {{0, 0}, {0, -10}}}, {beyondEast, beyondSouth}), false},
        {"a side branch of a straight east-west line: finished",
         with({{{0, -10}, {0, 0}}, {{0, 0}, {10, 0}}, {{0, 0}, {-10, 0}}}, {beyondEast, beyondWest}), true},
        // The lone chain's angle with the east arm equals that of the other
        // two: a tie counts for the other two.
        {"the other two as straight as the lone chain with one of them: finished",
         with({{{-6, 8}, {0, 0}}, {{0, 0}, {10, 0}}, {{0, 0}, {-6, -8}}},
              {{{{10, 0}, {20, 5}}, {{10, 0}, {20, -5}}}, {{{-6, -8}, {-6, -18}}, {{-6, -8}, {-16, -8}}}}),
         true},
        // All three arms in one quarter: no pair is the straightest for the
        // other two, no arm runs on within 60 degrees.
        {"no arm within 60 degrees of straight on: finished",
         with({{{0, 10}, {0, 0}}, {{0, 0}, {10, 0}}, {{0, 0}, {7, 7}}},
              {{{{10, 0}, {20, 5}}, {{10, 0}, {20, -5}}}, {{{7, 7}, {12, 17}}, {{7, 7}, {17, 12}}}}),
         true},
        {"at a node of four arcs: never in that pass",
         with({{{0, -10}, {0, 0}}, {{0, 0}, {10, 0}}, {{0, 0}, {-10, 0}}, {{0, 0}, {0, 10}}},
              {beyondEast, beyondWest, beyondNorth}),
         false},
    };
    for (const TouchLoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        Net net = netOf(c.paths);
        TouchMainRive rivers;
        rivers.setAngleEpsilon(0.2);
        TouchFirstPass pass = touchFirstPassAt(rivers, net, 0, 0);
        ASSERT_EQ(pass.chains.size(), 1u);
        EXPECT_EQ(pass.deletions.size(), c.finished ? 1u : 0u);
    }
}

// Chains of a first pass at (0, 0) meeting a third arc that leads east to
// a junction; the chains are the paths after it, in order.
struct TouchChoiceCase {
    std::string name;
    std::vector<Path> chains;
    std::vector<Path> more; // further arcs at (0, 0) (towards junctions)
    double angleEpsilon;
    std::size_t chosen; // finished (two, three at three arcs) or kept
};

void touchRunChoiceCases(const std::vector<TouchChoiceCase>& cases, bool withEastArc)
{
    for (const TouchChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Path> paths;
        if (withEastArc)
            paths = {{{0, 0}, {10, 0}}, {{10, 0}, {20, 5}}, {{10, 0}, {20, -5}}};
        for (const Path& more : c.more)
            paths.push_back(more);
        paths.insert(paths.end(), c.chains.begin(), c.chains.end());
        Net net = netOf(paths);
        TouchMainRive rivers;
        rivers.setAngleEpsilon(c.angleEpsilon);
        rivers.setTopology(net.topology.get());
        TouchMainRive::FarNodeChains chains;
        rivers.category(chains);
        TouchMainRive::SingleArcList& here = chains[net.nodeAt(0, 0)];
        ASSERT_EQ(here.size(), c.chains.size());
        for (std::size_t i = 0; i < here.size(); ++i)
            ASSERT_EQ(here[i].startNode, net.nodeAt(c.chains[i].front().first, c.chains[i].front().second))
                << "chain " << i << " out of order";
        const std::size_t got =
            here.size() == 2 ? rivers.chooseTwoSingle(here) : here.size() == 3 ? rivers.chooseThreeSingle(here)
                                                                               : rivers.chooseMoreSingle(here);
        EXPECT_EQ(got, c.chosen);
    }
}

TEST(TouchMainRiveTest, TwoChainsFinishTheOneThatContinuesTheNetworkWorse)
{
    const double s = std::sqrt(0.5);
    const std::vector<TouchChoiceCase> cases = {
        {"A straight on, B at a right angle: B", {{{-10, 0}, {0, 0}}, {{0, -10}, {0, 0}}}, {}, 0.2, 1},
        {"equally straight, B shorter: B", {{{-10, 5}, {0, 0}}, {{-6, -3}, {0, 0}}}, {}, 0.2, 1},
        {"equally straight, A shorter: A", {{{-6, 3}, {0, 0}}, {{-10, -5}, {0, 0}}}, {}, 0.2, 0},
        {"equally straight, equally long: A", {{{-10, 5}, {0, 0}}, {{-10, -5}, {0, 0}}}, {}, 0.2, 0},
        {"equally straight and nearly straight, B shorter: B",
         {{{-10, 0.5}, {0, 0}}, {{-5, -0.25}, {0, 0}}},
         {},
         0.2,
         1},
        // A and B form a straight line; the east arc is the third.
        {"the pair is straightest, B less straight with the third: B",
         {{{-10 * s, -10 * s}, {0, 0}}, {{10 * s, 10 * s}, {0, 0}}},
         {},
         0.2,
         1},
        {"the pair is straightest, A less straight with the third: A",
         {{{10 * s, 10 * s}, {0, 0}}, {{-10 * s, -10 * s}, {0, 0}}},
         {},
         0.2,
         0},
    };
    touchRunChoiceCases(cases, true);
    // The pair is straightest and equally straight with the third (north):
    // B.
    touchRunChoiceCases({{"the pair is straightest, equal angles: B",
                          {{{-10, 0}, {0, 0}}, {{10, 0}, {0, 0}}},
                          {{{0, 0}, {0, 10}}, {{0, 10}, {5, 20}}, {{0, 10}, {-5, 20}}},
                          0.2,
                          1}},
                        false);
}

TEST(TouchMainRiveTest, ThreeChainsWeighStraightPairsAndLengths)
{
    const double h = 10.0 * std::sqrt(3.0) / 2.0;
    // At a node of exactly three arcs: the chain to finish.
    const std::vector<TouchChoiceCase> threeArcs = {
        {"a symmetric star, angleEpsilon below pi/3: B",
         {{{10, 0}, {0, 0}}, {{-5, h}, {0, 0}}, {{-5, -h}, {0, 0}}},
         {},
         1.0,
         1},
        {"A and C straight on from B, bent against each other, A shorter: A",
         {{{-8, 0.8}, {0, 0}}, {{10, 0}, {0, 0}}, {{-10, -1}, {0, 0}}},
         {},
         0.2,
         0},
        {"A and C straight on from B, equally long: C",
         {{{-10, 1}, {0, 0}}, {{10, 0}, {0, 0}}, {{-10, -1}, {0, 0}}},
         {},
         0.2,
         2},
        {"A and C straight on from B, C shorter: C",
         {{{-10, 1}, {0, 0}}, {{10, 0}, {0, 0}}, {{-8, -0.8}, {0, 0}}},
         {},
         0.2,
         2},
        {"no pair straight: opposite the widest pair (B and C): A",
         {{{0, 10}, {0, 0}}, {{10, 0}, {0, 0}}, {{-10, -1}, {0, 0}}},
         {},
         0.2,
         0},
    };
    touchRunChoiceCases(threeArcs, false);
    // At a node of four arcs (the east arc leads on): the chain kept.
    const std::vector<TouchChoiceCase> fourArcs = {
        {"one more than twice as long as the others is kept",
         {{{0, -25}, {0, 0}}, {{0, 10}, {0, 0}}, {{-10, 0}, {0, 0}}},
         {},
         0.2,
         0},
        {"exactly twice: the angles decide (C straight on from the east arc)",
         {{{0, -20}, {0, 0}}, {{0, 10}, {0, 0}}, {{-10, 0}, {0, 0}}},
         {},
         0.2,
         2},
    };
    touchRunChoiceCases(fourArcs, true);
    const std::vector<TouchChoiceCase> more = {
        {"four chains: the first longest stays",
         {{{0, -10}, {0, 0}}, {{0, 30}, {0, 0}}, {{-30, 0}, {0, 0}}, {{10, 0}, {0, 0}}},
         {},
         0.2,
         1},
    };
    touchRunChoiceCases(more, false);
}

TEST(TouchMainRiveTest, LeftoverArcsAndSecondRunsReachTheResultOnce)
{
    // A ring with a dangling tail: the tail goes, the ring has no dangling
    // node; before the mend nothing reached the result.
    Net ring = touchNetOf({{{0, 0}, {10, 0}, {10, 10}}, {{10, 10}, {0, 10}, {0, 0}}, {{0, 0}, {0, -10}}},
                          {1, 2, 3});
    const double ringLength = touchTotalLength(*ring.topology);
    TouchMainRive rivers;
    rivers.setTopology(ring.topology.get());
    rivers.setAngleEpsilon(0.2);
    rivers.process();
    Algorithm::Topology& result = *rivers.getTopology();
    EXPECT_EQ(touchNamesOf(result).count(3), 1u) << "the finished tail is kept";
    EXPECT_NEAR(touchTotalLength(result), ringLength, 1e-9 * ringLength);
    EXPECT_GT(ring.topology->getTopoArcsSize(), 0u) << "the ring stays in the working topology";

    // A second run on another network adds only its own rivers.
    const std::size_t before = result.getTopoArcsSize();
    Net second = touchNetOf({{{100, 0}, {110, 0}}}, {9});
    rivers.setTopology(second.topology.get());
    rivers.process();
    EXPECT_EQ(result.getTopoArcsSize(), before + 1);
    EXPECT_EQ(touchNamesOf(result).count(9), 1u);

    // Without a working topology nothing happens.
    TouchMainRive idle;
    idle.process();
    EXPECT_EQ(idle.getTopology()->getTopoArcsSize(), 0u);
    EXPECT_EQ(idle.getPasses(), 0u);
    // clone has every default and a result topology of its own.
    rivers.setLengthEpsilon(5);
    TouchMainRive* copy = rivers.clone();
    EXPECT_EQ(copy->getAngleEpsilon(), 0.0);
    EXPECT_EQ(copy->getLengthEpsilon(), 0.0);
    EXPECT_NE(copy->getTopology(), rivers.getTopology());
    EXPECT_EQ(copy->getTopology()->getTopoArcsSize(), 0u);
    copy->dispose();
    // The void pairs: a flat list, pairs added to the set.
    Algorithm::AlgorithmVectorT<int> ids;
    for (int v : {0, 4, 1, 6, 9})
        ids.push_back(v);
    rivers.setVoidNameIDs(ids);
    Algorithm::AlgorithmVectorT<int> more;
    more.push_back(2);
    more.push_back(8);
    rivers.setVoidNameIDs(more);
    ASSERT_EQ(rivers.getVoidNamePairs().ids().size(), 2u);
    EXPECT_EQ(rivers.getVoidNamePairs().ids()[0], 2);
    EXPECT_EQ(rivers.getVoidNamePairs().pairs(), (VoidNamePairs::PairSet{{0, 4}, {1, 6}, {2, 8}}));
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
