// The land-use processor's group merge, class-level neighbour queries and
// the same-class and small-land merge passes, on small hand-made lands.

#include "LandUseProcessorProbe.h"

#include <RefineKernel/LandUse/LevelTreeProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using LandUseTest::GeometryPtr;
using LandUseTest::LandUsePtr;
using RefineKernel::LandUseProcessor;
using RefineKernel::LandUseProcessorProbe;
typedef LandUseProcessorProbe::LandSet MergePassLandSet;
typedef LandUseProcessorProbe::GroupMap MergePassGroupMap;

// One land of a row: its code, its width (its area, the row being one
// high) and whether it is only-merged. A gap before it leaves it apart.
struct MergePassLand {
    const char* code;
    double width;
    bool onlyMerged = false;
    double gap = 0;
};

// A land placed by its corner and size.
struct MergePassPlaced {
    const char* code;
    double x, y, width, height;
    bool onlyMerged;
};

// A processor with the small test tree, a row of touching lands and the
// spatial set-up done.
struct MergePassRow {
    LandUseTest::ScratchFolder folder;
    LandUsePtr processor = LandUseTest::makeLandUse();
    LandUseProcessorProbe probe{*processor};

    explicit MergePassRow(const std::vector<MergePassLand>& lands, double threshold = 0)
    {
        readTree(threshold);
        double x = 0;
        int fid = 0;
        for (const MergePassLand& land : lands) {
            x += land.gap;
            GeometryPtr owned(LandUseTest::rectangle(x, 0, land.width, 1));
            processor->addLandInfo(owned.get(), 1, fid++, land.code, land.onlyMerged);
            x += land.width;
        }
        probe.buildSpatialInfo();
    }
    // The lands as placed; the big thresholds are set before the set-up.
    MergePassRow(const std::vector<MergePassPlaced>& lands, const std::map<std::string, double>& big)
    {
        readTree(0);
        for (const auto& value : big)
            processor->addLevelBigAreaEpsilons(value.first.c_str(), value.second);
        int fid = 0;
        for (const MergePassPlaced& land : lands) {
            GeometryPtr owned(LandUseTest::rectangle(land.x, land.y, land.width, land.height));
            processor->addLandInfo(owned.get(), 1, fid++, land.code, land.onlyMerged);
        }
        probe.buildSpatialInfo();
    }
    void readTree(double threshold)
    {
        const std::string path = folder.file("tree.xml");
        EXPECT_TRUE(LandUseTest::writeText(path, LandUseTest::smallLevelTreeText()));
        EXPECT_TRUE(processor->setTreeFilePath(path.c_str(), false));
        processor->setMergeAreaEpsilon(threshold);
    }
    // The live lands, each with the lands it stands for.
    std::map<std::uint64_t, MergePassLandSet> live() { return probe.mergedIds(); }
    bool hasDiagnostic(const std::string& line) const
    {
        const std::vector<std::string>& all = processor->getDiagnostics();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
};

double mergePassArea(const Geometries::Geometry* geometry)
{
    return Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
}

// ---- Group merge ----------------------------------------------------------

TEST(LandUseMergePassesTest, OverlappingGroupsBecomeOneLand)
{
    MergePassRow row({{"A1", 1}, {"A1", 3}, {"A1", 2}, {"B", 1}});
    const MergePassLandSet result = row.probe.mergeLand({{0, {0, 1}}, {1, {1, 2}}});
    EXPECT_EQ(result, MergePassLandSet({1}));
    const auto live = row.live();
    EXPECT_EQ(live, (std::map<std::uint64_t, MergePassLandSet>{{1, {0, 1, 2}}, {3, {3}}}));
    EXPECT_DOUBLE_EQ(row.probe.areas().at(1), 6.0);
    EXPECT_DOUBLE_EQ(mergePassArea(row.probe.geometries().at(1)), 6.0);
    EXPECT_EQ(row.probe.neighbours().at(1), MergePassLandSet({3}));
    EXPECT_EQ(row.probe.neighbours().at(3), MergePassLandSet({1}));
    EXPECT_TRUE(row.probe.mergeLand({}).empty());
}

TEST(LandUseMergePassesTest, MembersMergedEarlierStayInTheGroup)
{
    // Two successive merges: 0 into 1, then 1 with 2 into 2. The second
    // entry lists 0 too (the group merge alone would give {1, 2}).
    MergePassRow row({{"A1", 1}, {"A1", 2}, {"A1", 5}});
    EXPECT_EQ(row.probe.mergeLand({{0, {0, 1}}}), MergePassLandSet({1}));
    EXPECT_EQ(row.probe.mergeLand({{1, {1, 2}}}), MergePassLandSet({2}));
    EXPECT_EQ(row.live(), (std::map<std::uint64_t, MergePassLandSet>{{2, {0, 1, 2}}}));
    EXPECT_DOUBLE_EQ(row.probe.areas().at(2), 8.0);
    EXPECT_DOUBLE_EQ(mergePassArea(row.probe.geometries().at(2)), 8.0);
}

TEST(LandUseMergePassesTest, GroupWithoutAListedClassKeepsItsLargestLand)
{
    // Land 0 lies apart; the group {1, 2} has no land of class C. Land 0
    // must not take the group's geometry.
    MergePassRow row({{"B", 9}, {"A1", 1, false, 5}, {"A1", 2}});
    const Geometries::Geometry* apart = row.probe.geometries().at(0);
    EXPECT_EQ(row.probe.mergeLand({{1, {1, 2}}}, {"C"}), MergePassLandSet({2}));
    EXPECT_EQ(row.live(), (std::map<std::uint64_t, MergePassLandSet>{{0, {0}}, {2, {1, 2}}}));
    EXPECT_EQ(row.probe.geometries().at(0), apart);
    EXPECT_DOUBLE_EQ(row.probe.areas().at(0), 9.0);
    EXPECT_DOUBLE_EQ(row.probe.areas().at(2), 3.0);
}

TEST(LandUseMergePassesTest, GroupOfLandZeroWithoutAListedClassKeepsItsLargestLand)
{
    // No land of class C in {0, 1}: "none" must not read as land 0, the
    // smaller member, which would then stand for the group.
    MergePassRow row({{"A1", 1}, {"A1", 2}});
    EXPECT_EQ(row.probe.mergeLand({{0, {0, 1}}}, {"C"}), MergePassLandSet({1}));
    EXPECT_EQ(row.live(), (std::map<std::uint64_t, MergePassLandSet>{{1, {0, 1}}}));
    EXPECT_DOUBLE_EQ(row.probe.areas().at(1), 3.0);
}

TEST(LandUseMergePassesTest, FailedUnionLeavesTheGroupAlone)
{
    // With an aggregation distance, two lands far apart give two parts:
    // no single merged geometry.
    MergePassRow row({{"A1", 1}, {"A1", 1, false, 50}, {"B", 1}});
    row.processor->setBufferDistance(0.5);
    const Geometries::Geometry* first = row.probe.geometries().at(0);
    const auto neighboursBefore = row.probe.neighbours();
    EXPECT_TRUE(row.probe.mergeLand({{0, {0, 1}}}).empty());
    EXPECT_EQ(row.live().size(), 3u);
    EXPECT_EQ(row.probe.geometries().at(0), first);
    EXPECT_DOUBLE_EQ(row.probe.areas().at(0), 1.0);
    EXPECT_EQ(row.probe.neighbours(), neighboursBefore);
}

TEST(LandUseMergePassesTest, KeepSetGivesTheMergedLandItsId)
{
    MergePassRow row({{"A1", 5}, {"A1", 1}, {"A1", 2}, {"B", 1}, {"B", 4}});
    // Group {0, 1, 2} keeps 1 (the first of the keep set in it); group
    // {3, 4} has no keep land and keeps its largest.
    EXPECT_EQ(row.probe.mergeLand3({{0, {0, 1, 2}}, {3, {3, 4}}}, {}, {2, 1}), MergePassLandSet({1, 4}));
    EXPECT_EQ(row.live(), (std::map<std::uint64_t, MergePassLandSet>{{1, {0, 1, 2}}, {4, {3, 4}}}));
    EXPECT_DOUBLE_EQ(row.probe.areas().at(1), 8.0);
}

// ---- Class queries ----------------------------------------------------------

TEST(LandUseMergePassesTest, ClosestClassPositions)
{
    MergePassRow row({{"A1", 1}});
    struct Case {
        const char* name;
        std::string code;
        std::vector<std::string> codes;
        int n;
        std::vector<std::uint64_t> expected;
    };
    // Against A1x: A1 shares 2 levels, A1x 3.
    const std::vector<Case> cases = {
        {"closest, n = 0", "A1x", {"A1", "A1x", "A1x"}, 0, {1, 2}},
        {"at least 2", "A1x", {"A1", "A1x", "A1x"}, 2, {0, 1, 2}},
        {"at least 4", "A1x", {"A1", "A1x", "A1x"}, 4, {}},
        {"empty code", "", {"A1"}, 0, {}},
        {"no codes", "A1", {}, 0, {}},
        {"no shared first level", "A1", {"B", "C"}, 0, {}},
        {"first level only", "A2", {"B", "A1x", "A"}, 0, {1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(row.probe.sameLevelPositions(c.code, c.codes, c.n), c.expected) << c.name;
}

TEST(LandUseMergePassesTest, ClosestAndOtherClassNeighbours)
{
    // Land 0 (A1x) with neighbours: 1 A1 (4), 2 A1x (3), 3 A1x (3), 4 B (9),
    // 5 unknown "Z" (9), 6 without code; 7 is an unknown code itself.
    MergePassRow row({{"A1x", 1}, {"A1", 4}, {"A1x", 3}, {"A1x", 3}, {"B", 9}, {"Z", 9}, {"", 1}, {"Z", 1}});
    struct Case {
        const char* name;
        std::uint64_t land;
        MergePassLandSet neighbours;
        bool found;
        std::uint64_t closest;
        MergePassLandSet closestSet;
        MergePassLandSet others;
    };
    const std::vector<Case> cases = {
        {"equal areas: lower ID", 0, {1, 2, 3, 4, 5, 6}, true, 2, {2, 3}, {1, 4, 5, 6}},
        {"no shared first level", 0, {4, 5, 6}, false, 0, {}, {4}},
        {"all of the closest class", 0, {2, 3, 5}, true, 2, {2, 3}, {}},
        {"no known candidate", 0, {5, 6}, false, 0, {}, {}},
        {"unknown own code", 7, {0, 1}, false, 0, {}, {}},
    };
    for (const Case& c : cases) {
        bool found = !c.found;
        EXPECT_EQ(row.probe.sameFirstClassNeighbour(c.land, c.neighbours, found, 0), c.closest) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(row.probe.sameFirstClassNeighbours(c.land, c.neighbours, 0), c.closestSet) << c.name;
        EXPECT_EQ(row.probe.difFirstClassNeighbours(c.land, c.neighbours), c.others) << c.name;
    }
    EXPECT_TRUE(row.hasDiagnostic(" attribute string Z is not valid!"));
}

// ---- Same-class passes -------------------------------------------------------

TEST(LandUseMergePassesTest, SameClassSweeps)
{
    struct Case {
        const char* name;
        std::vector<MergePassLand> lands;
        int compressLevel;
        std::map<std::uint64_t, MergePassLandSet> expected;
    };
    const std::vector<Case> cases = {
        {"level 0: codes differing below level 2", {{"A1x", 1}, {"A1", 2}, {"A2", 3}}, 0, {{1, {0, 1}}, {2, {2}}}},
        {"chain of three in one sweep", {{"B1", 1}, {"B1", 2}, {"B1", 1}, {"C", 1}}, 0, {{1, {0, 1, 2}}, {3, {3}}}},
        {"level 1: equal compressed codes", {{"A1x", 1}, {"A2", 2}, {"B1", 3}}, 1, {{1, {0, 1}}, {2, {2}}}},
        {"only-merged: an outsider is a partner",
         {{"C", 2}, {"C", 1, true}, {"C", 1, false, 3}, {"C", 1, false}},
         0,
         {{0, {0, 1}}, {2, {2}}, {3, {3}}}},
    };
    for (const Case& c : cases) {
        MergePassRow row(c.lands);
        row.processor->setCompressLevel(c.compressLevel);
        row.probe.changeFeatureAttribute();
        row.probe.mergeBySameCompressLevelFeature();
        EXPECT_EQ(row.live(), c.expected) << c.name;
    }
}

TEST(LandUseMergePassesTest, FirstNeighbourPass)
{
    // Land 1 (A1x) of listed class A absorbs its small B1 neighbour 0, not
    // the B1 land 2 at its threshold (2), nor the small C land 3 above it.
    MergePassRow row({{"B1", 0, 0, 1, 1, false},
                      {"A1x", 1, 0, 1, 1, false},
                      {"B1", 2, 0, 2, 1, false},
                      {"C", 1, 1, 1, 1, false},
                      {"A2", 10, 0, 3, 1, false},
                      {"B1", 13, 0, 1, 1, false}},
                     {});
    ASSERT_EQ(row.probe.neighbours().at(1), MergePassLandSet({0, 2, 3}));
    row.processor->addLevelAreaEpsilons("B1", 2);
    row.processor->addLevelAreaEpsilons("C", 2);
    row.processor->setMergeAreaEpsilon(0);
    Algorithm::AlgorithmVectorT<const char*> codes;
    codes.push_back("B1");
    row.processor->addFirstMergeNeighborAttribute(codes, "A");
    row.processor->setCompressLevel(1);
    row.probe.mergeFirstNeighborLand();
    // Group {0, 1}: the B1 land 0 is as large as 1 but 1 is of class A.
    // Group {4, 5}: 4 is larger anyway.
    EXPECT_EQ(row.live(),
              (std::map<std::uint64_t, MergePassLandSet>{{1, {0, 1}}, {2, {2}}, {3, {3}}, {4, {4, 5}}}));
    // Codes compressed afterwards.
    EXPECT_EQ(row.probe.codes().at(1), "A");
    EXPECT_EQ(row.probe.codes().at(2), "B");
}

TEST(LandUseMergePassesTest, SmallLandToClosestClass)
{
    struct Case {
        const char* name;
        std::vector<MergePassLand> lands;
        std::map<std::uint64_t, MergePassLandSet> expected;
    };
    // Threshold 2: a land of area 2 is not small.
    const std::vector<Case> cases = {
        {"larger closest neighbour", {{"A1", 3}, {"A1", 1}, {"A1", 4}}, {{0, {0}}, {2, {1, 2}}}},
        {"equal areas: lower ID", {{"A1", 3}, {"A1", 1}, {"A1", 3}}, {{0, {0, 1}}, {2, {2}}}},
        {"area at the threshold is not small", {{"A1", 2}, {"B", 9}}, {{0, {0}}, {1, {1}}}},
        {"closest over larger", {{"A1", 3}, {"A1x", 1}, {"A2", 5}}, {{0, {0, 1}}, {2, {2}}}},
    };
    for (const Case& c : cases) {
        MergePassRow row(c.lands, 2);
        row.probe.mergeSmallLandToSameClass();
        EXPECT_EQ(row.live(), c.expected) << c.name;
    }
}

TEST(LandUseMergePassesTest, SameFirstClassPerListedClass)
{
    // Class A is listed first and has nothing to merge; B still merges.
    MergePassRow row({{"A1", 1}, {"C", 1}, {"A2", 1, false, 3}, {"B1", 2}, {"B", 1}});
    row.processor->addFirstLevelMergeAttribute("A");
    row.processor->addFirstLevelMergeAttribute("B");
    row.probe.initialUnMergeAttributes();
    row.probe.mergeSmallLandSecond();
    EXPECT_EQ(row.live(), (std::map<std::uint64_t, MergePassLandSet>{{0, {0}}, {1, {1}}, {2, {2}}, {3, {3, 4}}}));
    EXPECT_TRUE(row.hasDiagnostic("----------222222222 111-------------"));
    EXPECT_TRUE(row.hasDiagnostic("----------222222222 333-------------"));
}

// ---- Small-land passes ---------------------------------------------------------

TEST(LandUseMergePassesTest, SmallLandIntoNeighbour)
{
    struct Case {
        const char* name;
        std::vector<MergePassLand> lands;
        std::uint64_t style;
        std::vector<const char*> unMerge;
        std::vector<const char*> natural;
        std::map<std::uint64_t, MergePassLandSet> expected;
    };
    // Threshold 2.
    const std::vector<Case> cases = {
        {"same first level left alone", {{"B", 9}, {"A1", 1}, {"A2", 1}}, 0, {}, {}, {{0, {0}}, {1, {1}}, {2, {2}}}},
        {"style 0x01, only the closest class", {{"A1", 9}, {"A1", 1}}, 1, {}, {}, {{0, {0}}, {1, {1}}}},
        {"style 0x01, another class", {{"A1", 5}, {"A1", 1}, {"B", 4}}, 1, {}, {}, {{0, {0}}, {2, {1, 2}}}},
        {"equal areas: lower ID", {{"B", 4}, {"A1", 1}, {"C", 4}}, 0, {}, {}, {{0, {0, 1}}, {2, {2}}}},
        {"unmerge classes only", {{"B", 3}, {"A1", 1}, {"C", 4}}, 0, {"B", "C"}, {}, {{0, {0}}, {2, {1, 2}}}},
        {"natural prefers natural", {{"B", 3}, {"A1", 1}, {"C", 9}}, 0, {}, {"A", "B"}, {{0, {0, 1}}, {2, {2}}}},
        {"natural without natural neighbour", {{"B", 3}, {"A1", 1}, {"C", 9}}, 0, {}, {"A"}, {{0, {0}}, {2, {1, 2}}}},
    };
    for (const Case& c : cases) {
        MergePassRow row(c.lands, 2);
        row.processor->setMergeStyle(c.style);
        for (const char* code : c.unMerge)
            row.processor->addUnMergeAttribute(code);
        for (const char* code : c.natural)
            row.processor->addNaturalAttribute(code);
        row.probe.initialUnMergeAttributes();
        row.probe.mergeSmallLandToNeighbor();
        EXPECT_EQ(row.live(), c.expected) << c.name;
    }
}

TEST(LandUseMergePassesTest, AbsorptionUpToTheBigThreshold)
{
    struct Case {
        const char* name;
        double big;
        bool onlyMerged;
        bool sameClass;
        MergePassLandSet absorbed;
    };
    // Land 0 (A1, 10) between only-merged B lands of 9, 4 and 8 (and an
    // only-merged A1 land of 3 for the same-class form).
    const std::vector<Case> cases = {
        {"threshold 25: all three", 25, true, false, {0, 1, 2, 3}},
        {"threshold 20: 4 and 8", 20, true, false, {0, 2, 3}},
        {"no only-merged set", 25, false, false, {0}},
        {"same class", 25, true, true, {0, 4}},
    };
    for (const Case& c : cases) {
        const bool om = c.onlyMerged;
        // Land 0 with the others on top of it and one below.
        MergePassRow stacked({{"A1", 0, 0, 10, 1, false},
                              {"B", 0, 1, 3, 3, om},
                              {"B", 3, 1, 2, 2, om},
                              {"B", 5, 1, 4, 2, om},
                              {"A1", 0, -1, 3, 1, om}},
                             {{"A1", c.big}});
        if (c.sameClass)
            stacked.probe.mergeSmallLandToBigSameClass();
        else
            stacked.probe.mergeSmallLandToBigNeighbor();
        bool found = false;
        for (const auto& live : stacked.live())
            if (live.second.count(0) != 0) {
                EXPECT_EQ(live.second, c.absorbed) << c.name;
                found = true;
            }
        EXPECT_TRUE(found) << c.name;
    }
}

} // namespace
