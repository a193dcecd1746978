// Upstream lengths: the tributary tree behind a candidate and the longest
// path into it, steered towards the far sources or, without sources,
// found exhaustively.

#include <HydroKernel/Level/RiverLevel.h>

#include "RiverLevelTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RiverLevelTest::ArcSpec;
using RiverLevelTest::RiverLevelProbe;
using RiverLevelTest::RiverNet;
using RiverLevelTest::riverArcLength;
using RiverLevelTest::riverNetOf;

// Arriving from the west at the origin (arc 0); F (arc 1) runs east to
// N (10, 0), where a straight arc reaches the far source (100, 0) (squared
// distance 10000) and a winding chain of five arcs (137.07 long) the near
// source (10, 80) (squared distance 6500, 0.65 of the farthest).
const std::vector<ArcSpec> kUpstreamFarAndNear = {
    {{{-10, 0}, {0, 0}}, 0, 0, 0},   {{{0, 0}, {10, 0}}, 0, 1, 1},     {{{10, 0}, {100, 0}}, 0, 2, 2},
    {{{10, 0}, {15, 5}}, 0, 3, 3},   {{{15, 5}, {15, 40}}, 0, 3, 3},   {{{15, 40}, {40, 40}}, 0, 3, 3},
    {{{40, 40}, {40, 80}}, 0, 3, 3}, {{{40, 80}, {10, 80}}, 0, 3, 3}};
const double kUpstreamChain = std::sqrt(50.0) + 35 + 25 + 40 + 30;

// The confluence at the origin closes a loop through F (arc 1) and G
// (arc 2); the arriving arc 0 is walked.
const std::vector<ArcSpec> kUpstreamLoop = {{{{-10, 0}, {0, 0}}, 0, 0, 0},
                                            {{{0, 0}, {0, 20}, {20, 20}}, 0, 1, 1},
                                            {{{0, 0}, {20, 0}, {20, 20}}, 0, 2, 2}};

struct UpstreamCase {
    std::string name;
    std::vector<ArcSpec> arcs;
    std::vector<int> candidates;
    std::vector<int> walked;
    double optimizeLengthRatio;
    std::vector<double> lengths;
    // One a node the steered search stands on: out to the far source and
    // back, then along the chain when the near source is kept.
    int steps;
};

TEST(UpstreamLengthTest, LengthsReachTheFarthestKeptSourceAndCountTheSteeredSteps)
{
    const std::vector<UpstreamCase> cases = {
        {"a single arc ending at a source scores its own length",
         {{{{-10, 0}, {0, 0}}, 0, 0, 0}, {{{0, 0}, {3, 4}, {10, 4}}, 0, 1, 1}}, {1}, {0}, 0.8, {12.0}, 1},
        {"ratio 1.0 keeps the near source behind the longer chain", kUpstreamFarAndNear, {1}, {0}, 1.0,
         {10 + kUpstreamChain}, 8},
        {"a ratio above 1 drops nothing either", kUpstreamFarAndNear, {1}, {0}, 2.0, {10 + kUpstreamChain}, 8},
        {"ratio 0.8 drops the near source: the search ends at the far one", kUpstreamFarAndNear, {1}, {0}, 0.8,
         {100.0}, 2},
        {"the farthest source always stays", kUpstreamFarAndNear, {1}, {0}, 0.999999, {100.0}, 2},
        {"a network closing on itself is searched exhaustively", kUpstreamLoop, {1, 2}, {0}, 0.8, {80.0, 80.0}, 0},
    };
    for (const UpstreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        RiverNet net = riverNetOf(c.arcs);
        RiverLevelProbe level;
        level.setOptimizeLengthRatio(c.optimizeLengthRatio);
        for (int index : c.walked)
            level.m_walkedArcs.insert(net.arcs[static_cast<std::size_t>(index)]);
        RiverLevel::TopoArcVector candidates;
        for (int index : c.candidates)
            candidates.push_back(net.arcs[static_cast<std::size_t>(index)]);
        const int before = RiverLevel::getSearchStepCount();
        const std::vector<double> lengths = level.getAllLength(candidates, net.nodeAt(0, 0));
        EXPECT_EQ(RiverLevel::getSearchStepCount() - before, c.steps);
        ASSERT_EQ(lengths.size(), c.lengths.size());
        for (std::size_t i = 0; i < lengths.size(); ++i)
            EXPECT_NEAR(lengths[i], c.lengths[i], 1e-9);
    }
}

