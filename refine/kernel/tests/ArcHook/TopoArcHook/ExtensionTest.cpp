// The extension passes of the arc hook: which ends are worked on, the
// prolongation along an end's direction with its crossing and right-angle
// tests, and the link to the nearest point of a target.

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace HookTest;

// Pass 0x10 in the given extension mode onto the reference layer, or onto
// every arc without one.
bool extendDangles(Algorithm::Topology* topology, unsigned char mode, double distance, bool withReference = true,
                   bool crossArc = false)
{
    HookPtr hook = makeHook();
    hook->setTopology(topology);
    hook->addLineLayerID(kRoads);
    if (withReference)
        hook->addRefLayerID(kReference);
    hook->setLargeDistanceEpsilon(distance);
    hook->setExtendStyle(mode);
    hook->setCrossArc(crossArc);
    hook->setModeStyle(TopoArcHook::kExtendDangles);
    const bool done = hook->process();
    EXPECT_TRUE(done) << hook->getErrorMessage();
    return done;
}

// A road from the west whose end at the origin stops short of a target.
void roadToOrigin(HookScene& scene)
{
    scene.line(kRoads, {{-20, 0}, {0, 0}}, 1);
}

TEST(TopoArcHookExtensionTest, DefaultDistancesChangeNothing)
{
    for (const std::uint64_t mode : {0x1ULL, 0x2ULL, 0x10ULL, 0x613ULL}) {
        SCOPED_TRACE(mode);
        HookScene scene;
        scene.polygon(kLanduse, {{1, -5}, {10, -5}, {10, 5}, {1, 5}}, 100);
        roadToOrigin(scene);
        scene.build();
        const TopologyShape before = shapeOf(*scene.topology());
        HookPtr hook = makeHook();
        hook->setTopology(scene.topology());
        hook->addLineLayerID(kRoads);
        hook->addPolygonLayerID(kLanduse);
        hook->setModeStyle(mode);
        EXPECT_TRUE(hook->process());
        EXPECT_TRUE(before == shapeOf(*scene.topology()));
    }
}

