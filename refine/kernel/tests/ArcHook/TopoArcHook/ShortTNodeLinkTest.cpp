// The short T-node links of the arc hook (0x10000): staggered T pairs on
// one through line become one crossing.

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace HookTest;

const int kLeftId = 1;
const int kShortId = 2;
const int kRightId = 3;

// A through line along the x axis from (-10, 0) to (12, 0), captured as
// three features split at the T nodes (0, 0) and (2, 0), with a side arc
// at each T node given by its path from the axis outwards. With shortFirst
// the short arc is made first, drawn right to left.
void staggeredTees(HookScene& scene, const Path& firstSide, const Path& secondSide, int throughLayer = kRoads,
                   int sideLayer = kRoads, bool shortFirst = false)
{
    if (shortFirst)
        scene.line(throughLayer, {{2, 0}, {0, 0}}, kShortId);
    scene.line(throughLayer, {{-10, 0}, {0, 0}}, kLeftId);
    if (!shortFirst)
        scene.line(throughLayer, {{0, 0}, {2, 0}}, kShortId);
    scene.line(throughLayer, {{2, 0}, {12, 0}}, kRightId);
    scene.line(sideLayer, firstSide, 10);
    scene.line(sideLayer, secondSide, 11);
    scene.build();
}

void runShortTNodeLinks(Algorithm::Topology* topology, const std::function<void(TopoArcHook&)>& setUp)
{
    runHookPass(topology, TopoArcHook::kShortTNodeLinks, setUp);
}

// The arc between the two points (either way) that carries the id, or
// null.
const Algorithm::TopoArc* arcBetween(Algorithm::Topology& topology, XY a, XY b)
{
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        const Path path = pathOf(arc);
        if ((samePath({a, b}, {path.front(), path.back()})) || samePath({b, a}, {path.front(), path.back()}))
            return arc;
    }
    return nullptr;
}

// The fixture: both side arcs end at the short arc's middle, the through
// line is two arcs that keep the identities of the through arcs they grew
// from (not the short arc's), and four arcs meet at the middle.
TEST(TopoArcHookShortTNodeLinkTest, StaggeredPairBecomesOneCrossing)
{
    for (const int variant : {0, 1, 2}) {
        const bool oneFeature = variant == 0;
        SCOPED_TRACE(oneFeature ? "through line of one feature"
                                : variant == 1 ? "three features" : "three features, the short one first");
        HookScene scene;
        if (oneFeature) {
            scene.line(kRoads, {{-10, 0}, {12, 0}}, kLeftId);
            scene.line(kRoads, {{0, 0}, {0, 10}}, 10);
            scene.line(kRoads, {{2, 0}, {2, -10}}, 11);
            scene.build();
        } else {
            staggeredTees(scene, {{0, 0}, {0, 10}}, {{2, 0}, {2, -10}}, kRoads, kRoads, variant == 2);
        }
        Algorithm::Topology& topology = *scene.topology();
        runShortTNodeLinks(&topology, [](TopoArcHook& hook) {
            hook.setTCrossDistanceEpsilon(3);
            hook.setTCrossAngleEpsilon(0.1);
        });
        EXPECT_EQ(4u, degreeAt(topology, 1, 0));
        EXPECT_EQ(4u, topology.getTopoArcsSize());
        EXPECT_EQ(nullptr, nodeAt(topology, 0, 0));
        EXPECT_EQ(nullptr, nodeAt(topology, 2, 0));
        const Algorithm::TopoArc* left = arcBetween(topology, {-10, 0}, {1, 0});
        const Algorithm::TopoArc* right = arcBetween(topology, {1, 0}, {12, 0});
        ASSERT_NE(nullptr, left);
        ASSERT_NE(nullptr, right);
        EXPECT_EQ(kLeftId, left->getID());
        EXPECT_EQ(oneFeature ? kLeftId : kRightId, right->getID());
        EXPECT_NE(nullptr, arcBetween(topology, {1, 0}, {0, 10}));
        EXPECT_NE(nullptr, arcBetween(topology, {1, 0}, {2, -10}));
        EXPECT_TRUE(consistent(topology));
    }
}

