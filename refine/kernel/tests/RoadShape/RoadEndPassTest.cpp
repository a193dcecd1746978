// The road-end pass of the back-shape frame: one piece of road removed per
// small face, a face of one road losing a chain of it, a face of several
// one road that ends on it.

#include <RefineKernel/RoadShape/FeatureStrokeSelect.h>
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
using RoadShapeTest::XY;

struct RoadEndProbe : RoadBackShapeProcessor {
    using RoadBackShapeFrame::dealbqShape32;
};

typedef std::function<void(RoadFixture&, ArcGroups&)> Build;
typedef std::function<void(RoadEndProbe&)> Configure;

struct RoadEndCase {
    const char* name;
    Build build;
    Configure configure;
    std::vector<std::string> gone;
};

void runRoadEndCases(const std::vector<RoadEndCase>& cases)
{
    for (const RoadEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadShapeTest::GroupedFixture g(c.build);
        RoadFixture& f = g.f;
        RoadEndProbe probe;
        probe.setLineTopology(f.topology());
        if (c.configure)
            c.configure(probe);
        EXPECT_EQ(probe.dealbqShape32(), !c.gone.empty());
        g.expectGone(c.gone);
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
        if (!c.gone.empty()) {
            const std::size_t after = f.arcCount();
            EXPECT_FALSE(probe.dealbqShape32()) << "a second call removed more";
            EXPECT_EQ(f.arcCount(), after);
        }
    }
}

// ---- Faces of one road --------------------------------------------------------

// Road 1 along y = 0 with a detour of its own name between (0, 0) and
// (20, 0) through (-5, 10) and (25, 10): the face's one road. The detour's
// pseudo-node chain, 52.4 long, holds its longest arc.
Build detourOfOneRoad(int layer)
{
    return [layer](RoadFixture& f, ArcGroups& g) {
        g["road 1 west"] = {f.road({{-30, 0}, {0, 0}}, 1, layer)};
        g["road 1 side"] = {f.road({{0, 0}, {20, 0}}, 1, layer)};
        g["road 1 east"] = {f.road({{20, 0}, {50, 0}}, 1, layer)};
        g["detour"] = f.chain({{0, 0}, {-5, 10}, {25, 10}, {20, 0}}, 1, layer);
    };
}

// Road 3 runs east into (0, 0), where road 5 goes on: straight to (40, 0),
// or bent, east to (20, 0) and then up to (30, 10). Unnamed arcs close the
// face below, and an unnamed spur leaves road 5's far end northward.
Build crossing(bool bent)
{
    return [bent](RoadFixture& f, ArcGroups& g) {
        g["road 3"] = {f.road({{-20, 0}, {0, 0}}, 3)};
        const XY end = bent ? XY(30, 10) : XY(40, 0);
        if (bent) {
            g["road 5 on"] = {f.road({{0, 0}, {20, 0}}, 5)};
            g["road 5 bend"] = {f.road({{20, 0}, end}, 5)};
        } else {
            g["road 5 on"] = {f.road({{0, 0}, end}, 5)};
        }
        g["unnamed"] = f.chain({end, {end.first, -20}, {0, -20}, {0, 0}}, -1);
        g["spur"] = {f.road({end, {end.first, end.second + 10}}, -1)};
    };
}

TEST(RoadEndPassTest, FacesOfOneRoad)
{
    const auto ring = [](double length) { return [length](RoadEndProbe& p) { p.setRingArcLength(length); }; };
    const auto keepCrossing = [](RoadEndProbe& p) { p.setEndStrokeControlType(0x101); };
    runRoadEndCases({
        {"every arc restricting: nothing", detourOfOneRoad(0), [](RoadEndProbe& p) { p.addRestrictLayerID(0); }, {}},
        {"ringArcLength 0: the chain goes", detourOfOneRoad(1), ring(0), {"detour"}},
        {"ringArcLength below the chain's length: nothing", detourOfOneRoad(1), ring(50), {}},
        {"ringArcLength above it: the chain goes", detourOfOneRoad(1), ring(60), {"detour"}},
        {"a chain running on into an unnamed restricting arc: nothing",
         [](RoadFixture& f, ArcGroups& g) {
             g["road 1"] = f.chain({{-30, 0}, {0, 0}, {20, 0}, {50, 0}}, 1);
             g["detour"] = f.chain({{0, 0}, {-5, 25}}, 1);
             g["main road"] = {f.road({{-5, 25}, {25, 25}}, -1, 0)};
             g["detour"].push_back(f.road({{25, 25}, {20, 0}}, 1));
         },
         [](RoadEndProbe& p) { p.addRestrictLayerID(0); }, {}},
        {"bit 0x100: the arc carrying the crossing road on stays", crossing(true), keepCrossing, {"road 5 bend"}},
        {"bit 0x100: a chain that all carries it on goes whole", crossing(false), keepCrossing, {"road 5 on"}},
        {"without bit 0x100 the bent chain goes whole", crossing(true), nullptr, {"road 5 on", "road 5 bend"}},
    });
}

