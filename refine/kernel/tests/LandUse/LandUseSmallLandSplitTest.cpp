// The land-use processor's handling of small lands no class pass places:
// the split merge into neighbours, lone lands merged with each other,
// islands and common-vertex lands merged into their hosts, and the semantic
// merge by class proximity.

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
typedef LandUseProcessorProbe::LandSet SplitMergeLandSet;

struct SplitMergeLand {
    const char* code;
    Geometries::Polygon* polygon; // taken over by the scene
    bool onlyMerged = false;
};

// A processor with the small test tree (proximities read), the lands added
// and the spatial set-up done.
struct SplitMergeScene {
    LandUseTest::ScratchFolder folder;
    LandUsePtr processor = LandUseTest::makeLandUse();
    LandUseProcessorProbe probe{*processor};
    std::size_t count = 0;

    SplitMergeScene(const std::vector<SplitMergeLand>& lands, double threshold,
                    const std::map<std::string, double>& classThresholds = {})
    {
        const std::string path = folder.file("tree.xml");
        EXPECT_TRUE(LandUseTest::writeText(path, LandUseTest::smallLevelTreeText()));
        EXPECT_TRUE(processor->setTreeFilePath(path.c_str(), true));
        processor->setMergeAreaEpsilon(threshold);
        for (const auto& value : classThresholds)
            EXPECT_TRUE(processor->addLevelAreaEpsilons(value.first.c_str(), value.second));
        int fid = 0;
        for (const SplitMergeLand& land : lands) {
            GeometryPtr owned(land.polygon);
            processor->addLandInfo(owned.get(), 1, fid++, land.code, land.onlyMerged);
        }
        count = lands.size();
        probe.buildSpatialInfo();
    }
    bool live(std::uint64_t land) { return probe.mergedIds().count(land) != 0; }
    double area(std::uint64_t land) { return probe.areas().at(land); }
    double geometryArea(std::uint64_t land)
    {
        return Algorithm::GeometryAlgorithm::cacGeometryArea(probe.geometries().at(land));
    }
    // The area of the union of all live lands: their area sum when none
    // overlaps another.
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
    // Every land other than the dissolved ones is in exactly one live
    // land's group.
    void expectGroupsCover(const SplitMergeLandSet& dissolved = {})
    {
        std::map<std::uint64_t, int> seen;
        for (const auto& live : probe.mergedIds())
            for (std::uint64_t member : live.second)
                ++seen[member];
        for (std::uint64_t land = 0; land < count; ++land) {
            if (dissolved.count(land) != 0)
                EXPECT_EQ(seen.count(land), 0u) << land;
            else
                EXPECT_EQ(seen[land], 1) << land;
        }
    }
    std::vector<std::string> notes(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : processor->getDiagnostics())
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        return found;
    }
};

Geometries::Polygon* splitMergeRect(double x0, double y0, double x1, double y1)
{
    return LandUseTest::rectangle(x0, y0, x1 - x0, y1 - y0);
}

// A square frame: the outer square with the inner one as its hole.
Geometries::Polygon* splitMergeFrame(double outer0, double outer1, double inner0, double inner1)
{
    Geometries::Polygon* frame = splitMergeRect(outer0, outer0, outer1, outer1);
    GeometryPtr hole(splitMergeRect(inner0, inner0, inner1, inner1));
    frame->addInteriorRing(static_cast<Geometries::Polygon*>(hole.get())->getExteriorRing()->clone(), true);
    return frame;
}

// ---- Split merge ------------------------------------------------------------

