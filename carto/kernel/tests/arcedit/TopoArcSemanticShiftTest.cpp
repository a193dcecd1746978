// The semantic shift of auxiliary arcs: which layers shift, the clean-up of
// shared arcs, and the entity each group of purely auxiliary arcs takes from
// the arcs around it.

#include <CartoKernel/arcedit/TopoArcSemanticShift.h>

#include "arcedit/ArcEditTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ArcEditTest;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::kStepsPlanarArcs;
using Vel::CartoKernel::TopoArcSemanticShift;

typedef std::pair<int, int> Pair;

// Auxiliary lines on negative layers, as the polygon splitting adds them.
TopoArcSemanticShift auxiliaryBelowZero(Topology* topology)
{
    TopoArcSemanticShift shift;
    shift.setTopology(topology);
    shift.setSplitLayerID(-1);
    shift.setComplementary(true);
    return shift;
}

TEST(TopoArcSemanticShiftTest, ShiftRangeFollowsSplitLayerAndComplementaryMode)
{
    struct Case {
        int split;
        bool complementary;
        int layer;
        bool shifted;
    };
    const Case cases[] = {
        {-1, false, 0, true},  {-1, false, 3, true},  {-1, false, -1, false}, {-1, true, -1, true},
        {-1, true, -2, true},  {-1, true, 0, false},  {1, false, 1, false},   {1, false, 2, true},
        {1, true, 1, true},    {1, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("split " + std::to_string(c.split) + (c.complementary ? " complementary" : "") + ", layer " +
                     std::to_string(c.layer));
        TopologyPtr topology = buildTopology({{{{0, 0}, {10, 0}}, 7, c.layer}}, kStepsPlanarArcs);
        TopoArcSemanticShift shift;
        shift.setTopology(topology.get());
        shift.setSplitLayerID(c.split);
        shift.setComplementary(c.complementary);
        shift.setDefaultInfo(4, 40);
        EXPECT_EQ(shift.process(), c.shifted);
        // A lone shifted arc with nothing around it takes the default entity.
        TopoArc* arc = topology->getTopoArc(0);
        EXPECT_EQ(entity(arc), c.shifted ? Pair(4, 40) : Pair(c.layer, 7));
        EXPECT_EQ(shift.getDealArcs().size(), c.shifted ? 1u : 0u);
    }
}

TEST(TopoArcSemanticShiftTest, SharedArcsLoseTheirAuxiliaryPairs)
{
    for (bool withPlain : {false, true}) {
        SCOPED_TRACE(withPlain ? "with an arc sharing only auxiliary features" : "shared arcs only");
        std::vector<LineSpec> lines = {{{{0, 0}, {10, 0}}, 7, 0}, {{{0, 20}, {10, 20}}, 3, -1}};
        if (withPlain)
            lines.push_back({{{0, 40}, {10, 40}}, 5, -1});
        TopologyPtr topology = buildTopology(lines, kStepsPlanarArcs);
        TopoArc* real = arcOf(*topology, 0, 7);
        TopoArc* auxiliary = arcOf(*topology, -1, 3);
        ASSERT_NE(real, nullptr);
        ASSERT_NE(auxiliary, nullptr);
        setCommon(real, {{-1, 3}, {2, 9}, {2, 9}, {-1, 4}, {1, 5}});
        real->getLinkFIDs().push_back(-1);
        real->getLinkFIDs().push_back(12);
        setCommon(auxiliary, {{2, 9}, {1, 5}});
        TopoArc* allAuxiliary = withPlain ? arcOf(*topology, -1, 5) : nullptr;
        if (withPlain)
            setCommon(allAuxiliary, {{-1, 4}});

        TopoArcSemanticShift shift = auxiliaryBelowZero(topology.get());
        shift.setDefaultInfo(8, 80);
        // Without a purely auxiliary arc there is nothing to group: false,
        // but the shared arcs are cleaned all the same.
        EXPECT_EQ(shift.process(), withPlain);

        // A real arc keeps its entity and lists itself among its features,
        // sorted and without repeats; its linked features stay.
        EXPECT_EQ(entity(real), Pair(0, 7));
        EXPECT_EQ(flat(real->getCommonFIDs()), std::vector<int>({0, 7, 1, 5, 2, 9}));
        EXPECT_EQ(flat(real->getLinkFIDs()), std::vector<int>({-1, 12}));
        // An auxiliary arc takes the smallest real pair, which leaves the list.
        EXPECT_EQ(entity(auxiliary), Pair(1, 5));
        EXPECT_EQ(flat(auxiliary->getCommonFIDs()), std::vector<int>({2, 9}));
        if (withPlain) {
            // Nothing real to take: it is treated as purely auxiliary and,
            // touching nothing, gets the default entity.
            EXPECT_EQ(entity(allAuxiliary), Pair(8, 80));
            EXPECT_TRUE(allAuxiliary->getCommonFIDs().empty());
            ASSERT_EQ(shift.getDealArcs().size(), 1u);
            EXPECT_EQ(shift.getDealArcs()[0], allAuxiliary);
        }
    }
}

// A lone auxiliary arc X with A and C at its start node and B at its end:
//   A (0,0)-(10,0) name 5, X (10,0)-(20,0), B (20,0)-(30,0), C (10,0)-(10,10).
// Attributes make C the first choice and B the second, so the name rule
// shows in which one X takes.
TEST(TopoArcSemanticShiftTest, LoneArcPrefersANameThatContinuesOnBothSides)
{
    struct Case {
        const char* what;
        int nameB;
        std::vector<Pair> sharedB;
        std::vector<Pair> sharedC;
        Pair expected;
    };
    const Case cases[] = {
        {"the name of A continues in B", 5, {}, {}, Pair(0, 2)},
        {"no name continues", 7, {}, {}, Pair(0, 3)},
        {"the same name id on another layer does not continue", 7, {{2, 5}}, {}, Pair(0, 3)},
        {"any arc around carrying the name counts, of any layer", 5, {}, {{3, 5}}, Pair(0, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TopologyPtr topology = buildTopology({{{{0, 0}, {10, 0}}, 1, 0, 3, 5},
                                              {{{10, 0}, {20, 0}}, 100, -1},
                                              {{{20, 0}, {30, 0}}, 2, 0, 2, c.nameB},
                                              {{{10, 0}, {10, 10}}, 3, 0, 1, 6}},
                                             kStepsPlanarArcs);
        for (const Pair& p : c.sharedB) {
            arcOf(*topology, 0, 2)->getSharedNameIDs().push_back(p.first);
            arcOf(*topology, 0, 2)->getSharedNameIDs().push_back(p.second);
        }
        for (const Pair& p : c.sharedC) {
            arcOf(*topology, 0, 3)->getSharedNameIDs().push_back(p.first);
            arcOf(*topology, 0, 3)->getSharedNameIDs().push_back(p.second);
        }
        TopoArc* x = arcOf(*topology, -1, 100);
        ASSERT_NE(x, nullptr);
        TopoArcSemanticShift shift = auxiliaryBelowZero(topology.get());
        EXPECT_TRUE(shift.process());
        EXPECT_EQ(entity(x), c.expected);
    }
}

// A chain of three auxiliary arcs between two junctions:
//   left:  A (-10,0)-(0,0) name 5, attribute 4; C (0,0)-(0,10) name 6, attribute 1
//   right: B (30,0)-(40,0) name 5, attribute 3; D (30,0)-(30,-10) name 8, attribute 1
// Name 5 runs on both sides: the chain takes B's entity (the smaller
// attribute of A and B), not that of C or D, whichever end it is walked from.
TEST(TopoArcSemanticShiftTest, ChainBetweenJunctionsTakesOneEntityFromTheContinuingName)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "chain made from the right" : "chain made from the left");
        std::vector<LineSpec> chain = {{{{0, 0}, {10, 1}}, 101, -1},
                                       {{{10, 1}, {20, -1}}, 102, -1},
                                       {{{20, -1}, {30, 0}}, 103, -1}};
        if (reversed)
            chain = {chain[2], chain[1], chain[0]};
        std::vector<LineSpec> lines = chain;
        lines.push_back({{{-10, 0}, {0, 0}}, 1, 0, 4, 5});
        lines.push_back({{{0, 0}, {0, 10}}, 3, 0, 1, 6});
        lines.push_back({{{30, 0}, {40, 0}}, 2, 0, 3, 5});
        lines.push_back({{{30, 0}, {30, -10}}, 4, 0, 1, 8});
        TopologyPtr topology = buildTopology(lines, kStepsPlanarArcs);
        std::vector<TopoArc*> arcs;
        for (int id : {101, 102, 103}) {
            arcs.push_back(arcOf(*topology, -1, id));
            ASSERT_NE(arcs.back(), nullptr);
            arcs.back()->getLinkFIDs().push_back(-1);
            arcs.back()->getLinkFIDs().push_back(id);
        }
        TopoArcSemanticShift shift = auxiliaryBelowZero(topology.get());
        EXPECT_TRUE(shift.process());
        for (TopoArc* arc : arcs) {
            EXPECT_EQ(entity(arc), Pair(0, 2));
            EXPECT_TRUE(arc->getLinkFIDs().empty());
        }
        EXPECT_EQ(shift.getDealArcs().size(), 3u);
    }
}

