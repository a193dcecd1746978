// Road network thinning by layer and length, by similarity and by stroke
// weight on small street grids, lenses and islands.

#include <CartoKernel/network/RoadNetworkSimplifier.h>

#include "network/RoadNetworkTestSupport.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ArcEditTest;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::CartoKernel::RoadNetworkSimplifier;

// Streets along every x from ys.front() to ys.back() and along every y
// from xs.front() to xs.back(), one feature a street (or one feature for
// the whole grid), all of the layer.
std::vector<LineSpec> grid(const std::vector<double>& xs, const std::vector<double>& ys, int layer,
                           bool oneFeature, int firstId = 0)
{
    std::vector<LineSpec> lines;
    int id = firstId;
    for (double x : xs)
        lines.push_back(LineSpec{{{x, ys.front()}, {x, ys.back()}}, oneFeature ? firstId : id++, layer});
    for (double y : ys)
        lines.push_back(LineSpec{{{xs.front(), y}, {xs.back(), y}}, oneFeature ? firstId : id++, layer});
    return lines;
}

double lengthOf(const TopoArc* arc) { return arc->getLineString()->getLength(); }

std::set<TopoArc*> arcSet(Topology& topology)
{
    const std::vector<TopoArc*> arcs = liveArcs(topology);
    return std::set<TopoArc*>(arcs.begin(), arcs.end());
}

std::vector<TopoArc*> removedAmong(const std::set<TopoArc*>& before, Topology& topology)
{
    const std::set<TopoArc*> after = arcSet(topology);
    std::vector<TopoArc*> gone;
    for (TopoArc* arc : before)
        if (after.count(arc) == 0)
            gone.push_back(arc);
    return gone;
}

// Blocks of 100, 150, 200 and 300: the smallest mesh is x 0..10, y 0..10.
const std::vector<double> kXs = {0, 10, 25};
const std::vector<double> kYs = {0, 10, 30};

