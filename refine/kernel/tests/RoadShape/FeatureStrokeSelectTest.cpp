// Feature stroke selection: side parts of a feature, short strokes of one
// feature and of several, and what keeps a stroke.

#include <RefineKernel/RoadShape/FeatureStrokeSelect.h>

#include "RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using RoadShapeTest::ArcGroups;
using RoadShapeTest::RoadFixture;
using RoadShapeTest::XY;

struct SelectRelease {
    void operator()(FeatureStrokeSelect* s) const { FeatureStrokeSelect::destroy(s); }
};
typedef std::unique_ptr<FeatureStrokeSelect, SelectRelease> SelectPtr;

// One arc per leg of the points, of the name and layer, all of source
// feature fid (the fixture numbers its own lines from 0 up: these take
// numbers of 1000 and more).
std::vector<TopoArc*> featureLegs(RoadFixture& f, const std::vector<XY>& xys, int name, int fid, int layer = 1)
{
    std::vector<TopoArc*> out;
    for (std::size_t i = 0; i + 1 < xys.size(); ++i) {
        Geometries::GeoVectorT<Geometries::Point> points = RoadShapeTest::pointsOf({xys[i], xys[i + 1]});
        out.push_back(f.topology()->addLineString(Geometries::GeometryFactory::createLineString(points), true,
                                                  fid, layer, 0, name));
    }
    return out;
}

// Two long roads of their own, y = 0 (name 1) and y = 40 (name 2), from
// x = 0 to 200; they never go.
void longRoads(RoadFixture& f, ArcGroups& g)
{
    g["road 1"] = f.chain({{0, 0}, {100, 0}, {200, 0}}, 1);
    g["road 2"] = f.chain({{0, 40}, {100, 40}, {200, 40}}, 2);
}

AlgorithmVectorT<TopoArc*> listOf(const std::vector<TopoArc*>& arcs)
{
    AlgorithmVectorT<TopoArc*> out;
    for (TopoArc* arc : arcs)
        out.push_back(arc);
    return out;
}

struct StrokeCase {
    const char* name;
    std::function<void(RoadFixture&, ArcGroups&)> build;
    double linkArcLength;
    std::vector<std::string> gone;
};

