// The small-angle dangles of the arc hook (0x4000): short dangling
// branches leaving a junction almost alongside another arc go.

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace HookTest;

struct SpurSettings {
    double length = 10;
    double angle = 0.2;
    unsigned char bendStyle = 0;
    double bendRatio = 0;
    bool defaults = false;
};

void runSmallAngleDangles(Algorithm::Topology* topology, const SpurSettings& settings)
{
    runHookPass(topology, TopoArcHook::kSmallAngleDangles, [&settings](TopoArcHook& hook) {
        hook.addRefLayerID(kReference);
        if (settings.defaults)
            return;
        hook.setDangleArcLength(settings.length);
        hook.setDangleArcSmallAngle(settings.angle);
        hook.setBendStyle(settings.bendStyle);
        hook.setBendRatio(settings.bendRatio);
    });
}

XY along(double angle, double distance) { return {distance * std::cos(angle), distance * std::sin(angle)}; }

// A road along the x axis from (-20, 0) to (20, 0), its halves longer
// than any limit, and a spur from the origin, each piece of the spur its own feature joined at pseudo nodes
// the build leaves.
void roadWithSpur(HookScene& scene, const std::vector<Path>& spurPieces, int spurLayer = kRoads)
{
    scene.topology()->setLinkArcStyle(0x4);
    scene.line(kRoads, {{-20, 0}, {20, 0}}, 1);
    int id = 10;
    for (const Path& piece : spurPieces)
        scene.line(spurLayer, piece, id++);
    scene.build();
    scene.topology()->setLinkArcStyle(0x3);
}

TEST(TopoArcHookSmallAngleDangleTest, ShortSpursAlongsideAnArcGo)
{
    const double a = 0.1;
    const std::vector<Path> spur = {{{0, 0}, along(a, 5)}};
    const std::vector<Path> twoPieces = {{{0, 0}, along(a, 2)}, {along(a, 2), along(a, 5)}};
    const std::vector<Path> twoLongPieces = {{{0, 0}, along(a, 5)}, {along(a, 5), along(a, 12)}};
    // Leaves at 0.1 rad, then turns back towards the road's start: its free
    // end lies 2.2 from the junction over a length of 5.5.
    const std::vector<Path> bent = {{{0, 0}, along(a, 2), {2 * std::cos(a), 2.2}, {0.5, 2.2}}};
    SpurSettings bendTest;
    bendTest.bendStyle = TopoArcHook::kBendSmallAngleDangles;
    bendTest.bendRatio = 0.5;
    SpurSettings wide;
    wide.angle = 0.6;
    SpurSettings defaults;
    defaults.defaults = true;
    const struct {
        const char* name;
        std::vector<Path> spur;
        int layer;
        SpurSettings settings;
        bool deleted;
    } cases[] = {
        {"spur at 0.1 rad", spur, kRoads, SpurSettings(), true},
        {"spur at 0.1 rad, limit exactly its length", spur, kRoads, [] {
             SpurSettings s;
             s.length = 5;
             return s;
         }(),
         true},
        {"spur at 0.5 rad", {{{0, 0}, along(0.5, 5)}}, kRoads, SpurSettings(), false},
        {"spur at 0.5 rad, limit 0.6", {{{0, 0}, along(0.5, 5)}}, kRoads, wide, true},
        {"two pieces through a pseudo node, 5 in all", twoPieces, kRoads, SpurSettings(), true},
        {"two pieces, 12 in all", twoLongPieces, kRoads, SpurSettings(), false},
        {"a reference spur", spur, kReference, SpurSettings(), false},
        {"a spur of no line layer", spur, kOther, SpurSettings(), false},
        {"strongly bent, bend test on", bent, kRoads, bendTest, false},
        {"strongly bent, bend test off", bent, kRoads, SpurSettings(), true},
        {"straight, bend test on", spur, kRoads, bendTest, true},
        {"the defaults", spur, kRoads, defaults, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        roadWithSpur(scene, c.spur, c.layer);
        Algorithm::Topology& topology = *scene.topology();
        ASSERT_EQ(2 + c.spur.size(), topology.getTopoArcsSize());
        const TopologyShape before = shapeOf(topology);
        runSmallAngleDangles(&topology, c.settings);
        if (c.deleted) {
            // The road's two arcs at the former junction are joined.
            ASSERT_EQ(1u, topology.getTopoArcsSize());
            EXPECT_TRUE(hasArcBetween(topology, kRoads, {-20, 0}, {20, 0}));
        } else if (c.spur.size() == 1) {
            EXPECT_TRUE(before == shapeOf(topology));
        } else {
            // Kept, its pieces joined at the pseudo node.
            EXPECT_EQ(3u, degreeAt(topology, 0, 0));
            for (const Path& piece : c.spur)
                EXPECT_TRUE(hasSegment(topology, piece.front(), piece.back()));
            EXPECT_EQ(3u, topology.getTopoArcsSize());
        }
        EXPECT_TRUE(consistent(topology));
    }
}

// A line of its own has no junction: it stays whatever the angle limit
// (up to pi, the widest angle two arcs can make).
TEST(TopoArcHookSmallAngleDangleTest, IsolatedLineNeverGoes)
{
    HookScene scene;
    scene.line(kRoads, {{0, 0}, {3, 0}}, 1);
    scene.line(kRoads, {{0, 5}, {1, 5}, {1, 6}}, 2);
    scene.build();
    Algorithm::Topology& topology = *scene.topology();
    const TopologyShape before = shapeOf(topology);
    SpurSettings settings;
    settings.angle = 3.14159;
    runSmallAngleDangles(&topology, settings);
    EXPECT_TRUE(before == shapeOf(topology));
}

// Deleting a spur can leave another one at a junction of its own: the
// sweeps go on until none is left. A fork of two spurs, 0.05 rad apart,
// hangs off the road by a short stem at 0.1 rad: the spurs go in the
// first sweep, then the stem, now dangling, goes in the second.
TEST(TopoArcHookSmallAngleDangleTest, SweepsGoOnOverTheJunctionsLeft)
{
    const XY fork = along(0.1, 2);
    HookScene scene;
    scene.line(kRoads, {{-10, 0}, {10, 0}}, 1);
    scene.line(kRoads, {{0, 0}, fork}, 2);
    scene.line(kRoads, {fork, {fork.first + 3, fork.second + 0.15}}, 3);
    scene.line(kRoads, {fork, {fork.first + 3, fork.second}}, 4);
    scene.build();
    Algorithm::Topology& topology = *scene.topology();
    ASSERT_EQ(5u, topology.getTopoArcsSize());
    runSmallAngleDangles(&topology, SpurSettings());
    ASSERT_EQ(1u, topology.getTopoArcsSize());
    EXPECT_TRUE(consistent(topology));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
