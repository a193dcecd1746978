// The arc hook's driver: preconditions and refused passes, the pass
// selection, reset, and repeated runs on one object.

#include <RefineKernel/ArcHook/TopoArcHook.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include "../ArcHookTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace HookTest;

// A land-use square whose boundary a road from the west ends on at (0, 5);
// two roads leave its east side at (10, 2) and (10, 8), so that the side
// between them is an arc of its own.
void roadEndingOnSquare(HookScene& scene)
{
    scene.polygon(kLanduse, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100);
    scene.line(kRoads, {{-40, 5}, {0, 5}}, 1);
    scene.line(kRoads, {{10, 2}, {40, 2}}, 2);
    scene.line(kRoads, {{10, 8}, {40, 8}}, 3);
    scene.build();
}

TEST(TopoArcHookDriverTest, PreconditionsRefuseAndChangeNothing)
{
    const struct {
        const char* name;
        bool topology;
        bool lineLayer;
        bool arcs;
    } cases[] = {
        {"no topology", false, true, true},
        {"no line layer", true, false, true},
        {"no arc", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        if (c.arcs)
            roadEndingOnSquare(scene);
        const TopologyShape before = shapeOf(*scene.topology());
        HookPtr hook = makeHook();
        hook->setTopology(c.topology ? scene.topology() : nullptr);
        if (c.lineLayer)
            hook->addLineLayerID(kRoads);
        hook->addPolygonLayerID(kLanduse);
        hook->setDistanceEpsilon(12);
        hook->setModeStyle(0x201);
        EXPECT_FALSE(hook->process());
        EXPECT_FALSE(hook->getErrorMessage().empty());
        EXPECT_EQ(0u, hook->getEntityIndex().getEntityCount());
        EXPECT_TRUE(before == shapeOf(*scene.topology()));
    }
}

// Every pass bit runs; bits that select no pass, and bits above the low
// 32, are ignored.
TEST(TopoArcHookDriverTest, EveryPassRunsOtherBitsAreIgnored)
{
    const std::uint64_t modes[] = {0x4000,  0x8000,  0x10000, 0x14201, 0x20,       0x40,      0x80,
                                   0x100,   0x1000,  0x2000,  0x20000, 0x40000,    0x80000000, 1ULL << 32,
                                   (1ULL << 37) | 0x201};
    for (const std::uint64_t mode : modes) {
        SCOPED_TRACE(mode);
        HookScene scene;
        roadEndingOnSquare(scene);
        HookPtr hook = makeHook();
        hookRoadsOntoLanduse(*hook, scene.topology(), 12, mode);
        EXPECT_TRUE(hook->process());
        EXPECT_TRUE(hook->getErrorMessage().empty());
        EXPECT_EQ((mode & 0x201) == 0x201, hasArcBetween(*scene.topology(), kRoads, {0, 5}, {10, 5}));
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

TEST(TopoArcHookDriverTest, NoPassStillFillsTheEntityIndex)
{
    HookScene scene;
    roadEndingOnSquare(scene);
    const TopologyShape before = shapeOf(*scene.topology());
    HookPtr hook = makeHook();
    hookRoadsOntoLanduse(*hook, scene.topology(), 12, 0);
    EXPECT_TRUE(hook->process());
    EXPECT_TRUE(before == shapeOf(*scene.topology()));
    // Three roads and the square.
    EXPECT_EQ(4u, hook->getEntityIndex().getEntityCount());
}

// 0x200 and 0x400 only widen their passes: alone they do nothing.
TEST(TopoArcHookDriverTest, WideningBitsNeedTheirPass)
{
    const struct {
        std::uint64_t mode;
        bool crossesSquare;
    } cases[] = {{0x200, false}, {0x400, false}, {0x600, false}, {0x1, false},
                 {0x2, false},   {0x201, true},  {0x402, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        HookScene scene;
        roadEndingOnSquare(scene);
        HookPtr hook = makeHook();
        hookRoadsOntoLanduse(*hook, scene.topology(), 12, c.mode);
        ASSERT_TRUE(hook->process());
        EXPECT_EQ(c.crossesSquare, hasArcBetween(*scene.topology(), kRoads, {0, 5}, {10, 5}));
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

TEST(TopoArcHookDriverTest, ResetKeepsParametersAndEmptiesLayersAndIndex)
{
    HookScene scene;
    roadEndingOnSquare(scene);
    HookPtr hook = makeHook();
    hookRoadsOntoLanduse(*hook, scene.topology(), 12, 0);
    ASSERT_TRUE(hook->process());
    ASSERT_NE(0u, hook->getEntityIndex().getEntityCount());
    hook->setModeStyle(0x201);
    hook->reset();
    EXPECT_EQ(0u, hook->getEntityIndex().getEntityCount());
    EXPECT_FALSE(hook->process()) << "the line layers are gone";
    hook->addLineLayerID(kRoads);
    hook->addPolygonLayerID(kLanduse);
    ASSERT_TRUE(hook->process()) << hook->getErrorMessage();
    // Distances and mode survived the reset.
    EXPECT_TRUE(hasArcBetween(*scene.topology(), kRoads, {0, 5}, {10, 5}));
}

// A second run on the same object, without reset, after a run that replaced
// the arcs it hooked onto: it works on the topology's current arcs (the
// sanitizer build catches any read of the arcs the first run freed).
TEST(TopoArcHookDriverTest, SecondRunWorksOnTheCurrentArcs)
{
    // Roads ending 1 m short of the square's west side and 2 m short of its
    // east side.
    auto build = [](HookScene& scene) {
        scene.polygon(kLanduse, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100);
        scene.line(kRoads, {{-40, 5}, {-1, 5}}, 1);
        scene.line(kRoads, {{12, 3}, {40, 3}}, 2);
        scene.build();
    };
    auto run = [](TopoArcHook& hook, Algorithm::Topology* topology, double distance) {
        hookRoadsOntoLanduse(hook, topology, distance, 0x1);
        EXPECT_TRUE(hook.process()) << hook.getErrorMessage();
    };
    // The first run hooks the west road and replaces the square's arc; the
    // second finds the square's current arcs for the east road.
    HookScene reused;
    build(reused);
    HookPtr hook = makeHook();
    run(*hook, reused.topology(), 1.5);
    ASSERT_EQ(3u, degreeAt(*reused.topology(), 0, 5));
    run(*hook, reused.topology(), 3);

    HookScene fresh;
    build(fresh);
    run(*makeHook(), fresh.topology(), 1.5);
    run(*makeHook(), fresh.topology(), 3);

    EXPECT_TRUE(shapeOf(*fresh.topology()) == shapeOf(*reused.topology()));
    EXPECT_EQ(3u, degreeAt(*reused.topology(), 10, 3));
    EXPECT_TRUE(consistent(*reused.topology()));
}

// Node fitting replaces arcs and lets the entity index go; pass 0x10,
// which finds its reference targets through the index, fills it again.
TEST(TopoArcHookDriverTest, ExtensionAfterANodePassFindsItsTargets)
{
    HookScene scene;
    // A junction at the origin with a dangle end 0.5 m off it, to be fitted.
    scene.line(kRoads, {{-20, 0}, {0, 0}}, 1);
    scene.line(kRoads, {{0, -20}, {0, 0}}, 2);
    scene.line(kRoads, {{0, 0}, {0, 20}}, 3);
    scene.line(kRoads, {{0.5, 0.5}, {20, 0.5}}, 4);
    // A reference line 2 m beyond the end of the last road.
    scene.line(kReference, {{22, -10}, {22, 10}}, 50);
    scene.build();
    HookPtr hook = makeHook();
    hook->setTopology(scene.topology());
    hook->addLineLayerID(kRoads);
    hook->addRefLayerID(kReference);
    hook->setFittingNodeEpsilon(2);
    hook->setLargeDistanceEpsilon(3);
    hook->setModeStyle(TopoArcHook::kFitNodes | TopoArcHook::kExtendDangles);
    ASSERT_TRUE(hook->process());
    EXPECT_EQ(4u, degreeAt(*scene.topology(), 0.25, 0.25));
    EXPECT_EQ(3u, degreeAt(*scene.topology(), 22, 0.5));
    EXPECT_TRUE(consistent(*scene.topology()));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