TEST(UpstreamLengthTest, WalkedArcsBelongToNoTreeAndNoPath)
{
    // The main river (arcs 0 to 2, walked) and a tributary F (arc 3) that
    // rejoins it through X and Y at (20, 0), with a source Z above.
    RiverNet net = riverNetOf({{{{-10, 0}, {0, 0}}, 0, 0, 0},
                               {{{0, 0}, {20, 0}}, 0, 0, 0},
                               {{{20, 0}, {40, 0}}, 0, 0, 0},
                               {{{0, 0}, {0, 20}}, 0, 3, 3},
                               {{{0, 20}, {20, 20}}, 0, 4, 4},
                               {{{20, 20}, {20, 0}}, 0, 5, 5},
                               {{{20, 20}, {20, 40}}, 0, 6, 6}});
    RiverLevelProbe level;
    for (std::size_t i = 0; i < 3; ++i)
        level.m_walkedArcs.insert(net.arcs[i]);
    TopoNode* confluence = net.nodeAt(0, 0);
    RiverLevel::TopoArcVector tree;
    level.cacRiverTreeInDirection(confluence, net.arcs[3], tree);
    EXPECT_EQ(net.indicesOf(tree), std::vector<int>({3, 4, 5, 6}));

    // Back to the confluence along the walked arc 1 would make 80.
    RiverLevel::TopoArcVector candidates;
    candidates.push_back(net.arcs[3]);
    EXPECT_NEAR(level.cacDistanceOptimize(confluence, candidates, tree, 0), 60.0, 1e-9);

    // Without the source Z the tree closes on itself: the exhaustive search
    // keeps off the walked arcs too.
    RiverNet loop = riverNetOf({{{{-10, 0}, {0, 0}}, 0, 0, 0},
                                {{{0, 0}, {20, 0}}, 0, 0, 0},
                                {{{20, 0}, {40, 0}}, 0, 0, 0},
                                {{{0, 0}, {0, 20}}, 0, 3, 3},
                                {{{0, 20}, {20, 20}}, 0, 4, 4},
                                {{{20, 20}, {20, 0}}, 0, 5, 5}});
    RiverLevelProbe loopLevel;
    for (std::size_t i = 0; i < 3; ++i)
        loopLevel.m_walkedArcs.insert(loop.arcs[i]);
    RiverLevel::TopoArcVector loopCandidates;
    loopCandidates.push_back(loop.arcs[3]);
    const int before = RiverLevel::getSearchStepCount();
    const std::vector<double> lengths = loopLevel.getAllLength(loopCandidates, loop.nodeAt(0, 0));
    EXPECT_EQ(RiverLevel::getSearchStepCount(), before);
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_NEAR(lengths[0], 60.0, 1e-9);
}

TEST(UpstreamLengthTest, ACandidateOnANetPolygonLeavesTheChoiceToTheAngles)
{
    // From the west into the origin: S runs straight on for 10, R1 and R2
    // close a ring through (20, 40), (60, 40) and (60, 20).
    RiverNet net = riverNetOf({{{{-10, 0}, {0, 0}}, 0, 0, 0},
                               {{{0, 0}, {10, 0}}, 0, 1, 1},
                               {{{0, 0}, {20, 40}, {60, 40}}, 0, 2, 2},
                               {{{60, 40}, {60, 20}, {0, 0}}, 0, 3, 3}});
    net.topology->buildTopoPolygon();
    ASSERT_EQ(net.topology->getNetPolygonsSize(), 1u);
    TopoNode* confluence = net.nodeAt(0, 0);
    RiverLevel::TopoArcVector candidates;
    for (std::size_t i = 1; i < 4; ++i)
        candidates.push_back(net.arcs[i]);

    for (const bool withPolygonArcs : {false, true}) {
        SCOPED_TRACE(withPolygonArcs ? "polygon arcs recorded" : "no polygon arcs");
        RiverLevelProbe level;
        level.m_walkedArcs.insert(net.arcs[0]);
        if (withPolygonArcs)
            for (TopoArc* arc : net.topology->getNetPolygon(0)->getTopoArcs())
                level.m_polygonArcs.insert(arc);
        const std::vector<double> lengths = level.getAllLength(candidates, confluence);
        EXPECT_EQ(lengths.empty(), withPolygonArcs);
        for (const std::uint64_t type : {1u, 2u}) {
            const TopoArc* chosen = level.chooseBestMainRiver(net.arcs[0], confluence, candidates, type).first;
            if (withPolygonArcs)
                EXPECT_EQ(chosen, net.arcs[1]) << "search type " << type;
            else
                EXPECT_NE(chosen, net.arcs[1]) << "search type " << type;
        }
        EXPECT_EQ(level.getBestLongestArc(candidates, confluence) == RiverLevel::kNoIndex, withPolygonArcs);
    }
}

TEST(UpstreamLengthTest, NodeDistancesAreSquaredInModeOne)
{
    RiverNet net = riverNetOf({{{{0, 0}, {3, 4}}, 0, 0, 0}});
    RiverLevel level;
    EXPECT_EQ(level.cacTopoNodesDistance(net.nodeAt(0, 0), net.nodeAt(3, 4), 1), 25.0);
    EXPECT_EQ(level.cacTopoNodesDistance(net.nodeAt(0, 0), net.nodeAt(3, 4), 0), 5.0);
    EXPECT_EQ(level.cacTopoNodesDistance(net.nodeAt(0, 0), net.nodeAt(3, 4), 2), 5.0);
    EXPECT_DOUBLE_EQ(riverArcLength(net.arcs[0]), 5.0);
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