TEST(RoadNetworkSimplifier, AreaLimitDecidesBetweenMeshAndArcPhase)
{
    struct Case {
        const char* name;
        bool percent;
        double areaLimit;
        double removedLength;
    };
    // Meshes close through a shortest side (10); the arc phase walks its
    // ordered list from the longest arc (20).
    const std::vector<Case> cases = {
        {"count, meshes", false, 1e9, 10}, {"count, zero", false, 0, 20}, {"count, negative", false, -5, 20},
        {"percent, meshes", true, 1e9, 10}, {"percent, zero", true, 0, 20}, {"percent, negative", true, -5, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(grid(kXs, kYs, 0, false), kStepsWithFaces);
        ASSERT_EQ(topology->getTopoArcsSize(), 12u);
        ASSERT_EQ(topology->getNetPolygonsSize(), 4u);
        const std::set<TopoArc*> before = arcSet(*topology);
        std::vector<double> lengths;
        for (TopoArc* arc : before)
            lengths.push_back(lengthOf(arc));
        if (c.percent)
            RoadNetworkSimplifier::simplifyByPercent(*topology, 0.05, {}, c.areaLimit, 1e9, false);
        else
            RoadNetworkSimplifier::simplifyByCount(*topology, 1, {}, c.areaLimit, 1e9, false);
        ASSERT_EQ(topology->getTopoArcsSize(), 11u);
        // Only a removed arc can be dangling in the before set; find it by
        // the one length missing.
        std::multiset<double> left;
        for (TopoArc* arc : liveArcs(*topology))
            left.insert(lengthOf(arc));
        std::multiset<double> all(lengths.begin(), lengths.end());
        for (double l : left)
            all.erase(all.find(l));
        ASSERT_EQ(all.size(), 1u);
        EXPECT_DOUBLE_EQ(*all.begin(), c.removedLength);
        expectFacesConsistent(*topology);
    }
}

TEST(RoadNetworkSimplifier, ProtectedChoiceLeavesTheMeshOpen)
{
    // The smallest mesh's west side is its only arc of layer 1 and so its
    // candidate; layer 1 is protected.
    std::vector<LineSpec> lines = grid({10, 25}, kYs, 0, false);
    lines.push_back(LineSpec{{{0, 10}, {0, 30}}, 50, 0});
    lines.push_back(LineSpec{{{0, 0}, {0, 10}}, 51, 1});
    for (LineSpec& line : lines)
        if (line.points.front().y == line.points.back().y)
            line.points.front().x = 0;
    TopologyPtr topology = buildTopology(lines, kStepsWithFaces);
    ASSERT_EQ(topology->getNetPolygonsSize(), 4u);
    TopoArc* guarded = arcOf(*topology, 1, 51);
    ASSERT_NE(guarded, nullptr);
    const std::set<TopoArc*> before = arcSet(*topology);

    RoadNetworkSimplifier::simplifyByCount(*topology, 1, {1}, 1e9, 1e9, false);
    const std::vector<TopoArc*> gone = removedAmong(before, *topology);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(arcOf(*topology, 1, 51), guarded);
    // The next smaller mesh (x 10..25, y 0..10) lost one of its short sides.
    EXPECT_TRUE(arcBetween(*topology, {10, 0}, {10, 10}) == nullptr ||
                arcBetween(*topology, {25, 0}, {25, 10}) == nullptr);
    expectFacesConsistent(*topology);
}

// Every deletion counts 1 without merging, the arcs merging absorbs
// besides with it; with every layer protected no arc is countable.
TEST(RoadNetworkSimplifier, RemovedArcCount)
{
    struct Case {
        const char* name;
        std::function<void(Topology&)> run;
        std::size_t removed;
    };
    const std::vector<Case> cases = {
        {"count 3", [](Topology& t) { RoadNetworkSimplifier::simplifyByCount(t, 3, {}, 1e9, 1e9, false); }, 3},
        {"count 3, arcs only",
         [](Topology& t) { RoadNetworkSimplifier::simplifyByCount(t, 3, {}, 0, 1e9, false); }, 3},
        {"count 20", [](Topology& t) { RoadNetworkSimplifier::simplifyByCount(t, 20, {}, 1e9, 1e9, false); }, 20},
        {"percent 0.25",
         [](Topology& t) { RoadNetworkSimplifier::simplifyByPercent(t, 0.25, {}, 1e9, 1e9, false); }, 7},
        {"percent, all protected",
         [](Topology& t) { RoadNetworkSimplifier::simplifyByPercent(t, 0.5, {0, 7}, 1e9, 1e9, false); }, 0},
        {"count, all protected",
         [](Topology& t) { RoadNetworkSimplifier::simplifyByCount(t, 5, {0}, 1e9, 1e9, false); }, 0},
        {"count, all too long",
         [](Topology& t) { RoadNetworkSimplifier::simplifyByCount(t, 5, {}, 1e9, 10, false); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One feature: arcs join wherever a deletion leaves a pseudo node.
        TopologyPtr topology = buildTopology(grid({0, 10, 20, 30, 40}, {0, 10, 20, 30}, 0, true), kStepsWithFaces);
        const std::size_t arcs = topology->getTopoArcsSize();
        ASSERT_EQ(arcs, 27u);
        c.run(*topology);
        EXPECT_EQ(arcs - topology->getTopoArcsSize(), c.removed);
        expectFacesConsistent(*topology);
    }

    // With merging, the joined arcs count too: more arcs leave than meshes
    // are closed, and the count stops once it reaches 3.
    TopologyPtr merged = buildTopology(grid({0, 10, 20, 30, 40}, {0, 10, 20, 30}, 0, true), kStepsWithFaces);
    RoadNetworkSimplifier::simplifyByCount(*merged, 3, {}, 1e9, 1e9, true);
    const std::size_t lost = 27u - merged->getTopoArcsSize();
    EXPECT_GE(lost, 3u);
    EXPECT_LT(merged->getNetPolygonsSize(), 12u);
    EXPECT_GT(merged->getNetPolygonsSize(), 12u - lost);
    expectFacesConsistent(*merged);
}

TEST(RoadNetworkSimplifier, WithoutFacesNothingChanges)
{
    // A tree: no mesh even after building the faces.
    const std::vector<LineSpec> tree = {
        {{{0, 0}, {10, 0}}, 1, 0}, {{{10, 0}, {20, 0}}, 2, 0}, {{{10, 0}, {10, 10}}, 3, 0},
        {{{20, 0}, {25, 5}}, 4, 0}, {{{20, 0}, {25, -5}}, 5, 0},
    };
    const std::vector<std::function<void(Topology&)> > runs = {
        [](Topology& t) { RoadNetworkSimplifier::simplifyByCount(t, 2, {}, 0, 1e9, false); },
        [](Topology& t) { RoadNetworkSimplifier::simplifyByPercent(t, 0.5, {}, 0, 1e9, true); },
        [](Topology& t) { RoadNetworkSimplifier::simplifyByTopoSimilar(t, {}, 1e9, 1e9, false); },
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        TopologyPtr topology = buildTopology(tree, Vel::Algorithm::kStepsArcs);
        const std::set<TopoArc*> before = arcSet(*topology);
        runs[i](*topology);
        EXPECT_EQ(arcSet(*topology), before);
        EXPECT_EQ(topology->getNetPolygonsSize(), 0u);
    }
}

// A square island of two arcs (one protected) inside the north-east mesh
// of a grid.
std::vector<LineSpec> gridWithIsland()
{
    std::vector<LineSpec> lines = grid(kXs, kYs, 0, false);
    lines.push_back(LineSpec{{{14, 14}, {20, 14}, {20, 20}}, 60, 0});
    lines.push_back(LineSpec{{{20, 20}, {14, 20}, {14, 14}}, 61, 1});
    return lines;
}

TEST(RoadNetworkSimplifier, SimilarityWithLengthLimitZero)
{
    TopologyPtr topology = buildTopology(gridWithIsland(), kStepsWithFaces);
    // The outline of the grid is an island too.
    ASSERT_EQ(topology->getIslandPolygonsSize(), 2u);
    ASSERT_EQ(topology->getNetPolygonsSize(), 5u);
    const std::set<TopoArc*> before = arcSet(*topology);
    TopoArc* open = arcOf(*topology, 0, 60);
    ASSERT_NE(open, nullptr);

    RoadNetworkSimplifier::simplifyByTopoSimilar(*topology, {1}, 1e9, 0, false);
    // Every ordinary mesh was measured (each arc taken out and put back)
    // and kept; the island interior lost its unprotected arc.
    const std::vector<TopoArc*> gone = removedAmong(before, *topology);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0], open);
    EXPECT_NE(arcOf(*topology, 1, 61), nullptr);
    EXPECT_EQ(topology->getNetPolygonsSize(), 4u);
    EXPECT_EQ(topology->getIslandPolygonsSize(), 1u);
    expectFacesConsistent(*topology);
}

// A ring inside the island's interior: deleting the ring's arcs replaces
// the island interior around it, which still waits in the queue. The
// meshes waiting are then closed without touching a released polygon; this
// is what the sanitizer build watches.
TEST(RoadNetworkSimplifier, IslandDeletionKeepsTheQueueCurrent)
{
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge);
        std::vector<LineSpec> lines = gridWithIsland();
        lines.push_back(LineSpec{{{16, 16}, {18, 16}, {18, 18}}, 62, 0});
        lines.push_back(LineSpec{{{18, 18}, {16, 18}, {16, 16}}, 63, 0});
        TopologyPtr topology = buildTopology(lines, kStepsWithFaces);
        ASSERT_EQ(topology->getNetPolygonsSize(), 6u);
        RoadNetworkSimplifier::simplifyByTopoSimilar(*topology, {}, 1e9, 1e9, merge);
        for (int id : {60, 62, 63})
            EXPECT_TRUE(arcsOf(*topology, 0, id).empty()) << id;
        EXPECT_TRUE(arcsOf(*topology, 1, 61).empty());
        EXPECT_LT(topology->getNetPolygonsSize(), 4u);
        expectFacesConsistent(*topology);
    }
}

