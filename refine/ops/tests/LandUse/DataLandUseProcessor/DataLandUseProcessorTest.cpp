/*
 * Checks the land-use merge on small layers of squares whose expected groups can be worked out by
 * hand. A test usually fills the fixture's layers through layers() and then drives either the
 * ready operator m_op or a fresh one passed through configure(). DataLandUseProcessorProbe opens
 * the operator's inner maps and single phases; its load() has to run before a phase that reads
 * features, areas, codes or neighbours. Results are compared as maps from a surviving FID to the
 * FIDs it absorbed. The tests of whole runs read the result layer back through written() instead.
 */
#include "DataLandUseTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

namespace {

using namespace DataLandUseTest;
using RefineOpsTestSupport::wkt;
// Maps a key to the set of FIDs to be merged. The key need not be in its own set, which the
// grouping test below relies on.
typedef DataLandUseProcessorProbe::RequestMap RequestMap;

class DataLandUseProcessorTest : public LandUseFolderTest {};

// --- Configuration ---------------------------------------------------------

TEST_F(DataLandUseProcessorTest, ConfigurationExpandsCodesOverTheirSubtrees)
{
    // After this call m_op knows the code tree used throughout: A holds AB and AE, and AB holds
    // ABC and ABD. F and G lie outside A, and X is in no branch.
    layers({{square(0, 0), "A"}});
    DataLandUseProcessorProbe probe(m_op);
    m_op.addUnMergeAttribute("AB");
    m_op.addUnMergeAttribute("X");
    // AB brings in its two subclasses, while the unknown X leaves no trace in the set.
    EXPECT_EQ(probe.unMerge(), (DataLandUseProcessor::CodeSet{"AB", "ABC", "ABD"}));
    // A threshold for an unknown code is refused with false and must not leave an entry behind.
    EXPECT_FALSE(m_op.addLevelAreaEpsilons("X", 5));
    EXPECT_TRUE(probe.epsilons().empty());

    // The thresholds are held in a vector because the order in which they are given decides the
    // outcome, and a map would sort it away.
    struct Case {
        std::vector<std::pair<const char*, double>> given;
        std::map<std::string, double> expected;
    } cases[] = {
        // A threshold given to a class before its ancestor's survives.
        {{{"AB", 50}, {"A", 100}}, {{"A", 100}, {"AB", 50}, {"ABC", 50}, {"ABD", 50}, {"AE", 100}}},
        // Given after the ancestor's, it replaces nothing.
        {{{"A", 100}, {"AB", 50}}, {{"A", 100}, {"AB", 100}, {"ABC", 100}, {"ABD", 100}, {"AE", 100}}},
    };
    for (const Case& c : cases) {
        // Each case needs an operator of its own, since thresholds pile up and one set earlier
        // would block those of the next case.
        DataLandUseProcessor op;
        configure(op);
        for (const auto& given : c.given)
            EXPECT_TRUE(op.addLevelAreaEpsilons(given.first, given.second));
        EXPECT_EQ(DataLandUseProcessorProbe(op).epsilons(), c.expected);
    }
}

TEST_F(DataLandUseProcessorTest, CompressLevelStaysBelowTheTreeDepthAndTheTreeFillsProximities)
{
    DataLandUseProcessor fresh;
    // Without a tree there is no depth to compare with, so even level 1 ends up as 0.
    fresh.setCompressLevel(1);
    EXPECT_EQ(fresh.getCompressLevel(), 0) << "no tree read yet";
    layers({{square(0, 0), "A"}});
    // The tree is three levels deep (A, AB, ABC), so 2 is the highest level accepted and 3 gives
    // 0. As -1 follows an accepted 1, its 0 shows that an invalid level resets the setting instead
    // of keeping the former one.
    for (const auto& c : std::vector<std::pair<int, int>>{{3, 0}, {2, 2}, {1, 1}, {-1, 0}, {0, 0}}) {
        m_op.setCompressLevel(c.first);
        EXPECT_EQ(m_op.getCompressLevel(), c.second) << c.first;
    }
    DataLandUseProcessorProbe probe(m_op);
    EXPECT_EQ(probe.proximities(), (std::map<std::pair<std::string, std::string>, double>{
                                       {{"A", "G"}, 0.25}, {{"AB", "F"}, 0.5}}));
    // This set holds the codes from the left side of the pairs that lie on the second level: AB
    // qualifies, A does not.
    EXPECT_EQ(probe.proximityLevel2Codes(), (DataLandUseProcessor::CodeSet{"AB"}));
    EXPECT_EQ(probe.semantic("AB"), "AB");
    // ABC has no pair of its own and falls back to the top class A, not to its parent AB, although
    // AB has one.
    EXPECT_EQ(probe.semantic("ABC"), "A");

    // With false as second argument the same tree file is read without its proximity table.
    DataLandUseProcessor plain;
    ASSERT_TRUE(plain.setTreeFilePath(m_tree.c_str(), false));
    EXPECT_TRUE(DataLandUseProcessorProbe(plain).proximities().empty());
}

TEST_F(DataLandUseProcessorTest, RunsThatCannotStartFailWithTheirReasonAndWriteNothing)
{
    // Two touching squares of one code would merge and be written in a working run, so an empty
    // result really comes from the spoiled setting.
    layers({{square(0, 0), "A"}, {square(1, 0), "A"}});
    // Every case starts from a complete configuration and then breaks one setting. For the tree
    // this means that a failed read also rules out the tree loaded before it. The reason is a
    // fragment looked for in the last error text.
    struct Case {
        const char* name;
        std::function<void(DataLandUseProcessor&)> spoil;
        const char* reason;
    } cases[] = {
        {"no property field", [](DataLandUseProcessor& op) { op.setPropertyFieldName("NOSUCH"); }, "property field"},
        {"unreadable tree",
         [this](DataLandUseProcessor& op) { EXPECT_FALSE(op.setTreeFilePath((m_folder + "/none.xml").c_str(), false)); },
         "tree file"},
        {"refused where text", [](DataLandUseProcessor& op) { op.setNoProcessFilter("NOSUCH = 'A'"); }, "no-process"},
        {"no result layer", [](DataLandUseProcessor& op) { op.setResLayer(nullptr); }, "result layer"},
    };
    for (const Case& c : cases) {
        DataLandUseProcessor op;
        configure(op);
        c.spoil(op);
        EXPECT_FALSE(op.exportResultSingle(0x01)) << c.name;
        // The text is read before exportResultSingle2() is called, so that it belongs to the first
        // run and not to the second.
        EXPECT_NE(StoreCore::LastError::text().find(c.reason), std::string::npos)
            << c.name << ": " << StoreCore::LastError::text();
        EXPECT_FALSE(op.exportResultSingle2(0x01)) << c.name;
        EXPECT_TRUE(written().empty()) << c.name;
    }
}

TEST_F(DataLandUseProcessorTest, ARefusedInsertFailsTheRun)
{
    layers({{square(0, 0), "A"}, {square(1, 0), "A"}});
    RefusedRun run;
    stageRefusedRun(m_source, "lands", "merged", run);
    m_op.setResLayer(run.refusing);
    EXPECT_FALSE(m_op.exportResultSingle(0x01));
    EXPECT_TRUE(StoreCore::LastError::has());
    EXPECT_FALSE(m_op.exportResultSingle2(0x01));
    // m_op still has run.refusing as its result layer, so it is reset before the run behind that
    // layer is abandoned.
    m_op.reset();
    abandonRefusedRun(run);
}

// --- Codes -----------------------------------------------------------------

TEST_F(DataLandUseProcessorTest, CodesCompressByTheTree)
{
    layers({{square(0, 0), "A"}});
    DataLandUseProcessorProbe probe(m_op);
    // The level says how many tree levels of a code are kept: ABC becomes A at 1 and AB at 2.
    // Level 0, a level at or below the code's own depth, and an unknown code all leave the text as
    // it is.
    struct Case {
        const char* code;
        int level;
        const char* expected;
    } cases[] = {
        {"ABC", 1, "A"}, {"ABC", 2, "AB"}, {"ABC", 3, "ABC"}, {"ABC", 4, "ABC"},
        {"AB", 3, "AB"}, {"ABC", 0, "ABC"}, {"X", 2, "X"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(probe.compressed(c.code, c.level), c.expected) << c.code << " " << c.level;
        // Compressing an already compressed code must change nothing, because codes can pass
        // through this step more than once.
        EXPECT_EQ(probe.compressed(probe.compressed(c.code, c.level), c.level), c.expected) << "twice";
    }
    // X appears in one case, which compresses it once in the first check and twice in the nested
    // one, and each call adds its own message: 1 + 2 = 3.
    EXPECT_EQ(std::count(m_op.getDiagnostics().begin(), m_op.getDiagnostics().end(), "UnKnown Code:X"), 3);

    m_op.setCompressLevel(2);
    m_op.addUnMergeAttribute("A");
    m_op.addFirstLevelMergeAttribute("ABC");
    m_op.addFirstLevelMergeAttribute("X");
    // Counted after the attributes were added, so that the check below sees just the messages of
    // initialUnMergeAttributes().
    const std::size_t before = m_op.getDiagnostics().size();
    probe.initialUnMergeAttributes();
    // Adding A had expanded to A, AB, ABC, ABD and AE. At level 2 ABC and ABD fold into AB, which
    // leaves three codes.
    EXPECT_EQ(probe.unMerge(), (DataLandUseProcessor::CodeSet{"A", "AB", "AE"}));
    // This set is cut to the first level whatever the compress level is, so ABC turns into A and
    // not AB. The unknown X stays and accounts for the one new message.
    EXPECT_EQ(probe.firstLevelMerge(), (DataLandUseProcessor::CodeSet{"A", "X"}));
    EXPECT_EQ(m_op.getDiagnostics().size(), before + 1);
    EXPECT_EQ(m_op.getDiagnostics().back(), "UnKnown Code:X");
}

TEST_F(DataLandUseProcessorTest, SharedLevelsProximityAndThresholds)
{
    // A side of 3 gives feature 0 an area of 9, which tells it apart from a unit square when the
    // area is read below.
    layers({{square(0, 0, 3), "AB"}});
    DataLandUseProcessorProbe probe(m_op);
    const std::vector<std::string> kin{"ABD", "AE", "F"};
    // The expected values are positions in the candidate list. ABC shares two levels with ABD (A
    // and AB), one with AE and none with F. A level above 0 asks for at least that many shared
    // levels, so 1 accepts ABD and AE. Level 0 takes just the closest candidates, and none when
    // nothing is shared.
    struct Case {
        std::vector<std::string> candidates;
        int level;
        std::vector<std::size_t> expected;
    } cases[] = {
        {kin, 0, {0}}, {kin, 1, {0, 1}}, {kin, 3, {}}, {{"F", "G"}, 0, {}}, {{"F", "G"}, 1, {}}, {{"F", "G"}, 3, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe.sameLevel("ABC", c.candidates, c.level), c.expected) << c.level;

    probe.load();
    double area = 0;
    // Codes of one branch count as fully close, although the table has no pair of A and AB. The
    // last argument is an output and receives the area of feature 0, 3 x 3 = 9.
    EXPECT_EQ(probe.proximity("A", "AB", 0, area), 1.0);
    EXPECT_DOUBLE_EQ(area, 9);
    EXPECT_EQ(probe.proximity("F", "AB", 0, area), 0.0) << "pairs are directed: (AB, A) is absent";

    // The general threshold applies to codes without one of their own: ABC gets 7, while AE keeps
    // its 2.
    m_op.setMergeAreaEpsilon(7);
    ASSERT_TRUE(m_op.addLevelAreaEpsilons("AE", 2));
    EXPECT_EQ(probe.standardEpsilon("ABC"), 7);
    EXPECT_EQ(probe.standardEpsilon("AE"), 2);
}

// --- Neighbours ------------------------------------------------------------

TEST_F(DataLandUseProcessorTest, NeighboursShareTwoVerticesExactly)
{
    const std::string unit = square(0, 0);
    // Two different common vertices are needed. Overlap alone does not count, and in the last case
    // (0 0) both opens and closes the ring, so it must not be counted as two vertices.
    struct Case {
        const char* name;
        std::string other;
        bool neighbours;
    } cases[] = {
        {"shared edge", square(1, 0), true},
        {"one corner", square(1, 1), false},
        {"crossed without common vertex", "POLYGON((0.5 -0.5, 1.5 -0.5, 1.5 0.5, 0.5 0.5, 0.5 -0.5))", false},
        {"ring starting at the one shared vertex", "POLYGON((0 0, 0 -1, -1 -1, -1 0, 0 0))", false},
    };
    for (const Case& c : cases) {
        auto a = wkt(unit);
        auto b = wkt(c.other);
        EXPECT_EQ(DataLandUseProcessorProbe::sharesTwoVertices(b.get(), a.get()), c.neighbours) << c.name;
        // The test is repeated with the arguments swapped because the relation has to be
        // symmetric, whichever ring is walked first.
        EXPECT_EQ(DataLandUseProcessorProbe::sharesTwoVertices(a.get(), b.get()), c.neighbours) << c.name;
    }
    // The graph of a layer: 0-1 share an edge, 2 only a corner of 1, 3 is a
    // multipolygon beside 0 (in the graph, out of the working set).
    layers({{square(0, 0), "A"}, {square(1, 0), "A"}, {square(2, 1), "A"},
            {"MULTIPOLYGON(((0 1, 1 1, 1 2, 0 2, 0 1)), ((5 5, 6 5, 6 6, 5 6, 5 5)))", "A"}});
    DataLandUseProcessorProbe probe(m_op);
    probe.load();
    // Feature 3 has the edge from (0 1) to (1 1) in common with 0 but just the point (1 1) with 1,
    // so it is linked to 0 alone.
    EXPECT_EQ(probe.neighbours(), (std::map<int, FidSet>{{0, {1, 3}}, {1, {0}}, {2, {}}, {3, {0}}}));
    // After load() each land of the working set is a group of one, and the multipolygon has
    // neither a group nor a code.
    EXPECT_EQ(probe.mergedIDs(), (std::map<int, FidSet>{{0, {0}}, {1, {1}}, {2, {2}}}));
    EXPECT_EQ(probe.codes().count(3), 0u);
    // The area of the multipolygon is recorded all the same, as the sum of its two unit parts.
    EXPECT_DOUBLE_EQ(probe.areas().at(3), 2);
}

TEST_F(DataLandUseProcessorTest, OverlappingSetsGroupThroughSharedMembersNotKeys)
{
    // In the second case {1,2} and {3,4} start apart and are joined by the later {2,3}, so groups
    // already formed must be able to fuse. In the third, key 9 carries {8} while the set {9}
    // belongs to key 6: they stay separate because a key is no member.
    struct Case {
        RequestMap requests;
        std::vector<FidSet> groups;
    } cases[] = {
        {{{1, {1, 2}}, {3, {3}}, {4, {2, 4}}}, {{1, 2, 4}, {3}}},
        {{{1, {1, 2}}, {2, {3, 4}}, {3, {2, 3}}}, {{1, 2, 3, 4}}},
        {{{5, {7, 8}}, {6, {9}}, {9, {8}}}, {{7, 8}, {9}}},
        {{{1, {1, 2}}, {3, {3, 4}}, {5, {2, 4, 5}}}, {{1, 2, 3, 4, 5}}},
    };
    for (const Case& c : cases) {
        std::vector<FidSet> groups;
        DataLandUseProcessorProbe::groupOverlappingSets(c.requests, groups);
        // Comparing vectors also fixes the order of the groups, which follows the first request
        // that contributed to each.
        EXPECT_EQ(groups, c.groups);
    }
}

TEST_F(DataLandUseProcessorTest, MergedNeighboursPointAtTheSurvivor)
{
    // The graph is written straight into the probe, so neither a layer nor load() is needed here.
    DataLandUseProcessorProbe probe(m_op);
    // 1-2, 2-3, 3-4, 1-5, 3-5; 3 merges into 2.
    probe.neighbours() = {{1, {2, 5}}, {2, {1, 3}}, {3, {2, 4, 5}}, {4, {3}}, {5, {1, 3}}};
    probe.updateFIDNeighborMap({{2, {2, 3}}});
    // Feature 2 takes over the neighbours of 3: {1,3} and {2,4,5} together, less the group's own
    // members 2 and 3, give {1,4,5}.
    EXPECT_EQ(probe.neighbours().at(2), (FidSet{1, 4, 5}));
    EXPECT_EQ(probe.neighbours().at(4), (FidSet{2}));
    // 5 had 3 as a neighbour and now names 2 in its place, while 1 below already named 2 and stays
    // unchanged.
    EXPECT_EQ(probe.neighbours().at(5), (FidSet{1, 2}));
    EXPECT_EQ(probe.neighbours().at(1), (FidSet{2, 5}));
}

// --- Group merge -----------------------------------------------------------

TEST_F(DataLandUseProcessorTest, GroupsMergeIntoTheirLargestMemberAndKeepEveryName)
{
    // A row of five unit squares, 0..4.
    layers({{square(0, 0), "A"}, {square(1, 0), "A"}, {square(2, 0), "A"}, {square(3, 0), "A"}, {square(4, 0), "A"}});
    DataLandUseProcessorProbe probe(m_op);
    probe.load();
    // A group of one returns its FID as survivor and leaves the working set untouched.
    EXPECT_EQ(probe.mergeLand({{0, {0}}, {4, {4}}}), (FidSet{0, 4})) << "groups of one";
    EXPECT_EQ(probe.mergedIDs().size(), 5u);

    // Equal areas: the lowest FID represents; recorded areas add up.
    probe.areas()[0] = 10;
    probe.areas()[1] = 5;
    // The two requests overlap in 2 and become one group {1,2,3}. Feature 1 survives with the
    // largest recorded area, and the new area is 5 + 1 + 1 = 7.
    EXPECT_EQ(probe.mergeLand({{1, {1, 2}}, {2, {2, 3}}}), (FidSet{1}));
    EXPECT_DOUBLE_EQ(probe.areas().at(1), 7);
    EXPECT_EQ(probe.mergeLand({{0, {0, 1}}}), (FidSet{0}));
    // The sum uses the recorded areas, 10 + 7, and not the geometry, whose four unit squares would
    // give 4.
    EXPECT_DOUBLE_EQ(probe.areas().at(0), 17);
    // Names absorbed in the earlier pass stay named.
    EXPECT_EQ(probe.mergedIDs(), (std::map<int, FidSet>{{0, {0, 1, 2, 3}}, {4, {4}}}));
    // The link between 3 and 4 has moved to the survivor 0, in both directions.
    EXPECT_EQ(probe.neighbours().at(0), (FidSet{4}));
    EXPECT_EQ(probe.neighbours().at(4), (FidSet{0}));
    // Squares in a row share edges, so their union has to come out as a single polygon.
    EXPECT_EQ(RefineOpsTestSupport::wktOf(probe.features().at(0)->GetGeometry()).find("MULTI"), std::string::npos);
}

TEST_F(DataLandUseProcessorTest, AFailedUnionLeavesItsGroupUnmerged)
{
    layers({{square(0, 0), "A"}, {square(1, 0), "A"}});
    DataLandUseProcessorProbe probe(m_op);
    probe.load();
    // Lines have no polygon part to unite.
    probe.features().at(0)->SetGeometry(wkt("LINESTRING(0 0, 1 0)").release(), true);
    probe.features().at(1)->SetGeometry(wkt("LINESTRING(1 0, 2 0)").release(), true);
    // Both FIDs come back as survivors, so a failed union loses no land.
    EXPECT_EQ(probe.mergeLand({{0, {0, 1}}}), (FidSet{0, 1}));
    EXPECT_EQ(probe.mergedIDs().size(), 2u);
    // The message lists the FIDs of the group, which makes the failed merge traceable.
    EXPECT_NE(m_op.getDiagnostics().back().find("0,1"), std::string::npos);
}

// --- Class phases ----------------------------------------------------------

TEST_F(DataLandUseProcessorTest, SameCodeChainMergesInOnePass)
{
    layers({{square(0, 0), "AB"}, {square(1, 0), "AB"}, {square(2, 0), "AB"}, {square(3, 0), "F"}});
    DataLandUseProcessorProbe probe(m_op);
    probe.load();
    probe.mergeSameLevel();
    // 0 and 2 do not touch each other; they end up together through 1 in a single call, so no
    // second pass is needed.
    EXPECT_EQ(probe.mergedIDs(), (std::map<int, FidSet>{{0, {0, 1, 2}}, {3, {3}}}));
}

TEST_F(DataLandUseProcessorTest, SmallLandsJoinTheLargestNeighbourOfTheClosestClass)
{
    // 1 (small ABC) between 0 (AE) and 2 (F): level 2 finds no neighbour
    // sharing two levels, level 0 takes AE, sharing the first.
    struct Case {
        int level;
        std::map<int, FidSet> merged;
    } cases[] = {
        {2, {{0, {0}}, {1, {1}}, {2, {2}}}},
        {0, {{0, {0, 1}}, {2, {2}}}},
    };
    // All areas are 1, and ABC alone receives a threshold (2) below, so feature 1 is the one
    // looking for a neighbour.
    layers({{square(0, 0), "AE"}, {square(1, 0), "ABC"}, {square(2, 0), "F"}});
    for (const Case& c : cases) {
        DataLandUseProcessor op;
        configure(op);
        ASSERT_TRUE(op.addLevelAreaEpsilons("ABC", 2));
        DataLandUseProcessorProbe probe(op);
        probe.load();
        probe.mergeSameCompressLevel(c.level);
        EXPECT_EQ(probe.mergedIDs(), c.merged) << c.level;
        op.reset();
    }
    // Two ABD neighbours of equal area: the lower FID; an area equal to the
    // threshold is not small.
    DataLandUseProcessor op;
    // The source is replaced before configure(), so that the new operator works on this layer and
    // not on the one above.
    m_source = textLayer("ties", Geometries::GeometryType_Polygon, {"LANDCODE", "MERGEID", "SRSID"},
                         {{square(0, 0), {"ABD"}}, {square(1, 0), {"ABC"}}, {square(2, 0), {"ABD"}}});
    configure(op);
    ASSERT_TRUE(op.addLevelAreaEpsilons("ABC", 2));
    ASSERT_TRUE(op.addLevelAreaEpsilons("ABD", 1));
    DataLandUseProcessorProbe probe(op);
    probe.load();
    // Areas are compared strictly: 1 is not below the threshold 1 of ABD, but it is below the 2 of
    // ABC.
    EXPECT_FALSE(probe.isSmallLand(0));
    EXPECT_TRUE(probe.isSmallLand(1));
    probe.mergeSameCompressLevel(0);
    EXPECT_EQ(probe.mergedIDs(), (std::map<int, FidSet>{{0, {0, 1}}, {2, {2}}}));
    op.reset();
}

TEST_F(DataLandUseProcessorTest, FirstNeighbourMergeSwallowsOnlySmallLandsOfItsClasses)
{
    // 0 (F) beside 1 (ABC, area 1 < 2), 2 (ABD, area 1 = its threshold)
    // and 3 (AE, small but not a class of F's).
    layers({{square(0, 0), "F"}, {square(1, 0), "ABC"}, {square(0, 1), "ABD"}, {square(-1, 0), "AE"}});
    ASSERT_TRUE(m_op.addLevelAreaEpsilons("ABD", 1));
    // Given after the one for ABD, this sets 2 for A, AB, ABC and AE while ABD keeps 1. That makes
    // 1 and 3 small and leaves 2 just large enough.
    ASSERT_TRUE(m_op.addLevelAreaEpsilons("A", 2));
    StoreCore::StoreCoreVectorT<const char*> classes;
    classes.push_back("ABC");
    classes.push_back("ABD");
    // Lands of the listed classes may be swallowed by a neighbour of class F. AE is not listed, so
    // feature 3 stays although it is small and touches 0.
    m_op.addFirstMergeNeighborAttribute(classes, "F");
    DataLandUseProcessorProbe probe(m_op);
    probe.load();
    probe.mergeFirstNeighborLand();
    EXPECT_EQ(probe.mergedIDs(), (std::map<int, FidSet>{{0, {0, 1}}, {2, {2}}, {3, {3}}}));
}

TEST_F(DataLandUseProcessorTest, CompressionDecidesWhichCodesMergeAsOneClass)
{
    layers({{square(0, 0), "ABC"}, {square(1, 0), "ABD"}, {square(2, 0), "AE"}});
    struct Case {
        int compressLevel;
        std::map<int, FidSet> merged;
    } cases[] = {
        {0, {{0, {0, 1}}, {2, {2}}}},
        // The stored codes count as compressed: ABC and ABD differ.
        {2, {{0, {0}}, {1, {1}}, {2, {2}}}},
    };
    for (const Case& c : cases) {
        DataLandUseProcessor op;
        configure(op);
        DataLandUseProcessorProbe probe(op);
        probe.load();
        // The level is changed after load(), so the working set holds the full codes ABC, ABD and
        // AE in both cases and the phase alone decides what they mean.
        probe.setCompressLevelUnchecked(c.compressLevel);
        probe.mergeBySameCompressLevelFeature();
        EXPECT_EQ(probe.mergedIDs(), c.merged) << c.compressLevel;
        op.reset();
    }
}

// --- Output ----------------------------------------------------------------

TEST_F(DataLandUseProcessorTest, OutputNamesTheMergedFIDsAndSplitsMultipolygons)
{
    layers({{square(0, 0), "A"}, {square(1, 0), "A"}, {square(5, 0), "A"}, {square(9, 9), "F"}});
    DataLandUseProcessorProbe probe(m_op);
    probe.load();
    // 0 and 2 do not touch: their union is a multipolygon.
    probe.mergeLand({{0, {0, 2}}});
    // 12 and 17 do not exist in the layer. The set is merely written out as text, in ascending
    // order and separated by commas.
    probe.mergedIDs()[3] = {3, 12, 17};
    ASSERT_TRUE(probe.outPut());
    const std::vector<WrittenLand> lands = written();
    // Three groups give four features, because the union of 0 and 2 is written as two polygons.
    // The single polygons 1 and 3 come first and the split parts last, each part carrying the same
    // merged FIDs and source.
    ASSERT_EQ(lands.size(), 4u);
    EXPECT_EQ(lands[0].merged, "1");
    EXPECT_EQ(lands[1].merged, "3,12,17");
    EXPECT_EQ(lands[1].source, "3");
    EXPECT_EQ(lands[2].merged, "0,2");
    EXPECT_EQ(lands[3].merged, "0,2");
    EXPECT_EQ(lands[2].source, "0");
    EXPECT_EQ(lands[3].source, "0");
    EXPECT_NE(lands[2].wkt, lands[3].wkt);
}

TEST_F(DataLandUseProcessorTest, NoProcessFeaturesComeLastWithTheirCodesCompressed)
{
    layers({{square(0, 0), "ABC"}, {square(1, 0), "ABD"}, {square(2, 0), "ABC"}});
    m_op.setCompressLevel(2);
    StoreCore::StoreCoreVectorT<int> kept;
    kept.push_back(1);
    m_op.setNoProcessFilter(kept);
    ASSERT_TRUE(m_op.exportResultSingle(0x01)) << StoreCore::LastError::text();
    std::vector<WrittenLand> lands = written();
    // 0 and 2 do not touch and feature 1 between them is excluded, so nothing merges and all three
    // lands are written.
    ASSERT_EQ(lands.size(), 3u);
    EXPECT_EQ(lands[2].code, "AB");
    EXPECT_EQ(lands[2].merged, "") << "no-process features are written unchanged";
    EXPECT_EQ(lands[0].merged, "0");

    // Every FID filtered: only the no-process features.
    DataLandUseProcessor op;
    // A new result layer keeps the features of the first run out of the count below.
    m_result = emptyLike(m_source, m_data + "/kept.shp");
    configure(op);
    // The filter can also be a condition on the source's fields; this one matches all three codes.
    op.setNoProcessFilter("LANDCODE LIKE 'AB%'");
    ASSERT_TRUE(op.exportResultSingle(0x01)) << StoreCore::LastError::text();
    lands = written();
    ASSERT_EQ(lands.size(), 3u);
    for (const WrittenLand& land : lands)
        EXPECT_EQ(land.merged, "");
    op.reset();
}

TEST_F(DataLandUseProcessorTest, RunModesWriteTheirSelections)
{
    layers({{square(0, 0), "ABC"}, {square(1, 0), "ABC"}, {square(2, 0), "X"}, {square(3, 0), "ABD"}});
    // The codes are a multiset because repeats matter: 0x00 writes every land as it is, and 0x01
    // turns the two touching ABC into one. 0x20 writes compressed codes without merging, so AB
    // appears three times, and 0x40 leaves just the land whose code the tree lacks.
    struct Case {
        unsigned char mode;
        int compressLevel;
        std::multiset<std::string> codes;
    } cases[] = {
        {0x00, 0, {"ABC", "ABC", "X", "ABD"}},
        {0x01, 0, {"ABC", "X", "ABD"}},
        {0x20, 2, {"AB", "AB", "X", "AB"}},
        {0x40, 2, {"X"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        DataLandUseProcessor op;
        // Each mode writes to a file of its own, so no case can read the features of another.
        m_result = emptyLike(m_source, m_data + "/mode" + std::to_string(run++) + ".shp");
        configure(op);
        op.setCompressLevel(c.compressLevel);
        ASSERT_TRUE(op.exportResultSingle(c.mode)) << StoreCore::LastError::text();
        std::multiset<std::string> codes;
        for (const WrittenLand& land : written())
            codes.insert(land.code);
        EXPECT_EQ(codes, c.codes) << int(c.mode);
        op.reset();
    }
}

TEST_F(DataLandUseProcessorTest, KernelRunWritesTheKernelsGroups)
{
    layers({{square(0, 0), "AB"}, {square(1, 0), "AB"}, {square(2, 0), "F"}});
    ASSERT_TRUE(m_op.exportResultSingle2(0x01)) << StoreCore::LastError::text();
    // Each entry joins merged FIDs, source FID and code, for instance "0,1|0|AB". A multiset
    // leaves the order of the written groups open.
    std::multiset<std::string> merged;
    for (const WrittenLand& land : written())
        merged.insert(land.merged + "|" + land.source + "|" + land.code);
    EXPECT_EQ(merged, (std::multiset<std::string>{"0,1|0|AB", "2|2|F"}));
}

} // namespace
