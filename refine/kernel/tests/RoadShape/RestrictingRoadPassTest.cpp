// The back-shape processor's restricting-road pass (backMode 0x80): which
// roads hang on the restricting roads, which come back to them, which link
// them, and how the driver runs the pass.

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include "RoadShapeTestSupport.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using RoadShapeTest::ArcGroups;
using RoadShapeTest::RoadFixture;

const int kRestricting = 0;
const int kOpen = 1;

// The pass itself, and the arc index it leaves.
struct RestrictingProbe : RoadBackShapeProcessor {
    using RoadBackShapeProcessor::dealbqShape128;
    const TopologyArcFilter& arcFilter() const { return *m_arcFilter; }
};

// Restricting road X (name 1) along y = 0 from (0, 0) to (100, 0), cut at
// x = 25, 50 and 75.
void restrictingX(RoadFixture& f, ArcGroups& g)
{
    g["X"] = f.chain({{0, 0}, {25, 0}, {50, 0}, {75, 0}, {100, 0}}, 1, kRestricting);
}

// Free road A (name 10) runs on straight from X's east end and ends on
// restricting road Y (name 2, x = 200): its other arcs touch Y alone, so
// it hangs on X.
void hangingA(RoadFixture& f, ArcGroups& g)
{
    g["A"] = f.chain({{100, 0}, {150, 0}, {200, 0}}, 10);
    g["Y"] = f.chain({{200, -50}, {200, 0}, {200, 50}}, 2, kRestricting);
}

struct RestrictingCase {
    const char* name;
    std::function<void(RoadFixture&, ArcGroups&)> build;
    bool registerLayer;
    bool removes;
    std::vector<std::string> gone;
};

TEST(RestrictingRoadPassTest, WhichRoadsStay)
{
    const RestrictingCase cases[] = {
        {"no restricting layer registered",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             hangingA(f, g);
             g["C"] = f.chain({{0, 100}, {50, 100}}, 12);
         },
         false, false, {}},
        {"every road has a restricting arc",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             g["R"] = {f.road({{100, 0}, {150, 0}}, 5, kRestricting), f.road({{150, 0}, {150, 50}}, 5)};
             g["unnamed"] = {f.road({{0, 0}, {0, 50}}, -1)};
         },
         true, false, {}},
        {"a free road away from every restricting road",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             hangingA(f, g);
             g["C"] = f.chain({{0, 100}, {50, 100}, {100, 100}}, 12);
         },
         true, true, {"C"}},
        {"a free road on straight from X that meets X again",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             hangingA(f, g);
             g["B"] = f.chain({{0, 0}, {-50, 0}, {-50, 30}, {50, 30}, {50, 0}}, 11);
         },
         true, true, {"B"}},
        {"a free road on straight from X that meets Y further on",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             hangingA(f, g);
         },
         true, false, {}},
        {"a free road meeting X at a right angle only",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             g["T"] = f.chain({{50, 0}, {50, 40}, {50, 80}}, 13);
             g["unnamed"] = {f.road({{25, 0}, {25, -30}}, -1)};
             g["unnamed restricting"] = {f.road({{75, 0}, {75, -30}}, -1, kRestricting)};
         },
         true, true, {"T", "unnamed"}},
        // It runs on straight from X's arc east of the node, but X runs
        // straight through there: a through road, not a road end.
        {"a free road merging into X at a shallow angle",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             hangingA(f, g);
             g["M"] = f.chain({{50, 0}, {20, -30}, {-10, -60}}, 14);
         },
         true, true, {"M"}},
        {"a restricted road whose open arcs leave X and come back to it",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             hangingA(f, g);
             g["R open"] = f.chain({{25, 0}, {25, 20}, {50, 20}, {75, 20}, {75, 0}}, 5);
             g["R restricting"] = {f.road({{50, 20}, {50, 60}}, 5, kRestricting)};
         },
         true, true, {"R open"}},
        {"a restricted road whose open arc is a spur",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             hangingA(f, g);
             g["R open"] = {f.road({{25, 0}, {25, 20}}, 5)};
             g["R restricting"] = {f.road({{25, 20}, {25, 60}}, 5, kRestricting)};
         },
         true, false, {}},
        // Each hangs on X alone and leads on only to the other: neither
        // is searched from, both stay.
        {"two roads hanging on X that meet each other",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             g["A"] = {f.road({{100, 0}, {150, 0}}, 10)};
             g["A2"] = f.chain({{0, 0}, {-50, 0}, {-50, 50}, {150, 50}, {150, 0}}, 16);
         },
         true, false, {}},
        // A meets two restricting roads itself: it links them, whatever
        // its side roads do.
        {"a road linking X and Y, with a side road back to X",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             hangingA(f, g);
             g["F"] = f.chain({{150, 0}, {150, 30}, {75, 30}, {75, 0}}, 15);
         },
         true, true, {"F"}},
        {"a chain from a hanging road to another restricting road",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             g["D"] = {f.road({{100, 0}, {150, 0}}, 20)};
             g["E"] = f.chain({{150, 0}, {150, 50}, {150, 100}}, 21);
             g["Z"] = f.chain({{100, 100}, {150, 100}, {200, 100}}, 3, kRestricting);
         },
         true, false, {}},
        {"a chain from a hanging road back to the road it hangs on",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             g["D"] = {f.road({{100, 0}, {150, 0}}, 20)};
             g["E"] = f.chain({{150, 0}, {150, 50}, {50, 50}, {50, 0}}, 21);
             g["Z"] = f.chain({{100, 100}, {150, 100}}, 3, kRestricting);
         },
         true, true, {"D", "E"}},
        {"unnamed arcs while a road hangs on X",
         [](RoadFixture& f, ArcGroups& g) {
             restrictingX(f, g);
             hangingA(f, g);
             g["unnamed"] = {f.road({{25, 0}, {25, -30}}, -1)};
             g["unnamed restricting"] = {f.road({{75, 0}, {75, -30}}, -1, kRestricting)};
         },
         true, true, {"unnamed"}},
    };
    for (const RestrictingCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        ArcGroups groups;
        c.build(f, groups);
        f.build();
        const std::size_t before = f.arcCount();
        RestrictingProbe probe;
        probe.setLineTopology(f.topology());
        if (c.registerLayer)
            probe.addRestrictLayerID(kRestricting);
        EXPECT_EQ(probe.dealbqShape128(), c.removes);
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
        RoadShapeTest::expectGroupsGone(f, groups, c.gone, before);
        // The index files only arcs the topology still holds.
        for (const TopoArc* arc : probe.arcFilter().getTopoArcs())
            EXPECT_TRUE(f.alive(arc));
    }
}