TEST(RoadNetworkSimplifier, EqualSimilarityFallsToShapeRatio)
{
    // A row of three meshes; the middle one (area 100) is the smallest and
    // the only one under the area limit. Its west and east sides are alike
    // in counts and so in similarity; the east side is measured first, the
    // wide west neighbour gives the west side the greater shape ratio.
    const std::vector<LineSpec> lines = grid({0, 20, 30, 42}, {0, 10}, 0, false);
    TopologyPtr topology = buildTopology(lines, kStepsWithFaces);
    ASSERT_EQ(topology->getNetPolygonsSize(), 3u);
    TopoArc* west = arcBetween(*topology, {20, 0}, {20, 10});
    TopoArc* east = arcBetween(*topology, {30, 0}, {30, 10});
    ASSERT_TRUE(west != nullptr && east != nullptr);
    EXPECT_NEAR(RoadNetworkSimplifier::cacShapeRatio(west), 1.5 / (20.0 / 30.0), 1e-12);
    EXPECT_GT(RoadNetworkSimplifier::cacShapeRatio(west), RoadNetworkSimplifier::cacShapeRatio(east));

    RoadNetworkSimplifier::simplifyByTopoSimilar(*topology, {}, 110, 1e9, false);
    EXPECT_EQ(arcBetween(*topology, {20, 0}, {20, 10}), nullptr);
    EXPECT_NE(arcBetween(*topology, {30, 0}, {30, 10}), nullptr);
    EXPECT_EQ(topology->getNetPolygonsSize(), 2u);
    expectFacesConsistent(*topology);
}

