// River system simplifier: reaches and lake links, orientation from
// outlets, relations and depth degrees, river trees with their numbering,
// and rebuilding and pruning of structured reaches.

#include "river/RiverTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace RiverTest;
using Vel::CartoKernel::LakeReach;
using Vel::Geometries::Point;

// ---- Reaches, structured reaches and lake links -------------------------------------------------

TEST(RiverSystemModel, LinesWithoutAnArcAreIgnored)
{
    const Coords onePoint = {{1, 1}};
    for (bool disorder : {false, true})
        for (bool null : {true, false}) {
            RiverSystemSimplifier rivers;
            Vel::Geometries::LineString* line = null ? nullptr : makeLine(onePoint);
            if (disorder)
                rivers.addDisorderReach(line, true, "x", 1, 0);
            else
                rivers.addReach(line, true, "x", 1);
            EXPECT_TRUE(rivers.getReaches().empty() && rivers.getDisorderReaches().empty())
                << "disorder " << disorder << " null " << null;
            // The whole export flow runs on what is left.
            addDisorderReaches(rivers, {{{{0, 0}, {0, -10}}, "r", 2}});
            rivers.orderReaches(Point(0, -10), 0.5);
            rivers.structureOut();
            EXPECT_EQ(writtenRows(rivers), std::vector<Row>({Row(2, 1, -1, -1)}));
        }
}

TEST(RiverSystemModel, StructuredReachesKeepOrCopyTheLine)
{
    RiverSystemSimplifier rivers;
    Vel::Geometries::LineString* taken = makeLine({{0, 0}, {1, 0}});
    OwnedLine copied(makeLine({{0, 0}, {2, 0}}));
    rivers.addStructuredReach(taken, properties(1, 1, -1, -1), true);
    rivers.addStructuredReach(copied.get(), properties(2, 1, -1, -1), false);
    copied->getPoint(1).setX(9.0);
    ASSERT_EQ(rivers.getStructuredReachCount(), 2u);
    EXPECT_EQ(rivers.getStructuredReach(0).line, taken);
    EXPECT_NE(rivers.getStructuredReach(1).line, copied.get());
    EXPECT_EQ(rivers.getStructuredReach(1).line->getPoint(1).getX(), 2.0);

    {
        RiverSystemSimplifier::StructuredReach copy = rivers.getStructuredReach(0);
        copy.properties.reachIds.assign({7, 8, 9});
    }
    EXPECT_EQ(rivers.getStructuredReach(0).properties.reachIds, std::vector<int>({1}));
}

TEST(RiverSystemModel, LakeInformationAtBothEndsMakesOneLakeReach)
{
    RiverSystemSimplifier rivers;
    addReaches(rivers, {{{{0, 10}, {0, 0}}, "a", 1}, {{{0, 0}, {0, -10}}, "b", 2}});
    rivers.buildReachesRelation();
    Reach* upper = reachById(rivers, 1);
    Reach* lower = reachById(rivers, 2);

    rivers.addReachConnectLakeInfo(Point(50, 50), 3); // no node there
    EXPECT_TRUE(rivers.getLakeReaches().empty());
    EXPECT_EQ(rivers.getReaches(), std::vector<Reach*>({upper, lower}));

    rivers.addReachConnectLakeInfo(Point(0, 10), 4);
    rivers.addReachConnectLakeInfo(Point(0, 10), 4);
    ASSERT_EQ(rivers.getLakeReaches().size(), 1u);
    const Reach* lake = rivers.getLakeReaches().front();
    EXPECT_EQ(rivers.getReaches(), std::vector<Reach*>({const_cast<Reach*>(lake), lower}));
    EXPECT_EQ(lower->upReaches, std::vector<Reach*>({const_cast<Reach*>(lake)}));
    rivers.addReachConnectLakeInfo(Point(0, -10), 5);
    ASSERT_EQ(rivers.getLakeReaches().size(), 2u);
    const LakeReach* first = dynamic_cast<const LakeReach*>(lake);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->startConnectLake);
    EXPECT_EQ(first->startLakeId, 4);
    EXPECT_FALSE(first->endConnectLake);

    RiverSystemSimplifier both;
    addReaches(both, {{{{0, 10}, {0, 0}}, "a", 1}});
    both.buildReachesRelation();
    both.addReachConnectLakeInfo(Point(0, 10), 4);
    both.addReachConnectLakeInfo(Point(0, 0), 6);
    ASSERT_EQ(both.getLakeReaches().size(), 1u);
    ASSERT_EQ(both.getReaches().size(), 1u);
    const LakeReach* one = dynamic_cast<const LakeReach*>(both.getReaches().front());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one, both.getLakeReaches().front());
    EXPECT_TRUE(one->startConnectLake && one->endConnectLake);
    EXPECT_EQ(one->startLakeId, 4);
    EXPECT_EQ(one->endLakeId, 6);
    EXPECT_EQ(one->arc->getID(), 1);
}

