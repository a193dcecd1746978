// The dangle link passes of the arc hook: dangle to dangle (0x1000), break
// node to dangle (0x2000) and dangle to T-junction (0x20000).

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace HookTest;

void runDangleLinks(Algorithm::Topology* topology, std::uint64_t mode, double distance,
                    const std::function<void(TopoArcHook&)>& setUp = [](TopoArcHook&) {})
{
    runHookPass(topology, mode, [&](TopoArcHook& hook) {
        hook.setNodeLinkDistance(distance);
        setUp(hook);
    });
}

Path rotated(const Path& path, double angle)
{
    Path turned;
    for (const XY& p : path)
        turned.emplace_back(p.first * std::cos(angle) - p.second * std::sin(angle),
                            p.first * std::sin(angle) + p.second * std::cos(angle));
    return turned;
}

// Two collinear dangles 0.5 apart: one link, a copy of the longer road;
// the pseudo nodes it leaves are joined where the link style lets them.
TEST(TopoArcHookDangleLinkTest, TwoDanglesLinkedByACopyOfTheLongerArc)
{
    for (const unsigned char style : {0x3, 0x4}) {
        SCOPED_TRACE(static_cast<int>(style));
        HookScene scene;
        scene.line(kRoads, {{-10, 0}, {-0.25, 0}}, 1);
        scene.line(kRoads, {{0.25, 0}, {20, 0}}, 2);
        Algorithm::Topology& topology = *scene.build();
        topology.setLinkArcStyle(style);
        runDangleLinks(&topology, TopoArcHook::kTwoNodeLinks, 1);
        ASSERT_TRUE(hasSegment(topology, {-0.25, 0}, {0.25, 0}));
        EXPECT_EQ(nullptr, nodeAt(topology, 0.25, 0));
        if (style == 0x3) {
            // Both ends joined: one road from end to end.
            EXPECT_EQ(1u, topology.getTopoArcsSize());
            EXPECT_EQ(nullptr, nodeAt(topology, -0.25, 0));
        } else {
            // Only arcs of one feature join: the link went into road 2.
            ASSERT_EQ(2u, topology.getTopoArcsSize());
            EXPECT_EQ(2u, degreeAt(topology, -0.25, 0));
            for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
                EXPECT_EQ(std::fabs(arc->getStartPoint().getX() + arc->getEndPoint().getX() + 10.25) < 1e-9 ? 1 : 2,
                          arc->getID());
        }
        EXPECT_TRUE(consistent(topology));
    }
}

TEST(TopoArcHookDangleLinkTest, EndsOfOneArcAreNeverLinked)
{
    HookScene scene;
    scene.line(kRoads, {{-0.25, 0}, {-5, 0}, {-5, 5}, {5, 5}, {5, 0}, {0.25, 0}}, 1);
    Algorithm::Topology& topology = *scene.build();
    const TopologyShape before = shapeOf(topology);
    runDangleLinks(&topology, TopoArcHook::kTwoNodeLinks, 1);
    EXPECT_TRUE(before == shapeOf(topology));
}