// Free road A hangs on restricting road X at (0, 0) only through the
// unnamed arc that runs straight on from it there, X leaving at a right
// angle. The pass removes the unnamed arc (no road keeps it); run again,
// it would find A hanging on nothing and remove it.
struct HangingThroughUnnamed {
    RoadFixture f;
    TopoArc* a;
    TopoArc* unnamed;
    TopoArc* x;
    HangingThroughUnnamed()
    {
        a = f.road({{0, 0}, {50, 0}}, 10);
        unnamed = f.road({{0, 0}, {-50, 0}}, -1);
        x = f.road({{0, 0}, {0, -50}}, 1, kRestricting);
        f.build();
    }
};

TEST(RestrictingRoadPassTest, RunsOnceBeforeTheSweeps)
{
    {
        HangingThroughUnnamed n;
        RestrictingProbe probe;
        probe.setLineTopology(n.f.topology());
        probe.addRestrictLayerID(kRestricting);
        EXPECT_TRUE(probe.dealbqShape128());
        EXPECT_FALSE(n.f.alive(n.unnamed));
        EXPECT_TRUE(n.f.alive(n.a));
        EXPECT_TRUE(probe.dealbqShape128());
        EXPECT_FALSE(n.f.alive(n.a));
        EXPECT_TRUE(n.f.alive(n.x));
    }
    for (std::uint8_t mode : {std::uint8_t(0x80), std::uint8_t(0x87)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        HangingThroughUnnamed n;
        RoadBackShapeProcessor processor;
        processor.setBackMode(mode);
        processor.setFArcLength(100);
        processor.setLineTopology(n.f.topology());
        processor.addRestrictLayerID(kRestricting);
        EXPECT_TRUE(processor.process());
        EXPECT_FALSE(n.f.alive(n.unnamed));
        EXPECT_TRUE(n.f.alive(n.a));
        EXPECT_TRUE(n.f.alive(n.x));
        EXPECT_TRUE(RoadShapeTest::consistent(n.f.topology()));
    }
    // The pass reports nothing removed, and the sweeps still run.
    RoadFixture f;
    std::vector<TopoArc*> bump;
    f.chain({{-20, 0}, {0, 0}, {20, 0}, {40, 0}}, 3);
    f.chain({{40, 0}, {40, 30}, {-20, 30}, {-20, 0}}, 1);
    bump = f.chain({{0, 0}, {0, 10}, {20, 10}, {20, 0}}, 7);
    f.build();
    RoadBackShapeProcessor processor;
    processor.setBackMode(0x81);
    processor.setLineTopology(f.topology());
    EXPECT_TRUE(processor.process());
    for (const TopoArc* arc : bump)
        EXPECT_FALSE(f.alive(arc));
}

// Road 3 runs on straight from restricting road X and carries a bump of
// ten arcs of road 7, which also has an arc on the restricting layer; the
// box road 4 hangs on nothing. The pass removes road 4, the back-arc pass
// then the bump, on the index the pass filled: it must file no arc the
// pass deleted, as the back-arc pass updates it instead of refilling it.
TEST(RestrictingRoadPassTest, TheSweepsWorkOnWhatThePassLeft)
{
    RoadFixture f;
    f.road({{-60, 0}, {-20, 0}}, 1, kRestricting);
    // Its first arc ends short of the bump: from there road 3 meets X and
    // road 7, not X again.
    f.chain({{-20, 0}, {-10, 0}, {0, 0}, {20, 0}, {40, 0}}, 3);
    std::vector<RoadShapeTest::XY> bumpPoints = {{0, 0}};
    for (int i = 0; i <= 8; ++i)
        bumpPoints.emplace_back(2.5 * i, 10);
    bumpPoints.emplace_back(20, 0);
    const std::vector<TopoArc*> bump = f.chain(bumpPoints, 7);
    f.road({{0, 60}, {20, 60}}, 7, kRestricting);
    const std::vector<TopoArc*> box = f.chain({{40, 0}, {40, 30}, {-20, 30}, {-20, 0}}, 4);
    f.build();
    ASSERT_EQ(bump.size(), 10u);
    RestrictingProbe processor;
    processor.setBackMode(0x81);
    processor.addRestrictLayerID(kRestricting);
    processor.setLineTopology(f.topology());
    EXPECT_TRUE(processor.process());
    EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
    for (const TopoArc* arc : box)
        EXPECT_FALSE(f.alive(arc));
    for (const TopoArc* arc : bump)
        EXPECT_FALSE(f.alive(arc));
    EXPECT_EQ(f.arcCount(), 6u);
    for (const TopoArc* arc : processor.arcFilter().getTopoArcs())
        EXPECT_TRUE(f.alive(arc));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