TEST(RiverSystemModel, ReachEndingOnALakeIsNoOutlet)
{
    for (bool lake : {false, true}) {
        RiverSystemSimplifier rivers;
        addReaches(rivers, {{{{0, 0}, {0, -10}}, "a", 1}});
        rivers.buildReachesRelation();
        if (lake)
            rivers.addReachConnectLakeInfo(Point(0, -10), 2);
        rivers.calculateDepthDegree();
        rivers.findOutletReach();
        EXPECT_EQ(rivers.getOutletReaches().size(), lake ? 0u : 1u);
    }
}

// ---- Orientation, relations and depth degrees ---------------------------------------------------------

TEST(RiverSystemOrientation, OutletPointMatchesAReachEndStrictlyWithinTheTolerance)
{
    struct Case {
        Point outlet;
        double tolerance;
        bool found;
        std::uint64_t reversed;
    } cases[] = {
        {Point(0.5, 0), 0.6, true, 1}, // both ends within: the start is tested first
        {Point(1, 0), 0.5, true, 0},
        {Point(0, 0.25), 0.5, true, 1},
        {Point(2, 0), 1.0, false, 0}, // exactly at the tolerance
        {Point(-1, 0), 1.0, false, 0},
    };
    for (const Case& c : cases) {
        RiverSystemSimplifier rivers;
        addDisorderReaches(rivers, {{{{0, 0}, {1, 0}}, "a", 1}});
        const Reach* outlet = rivers.orderReaches(c.outlet, c.tolerance);
        EXPECT_EQ(outlet != nullptr, c.found) << c.outlet.getX() << " " << c.tolerance;
        if (outlet != nullptr) {
            EXPECT_EQ(outlet->arc->getAttribute(), c.reversed) << c.outlet.getX();
        }
    }
}

TEST(RiverSystemOrientation, ReachesUpstreamOfTheOutletAreMarked)
{
    // The outlet reach runs (0, 0) to (10, 0) and drains at (10, 0).
    struct Case {
        Coords other;
        std::uint64_t mark;
    } cases[] = {
        {{{0, 0}, {5, 3}, {10, 0}}, 0},   // braid digitised the same way
        {{{10, 0}, {5, 3}, {0, 0}}, 1},   // braid digitised against it
        {{{0, 0}, {-10, 0}}, 1},          // starts at the upstream node
        {{{-10, 0}, {0, 0}}, 0},          // ends there
        {{{-10, 5}, {-5, 5}, {0, 0}}, 0}, // ends there, bent
    };
    for (const Case& c : cases) {
        RiverSystemSimplifier rivers;
        addDisorderReaches(rivers, {{{{0, 0}, {10, 0}}, "o", 1}, {c.other, "x", 2}});
        rivers.orderReaches(outlets(Point(10, 0)), 0.5);
        const std::vector<Reach*>& reaches = rivers.getDisorderReaches();
        EXPECT_EQ(reaches[0]->arc->getAttribute(), 0u);
        EXPECT_EQ(reaches[1]->arc->getAttribute(), c.mark) << c.other.front().first << " " << c.other.front().second;
    }
}