// P (0, 0) and Q (0.5, 0) face each other; R lies 0.5 above P, or off to
// the side farther than that. The three form one group: P, its best
// anchor, links only when Q alone lies at its distance, also without a
// fuzzy tolerance (an exact tie counts).
TEST(TopoArcHookDangleLinkTest, GroupOfThreeLinksOnlyWithOneMemberAtTheDistance)
{
    const struct {
        const char* name;
        Path third;
        double fuzzy;
        bool linked;
    } cases[] = {
        {"one member at the distance, no fuzzy tolerance", {{0.25, 0.6}, {0.25, 10}}, 0.0, true},
        {"one member at the distance, fuzzy tolerance", {{0.25, 0.6}, {0.25, 10}}, 0.01, true},
        {"two members at the distance", {{0, 0.5}, {0, 10}}, 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        scene.line(kRoads, {{-10, 0}, {0, 0}}, 1);
        scene.line(kRoads, {{0.5, 0}, {10, 0}}, 2);
        scene.line(kRoads, c.third, 3);
        Algorithm::Topology& topology = *scene.build();
        topology.setFuzzyTolerance(c.fuzzy);
        runDangleLinks(&topology, TopoArcHook::kTwoNodeLinks, 1);
        EXPECT_EQ(c.linked, hasSegment(topology, {0, 0}, {0.5, 0}));
        EXPECT_EQ(c.linked ? 4u : 6u, danglingNodes(topology));
        EXPECT_TRUE(consistent(topology));
    }
}

// A continuing pair (Q carries P's road on) and a perpendicular one (Q
// leaves upwards), under the angle bits of the extend style at 0.1.
TEST(TopoArcHookDangleLinkTest, AngleBitsOfTheExtendStyle)
{
    const Path continuing = {{0.5, 0}, {10, 0}};
    const Path perpendicular = {{0.5, 0.3}, {0.5, 10}};
    const struct {
        const char* name;
        std::uint64_t style;
        bool continuingLinked, perpendicularLinked;
    } cases[] = {
        {"no angle bit", 0x3, true, true},
        {"0x20 with 0x40: continuing only", 0x20 | 0x40, true, false},
        {"0x20 alone: both limits, none", 0x20, false, false},
        {"0x4 alone: perpendicular only", 0x4, false, true},
    };
    for (const auto& c : cases) {
        for (const bool straight : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (straight ? ", continuing pair" : ", perpendicular pair"));
            HookScene scene;
            scene.line(kRoads, {{-10, 0}, {0, 0}}, 1);
            scene.line(kRoads, straight ? continuing : perpendicular, 2);
            Algorithm::Topology& topology = *scene.build();
            const std::uint64_t style = c.style;
            runDangleLinks(&topology, TopoArcHook::kTwoNodeLinks, 1, [style](TopoArcHook& hook) {
                hook.setExtendStyle(style);
                hook.setNodeLinkAngleEpsilon(0.1);
            });
            EXPECT_EQ(straight ? c.continuingLinked : c.perpendicularLinked, danglingNodes(topology) == 2);
            EXPECT_TRUE(consistent(topology));
        }
    }
}

