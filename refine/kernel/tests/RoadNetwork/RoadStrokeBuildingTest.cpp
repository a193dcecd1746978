// Road strokes grown from dual-graph seeds on small hand-built networks:
// the runs refused, chains, closed and detached arcs, the temporary
// simplification, the stroke numbers, the continuation at a node under the
// link modes and the deflection limit, and the seed order of each criteria
// mask.

#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include "RoadNetworkTestSupport.h"
#include "RoadNetwork/RoadStrokeBuilding/DualGraphImportance.h"
#include "RoadNetwork/RoadStrokeBuilding/StrokeNaming.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/network/CriticMethodWeight.h>
#include <Network/NetGraph.h>
#include <Network/TopologyToNetGraph.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using namespace TestSupport;

const double kDegree = 3.14159265358979323846 / 180.0;

// The strokes as positions of their arcs in the topology's arc list.
std::vector<std::vector<int> > positions(const RoadStrokeBuilding::StrokeList& strokes, Algorithm::Topology* topology)
{
    const auto& all = topology->getTopoArcs();
    std::vector<std::vector<int> > out;
    for (const RoadArcList& stroke : strokes) {
        out.emplace_back();
        for (const TopoArc* arc : stroke)
            out.back().push_back(static_cast<int>(std::find(all.begin(), all.end(), arc) - all.begin()));
    }
    return out;
}

// ---- Runs that do nothing -------------------------------------------------

TEST(RoadStrokeBuildingTest, RunsWithoutArcsChangeNothing)
{
    RoadNet net;
    net.add({{0, 0}, {10, 0}});
    net.add({{10, 0}, {20, 0}});
    Algorithm::Topology* empty = Algorithm::Topology::createTopology();
    struct Case {
        const char* name;
        Algorithm::Topology* topology;
        std::function<void(RoadStrokeBuilding&)> set;
    };
    const Case cases[] = {
        {"neither topology nor arcs", nullptr, [](RoadStrokeBuilding&) {}},
        {"empty topology", empty, [](RoadStrokeBuilding&) {}},
        {"per-entity pass without arcs", nullptr, [](RoadStrokeBuilding& b) { b.setStrategyMode(0x4); }},
        {"per-entity pass on an empty topology", empty, [](RoadStrokeBuilding& b) { b.setStrategyMode(0x7); }},
    };
    for (const Case& c : cases) {
        BuildingPtr building = builderOn(c.topology);
        building->setResetStartNameID(50);
        c.set(*building);
        EXPECT_FALSE(building->process()) << c.name;
        EXPECT_FALSE(building->getErrorMessage().empty()) << c.name;
        EXPECT_TRUE(building->getStrokeResult().empty()) << c.name;
        for (const TopoArc* arc : net.topology()->getTopoArcs())
            EXPECT_EQ(arc->getNameID(), -1) << c.name;
    }
    Algorithm::Topology::destroyTopology(empty);
}

TEST(RoadStrokeBuildingTest, TopoArcsAreTheAddedArcsElseTheTopologysElseNone)
{
    RoadNet net;
    TopoArc* a = net.add({{0, 0}, {10, 0}});
    net.add({{10, 0}, {20, 0}});
    BuildingPtr building(RoadStrokeBuilding::create());
    EXPECT_TRUE(building->getTopoArcs().empty());
    building->setLineTopology(net.topology());
    EXPECT_EQ(&building->getTopoArcs(), &net.topology()->getTopoArcs());
    RoadArcList some;
    some.push_back(a);
    some.push_back(nullptr);
    building->addTopoArc(some);
    EXPECT_EQ(arcs(building->getTopoArcs()), arcs({a}));
}

// ---- Strokes ------------------------------------------------------------------

TEST(RoadStrokeBuildingTest, ChainThroughTwoSpokeNodesIsOneStrokeEndToEnd)
{
    // Right angles and a hairpin: every node has two spokes.
    for (double angle : {0.0, 0.3, 1.047, 3.2})
        for (unsigned char mode : {0, 1, 20}) {
            RoadNet net;
            net.add({{0, 0}, {10, 0}});
            net.add({{10, 0}, {10, 10}});
            net.add({{10, 10}, {20, 10}});
            net.add({{20, 10}, {0, 11}});
            net.add({{0, 11}, {0, 30}});
            BuildingPtr building = builderOn(net.topology());
            building->setAngleEpsilon(angle);
            building->setLinkMode(mode);
            ASSERT_TRUE(building->process());
            const auto strokes = positions(building->getStrokeResult(), net.topology());
            ASSERT_EQ(strokes.size(), 1u) << angle << " " << int(mode);
            std::vector<int> order = strokes[0];
            if (order.front() > order.back())
                std::reverse(order.begin(), order.end());
            EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4})) << angle << " " << int(mode);
        }
}

