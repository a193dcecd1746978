// The mesh road measures: broken sets, straight running on at road ends,
// straightness, chain names, merged compactness, touching arcs and the
// mesh density.

#include <RefineKernel/RoadShape/MeshRoadMeasures.h>

#include "RoadShapeTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RoadShapeTest::RoadFixture;

// A tolerance of about 11 degrees.
const double kStraight = 0.2;

struct MeasureCase {
    const char* name;
    // Builds its roads in the fixture (left unbuilt) and measures once the
    // faces are built; bools count 1 or 0.
    std::function<std::function<double()>(RoadFixture&)> setUp;
    double expected;
};

// A T of a straight bar along y = 0 and a stem going down from (0, 0).
struct Tee {
    TopoArc* barWest;
    TopoArc* barEast;
    TopoArc* stem;
};
Tee tee(RoadFixture& f)
{
    return {f.road({{-10, 0}, {0, 0}}, 1), f.road({{0, 0}, {10, 0}}, 1), f.road({{0, 0}, {0, -10}}, 2)};
}

// A crossing at the origin: the east arm and a west arm within the
// tolerance of its opposite, and two side arms that run straight into each
// other or not.
std::function<double()> crossing(RoadFixture& f, bool sidesStraight)
{
    TopoArc* east = f.road({{0, 0}, {10, 0}}, 1);
    f.road({{0, 0}, {-10, 1}}, 2);
    f.road({{0, 0}, sidesStraight ? RoadShapeTest::XY(0, 10) : RoadShapeTest::XY(4, 10)}, 3);
    f.road({{0, 0}, sidesStraight ? RoadShapeTest::XY(0, -10) : RoadShapeTest::XY(-9, -10)}, 4);
    return [&f, east] { return endContinuesStraight({f.node(0, 0)}, {east}, kStraight); };
}

TEST(MeshRoadMeasuresTest, Table)
{
    const MeasureCase cases[] = {
        {"isBrokenArcSet: two arcs apart",
         [](RoadFixture& f) {
             RoadArcSet set = {f.road({{0, 0}, {10, 0}}, 1), f.road({{20, 0}, {30, 0}}, 1)};
             return [set] { return double(isBrokenArcSet(set)); };
         },
         1},
        {"isBrokenArcSet: a chain of two",
         [](RoadFixture& f) {
             RoadArcSet set = {f.road({{0, 0}, {10, 0}}, 1), f.road({{10, 0}, {20, 0}}, 1)};
             return [set] { return double(isBrokenArcSet(set)); };
         },
         0},
        {"isBrokenArcSet: one arc",
         [](RoadFixture& f) {
             RoadArcSet set = {f.road({{0, 0}, {10, 0}}, 1)};
             return [set] { return double(isBrokenArcSet(set)); };
         },
         0},
        {"endContinuesStraight at a T, entering as the stem",
         [](RoadFixture& f) {
             const Tee t = tee(f);
             return [&f, t] { return double(endContinuesStraight({f.node(0, 0)}, {t.stem}, kStraight)); };
         },
         0},
        {"endContinuesStraight at a T, along the bar",
         [](RoadFixture& f) {
             const Tee t = tee(f);
             return [&f, t] { return double(endContinuesStraight({f.node(0, 0)}, {t.barWest}, kStraight)); };
         },
         1},
        {"endContinuesStraight at a four-way crossing, side arms straight",
         [](RoadFixture& f) { return crossing(f, true); }, 1},
        {"endContinuesStraight at a four-way crossing, side arms bent",
         [](RoadFixture& f) { return crossing(f, false); }, 1},
        {"endContinuesStraight with no end",
         [](RoadFixture& f) {
             tee(f);
             return [] { return double(endContinuesStraight({}, {}, kStraight)); };
         },
         0},
        {"arcSetContinuesStraight at a T, the set's first arc the stem",
         [](RoadFixture& f) {
             const Tee t = tee(f);
             return [&f, t] {
                 return double(arcSetContinuesStraight({f.node(0, 0)}, {t.stem}, kStraight));
             };
         },
         0},
        {"arcSetContinuesStraight at a T, the set the bar's west arm",
         [](RoadFixture& f) {
             const Tee t = tee(f);
             return [&f, t] {
                 return double(arcSetContinuesStraight({f.node(0, 0)}, {t.barWest}, kStraight));
             };
         },
         1},
        {"arcSetContinuesStraight with no node",
         [](RoadFixture& f) {
             const Tee t = tee(f);
             return [t] { return double(arcSetContinuesStraight({}, {t.barWest, t.stem}, kStraight)); };
         },
         0},
        {"countTouchingArcs of the bar's west arm",
         [](RoadFixture& f) {
             const Tee t = tee(f);
             return [t] { return double(countTouchingArcs({t.barWest})); };
         },
         2},
        {"selectChainNameID, two names of equal road length",
         [](RoadFixture& f) {
             RoadArcSet chain = {f.road({{0, 0}, {10, 0}}, 9), f.road({{10, 0}, {20, 0}}, 4)};
             return [chain] { return double(selectChainNameID(chain, {{4, 30.0}, {9, 30.0}})); };
         },
         4},
        {"selectChainNameID, the longer road",
         [](RoadFixture& f) {
             RoadArcSet chain = {f.road({{0, 0}, {10, 0}}, 9), f.road({{10, 0}, {20, 0}}, 4)};
             return [chain] { return double(selectChainNameID(chain, {{4, 30.0}, {9, 31.0}})); };
         },
         9},
        {"selectChainNameID, one name the lengths lack",
         [](RoadFixture& f) {
             RoadArcSet chain = {f.road({{0, 0}, {10, 0}}, 9)};
             return [chain] { return double(selectChainNameID(chain, {})); };
         },
         9},
        {"selectChainNameID, two names the lengths lack",
         [](RoadFixture& f) {
             RoadArcSet chain = {f.road({{0, 0}, {10, 0}}, 9), f.road({{10, 0}, {20, 0}}, 4)};
             return [chain] { return double(selectChainNameID(chain, {{7, 1.0}})); };
         },
         -1},
        {"cacMergedMeshCompactness, two unit squares sharing a side",
         [](RoadFixture& f) {
             f.chain({{1, 0}, {0, 0}, {0, 1}, {1, 1}}, 1);
             f.chain({{1, 0}, {2, 0}, {2, 1}, {1, 1}}, 1);
             TopoArc* shared = f.road({{1, 0}, {1, 1}}, 2);
             return [shared] { return cacMergedMeshCompactness(shared); };
         },
         2.0 / 9.0},
        {"cacMergedMeshCompactness, an arc with the outside on one side",
         [](RoadFixture& f) {
             TopoArc* outer = f.chain({{1, 0}, {0, 0}, {0, 1}, {1, 1}}, 1)[0];
             f.road({{1, 0}, {1, 1}}, 2);
             return [outer] { return cacMergedMeshCompactness(outer); };
         },
         0},
        {"cacMeshDensity of a square of side 8",
         [](RoadFixture& f) {
             f.chain({{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}}, 1);
             return [&f] { return cacMeshDensity(f.faceAt(4, 4)); };
         },
         0.5},
        {"hasRestrictLayerArc, one arc of the set on the layer",
         [](RoadFixture& f) {
             RoadArcSet set = {f.road({{0, 0}, {10, 0}}, 1, 1), f.road({{10, 0}, {20, 0}}, 1, 0)};
             return [set] { return double(hasRestrictLayerArc(set, {0})) + 2 * hasRestrictLayerArc(set, {}); };
         },
         1},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        const std::function<double()> measure = c.setUp(f);
        f.build();
        EXPECT_NEAR(measure(), c.expected, 1e-12);
    }
}

