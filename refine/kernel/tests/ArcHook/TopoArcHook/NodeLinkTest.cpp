// The node link passes of the arc hook: dangles pointing at each other
// (0x80) and T-junctions whose stems lie on one line (0x100).

#include <RefineKernel/ArcHook/ArcHookJunctions.h>
#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookTestSupport.h"

#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Geometries/Envelope.h>
#include <Geometries/Vector.h>
#include <Mathematics/MathT.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace HookTest;

void runNodeLinks(Algorithm::Topology* topology, std::uint64_t mode, double distance, double angle,
                  std::uint64_t extendStyle = 3)
{
    runHookPass(topology, mode, [=](TopoArcHook& hook) {
        hook.setNodeLinkDistance(distance);
        hook.setNodeLinkAngleEpsilon(angle);
        hook.setExtendStyle(extendStyle);
    });
}

// Two dangles facing each other across the gap from (-0.5, 0) to (0.5, 0),
// the second road the longer.
void facingDangles(HookScene& scene, double offset = 0)
{
    scene.line(kRoads, {{-20, 0}, {-0.5, 0}}, 1);
    scene.line(kRoads, {{0.5, offset}, {30, offset}}, 2);
}

TEST(TopoArcHookNodeLinkTest, DanglesPointingAtEachOtherAreLinked)
{
    const struct {
        const char* name;
        std::function<void(HookScene&)> build;
        double distance;
        double angle;
        std::uint64_t extendStyle;
        std::size_t danglesBefore;
        std::size_t danglesAfter;
    } cases[] = {
        {"facing", [](HookScene& s) { facingDangles(s); }, 2, 0.1, 3, 4, 2},
        {"distance 0", [](HookScene& s) { facingDangles(s); }, 0, 0.1, 3, 4, 4},
        {"hanging from one far node",
         [](HookScene& s) {
             s.line(kRoads, {{0, -10}, {-5, 0}, {-0.5, 0}}, 1);
             s.line(kRoads, {{0, -10}, {5, 0}, {0.5, 0}}, 2);
             s.line(kRoads, {{0, -10}, {0, -30}}, 3);
         },
         2, 0.1, 3, 3, 3},
        {"angle 0, collinear", [](HookScene& s) { facingDangles(s); }, 2, 0.0, 3, 4, 2},
        {"angle 0, off the line", [](HookScene& s) { facingDangles(s, 0.01); }, 2, 0.0, 3, 4, 4},
        {"angle 0.1, off the line", [](HookScene& s) { facingDangles(s, 0.01); }, 2, 0.1, 3, 4, 2},
        {"arc across the gap",
         [](HookScene& s) {
             facingDangles(s);
             s.line(kOther, {{0, -5}, {0, 5}}, 3);
         },
         2, 0.1, 3, 6, 4},
        {"arc across the gap, crossing test",
         [](HookScene& s) {
             facingDangles(s);
             s.line(kOther, {{0, -5}, {0, 5}}, 3);
         },
         2, 0.1, 3 | TopoArcHook::kLinkCrossingTest, 6, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        c.build(scene);
        Algorithm::Topology& topology = *scene.build();
        ASSERT_EQ(c.danglesBefore, danglingNodes(topology));
        runNodeLinks(&topology, TopoArcHook::kNodeLinks, c.distance, c.angle, c.extendStyle);
        EXPECT_EQ(c.danglesAfter, danglingNodes(topology));
        EXPECT_TRUE(consistent(topology));
    }
}

// With joins only between arcs of one feature, the link stays apart from
// the shorter road: it is a copy of the longer one.
TEST(TopoArcHookNodeLinkTest, LinkCopiesTheLongerArc)
{
    HookScene scene;
    facingDangles(scene);
    Algorithm::Topology& topology = *scene.build();
    topology.setLinkArcStyle(0x4);
    runNodeLinks(&topology, TopoArcHook::kNodeLinks, 2, 0.1);
    ASSERT_TRUE(hasSegment(topology, {-0.5, 0}, {0.5, 0}));
    EXPECT_EQ(2u, degreeAt(topology, -0.5, 0));
    EXPECT_EQ(nullptr, nodeAt(topology, 0.5, 0));
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        EXPECT_EQ(std::min(arc->getStartPoint().getX(), arc->getEndPoint().getX()) < -1 ? 1 : 2, arc->getID());
    EXPECT_TRUE(consistent(topology));
}

// P chooses Q, Q chooses R and R chooses Q: one group. P has the fewest
// candidates and links to Q in the first sweep; R, which would have
// chosen Q too, links in the next sweep to the candidate left to it, S
// (a dangle of another layer, never an anchor itself).
TEST(TopoArcHookNodeLinkTest, ChainOfChoicesLinksFromTheFewestCandidates)
{
    HookScene scene;
    scene.line(kRoads, {{-10, 0}, {0, 0}}, 1);        // Q
    scene.line(kRoads, {{2, 0.6}, {12, 0.6}}, 2);     // P
    scene.line(kRoads, {{2, -0.3}, {12, -0.3}}, 3);   // R
    scene.line(kOther, {{-0.5, -1.07}, {-10.5, -4.15}}, 4); // S
    Algorithm::Topology& topology = *scene.build();
    runNodeLinks(&topology, TopoArcHook::kNodeLinks, 3, 0.45);
    EXPECT_TRUE(hasSegment(topology, {2, 0.6}, {0, 0}));
    EXPECT_FALSE(hasSegment(topology, {2, -0.3}, {0, 0}));
    EXPECT_TRUE(hasSegment(topology, {2, -0.3}, {-0.5, -1.07}));
    EXPECT_TRUE(consistent(topology));
}

// Two T-junctions 1 apart on the x axis, their bars upright; the stems
// (given from the junction outwards) decide whether the gap is linked.
void twoTJunctions(HookScene& scene, const Path& firstStem, const Path& secondStem, bool shared)
{
    scene.line(kRoads, {{0, -10}, {0, 0}}, 1);
    scene.line(kRoads, {{1, -10}, {1, 0}}, 2);
    if (shared) {
        scene.line(kRoads, {{0, 0}, {0, 10}, {1, 10}, {1, 0}}, 3);
    } else {
        scene.line(kRoads, {{0, 0}, {0, 10}}, 3);
        scene.line(kRoads, {{1, 0}, {1, 10}}, 4);
    }
    scene.line(kRoads, firstStem, 5);
    scene.line(kRoads, secondStem, 6);
}

TEST(TopoArcHookNodeLinkTest, TJunctionsLinkedOppositeTheirStems)
{
    const Path west = {{0, 0}, {-10, 0}};
    const Path east = {{1, 0}, {11, 0}};
    const struct {
        const char* name;
        Path firstStem, secondStem;
        bool shared;
        double distance;
        bool linked;
    } cases[] = {
        {"stems pointing away", west, east, false, 1.5, true},
        {"distance 0", west, east, false, 0, false},
        {"stems facing each other", {{0, 0}, {0.3, 0}}, {{1, 0}, {0.7, 0}}, false, 1.5, false},
        {"junctions sharing an arc", west, east, true, 1.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        twoTJunctions(scene, c.firstStem, c.secondStem, c.shared);
        Algorithm::Topology& topology = *scene.build();
        ASSERT_EQ(3u, degreeAt(topology, 0, 0));
        ASSERT_EQ(3u, degreeAt(topology, 1, 0));
        runNodeLinks(&topology, TopoArcHook::kTNodeLinks, c.distance, 0.1);
        EXPECT_EQ(c.linked ? 4u : 3u, degreeAt(topology, 0, 0));
        EXPECT_EQ(c.linked ? 4u : 3u, degreeAt(topology, 1, 0));
        EXPECT_TRUE(consistent(topology));
    }
}

// ---- The T-node links against a plain reading of the pass ------------------------------

// Every sweep scans every node afresh and links the junction with the
// most accepted partners (the first in list order on a tie) to its
// straightest partner (the first created on a tie).
void rescanningTNodeLinks(Algorithm::Topology& topology, double distance, double angle, double nodeAngle)
{
    const double pi = Mathematics::MathT<double>::PI;
    for (;;) {
        Algorithm::TopoNode* best = nullptr;
        Algorithm::TopoArc* bestStem = nullptr;
        Algorithm::TopoNode* bestTarget = nullptr;
        std::size_t bestCount = 0;
        for (Algorithm::TopoNode* node : topology.getTopoNodes()) {
            Algorithm::TopoArc* stem = cacTJunctionStem(node, angle);
            if (stem == nullptr)
                continue;
            Geometries::Envelope window(node->getPoint(), node->getPoint());
            window.expandBy(distance);
            const Geometries::Vector v = (stem->getStartNode() == node ? stem->getPoint(1)
                                                                       : stem->getPoint(stem->getPointsCount() - 2)) -
                node->getPoint();
            std::size_t count = 0;
            Algorithm::TopoNode* target = nullptr;
            double targetDeviation = 0;
            for (Algorithm::TopoNode* other : topology.searchTopoNodes(window)) {
                if (other == node || other->getArcSpokeSize() != 3 ||
                    Geometries::Point::Distance(node->getPoint(), other->getPoint(), false) > distance * distance)
                    continue;
                bool shared = false;
                for (Algorithm::TopoArc* spoke : node->getArcSpokes())
                    shared = shared || spoke->getStartNode() == other || spoke->getEndNode() == other;
                Algorithm::TopoArc* otherStem = cacTJunctionStem(other, angle);
                if (shared || otherStem == nullptr)
                    continue;
                const Geometries::Vector w = other->getPoint() - node->getPoint();
                const double deviation = pi - Geometries::Vector::Angle(v, w);
                const Geometries::Vector u = (otherStem->getStartNode() == other
                                                  ? otherStem->getPoint(1)
                                                  : otherStem->getPoint(otherStem->getPointsCount() - 2)) -
                    other->getPoint();
                if (!(deviation <= nodeAngle) || !(pi - Geometries::Vector::Angle(u, -w) <= nodeAngle))
                    continue;
                ++count;
                if (target == nullptr || deviation < targetDeviation ||
                    (deviation == targetDeviation && other->getSerial() < target->getSerial())) {
                    target = other;
                    targetDeviation = deviation;
                }
            }
            if (count > bestCount) {
                best = node;
                bestStem = stem;
                bestTarget = target;
                bestCount = count;
            }
        }
        if (best == nullptr)
            return;
        Algorithm::TopoArc* link = Algorithm::TopoArc::createArc(
            Geometries::GeometryFactory::createLineString(pointsOf(
                {{best->getPoint().getX(), best->getPoint().getY()},
                 {bestTarget->getPoint().getX(), bestTarget->getPoint().getY()}})),
            true);
        link->setLayerID(bestStem->getLayerID());
        link->setID(bestStem->getID());
        Algorithm::TopoUpdateInfo info = topology.updateInsertArc(link, true);
        topology.updateArcPostProcess(info);
    }
}

// The links kept from sweep to sweep must be those of a full rescan every
// sweep, on two fields:
//  - upright bars 1 apart with T-junctions at random heights, their short
//    stems pointing left or right: junctions compete for partners across
//    each gap, and links cross one another, so that an insertion splits
//    earlier links (fewer bars under the sanitizers);
//  - a junction at the origin whose long stem runs west under a first link
//    5 m away, which cuts it: the junction is looked at again (the
//    sanitizer build would find the stem it held before freed).
TEST(TopoArcHookNodeLinkTest, TNodeLinksMatchAFullRescanEverySweep)
{
    const std::function<void(HookScene&)> fields[] = {
        [](HookScene& scene) {
            std::mt19937 random(161);
            std::uniform_real_distribution<double> step(0.25, 0.6);
            std::bernoulli_distribution left(0.5);
            int id = 0;
            for (int bar = 0; bar < (kSanitized ? 4 : 8); ++bar) {
                Path line;
                double y = 0;
                line.emplace_back(bar, y);
                for (int t = 0; t < 25; ++t) {
                    y += step(random);
                    line.emplace_back(bar, y);
                    const double side = left(random) ? -0.2 : 0.2;
                    scene.line(kRoads, {{static_cast<double>(bar), y}, {bar + side, y}}, ++id);
                }
                line.emplace_back(bar, y + 1);
                scene.line(kRoads, line, ++id);
            }
        },
        [](HookScene& scene) {
            scene.line(kRoads, {{0, -10}, {0, 10}}, 1);
            scene.line(kRoads, {{0, 0}, {-10, 0}}, 2);
            scene.line(kRoads, {{1, -10}, {1, 10}}, 3);
            scene.line(kRoads, {{1, 0}, {11, 0}}, 4);
            // Above the stem a junction with two partners below it, so that
            // it links first, to the straighter one, across the stem.
            scene.line(kRoads, {{-8, 0.5}, {-2, 0.5}}, 5);
            scene.line(kRoads, {{-5, 0.5}, {-5, 5}}, 6);
            scene.line(kRoads, {{-8, -0.5}, {-2, -0.5}}, 7);
            scene.line(kRoads, {{-5, -0.5}, {-5, -0.9}}, 8);
            scene.line(kRoads, {{-8, -1.3}, {-2, -1.3}}, 9);
            scene.line(kRoads, {{-4.9, -1.3}, {-4.9, -5}}, 10);
        },
    };
    for (std::size_t f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        HookScene hooked;
        fields[f](hooked);
        hooked.build();
        HookScene rescanned;
        fields[f](rescanned);
        rescanned.build();
        const TopologyShape before = shapeOf(*hooked.topology());
        runNodeLinks(hooked.topology(), TopoArcHook::kTNodeLinks, 2, 0.35);
        rescanningTNodeLinks(*rescanned.topology(), 2, 0.17, 0.35);
        EXPECT_FALSE(before == shapeOf(*hooked.topology()));
        EXPECT_TRUE(shapeOf(*rescanned.topology()) == shapeOf(*hooked.topology()));
        EXPECT_TRUE(consistent(*hooked.topology()));
    }
    HookScene cut;
    fields[1](cut);
    runNodeLinks(cut.build(), TopoArcHook::kTNodeLinks, 2, 0.35);
    EXPECT_EQ(4u, degreeAt(*cut.topology(), 0, 0));
    EXPECT_EQ(4u, degreeAt(*cut.topology(), -5, 0));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