TEST(LandUseSmallLandSplitTest, SplitMergeSharesTheLandOut)
{
    struct Case {
        const char* name;
        std::vector<SplitMergeLand> lands;
        std::uint64_t dissolved;
        std::vector<std::string> unMerged;
        bool staysLive;
        SplitMergeLandSet receivers; // lands whose area grows
        std::vector<std::pair<std::uint64_t, std::uint64_t>> linked; // neighbours afterwards
    };
    const std::vector<Case> cases = {
        {"outside a non-empty only-merged set",
         {{"A", splitMergeRect(0, 0, 10, 10), true}, {"B", splitMergeRect(10, 0, 12, 10)},
          {"A", splitMergeRect(12, 0, 22, 10)}},
         1, {}, true, {}, {}},
        {"empty only-merged set",
         {{"A", splitMergeRect(0, 0, 10, 10)}, {"B", splitMergeRect(10, 0, 12, 10)},
          {"A", splitMergeRect(12, 0, 22, 10)}},
         1, {}, false, {0, 2}, {{0, 2}}},
        {"no neighbours",
         {{"A", splitMergeRect(0, 0, 10, 10)}, {"B", splitMergeRect(20, 0, 22, 10)}}, 1, {}, true, {}, {}},
        {"one mergeable neighbour takes it whole",
         {{"A", splitMergeRect(0, 0, 10, 10)}, {"B", splitMergeRect(10, 0, 12, 10)}}, 1, {}, false, {0}, {}},
        {"all neighbours unmerged: shared among them",
         {{"C", splitMergeRect(0, 0, 10, 10)}, {"B", splitMergeRect(10, 0, 12, 10)},
          {"C", splitMergeRect(12, 0, 22, 10)}},
         1, {"C"}, false, {0, 2}, {{0, 2}}},
        {"only the mergeable neighbours receive",
         {{"A", splitMergeRect(0, 0, 10, 10)}, {"B", splitMergeRect(10, 0, 12, 10)},
          {"C", splitMergeRect(12, 0, 22, 10)}},
         1, {"C"}, false, {0}, {{0, 2}}},
        {"an island goes whole to its surrounding land",
         {{"A", splitMergeFrame(0, 30, 10, 20)}, {"B", splitMergeFrame(10, 20, 14, 16)},
          {"A1", splitMergeRect(14, 14, 16, 16)}},
         1, {}, false, {0}, {{0, 2}}},
        // The land's outline touches itself at (20, 10): its square beside
        // the two receivers is shared out, its small square beside the
        // unmerged C reaches no receiver through an arc and stays with the
        // land, which stays live with it.
        {"a part no receiver reaches stays with the land",
         {{"A", splitMergeRect(0, 0, 10, 10)},
          {"B", LandUseTest::ringPolygon({{10, 0}, {20, 0}, {20, 10}, {24, 10}, {24, 14}, {20, 14}, {20, 10}, {10, 10}})},
          {"A", splitMergeRect(10, -10, 20, 0)}, {"C", splitMergeRect(24, 10, 34, 14)}},
         1, {"C"}, true, {0, 2}, {{0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitMergeScene scene(c.lands, 0);
        for (const std::string& code : c.unMerged)
            scene.probe.addUnMerged(code);
        std::map<std::uint64_t, double> before;
        for (const auto& live : scene.probe.mergedIds())
            before[live.first] = scene.area(live.first);
        const double total = scene.liveAreaSum();

        scene.probe.mergeSplitLand(c.dissolved);

        EXPECT_EQ(scene.live(c.dissolved), c.staysLive);
        double receivedSum = 0, receiversBefore = 0;
        for (const auto& land : before) {
            if (land.first == c.dissolved)
                continue;
            if (c.receivers.count(land.first) != 0) {
                EXPECT_GT(scene.area(land.first), land.second + 1e-9) << land.first;
                receivedSum += scene.area(land.first);
                receiversBefore += land.second;
            } else {
                EXPECT_DOUBLE_EQ(scene.area(land.first), land.second) << land.first;
            }
            EXPECT_NEAR(scene.area(land.first), scene.geometryArea(land.first), 1e-9 * total) << land.first;
            if (!c.staysLive) {
                EXPECT_EQ(scene.probe.neighbourSets().at(land.first).count(c.dissolved), 0u) << land.first;
            }
        }
        if (!c.receivers.empty()) {
            const double kept = c.staysLive ? scene.area(c.dissolved) : 0.0;
            EXPECT_NEAR(receivedSum + kept, receiversBefore + before.at(c.dissolved), 1e-9 * total);
            if (c.staysLive) {
                EXPECT_GT(kept, 0.0);
                EXPECT_LT(kept, before.at(c.dissolved));
                EXPECT_NEAR(kept, scene.geometryArea(c.dissolved), 1e-9 * total);
            }
        }
        EXPECT_NEAR(scene.liveUnionArea(), scene.liveAreaSum(), 1e-9 * total);
        EXPECT_NEAR(scene.liveAreaSum(), total, 1e-9 * total);
        scene.expectGroupsCover(c.staysLive ? SplitMergeLandSet() : SplitMergeLandSet({c.dissolved}));
        for (const auto& pair : c.linked) {
            EXPECT_EQ(scene.probe.neighbourSets().at(pair.first).count(pair.second), 1u);
            EXPECT_EQ(scene.probe.neighbourSets().at(pair.second).count(pair.first), 1u);
        }
    }
}

// ---- Lone lands and islands -------------------------------------------------

TEST(LandUseSmallLandSplitTest, TouchingLoneLandsMergeFirstTheLargerSurviving)
{
    // B (4) and C (6) share no class level with each other or with A.
    SplitMergeScene scene({{"A", splitMergeRect(0, 0, 20, 10)}, {"B", splitMergeRect(0, 10, 4, 11)},
                           {"C", splitMergeRect(4, 10, 10, 11)}},
                          11);
    EXPECT_EQ(scene.probe.mergeSmallLand(), SplitMergeLandSet({2}));
    EXPECT_EQ(scene.probe.mergedIds().at(2), SplitMergeLandSet({1, 2}));
    EXPECT_FALSE(scene.live(1));
    scene.expectGroupsCover();
    // The merged pair is an island of A now: the whole sequence ends in A.
    SplitMergeScene whole({{"A", splitMergeRect(0, 0, 20, 10)}, {"B", splitMergeRect(0, 10, 4, 11)},
                           {"C", splitMergeRect(4, 10, 10, 11)}},
                          11);
    whole.probe.mergeSmallLandToNeighborSplit();
    EXPECT_EQ(whole.probe.mergedIds(), (std::map<std::uint64_t, SplitMergeLandSet>{{0, {0, 1, 2}}}));
    EXPECT_DOUBLE_EQ(whole.area(0), 210.0);
    EXPECT_TRUE(whole.notes("splitID").empty());
}

TEST(LandUseSmallLandSplitTest, IslandsGoToTheirHosts)
{
    // 1 lies in the hole of 0; 2 (not small) touches 0 along an edge only.
    SplitMergeScene scene({{"A", splitMergeFrame(0, 30, 10, 20)}, {"B", splitMergeRect(10, 10, 20, 20)},
                           {"C", splitMergeRect(30, 0, 60, 30)}},
                          200);
    EXPECT_EQ(scene.probe.mergeIslandLand({1, 2}), SplitMergeLandSet());
    EXPECT_FALSE(scene.live(1));
    EXPECT_TRUE(scene.live(2));
    EXPECT_DOUBLE_EQ(scene.area(0), 900.0);
    EXPECT_DOUBLE_EQ(scene.geometryArea(0), 900.0);
    EXPECT_EQ(scene.probe.neighbourSets().at(0), SplitMergeLandSet({2}));
    scene.expectGroupsCover();

    // Two small lands that are each other's only neighbour: one absorbs
    // the other once, and one of them stays live.
    SplitMergeScene pair({{"B", splitMergeRect(0, 0, 4, 1)}, {"C", splitMergeRect(4, 0, 10, 1)}}, 100);
    pair.probe.mergeIslandLand({0, 1});
    EXPECT_EQ(pair.probe.mergedIds(), (std::map<std::uint64_t, SplitMergeLandSet>{{0, {0, 1}}}));
    EXPECT_DOUBLE_EQ(pair.area(0), 10.0);
}

TEST(LandUseSmallLandSplitTest, LandOnTheVerticesOfOneNeighbourGoesToIt)
{
    // 1 sits in the notch of the U-shaped 0 (every vertex of 1 is one of
    // 0's); 2 closes the notch above it; 3 and 4 touch 1 at single vertices.
    Geometries::Polygon* u = LandUseTest::ringPolygon(
        {{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
    SplitMergeScene scene({{"A", u}, {"C", splitMergeRect(10, 10, 20, 20)}, {"B", splitMergeRect(10, 20, 20, 30)},
                           {"A", splitMergeRect(0, 20, 10, 30)}, {"B", splitMergeRect(20, 20, 30, 30)}},
                          150);
    const SplitMergeLandSet before0 = scene.probe.neighbourSets().at(0);
    EXPECT_EQ(before0, SplitMergeLandSet({1, 3, 4}));
    EXPECT_EQ(scene.probe.mergeComNodeIslandLand({1}), SplitMergeLandSet());
    EXPECT_FALSE(scene.live(1));
    EXPECT_DOUBLE_EQ(scene.area(0), 600.0);
    EXPECT_EQ(scene.probe.neighbourSets().at(0), SplitMergeLandSet({3, 4}));
    EXPECT_EQ(scene.probe.neighbourSets().at(2).count(1), 0u);
    scene.expectGroupsCover();
}

TEST(LandUseSmallLandSplitTest, LoneLandWithoutAHostIsSplit)
{
    SplitMergeScene scene({{"A", splitMergeRect(0, 0, 10, 10)}, {"C", splitMergeRect(10, 0, 12, 10)},
                           {"B", splitMergeRect(12, 0, 22, 10)}},
                          50);
    scene.probe.mergeSmallLandToNeighborSplit();
    EXPECT_EQ(scene.notes("splitID"), std::vector<std::string>({"splitID:1"}));
    EXPECT_FALSE(scene.live(1));
    EXPECT_NEAR(scene.liveAreaSum(), 220.0, 1e-9);
    EXPECT_NEAR(scene.liveUnionArea(), 220.0, 1e-9);
    scene.expectGroupsCover({1});

    // A small land with a neighbour of its own class is no lone land.
    SplitMergeScene none({{"A", splitMergeRect(0, 0, 10, 10)}, {"A1", splitMergeRect(10, 0, 12, 10)},
                          {"B", splitMergeRect(12, 0, 22, 10)}},
                         50);
    none.probe.mergeSmallLandToNeighborSplit();
    EXPECT_EQ(none.probe.mergedIds().size(), 3u);
    EXPECT_TRUE(none.notes("splitID").empty());
}

// ---- Semantic merge -----------------------------------------------------------

TEST(LandUseSmallLandSplitTest, SemanticMergeSwapsWithASmallerOnlyNeighbour)
{
    // 0 (B, 4, threshold 10) and its only neighbour 1 (A, 2, no threshold):
    // 1 is dropped when taken, 0 absorbs it and is queued again.
    SplitMergeScene scene({{"B", splitMergeRect(0, 0, 4, 1)}, {"A", splitMergeRect(4, 0, 6, 1)}}, 0, {{"B", 10}});
    scene.probe.mergeSmallLandToSemanticNeighbor();
    EXPECT_EQ(scene.probe.mergedIds(), (std::map<std::uint64_t, SplitMergeLandSet>{{0, {0, 1}}}));
    EXPECT_DOUBLE_EQ(scene.area(0), 6.0);
    EXPECT_EQ(scene.notes("fidNeighbor"), std::vector<std::string>({"fidNeighbor.size() == 1 swap:0 1"}));
    std::vector<std::string> counters;
    for (const std::string& line : scene.processor->getDiagnostics())
        if (line.find("Size:") != std::string::npos)
            counters.push_back(line);
    EXPECT_EQ(counters, std::vector<std::string>({"semanticNeighborSize:2", "islandSize:1", "trueIteratorSize:1",
                                                  "iteratorSize:3"}));
}

TEST(LandUseSmallLandSplitTest, SemanticTargets)
{
    struct Case {
        const char* name;
        std::vector<SplitMergeLand> lands;
        std::map<std::uint64_t, SplitMergeLandSet> live;
    };
    const std::vector<Case> cases = {
        // Both neighbours are of class A (1.0): the larger takes it.
        {"own first-level class, largest",
         {{"A2", splitMergeRect(5, 1, 6, 2)}, {"A1", splitMergeRect(0, 0, 5, 3)}, {"A", splitMergeRect(6, 0, 14, 3)}},
         {{1, {1}}, {2, {0, 2}}}},
        // 1.0 for the small B land beats the stored 0.75 of B to A.
        {"proximity 1.0 beats a stored one",
         {{"B1", splitMergeRect(5, 1, 6, 2)}, {"B", splitMergeRect(0, 0, 5, 3)}, {"A", splitMergeRect(6, 0, 56, 3)}},
         {{1, {0, 1}}, {2, {2}}}},
        // The next-best neighbour has the target's code: both are merged.
        {"next best of the target's code joins",
         {{"A2", splitMergeRect(5, 1, 6, 2)}, {"A1", splitMergeRect(0, 0, 5, 3)}, {"A1", splitMergeRect(6, 0, 14, 3)}},
         {{2, {0, 1, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitMergeScene scene(c.lands, 2);
        scene.probe.mergeSmallLandToSemanticNeighbor();
        EXPECT_EQ(scene.probe.mergedIds(), c.live);
        for (const auto& live : c.live)
            EXPECT_NEAR(scene.area(live.first), scene.geometryArea(live.first), 1e-9);
        scene.expectGroupsCover();
    }
}

TEST(LandUseSmallLandSplitTest, SemanticMergeWaitsAndQueuesTargetsAgain)
{
    // 0 (C, 1) has neighbours of classes without proximities: it waits,
    // and is taken again after 2 merges into 3.
    {
        SplitMergeScene scene({{"C", splitMergeRect(10, 0, 11, 1)}, {"A", splitMergeRect(0, 0, 10, 5)},
                               {"A2", splitMergeRect(40, 0, 42, 1)}, {"A1", splitMergeRect(42, 0, 52, 2)},
                               {"B", splitMergeRect(11, 0, 21, 5)}},
                              10);
        scene.probe.mergeSmallLandToSemanticNeighbor();
        EXPECT_TRUE(scene.live(0));
        EXPECT_EQ(scene.probe.mergedIds().at(3), SplitMergeLandSet({2, 3}));
        EXPECT_EQ(scene.notes("iteratorSize"), std::vector<std::string>({"iteratorSize:6"}));
        EXPECT_EQ(scene.notes("trueIteratorSize"), std::vector<std::string>({"trueIteratorSize:1"}));
    }
    // 0 (A, 2) has no candidate and waits; 1 (B, 3) goes to it (B to A
    // 0.75): the target, out of the queue and still small, is queued again
    // with its merged area (and waits again).
    {
        SplitMergeScene scene({{"A", splitMergeRect(10, 0, 12, 1)}, {"B", splitMergeRect(12, 0, 15, 1)},
                               {"C", splitMergeRect(0, 0, 10, 5)}, {"C", splitMergeRect(10, 1, 15, 5)},
                               {"C", splitMergeRect(15, 0, 25, 5)}},
                              10);
        scene.probe.mergeSmallLandToSemanticNeighbor();
        EXPECT_EQ(scene.probe.mergedIds().at(0), SplitMergeLandSet({0, 1}));
        EXPECT_DOUBLE_EQ(scene.area(0), 5.0);
        EXPECT_EQ(scene.notes("iteratorSize"), std::vector<std::string>({"iteratorSize:6"}));
        scene.expectGroupsCover();
    }
}

// A land whose geometry crosses itself: no union with it can be made.
Geometries::Polygon* splitMergeBowtie(double x, double y)
{
    return LandUseTest::ringPolygon({{x, y}, {x + 1, y + 1}, {x + 1, y}, {x, y + 1}});
}

TEST(LandUseSmallLandSplitTest, FailedUnionMergesNothing)
{
    struct Case {
        const char* name;
        void (*run)(LandUseProcessorProbe&);
    };
    const Case cases[] = {
        {"semantic merge", [](LandUseProcessorProbe& probe) { probe.mergeSmallLandToSemanticNeighbor(); }},
        {"island merge", [](LandUseProcessorProbe& probe) { probe.mergeIslandLand({1}); }},
        {"split merge", [](LandUseProcessorProbe& probe) { probe.mergeSplitLand(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 1 (A2, small) touches 0 (A1, 15) along an edge, its only
        // neighbour; its geometry is made to cross itself after the set-up.
        SplitMergeScene scene({{"A1", LandUseTest::ringPolygon({{0, 0}, {5, 0}, {5, 3}, {0, 3}})},
                               {"A2", splitMergeRect(5, 1, 6, 2)}},
                              2);
        ASSERT_EQ(scene.probe.neighbourSets().at(1), SplitMergeLandSet({0}));
        scene.probe.updateFeatureGeos({{1, splitMergeBowtie(5, 1)}});
        const Geometries::Geometry* host = scene.probe.geometries().at(0);
        c.run(scene.probe);
        EXPECT_EQ(scene.probe.mergedIds(), (std::map<std::uint64_t, SplitMergeLandSet>{{0, {0}}, {1, {1}}}));
        EXPECT_EQ(scene.probe.geometries().at(0), host);
        EXPECT_DOUBLE_EQ(scene.area(0), 15.0);
        EXPECT_EQ(scene.probe.neighbourSets().at(0), SplitMergeLandSet({1}));
    }
}

} // namespace