TEST(MeshRoadMeasuresTest, EndStrokeCurvity)
{
    // From a dangling end at (30, 0) through two pseudo nodes to a junction
    // at the origin: the set becomes the chain of three arcs, measured
    // between the end and the junction.
    RoadFixture f;
    const std::vector<TopoArc*> run = f.chain({{30, 0}, {20, 5}, {10, -5}, {0, 0}}, 5);
    f.road({{0, 0}, {-10, 10}}, 1);
    f.road({{0, 0}, {-10, -10}}, 1);
    f.build();
    RoadArcSet set = {run[0]};
    const double length = std::hypot(10, 5) * 2 + std::hypot(10, 10);
    EXPECT_NEAR(cacEndStrokeCurvity({f.node(30, 0)}, {run[0]}, set, 1000), 30 / length, 1e-12);
    EXPECT_EQ(set, RoadArcSet(run.begin(), run.end()));

    // An end arc whose far node is a junction: the arc alone, its chord
    // over its length.
    RoadFixture g;
    TopoArc* bent = g.road({{0, 0}, {3, 4}, {6, 0}}, 5);
    g.road({{6, 0}, {10, 0}}, 1);
    g.road({{6, 0}, {6, 5}}, 1);
    TopoArc* apart = g.road({{20, 0}, {30, 0}}, 7);
    g.build();
    RoadArcSet alone = {bent, apart};
    EXPECT_NEAR(cacEndStrokeCurvity({g.node(0, 0)}, {bent}, alone, 1000), 0.6, 1e-12);
    EXPECT_EQ(alone, RoadArcSet({bent}));

    // Two ends: 0 without an inner branch; with one, the ends' distance
    // over the road's length; a road of length 0 gives 0, not a NaN that
    // would break the candidates' order.
    RoadFixture h;
    const std::vector<TopoArc*> road = h.chain({{0, 0}, {0, 5}, {0, 10}}, 5);
    h.road({{0, 5}, {4, 5}}, -1);
    TopoArc* plain = h.road({{20, 0}, {20, 10}}, 6);
    h.build();
    RoadArcSet branched(road.begin(), road.end());
    RoadArcSet straight = {plain};
    const std::vector<TopoNode*> ends = {h.node(0, 0), h.node(0, 10)};
    EXPECT_EQ(cacEndStrokeCurvity({h.node(20, 0), h.node(20, 10)}, {plain, plain}, straight, 10), 0);
    EXPECT_NEAR(cacEndStrokeCurvity(ends, {road[0], road[1]}, branched, 40), 0.25, 1e-12);
    EXPECT_EQ(cacEndStrokeCurvity(ends, {road[0], road[1]}, branched, 0), 0);
    EXPECT_EQ(branched, RoadArcSet(road.begin(), road.end()));
    EXPECT_EQ(cacEndStrokeCurvity({}, {}, branched, 40), 0);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