TEST(FeatureStrokeSelectTest, WhatEachPhaseRemoves)
{
    // Feature 1000 along y = 0 named 1, with a second name leaving it at
    // x = 50 and rejoining it at x = 150 by a loop 20 high.
    const auto loopFeature = [](RoadFixture& f, ArcGroups& g) {
        g["primary"] = featureLegs(f, {{0, 0}, {50, 0}, {150, 0}, {200, 0}}, 1, 1000);
        g["loop"] = featureLegs(f, {{50, 0}, {50, 20}, {150, 20}, {150, 0}}, 9, 1000);
    };
    const StrokeCase cases[] = {
        {"a second name leaving the feature and rejoining it", loopFeature, 0, {"loop"}},
        {"the same loop under the feature's own name",
         [](RoadFixture& f, ArcGroups& g) {
             g["primary"] = featureLegs(f, {{0, 0}, {50, 0}, {150, 0}, {200, 0}}, 1, 1000);
             g["loop"] = featureLegs(f, {{50, 0}, {50, 20}, {150, 20}, {150, 0}}, 1, 1000);
         },
         0, {}},
        {"a second-name spur with a free end",
         [](RoadFixture& f, ArcGroups& g) {
             g["primary"] = featureLegs(f, {{0, 0}, {50, 0}, {200, 0}}, 1, 1000);
             g["spur"] = featureLegs(f, {{50, 0}, {50, 20}, {80, 20}}, 9, 1000);
         },
         0, {}},
        // A stem from the feature to a ring: one end only.
        {"a second-name lollipop on the feature",
         [](RoadFixture& f, ArcGroups& g) {
             g["primary"] = featureLegs(f, {{0, 0}, {50, 0}, {200, 0}}, 1, 1000);
             g["lollipop"] = featureLegs(f, {{50, 0}, {50, 20}, {40, 30}, {60, 30}, {50, 20}}, 9, 1000);
         },
         0, {}},
        {"a one-feature stroke 40 long between two roads",
         [](RoadFixture& f, ArcGroups& g) {
             longRoads(f, g);
             g["stroke"] = featureLegs(f, {{100, 0}, {100, 20}, {100, 40}}, 7, 1000);
         },
         50, {"stroke"}},
        {"the same stroke with a side road at an interior T",
         [](RoadFixture& f, ArcGroups& g) {
             longRoads(f, g);
             g["stroke"] = featureLegs(f, {{100, 0}, {100, 20}, {100, 40}}, 7, 1000);
             g["side"] = f.chain({{100, 20}, {180, 20}}, 8);
         },
         50, {}},
        {"a stroke 40 long of two features",
         [](RoadFixture& f, ArcGroups& g) {
             longRoads(f, g);
             g["stroke"] = featureLegs(f, {{100, 0}, {100, 20}}, 7, 1000);
             const auto second = featureLegs(f, {{100, 20}, {100, 40}}, 7, 1001);
             g["stroke"].insert(g["stroke"].end(), second.begin(), second.end());
         },
         50, {"stroke"}},
        // Phase 2 takes the one-feature stroke off the two-feature one's
        // interior; phase 3 then sees the two-feature stroke free of it.
        {"a one-feature stroke branching off a two-feature one",
         [](RoadFixture& f, ArcGroups& g) {
             longRoads(f, g);
             g["multi"] = featureLegs(f, {{100, 0}, {100, 20}}, 7, 1000);
             const auto second = featureLegs(f, {{100, 20}, {100, 40}}, 7, 1001);
             g["multi"].insert(g["multi"].end(), second.begin(), second.end());
             g["single"] = featureLegs(f, {{100, 20}, {130, 20}}, 8, 1002);
         },
         50, {"multi", "single"}},
        // At the four-way node (100, 20) the two-feature stroke passes the
        // branch test, but phase 2 takes the short spur off the node first,
        // and in phase 3 road 9 branches off the stroke's interior.
        {"a two-feature stroke that a phase-2 removal leaves branched",
         [](RoadFixture& f, ArcGroups& g) {
             longRoads(f, g);
             g["multi"] = featureLegs(f, {{100, 0}, {100, 20}}, 7, 1000);
             const auto second = featureLegs(f, {{100, 20}, {100, 40}}, 7, 1001);
             g["multi"].insert(g["multi"].end(), second.begin(), second.end());
             g["spur"] = featureLegs(f, {{100, 20}, {120, 20}}, 8, 1002);
             g["road 9"] = featureLegs(f, {{100, 20}, {0, 20}}, 9, 1003);
         },
         50, {"spur"}},
        {"a stroke as long as the limit", [](RoadFixture& f, ArcGroups& g) {
             longRoads(f, g);
             g["stroke"] = featureLegs(f, {{100, 0}, {100, 40}}, 7, 1000);
         },
         40, {"stroke"}},
        {"limit 0: the side part still goes",
         [loopFeature](RoadFixture& f, ArcGroups& g) {
             loopFeature(f, g);
             g["stroke"] = featureLegs(f, {{100, 40}, {100, 60}}, 7, 1001);
             g["two features"] = featureLegs(f, {{200, 0}, {220, 0}}, 8, 1002);
             const auto second = featureLegs(f, {{220, 0}, {240, 0}}, 8, 1003);
             g["two features"].insert(g["two features"].end(), second.begin(), second.end());
         },
         0, {"loop"}},
        {"unnamed arcs of one feature and of several",
         [](RoadFixture& f, ArcGroups& g) {
             longRoads(f, g);
             g["unnamed"] = featureLegs(f, {{0, 0}, {0, -10}}, -1, 1000);
             const auto other = featureLegs(f, {{200, 0}, {200, -10}}, -1, 1001);
             g["unnamed"].insert(g["unnamed"].end(), other.begin(), other.end());
             g["unnamed alone"] = featureLegs(f, {{100, 40}, {100, 50}}, -1, 1002, 2);
         },
         50, {}},
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        ArcGroups groups;
        c.build(f, groups);
        f.build();
        const std::size_t before = f.arcCount();
        SelectPtr select(FeatureStrokeSelect::create());
        select->setLinkArcLength(c.linkArcLength);
        // Accepted and never consulted.
        select->addRestrictLayerID(1);
        select->setLineTopology(f.topology());
        EXPECT_TRUE(select->process());
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
        RoadShapeTest::expectGroupsGone(f, groups, c.gone, before);
    }
}