TEST(TopoArcHookShortTNodeLinkTest, OnlyStaggeredPairsWithinTheLimitsChange)
{
    const Path up = {{0, 0}, {0, 10}};
    const Path down = {{2, 0}, {2, -10}};
    const Path secondUp = {{2, 0}, {2, 10}};
    // 60 degrees off the axis: no right angle.
    const Path slantedUp = {{0, 0}, {-5, 8.660254037844386}};
    const Path slantedDown = {{2, 0}, {7, -8.660254037844386}};
    const struct {
        const char* name;
        Path first, second;
        double distance, tCrossAngle, angle;
        unsigned char style;
        bool changed;
    } cases[] = {
        {"opposite sides at right angles", up, down, 3, 0.1, 0.17, 1, true},
        {"both sides up", up, secondUp, 3, 0.1, 0.17, 1, false},
        {"short arc longer than the limit", up, down, 1.5, 0.1, 0.17, 1, false},
        {"the default right-angle tolerance 0", up, down, 3, 0, 0.17, 1, false},
        {"negative right-angle tolerance", up, down, 3, -1, 0.17, 1, false},
        {"slanted sides, right angles only", slantedUp, slantedDown, 3, 0.1, 0.17, 1, false},
        {"slanted sides, T-cross test", slantedUp, slantedDown, 3, 0.1, 0.17, 0x9, true},
        {"slanted sides, T-cross test, both up", slantedUp, {{2, 0}, {7, 8.660254037844386}}, 3, 0.1, 0.17, 0x9,
         false},
        {"T-cross test alone, the default tolerances", up, down, 3, 0, 0.17, 0x8, true},
        {"T-cross test, tolerance 0", up, down, 3, 0, 0, 0x8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        staggeredTees(scene, c.first, c.second);
        Algorithm::Topology& topology = *scene.topology();
        const TopologyShape before = shapeOf(topology);
        runShortTNodeLinks(&topology, [&c](TopoArcHook& hook) {
            hook.setTCrossDistanceEpsilon(c.distance);
            hook.setTCrossAngleEpsilon(c.tCrossAngle);
            hook.setAngleEpsilon(c.angle);
            hook.setTCrossStyle(c.style);
        });
        if (c.changed)
            EXPECT_EQ(4u, degreeAt(topology, 1, 0));
        else
            EXPECT_TRUE(before == shapeOf(topology));
        EXPECT_TRUE(consistent(topology));
    }
}

// Only arcs outside the reference layers move, and only onto through arcs
// of those layers.
TEST(TopoArcHookShortTNodeLinkTest, ReferenceLayersKeepTheirArcs)
{
    const struct {
        const char* name;
        int throughLayer, sideLayer;
        bool changed;
    } cases[] = {
        {"roads onto a reference line", kReference, kRoads, true},
        {"reference side arcs", kReference, kReference, false},
        {"through line outside the reference layers", kRoads, kRoads, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        staggeredTees(scene, {{0, 0}, {0, 10}}, {{2, 0}, {2, -10}}, c.throughLayer, c.sideLayer);
        Algorithm::Topology& topology = *scene.topology();
        const TopologyShape before = shapeOf(topology);
        runShortTNodeLinks(&topology, [](TopoArcHook& hook) {
            hook.addRefLayerID(kReference);
            hook.setTCrossDistanceEpsilon(3);
            hook.setTCrossAngleEpsilon(0.1);
        });
        if (c.changed)
            EXPECT_EQ(4u, degreeAt(topology, 1, 0));
        else
            EXPECT_TRUE(before == shapeOf(topology));
        EXPECT_TRUE(consistent(topology));
    }
}

// T nodes at 0, 2 and 4 with sides up, down, up: the two short arcs share
// the node at 2, and neither is changed.
TEST(TopoArcHookShortTNodeLinkTest, NeighbouringShortArcsAreLeftAlone)
{
    HookScene scene;
    scene.line(kRoads, {{-10, 0}, {14, 0}}, 1);
    scene.line(kRoads, {{0, 0}, {0, 10}}, 2);
    scene.line(kRoads, {{2, 0}, {2, -10}}, 3);
    scene.line(kRoads, {{4, 0}, {4, 10}}, 4);
    scene.build();
    Algorithm::Topology& topology = *scene.topology();
    const TopologyShape before = shapeOf(topology);
    runShortTNodeLinks(&topology, [](TopoArcHook& hook) {
        hook.setTCrossDistanceEpsilon(3);
        hook.setTCrossAngleEpsilon(0.1);
    });
    EXPECT_TRUE(before == shapeOf(topology));
}

// A side arc that also is the through arc at the other T node (it leaves
// the first T node upwards and comes back along the axis into the second):
// it moves its end at its own T node, never the one at the other.
TEST(TopoArcHookShortTNodeLinkTest, SideArcJoiningBothTNodesMovesItsOwnEnd)
{
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "drawn from the second T node" : "drawn from the first T node");
        HookScene scene;
        scene.line(kRoads, {{-10, 0}, {0, 0}, {2, 0}}, 1);
        Path loop = {{0, 0}, {0, 5}, {5, 5}, {5, 0}, {2, 0}};
        if (reversed)
            loop = Path(loop.rbegin(), loop.rend());
        scene.line(kRoads, loop, 2);
        scene.line(kRoads, {{2, 0}, {2, -10}}, 3);
        scene.build();
        Algorithm::Topology& topology = *scene.topology();
        ASSERT_EQ(3u, degreeAt(topology, 0, 0));
        ASSERT_EQ(3u, degreeAt(topology, 2, 0));
        runShortTNodeLinks(&topology, [](TopoArcHook& hook) {
            hook.setTCrossDistanceEpsilon(3);
            hook.setTCrossAngleEpsilon(0.1);
        });
        // The loop's way back along the axis into (2, 0) is untouched (the
        // short arc's piece from the middle joins it there), and its end at
        // (0, 0) went to the middle.
        EXPECT_TRUE(hasSegment(topology, {1, 0}, {2, 0}));
        EXPECT_TRUE(hasSegment(topology, {5, 0}, {2, 0}));
        EXPECT_TRUE(hasSegment(topology, {1, 0}, {0, 5}));
        EXPECT_TRUE(hasSegment(topology, {1, 0}, {2, -10}));
        EXPECT_EQ(nullptr, nodeAt(topology, 0, 0));
        EXPECT_TRUE(consistent(topology));
    }
}

