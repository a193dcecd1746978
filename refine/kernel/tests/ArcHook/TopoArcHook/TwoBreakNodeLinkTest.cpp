// The two-break-node links of the arc hook (0x8000): the corners of two
// L-shaped lines facing each other across a gap are linked so that one arm
// of each continues straight through the link.

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace HookTest;

struct BreakLinkSettings {
    double tCrossAngle = 0.1;
    double angle = 0.17;
    double simplify = 1;
    std::uint64_t extendStyle = 3;
};

void runTwoBreakNodeLinks(Algorithm::Topology* topology, const BreakLinkSettings& settings)
{
    runHookPass(topology, TopoArcHook::kTwoBreakNodeLinks, [&settings](TopoArcHook& hook) {
        hook.setNodeLinkDistance(1);
        hook.setTCrossAngleEpsilon(settings.tCrossAngle);
        hook.setAngleEpsilon(settings.angle);
        // Any bend standing out by more than 1 breaks its line.
        hook.setSimplifyEpsilon(settings.simplify);
        hook.setExtendStyle(settings.extendStyle);
    });
}

// The corners p = (0, 0), arms to (-5, 0) and up to (0, 5), and
// q = (0.5, 0), arms to (5.5, 0) and to the given end (down by default).
void facingCorners(HookScene& scene, XY qArmEnd = {0.5, -5}, int qId = 2)
{
    scene.line(kRoads, {{-5, 0}, {0, 0}, {0, 5}}, 1);
    scene.line(kRoads, {{5.5, 0}, {0.5, 0}, qArmEnd}, qId);
    // Two arcs of one feature meeting end to end: a pseudo node the build
    // leaves and the pass joins at its end.
    scene.topology()->setLinkArcStyle(0x4);
    scene.line(kRoads, {{20, 0}, {30, 0}}, 7);
    scene.line(kRoads, {{30, 0}, {40, 0}}, 8);
    scene.build();
    scene.topology()->setLinkArcStyle(0x3);
}

bool straightThroughLink(Algorithm::Topology& topology)
{
    return hasSegment(topology, {-5, 0}, {0, 0}) && hasSegment(topology, {0, 0}, {0.5, 0}) &&
        hasSegment(topology, {0.5, 0}, {5.5, 0}) && degreeAt(topology, 0, 0) == 3 && degreeAt(topology, 0.5, 0) == 3;
}

// The fixture: one link, (-5, 0)-(5.5, 0) one straight line with a branch
// up at p and one down at q; the corner phase does it, and the T-cross
// phase does it alone where the corner phase takes nothing (its default
// tolerance 0 is strict).
TEST(TopoArcHookTwoBreakNodeLinkTest, FacingCornersAreLinkedStraightThrough)
{
    const struct {
        const char* name;
        double tCrossAngle, angle;
        bool linked;
    } cases[] = {
        {"both phases", 0.1, 0.17, true},
        {"corner phase only", 0.1, 0, true},
        {"T-cross phase only (the default right-angle tolerance)", 0, 0.17, true},
        {"neither phase", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        facingCorners(scene);
        Algorithm::Topology& topology = *scene.topology();
        const std::size_t arcsBefore = topology.getTopoArcsSize();
        BreakLinkSettings settings;
        settings.tCrossAngle = c.tCrossAngle;
        settings.angle = c.angle;
        runTwoBreakNodeLinks(&topology, settings);
        EXPECT_EQ(c.linked, straightThroughLink(topology));
        if (c.linked) {
            EXPECT_TRUE(hasSegment(topology, {0, 0}, {0, 5}));
            EXPECT_TRUE(hasSegment(topology, {0.5, 0}, {0.5, -5}));
            // Four arms and the link, and the pseudo node joined.
            EXPECT_EQ(6u, topology.getTopoArcsSize());
        } else {
            // The split corners joined again with the pseudo node.
            EXPECT_EQ(arcsBefore - 1, topology.getTopoArcsSize());
            EXPECT_EQ(0u, degreeAt(topology, 0, 0));
        }
        EXPECT_EQ(nullptr, nodeAt(topology, 30, 0));
        EXPECT_TRUE(consistent(topology));
    }
}

TEST(TopoArcHookTwoBreakNodeLinkTest, PairsThatAreNoFacingCornersStayApart)
{
    const struct {
        const char* name;
        XY qArmEnd;
        int qId;
        double simplify;
        bool third;
    } cases[] = {
        {"both branches up", {0.5, 5}, 2, 1, false},
        {"two corners of one feature", {0.5, -5}, 1, 1, false},
        {"a third corner within the distance of both", {0.5, -5}, 2, 1, true},
        {"no split", {0.5, -5}, 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        if (c.third) {
            // r = (0.25, -0.6), 0.65 from both, arms left and down.
            scene.line(kRoads, {{-5, -0.6}, {0.25, -0.6}, {0.25, -5}}, 3);
        }
        facingCorners(scene, c.qArmEnd, c.qId);
        Algorithm::Topology& topology = *scene.topology();
        const TopologyShape before = shapeOf(topology);
        BreakLinkSettings settings;
        settings.simplify = c.simplify;
        runTwoBreakNodeLinks(&topology, settings);
        EXPECT_FALSE(hasSegment(topology, {0, 0}, {0.5, 0}));
        if (c.simplify == 0)
            EXPECT_TRUE(before == shapeOf(topology));
        else
            EXPECT_EQ(nullptr, nodeAt(topology, 30, 0));
        EXPECT_TRUE(consistent(topology));
    }
}

// With the crossing test (extend style 0x8) a link that would cross a
// third line between the corners is not made.
TEST(TopoArcHookTwoBreakNodeLinkTest, CrossingTestRefusesALinkOverAnotherLine)
{
    for (const std::uint64_t style : {0x3, 0xB}) {
        SCOPED_TRACE(style);
        HookScene scene;
        // Crosses the gap at x = 0.25, not touching either corner's arms.
        scene.line(kOther, {{0.25, -0.2}, {0.25, 0.2}}, 9);
        facingCorners(scene);
        Algorithm::Topology& topology = *scene.topology();
        BreakLinkSettings settings;
        settings.extendStyle = style;
        runTwoBreakNodeLinks(&topology, settings);
        EXPECT_EQ(style == 0x3, degreeAt(topology, 0, 0) == 3);
        EXPECT_TRUE(consistent(topology));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
