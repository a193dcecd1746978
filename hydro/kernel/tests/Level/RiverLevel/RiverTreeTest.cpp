// River trees of whole systems and the flow path up from a node.

#include <HydroKernel/Level/RiverLevel.h>

#include "RiverLevelTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <gtest/gtest.h>

#include <algorithm>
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
using RiverLevelTest::riverNetOf;

// An outlet arc, a closed loop of two arcs between (100, 0) and (200, 0),
// an arc on to a source and a side arc off the loop's first node.
//   0: (0,0)-(100,0)  1: (100,0)-(150,50)-(200,0)  2: (100,0)-(150,-50)-(200,0)
//   3: (200,0)-(300,0)  4: (100,0)-(100,-100)
RiverNet treeLoopNet()
{
    // Each spec reads path, layer ID, feature ID, name ID. The feature IDs all differ, so a walk
    // cannot tell from them which arcs belong together. Four arcs meet at (100, 0) and three at
    // (200, 0).
    return riverNetOf({{{{0, 0}, {100, 0}}, 0, 1, 1},
                       {{{100, 0}, {150, 50}, {200, 0}}, 0, 2, 2},
                       {{{100, 0}, {150, -50}, {200, 0}}, 0, 3, 3},
                       {{{200, 0}, {300, 0}}, 0, 4, 4},
                       {{{100, 0}, {100, -100}}, 0, 5, 5}});
}

// Compares the listed arcs as a sorted set, so the order in which a tree is built is left open.
TEST(RiverTreeTest, TreesListEveryArcOfTheSystemOnceAndAppend)
{
    RiverNet net = treeLoopNet();
    RiverLevelProbe level;
    level.setTopology(net.topology.get());
    // The walked arcs are not consulted.
    level.m_walkedArcs.insert(net.arcs[1]);
    // Both type values have to give the same set of arcs on this net.
    for (std::uint64_t type : {0u, 3u}) {
        // The starts are the outlet, the loop's first node and the far source, so the tree must
        // spread both with and against the digitising direction.
        for (const std::pair<double, double>& start :
             {std::make_pair(0.0, 0.0), std::make_pair(100.0, 0.0), std::make_pair(300.0, 0.0)}) {
            RiverLevel::TopoArcVector tree;
            // Arc 3 belongs to the system too, so it ends up in the list twice: the seeded entry
            // plus the five arcs found make 6. An entry already in the list must not keep its arc
            // from being added.
            TopoArc* before = net.arcs[3];
            tree.push_back(before);
            level.cacRiverTree(net.nodeAt(start.first, start.second), tree, type);
            ASSERT_EQ(tree.size(), net.arcs.size() + 1) << type << " from " << start.first;
            EXPECT_EQ(tree.front(), before) << "earlier entries stay first";
            RiverLevel::TopoArcVector after;
            for (std::size_t i = 1; i < tree.size(); ++i)
                after.push_back(tree[i]);
            // An arc from outside the net would show up as -1, and a repeated one would push
            // another index out, so either breaks the match with 0 to 4.
            std::vector<int> indices = net.indicesOf(after);
            std::sort(indices.begin(), indices.end());
            EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4})) << type << " from " << start.first;
        }
    }
    RiverLevel::TopoArcVector none;
    level.cacRiverTree(nullptr, none, 3);
    EXPECT_TRUE(none.empty());
}

// The start is the point of a node, and the path holds indices into the arcs in the order they are
// walked.
struct TreeFlowCase {
    std::string name;
    std::vector<ArcSpec> arcs;
    std::pair<double, double> start;
    std::vector<int> path;
    double length;
};

TEST(RiverTreeTest, FlowPathsRunAgainstTheDigitisingDirection)
{
    // In the loop case arc 0 leads up to (0, 100), where only arc 2 ends; arc 1 ends at that arc's
    // start (0, 200) and leads back to (0, 100), where the walk stops. Four pieces of about 70.71
    // plus 100 give about 382.84.
    const std::vector<TreeFlowCase> cases = {
        {"a chain digitised downstream, from its outlet",
         {{{{0, 300}, {0, 200}}, 0, 1, 1}, {{{0, 200}, {0, 100}}, 0, 1, 1}, {{{0, 100}, {0, 0}}, 0, 1, 1}},
         {0, 0}, {2, 1, 0}, 300},
        {"the other arc flows away: the path ends",
         {{{{0, 100}, {0, 0}}, 0, 1, 1}, {{{0, 100}, {0, 200}}, 0, 1, 1}}, {0, 0}, {0}, 100},
        {"at a confluence the inflow of the same feature, not the straightest",
         {{{{0, 100}, {0, 0}}, 0, 7, 7}, {{{0, 200}, {0, 100}}, 0, 8, 8}, {{{80, 150}, {0, 100}}, 0, 7, 7}},
         {0, 0}, {0, 2}, 100 + std::sqrt(80.0 * 80.0 + 50.0 * 50.0)},
        {"at a confluence of strangers the straightest inflow",
         {{{{0, 100}, {0, 0}}, 0, 7, 7}, {{{0, 200}, {0, 100}}, 0, 8, 8}, {{{80, 150}, {0, 100}}, 0, 9, 9}},
         {0, 0}, {0, 1}, 200},
        {"a loop of inflows is left when it comes round",
         {{{{0, 100}, {0, 0}}, 0, 1, 1}, {{{0, 100}, {50, 150}, {0, 200}}, 0, 1, 1},
          {{{0, 200}, {-50, 150}, {0, 100}}, 0, 1, 1}},
         {0, 0}, {0, 2, 1}, 100 + 4 * std::sqrt(50.0 * 50.0 * 2)},
    };
    for (const TreeFlowCase& c : cases) {
        RiverNet net = riverNetOf(c.arcs);
        RiverLevelProbe level;
        level.setTopology(net.topology.get());
        RiverLevel::TopoArcVector path;
        const double length = level.cacRiverFlowLength(net.nodeAt(c.start.first, c.start.second), path);
        // Not sorted, unlike the tree test: the order of the walk is part of the result.
        EXPECT_EQ(net.indicesOf(path), c.path) << c.name;
        EXPECT_NEAR(length, c.length, 1e-9) << c.name;
    }
    // This probe has no topology set, and both calls share one path, so the final check covers the
    // two of them.
    RiverLevelProbe level;
    RiverLevel::TopoArcVector path;
    EXPECT_EQ(level.cacRiverFlowLength(nullptr, path), 0.0);
    // Created outside any topology, so the test has to destroy it itself.
    TopoNode* bare = TopoNode::createTopoNode(Geometries::Point(0, 0), 0);
    EXPECT_EQ(level.cacRiverFlowLength(bare, path), 0.0) << "a node without arcs";
    EXPECT_TRUE(path.empty());
    TopoNode::destroyTopoNode(bare);
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
