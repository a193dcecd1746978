// The back-shape processor's ring pass: named roads closing on themselves
// at a three-way node of their own name.

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include "RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RoadShapeTest::ArcGroups;
using RoadShapeTest::RoadFixture;

struct RingProbe : RoadBackShapeProcessor {
    using RoadBackShapeProcessor::dealRing;
};

// Road 1 along y = 0; road 4 a racket on it: a stem from the T at (0, 0)
// to (0, 10) and a diamond loop closing there through (-10, 20), (0, 30)
// and (10, 20), 66.6 long in all (the loop 56.6). The loop's arcs lie on
// loopLayer.
void racket(RoadFixture& f, ArcGroups& g, int loopLayer = 1, int stemName = 4)
{
    g["road 1"] = f.chain({{-30, 0}, {0, 0}, {30, 0}}, 1);
    g["stem"] = {f.road({{0, 0}, {0, 10}}, stemName)};
    g["loop"] = f.chain({{0, 10}, {-10, 20}, {0, 30}, {10, 20}, {0, 10}}, 4, loopLayer);
}

// The racket with road 5 ending on the loop at (-10, 20) and road 6 at
// (0, 30): road 4 has side roads off its interior. The loop chains at the
// closing node are (0, 10)-(-10, 20), 14.1, and the way round through
// (10, 20) to (0, 30), 28.3.
void racketWithSideRoads(RoadFixture& f, ArcGroups& g)
{
    g["road 1"] = f.chain({{-30, 0}, {0, 0}, {30, 0}}, 1);
    g["stem"] = {f.road({{0, 0}, {0, 10}}, 4)};
    g["loop west"] = f.chain({{0, 10}, {-10, 20}, {0, 30}}, 4);
    g["loop east"] = f.chain({{0, 30}, {10, 20}, {0, 10}}, 4);
    g["road 5"] = {f.road({{-30, 20}, {-10, 20}}, 5)};
    g["road 6"] = {f.road({{0, 30}, {0, 50}}, 6)};
}

// Every node that keeps two arcs carries one name on both (the fixtures
// have no such node of two names to begin with).
void expectOneNameAtPseudoNodes(const RoadFixture& f)
{
    for (const TopoNode* node : f.topology()->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() != 2)
            continue;
        EXPECT_EQ(node->getSpoke(0)->getNameID(), node->getSpoke(1)->getNameID())
            << "at " << node->getPoint().getX() << " " << node->getPoint().getY();
    }
}

TEST(RingPassTest, WhatRingsLose)
{
    const auto plain = [](RoadFixture& f, ArcGroups& g) { racket(f, g); };
    const struct {
        const char* name;
        std::function<void(RoadFixture&, ArcGroups&)> build;
        double ringArcLength;
        std::vector<std::string> gone;
    } cases[] = {
        {"a racket within the limit loses the whole road", plain, 70, {"stem", "loop"}},
        {"a racket exactly as long as the limit", plain, 40 * 1.4142135623730951 + 10, {"stem", "loop"}},
        {"a racket above the limit", plain, 60, {}},
        {"limit 0 removes no loop", plain, 0, {}},
        {"a loop arc on a restricting layer keeps the road",
         [](RoadFixture& f, ArcGroups& g) { racket(f, g, 0); }, 1000, {}},
        {"three names at the closing node: no ring",
         [](RoadFixture& f, ArcGroups& g) { racket(f, g, 1, 7); }, 1000, {}},
        {"side roads off the loop: the longer loop chain at the closing node", racketWithSideRoads, 30,
         {"loop east"}},
        {"side roads off the loop: the longer chain above the limit", racketWithSideRoads, 20, {}},
        {"an unnamed stem is a name of its own: no ring",
         [](RoadFixture& f, ArcGroups& g) { racket(f, g, 1, -1); }, 1000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoadShapeTest::GroupedFixture g(c.build);
        RoadFixture& f = g.f;
        RingProbe probe;
        probe.setLineTopology(f.topology());
        probe.addRestrictLayerID(0);
        probe.setRingArcLength(c.ringArcLength);
        EXPECT_EQ(probe.dealRing(), !c.gone.empty());
        g.expectGone(c.gone);
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
        EXPECT_FALSE(probe.dealRing());
    }
}

TEST(RingPassTest, ALoopCutFromALongerRoadLeavesOneNameAtTheNodesItJoins)
{
    // Road 6 meets the loop at (0, 30): once the east chain is gone it runs
    // on into the west chain there. A racket of road 8 elsewhere, tested
    // after road 4 and removed whole, must not keep the cut from its repair.
    for (bool laterRacket : {false, true}) {
        SCOPED_TRACE(laterRacket ? "a whole racket tested after it" : "alone");
        RoadFixture f;
        ArcGroups groups;
        racketWithSideRoads(f, groups);
        if (laterRacket) {
            groups["road 7"] = f.chain({{100, 0}, {130, 0}, {160, 0}}, 7);
            groups["racket 8"] = f.chain({{130, 0}, {130, 10}, {120, 20}, {130, 30}, {140, 20}, {130, 10}}, 8);
        }
        f.build();
        const std::size_t before = f.arcCount();
        RingProbe probe;
        probe.setLineTopology(f.topology());
        probe.setRingArcLength(70);
        EXPECT_TRUE(probe.dealRing());
        std::vector<std::string> gone = {"loop east"};
        if (laterRacket)
            gone.push_back("racket 8");
        RoadShapeTest::expectGroupsGone(f, groups, gone, before);
        expectOneNameAtPseudoNodes(f);
        // The side road takes over the cut chain's piece beyond the junction
        // the loop still has; the stem and the rest of the loop keep road 4.
        EXPECT_EQ(groups["loop west"][1]->getNameID(), 6);
        EXPECT_EQ(groups["loop west"][0]->getNameID(), 4);
        EXPECT_EQ(groups["stem"][0]->getNameID(), 4);
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
    }
}

// The racket with a stem of two arcs and a bump of road 9 on the loop from
// (-10, 20) to (0, 30): three spokes of the closing node lead on into road
// 4, so the ring pass finds nothing to take.
void bumpedRacket(RoadFixture& f, ArcGroups& g)
{
    g["road 1"] = f.chain({{-30, 0}, {0, 0}, {30, 0}}, 1);
    g["stem"] = f.chain({{0, 0}, {0, 5}, {0, 10}}, 4);
    g["loop"] = f.chain({{0, 10}, {-10, 20}, {0, 30}, {10, 20}, {0, 10}}, 4);
    g["bump"] = f.chain({{-10, 20}, {-15, 35}, {0, 30}}, 9);
}

TEST(RingPassTest, SweepsRunAgainAfterABackArcOpensARing)
{
    // backMode 0x41: the first sweep's ring pass finds nothing and mode 1
    // takes the bump; the next sweep finds the ring and takes the racket.
    for (std::uint8_t mode : {std::uint8_t(0x41), std::uint8_t(0x01), std::uint8_t(0x40)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        RoadFixture f;
        ArcGroups groups;
        bumpedRacket(f, groups);
        f.build();
        const std::size_t before = f.arcCount();
        RoadBackShapeProcessor processor;
        processor.setLineTopology(f.topology());
        processor.setBackMode(mode);
        processor.setRingArcLength(70);
        EXPECT_TRUE(processor.process());
        std::vector<std::string> gone;
        if (mode == 0x41)
            gone = {"bump", "stem", "loop"};
        else if (mode == 0x01)
            gone = {"bump"};
        RoadShapeTest::expectGroupsGone(f, groups, gone, before);
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
