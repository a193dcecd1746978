// The back-shape processor's face pass: loops of one road hanging on the
// network (mode 8) and one side of a face closed by two roads (mode 16).

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include "RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using RoadShapeTest::ArcGroups;
using RoadShapeTest::RoadFixture;

// Runs small hand-built road networks through dealbqShape, one mode at a time, and checks which
// named groups of arcs disappear. FaceProbe makes that method callable from the tests, so the pass
// runs by itself and not through process(). Each table row fills a RoadFixture and its ArcGroups;
// a probe then takes the topology, next its settings, and the pass is compared with the row's list
// of gone groups. Fixture and probe are new for each row, so no removal or setting carries over.
// The last test builds its fixture directly and checks the face count before the pass.
struct FaceProbe : RoadBackShapeProcessor {
    using RoadBackShapeProcessor::dealbqShape;
};

// Road 2 along y = 0 with a node at (0, 0); a diamond loop of road 5 above
// it, closing at (0, 20), joined to road 2 by a stem of two arcs.
void loopOnStem(RoadFixture& f, ArcGroups& g)
{
    g["road 2"] = f.chain({{-50, 0}, {0, 0}, {50, 0}}, 2);
    g["stem"] = f.chain({{0, 0}, {0, 10}, {0, 20}}, 5);
    // First and last point are both (0, 20), the stem's far end, so the loop touches the rest of
    // the network at that single node.
    g["loop"] = f.chain({{0, 20}, {-10, 30}, {0, 40}, {10, 30}, {0, 20}}, 5);
}

// Road 1 along y = 0 through T junctions at (0, 0) and (20, 0); road 2 a
// detour between them through (0, 10) and (20, 10), 40 long against 20.
void detour(RoadFixture& f, ArcGroups& g)
{
    // Road 1 is split into three groups so that a case can expect the stretch between the
    // junctions to go while the ends stay.
    g["road 1 west"] = {f.road({{-30, 0}, {0, 0}}, 1)};
    g["road 1 side"] = {f.road({{0, 0}, {20, 0}}, 1)};
    g["road 1 east"] = {f.road({{20, 0}, {50, 0}}, 1)};
    // Encloses a 20 by 10 face with road 1's side, area 200; the area limits in the cases below
    // are set against this.
    g["detour"] = f.chain({{0, 0}, {0, 10}, {20, 10}, {20, 0}}, 2);
}

struct FaceCase {
    const char* name;
    int mode;
    std::function<void(RoadFixture&, ArcGroups&)> build;
    std::function<void(FaceProbe&)> configure;
    // Group names from build that must be missing after the pass. An empty list also means the
    // pass must return false.
    std::vector<std::string> gone;
};