TEST(RoadStrokeBuildingTest, LoneClosedArcIsOneStrokeOnce)
{
    RoadNet net;
    TopoArc* loop = net.add({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    BuildingPtr building = builderOn(net.topology());
    ASSERT_TRUE(building->process());
    ASSERT_EQ(building->getStrokeResult().size(), 1u);
    EXPECT_EQ(arcs(building->getStrokeResult()[0]), arcs({loop}));
}

TEST(RoadStrokeBuildingTest, ArcsNoSeedReachesAreStrokesOfTheirOwnInCreationOrder)
{
    // Arcs outside any topology have no nodes: no seed grows from them.
    std::vector<TopoArc*> detached;
    RoadArcList given;
    for (int i = 0; i < 3; ++i) {
        detached.push_back(TopoArc::createArc(line({{0, double(i)}, {10.0 * (3 - i), double(i)}}), true));
        given.push_back(detached.back());
    }
    BuildingPtr building(RoadStrokeBuilding::create());
    building->addTopoArc(given);
    ASSERT_TRUE(building->process());
    const auto& strokes = building->getStrokeResult();
    ASSERT_EQ(strokes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(arcs(strokes[i]), arcs({detached[i]})) << i;
    building.reset();
    for (TopoArc*& arc : detached)
        TopoArc::destroyArc(arc);
}

std::vector<std::pair<double, double> > vertices(const TopoArc* arc)
{
    std::vector<std::pair<double, double> > out;
    for (const Geometries::Point& p : arc->getLineString()->getPoints())
        out.emplace_back(p.getX(), p.getY());
    return out;
}

TEST(RoadStrokeBuildingTest, StrokesFormOnSimplifiedLinesAndArcsGetTheirOwnBack)
{
    // The road east of the junction starts with a hook that turns it by 90
    // degrees; simplified, it goes on straight.
    for (double tolerance : {0.0, 1.0}) {
        RoadNet net;
        TopoArc* west = net.add({{-100, 0}, {-50, 0.5}, {0, 0}});
        TopoArc* hooked = net.add({{0, 0}, {0, 0.4}, {0.2, 0.4}, {40, 0.3}, {80, 0}});
        net.add({{0, 0}, polar(0, 0, 20, 80 * kDegree)});
        std::vector<std::vector<std::pair<double, double> > > before;
        for (const TopoArc* arc : net.topology()->getTopoArcs())
            before.push_back(vertices(arc));
        BuildingPtr building = builderOn(net.topology());
        building->setSimplifyEpsilon(tolerance);
        ASSERT_TRUE(building->process());
        const Stroke* stroke = strokeOf(building->getStrokeResult(), west);
        ASSERT_NE(stroke, nullptr);
        EXPECT_EQ(stroke->size(), tolerance > 0 ? 2u : 1u) << tolerance;
        if (tolerance > 0) {
            EXPECT_EQ(strokeOf(building->getStrokeResult(), hooked), stroke);
        }
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(vertices(net.topology()->getTopoArcs()[i]), before[i]) << tolerance << " arc " << i;
    }
}

TEST(RoadStrokeBuildingTest, StrokesNumberTheirArcsFromTheStartNameID)
{
    // Three roads apart: three strokes. One arc had a shared pair before.
    RoadNet net;
    net.add({{0, 0}, {10, 0}}, -1, 2);
    net.add({{10, 0}, {20, 0}}, -1, 2);
    net.add({{0, 50}, {30, 50}}, -1, 3);
    TopoArc* withPair = net.add({{0, 100}, {40, 100}}, -1, 3);
    withPair->getSharedNameIDs().push_back(3);
    withPair->getSharedNameIDs().push_back(7);
    BuildingPtr building = builderOn(net.topology());
    building->setResetStartNameID(100);
    ASSERT_TRUE(building->process());
    const auto& strokes = building->getStrokeResult();
    ASSERT_EQ(strokes.size(), 3u);
    for (std::size_t i = 0; i < strokes.size(); ++i)
        for (const TopoArc* arc : strokes[i]) {
            EXPECT_EQ(arc->getNameID(), 100 + int(i));
            if (arc != withPair)
                EXPECT_TRUE(arc->getSharedNameIDs().empty());
            else
                EXPECT_EQ(ints(arc->getSharedNameIDs()), (std::vector<int>{3, 7, 3, 100 + int(i)}));
        }
}

TEST(RoadStrokeBuildingTest, EveryNumberingStartsFromTheListsTheRunBeganWith)
{
    RoadNet net;
    TopoArc* a = net.add({{0, 0}, {10, 0}}, -1, 1);
    TopoArc* b = net.add({{10, 0}, {20, 0}}, -1, 2);
    TopoArc* c = net.add({{20, 0}, {30, 0}}, -1, 2);
    c->getSharedNameIDs().push_back(2);
    c->getSharedNameIDs().push_back(9);
    Algorithm::TopoSerialSet<TopoArc> run(net.topology()->getTopoArcs().begin(), net.topology()->getTopoArcs().end());
    KeptSharedNameIDs kept;
    for (const TopoArc* arc : run)
        kept.keep(arc);
    const auto strokes = [](std::vector<std::vector<TopoArc*> > lists) {
        RoadStrokeBuilding::StrokeList out;
        for (const auto& list : lists) {
            RoadArcList stroke;
            for (TopoArc* arc : list)
                stroke.push_back(arc);
            out.push_back(stroke);
        }
        return out;
    };
    // b lies in two strokes: one pair for each, its name id the last one's.
    numberStrokes(strokes({{a, b}, {b, c}}), 10, run, kept);
    EXPECT_EQ(a->getNameID(), 10);
    EXPECT_EQ(ints(a->getSharedNameIDs()), std::vector<int>());
    EXPECT_EQ(b->getNameID(), 11);
    EXPECT_EQ(ints(b->getSharedNameIDs()), (std::vector<int>{2, 10, 2, 11}));
    EXPECT_EQ(ints(c->getSharedNameIDs()), (std::vector<int>{2, 9, 2, 11}));
    // A second numbering of the run (a merge renumbering) leaves no pair of
    // the first behind.
    numberStrokes(strokes({{a, b, c}}), 20, run, kept);
    for (const TopoArc* arc : {a, b})
        EXPECT_TRUE(arc->getSharedNameIDs().empty());
    EXPECT_EQ(ints(c->getSharedNameIDs()), (std::vector<int>{2, 9, 2, 20}));
    EXPECT_EQ(b->getNameID(), 20);
}

TEST(RoadStrokeBuildingTest, MutualStrategyRefusesAContinuationNotChosenBack)
{
    // From the long west road the best is the 40 degree branch; from that
    // branch the one at 250 degrees is straighter than the west road.
    for (unsigned char strategy : {0, 2}) {
        // A fresh network: the name ids of a run are the next run's input.
        RoadNet net;
        TopoArc* west = net.add({{-100, 0}, {0, 0}});
        TopoArc* branch = net.add({{0, 0}, polar(0, 0, 10, 40 * kDegree)});
        net.add({{0, 0}, polar(0, 0, 10, 250 * kDegree)});
        BuildingPtr building = builderOn(net.topology());
        building->setStrategyMode(strategy);
        building->setGeoLinkMode(1);
        ASSERT_TRUE(building->process());
        const Stroke* stroke = strokeOf(building->getStrokeResult(), west);
        ASSERT_NE(stroke, nullptr);
        if (strategy == 0)
            EXPECT_EQ(strokeOf(building->getStrokeResult(), branch), stroke);
        else
            EXPECT_EQ(arcs(*stroke), arcs({west}));
    }
}

// ---- Continuation at a node -------------------------------------------------

// A candidate leaving the junction at the origin, at `deflection` degrees
// from straight on (or ending at `end` when it is set), with its identity.
struct Branch {
    double deflection;
    int id;
    int name;
    std::pair<double, double> end = {0, 0};
    bool atEnd = false;
};

Branch at(double deflection, int id = -1, int name = -1) { return Branch{deflection, id, name}; }
Branch to(double x, double y)
{
    Branch b{0, -1, -1};
    b.end = {x, y};
    b.atEnd = true;
    return b;
}

struct ContinuationCase {
    std::string name;
    unsigned char mode;
    double angleEpsilon;
    std::vector<Branch> branches;
    // The current arc: id 1, layer 0, name 5, this attribute.
    std::uint64_t attribute;
    std::uint64_t maxAttributeID;
    bool commonFeatures;
    // A link mode for layer 0 (none when negative).
    int layerMode;
    // The branch that continues the current arc, -1 for none.
    int expected;
};

void PrintTo(const ContinuationCase& c, std::ostream* os) { *os << c.name; }

class ContinuationCases : public ::testing::TestWithParam<ContinuationCase> {};

TEST_P(ContinuationCases, BranchThatContinues)
{
    const ContinuationCase& c = GetParam();
    RoadNet net;
    // The longest arc: the first seed under the length criterion.
    TopoArc* current = net.add({{-100, 0}, {0, 0}}, 1, 0, c.attribute, 5);
    if (c.commonFeatures) {
        for (int v : {0, 1, 0, 2})
            current->getCommonFIDs().push_back(v);
    }
    std::vector<TopoArc*> branches;
    for (std::size_t i = 0; i < c.branches.size(); ++i) {
        const Branch& b = c.branches[i];
        const XY end = b.atEnd ? b.end : polar(0, 0, 10, b.deflection * kDegree);
        branches.push_back(net.add({{0, 0}, end}, b.id < 0 ? 100 + int(i) : b.id, 0, 0, b.name));
    }
    BuildingPtr building = builderOn(net.topology());
    building->setGeoLinkMode(1);
    building->setLinkMode(c.mode);
    building->setAngleEpsilon(c.angleEpsilon);
    building->setMaxAttributeID(c.maxAttributeID);
    if (c.layerMode >= 0)
        building->addLayerLinkMode(0, static_cast<unsigned char>(c.layerMode));
    ASSERT_TRUE(building->process());
    const Stroke* stroke = strokeOf(building->getStrokeResult(), current);
    ASSERT_NE(stroke, nullptr);
    if (c.expected < 0)
        EXPECT_EQ(arcs(*stroke), arcs({current}));
    else
        EXPECT_EQ(strokeOf(building->getStrokeResult(), branches[c.expected]), stroke);
}

std::vector<ContinuationCase> continuationCases()
{
    std::vector<ContinuationCase> cases;
    // A node of two arcs continues at a right angle whatever the mode, 20
    // (no class at all) included.
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20})
        cases.push_back({"twoArcsAtRightAngleMode" + std::to_string(mode), static_cast<unsigned char>(mode), 0.1,
                         {at(90)}, 0, 0, false, -1, 0});
    const double halfPi = 3.14159265358979323846 / 2.0;
    const std::vector<ContinuationCase> fixed = {
        // Exactly at the limit passes; just below it the same branch goes.
        {"deflectionEqualToTheLimitPasses", 0, halfPi, {to(0, 10), at(135)}, 0, 0, false, -1, 0},
        {"deflectionJustBeyondTheLimitStops", 0, std::nextafter(halfPi, 0.0), {to(0, 10), at(135)}, 0, 0, false,
         -1, -1},
        {"angleMode59_9Continues", 0, 1.047, {at(59.9), at(120)}, 0, 0, false, -1, 0},
        {"angleMode60_1Stops", 0, 1.047, {at(60.1), at(120)}, 0, 0, false, -1, -1},
        {"lowerClass59_9Continues", 1, 1.047, {at(-59.9), at(120)}, 0, 0, false, -1, 0},
        {"lowerClass60_1Stops", 1, 1.047, {at(-60.1), at(120)}, 0, 0, false, -1, -1},
        // Mode 1: the same feature is the first class, the same name only
        // the second, however straight.
        {"mode1SameFeatureOverStraighterSameName", 1, 1.047, {at(50, 1), at(5, 7, 5)}, 0, 0, false, -1, 0},
        // Mode 3 with the attribute bit (maxAttributeID 8 tests 0x4): one
        // same-name branch is the first class, angle or not...
        {"mode3OneSameNameWithTheBit", 3, 1.047, {at(80, 7, 5), at(0, 8, 6)}, 0x4, 8, false, -1, 0},
        // ...two compete in the third class with the rest, within the limit.
        {"mode3TwoSameNameWithTheBitBeyondTheLimit", 3, 1.047, {at(70, 7, 5), at(-80, 8, 5)}, 0x4, 8, false, -1,
         -1},
        {"mode3TwoSameNameWithTheBitLoseToStraighter", 3, 1.047, {at(30, 7, 5), at(-50, 8, 5), at(10, 9, 6)}, 0x4,
         8, false, -1, 2},
        // Without the bit a single same-name branch is the first class too.
        {"mode3OneSameNameWithoutTheBit", 3, 1.047, {at(80, 7, 5), at(0, 8, 6)}, 0x4, 0, false, -1, 0},
        // Mode 13: two branches of the current feature stay the first class:
        // the straightest wins, beyond the limit too.
        {"mode13StraightestSameFeature", 13, 1.047, {at(80, 1), at(-70, 1), at(100)}, 0, 0, false, -1, 1},
        // The layer's mode 20 stops every junction, unless the current arc
        // lies on several features.
        {"layerModeStops", 1, 1.047, {at(10), at(120)}, 0, 0, false, 20, -1},
        {"commonFeaturesIgnoreTheLayerMode", 1, 1.047, {at(10), at(120)}, 0, 0, true, 20, 0},
    };
    cases.insert(cases.end(), fixed.begin(), fixed.end());
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Junctions, ContinuationCases, ::testing::ValuesIn(continuationCases()),
                         [](const ::testing::TestParamInfo<ContinuationCase>& info) { return info.param.name; });

// ---- Importance and the seed order --------------------------------------------

// A tree whose inner nodes all have three spokes or more: with link mode 20
// no junction continues, so every stroke is one arc and the strokes come
// in seed order. The leaves are long, the backbone short and central.
struct Caterpillar {
    RoadNet net;
    Caterpillar()
    {
        net.add({{0, 0}, {20, 0}});
        net.add({{20, 0}, {40, 0}});
        net.add({{40, 0}, {60, 0}});
        net.add({{0, 0}, {-30, 40}});
        net.add({{0, 0}, {-60, -10}});
        net.add({{20, 0}, {20, 90}});
        net.add({{40, 0}, {40, -45}});
        net.add({{40, 0}, {45, 30}});
        net.add({{60, 0}, {130, 20}});
        net.add({{60, 0}, {60, -25}});
    }
};

std::vector<int> seedOrder(Algorithm::Topology* topology, unsigned char geoLinkMode)
{
    BuildingPtr building = builderOn(topology);
    building->setLinkMode(20);
    building->setGeoLinkMode(geoLinkMode);
    EXPECT_TRUE(building->process());
    std::vector<int> order;
    for (const auto& stroke : positions(building->getStrokeResult(), topology)) {
        EXPECT_EQ(stroke.size(), 1u);
        order.push_back(stroke[0]);
    }
    return order;
}

// The arc positions sorted by descending score, ties in creation order.
std::vector<int> byScore(const std::vector<double>& score)
{
    std::vector<int> order(score.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return score[a] > score[b]; });
    return order;
}