// ---- Faces of several roads -----------------------------------------------------

// Road 1 along the bottom and the top of the face [0, 40] x [0, 20], going
// on east and west (two pieces: not one chain on the face); the left and
// the right side are roads of their own, each ending at both corners.
struct BoxSides {
    Build left;
    Build right;
    Build more;
};

Build box(const BoxSides& sides)
{
    return [sides](RoadFixture& f, ArcGroups& g) {
        g["road 1"] = f.chain({{-20, 0}, {0, 0}, {40, 0}, {60, 0}}, 1);
        const std::vector<TopoArc*> top = f.chain({{-20, 20}, {0, 20}, {40, 20}, {60, 20}}, 1);
        g["road 1"].insert(g["road 1"].end(), top.begin(), top.end());
        sides.left(f, g);
        sides.right(f, g);
        if (sides.more)
            sides.more(f, g);
    };
}

// A side of the road of the name at x, straight or bent out by bulge
// (28.3 long for a bulge of 10 against 20), on the layer.
Build side(const char* group, int name, double x, double bulge = 0, int layer = 1)
{
    return [=](RoadFixture& f, ArcGroups& g) { g[group] = f.chain({{x, 0}, {x + bulge, 10}, {x, 20}}, name, layer); };
}

// The same side with an unnamed spur leaving its middle outward: a side
// road off its interior, so its curvity is taken (1, a straight line).
Build sideWithSpur(const char* group, int name, double x, double outward)
{
    return [=](RoadFixture& f, ArcGroups& g) {
        g[group] = f.chain({{x, 0}, {x, 10}, {x, 20}}, name);
        g[std::string(group) + " spur"] = {f.road({{x, 10}, {x + outward, 10}}, -1)};
    };
}

Build spurAt(const char* group, XY from, XY to)
{
    return [=](RoadFixture& f, ArcGroups& g) { g[group] = {f.road({from, to}, -1)}; };
}

TEST(RoadEndPassTest, TheRankingOfRoadEnds)
{
    runRoadEndCases({
        {"curvity flag 0 beats a shorter road of flag 1",
         box({side("road 7", 7, 0, -10), sideWithSpur("road 8", 8, 40, 10), nullptr}), nullptr, {"road 7"}},
        {"equal flags: the shorter road", box({side("road 7", 7, 0, -10), side("road 8", 8, 40), nullptr}), nullptr,
         {"road 8"}},
        {"equal flags and lengths: fewer arcs meeting it",
         box({side("road 7", 7, 0), side("road 8", 8, 40), spurAt("spur", {0, 0}, {-10, -10})}), nullptr,
         {"road 8"}},
        {"every key equal: the smaller name", box({side("road 7", 7, 0), side("road 8", 8, 40), nullptr}), nullptr,
         {"road 7"}},
        {"layer 5 beats layer 2, longer or not",
         box({side("road 7", 7, 0, -10, 5), side("road 8", 8, 40, 0, 2), nullptr}), nullptr, {"road 7"}},
        {"a road with an arc in no face is no candidate",
         box({side("road 7", 7, 0, -10), side("road 8", 8, 40),
              [](RoadFixture& f, ArcGroups& g) { g["road 8 elsewhere"] = {f.road({{100, 100}, {120, 100}}, 8)}; }}),
         nullptr, {"road 7"}},
        {"a road on a restricting layer is no candidate",
         box({side("road 7", 7, 0, 0, 0), side("road 8", 8, 40, 10), nullptr}),
         [](RoadEndProbe& p) { p.addRestrictLayerID(0); }, {"road 8"}},
    });
}