TEST(RiverSystemRelations, BraidReachesAreStartBrothersOnly)
{
    RiverSystemSimplifier rivers;
    addReaches(rivers, {{{{0, 0}, {10, 0}}, "a", 1}, {{{0, 0}, {5, 3}, {10, 0}}, "b", 2}});
    rivers.buildReachesRelation();
    Reach* a = reachById(rivers, 1);
    Reach* b = reachById(rivers, 2);
    EXPECT_EQ(a->startBrothers, std::vector<Reach*>({b}));
    EXPECT_EQ(b->startBrothers, std::vector<Reach*>({a}));
    EXPECT_TRUE(a->endBrothers.empty() && b->endBrothers.empty());
    EXPECT_TRUE(a->upReaches.empty() && a->downReaches.empty());
}

TEST(RiverSystemRelations, DepthDegreeCountsSourcesAndSplitSides)
{
    // Two sources join into A, which splits into B and C; a third source
    // joins B's end above D. The straighter of B and C continues A.
    struct Case {
        Coords b;
        Coords c;
        int depthB;
        int depthC;
        int depthD;
    } cases[] = {
        {{{0, 0}, {0, -10}}, {{0, 0}, {8, -10}}, 2, 1, 3},
        {{{0, 0}, {-3, -5}, {0, -10}}, {{0, 0}, {0, -3}, {8, -10}}, 1, 2, 2},
    };
    for (const Case& c : cases) {
        RiverSystemSimplifier rivers;
        addReaches(rivers, {{{{-5, 15}, {0, 10}}, "s1", 1},
                            {{{5, 15}, {0, 10}}, "s2", 2},
                            {{{0, 10}, {0, 0}}, "a", 3},
                            {c.b, "b", 4},
                            {c.c, "c", 5},
                            {{{-5, -5}, {0, -10}}, "s3", 6},
                            {{{0, -10}, {0, -20}}, "d", 7}});
        rivers.calculateDepthDegree();
        const int expected[] = {1, 1, 2, c.depthB, c.depthC, 1, c.depthD};
        for (int id = 1; id <= 7; ++id)
            EXPECT_EQ(reachById(rivers, id)->depthDegree, expected[id - 1]) << "reach " << id << " case " << c.depthB;
    }
}

// ---- River trees and their numbering ----------------------------------------------------------------

TEST(RiverSystemTrees, TributariesAreNumberedDepthFirstWithTheirSide)
{
    // C flows south from (0, 0); A continues it by name; B joins at (0, 0).
    struct Case {
        Coords b;
        int side;
    } cases[] = {
        {{{10, 5}, {0, 0}}, 0},   // from the east: left looking downstream
        {{{-10, 5}, {0, 0}}, 1},  // from the west: right
    };
    for (const Case& c : cases) {
        RiverSystemSimplifier rivers;
        addReaches(rivers, {{{{0, 0}, {0, -10}}, "r", 3}, {{{0, 10}, {0, 0}}, "r", 1}, {c.b, "b", 2}});
        rivers.structureOut();
        EXPECT_EQ(writtenRows(rivers), std::vector<Row>({Row(3, 1, -1, -1), Row(1, 1, -1, -1), Row(2, 2, 1, c.side)}));
    }

    // A lone reach, a river with two left tributaries (the upper one is
    // numbered first) and a second outlet whose number follows the first tree.
    RiverSystemSimplifier rivers;
    addReaches(rivers, {{{{0, 0}, {0, -10}}, "m", 1},
                        {{{0, 10}, {0, 0}}, "m", 2},
                        {{{0, 20}, {0, 10}}, "m", 3},
                        {{{10, 5}, {0, 0}}, "b1", 4},
                        {{{10, 15}, {0, 10}}, "b2", 5},
                        {{{100, 0}, {100, -10}}, "lone", 6}});
    rivers.structureOut();
    EXPECT_EQ(writtenRows(rivers), std::vector<Row>({Row(1, 1, -1, -1), Row(2, 1, -1, -1), Row(3, 1, -1, -1),
                                                     Row(5, 2, 1, 0), Row(4, 3, 1, 0), Row(6, 4, -1, -1)}));
    ASSERT_EQ(rivers.getRivers().size(), 2u);
    EXPECT_DOUBLE_EQ(rivers.getRivers()[0]->length, 30.0);
}