TEST(FeatureStrokeSelectTest, Members)
{
    FeatureStrokeSelect select;
    EXPECT_FALSE(select.process());
    RoadArcSet selection;
    EXPECT_FALSE(select.cacPrimaryAndSecondary(AlgorithmVectorT<TopoArc*>(), selection));

    RoadFixture f;
    const auto primary = featureLegs(f, {{0, 0}, {50, 0}, {150, 0}, {200, 0}}, 1, 1000);
    const auto loop = featureLegs(f, {{50, 0}, {50, 20}, {150, 20}, {150, 0}}, 9, 1000);
    TopoArc* otherLayer = featureLegs(f, {{200, 0}, {250, 0}}, 1, 1000, 0)[0];
    TopoArc* otherFeature = featureLegs(f, {{250, 0}, {300, 0}}, 1, 1001)[0];
    f.build();

    // Nulls are passed over; one group adds nothing.
    AlgorithmVectorT<TopoArc*> arcs = listOf(primary);
    arcs.push_back(nullptr);
    EXPECT_TRUE(select.cacPrimaryAndSecondary(arcs, selection));
    EXPECT_TRUE(selection.empty());
    std::vector<TopoArc*> feature = primary;
    feature.insert(feature.end(), loop.begin(), loop.end());
    EXPECT_TRUE(select.cacPrimaryAndSecondary(listOf(feature), selection));
    EXPECT_EQ(selection, RoadArcSet(loop.begin(), loop.end()));

    const struct {
        const char* name;
        std::vector<TopoArc*> arcs;
        bool multi;
    } features[] = {
        {"empty", {}, false},
        {"one feature", primary, false},
        {"one feature and a null", {primary[0], nullptr}, false},
        {"the same feature ID on another layer", {primary[2], otherLayer}, true},
        {"two feature IDs", {primary[2], otherFeature}, true},
    };
    for (const auto& c : features) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(select.isMutiFeatureStroke(listOf(c.arcs)), c.multi);
    }
    // The feature 1000 along y = 0 has the loop's node (50, 0) inside it.
    EXPECT_FALSE(select.isPreserveTopology(listOf(primary)));
    EXPECT_TRUE(select.isPreserveTopology(listOf(loop)));
    // The loop goes in one update; the rest stays as it was.
    select.setLineTopology(f.topology());
    select.updateTopology(RoadArcSet(loop.begin(), loop.end()));
    EXPECT_EQ(f.arcCount(), 5u);
    EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
    select.updateTopology(RoadArcSet());
    EXPECT_EQ(f.arcCount(), 5u);
}

// Feature 1001 (no name) runs 20 along main road 1 (feature 1000): the
// topology gives the shared stretch to one of them and files it under the
// other too. For that other feature the stretch carries a name not its
// own with both ends on its own arcs, yet it is its course, not a side
// part: taking it out would cut both features.
TEST(FeatureStrokeSelectTest, ASharedStretchIsNoSidePart)
{
    for (bool mainFirst : {true, false}) {
        SCOPED_TRACE(mainFirst ? "main road added first" : "side road added first");
        RoadFixture f;
        const auto add = [&f](const std::vector<XY>& xys, int name, int fid, int layer) {
            f.topology()->addLineString(Geometries::GeometryFactory::createLineString(RoadShapeTest::pointsOf(xys)),
                                        true, fid, layer, 0, name);
        };
        const auto main = [&add]() { add({{0, 0}, {100, 0}}, 1, 1000, 0); };
        const auto side = [&add]() { add({{40, -20}, {40, 0}, {60, 0}, {60, -20}}, -1, 1001, 1); };
        if (mainFirst) {
            main();
            side();
        } else {
            side();
            main();
        }
        f.topology()->dealNodeArcTopology(Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces);
        std::size_t shared = 0;
        for (const TopoArc* arc : f.topology()->getTopoArcs())
            shared += !arc->getCommonFIDs().empty();
        ASSERT_EQ(shared, 1u);
        const std::size_t before = f.arcCount();
        FeatureStrokeSelect select;
        select.setLineTopology(f.topology());
        EXPECT_TRUE(select.process());
        EXPECT_EQ(f.arcCount(), before);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