TEST(RoadNetworkSimplifier, StrokeFollowsSmallTurnsOfItsLayer)
{
    struct Case {
        double turn;
        int nextLayer;
        std::size_t strokeSize;
        int type;
    };
    const std::vector<Case> cases = {
        {0.5, 0, 2, RoadNetworkSimplifier::kStrokeOneSide},
        {-0.5, 0, 2, RoadNetworkSimplifier::kStrokeOneSide},
        {0.7, 0, 1, RoadNetworkSimplifier::kStrokeAlone},
        {-0.7, 0, 1, RoadNetworkSimplifier::kStrokeAlone},
        {0.0, 1, 1, RoadNetworkSimplifier::kStrokeAlone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        const std::vector<LineSpec> lines = {
            {{{0, 0}, {10, 0}}, 1, 0},
            {{{10, 0}, {10 + 10 * std::cos(c.turn), 10 * std::sin(c.turn)}}, 2, c.nextLayer},
        };
        TopologyPtr topology = buildTopology(lines, Vel::Algorithm::kStepsArcs);
        TopoArc* first = arcOf(*topology, 0, 1);
        ASSERT_NE(first, nullptr);
        std::vector<TopoArc*> stroke;
        int type = -1;
        const double weight = RoadNetworkSimplifier::cacStrokeWeight(first, 0.6, type, &stroke);
        EXPECT_EQ(stroke.size(), c.strokeSize);
        EXPECT_EQ(type, c.type);
        EXPECT_NEAR(weight, 10.0 * static_cast<double>(c.strokeSize), 1e-9);
    }

    // Continued on both sides: straight through, or bent back on itself.
    struct Both {
        std::vector<XY> before;
        int type;
    };
    const std::vector<Both> both = {
        {{{-10, 0}, {0, 0}}, RoadNetworkSimplifier::kStrokeThrough},
        {{{-10, 10 * std::tan(0.5)}, {0, 0}}, RoadNetworkSimplifier::kStrokeThrough},
    };
    for (const Both& b : both) {
        const std::vector<LineSpec> lines = {
            {b.before, 1, 0}, {{{0, 0}, {10, 0}}, 2, 0}, {{{10, 0}, {20, 0}}, 3, 0}};
        TopologyPtr topology = buildTopology(lines, Vel::Algorithm::kStepsArcs);
        int type = -1;
        std::vector<TopoArc*> stroke;
        RoadNetworkSimplifier::cacStrokeWeight(arcOf(*topology, 0, 2), 0.6, type, &stroke);
        EXPECT_EQ(stroke.size(), 3u);
        EXPECT_EQ(type, b.type);
    }
}

// A lens of two arcs of one layer between two nodes, with straight
// continuations of the chord on both sides: the chord (listed first)
// continues through (type 3), the bow (second) does not (type 0).
TEST(RoadNetworkSimplifier, TwoArcMeshLosesTheArcThatContinuesLess)
{
    const std::vector<LineSpec> lines = {
        {{{-10, 0}, {0, 0}}, 1, 0}, {{{0, 0}, {10, 0}}, 2, 0}, {{{0, 0}, {5, -5}, {10, 0}}, 3, 0},
        {{{10, 0}, {20, 0}}, 4, 0},
    };
    struct Case {
        double meshLength;
        bool bowGoes;
        bool chordGoes;
    };
    // The bow is 14.14 long and goes when 4 m reaches that; otherwise the
    // chord (10) goes when 4 m reaches 10.
    for (const Case& c : {Case{4.0, true, false}, Case{3.6, true, false}, Case{3.5, false, true},
                          Case{2.0, false, false}}) {
        SCOPED_TRACE(c.meshLength);
        TopologyPtr topology = buildTopology(lines, kStepsWithFaces);
        ASSERT_EQ(topology->getNetPolygonsSize(), 1u);
        ASSERT_EQ(topology->getNetPolygon(0)->getArcsSize(), 2u);
        ASSERT_EQ(topology->getNetPolygon(0)->getTopoArcs()[1]->getID(), 3);
        AlgorithmVectorT<int> flags;
        flags.push_back(1);
        AlgorithmVectorT<double> values;
        for (double v : {0.0, 0.0, c.meshLength})
            values.push_back(v);
        AlgorithmVectorT<char> switches;
        for (char s : {0, 0, 1})
            switches.push_back(s);
        RoadNetworkSimplifier::simplifyNew(*topology, flags, values, switches, {}, {}, {}, 1e9, false);
        EXPECT_EQ(arcOf(*topology, 0, 3) == nullptr, c.bowGoes);
        EXPECT_EQ(arcOf(*topology, 0, 2) == nullptr, c.chordGoes);
        expectFacesConsistent(*topology);
    }
}

template <class T> AlgorithmVectorT<T> vectorOf(const std::vector<T>& values)
{
    AlgorithmVectorT<T> out;
    for (const T& v : values)
        out.push_back(v);
    return out;
}

// The grid of four meshes with a short dead end of feature 40 at a corner.
TEST(RoadNetworkSimplifier, StrokeThinningPreconditionsAndRegions)
{
    struct Case {
        const char* name;
        std::vector<int> flags;
        std::vector<double> values;
        std::vector<char> switches;
        std::vector<std::vector<int> > regionFIDs;
        std::vector<double> regionValues;
        std::vector<char> regionSwitches;
        bool changes;
    };
    const std::vector<Case> cases = {
        {"thinned", {1}, {5, 5, 1000}, {1, 1, 1}, {}, {}, {}, true},
        {"layer without flag", {}, {5, 5, 1000}, {1, 1, 1}, {}, {}, {}, false},
        {"meshes without thinned layer", {0}, {5, 5, 1000}, {0, 0, 1}, {}, {}, {}, false},
        {"short values", {1}, {5, 5}, {1, 1, 1}, {}, {}, {}, false},
        {"region of every feature", {1}, {0, 0, 0}, {0, 0, 0}, {{0, 1, 2, 3, 4, 5, 40}}, {5, 5, 1000}, {1, 1, 1},
         true},
        {"region of no feature, meshes only", {1}, {0, 0, 0}, {0, 0, 0}, {{999}}, {5, 5, 1000}, {0, 0, 1}, false},
        {"two regions, one triple", {1}, {0, 0, 0}, {0, 0, 0}, {{1}, {2}}, {5, 5, 1000}, {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LineSpec> lines = grid(kXs, kYs, 0, false);
        lines.push_back(LineSpec{{{25, 30}, {27, 32}}, 40, 0});
        TopologyPtr topology = buildTopology(lines, kStepsWithFaces);
        const std::set<TopoArc*> before = arcSet(*topology);
        AlgorithmVectorT<AlgorithmVectorT<int> > regionFIDs;
        for (const std::vector<int>& list : c.regionFIDs)
            regionFIDs.push_back(vectorOf(list));
        RoadNetworkSimplifier::simplifyNew(*topology, vectorOf(c.flags), vectorOf(c.values), vectorOf(c.switches),
                                           regionFIDs, vectorOf(c.regionValues), vectorOf(c.regionSwitches), 1e9,
                                           true);
        EXPECT_EQ(arcSet(*topology) != before, c.changes);
        if (c.changes) {
            EXPECT_LT(topology->getNetPolygonsSize(), 4u);
        }
        // The region pass spares the stub by its angle at the corner.
        if (c.changes && c.regionValues.empty()) {
            EXPECT_TRUE(arcsOf(*topology, 0, 40).empty());
        }
        expectFacesConsistent(*topology);
    }
}

} // namespace