TEST(RiverSystemTrees, WithoutANameMatchTheLongerSourceContinuesTheStem)
{
    struct Case {
        Coords first;
        Coords second;
        int stem; // id of the source that stays in river 1
    } cases[] = {
        {{{-3, 4}, {0, 0}}, {{0, 8}, {0, 0}}, 2},  // 5 against 8
        {{{-6, 8}, {0, 0}}, {{0, 8}, {0, 0}}, 1},  // 10 against 8, though the other is straighter
        {{{-3, 4}, {0, 0}}, {{3, 4}, {0, 0}}, 1},  // equal lengths: the first
    };
    for (const Case& c : cases) {
        RiverSystemSimplifier rivers;
        addReaches(rivers, {{{{0, 0}, {0, -10}}, "c", 3}, {c.first, "u1", 1}, {c.second, "u2", 2}});
        rivers.structureOut();
        const std::map<int, Row> rows = rowsById(rivers);
        EXPECT_EQ(std::get<1>(rows.at(c.stem)), 1) << "stem " << c.stem;
        EXPECT_EQ(std::get<1>(rows.at(3 - c.stem)), 2) << "stem " << c.stem;
    }
}

TEST(RiverSystemTrees, WhenStraightnessAndDepthDisagreeTheLongestUpstreamPathDecides)
{
    // C is continued straight by U1 (two sources) and bent by the deeper U2
    // (three sources); the sources' lengths decide.
    struct Case {
        double u1Sources;
        double u2Sources;
        int stem;
    } cases[] = {
        {1.0, 50.0, 2},
        {50.0, 1.0, 1},
    };
    for (const Case& c : cases) {
        RiverSystemSimplifier rivers;
        addReaches(rivers, {{{{0, 0}, {0, -10}}, "c", 3},
                            {{{0, 10}, {0, 0}}, "u1", 1},
                            {{{10, 10}, {0, 0}}, "u2", 2},
                            {{{-1, 10 + c.u1Sources}, {0, 10}}, "", 11},
                            {{{1, 10 + c.u1Sources}, {0, 10}}, "", 12},
                            {{{9, 10 + c.u2Sources}, {10, 10}}, "", 21},
                            {{{10, 10 + c.u2Sources}, {10, 10}}, "", 22},
                            {{{11, 10 + c.u2Sources}, {10, 10}}, "", 23}});
        rivers.structureOut();
        const std::map<int, Row> rows = rowsById(rivers);
        EXPECT_EQ(std::get<1>(rows.at(c.stem)), 1) << "stem " << c.stem;
        EXPECT_NE(std::get<1>(rows.at(3 - c.stem)), 1) << "stem " << c.stem;
    }
}

