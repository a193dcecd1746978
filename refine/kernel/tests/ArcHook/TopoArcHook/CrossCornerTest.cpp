// The crossing (0x20) and corner (0x40) passes of the arc hook, and the
// junction tests they rest on.

#include <RefineKernel/ArcHook/ArcHookJunctions.h>
#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Mathematics/MathT.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace HookTest;

// A road along the x axis from (-20, 0) to (20, 0), captured with two
// stems: one meeting it at (0, 0), one at (length, 0), each given by its
// path from the axis outwards. The short arc between them is the road's
// piece from (0, 0) to (length, 0).
void twoTees(HookScene& scene, const Path& startStem, const Path& endStem)
{
    scene.line(kRoads, {{-20, 0}, {20, 0}}, 1);
    scene.line(kRoads, startStem, 2);
    scene.line(kRoads, endStem, 3);
    scene.build();
}

void runCrossing(Algorithm::Topology* topology, double distance, double angle, unsigned char style)
{
    runHookPass(topology, TopoArcHook::kCrossArcs, [=](TopoArcHook& hook) {
        hook.setTCrossDistanceEpsilon(distance);
        hook.setAngleEpsilon(angle);
        hook.setTCrossStyle(style);
    });
}

TEST(TopoArcHookCrossCornerTest, CrossingOfTwoTeesBecomesOneNode)
{
    const Path down = {{0, 0}, {0, -20}};
    const Path up = {{1, 0}, {1, 20}};
    const Path upFromStart = {{0, 0}, {0, 20}};
    const Path slanted = {{1, 0}, {12, 20}};
    const struct {
        const char* name;
        Path startStem, endStem;
        unsigned char style;
        double distance;
        bool crossing;
    } cases[] = {
        {"stems on opposite sides", down, up, 1, 1.5, true},
        {"stems on the same side", upFromStart, up, 1, 1.5, false},
        {"short arc longer than the distance", down, up, 1, 0.9, false},
        {"slanted stem, right angles asked", down, slanted, 1, 1.5, false},
        {"slanted stem, any stem", down, slanted, 0, 1.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        twoTees(scene, c.startStem, c.endStem);
        Algorithm::Topology& topology = *scene.topology();
        const TopologyShape before = shapeOf(topology);
        runCrossing(&topology, c.distance, 0.17, c.style);
        if (c.crossing) {
            EXPECT_EQ(4u, degreeAt(topology, 0.5, 0));
            EXPECT_EQ(nullptr, nodeAt(topology, 0, 0));
            EXPECT_EQ(nullptr, nodeAt(topology, 1, 0));
            EXPECT_EQ(4u, topology.getTopoArcsSize());
        } else {
            EXPECT_TRUE(before == shapeOf(topology));
        }
        EXPECT_TRUE(consistent(topology));
    }
}

// The stems must continue each other through the middle point (0x2), and
// stand at right angles to the short arc seen from it (0x4); both limits
// are strict: a deviation of exactly the tolerance fails. A long stem down
// from (0, 0) and a short one up from (2, 0) deviate at the middle (1, 0)
// by these amounts.
TEST(TopoArcHookCrossCornerTest, StemTestsOfTheStyleAreStrict)
{
    const double pi = Mathematics::MathT<double>::PI;
    const Geometries::Point middle(1, 0);
    const double continuing = std::fabs(
        Algorithm::GeometryAlgorithm::cacAngle(middle, Geometries::Point(0, -20), Geometries::Point(2, 2),
                                               Algorithm::GeometryAlgorithm::GeoALG_ZERO) -
        pi);
    const double rightAngle = std::fabs(
        Algorithm::GeometryAlgorithm::cacAngle(middle, Geometries::Point(2, 2), Geometries::Point(0, 0),
                                               Algorithm::GeometryAlgorithm::GeoALG_ZERO) -
        pi / 2);
    ASSERT_GT(continuing, 0.17);
    ASSERT_GT(rightAngle, continuing);
    const struct {
        const char* name;
        unsigned char style;
        double angle;
        bool crossing;
    } cases[] = {
        {"no stem test", 0x1, 0.17, true},
        {"continuing, over the tolerance", 0x3, 0.17, false},
        {"continuing, exactly the tolerance", 0x3, continuing, false},
        {"continuing, within the tolerance", 0x3, continuing + 1e-9, true},
        {"right angles, exactly the tolerance", 0x5, rightAngle, false},
        {"right angles, within the tolerance", 0x5, rightAngle + 1e-9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        twoTees(scene, {{0, 0}, {0, -20}}, {{2, 0}, {2, 2}});
        runCrossing(scene.topology(), 2.5, c.angle, c.style);
        EXPECT_EQ(c.crossing ? 4u : 0u, degreeAt(*scene.topology(), 1, 0));
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

// Three tees in a row at x = 0, 1 and 1.5, stems down, up and down: the
// shorter arc (1 to 1.5) is handled first and becomes the crossing at
// 1.25; the longer one then finds its continuation at x = 1 gone and stays.
TEST(TopoArcHookCrossCornerTest, ShortestFirstAndRemovedNeighboursSkipped)
{
    HookScene scene;
    scene.line(kRoads, {{-20, 0}, {20, 0}}, 1);
    scene.line(kRoads, {{0, 0}, {0, -20}}, 2);
    scene.line(kRoads, {{1, 0}, {1, 20}}, 3);
    scene.line(kRoads, {{1.5, 0}, {1.5, -20}}, 4);
    scene.build();
    Algorithm::Topology& topology = *scene.topology();
    runCrossing(&topology, 1.2, 0.17, 1);
    EXPECT_EQ(4u, degreeAt(topology, 1.25, 0));
    EXPECT_EQ(3u, degreeAt(topology, 0, 0));
    EXPECT_TRUE(hasArcBetween(topology, kRoads, {0, 0}, {1.25, 0}));
    EXPECT_TRUE(consistent(topology));
}

// An arc that is both the stem at one tee and the continuation at the
// other (it leaves (0, 0) downwards and comes back into (1, 0) from the
// east) would have both ends moved to the middle and be bent into a loop:
// such a crossing is left alone.
TEST(TopoArcHookCrossCornerTest, ArcInTwoRolesIsNeverCollapsed)
{
    HookScene scene;
    scene.line(kRoads, {{-20, 0}, {1, 0}}, 1);
    scene.line(kRoads, {{0, 0}, {0, -1}, {2, -1}, {2, 0}, {1, 0}}, 2);
    scene.line(kRoads, {{1, 0}, {1, 20}}, 3);
    scene.build();
    Algorithm::Topology& topology = *scene.topology();
    ASSERT_EQ(3u, degreeAt(topology, 0, 0));
    ASSERT_EQ(3u, degreeAt(topology, 1, 0));
    const TopologyShape before = shapeOf(topology);
    runCrossing(&topology, 1.5, 0.17, 1);
    EXPECT_TRUE(before == shapeOf(topology));
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        EXPECT_NE(arc->getStartNode(), arc->getEndNode());
}

// A road whose last leg of 0.5 turns off at a right angle loses the leg's
// corner while the rate lies strictly between 0 and 0.5, unless another
// arc joins the same two nodes.
TEST(TopoArcHookCrossCornerTest, CornerLegIsCutWhileTheRateAllows)
{
    const struct {
        const char* name;
        double rate;
        bool loop;
        bool cut;
    } cases[] = {
        {"default rate", 0.1, false, true},
        {"rate 0", 0.0, false, false},
        {"rate 0.5", 0.5, false, false},
        {"negative rate", -0.1, false, false},
        {"two arcs join the same nodes", 0.1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        scene.line(kRoads, {{-20, 0}, {0, 0}, {0, 0.5}}, 1);
        if (c.loop)
            scene.line(kRoads, {{-20, 0}, {-10, 10}, {0, 0.5}}, 2);
        scene.build();
        const double rate = c.rate;
        runHookPass(scene.topology(), TopoArcHook::kCornerArcs, [rate](TopoArcHook& hook) {
            hook.setCornerArcDistanceEpsilon(1);
            hook.setCornerArcDistRate(rate);
        });
        bool corner = false;
        for (const Algorithm::TopoArc* arc : scene.topology()->getTopoArcs())
            for (const XY& vertex : pathOf(arc))
                corner = corner || vertex == XY(0, 0);
        EXPECT_EQ(!c.cut, corner);
        EXPECT_EQ(c.cut, hasSegment(*scene.topology(), {-20, 0}, {0, 0.5}));
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

// The junction tests on the spokes of built nodes.
TEST(TopoArcHookCrossCornerTest, JunctionTests)
{
    HookScene scene;
    // A tee at the origin (stem down) and a node of three arcs at (10, 0)
    // that is no tee (its arcs meet at 120 degrees).
    scene.line(kRoads, {{-10, 0}, {0, 0}, {10, 0}}, 1);
    scene.line(kRoads, {{0, 0}, {0, -10}}, 2);
    scene.line(kRoads, {{10, 0}, {15, 8.660254}}, 3);
    scene.line(kRoads, {{10, 0}, {15, -8.660254}}, 4);
    // Lines leaving (20, 5) and (30, 5) up and down (of two layers, so
    // that the build does not join them).
    scene.line(kOther, {{20, 5}, {20, 10}, {21, 12}}, 5);
    scene.line(kOther, {{30, 5}, {30, 0}}, 6);
    scene.line(kReference, {{30, 5}, {30, 10}}, 7);
    scene.build();
    Algorithm::Topology& topology = *scene.topology();
    const Algorithm::TopoArc* stem = cacTJunctionStem(nodeAt(topology, 0, 0), 0.01);
    ASSERT_NE(nullptr, stem);
    EXPECT_EQ(2, stem->getID());
    EXPECT_EQ(nullptr, cacTJunctionStem(nodeAt(topology, 0, 0), 0.0)) << "strict limits";
    EXPECT_EQ(nullptr, cacTJunctionStem(nodeAt(topology, 10, 0), 0.17));

    Algorithm::TopoNode* left = nodeAt(topology, 20, 5);
    Algorithm::TopoNode* right = nodeAt(topology, 30, 5);
    ASSERT_NE(nullptr, left);
    ASSERT_NE(nullptr, right);
    auto arcAt = [](Algorithm::TopoNode* node, int id) -> Algorithm::TopoArc* {
        for (Algorithm::TopoArc* spoke : node->getArcSpokes())
            if (spoke->getID() == id)
                return spoke;
        return nullptr;
    };
    EXPECT_TRUE(isSidesofCommonArc(left, arcAt(left, 5), right, arcAt(right, 6)));
    EXPECT_FALSE(isSidesofCommonArc(left, arcAt(left, 5), right, arcAt(right, 7)));
    EXPECT_FALSE(isSidesofCommonArc(left, nullptr, right, arcAt(right, 6)));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