TEST(FacePassTest, WhatEachModeRemoves)
{
    const auto none = [](FaceProbe&) {};
    // The inner lambda copies bqStyle, since it runs long after the call to style has returned.
    const auto style = [](std::uint8_t bqStyle) { return [bqStyle](FaceProbe& p) { p.setbqStyle(bqStyle); }; };
    const FaceCase cases[] = {
        {"mode 8: a loop hanging by a stem", 8, loopOnStem, none, {"loop", "stem"}},
        {"mode 8: an isolated ring", 8,
         [](RoadFixture& f, ArcGroups& g) {
             g["ring"] = f.chain({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}, 6);
         },
         none, {"ring"}},
        {"mode 8: a loop meeting the network at two junctions", 8,
         [](RoadFixture& f, ArcGroups& g) {
             loopOnStem(f, g);
             g["road 3"] = f.chain({{-50, 60}, {0, 60}, {50, 60}}, 3);
             // With this arc the loop has a second junction at (0, 40) besides (0, 20), so it no
             // longer hangs from one node and everything stays.
             g["upper stem"] = {f.road({{0, 40}, {0, 60}}, 5)};
         },
         none, {}},
        {"mode 8: the face of two roads is no loop", 8, detour, none, {}},
        {"mode 16, bqStyle 1: the longer side", 16, detour, style(1), {"detour"}},
        {"mode 16, bqStyle 1: equal lengths take side V", 16,
         [](RoadFixture& f, ArcGroups& g) {
             g["road 1 west"] = {f.road({{-30, 0}, {0, 0}}, 1)};
             g["road 1 side"] = f.chain({{0, 0}, {10, -10}, {20, 0}}, 1);
             g["road 1 east"] = {f.road({{20, 0}, {50, 0}}, 1)};
             // Mirror image of road 1's side: both run two legs of about 14.14, so neither is
             // longer and the tie rule decides.
             g["road 2"] = f.chain({{0, 0}, {10, 10}, {20, 0}}, 2);
         },
         style(1), {"road 2"}},
        {"mode 16: a third road meets the face", 16,
         [](RoadFixture& f, ArcGroups& g) {
             g["road 1 west"] = {f.road({{-30, 0}, {0, 0}}, 1)};
             g["road 1 side"] = {f.road({{0, 0}, {20, 0}}, 1)};
             g["road 1 east"] = {f.road({{20, 0}, {50, 0}}, 1)};
             g["detour"] = f.chain({{0, 0}, {0, 10}, {10, 10}, {20, 10}, {20, 0}}, 2);
             // Ends on the detour's node (10, 10) and brings a third name to the face, which is
             // enough to keep both sides.
             g["road 3"] = {f.road({{10, 10}, {10, 30}}, 3)};
         },
         style(1), {}},
        {"mode 16: an unnamed arc meeting the face counts no name, and dangles", 16,
         [](RoadFixture& f, ArcGroups& g) {
             g["road 1 west"] = {f.road({{-30, 0}, {0, 0}}, 1)};
             g["road 1 side"] = {f.road({{0, 0}, {20, 0}}, 1)};
             g["road 1 east"] = {f.road({{20, 0}, {50, 0}}, 1)};
             g["detour"] = f.chain({{0, 0}, {0, 10}, {10, 10}, {20, 10}, {20, 0}}, 2);
             // Same place as road 3 in the case above, but with name -1. The detour still goes,
             // and the track loses its only attachment at (10, 10).
             g["track"] = {f.road({{10, 10}, {10, 30}}, -1)};
         },
         style(1), {"detour", "track"}},
        {"mode 16: a stem on the removed side goes with it", 16,
         [](RoadFixture& f, ArcGroups& g) {
             g["road 1 west"] = {f.road({{-30, 0}, {0, 0}}, 1)};
             g["road 1 side"] = {f.road({{0, 0}, {20, 0}}, 1)};
             g["road 1 east"] = {f.road({{20, 0}, {50, 0}}, 1)};
             g["detour"] = f.chain({{0, 0}, {0, 10}, {10, 10}, {20, 10}, {20, 0}}, 2);
             // Carries the detour's own name 2, so the face still counts two roads; once the
             // detour is gone the stem hangs on nothing.
             g["stem"] = f.chain({{10, 10}, {10, 20}, {15, 30}}, 2);
         },
         style(1), {"detour", "stem"}},
        {"mode 16, bqStyle 4, no neighbour either way: nothing", 16, detour, style(4), {}},
        {"mode 16, bqStyle 0: side C", 16, detour, style(0), {"road 1 side"}},
        {"mode 16: a restricting side keeps the face", 16,
         [](RoadFixture& f, ArcGroups& g) {
             // The last argument puts road 1 on layer 0, the layer restricted below. Style 0 picks
             // road 1's side, as in the case before, and the pass does not fall back to the
             // detour.
             g["road 1"] = f.chain({{-30, 0}, {0, 0}, {20, 0}, {50, 0}}, 1, 0);
             g["detour"] = f.chain({{0, 0}, {0, 10}, {20, 10}, {20, 0}}, 2);
         },
         [](FaceProbe& p) {
             p.setbqStyle(0);
             p.addRestrictLayerID(0);
         },
         {}},
        {"mode 16: the other side of a restricting road goes", 16,
         [](RoadFixture& f, ArcGroups& g) {
             g["road 1"] = f.chain({{-30, 0}, {0, 0}, {20, 0}, {50, 0}}, 1, 0);
             g["detour"] = f.chain({{0, 0}, {0, 10}, {20, 10}, {20, 0}}, 2);
         },
         [](FaceProbe& p) {
             // Style 1 picks the detour, 40 against 20, which is not on the restricted layer, so
             // the restriction on road 1 does not stop the removal.
             p.setbqStyle(1);
             p.addRestrictLayerID(0);
         },
         {"detour"}},
        {"mode 8: a restricting loop stays", 8,
         [](RoadFixture& f, ArcGroups& g) {
             g["road 2"] = f.chain({{-50, 0}, {0, 0}, {50, 0}}, 2);
             g["stem"] = f.chain({{0, 0}, {0, 10}, {0, 20}}, 5);
             // Only the loop is on layer 0, yet the stem stays too: it is not taken without its
             // loop.
             g["loop"] = f.chain({{0, 20}, {-10, 30}, {0, 40}, {10, 30}, {0, 20}}, 5, 0);
         },
         [](FaceProbe& p) { p.addRestrictLayerID(0); }, {}},
        {"a face filterPolygon rejects is never touched", 16, detour,
         [](FaceProbe& p) {
             p.setbqStyle(1);
             p.setPolygonMethod(0);
             // The face measures 200, over this limit of 100, so the detour that style 1 would
             // otherwise remove stays.
             p.setPolygonArea(100);
         },
         {}},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadShapeTest::GroupedFixture g(c.build);
        RoadFixture& f = g.f;
        FaceProbe probe;
        probe.setLineTopology(f.topology());
        c.configure(probe);
        // The return value must tell whether anything was removed, so it is true exactly for the
        // rows that list a group.
        EXPECT_EQ(probe.dealbqShape(c.mode), !c.gone.empty());
        g.expectGone(c.gone);
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
        // What is left holds no shape of this mode.
        EXPECT_FALSE(probe.dealbqShape(c.mode));
    }
}