// One arc as the side arc of both T nodes: it leaves (0, 0) upwards, runs
// round the through line's left end and comes into (2, 0) from below. The
// T-cross test (tCrossStyle 0x8) names it the side arc at both nodes;
// moving both its ends onto the middle would close it into a loop, so the
// short arc is left alone.
TEST(TopoArcHookShortTNodeLinkTest, OneArcIsNeverBothSideArcs)
{
    for (const unsigned char style : {0x1, 0x9}) {
        SCOPED_TRACE(static_cast<int>(style));
        HookScene scene;
        scene.line(kRoads, {{-10, 0}, {12, 0}}, 1);
        scene.line(kRoads, {{0, 0}, {0, 5}, {-15, 5}, {-15, -5}, {2, -5}, {2, 0}}, 2);
        scene.build();
        Algorithm::Topology& topology = *scene.topology();
        ASSERT_EQ(3u, degreeAt(topology, 0, 0));
        ASSERT_EQ(3u, degreeAt(topology, 2, 0));
        const TopologyShape before = shapeOf(topology);
        runShortTNodeLinks(&topology, [style](TopoArcHook& hook) {
            hook.setTCrossDistanceEpsilon(3);
            hook.setTCrossAngleEpsilon(0.1);
            hook.setTCrossStyle(style);
        });
        EXPECT_TRUE(before == shapeOf(topology));
        EXPECT_TRUE(consistent(topology));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