TEST(RiverSystemTrees, ReachesAboveASplitLieInOneRiver)
{
    // The source S splits into A, which runs on straight to the outlet O1,
    // and B, which runs to O2; T may join B's end from the north.
    const std::vector<ReachSpec> split = {{{{0, 20}, {0, 10}}, "s", 1},
                                          {{{0, 10}, {0, 0}}, "a", 2},
                                          {{{0, 10}, {10, 5}, {20, 0}}, "b", 3},
                                          {{{0, 0}, {0, -10}}, "a", 4},
                                          {{{20, 0}, {20, -10}}, "c", 5}};
    struct Case {
        bool withT;
        std::vector<Row> rows;
    } cases[] = {
        {false, {Row(4, 1, -1, -1), Row(2, 1, -1, -1), Row(1, 1, -1, -1), Row(5, 2, -1, -1), Row(3, 2, -1, -1)}},
        // B, split off the first river, joins the second from the west.
        {true, {Row(4, 1, -1, -1), Row(2, 1, -1, -1), Row(1, 1, -1, -1), Row(5, 2, -1, -1), Row(6, 2, -1, -1),
                Row(3, 3, 2, 1)}},
    };
    for (const Case& c : cases) {
        RiverSystemSimplifier rivers;
        addReaches(rivers, split);
        if (c.withT)
            addReaches(rivers, {{{{20, 10}, {20, 0}}, "c", 6}});
        rivers.structureOut();
        EXPECT_EQ(writtenRows(rivers), c.rows) << "with T " << c.withT;
    }
}

TEST(RiverSystemTrees, ReversedDisorderReachesAreWrittenInFlowDirection)
{
    for (const Coords& digitised : {Coords{{0, 0}, {0, -10}}, Coords{{0, -10}, {0, 0}}}) {
        RiverSystemSimplifier rivers;
        addDisorderReaches(rivers, {{digitised, "r", 1}});
        rivers.orderReaches(outlets(Point(0, -10)), 0.5);
        rivers.structureOut();
        ASSERT_EQ(rivers.getStructuredReachCount(), 1u);
        const Vel::Geometries::LineString* line = rivers.getStructuredReach(0).line;
        EXPECT_EQ(line->getPoint(0), Point(0, 0));
        EXPECT_EQ(line->getPoint(1), Point(0, -10));
    }
}

TEST(RiverSystemTrees, SideChannelBecomesAParallelBranch)
{
    RiverSystemSimplifier rivers;
    addReaches(rivers, {{{{0, 0}, {0, -10}}, "m", 1},
                        {{{0, 10}, {0, 0}}, "m", 2},
                        {{{0, 10}, {3, 5}, {0, 0}}, "c", 3},
                        {{{0, 20}, {0, 10}}, "m", 4}});
    rivers.structureOut();
    const std::map<int, Row> rows = rowsById(rivers);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(std::get<1>(rows.at(1)), 1);
    EXPECT_EQ(std::get<1>(rows.at(2)), 1);
    EXPECT_EQ(std::get<2>(rows.at(3)), 1);
    EXPECT_EQ(std::get<3>(rows.at(3)), 2);
    ASSERT_EQ(rivers.getRivers().size(), 1u);
    ASSERT_EQ(rivers.getRivers()[0]->relation.parallelBranches.size(), 1u);
    EXPECT_EQ(rivers.getRivers()[0]->relation.parallelBranches[0]->reaches[0]->arc->getID(), 3);
}

TEST(RiverSystemTrees, LakeRiverThatCannotBeAttachedEndsTheAttachment)
{
    RiverSystemSimplifier rivers;
    addReaches(rivers, {{{{0, 0}, {0, -10}}, "m", 1}, {{{5, 5}, {5, 1}}, "l", 2}});
    rivers.buildReachesRelation();
    rivers.addReachConnectLakeInfo(Point(5, 1), 7);
    rivers.structureOut();
    EXPECT_EQ(writtenRows(rivers), std::vector<Row>({Row(1, 1, -1, -1)}));
}

TEST(RiverSystemTrees, LakeRiverSplittingOffTheStemIsAttachedAsABranch)
{
    // M2 splits at (0, 10) into M1 and the distributary L, which ends in a
    // lake without outflow; S2 joins further up, also from the left.
    RiverSystemSimplifier rivers;
    addReaches(rivers, {{{{0, 10}, {0, 0}}, "m", 1},
                        {{{0, 20}, {0, 10}}, "m", 2},
                        {{{0, 10}, {8, 4}}, "l", 3},
                        {{{-5, 25}, {0, 20}}, "s1", 4},
                        {{{5, 25}, {0, 20}}, "s2", 5}});
    rivers.buildReachesRelation();
    rivers.addReachConnectLakeInfo(Point(8, 4), 9);
    rivers.structureOut();
    EXPECT_EQ(writtenRows(rivers), std::vector<Row>({Row(1, 1, -1, -1), Row(2, 1, -1, -1), Row(4, 1, -1, -1),
                                                     Row(5, 2, 1, 0), Row(3, 3, 1, 0)}));
}