// Q's road runs back alongside P's for 3 of its 10: the overlap test
// refuses it, unless the hit ratio is 0. The scene is turned by 0.3 rad,
// where the point of P's road nearest to Q's end, as a point-to-line
// distance gives it, lies a rounding error off the slanted segment: the
// overlap must be measured on the segments themselves, not by locating
// that point on them again within the (zero) fuzzy tolerance. Ends that
// pass each other 2 apart are refused by a stagger distance below that.
TEST(TopoArcHookDangleLinkTest, OverlapAndStaggerTests)
{
    const Path overlapping = {{10, 0.4}, {-3, 0.4}};
    const Path staggered = {{10, 2}, {0.5, 2}};
    const struct {
        const char* name;
        Path second;
        double distance, hitRatio, stagger;
        bool linked;
    } cases[] = {
        {"overlapping", overlapping, 4, 0.1, 0, false},
        {"overlapping, hit ratio 0", overlapping, 4, 0.0, 0, true},
        {"staggered, no stagger test", staggered, 3, 0.1, 0, true},
        {"staggered farther than the stagger distance", staggered, 3, 0.1, 1, false},
        {"staggered within the stagger distance", staggered, 3, 0.1, 2.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        scene.line(kRoads, rotated({{-10, 0}, {0, 0}}, 0.3), 1);
        scene.line(kRoads, rotated(c.second, 0.3), 2);
        Algorithm::Topology& topology = *scene.build();
        const double hitRatio = c.hitRatio;
        const double stagger = c.stagger;
        runDangleLinks(&topology, TopoArcHook::kTwoNodeLinks, c.distance, [=](TopoArcHook& hook) {
            hook.setHitRatio(hitRatio);
            hook.setStaggerDistance(stagger);
        });
        EXPECT_EQ(c.linked, danglingNodes(topology) == 2);
        EXPECT_TRUE(consistent(topology));
    }
}

// A comb of 24 teeth 0.5 apart hanging from one bar: every sweep links
// the first two free teeth (the end tooth has one candidate), one link a
// sweep, and the tenth sweep that makes as many links as the one before
// ends the pass, its link unmade (and released: the sanitizer build would
// find a leak).
TEST(TopoArcHookDangleLinkTest, StallGuardEndsThePassWithoutItsLinks)
{
    HookScene scene;
    scene.line(kRoads, {{-1, 5}, {12.5, 5}}, 100);
    for (int i = 0; i < 24; ++i)
        scene.line(kRoads, {{0.5 * i, 0}, {0.5 * i, 5}}, i + 1);
    Algorithm::Topology& topology = *scene.build();
    runDangleLinks(&topology, TopoArcHook::kTwoNodeLinks, 0.6, [](TopoArcHook& hook) { hook.setHitRatio(0); });
    // Ten links: 20 teeth linked in pairs, the bar's two ends and four
    // teeth left.
    EXPECT_EQ(6u, danglingNodes(topology));
    for (int pair = 0; pair < 10; ++pair)
        EXPECT_TRUE(hasSegment(topology, {static_cast<double>(pair), 0.0}, {pair + 0.5, 0.0})) << pair;
    EXPECT_TRUE(consistent(topology));
}

// An L-shaped road breaks at its corner (0, 0) when the split finds sharp
// bends (simplify epsilon 1); a dangle at (0.5, -0.5) is linked to the
// break node when it points at it, or when the aim test (extend style bit
// 0x1, on by default) is off. Roads 3 and 4 meet at a pseudo node the
// build left (it joined only one feature's arcs); the pass joins it at its
// end, unless the split found nothing: then nothing at all changes.
TEST(TopoArcHookDangleLinkTest, BreakNodeLinkedToTheDanglePointingAtIt)
{
    const Path pointing = {{5, -5}, {0.5, -0.5}};
    const Path away = {{0.5, -5.5}, {0.5, -0.5}};
    const struct {
        const char* name;
        Path dangle;
        double simplify;
        std::uint64_t style;
        bool linked;
    } cases[] = {
        {"pointing at the break node", pointing, 1, 3, true},
        {"pointing away", away, 1, 3, false},
        {"pointing away, no aim test", away, 1, 2, true},
        {"no split", pointing, 0, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        scene.topology()->setLinkArcStyle(0x4);
        scene.line(kRoads, {{-10, 0}, {0, 0}, {0, 10}}, 1);
        scene.line(kRoads, c.dangle, 2);
        scene.line(kRoads, {{20, 0}, {30, 0}}, 3);
        scene.line(kRoads, {{30, 0}, {40, 0}}, 4);
        Algorithm::Topology& topology = *scene.build();
        topology.setLinkArcStyle(0x3);
        ASSERT_EQ(2u, degreeAt(topology, 30, 0));
        const TopologyShape before = shapeOf(topology);
        const double simplify = c.simplify;
        const std::uint64_t style = c.style;
        runDangleLinks(&topology, TopoArcHook::kDangleBreakNodeLinks, 1, [=](TopoArcHook& hook) {
            hook.setSimplifyEpsilon(simplify);
            hook.setExtendStyle(style);
        });
        EXPECT_EQ(c.linked ? 3u : 0u, degreeAt(topology, 0, 0));
        if (c.simplify == 0) {
            EXPECT_TRUE(before == shapeOf(topology));
        } else {
            EXPECT_EQ(nullptr, nodeAt(topology, 30, 0));
        }
        EXPECT_TRUE(consistent(topology));
    }
}

// A right-angled T at the origin, its stem coming up from below; a dangle
// 0.8 above it on the stem's line, pointing down at it, continues the stem
// across: a four-way node. The same dangle 0.3 to the side is not linked.
TEST(TopoArcHookDangleLinkTest, DangleContinuesTheStemOfATJunction)
{
    for (const double side : {0.0, 0.3}) {
        SCOPED_TRACE(side);
        HookScene scene;
        scene.line(kRoads, {{-10, 0}, {10, 0}}, 1);
        scene.line(kRoads, {{0, -10}, {0, 0}}, 2);
        scene.line(kRoads, {{side, 10}, {side, 0.8}}, 3);
        Algorithm::Topology& topology = *scene.build();
        runDangleLinks(&topology, TopoArcHook::kDangleTNodeLinks, 1,
                       [](TopoArcHook& hook) { hook.setNodeLinkAngleEpsilon(0.1); });
        EXPECT_EQ(side == 0 ? 4u : 3u, degreeAt(topology, 0, 0));
        EXPECT_EQ(side == 0, nodeAt(topology, side, 0.8) == nullptr);
        EXPECT_TRUE(consistent(topology));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
