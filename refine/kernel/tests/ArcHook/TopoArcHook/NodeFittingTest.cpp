// The node passes of the arc hook: node fitting (0x4), dangle joining
// (0x800) and dangle deletion (0x8).

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <functional>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace HookTest;

const double kFitPi = 3.14159265358979323846;

// A road end on a land-use ring at (0, 5) and a dangle at (-0.5, 6) within
// the fitting distance. With one road there the node has two arcs (the
// road and the closed ring) and stays out of every cluster; a second road
// makes it a junction, which the dangle is fitted with at their mean.
TEST(TopoArcHookNodeFittingTest, NodesOfTwoArcsAreNeverClustered)
{
    for (const bool junction : {false, true}) {
        SCOPED_TRACE(junction ? "junction" : "node of two arcs");
        HookScene scene;
        scene.polygon(kLanduse, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100);
        scene.line(kRoads, {{-10, 5}, {0, 5}}, 1);
        if (junction)
            scene.line(kRoads, {{-10, 0}, {0, 5}}, 2);
        scene.line(kRoads, {{-10, 8}, {-0.5, 6}}, 3);
        scene.build();
        ASSERT_EQ(junction ? 3u : 2u, degreeAt(*scene.topology(), 0, 5));
        const TopologyShape before = shapeOf(*scene.topology());
        runHookPass(scene.topology(), TopoArcHook::kFitNodes, [](TopoArcHook& hook) { hook.setFittingNodeEpsilon(2); });
        if (junction) {
            EXPECT_EQ(4u, degreeAt(*scene.topology(), -0.25, 5.5));
            EXPECT_EQ(nullptr, nodeAt(*scene.topology(), 0, 5));
            EXPECT_EQ(nullptr, nodeAt(*scene.topology(), -0.5, 6));
        } else {
            EXPECT_TRUE(before == shapeOf(*scene.topology()));
        }
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

// A junction at the origin and a dangle end at (0.5, 0.5) fit at (0.25,
// 0.25). A road of two vertices is re-aimed alike whichever way it runs:
// cut back to 2 m from its old end and on to the cluster point, never
// through its old end point (which the walk from the end used to leave
// in the line when it stopped short of the first vertex).
TEST(TopoArcHookNodeFittingTest, BothEndsOfAnArcAreTrimmedAlike)
{
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "road runs from the junction" : "road runs into the junction");
        HookScene scene;
        Path west = {{-10, 0}, {0, 0}};
        if (reversed)
            std::reverse(west.begin(), west.end());
        scene.line(kRoads, west, 1);
        scene.line(kRoads, {{0, -10}, {0, 0}}, 2);
        scene.line(kRoads, {{0, 0}, {0, 10}}, 3);
        scene.line(kRoads, {{0.5, 0.5}, {10, 0.5}}, 4);
        scene.build();
        runHookPass(scene.topology(), TopoArcHook::kFitNodes, [](TopoArcHook& hook) { hook.setFittingNodeEpsilon(2); });
        ASSERT_EQ(4u, degreeAt(*scene.topology(), 0.25, 0.25));
        for (const Algorithm::TopoArc* arc : scene.topology()->getTopoArcs()) {
            Path path = pathOf(arc);
            if (arc->getID() == 1) {
                if (path.front().first != -10)
                    std::reverse(path.begin(), path.end());
                EXPECT_TRUE(samePath({{-10, 0}, {-2, 0}, {0.25, 0.25}}, path));
            }
            for (const XY& vertex : path) {
                EXPECT_FALSE(vertex == XY(0, 0) || vertex == XY(0.5, 0.5)) << arc->getID();
            }
        }
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

// Two junctions 1 m apart joined by a short arc fit at (0.5, 0): the short
// arc goes when all of it lies within the distance of that point, and
// becomes a loop through it when it reaches farther.
TEST(TopoArcHookNodeFittingTest, ShortArcInsideOneClusterBecomesLoopOrGoes)
{
    const Path straight = {{0, 0}, {1, 0}};
    const Path reaching = {{0, 0}, {0, 3}, {1, 3}, {1, 0}};
    for (const Path& link : {straight, reaching}) {
        SCOPED_TRACE(link.size());
        HookScene scene;
        scene.line(kRoads, {{-20, 0}, {0, 0}}, 1);
        scene.line(kRoads, {{-20, -20}, {0, 0}}, 2);
        scene.line(kRoads, {{1, 0}, {20, 0}}, 3);
        scene.line(kRoads, {{21, -20}, {1, 0}}, 4);
        scene.line(kRoads, link, 5);
        scene.build();
        runHookPass(scene.topology(), TopoArcHook::kFitNodes, [](TopoArcHook& hook) { hook.setFittingNodeEpsilon(2); });
        Algorithm::Topology& topology = *scene.topology();
        const Algorithm::TopoNode* centre = nodeAt(topology, 0.5, 0);
        ASSERT_NE(nullptr, centre);
        std::size_t loops = 0;
        for (const Algorithm::TopoArc* spoke : centre->getArcSpokes())
            if (spoke->getStartNode() == spoke->getEndNode())
                ++loops;
        EXPECT_EQ(link.size() == 2 ? 0u : 1u, loops);
        EXPECT_EQ(link.size() == 2 ? 4u : 5u, centre->getArcSpokeSize());
        EXPECT_EQ(link.size() == 2 ? 4u : 5u, topology.getTopoArcsSize());
        EXPECT_TRUE(consistent(topology));
    }
}

// Dangles facing each other across a gap are joined when their arcs run on
// into one another: the two angles at the ends, between the other end and
// the arc, must add up to more than the limit (3π/2 by default).
TEST(TopoArcHookNodeFittingTest, DangleJoiningPairsExactlyTwoFacingEnds)
{
    const struct {
        const char* name;
        Path second;
        bool third;
        double limit;
        std::size_t danglesAfter;
    } cases[] = {
        {"facing straight", {{1, 0}, {20, 0}}, false, 0, 2},
        {"turning back", {{1, 0}, {-3, 20}}, false, 0, 4},
        {"turning back, lower limit", {{1, 0}, {-3, 20}}, false, kFitPi, 2},
        {"three ends in one window", {{1, 0}, {20, 0}}, true, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        scene.line(kRoads, {{-20, 0}, {-1, 0}}, 1);
        scene.line(kRoads, c.second, 2);
        if (c.third)
            scene.line(kRoads, {{0, 1}, {0, 20}}, 3);
        scene.build();
        const double limit = c.limit;
        runHookPass(scene.topology(), TopoArcHook::kJoinDangles, [limit](TopoArcHook& hook) {
            hook.setFittingNodeLargeEpsilon(3);
            if (limit > 0)
                hook.setFittingNodeLargeAngleEpsilon(limit);
        });
        EXPECT_EQ(c.danglesAfter, danglingNodes(*scene.topology()));
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

// Short dangles at a junction of four arcs or more go when more than two
// arcs stay; the length limit is inclusive.
TEST(TopoArcHookNodeFittingTest, DangleDeletionKeepsTheJunction)
{
    const struct {
        const char* name;
        std::vector<Path> dangles;
        std::size_t junctionAfter;
    } cases[] = {
        {"one dangle exactly at the limit", {{{0, 0}, {0, 3}}}, 3},
        {"one dangle just over the limit", {{{0, 0}, {0, 3.01}}}, 4},
        {"two short dangles at four arcs", {{{0, 0}, {1, 2}}, {{0, 0}, {-1, 2}}}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        scene.line(kRoads, {{-20, 0}, {0, 0}}, 1);
        scene.line(kRoads, {{0, 0}, {20, 0}}, 2);
        if (c.dangles.size() == 1)
            scene.line(kRoads, {{0, -20}, {0, 0}}, 3);
        int id = 10;
        for (const Path& dangle : c.dangles)
            scene.line(kRoads, dangle, ++id);
        scene.build();
        ASSERT_EQ(4u, degreeAt(*scene.topology(), 0, 0));
        runHookPass(scene.topology(), TopoArcHook::kDeleteDangles,
                    [](TopoArcHook& hook) { hook.setDelDistanceEpsilon(3); });
        EXPECT_EQ(c.junctionAfter, degreeAt(*scene.topology(), 0, 0));
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