TEST(RiverSystemTrees, DirectedCycleIsOrderedWrittenAndPruned)
{
    // X drains into the outlet O; P leaves X's start and runs round to
    // (0, 20), where Q comes back down to X's start, fed by S1 and S2. The
    // straighter of X and P continues Q at their split.
    const Coords straightX = {{0, 10}, {0, 0}};
    const Coords bentX = {{0, 10}, {3, 5}, {0, 0}};
    const Coords bentP = {{0, 10}, {5, 15}, {0, 20}};
    const Coords straightP = {{0, 10}, {0, 5}, {10, 10}, {0, 20}};
    for (bool cycleIsMain : {false, true}) {
        const std::vector<ReachSpec> network = {{{{0, 0}, {0, -10}}, "o", 1},
                                                {cycleIsMain ? bentX : straightX, "o", 2},
                                                {cycleIsMain ? straightP : bentP, "p", 3},
                                                {{{0, 20}, {0, 10}}, "q", 4},
                                                {{{-5, 25}, {0, 20}}, "s1", 5},
                                                {{{5, 25}, {0, 20}}, "s2", 6}};
        RiverSystemSimplifier written;
        addReaches(written, network);
        written.structureOut();
        const std::vector<Row> rows = writtenRows(written);
        EXPECT_FALSE(rows.empty());
        EXPECT_EQ(rowsById(written).size(), rows.size()) << "a reach written twice";

        RiverSystemSimplifier rebuilt;
        for (std::size_t i = 0; i < written.getStructuredReachCount(); ++i) {
            const RiverSystemSimplifier::StructuredReach record = written.getStructuredReach(i);
            rebuilt.addStructuredReach(record.line, record.properties, false);
        }
        rebuilt.structureIn();
        // A stem that closes on itself has no mouth to rebuild from: what
        // hangs below it is left out, nothing more.
        rebuilt.simplifyStructuredRiver(1.0);
        EXPECT_FALSE(remainIds(rebuilt).empty());
        EXPECT_LE(remainIds(rebuilt).size(), rows.size());
        rebuilt.simplifyStructuredRiver(1000.0);
        EXPECT_TRUE(rebuilt.getRivers().empty());

        RiverSystemSimplifier oriented;
        addDisorderReaches(oriented, network);
        oriented.orderReaches(outlets(Point(0, -10)), 0.5);
        oriented.structureOut();
        EXPECT_FALSE(writtenRows(oriented).empty());
        EXPECT_EQ(rowsById(oriented).size(), writtenRows(oriented).size()) << "a reach written twice";
    }
}

// ---- Rebuilding and pruning ------------------------------------------------------------------------------

// River 1 (length 10) with a left branch 2 of length 3 in two records, a
// branch 4 of length 50 below it and a side channel 5; record 9 of river 1
// lies away from its chain.
void addTree(RiverSystemSimplifier& rivers)
{
    rivers.addStructuredReach(makeLine({{0, 0}, {0, -5}}), properties(1, 1, -1, -1), true);
    rivers.addStructuredReach(makeLine({{0, 5}, {0, 0}}), properties(2, 1, -1, -1), true);
    rivers.addStructuredReach(makeLine({{1.5, 0}, {0, 0}}), properties(3, 2, 1, 0), true);
    rivers.addStructuredReach(makeLine({{3, 0}, {1.5, 0}}), properties(31, 2, 1, 0), true);
    rivers.addStructuredReach(makeLine({{3, 50}, {3, 0}}), properties(4, 4, 2, 1), true);
    rivers.addStructuredReach(makeLine({{0, 5}, {2, 2}, {0, 0}}), properties(5, 5, 1, 2), true);
    rivers.addStructuredReach(makeLine({{50, 50}, {60, 60}}), properties(9, 1, -1, -1), true);
}

