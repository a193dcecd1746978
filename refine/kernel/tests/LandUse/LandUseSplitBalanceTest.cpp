// The land-use processor's split balancing: the shares of each split land,
// the class area-ratio adjustment of those shares and the weighted cut.

#include "LandUseProcessorProbe.h"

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
typedef LandUseProcessorProbe::LandSet BalanceLandSet;
typedef std::map<std::string, double> BalanceClassAreas;

struct BalanceLand {
    const char* code;
    double x0, y0, x1, y1;
    bool split = false;
};

// A processor with the small test tree (codes kept as given), the lands
// added and the spatial set-up done.
struct BalanceScene {
    LandUseTest::ScratchFolder folder;
    LandUsePtr processor = LandUseTest::makeLandUse();
    LandUseProcessorProbe probe{*processor};

    explicit BalanceScene(const std::vector<BalanceLand>& lands, const std::vector<std::string>& unMerged = {})
    {
        const std::string path = folder.file("tree.xml");
        EXPECT_TRUE(LandUseTest::writeText(path, LandUseTest::smallLevelTreeText()));
        EXPECT_TRUE(processor->setTreeFilePath(path.c_str(), false));
        int fid = 0;
        for (const BalanceLand& land : lands) {
            GeometryPtr owned(LandUseTest::rectangle(land.x0, land.y0, land.x1 - land.x0, land.y1 - land.y0));
            processor->addLandInfo(owned.get(), 1, fid++, land.code, land.split);
        }
        for (const std::string& code : unMerged)
            probe.addUnMerged(code);
        probe.buildSpatialInfo();
    }
    bool live(std::uint64_t land) { return probe.mergedIds().count(land) != 0; }
    double area(std::uint64_t land) { return probe.areas().at(land); }
    double geometryArea(std::uint64_t land)
    {
        return Algorithm::GeometryAlgorithm::cacGeometryArea(probe.geometries().at(land));
    }
    // Shares set by hand, with their delta-map pairs.
    void setShares(std::uint64_t land, const std::vector<std::uint64_t>& neighbours, const std::vector<double>& shares)
    {
        probe.splitNeighbours()[land] = neighbours;
        probe.splitAreas()[land] = shares;
        for (std::size_t i = 0; i < neighbours.size(); ++i)
            probe.splitDeltas()[neighbours[i]].emplace_back(land, shares[i]);
    }
    void expectDeltasMatch(std::uint64_t land)
    {
        const std::vector<std::uint64_t>& neighbours = probe.splitNeighbours().at(land);
        const std::vector<double>& shares = probe.splitAreas().at(land);
        for (std::size_t i = 0; i < neighbours.size(); ++i)
            for (const auto& pair : probe.splitDeltas()[neighbours[i]]) {
                if (pair.first == land) {
                    EXPECT_DOUBLE_EQ(pair.second, shares[i]) << land << " " << neighbours[i];
                }
            }
    }
    double liveUnionArea()
    {
        LandUseProcessor::GeometryList all;
        for (const auto& live : probe.mergedIds())
            all.push_back(probe.geometries().at(live.first));
        GeometryPtr united(probe.mergeGeometry(all, 0));
        return united ? Algorithm::GeometryAlgorithm::cacGeometryArea(united.get()) : -1;
    }
    double liveAreaSum()
    {
        double sum = 0;
        for (const auto& live : probe.mergedIds())
            sum += area(live.first);
        return sum;
    }
};

// ---- Shares -------------------------------------------------------------------