// Road 1, restricting, round three sides of the face [0, 40] x [0, 20]
// and round the face above it, going on west at (0, 0); road 7 up the left
// side and on between the upper face and the outside: on the lower face
// it has one stroke end, at (0, 0). Winding, its side runs out to x = -15
// (41.6 long for ends 20 apart: curvity 0.48).
Build oneStrokeEnd(bool winding)
{
    return [winding](RoadFixture& f, ArcGroups& g) {
        g["road 1"] = f.chain({{-20, 0}, {0, 0}, {40, 0}, {40, 20}, {0, 20}}, 1, 0);
        const std::vector<TopoArc*> upper = f.chain({{40, 20}, {40, 40}, {0, 40}}, 1, 0);
        g["road 1"].insert(g["road 1"].end(), upper.begin(), upper.end());
        if (winding)
            g["road 7 side"] = f.chain({{0, 0}, {-15, 5}, {-15, 15}, {0, 20}}, 7);
        else
            g["road 7 side"] = f.chain({{0, 0}, {0, 10}, {0, 20}}, 7);
        g["road 7 on"] = {f.road({{0, 20}, {0, 40}}, 7)};
    };
}

TEST(RoadEndPassTest, RoadsWithOneStrokeEnd)
{
    const auto control = [](std::uint64_t type) {
        return [type](RoadEndProbe& p) {
            p.addRestrictLayerID(0);
            p.setEndStrokeControlType(type);
            p.setEndStrokeCurvity(0.5);
        };
    };
    const Configure curvity = control(0x04);
    runRoadEndCases({
        {"default control 1: never a candidate", oneStrokeEnd(true), control(0x01), {}},
        {"control 0x04: a winding chain stays a candidate", oneStrokeEnd(true), curvity, {"road 7 side"}},
        {"control 0x04: a nearly straight chain is dropped", oneStrokeEnd(false), curvity, {}},
    });
}

// The box with road 7 on a restricting layer; road 8 also divides a box of
// road 1 further east into two faces of 1,600. Faces up to 1,000 pass.
Build roadGoingOn()
{
    return box({side("road 7", 7, 0, 0, 0), side("road 8", 8, 40),
                [](RoadFixture& f, ArcGroups& g) {
                    g["east box"] = f.chain({{140, 0}, {100, 0}, {100, 40}, {140, 40}}, 1);
                    const std::vector<TopoArc*> rest = f.chain({{140, 0}, {180, 0}, {180, 40}, {140, 40}}, 1);
                    g["east box"].insert(g["east box"].end(), rest.begin(), rest.end());
                    g["road 8 elsewhere"] = {f.road({{140, 0}, {140, 40}}, 8)};
                }});
}

TEST(RoadEndPassTest, ARoadThatGoesOnAlongLargeFaces)
{
    const auto byStroke = [](std::uint64_t control, bool stroke) {
        return [control, stroke](RoadEndProbe& p) {
            p.addRestrictLayerID(0);
            p.setPolygonMethod(3);
            p.setPolygonArea(1000);
            p.setIsProcessByStroke(stroke);
            p.setEndStrokeControlType(control);
        };
    };
    runRoadEndCases({
        {"bit 0x20 by stroke: not removed", roadGoingOn(), byStroke(0x21, true), {}},
        {"without bit 0x20 the end on the face goes", roadGoingOn(), byStroke(0x01, true), {"road 8"}},
        {"not by stroke: the end on the face goes", roadGoingOn(), byStroke(0x21, false), {"road 8"}},
    });
}

TEST(RoadEndPassTest, TheFeatureStrokeSelectionCarriesThePass)
{
    struct Probe : FeatureStrokeSelect {
        using RoadBackShapeFrame::dealbqShape32;
    };
    RoadFixture f;
    ArcGroups groups;
    box({side("road 7", 7, 0, -10), side("road 8", 8, 40), nullptr})(f, groups);
    f.build();
    const std::size_t before = f.arcCount();
    Probe probe;
    probe.setLineTopology(f.topology());
    EXPECT_TRUE(probe.dealbqShape32());
    RoadShapeTest::expectGroupsGone(f, groups, {"road 8"}, before);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