TEST(RiverSystemRebuild, PruningDropsShortRiversWithEverythingBelowThem)
{
    struct Case {
        double length;
        std::vector<int> kept;
    } cases[] = {
        {2.9, {1, 2, 3, 31, 4}},
        {3.0, {1, 2}},      // a river as long as the threshold goes, its branch 4 with it
        {9.9, {1, 2}},
        {10.0, {}},
    };
    for (const Case& c : cases) {
        RiverSystemSimplifier rivers;
        addTree(rivers);
        rivers.structureIn();
        ASSERT_EQ(rivers.getRivers().size(), 1u);
        const River* main = rivers.getRivers()[0];
        ASSERT_EQ(main->relation.leftBranches.size(), 1u);   // one branch from two records
        EXPECT_EQ(main->relation.leftBranches[0]->reaches.size(), 2u);
        EXPECT_EQ(main->relation.parallelBranches.size(), 1u); // rebuilt, never kept
        EXPECT_DOUBLE_EQ(main->length, 10.0);
        rivers.simplifyStructuredRiver(c.length);
        EXPECT_EQ(remainIds(rivers), c.kept) << c.length;
    }
}

TEST(RiverSystemRebuild, MainRiversComeBackInAscendingNameOrder)
{
    RiverSystemSimplifier rivers;
    rivers.addStructuredReach(makeLine({{0, 0}, {0, -5}}), properties(70, 7, -1, -1), true);
    rivers.addStructuredReach(makeLine({{10, 0}, {10, -5}}), properties(30, 3, -1, -1), true);
    rivers.addStructuredReach(makeLine({{20, 0}, {20, -5}}), properties(50, 5, -1, -1), true);
    rivers.structureIn();
    EXPECT_EQ(rivers.getMainRiverNames(), std::set<int>({3, 5, 7}));
    std::vector<int> order;
    for (const River* river : rivers.getRivers())
        order.push_back(river->reaches.front()->arc->getID());
    EXPECT_EQ(order, std::vector<int>({30, 50, 70}));
}

TEST(RiverSystemRebuild, CyclicParentNamesAndChainlessBranchesEndTheRebuild)
{
    // Rivers 2 and 3 name each other as parents; the two records of river 6
    // close on themselves, so it has no mouth and no reach.
    RiverSystemSimplifier rivers;
    rivers.addStructuredReach(makeLine({{10, 0}, {12, 0}}), properties(60, 6, 1, 1), true);
    rivers.addStructuredReach(makeLine({{12, 0}, {10, 0}}), properties(61, 6, 1, 1), true);
    rivers.addStructuredReach(makeLine({{0, 0}, {0, -5}}), properties(1, 1, -1, -1), true);
    rivers.addStructuredReach(makeLine({{3, 0}, {0, 0}}), properties(2, 2, 1, 0), true);
    rivers.addStructuredReach(makeLine({{3, 3}, {3, 0}}), properties(3, 3, 2, 0), true);
    rivers.addStructuredReach(makeLine({{6, 3}, {3, 3}}), properties(22, 2, 3, 0), true);
    rivers.structureIn();
    ASSERT_EQ(rivers.getRivers().size(), 1u);
    std::vector<River*> below;
    RiverSystemSimplifier::collectBranches(rivers.getRivers()[0], below);
    EXPECT_EQ(below.size(), 2u);
    EXPECT_TRUE(rivers.getRivers()[0]->relation.rightBranches.empty());
    rivers.simplifyStructuredRiver(0.5);
    EXPECT_EQ(remainIds(rivers), std::vector<int>({1, 2, 3}));
}

} // namespace