// Both dangling ends of an isolated road reach their targets, in one new
// arc that keeps the road's identity.
TEST(TopoArcHookExtensionTest, IsolatedArcIsProlongedAtBothEnds)
{
    for (const bool withReference : {true, false}) {
        SCOPED_TRACE(withReference ? "reference layer" : "every arc");
        HookScene scene;
        scene.line(kReference, {{0, -10}, {0, 10}}, 50);
        scene.line(kReference, {{10, -10}, {10, 10}}, 51);
        scene.line(kRoads, {{2, 5}, {5, 5}, {8, 5}}, 7);
        scene.build();
        HookPtr hook = makeHook();
        hook->setTopology(scene.topology());
        hook->addLineLayerID(kRoads);
        if (withReference)
            hook->addRefLayerID(kReference);
        hook->setDistanceEpsilon(3);
        hook->setLargeDistanceEpsilon(3);
        hook->setModeStyle(TopoArcHook::kExtendToReferences);
        ASSERT_TRUE(hook->process());
        const std::vector<Algorithm::TopoArc*> roads = arcsOfLayer(*scene.topology(), kRoads);
        ASSERT_EQ(1u, roads.size());
        EXPECT_EQ(7, roads[0]->getID());
        EXPECT_TRUE(hasArcBetween(*scene.topology(), kRoads, {0, 5}, {10, 5}));
        EXPECT_EQ(3u, degreeAt(*scene.topology(), 0, 5));
        EXPECT_EQ(3u, degreeAt(*scene.topology(), 10, 5));
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

TEST(TopoArcHookExtensionTest, RingIsNeverListed)
{
    HookScene scene;
    scene.line(kReference, {{0, -10}, {0, 10}}, 50);
    scene.line(kRoads, {{1, 1}, {5, 1}, {5, 4}, {1, 4}, {1, 1}}, 7);
    scene.build();
    const TopologyShape before = shapeOf(*scene.topology());
    extendDangles(scene.topology(), 3, 5);
    EXPECT_TRUE(before == shapeOf(*scene.topology()));
}

TEST(TopoArcHookExtensionTest, ToPolygonsNeedsPolygonArcs)
{
    for (const int polygonLayer : {kOther, kLanduse}) {
        SCOPED_TRACE(polygonLayer);
        HookScene scene;
        scene.polygon(kLanduse, {{1, -5}, {10, -5}, {10, 5}, {1, 5}}, 100);
        roadToOrigin(scene);
        scene.build();
        HookPtr hook = makeHook();
        hook->setTopology(scene.topology());
        hook->addLineLayerID(kRoads);
        hook->addPolygonLayerID(polygonLayer);
        hook->setDistanceEpsilon(2);
        hook->setLargeDistanceEpsilon(2);
        hook->setModeStyle(TopoArcHook::kExtendToPolygons);
        ASSERT_TRUE(hook->process());
        EXPECT_EQ(polygonLayer == kLanduse, roadEndsAt(*scene.topology(), 1, 0));
    }
}

// The second step of a pass finds its targets among the arcs the first
// step's update made: the square's ring, split where the first road was
// hooked at (0, 5), is the target of the second road at (0, 2). The entity
// index follows the update through the arcs its record lists as removed
// and added.
TEST(TopoArcHookExtensionTest, SecondStepFindsTheArcsTheFirstStepMade)
{
    HookScene scene;
    scene.polygon(kLanduse, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100);
    scene.line(kRoads, {{-40, 5}, {-1, 5}}, 1);
    scene.line(kRoads, {{-40, 2}, {-3, 2}}, 2);
    scene.build();
    HookPtr hook = makeHook();
    hookRoadsOntoLanduse(*hook, scene.topology(), 1.5, TopoArcHook::kExtendToPolygons);
    hook->setLargeDistanceEpsilon(4);
    ASSERT_TRUE(hook->process());
    EXPECT_TRUE(roadEndsAt(*scene.topology(), 0, 5));
    EXPECT_TRUE(roadEndsAt(*scene.topology(), 0, 2));
    EXPECT_TRUE(consistent(*scene.topology()));
}

// A slanted target x + y = 4 ahead of the road: the prolongation meets it
// at (4, 0), the nearest point is (2, 2). A short line of another layer
// stands across the prolongation at x = 3.
TEST(TopoArcHookExtensionTest, CrossingRefusesProlongationAndLinkTakesOver)
{
    const struct {
        const char* name;
        unsigned char mode;
        bool crossArc;
        double endX, endY;
    } cases[] = {
        {"prolong, else link", 3, false, 2, 2},
        {"crossing allowed", 3, true, 4, 0},
        {"prolong only", 1, false, 0, 0},
        {"prolong at right angles only", 5, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        roadToOrigin(scene);
        scene.line(kReference, {{1, 3}, {10, -6}}, 50);
        scene.line(kOther, {{3, -1}, {3, 0.5}}, 60);
        scene.build();
        const TopologyShape before = shapeOf(*scene.topology());
        extendDangles(scene.topology(), c.mode, 5, true, c.crossArc);
        if (c.endX == 0 && c.endY == 0)
            EXPECT_TRUE(before == shapeOf(*scene.topology()));
        else
            EXPECT_EQ(3u, degreeAt(*scene.topology(), c.endX, c.endY));
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

// With the right-angle bit a prolongation must meet its target, and a link
// leave the end, at a right angle; mode 5 never links.
TEST(TopoArcHookExtensionTest, RightAngleRuleOfProlongationsAndLinks)
{
    const Path level = {{-10, 3}, {10, 3}};   // parallel to the road, 3 m off
    const Path slanted = {{1, 3}, {10, -6}};  // x + y = 4
    const Path across = {{4, -10}, {4, 10}};  // square to the road, 4 m ahead
    const struct {
        const char* name;
        Path target;
        unsigned char mode;
        bool hooked;
        double endX, endY;
    } cases[] = {
        {"level, link at right angles", level, 6, true, 0, 3},
        {"level, plain link", level, 2, true, 0, 3},
        {"level, no link in mode 5", level, 5, false, 0, 0},
        {"slanted, neither at right angles", slanted, 6, false, 0, 0},
        {"slanted, plain link", slanted, 2, true, 2, 2},
        {"slanted, plain prolongation", slanted, 1, true, 4, 0},
        {"slanted, no right-angled prolongation", slanted, 5, false, 0, 0},
        {"across, right-angled prolongation", across, 5, true, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        roadToOrigin(scene);
        scene.line(kReference, c.target, 50);
        scene.build();
        const TopologyShape before = shapeOf(*scene.topology());
        extendDangles(scene.topology(), c.mode, 5);
        if (c.hooked) {
            EXPECT_EQ(3u, degreeAt(*scene.topology(), c.endX, c.endY));
            EXPECT_TRUE(roadEndsAt(*scene.topology(), c.endX, c.endY));
        } else {
            EXPECT_TRUE(before == shapeOf(*scene.topology()));
        }
    }
}

// A road ending on a land-use boundary at (0, 5), with crossPolygon: the
// arcs at its node are targets, and on the node's own polygon the ray takes
// its farthest hit, past the spike of the boundary that touches the ray at
// (4, 5), to the east side at (10, 5).
TEST(TopoArcHookExtensionTest, CrossPolygonTakesTheFarthestHitOnTheOwnEntity)
{
    for (const bool crossPolygon : {true, false}) {
        SCOPED_TRACE(crossPolygon);
        HookScene scene;
        scene.polygon(kLanduse, {{0, 0}, {3, 0}, {4, 5}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 100);
        scene.line(kRoads, {{-40, 5}, {0, 5}}, 1);
        scene.build();
        const TopologyShape before = shapeOf(*scene.topology());
        HookPtr hook = makeHook();
        hookRoadsOntoLanduse(*hook, scene.topology(), 12,
                             TopoArcHook::kExtendToPolygons | TopoArcHook::kPolygonEndsToPolygons);
        hook->setCrossPolygon(crossPolygon);
        ASSERT_TRUE(hook->process());
        if (crossPolygon) {
            EXPECT_TRUE(roadEndsAt(*scene.topology(), 10, 5));
            EXPECT_EQ(4u, degreeAt(*scene.topology(), 4, 5));
        } else {
            EXPECT_TRUE(before == shapeOf(*scene.topology()));
        }
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

// A road ending on a land-use boundary, with crossPolygon and a distance
// too short for the far side: the nearest record is the boundary through
// the end itself, and the link to it is skipped (it used to append the end
// point again, a doubled vertex, and replace the arc for nothing).
TEST(TopoArcHookExtensionTest, LinkToTheEndsOwnPointIsSkipped)
{
    HookScene scene;
    scene.polygon(kLanduse, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100);
    scene.line(kRoads, {{-40, 5}, {0, 5}}, 1);
    scene.build();
    const TopologyShape before = shapeOf(*scene.topology());
    const std::uint64_t road = arcsOfLayer(*scene.topology(), kRoads).front()->getSerial();
    HookPtr hook = makeHook();
    hookRoadsOntoLanduse(*hook, scene.topology(), 2,
                         TopoArcHook::kExtendToPolygons | TopoArcHook::kPolygonEndsToPolygons);
    hook->setCrossPolygon(true);
    ASSERT_TRUE(hook->process());
    EXPECT_TRUE(before == shapeOf(*scene.topology()));
    EXPECT_EQ(road, arcsOfLayer(*scene.topology(), kRoads).front()->getSerial()) << "the road was replaced";
}

// Dead ends aimed at crossings: a prolongation meets the crossing street
// at the crossing's node to rounding, and is taken at the node itself. A
// hit a rounding error off it would leave the update a sliver arc between
// the two points, with a new dangle.
TEST(TopoArcHookExtensionTest, HitAtATargetsVertexIsTakenThere)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // One draw a statement, y first: a call's arguments are evaluated in
        // an order each compiler chooses, and every build must test one case.
        const double crossingY = jitter(random);
        const XY crossing(jitter(random), crossingY);
        const double startY = jitter(random);
        const XY start(-50 + jitter(random), startY);
        const double dx = crossing.first - start.first;
        const double dy = crossing.second - start.second;
        const double length = std::sqrt(dx * dx + dy * dy);
        const double back = 2.5 + jitter(random) / 2;
        const XY end(crossing.first - dx / length * back, crossing.second - dy / length * back);
        HookScene scene;
        scene.line(kRoads, {{jitter(random), -50}, crossing}, 1);
        scene.line(kRoads, {crossing, {jitter(random), 50}}, 2);
        scene.line(kRoads, {crossing, {50, jitter(random)}}, 3);
        scene.line(kRoads, {start, end}, 4);
        scene.build();
        extendDangles(scene.topology(), 3, 5, false);
        EXPECT_EQ(4u, degreeAt(*scene.topology(), crossing.first, crossing.second));
        EXPECT_EQ(4u, scene.topology()->getTopoArcsSize());
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

// A dangle shorter than the distance has the arcs of its own junction as
// its nearest targets; linking to its other end would close it on itself
// (a loop for a bent dangle). Such a target is passed over.
TEST(TopoArcHookExtensionTest, DangleIsNeverLinkedToItsOwnOtherEnd)
{
    const Path straight = {{0, 0}, {0, 3}};
    const Path bent = {{0, 0}, {1.5, 2}, {0, 3}};
    for (const Path& stub : {straight, bent}) {
        SCOPED_TRACE(stub.size());
        HookScene scene;
        scene.line(kRoads, {{-20, 0}, {20, 0}}, 1);
        scene.line(kRoads, stub, 2);
        scene.build();
        const TopologyShape before = shapeOf(*scene.topology());
        extendDangles(scene.topology(), 3, 5, false);
        EXPECT_TRUE(before == shapeOf(*scene.topology()));
        EXPECT_EQ(0u, scene.topology()->getNetPolygonsSize());
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