TEST(LandUseSplitBalanceTest, SharesOfASplitLand)
{
    // The split land (C, 2 x 10 = 20) sits at x 10..12 between its
    // neighbours.
    struct Case {
        const char* name;
        std::vector<BalanceLand> lands;
        std::vector<std::string> unMerged;
        char code;
        std::vector<double> shares;
    };
    const std::vector<Case> cases = {
        {"no neighbours", {{"A", 0, 0, 10, 10}, {"C", 30, 0, 32, 10, true}}, {}, 0, {}},
        {"one neighbour", {{"A", 0, 0, 10, 10}, {"C", 10, 0, 12, 10, true}}, {}, 1, {20}},
        {"one mergeable of three",
         {{"A", 0, 0, 10, 10}, {"C", 10, 0, 12, 10, true}, {"B", 12, 0, 22, 10}, {"B", 10, 10, 12, 20}},
         {"B"}, 1, {20, 0, 0}},
        {"one class, areas 1 and 3",
         {{"A1", 9.9, 0, 10, 10}, {"C", 10, 0, 12, 10, true}, {"A1", 12, 0, 12.3, 10}}, {}, 2, {5, 15}},
        {"a split neighbour takes nothing",
         {{"A", 0, 0, 10, 10}, {"C", 10, 0, 12, 10, true}, {"C", 12, 0, 22, 10, true}}, {}, 1, {20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BalanceScene scene(c.lands, c.unMerged);
        std::vector<double> shares;
        EXPECT_EQ(scene.probe.cacLocalSplitArea(1, shares), c.code);
        ASSERT_EQ(shares.size(), c.shares.size());
        for (std::size_t i = 0; i < shares.size(); ++i)
            EXPECT_NEAR(shares[i], c.shares[i], 1e-9) << i;
    }
}

TEST(LandUseSplitBalanceTest, SharesAcrossClassesWeighAreaAndBoundary)
{
    // Neighbours of classes A (area 100, boundary 10) and B (area 25,
    // boundary 5). Two criteria over two items correlate fully, so CRITIC
    // weighs them equally: each share is half the area part plus half the
    // boundary part.
    BalanceScene scene({{"A", 0, 0, 10, 10}, {"C", 10, 0, 12, 10, true}, {"B", 12, 0, 17, 5}});
    std::vector<double> shares;
    EXPECT_EQ(scene.probe.cacLocalSplitArea(1, shares), 3);
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_NEAR(shares[0], 20 * (0.5 * 0.8 + 0.5 * 2.0 / 3.0), 1e-9);
    EXPECT_NEAR(shares[1], 20 * (0.5 * 0.2 + 0.5 * 1.0 / 3.0), 1e-9);
    EXPECT_NEAR(shares[0] + shares[1], 20, 1e-9);

    // A neighbour without a code keeps its position with share 0, so the
    // shares after it stay with their own neighbours.
    BalanceScene coded({{"A", 0, 0, 10, 10}, {"C", 10, 0, 12, 10, true}, {"", 12, 0, 22, 10}, {"B", 10, 10, 12, 20}});
    shares.clear();
    EXPECT_EQ(coded.probe.cacLocalSplitArea(1, shares), 3);
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_GT(shares[0], 0);
    EXPECT_DOUBLE_EQ(shares[1], 0);
    EXPECT_GT(shares[2], 0);
    EXPECT_NEAR(shares[0] + shares[1] + shares[2], 20, 1e-9);
}

TEST(LandUseSplitBalanceTest, BalancingNeedsSplitAndOtherLands)
{
    BalanceScene none({{"A", 0, 0, 10, 10}, {"C", 10, 0, 12, 10}});
    EXPECT_FALSE(none.probe.mergeSplitWholeBalance());
    EXPECT_TRUE(none.probe.splitAreas().empty());
    BalanceScene onlySplit({{"A", 0, 0, 10, 10, true}, {"C", 10, 0, 12, 10, true}});
    EXPECT_FALSE(onlySplit.probe.mergeSplitWholeBalance());
    EXPECT_TRUE(onlySplit.probe.splitAreas().empty());
    EXPECT_EQ(onlySplit.probe.mergedIds().size(), 2u);
    // A split land merged away earlier stands in its host's area and is
    // not shared out again.
    BalanceScene absorbed({{"A", 0, 0, 10, 10}, {"C", 10, 0, 12, 10, true}, {"B", 12, 0, 22, 10}});
    absorbed.probe.mergedIds().erase(1);
    absorbed.probe.mergedIds()[0] = {0, 1};
    EXPECT_FALSE(absorbed.probe.mergeSplitWholeBalance());
    EXPECT_TRUE(absorbed.probe.splitAreas().empty());
    EXPECT_DOUBLE_EQ(absorbed.area(0), 100);
}

// ---- Cut ------------------------------------------------------------------------

TEST(LandUseSplitBalanceTest, ProportionalLandIsCutWithoutAdjustment)
{
    BalanceScene scene({{"A1", 0, 0, 10, 10}, {"C", 10, 0, 12, 10, true}, {"A1", 12, 0, 42, 10}});
    EXPECT_TRUE(scene.probe.mergeSplitWholeBalance());
    EXPECT_EQ(scene.probe.splitAdjustCalls(), 1u);
    EXPECT_FALSE(scene.live(1));
    EXPECT_NEAR(scene.area(0) + scene.area(2), 420, 1e-6);
    EXPECT_GT(scene.area(0), 100);
    EXPECT_GT(scene.area(2), 300);
    EXPECT_NEAR(scene.liveUnionArea(), scene.liveAreaSum(), 1e-6);
    EXPECT_EQ(scene.probe.neighbours().at(0).count(1), 0u);
}

TEST(LandUseSplitBalanceTest, CutHandsTheLandToItsSharedNeighbours)
{
    // Neighbours 0 (left), 2 (right) and 3 (above); 3 gets no share.
    BalanceScene scene(
        {{"A", 0, 0, 10, 10}, {"C", 10, 0, 12, 10, true}, {"B", 12, 0, 22, 10}, {"A2", 10, 10, 12, 20}});
    const Geometries::Geometry* above = scene.probe.geometries().at(3);
    scene.setShares(1, {0, 2, 3}, {12, 8, 0});
    EXPECT_TRUE(scene.probe.splitLand(1));
    EXPECT_FALSE(scene.live(1));
    EXPECT_EQ(scene.probe.geometries().at(3), above);
    EXPECT_DOUBLE_EQ(scene.area(3), 20);
    EXPECT_NEAR(scene.area(0) + scene.area(2), 220, 1e-6);
    EXPECT_NEAR(scene.area(0), scene.geometryArea(0), 1e-9);
    EXPECT_NEAR(scene.liveUnionArea(), scene.liveAreaSum(), 1e-6);

    // At most one positive share: not cut, still in the result.
    BalanceScene single({{"A", 0, 0, 10, 10}, {"C", 10, 0, 12, 10, true}, {"B", 12, 0, 22, 10}});
    single.setShares(1, {0, 2}, {20, 0});
    EXPECT_FALSE(single.probe.splitLand(1));
    EXPECT_TRUE(single.live(1));
    EXPECT_DOUBLE_EQ(single.area(0), 100);
}

// ---- Adjustment -------------------------------------------------------------------

TEST(LandUseSplitBalanceTest, RatioRanges)
{
    BalanceScene scene({{"A", 0, 0, 10, 10}, {"B", 10, 0, 20, 10}, {"C", 20, 0, 22, 10, true}});
    const double narrow = 0.25 - 0.002;
    ASSERT_EQ(narrow + 0.002, 0.25);
    scene.probe.addRatioRange("B", narrow);
    struct Case {
        const char* name;
        double gainA, gainB;
        LandUseProcessor::CodeSet out;
    };
    // Whole areas A 1000, B 4, C 10000 of which 20 split (C: 0.998).
    const std::vector<Case> cases = {
        {"A 1.01, B exactly its range + 0.002 off 1", 10, 1, {}},
        {"A 1.0215 within the default 0.022", 21.5, 1, {}},
        {"A 1.0225 beyond it", 22.5, 1, {"A"}},
        {"B 1.3125 beyond its own range", 10, 1.25, {"B"}},
        {"A 0.97 below", -30, 1, {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scene.probe.outOfRange({{"C", 20}}, {{"A", c.gainA}, {"B", c.gainB}},
                                         {{"A", 1000}, {"B", 4}, {"C", 10000}}),
                  c.out);
        // The table: a heading, one line per class and an empty line.
        ASSERT_EQ(scene.probe.ratioTable().size(), 5u);
        EXPECT_EQ(scene.probe.ratioTable()[1].substr(0, 2), "A\t");
    }
    // A class without area has no ratio: it counts as in range.
    EXPECT_TRUE(scene.probe.outOfRange({}, {{"B", 5}}, {{"B", 0}}).empty());
}

// A weighted split land 0 (B1, class B, 20) with neighbours 1 (A), 2 (B)
// and 3 (C); the areas, shares and class areas are set by hand.
struct BalanceAdjustScene : BalanceScene {
    BalanceAdjustScene()
        : BalanceScene({{"B1", 10, 0, 12, 10, true}, {"A", 0, 0, 10, 10}, {"B", 12, 0, 22, 10},
                        {"C", 10, 10, 12, 20}})
    {
        probe.areas()[0] = 20;
        probe.areas()[1] = 100;
        probe.areas()[2] = 100;
        probe.areas()[3] = 100;
    }
    bool adjust(BalanceLandSet& exhausted, const BalanceClassAreas& whole)
    {
        return probe.mergeSplitAdjust(20, {0}, {{"B", 20}}, whole, exhausted);
    }
};

TEST(LandUseSplitBalanceTest, AdjustmentMovesShareBetweenClasses)
{
    // A gains 15 of 100 (1.15, above), B 5 of 120 less its 20 split
    // (0.875, below), C nothing (no share, not counted around the land):
    // E = 100 * 0.13 = 13, SUM = 100 * 0.105 = 10.5, min 10.5 moves.
    {
        BalanceAdjustScene scene;
        scene.setShares(0, {1, 2, 3}, {15, 5, 0});
        BalanceLandSet exhausted;
        EXPECT_TRUE(scene.adjust(exhausted, {{"A", 100}, {"B", 120}, {"C", 100}}));
        const std::vector<double>& shares = scene.probe.splitAreas().at(0);
        EXPECT_NEAR(shares[0], 15 - 10.5, 1e-9);
        EXPECT_NEAR(shares[1], 5 + 10.5, 1e-9);
        EXPECT_DOUBLE_EQ(shares[2], 0);
        EXPECT_NEAR(shares[0] + shares[1] + shares[2], 20, 1e-9);
        scene.expectDeltasMatch(0);
        EXPECT_TRUE(exhausted.empty());
    }
    // A share driven below 0: the shares stay, the land is exhausted and
    // not adjusted again.
    {
        BalanceAdjustScene scene;
        scene.setShares(0, {1, 2, 3}, {1, 19, 0});
        BalanceLandSet exhausted;
        // A 1.01 is in range: make A gain more through the class areas.
        EXPECT_TRUE(scene.adjust(exhausted, {{"A", 5}, {"B", 120}, {"C", 100}}));
        EXPECT_EQ(exhausted, BalanceLandSet({0}));
        EXPECT_EQ(scene.probe.splitAreas().at(0), std::vector<double>({1, 19, 0}));
        EXPECT_FALSE(scene.adjust(exhausted, {{"A", 5}, {"B", 120}, {"C", 100}}));
        EXPECT_EQ(scene.probe.splitAreas().at(0), std::vector<double>({1, 19, 0}));
    }
    // Every share with a class in one state: not valid, shares kept.
    {
        BalanceAdjustScene scene;
        scene.probe.codes()[2] = "A2";
        scene.setShares(0, {1, 2, 3}, {15, 5, 0});
        BalanceLandSet exhausted;
        EXPECT_FALSE(scene.adjust(exhausted, {{"A", 100}, {"B", 120}, {"C", 100}}));
        EXPECT_EQ(scene.probe.splitAreas().at(0), std::vector<double>({15, 5, 0}));
    }
    // Every class within range: false at once, after the table.
    {
        BalanceAdjustScene scene;
        scene.setShares(0, {1, 2, 3}, {1, 19, 0});
        BalanceLandSet exhausted;
        EXPECT_FALSE(scene.adjust(exhausted, {{"A", 1000}, {"B", 1000}, {"C", 100}}));
        EXPECT_EQ(scene.probe.ratioTable().size(), 5u);
        EXPECT_EQ(scene.probe.splitAreas().at(0), std::vector<double>({1, 19, 0}));
    }
}

TEST(LandUseSplitBalanceTest, AdjustmentLoopStopsAtItsLimit)
{
    // A above (1.5), B below (0.5) by the same amount and C in range: the
    // totals are equal, nothing moves, and every iteration reports work.
    ASSERT_EQ(1.5 - 1 - 0.02, 1 - 0.02 - 0.5);
    BalanceAdjustScene scene;
    scene.probe.areas()[3] = 100;
    scene.setShares(0, {1, 2, 3}, {10, 5, 5});
    // Gains: A 10 of 20 (1.5); B 5 of 30 less 20 split (0.5); C 5 of 500 (1.01).
    const std::uint64_t calls = scene.probe.adjustSplitShares(20, {0}, {{"B", 20}}, {{"A", 20}, {"B", 30}, {"C", 500}});
    EXPECT_EQ(calls, 10001u);
    EXPECT_EQ(scene.probe.splitAreas().at(0), std::vector<double>({10, 5, 5}));
    const std::vector<std::string>& notes = scene.processor->getDiagnostics();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "whileCount:10000"), 1);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "mergeSplitAdjust final!"), 1);
}

} // namespace