TEST(RoadStrokeBuildingTest, SeedOrderFollowsTheCriteriaOfTheMask)
{
    Caterpillar fixture;
    Algorithm::Topology* topology = fixture.net.topology();
    const auto& all = topology->getTopoArcs();
    std::vector<double> length;
    std::vector<double> degree;
    for (const TopoArc* arc : all) {
        length.push_back(arc->getLineString()->getLength());
        degree.push_back(double(arc->getStartNode()->getArcSpokeSize() + arc->getEndNode()->getArcSpokeSize() - 2));
    }
    // Every importance 0: creation order.
    EXPECT_EQ(seedOrder(topology, 0), byScore(std::vector<double>(all.size(), 0.0)));
    // Length alone: the longest arc first.
    EXPECT_EQ(seedOrder(topology, 1), byScore(length));
    EXPECT_EQ(seedOrder(topology, 1)[0], 5);
    // Degree alone ranks by degree, not importance 0 everywhere.
    EXPECT_EQ(seedOrder(topology, 2), byScore(degree));
    EXPECT_EQ(seedOrder(topology, 2)[0], 1);

    // Several criteria: the CRITIC weighting of the lists the mask selects,
    // added in the order length, degree, closeness, betweenness.
    Network::TopologyToNetGraph converter;
    converter.setTopology(topology);
    converter.setDualGraph(true);
    ASSERT_TRUE(converter.buildNetGraph());
    Network::NetworkVectorT<double> closeness;
    Network::NetworkVectorT<double> betweenness;
    ASSERT_TRUE(converter.getNetGraph()->getCentralizationCloseness(closeness, 3));
    ASSERT_TRUE(converter.getNetGraph()->getCentralizationBetweenness(betweenness, false));
    const std::vector<double> criteria[] = {length, degree, std::vector<double>(closeness.begin(), closeness.end()),
                                            std::vector<double>(betweenness.begin(), betweenness.end())};
    for (unsigned char mask : {3, 5, 12, 15}) {
        CartoKernel::CriticMethodWeight weight;
        int count = 0;
        for (int c = 0; c < 4; ++c)
            if ((mask & (1 << c)) != 0) {
                CartoKernel::CriticMethodWeight::Scores scores;
                for (double v : criteria[c])
                    scores.push_back(v);
                weight.addSourceScores(scores, true);
                ++count;
            }
        ASSERT_TRUE(weight.process());
        std::vector<double> importance;
        for (std::size_t i = 0; i < all.size(); ++i)
            importance.push_back(weight.cacImportance(i, static_cast<unsigned char>((1 << count) - 1)));
        EXPECT_EQ(seedOrder(topology, mask), byScore(importance)) << int(mask);
    }
}