TEST(FacePassTest, SideByTheNeighbours)
{
    // The detour face (200) with road 4's box below road 1 (depth given)
    // and, when capped, road 6's box above the detour (1,400); only faces
    // up to 500 pass.
    const struct {
        const char* name;
        std::uint8_t bqStyle;
        // The box below is 80 wide: depth 30 makes it 2,400, larger than the 1,400 above, and
        // depth 10 makes it 800, smaller. This alone flips the side bqStyle 2 removes.
        double depth;
        bool capped;
        std::vector<std::string> gone;
    } cases[] = {
        {"bqStyle 2, the detour on the outer edge: the inner side goes", 2, 30, false, {"road 1 side"}},
        {"bqStyle 4, the detour on the outer edge: the inner side goes", 4, 30, false, {"road 1 side"}},
        {"bqStyle 1: the longer side, outer or not", 1, 30, false, {"detour"}},
        {"bqStyle 2: toward the smaller neighbour above", 2, 30, true, {"detour"}},
        {"bqStyle 2: toward the smaller neighbour below", 2, 10, true, {"road 1 side"}},
        {"bqStyle 4, neighbours both ways: the longer side", 4, 10, true, {"detour"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoadShapeTest::GroupedFixture g([&c](RoadFixture& f, ArcGroups& groups) {
            detour(f, groups);
            groups["road 4"] = f.chain({{-30, 0}, {-30, -c.depth}, {50, -c.depth}, {50, 0}}, 4);
            // Without road 6 there is no face above the detour, which puts it on the outer edge.
            if (c.capped)
                groups["road 6"] = f.chain({{-30, 0}, {-30, 20}, {50, 20}, {50, 0}}, 6);
        });
        RoadFixture& f = g.f;
        FaceProbe probe;
        probe.setLineTopology(f.topology());
        probe.setbqStyle(c.bqStyle);
        probe.setPolygonMethod(3);
        // Lets the detour face of 200 through and holds back the neighbours, the smallest of which
        // is 800, so only one face can lose a side.
        probe.setPolygonArea(500);
        EXPECT_TRUE(probe.dealbqShape(16));
        g.expectGone(c.gone);
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
    }
}

TEST(FacePassTest, AFaceSharingAListedArcWaits)
{
    // Face A (200) of road 1 and road 2, face B (about 1,200) beside it
    // through road 2's arc at x = 20; road 1 dips deep below B, so B alone
    // would lose its road 1 side. A goes first and lists the shared arc
    // (with the rest of road 2, left dangling): B is not touched in the
    // same pass.
    RoadFixture f;
    ArcGroups groups;
    groups["road 1 west"] = f.chain({{-10, 0}, {0, 0}, {20, 0}}, 1);
    // Two legs of about 33.5 make 67, against 50 for road 2's way round B. Under bqStyle 1 the dip
    // would be B's side to go, so its survival shows that B was skipped.
    groups["road 1 dip"] = f.chain({{20, 0}, {35, -30}, {50, 0}}, 1);
    groups["road 1 east"] = {f.road({{50, 0}, {60, 0}}, 1)};
    // The vertex at (20, 10) gives the shared arc a node to end on.
    groups["road 2"] = f.chain({{0, 0}, {0, 10}, {20, 10}, {50, 10}, {50, 0}}, 2);
    groups["shared"] = {f.road({{20, 10}, {20, 0}}, 2)};
    f.build();
    // Without both faces the shared arc would border only one, and the test would prove nothing.
    ASSERT_EQ(f.faceCount(), 2u);
    // Taken before the pass, as the group check needs the arc count from before the removal.
    const std::size_t before = f.arcCount();
    FaceProbe probe;
    probe.setLineTopology(f.topology());
    probe.setbqStyle(1);
    EXPECT_TRUE(probe.dealbqShape(16));
    RoadShapeTest::expectGroupsGone(f, groups, {"road 2", "shared"}, before);
    EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