// A square ring of auxiliary arcs, one corner on a road: no arc of the ring
// ends it, so nothing around decides and the ring takes the default entity.
TEST(TopoArcSemanticShiftTest, ClosedRingTakesTheDefaultEntity)
{
    for (bool customDefault : {false, true}) {
        TopologyPtr topology = buildTopology({{{{0, 0}, {10, 0}}, 11, -1},
                                              {{{10, 0}, {10, 10}}, 12, -1},
                                              {{{10, 10}, {0, 10}}, 13, -1},
                                              {{{0, 10}, {0, 0}}, 14, -1},
                                              {{{0, 0}, {-10, -10}}, 1, 0, 1, 5}},
                                             kStepsPlanarArcs);
        TopoArcSemanticShift shift = auxiliaryBelowZero(topology.get());
        if (customDefault)
            shift.setDefaultInfo(9, 90);
        EXPECT_TRUE(shift.process());
        ASSERT_EQ(shift.getDealArcs().size(), 4u);
        for (TopoArc* arc : shift.getDealArcs())
            EXPECT_EQ(entity(arc), customDefault ? Pair(9, 90) : Pair(-1, -1));
    }
}

// A lone auxiliary arc X (0,0)-(-10,0) at a star of three arcs:
//   R1 (0,0)-(10,0), R2 (0,0)-(0,len2), R3 (0,0)-(0,-20).
TEST(TopoArcSemanticShiftTest, SmallestAttributeThenLayerOfFirstPairThenLongestLine)
{
    struct Case {
        const char* what;
        std::uint64_t attributes[3];
        int layers[3];
        double len2;
        bool r1SharesLayerZero;
        Pair expected;
    };
    const Case cases[] = {
        {"smallest attribute", {3, 1, 2}, {0, 0, 0}, 10, false, Pair(0, 2)},
        {"smaller layer of the first pair, not of the own pair", {1, 1, 1}, {2, 1, 1}, 10, true, Pair(0, 50)},
        {"smaller own layer", {1, 1, 1}, {1, 0, 1}, 10, false, Pair(0, 2)},
        {"longest line", {1, 1, 1}, {0, 0, 0}, 10, false, Pair(0, 3)},
        {"longest line among the smallest layer only", {1, 1, 1}, {0, 0, 1}, 15, false, Pair(0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TopologyPtr topology = buildTopology({{{{0, 0}, {-10, 0}}, 100, -1},
                                              {{{0, 0}, {10, 0}}, 1, c.layers[0], c.attributes[0]},
                                              {{{0, 0}, {0, c.len2}}, 2, c.layers[1], c.attributes[1]},
                                              {{{0, 0}, {0, -20}}, 3, c.layers[2], c.attributes[2]}},
                                             kStepsPlanarArcs);
        if (c.r1SharesLayerZero)
            setCommon(arcOf(*topology, c.layers[0], 1), {{0, 50}});
        TopoArc* x = arcOf(*topology, -1, 100);
        ASSERT_NE(x, nullptr);
        TopoArcSemanticShift shift = auxiliaryBelowZero(topology.get());
        EXPECT_TRUE(shift.process());
        EXPECT_EQ(entity(x), c.expected);
    }
}

TEST(TopoArcSemanticShiftTest, ProcessedArcsListEveryArcOnceGroupByGroupUntilReset)
{
    // Two touching arcs made first, a lone arc made last: lone arcs form
    // their groups first, then the connected groups follow.
    TopologyPtr topology = buildTopology({{{{0, 0}, {10, 0}}, 1, -1},
                                          {{{10, 0}, {20, 0}}, 2, -1},
                                          {{{100, 0}, {110, 0}}, 3, -1}},
                                         kStepsPlanarArcs);
    TopoArc* first = arcOf(*topology, -1, 1);
    TopoArc* second = arcOf(*topology, -1, 2);
    TopoArc* lone = arcOf(*topology, -1, 3);
    ASSERT_TRUE(first != nullptr && second != nullptr && lone != nullptr);
    const std::vector<TopoArc*> expected = {lone, first, second};

    TopoArcSemanticShift shift = auxiliaryBelowZero(topology.get());
    ASSERT_TRUE(shift.process());
    const AlgorithmVectorT<TopoArc*>& dealt = shift.getDealArcs();
    EXPECT_EQ(std::vector<TopoArc*>(dealt.begin(), dealt.end()), expected);

    // With the default entity on layer -1 the arcs are still auxiliary: a
    // second run processes them again and the list grows.
    ASSERT_TRUE(shift.process());
    std::vector<TopoArc*> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(std::vector<TopoArc*>(dealt.begin(), dealt.end()), twice);

    const TopoArcSemanticShift copy(shift);
    EXPECT_EQ(copy.getDealArcs().size(), 6u);
    shift.reset();
    EXPECT_TRUE(shift.getDealArcs().empty());
    EXPECT_EQ(copy.getDealArcs().size(), 6u);
    EXPECT_EQ(shift.getSplitLayerID(), -1);
    EXPECT_TRUE(shift.getComplementary());

    TopoArcSemanticShift unset;
    EXPECT_FALSE(unset.process());

    TopoArcSemanticShift* made = TopoArcSemanticShift::create();
    ASSERT_NE(made, nullptr);
    TopoArcSemanticShift::destroy(made);
    EXPECT_EQ(made, nullptr);
}

TEST(TopoArcSemanticShiftTest, UnsignedCharSettingsChangeNoResult)
{
    std::vector<std::vector<Pair> > results;
    for (unsigned char setting : {0, 200}) {
        TopologyPtr topology = buildTopology({{{{0, 0}, {10, 1}}, 101, -1},
                                              {{{10, 1}, {20, 0}}, 102, -1},
                                              {{{-10, 0}, {0, 0}}, 1, 0, 4, 5},
                                              {{{0, 0}, {0, 10}}, 3, 0, 1, 6},
                                              {{{20, 0}, {30, 0}}, 2, 0, 3, 5},
                                              {{{20, 0}, {20, -10}}, 4, 0, 1, 8},
                                              {{{50, 0}, {60, 0}}, 103, -1}},
                                             kStepsPlanarArcs);
        TopoArcSemanticShift shift = auxiliaryBelowZero(topology.get());
        shift.setMainSkeletonOptimize(setting);
        shift.setFlowShiftStyle(static_cast<unsigned char>(setting / 2));
        EXPECT_TRUE(shift.process());
        std::vector<Pair> result;
        for (TopoArc* arc : topology->getTopoArcs())
            result.push_back(entity(arc));
        for (TopoArc* arc : shift.getDealArcs())
            result.push_back(Pair(-1000, static_cast<int>(arc->getLineString()->getLength() * 1000)));
        results.push_back(result);
    }
    EXPECT_EQ(results[0], results[1]);
}

} // namespace