TEST(RoadStrokeBuildingTest, CandidatesRankByTheNodeMaskOverTheComputedCriteria)
{
    // West road into a junction with a short straight branch and a long one
    // bent by 40 degrees.
    struct Case {
        unsigned char geoLinkMode;
        unsigned char geoNodeLinkMode;
        // Position of the branch expected to continue the west road.
        int expected;
    };
    // Straightest; longest; length not computed, so every candidate counts
    // 0 and the first of the class wins.
    const Case cases[] = {{1, 0, 1}, {1, 1, 2}, {2, 1, 1}};
    for (const Case& c : cases) {
        RoadNet net;
        TopoArc* west = net.add({{-100, 0}, {0, 0}});
        net.add({{0, 0}, {10, 0}});
        net.add({{0, 0}, polar(0, 0, 60, 40 * kDegree)});
        net.add({{0, 0}, polar(0, 0, 5, 120 * kDegree)});
        const TopoArc* expected = net.topology()->getTopoArcs()[c.expected];
        BuildingPtr building = builderOn(net.topology());
        building->setGeoLinkMode(c.geoLinkMode);
        building->setGeoNodeLinkMode(c.geoNodeLinkMode);
        building->setLinkMode(0);
        ASSERT_TRUE(building->process());
        EXPECT_EQ(strokeOf(building->getStrokeResult(), expected), strokeOf(building->getStrokeResult(), west))
            << int(c.geoLinkMode) << " " << int(c.geoNodeLinkMode);
    }
}

TEST(RoadStrokeBuildingTest, NameLengthSumsItsArcsOfAllLayers)
{
    // Name 7: 10 on layer 0 and 30 on layer 1; name 8: 35.
    RoadNet net;
    net.add({{0, 0}, {10, 0}}, -1, 0, 0, 7);
    net.add({{10, 0}, {40, 0}}, -1, 1, 0, 7);
    net.add({{40, 0}, {75, 0}}, -1, 0, 0, 8);
    Network::TopologyToNetGraph converter;
    std::unique_ptr<TopologyArcFilter> nameIndex;
    DualGraphImportance importance;
    ASSERT_TRUE(importance.build(converter, RoadArcList(), net.topology(), true, DualGraphImportance::kLength,
                                 nameIndex));
    EXPECT_EQ(importance.getKeys(), (std::vector<std::uint64_t>{7, 8}));
    EXPECT_GT(importance.cacImportance(7, 1), importance.cacImportance(8, 1));
    EXPECT_EQ(importance.cacImportance(9, 1), 0.0);
    // A mask of criteria not computed counts nothing.
    EXPECT_EQ(importance.cacImportance(7, DualGraphImportance::kDegree), 0.0);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
