// Parallel strokes: the frame, the parallel pairs, the first strokes, the
// joining of strokes and the extension across same-name gaps.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include "ParallelGroup/PolylineStrokeGroup/StrokeWalk.h"
#include "StrokeGroupTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RoadShapeTest::RoadFixture;
using RoadShapeTest::XY;
using StrokeGroupTest::StrokeProbe;
using StrokeGroupTest::allArcs;
using StrokeGroupTest::arcBetween;

// Arc order is part of the value: growth puts the seed first and joining strings the strokes
// together in list order. Tests that compare these vectors with == therefore check the order too;
// sameStrokeArcs is for those where it does not matter.
typedef PolylineStrokeGroup::Stroke StrokeArcs;

// A line of the feature id: arcs of one id stand for one source feature.
TopoArc* strokeFeatureLine(RoadFixture& f, const std::vector<XY>& xys, int id, int name, int layer = 1)
{
    // The caller picks the id, so two lines can be given the same one. That is what the "one
    // feature" case needs: two separate lines that count as one source feature.
    return f.topology()->addLineString(Geometries::GeometryFactory::createLineString(RoadShapeTest::pointsOf(xys)),
                                       true, id, layer, 0, name);
}

// Both vectors are taken by value, so sorting them by address leaves the caller's strokes
// untouched. An arc listed twice on one side and once on the other still makes the result false.
bool sameStrokeArcs(StrokeArcs a, StrokeArcs b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// ---- Frame ------------------------------------------------------------------------------

TEST(PolylineStrokeGroupTest, RefusalsAndTheSplitAtSharpTurns)
{
    // arcsAfter is the number of arcs in the topology after the calls, so a case can show that a
    // refused run has already split the arc.
    struct Case {
        const char* name;
        bool topology;
        bool sources;
        double breakEpsilon;
        double interval;
        std::size_t arcsAfter;
    };
    // The zigzag turns back sharply at (50, 0); nothing runs beside it but
    // its own other leg once split.
    const Case cases[] = {
        {"no topology", false, true, 5, 5, 1},
        {"no source arc", true, false, 5, 5, 1},
        {"split at the interval", true, true, 0, 5, 2},
        {"split at the break tolerance", true, true, 5, 0, 2},
        {"no tolerance at all", true, true, 0, 0, 1},
        // No buffer can be made at a negative distance: nothing is searched.
        {"negative interval", true, true, 1000, -5, 1},
    };
    // Each case builds a new fixture because the split changes the topology itself; a shared one
    // would hand the next case an arc already cut in two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        f.road({{0, 0}, {50, 0}, {0, 30}}, 1);
        f.build();
        StrokeProbe probe;
        if (c.topology)
            probe.setTopology(f.topology());
        if (c.sources)
            probe.setSrsTopoArcs(allArcs(f.topology()));
        probe.setArcBreakEpsilon(c.breakEpsilon);
        probe.setInterValDis(c.interval);
        // Recognition fails even where the split worked. The two legs, (0, 0) to (50, 0) and (50,
        // 0) to (0, 30), meet at the node (50, 0), and arcs that share a node are not paired.
        EXPECT_FALSE(probe.recognize());
        // process() is called after the failed recognition, and its message is expected to name
        // the step that was missing.
        EXPECT_FALSE(probe.process());
        EXPECT_NE(probe.getErrorMessage().find("recognize"), std::string::npos) << probe.getErrorMessage();
        EXPECT_EQ(f.arcCount(), c.arcsAfter);
        EXPECT_TRUE(probe.getParallelArcPairs().empty());
        EXPECT_TRUE(probe.getParallelStrokes().empty());
        EXPECT_TRUE(probe.m_arcLengths.empty());
        // The source list is compared with the topology where both were supplied. After a split it
        // has to hold the two pieces instead of the arc that was cut, so its size goes from 1 to
        // 2.
        if (c.sources && c.topology) {
            EXPECT_EQ(probe.getSrsTopoArcs().size(), c.arcsAfter);
        }
    }
}

// The sources are handed over in reverse, yet the result has to follow creation order: the two
// untouched arcs first, then the two pieces, which were created last.
TEST(PolylineStrokeGroupTest, SplitKeepsTheArcsInCreationOrderThenThePieces)
{
    RoadFixture f;
    TopoArc* first = f.road({{0, 100}, {100, 100}}, 1);
    f.road({{0, 0}, {50, 0}, {0, 30}}, 2);
    TopoArc* last = f.road({{0, 300}, {100, 300}}, 3);
    f.build();
    PolylineStrokeGroup::ArcList given = allArcs(f.topology());
    std::reverse(given.begin(), given.end());
    StrokeProbe probe;
    probe.setTopology(f.topology());
    probe.setSrsTopoArcs(given);
    probe.setInterValDis(5);
    // Nothing pairs here: the straight lines lie 200 apart and far from the zigzag at an interval
    // of 5, and the two pieces share a node. The split still takes place and is what the rest of
    // the test looks at.
    EXPECT_FALSE(probe.recognize());
    const PolylineStrokeGroup::ArcList& after = probe.getSrsTopoArcs();
    // The fatal check on the size protects the indexing of after[0] to after[3] below.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], first);
    EXPECT_EQ(after[1], last);
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_TRUE(f.alive(after[i]));
        EXPECT_EQ(after[i]->getNameID(), 2);
        // The pieces carry higher serials than the arc added last, so ordering by serial puts them
        // at the end of the list.
        EXPECT_GT(after[i]->getSerial(), last->getSerial());
    }
}

// Two parallel lines of name 1 on layer 1 and 2, one of name 2 on layer 3.
struct LayeredPair {
    // Neighbouring lines lie 10 apart and the outer two 20. At the interval of 15 the middle line
    // pairs with both others, while the outer two do not pair with each other. All three thus
    // become parallel arcs.
    RoadFixture f;
    TopoArc* one;
    TopoArc* two;
    TopoArc* three;
    LayeredPair()
    {
        one = f.road({{0, 0}, {100, 0}}, 1, 1);
        two = f.road({{0, 10}, {100, 10}}, 1, 2);
        three = f.road({{0, 20}, {100, 20}}, 2, 3);
        f.build();
    }
    // Tests declare the fixture before the probe, so the arcs outlive the probe that points at
    // them. A test that wants another interval has to set it after this call, which writes 15.
    void load(PolylineStrokeGroup& group)
    {
        group.setTopology(f.topology());
        group.setSrsTopoArcs(allArcs(f.topology()));
        group.setInterValDis(15);
    }
};

TEST(PolylineStrokeGroupTest, BoundaryArcsFollowTheLayers)
{
    // An artificial layer works by exclusion: with layer 2 artificial, the arcs of layers 1 and 3
    // form the boundary. Name layers work by inclusion. In the second case the name layer 3 alone
    // would give {3}, but the expected {1, 3} shows that the artificial layer decides.
    struct Case {
        const char* name;
        std::vector<int> artificial;
        std::vector<int> nameBoundary;
        std::vector<int> boundaryLayers;
    };
    const Case cases[] = {
        {"artificial layer", {2}, {}, {1, 3}},
        {"artificial layer beats the name layers", {2}, {3}, {1, 3}},
        {"name and boundary layers", {}, {1, 3}, {1, 3}},
        {"neither", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayeredPair fixture;
        StrokeProbe probe;
        fixture.load(probe);
        for (int id : c.artificial)
            probe.addArtificialLayerID(id);
        for (int id : c.nameBoundary)
            probe.addNameBoudaryLayerID(id);
        ASSERT_TRUE(probe.recognize());
        std::vector<int> layers;
        for (const TopoArc* arc : probe.getBoundaryArcs())
            layers.push_back(arc->getLayerID());
        // Sorting makes the comparison independent of the order in which the boundary arcs are
        // stored. Repeats are kept, so an extra arc of an expected layer would also show up.
        std::sort(layers.begin(), layers.end());
        EXPECT_EQ(layers, c.boundaryLayers);
        StrokeGroupTest::expectStrokeInvariants(probe);
    }
}

TEST(PolylineStrokeGroupTest, ResetEmptiesTheRunAndKeepsTheParameters)
{
    LayeredPair fixture;
    StrokeProbe probe;
    fixture.load(probe);
    // The value 12 differs from the 15 set by load(), so the check after reset() can tell a kept
    // parameter from another value. It is still wider than the gap of 10, so the lines keep
    // pairing.
    probe.setInterValDis(12);
    probe.addArtificialLayerID(2);
    probe.addNameBoudaryLayerID(3);
    ASSERT_TRUE(probe.recognize());
    EXPECT_FALSE(probe.getBoundaryArcs().empty());
    // A line held for a link that no post-processing took over.
    probe.m_linkArcLines[fixture.one] =
        Geometries::GeometryFactory::createLineString(RoadShapeTest::pointsOf({{0, 0}, {1, 1}}));
    // After this call the lists of one run are gone, including the layer ids, the topology and the
    // source arcs. The interval stays. A further run has to be given its topology, arcs and layers
    // again.
    probe.reset();
    EXPECT_TRUE(probe.m_linkArcLines.empty());
    EXPECT_TRUE(probe.m_artificialLayerIDs.empty());
    EXPECT_TRUE(probe.m_nameBoundaryLayerIDs.empty());
    EXPECT_TRUE(probe.m_topology == nullptr);
    EXPECT_TRUE(probe.getSrsTopoArcs().empty());
    EXPECT_TRUE(probe.getParallelArcPairs().empty());
    EXPECT_TRUE(probe.getParallelStrokes().empty());
    EXPECT_EQ(probe.m_interValDis, 12.0);

    // The next run without the layers registered again has no boundary.
    probe.setTopology(fixture.f.topology());
    // The interval is deliberately not set again: the pairs found below come from the 12 that
    // survived the reset.
    probe.setSrsTopoArcs(allArcs(fixture.f.topology()));
    ASSERT_TRUE(probe.recognize());
    EXPECT_TRUE(probe.getBoundaryArcs().empty());
    EXPECT_FALSE(probe.getParallelArcPairs().empty());

    PolylineStrokeGroup* made = PolylineStrokeGroup::create();
    // destroy() takes the pointer by reference and nulls it, so the second call receives a null
    // pointer and has to accept it.
    PolylineStrokeGroup::destroy(made);
    EXPECT_TRUE(made == nullptr);
    PolylineStrokeGroup::destroy(made);
}

TEST(PolylineStrokeGroupTest, ArcLengths)
{
    LayeredPair fixture;
    StrokeProbe probe;
    fixture.load(probe);
    ASSERT_TRUE(probe.recognize());
    RoadFixture other;
    // This arc is 7 long but belongs to another topology. The expected length of 0 shows that
    // lengths are looked up among the arcs of the run and not measured from the geometry.
    TopoArc* unknown = other.road({{0, 0}, {7, 0}}, 1);
    EXPECT_DOUBLE_EQ(probe.cacArcLength(fixture.one), 100.0);
    EXPECT_DOUBLE_EQ(probe.cacArcLength(unknown), 0.0);
    // Repeated arcs count as often as they are listed and unknown ones add nothing: 100 + 100 + 0
    // = 200. The list overload below follows the same rule, while the set overload needs two
    // different arcs to reach 200.
    EXPECT_DOUBLE_EQ(probe.cacArcsLength(StrokeArcs{fixture.one, fixture.one, unknown}), 200.0);
    PolylineStrokeGroup::ArcList list;
    list.push_back(fixture.two);
    list.push_back(fixture.two);
    EXPECT_DOUBLE_EQ(probe.cacArcsLength(list), 200.0);
    EXPECT_DOUBLE_EQ(probe.cacArcsLength(PolylineStrokeGroup::ArcSet{fixture.one, fixture.two}), 200.0);
    EXPECT_DOUBLE_EQ(probe.cacArcsLength(StrokeArcs{}), 0.0);
    // Name 1 lies on two layers: one entity.
    EXPECT_DOUBLE_EQ(probe.cacNameIDLength(1), 200.0);
    // A name that no arc carries has length 0; it is not an error.
    EXPECT_DOUBLE_EQ(probe.cacNameIDLength(9), 0.0);
}

// ---- Parallel pairs --------------------------------------------------------------------

TEST(PolylineStrokeGroupTest, PairsNeverJoinOneFeatureOrArcsSharingANode)
{
    struct Case {
        const char* name;
        std::function<void(RoadFixture&)> build;
        bool paired;
    };
    const Case cases[] = {
        {"two features 3 apart",
         [](RoadFixture& f) {
             strokeFeatureLine(f, {{0, 0}, {100, 0}}, 1, 1);
             strokeFeatureLine(f, {{0, 3}, {100, 3}}, 2, 1);
         },
         true},
        {"one feature 3 apart",
         [](RoadFixture& f) {
             strokeFeatureLine(f, {{0, 0}, {100, 0}}, 1, 1);
             strokeFeatureLine(f, {{0, 3}, {100, 3}}, 1, 1);
         },
         false},
        {"two lines leaving one node",
         [](RoadFixture& f) {
             strokeFeatureLine(f, {{0, 0}, {100, 0}}, 1, 1);
             strokeFeatureLine(f, {{0, 0}, {100, 5}}, 2, 1);
         },
         false},
        {"the same lines apart",
         [](RoadFixture& f) {
             strokeFeatureLine(f, {{0, 0}, {100, 0}}, 1, 1);
             strokeFeatureLine(f, {{1, 1}, {100, 5}}, 2, 1);
         },
         true},
        {"crossing lines",
         [](RoadFixture& f) {
             strokeFeatureLine(f, {{0, 0}, {100, 0}}, 1, 1);
             strokeFeatureLine(f, {{50, -50}, {50, 50}}, 2, 2);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        c.build(f);
        // This call takes the place of the fixture's build() used by the other tests. It has to
        // come before the arcs are collected for the probe.
        f.topology()->dealNodeArcTopology(Algorithm::kStepRedundantVertices);
        StrokeProbe probe;
        probe.setTopology(f.topology());
        probe.setSrsTopoArcs(allArcs(f.topology()));
        probe.setInterValDis(10);
        EXPECT_EQ(probe.recognize(), c.paired);
        // One parallel relation is stored as two pairs, (a, b) and (b, a), hence 2 and not 1.
        EXPECT_EQ(probe.getParallelArcPairs().size(), c.paired ? 2u : 0u);
        StrokeGroupTest::expectStrokeInvariants(probe);
    }
}

TEST(PolylineStrokeGroupTest, PairsInBothOrdersWithTheirPartners)
{
    RoadFixture f;
    TopoArc* low = f.road({{0, 0}, {100, 0}}, 1);
    TopoArc* middle = f.road({{0, 8}, {100, 8}}, 2);
    TopoArc* high = f.road({{0, 16}, {100, 16}}, 3);
    // The road at y 500 has no neighbour within the interval. It must be missing from the pairs,
    // the partner table and the parallel arcs, which is why the table holds 3 entries for 4 roads.
    f.road({{0, 500}, {100, 500}}, 4);
    f.build();
    StrokeProbe probe;
    probe.setTopology(f.topology());
    probe.setSrsTopoArcs(allArcs(f.topology()));
    probe.setInterValDis(10);
    ASSERT_TRUE(probe.recognize());
    const std::vector<PolylineStrokeGroup::ArcPair> expected = {
        {low, middle}, {middle, low}, {middle, high}, {high, middle}};
    std::vector<PolylineStrokeGroup::ArcPair> sorted = expected;
    // The pairs are expected in order of the first arc's serial, then the second's. Ordering by
    // address instead could change from run to run.
    std::sort(sorted.begin(), sorted.end(), [](const PolylineStrokeGroup::ArcPair& a,
                                               const PolylineStrokeGroup::ArcPair& b) {
        return std::make_pair(a.first->getSerial(), a.second->getSerial()) <
               std::make_pair(b.first->getSerial(), b.second->getSerial());
    });
    EXPECT_EQ(probe.getParallelArcPairs(), sorted);
    const auto& infos = probe.getParallelArcInfos();
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos.at(low), PolylineStrokeGroup::ArcSet({middle}));
    // The middle line at y 8 reaches both neighbours at a distance of 8. The outer lines are 16
    // apart, beyond the interval of 10, so they are not partners of each other: the relation does
    // not pass through the middle line.
    EXPECT_EQ(infos.at(middle), PolylineStrokeGroup::ArcSet({low, high}));
    EXPECT_EQ(infos.at(high), PolylineStrokeGroup::ArcSet({middle}));
    EXPECT_EQ(probe.getParallelArcs(), PolylineStrokeGroup::ArcSet({low, middle, high}));
    // Every parallel arc has a name of its own: one stroke each.
    EXPECT_EQ(probe.getParallelStrokes().size(), 3u);
}

// ---- StrokeArcs growth ---------------------------------------------------------------------

TEST(PolylineStrokeGroupTest, GrowthFollowsStraightContinuations)
{
    // squaredLimit is a squared distance, so 100 allows 10 units. In the first case the offset is
    // about 5, squared 25, and the arc is taken. With the end at (200, 15) it is about 14.8,
    // squared about 220, and growth stops. A limit of 0 switches the test off.
    struct Case {
        const char* name;
        std::vector<XY> chain;
        double squaredLimit;
        std::size_t taken;
    };
    const Case cases[] = {
        // The far end of the shorter arc lies 5 from the longer's chord line.
        {"slight bend taken", {{0, 0}, {100, 0}, {200, 5}}, 100, 2},
        {"sharp bend stops", {{0, 0}, {100, 0}, {150, 50}}, 100, 1},
        {"bend beyond the limit", {{0, 0}, {100, 0}, {200, 15}}, 100, 1},
        {"no limit takes the bend", {{0, 0}, {100, 0}, {150, 50}, {100, 100}}, 0, 3},
        {"both ways from the seed", {{-100, 1}, {0, 0}, {100, 0}, {200, 1}}, 100, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        const std::vector<TopoArc*> chain = f.chain(c.chain, 1);
        f.build();
        PolylineStrokeGroup::ArcSet all(chain.begin(), chain.end());
        PolylineStrokeGroup::ArcSet visited;
        StrokeArcs stroke;
        // The seed is the middle arc in the one case that has a four-point chain and a limit, so
        // that growth has to go both ways. The other cases start at the first arc.
        TopoArc* seed = c.chain.size() == 4 && c.squaredLimit > 0 ? chain[1] : chain[0];
        StrokeWalk::growStroke(seed, stroke, visited, all, all, c.squaredLimit, 0.0);
        EXPECT_EQ(stroke.size(), c.taken);
        ASSERT_FALSE(stroke.empty());
        EXPECT_EQ(stroke.front(), seed);
        // Equal sizes mean that no arc was taken twice and that none was marked as visited without
        // joining the stroke.
        EXPECT_EQ(visited.size(), stroke.size());
    }
}

TEST(PolylineStrokeGroupTest, GrowthLeavesOutAnArcClosingALoop)
{
    // From the seed's end both arcs of the triangle are taken at once; the
    // walk round the triangle reaches the far node of the other first.
    RoadFixture f;
    TopoArc* seed = f.road({{-100, 0}, {0, 0}}, 1);
    TopoArc* up = f.road({{0, 0}, {100, 50}}, 1);
    TopoArc* down = f.road({{0, 0}, {100, -50}}, 1);
    TopoArc* across = f.road({{100, 50}, {100, -50}}, 1);
    f.build();
    PolylineStrokeGroup::ArcSet all{seed, up, down, across};
    PolylineStrokeGroup::ArcSet visited;
    StrokeArcs stroke;
    // With both limits at 0 no bend stops the growth, so the arc left out can be missing only
    // because of the loop. If the walk goes seed, up, across, it arrives at (100, -50), the far
    // node of down, and down would close the triangle.
    StrokeWalk::growStroke(seed, stroke, visited, all, all, 0.0, 0.0);
    ASSERT_EQ(stroke.size(), 3u);
    EXPECT_EQ(stroke[0], seed);
    EXPECT_EQ(std::count(stroke.begin(), stroke.end(), across), 1);
    // Exactly one of the two arcs has to be there; which one depends on the direction of the walk,
    // and the test leaves that open.
    EXPECT_EQ(std::count(stroke.begin(), stroke.end(), up) + std::count(stroke.begin(), stroke.end(), down), 1);
}

// Two carriageways of name 7 run 10 apart; an unnamed track runs beside the
// lower one; the upper bends sharply at its east end.
struct Carriageways {
    // The rows are 10 apart, within the interval of 15 used by the first test on this fixture. The
    // track and its partner lie 10 apart near y -500, far from both rows, so they pair with each
    // other and not with a carriageway.
    RoadFixture f;
    std::vector<TopoArc*> upper;
    std::vector<TopoArc*> lower;
    TopoArc* bend;
    TopoArc* track;
    TopoArc* trackPartner;
    Carriageways()
    {
        upper = f.chain({{0, 10}, {100, 10}, {200, 10}, {300, 10}}, 7);
        lower = f.chain({{0, 0}, {100, 0}, {200, 0}, {300, 0}}, 7);
        bend = f.road({{300, 10}, {300, 110}}, 7);
        // This road runs 10 beside the bend and makes it a parallel arc. Without it the bend could
        // be missing from the upper stroke merely for having no partner, and the test would say
        // nothing about the turn.
        f.road({{310, 0}, {310, 110}}, 8);
        track = f.road({{0, -500}, {300, -500}}, -1);
        trackPartner = f.road({{0, -510}, {300, -510}}, 9);
        f.build();
    }
};

TEST(PolylineStrokeGroupTest, FirstStrokesChainOneNameAndStopAtBends)
{
    Carriageways c;
    StrokeProbe probe;
    probe.setTopology(c.f.topology());
    probe.setSrsTopoArcs(allArcs(c.f.topology()));
    probe.setInterValDis(15);
    ASSERT_TRUE(probe.recognize());
    StrokeGroupTest::expectStrokeInvariants(probe);
    EXPECT_EQ(probe.getParallelArcs().count(c.track), 1u);
    // strokeOf() gives the number of strokes for an arc that is in none. The line before shows
    // that the track is a parallel arc, so it is the missing name that keeps it out.
    EXPECT_EQ(probe.strokeOf(c.track), probe.getParallelStrokes().size()) << "an unnamed arc in a stroke";
    const std::size_t upper = probe.strokeOf(c.upper[0]);
    const std::size_t lower = probe.strokeOf(c.lower[0]);
    // Both indices are checked fatally before they are used on the stroke list, as the "not found"
    // value lies one past its end.
    ASSERT_LT(upper, probe.getParallelStrokes().size());
    ASSERT_LT(lower, probe.getParallelStrokes().size());
    EXPECT_NE(upper, lower);
    EXPECT_TRUE(sameStrokeArcs(probe.getParallelStrokes()[upper], c.upper));
    EXPECT_TRUE(sameStrokeArcs(probe.getParallelStrokes()[lower], c.lower));
    // The bend has the name of the upper row and touches its end at (300, 10), but it leaves at a
    // right angle and must not be chained to it.
    EXPECT_NE(probe.strokeOf(c.bend), upper);
}

TEST(PolylineStrokeGroupTest, FirstStrokesWithoutAnIntervalTakeEverySameNameSpoke)
{
    Carriageways c;
    StrokeProbe probe;
    probe.prepare(c.f.topology());
    // Recognition is not run here, so the parallel arcs that firstLinkArc() starts from are filled
    // in by hand, with every arc of the topology.
    for (TopoArc* arc : allArcs(c.f.topology()))
        probe.m_parallelArcs.insert(arc);
    // An interval of 0 removes the bend limit, so the right-angled arc now joins the upper row.
    // The name still matters: the unnamed track stays out.
    probe.m_interValDis = 0;
    ASSERT_TRUE(probe.firstLinkArc());
    StrokeGroupTest::expectStrokeInvariants(probe);
    StrokeArcs upper = c.upper;
    upper.push_back(c.bend);
    EXPECT_TRUE(sameStrokeArcs(probe.getParallelStrokes()[probe.strokeOf(c.bend)], upper));
    EXPECT_EQ(probe.strokeOf(c.track), probe.getParallelStrokes().size());
}

// ---- Joining strokes --------------------------------------------------------------------

TEST(PolylineStrokeGroupTest, StrokesMeetingStraightBecomeOne)
{
    struct Case {
        const char* name;
        XY bendEnd;
        bool joined;
    };
    // The largest turn that still joins lies between about 29 degrees (55 up over 100 along) and
    // about 39 degrees (80 up over 100). The two roads have different names, so the name is no
    // condition for this kind of link.
    const Case cases[] = {
        {"6 degrees", {200, 10}, true},
        {"29 degrees", {200, 55}, true},
        {"39 degrees", {200, 80}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        TopoArc* a = f.road({{0, 0}, {100, 0}}, 1);
        TopoArc* far = f.road({{0, 900}, {100, 900}}, 3);
        TopoArc* b = f.road({{100, 0}, c.bendEnd}, 2);
        f.build();
        StrokeProbe probe;
        probe.prepare(f.topology());
        // The unrelated stroke stands between the two that meet. A join takes both out of their
        // places and puts the result at the end, with the arcs in list order: {b}, {far}, {a}
        // becomes {far}, {b, a}.
        probe.m_parallelStrokes = {{b}, {far}, {a}};
        ASSERT_TRUE(probe.compressParallel(PolylineStrokeGroup::kLinkPassThrough));
        if (c.joined)
            EXPECT_EQ(probe.m_parallelStrokes, (PolylineStrokeGroup::StrokeList{{far}, {b, a}}));
        else
            EXPECT_EQ(probe.m_parallelStrokes.size(), 3u);
    }
}

TEST(PolylineStrokeGroupTest, StrokeChainsJoinAndBranchingStrokesDoNot)
{
    {
        SCOPED_TRACE("A into B into C");
        RoadFixture f;
        const std::vector<TopoArc*> arcs = f.chain({{0, 0}, {100, 0}, {200, 0}, {300, 0}}, 1);
        f.build();
        StrokeProbe probe;
        probe.prepare(f.topology());
        // The strokes are given out of line order. Joining has to carry on until one is left, and
        // its arcs come out in the order of the list given here, not along the line.
        probe.m_parallelStrokes = {{arcs[2]}, {arcs[0]}, {arcs[1]}};
        probe.compressParallel(PolylineStrokeGroup::kLinkPassThrough);
        EXPECT_EQ(probe.m_parallelStrokes, (PolylineStrokeGroup::StrokeList{{arcs[2], arcs[0], arcs[1]}}));
    }
    for (bool otherBranches : {true, false}) {
        SCOPED_TRACE(otherBranches ? "two branching strokes" : "a branching stroke and a chain");
        RoadFixture f;
        // Three arcs meet at (100, 0), so this stroke has three loose ends. The other stroke meets
        // it straight on at (0, 0) in both rounds; just its number of ends changes.
        const StrokeArcs east = {f.road({{0, 0}, {100, 0}}, 1), f.road({{100, 0}, {150, 50}}, 1),
                             f.road({{100, 0}, {150, -50}}, 1)};
        StrokeArcs west = {f.road({{0, 0}, {-100, 0}}, 2)};
        if (otherBranches) {
            west.push_back(f.road({{-100, 0}, {-150, 50}}, 2));
            west.push_back(f.road({{-100, 0}, {-150, -50}}, 2));
        }
        f.build();
        StrokeProbe probe;
        probe.prepare(f.topology());
        probe.m_parallelStrokes = {east, west};
        probe.compressParallel(PolylineStrokeGroup::kLinkPassThrough | PolylineStrokeGroup::kLinkJunction);
        // Only a stroke with two ends looks for a continuation.
        EXPECT_EQ(probe.m_parallelStrokes.size(), otherBranches ? 2u : 1u);
    }
}

TEST(PolylineStrokeGroupTest, JunctionLinks)
{
    // At the node (0, 0): u comes from the west, p goes on east, q leaves
    // north-east.
    struct Case {
        const char* name;
        int uName;
        int pName;
        int qName;
        double uLength;
        std::uint8_t flags;
        bool linked;
    };
    // A link needs one odd name at the node: u has its own while p and q share theirs. Three
    // different names or a single one give no link. The length of u matters too, 300 being enough
    // and 150 not, and flags 1 lacks the junction bit that 3 contains.
    const Case cases[] = {
        {"odd arc on a long stroke", 2, 1, 1, 300, 3, true},
        {"odd arc on a short stroke", 2, 1, 1, 150, 3, false},
        {"without the junction flag", 2, 1, 1, 300, 1, false},
        {"three names", 2, 1, 3, 300, 3, false},
        {"one name", 1, 1, 1, 300, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        std::vector<XY> west;
        // Steps of 50 are exact in floating point, so the last point is exactly (0, 0) and u meets
        // p and q at one node. A length of 300 gives 6 arcs, 150 gives 3.
        for (double x = -c.uLength; x <= 0.0; x += 50.0)
            west.push_back({x, 0});
        const StrokeArcs u = f.chain(west, c.uName);
        TopoArc* p = f.road({{0, 0}, {100, 0}}, c.pName);
        TopoArc* q = f.road({{0, 0}, {50, 80}}, c.qName);
        f.build();
        StrokeProbe probe;
        probe.prepare(f.topology());
        probe.m_parallelStrokes = {u, {p}, {q}};
        probe.compressParallel(c.flags);
        if (c.linked) {
            // p continues u in a straight line while q turns off by about 58 degrees, so p is the
            // one appended. The joined stroke moves behind q in the list.
            StrokeArcs joined = u;
            joined.push_back(p);
            EXPECT_EQ(probe.m_parallelStrokes, (PolylineStrokeGroup::StrokeList{{q}, joined}));
        } else {
            EXPECT_EQ(probe.m_parallelStrokes.size(), 3u);
        }
    }
}

TEST(PolylineStrokeGroupTest, ChainEnds)
{
    RoadFixture f;
    const std::vector<TopoArc*> open = f.chain({{0, 0}, {100, 0}, {200, 0}}, 1);
    const std::vector<TopoArc*> loop = f.chain({{0, 100}, {100, 100}, {100, 200}, {0, 100}}, 2);
    // The spur touches the middle node of the open chain. That chain still has two ends when
    // tested alone, because just the arcs passed in are counted.
    TopoArc* spur = f.road({{100, 0}, {100, 50}}, 1);
    f.build();
    struct Case {
        const char* name;
        StrokeArcs arcs;
        bool two;
        std::size_t ends;
        std::size_t endArcs;
    };
    // An end is a node touched by one arc of the stroke. A single arc is the end arc at both of
    // its nodes and is listed twice; a loop has no end at all. The result is true for exactly two
    // ends, so both the loop and the branching stroke give false.
    const Case cases[] = {
        {"one arc, listed at both ends", {open[0]}, true, 2, 2},
        {"open chain", open, true, 2, 2},
        {"closed loop", loop, false, 0, 0},
        {"branching", {open[0], open[1], spur}, false, 3, 3},
        {"nothing", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParallelNodeSet ends;
        std::vector<TopoArc*> endArcs;
        EXPECT_EQ(findChainEndArcs(c.arcs, ends, endArcs), c.two);
        EXPECT_EQ(ends.size(), c.ends);
        EXPECT_EQ(endArcs.size(), c.endArcs);
    }
}

// ---- Gaps ------------------------------------------------------------------------------

TEST(PolylineStrokeGroupTest, GapComponentsJoinAtOneEnd)
{
    // The stroke runs from (0, 0) to (100, 0); the gap piece of its name
    // goes on from (100, 0) to its far end.
    struct Case {
        const char* name;
        std::vector<XY> gap;
        double interval;
        double linkLength;
        bool appended;
    };
    // The stroke is 100 long, so a gap piece of 200 is just accepted and one of 201 is not. The
    // interval limits how far the far end may lie from the stroke's line: 15 passes at 20, 25 does
    // not. A link length of -1 sets no limit, and 150 still admits a piece of exactly 150.
    const Case cases[] = {
        {"straight on, 1.5 times the stroke", {{100, 0}, {250, 0}}, 20, -1, true},
        {"twice the stroke", {{100, 0}, {200, 0}, {300, 0}}, 20, -1, true},
        {"more than twice", {{100, 0}, {200, 0}, {301, 0}}, 20, -1, false},
        {"far end 15 off the line", {{100, 0}, {250, 15}}, 20, -1, true},
        {"far end 25 off the line", {{100, 0}, {250, 25}}, 20, -1, false},
        {"within the link length", {{100, 0}, {250, 0}}, 20, 150, true},
        {"beyond the link length", {{100, 0}, {250, 0}}, 20, 149, false},
        {"no interval", {{100, 0}, {250, 0}}, 0, -1, false},
        {"touching both ends", {{100, 0}, {50, 40}, {0, 0}}, 20, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        TopoArc* stroke = f.road({{0, 0}, {100, 0}}, 1);
        const std::vector<TopoArc*> gap = f.chain(c.gap, 1);
        f.build();
        StrokeProbe probe;
        probe.prepare(f.topology());
        probe.m_interValDis = c.interval;
        probe.setLinkLengthEpsilon(c.linkLength);
        probe.m_parallelStrokes = {{stroke}};
        // The step reports success even when no piece was appended; false is the answer when there
        // are no strokes. Whether something was added shows in the arcs alone.
        ASSERT_TRUE(probe.secondLinkArc());
        ASSERT_EQ(probe.m_parallelStrokes.size(), 1u);
        StrokeArcs expected{stroke};
        if (c.appended)
            expected.insert(expected.end(), gap.begin(), gap.end());
        EXPECT_EQ(probe.m_parallelStrokes[0], expected);
    }
}

TEST(PolylineStrokeGroupTest, GapComponentsWithoutALinkNodeAreTakenWhole)
{
    // The stroke's west arc has no name, so its west end is no link node;
    // the long piece bending away from there is taken with no rule.
    RoadFixture f;
    TopoArc* unnamed = f.road({{0, 0}, {-100, 0}}, -1);
    TopoArc* named = f.road({{0, 0}, {100, 0}}, 1);
    // This piece is 700 long beside a stroke of 200, and its far end lies 300 off the line. Either
    // rule of the test above would turn it down, so its arrival in the stroke shows that neither
    // was applied.
    const std::vector<TopoArc*> gap = f.chain({{-100, 0}, {-100, 300}, {-500, 300}}, 1);
    f.build();
    StrokeProbe probe;
    probe.prepare(f.topology());
    probe.m_interValDis = 20;
    probe.m_parallelStrokes = {{unnamed, named}};
    ASSERT_TRUE(probe.secondLinkArc());
    ASSERT_EQ(probe.m_parallelStrokes.size(), 1u);
    EXPECT_TRUE(sameStrokeArcs(probe.m_parallelStrokes[0], {unnamed, named, gap[0], gap[1]}));
}

TEST(PolylineStrokeGroupTest, GapComponentsBridgingTwoStrokes)
{
    // The east stroke starts where the gap piece ends: it may be as long as
    // the longer of the two strokes. Appended to both, it joins them; the
    // strokes are rebuilt in the order of their first arcs.
    struct Case {
        const char* name;
        double gapLength;
        double eastLength;
        double bridgeLength;
        bool joined;
    };
    // Between two strokes the limit is the length of the longer one, not twice the stroke. A
    // bridge of 150 between strokes of 100 fails, although a piece with a free end could be 200. A
    // bridge of 300 passes beside an east stroke of 350, unless the bridge limit is below 300.
    const Case cases[] = {
        {"short bridge", 90, 100, -1, true},
        {"longer than both short strokes", 150, 100, -1, false},
        {"longer than twice the west stroke, shorter than the east", 300, 350, -1, true},
        {"longer than both strokes", 400, 350, -1, false},
        {"beyond the bridge limit", 300, 350, 250, false},
        {"within the bridge limit", 300, 350, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        TopoArc* west = f.road({{0, 0}, {100, 0}}, 1);
        TopoArc* bridge = f.road({{100, 0}, {100 + c.gapLength, 0}}, 1);
        TopoArc* east = f.road({{100 + c.gapLength, 0}, {100 + c.gapLength + c.eastLength, 0}}, 1);
        f.build();
        StrokeProbe probe;
        probe.prepare(f.topology());
        probe.m_interValDis = 20;
        // Bridges have a length limit of their own, separate from the one for pieces that touch a
        // single stroke. Here too -1 means no limit, and a bridge exactly as long as the limit is
        // accepted.
        probe.setLinkLengthEpsilon2(c.bridgeLength);
        // East is listed first although west was created first. The expected lists begin with west
        // even where nothing is joined, so the rebuilt order does not depend on the order given.
        probe.m_parallelStrokes = {{east}, {west}};
        ASSERT_TRUE(probe.secondLinkArc());
        if (c.joined)
            EXPECT_EQ(probe.m_parallelStrokes, (PolylineStrokeGroup::StrokeList{{west, bridge, east}}));
        else
            EXPECT_EQ(probe.m_parallelStrokes, (PolylineStrokeGroup::StrokeList{{west}, {east}}));
    }
}

TEST(PolylineStrokeGroupTest, NoStrokesNothingToExtend)
{
    // The probe has neither topology nor arcs: each of the three steps has to return false on
    // empty input.
    StrokeProbe probe;
    EXPECT_FALSE(probe.secondLinkArc());
    EXPECT_FALSE(probe.firstLinkArc());
    EXPECT_FALSE(probe.buildInitialParallelArcInfo());
}

// ---- Determinism -----------------------------------------------------------------------

// Two rows of named arcs with gaps and bends, built anew for each run.
std::vector<std::tuple<int, double, double> > strokeArcSignature(const TopoArc* arc)
{
    // Name and start point identify an arc across two separately built topologies, where addresses
    // cannot be compared. The one-element vector lets the caller append the partner's signature to
    // describe a pair.
    return {std::make_tuple(arc->getNameID(), arc->getStartNode()->getPoint().getX(),
                            arc->getStartNode()->getPoint().getY())};
}

TEST(PolylineStrokeGroupTest, TwoRunsOverCopiesGiveTheSameStrokes)
{
    typedef std::vector<std::vector<std::tuple<int, double, double> > > Strokes;
    // The results leave through reference parameters because ASSERT_TRUE needs a function
    // returning void. A failure there leaves just this lambda, and the test goes on after the
    // call.
    auto run = [](Strokes& pairs, Strokes& strokes) {
        RoadFixture f;
        // The rows lie 12 apart at an interval of 15 and neighbours have different names. The
        // small sideways steps keep the rows from being perfectly straight, and each ends in a
        // branch that turns away.
        for (int row = 0; row < 4; ++row) {
            const double y = row * 12.0;
            f.chain({{0, y}, {80, y + 1}, {160, y}, {240, y + 2}, {330, y}}, row % 2);
            f.road({{330, y}, {400, y + 60}}, row % 2);
        }
        f.road({{0, 100}, {400, 100}}, 5);
        f.build();
        StrokeProbe probe;
        probe.setTopology(f.topology());
        probe.setSrsTopoArcs(allArcs(f.topology()));
        probe.setInterValDis(15);
        ASSERT_TRUE(probe.recognize());
        StrokeGroupTest::expectStrokeInvariants(probe);
        for (const auto& pair : probe.getParallelArcPairs()) {
            auto s = strokeArcSignature(pair.first);
            s.push_back(strokeArcSignature(pair.second).front());
            pairs.push_back(s);
        }
        for (const StrokeArcs& stroke : probe.getParallelStrokes()) {
            strokes.emplace_back();
            // Arcs are recorded in stroke order, so the two runs have to agree on the order inside
            // each stroke as well as on its members.
            for (const TopoArc* arc : stroke)
                strokes.back().push_back(strokeArcSignature(arc).front());
        }
    };
    Strokes pairs1, strokes1, pairs2, strokes2;
    run(pairs1, strokes1);
    run(pairs2, strokes2);
    // Two empty results would also be equal. These checks make sure that the first run found
    // something before the comparison is relied on.
    EXPECT_FALSE(pairs1.empty());
    EXPECT_FALSE(strokes1.empty());
    EXPECT_EQ(pairs1, pairs2);
    EXPECT_EQ(strokes1, strokes2);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
