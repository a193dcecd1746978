// Level runs give the output recorded before they were made faster.
// Levels of search type 1 as before the upstream lengths were decided from
// per-stem bounds: each case's digest (every arc's level and widths, with
// and without the selection, far-source ratios 0.8 and 1) is the one the
// per-confluence searches gave, on small nets with ties and loops, combs
// whose tributaries outgrow the stem near its head, and binary trees,
// uneven and mirror-symmetric. The other search types and the width-only
// walk as before the run kept its tables hashed.

#include <HydroKernel/Level/RiverLevel.h>

#include "RiverLevelTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoNode;
using RiverLevelTest::ArcSpec;
using RiverLevelTest::RiverLevelProbe;
using RiverLevelTest::RiverNet;
using RiverLevelTest::riverNetOf;

// The arcs digitised downstream, as the selection expects of river lines;
// the generators list each arc from its downstream end.
RiverNet levelEqDownstream(std::vector<ArcSpec> specs)
{
    for (ArcSpec& spec : specs)
        std::reverse(spec.path.begin(), spec.path.end());
    return riverNetOf(specs);
}

// A stem of `teeth` two-arc reaches along the x axis from the outlet at the
// origin, a tributary at every stem node whose length grows with its
// distance from the outlet (so that near the stem's head the tributary is
// the longer way), some of two arcs with a side branch.
RiverNet levelEqComb(int teeth)
{
    std::vector<ArcSpec> specs;
    for (int i = 0; i < teeth; ++i) {
        const double x = 20.0 * i;
        specs.push_back({{{x, 0}, {x + 10, 0.5 * (i % 3)}}, 0, 1, 1});
        specs.push_back({{{x + 10, 0.5 * (i % 3)}, {x + 20, 0}}, 0, 1, 1});
    }
    for (int i = 1; i <= teeth; ++i) {
        const double x = 20.0 * i;
        const double reach = 5.0 + 0.02 * i * (i % 4) + (i % 7);
        if (i % 5 == 0) {
            specs.push_back({{{x, 0}, {x + 3, reach}}, 0, 2 + i, 0});
            specs.push_back({{{x + 3, reach}, {x + 3, 2 * reach}}, 0, 2 + i, 0});
            specs.push_back({{{x + 3, reach}, {x + 9, reach + 4}}, 0, 2 + i, 0});
        } else {
            specs.push_back({{{x, 0}, {x - 2.0 * (i % 3), reach}}, 0, 2 + i, 0});
        }
    }
    return levelEqDownstream(specs);
}

// A binary tree of the given depth, reaches from each fork to its two
// children. Uneven: the children spread unequally and climb by varying
// steps; mirror-symmetric: both halves are mirror images, so the two
// candidates of every fork have exactly equal upstream lengths.
RiverNet levelEqTree(int depth, bool mirror)
{
    std::vector<ArcSpec> specs;
    struct Fork {
        double x, y, spread;
        int level;
    };
    specs.push_back({{{0, 0}, {0, 10}}, 0, 1, 0});
    std::vector<Fork> stack{{0, 10, static_cast<double>(1 << depth), 0}};
    while (!stack.empty()) {
        const Fork at = stack.back();
        stack.pop_back();
        if (at.level == depth)
            continue;
        for (int side : {-1, 1}) {
            const double share = mirror ? 0.5 : (side < 0 ? 0.5 : 0.45);
            const double climb = mirror ? 10.0 : 10.0 + (at.level % 3) + 0.25 * (side > 0);
            const Fork child{at.x + side * at.spread * share, at.y + climb, at.spread / 2, at.level + 1};
            specs.push_back({{{at.x, at.y}, {child.x, child.y}}, 0, 1, 0});
            stack.push_back(child);
        }
    }
    return levelEqDownstream(specs);
}

// A trunk with two tributaries of exactly the stem's upstream length (a
// tie the first candidate wins), a braided stretch (two arcs between the
// same nodes and a loop through a side channel) and a net polygon free
// loop upstream of it.
RiverNet levelEqBraided()
{
    return levelEqDownstream({{{{0, 0}, {100, 0}}, 0, 1, 1},
                       {{{100, 0}, {200, 0}}, 0, 1, 1},
                       {{{100, 0}, {100, 100}}, 0, 2, 2},
                       {{{200, 0}, {300, 0}}, 0, 1, 1},
                       {{{200, 0}, {250, 40}, {300, 0}}, 0, 3, 3},
                       {{{300, 0}, {400, 0}}, 0, 1, 1},
                       {{{400, 0}, {400, 60}, {450, 60}}, 0, 4, 4},
                       {{{400, 0}, {450, 0}, {450, 60}}, 0, 5, 5},
                       {{{450, 60}, {450, 160}}, 0, 4, 4},
                       {{{400, 0}, {500, 0}}, 0, 1, 1},
                       {{{500, 0}, {600, 0}}, 0, 1, 1},
                       {{{500, 0}, {500, -100}}, 0, 6, 6},
                       {{{200, 0}, {200, -100}}, 0, 7, 7}});
}

// Arriving from the west at the origin: one candidate reaches a far source
// straight on and a near one (0.65 of the farthest, squared) along a
// winding chain 137 long, the other runs 120 south to its source; the
// ratio decides whether the winding chain counts.
RiverNet levelEqWinding()
{
    return riverNetOf({{{{-10, 0}, {0, 0}}, 0, 0, 0},
                       {{{0, 0}, {10, 0}}, 0, 1, 1},
                       {{{10, 0}, {100, 0}}, 0, 2, 2},
                       {{{10, 0}, {15, 5}}, 0, 3, 3},
                       {{{15, 5}, {15, 40}}, 0, 3, 3},
                       {{{15, 40}, {40, 40}}, 0, 3, 3},
                       {{{40, 40}, {40, 80}}, 0, 3, 3},
                       {{{40, 80}, {10, 80}}, 0, 3, 3},
                       {{{0, 0}, {0, -120}}, 0, 4, 4}});
}

// A level run from the outlet at the origin, every other dangling node a
// source, with the widths of a two-step table.
void levelEqConfigure(RiverLevelProbe& level, RiverNet& net, bool select)
{
    level.setTopology(net.topology.get());
    TopoNode* outlet = net.nodeAt(0, 0);
    RiverLevel::TopoNodeVector mouths;
    mouths.push_back(outlet);
    level.setToNodes(mouths);
    RiverLevel::TopoNodeVector sources;
    for (TopoNode* node : net.topology->getTopoNodes())
        if (node != nullptr && node != outlet && node->getArcSpokeSize() == 1)
            sources.push_back(node);
    level.setFromNodes(sources);
    RiverLevel::LengthToWidth table = {{100, 0.3}, {1000, 0.6}};
    level.setRiverLengthToWidth(table);
    level.setRiverStandardLength(10000);
    level.setSearchInPolygonByAngle(false);
    level.setIsSelect(select);
    level.setSelectRate(0.5);
}

// Levels of search type 1.
std::string levelEqRun(RiverNet& net, double ratio, bool select)
{
    RiverLevelProbe level;
    levelEqConfigure(level, net, select);
    level.setSearchType(1);
    level.setOptimizeLengthRatio(ratio);
    level.processLevel();
    return RiverLevelTest::levelRunDigest(level, *net.topology);
}

TEST(RiverLevelEqualityTest, SearchTypeOneLevelsAsBefore)
{
    struct LevelEqCase {
        std::string name;
        std::function<RiverNet()> make;
        // Ratio 0.8 without and with the selection, then ratio 1 likewise.
        std::vector<std::string> digests;
        // Left out of the sanitizer build, where it takes seconds.
        bool large;
    };
    const std::vector<LevelEqCase> cases = {
        {"braided trunk with ties", levelEqBraided,
         {"9a1e8c6cf6cfc3fd", "621e8ffcf542e75a", "9a1e8c6cf6cfc3fd", "621e8ffcf542e75a"}, false},
        {"comb of 1000 tributaries", [] { return levelEqComb(1000); },
         {"337142829c3982fa", "69dfcc19c26f499c", "337142829c3982fa", "69dfcc19c26f499c"}, false},
        {"comb of 3000 tributaries", [] { return levelEqComb(3000); },
         {"df859378482fc10c", "020b1da3e7ee3f6c", "df859378482fc10c", "020b1da3e7ee3f6c"}, true},
        {"uneven binary tree of depth 11", [] { return levelEqTree(11, false); },
         {"689e43fa03f593ef", "d2f5436e27cc9ad2", "689e43fa03f593ef", "d2f5436e27cc9ad2"}, true},
        {"mirrored binary tree of depth 9", [] { return levelEqTree(9, true); },
         {"fef53bd4c9071c23", "e71f01827f6ab147", "fef53bd4c9071c23", "e71f01827f6ab147"}, false},
    };
    for (const LevelEqCase& tc : cases) {
#if defined(__SANITIZE_ADDRESS__)
        if (tc.large)
            continue;
#endif
        SCOPED_TRACE(tc.name);
        std::size_t k = 0;
        for (double ratio : {0.8, 1.0})
            for (bool select : {false, true}) {
                RiverNet net = tc.make();
                EXPECT_EQ(levelEqRun(net, ratio, select), tc.digests[k++]) << "ratio " << ratio << " select " << select;
            }
    }
}

// The widths and levels as listed: levelRunDigest, then the places of the
// arcs in the order both getters list them and every node width in the
// order of the node map, each node by its place in the topology.
std::string levelEqListedDigest(RiverLevel& level, Algorithm::Topology& topology)
{
    RiverLevelTest::ResultDigest digest;
    const std::string run = RiverLevelTest::levelRunDigest(level, topology);
    for (char c : run)
        digest.add(static_cast<std::uint64_t>(c));
    std::map<const Algorithm::TopoArc*, std::uint64_t> arcPlaces;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            arcPlaces.emplace(arc, arcPlaces.size());
    RiverLevel::TopoArcVector arcs;
    Algorithm::AlgorithmVectorT<int> levels;
    level.getMapArcLevel(arcs, levels);
    Algorithm::AlgorithmVectorT<double> widths;
    level.getMapArcWidth(arcs, widths);
    for (const Algorithm::TopoArc* arc : arcs)
        digest.add(arcPlaces.count(arc) != 0 ? arcPlaces.at(arc) : ~std::uint64_t(0));
    std::map<const TopoNode*, std::uint64_t> nodePlaces;
    for (const TopoNode* node : topology.getTopoNodes())
        if (node != nullptr)
            nodePlaces.emplace(node, nodePlaces.size());
    for (const auto& entry : level.getMapNodeWidth()) {
        digest.add(nodePlaces.count(entry.first) != 0 ? nodePlaces.at(entry.first) : ~std::uint64_t(0));
        digest.add(entry.second);
    }
    return digest.text();
}

// The getters list in creation order, whatever order the run keeps them in.
void levelEqExpectSerialOrder(RiverLevel& level)
{
    RiverLevel::TopoArcVector arcs;
    Algorithm::AlgorithmVectorT<int> levels;
    level.getMapArcLevel(arcs, levels);
    EXPECT_TRUE(std::is_sorted(arcs.begin(), arcs.end(), Algorithm::TopoSerialLess())) << "levels";
    arcs.clear();
    Algorithm::AlgorithmVectorT<double> widths;
    level.getMapArcWidth(arcs, widths);
    EXPECT_TRUE(std::is_sorted(arcs.begin(), arcs.end(), Algorithm::TopoSerialLess())) << "widths";
}

// Search types 0, 2 and 3, the width-only walk and the standard length
// taken from the estuary main rivers give the output recorded before the
// widths, levels and walked arcs were kept in hash tables: each case's
// digest of what the getters list, per configuration without and with the
// selection.
TEST(RiverLevelEqualityTest, OtherSearchTypesAndWidthWalkAsBefore)
{
    struct LevelEqConfig {
        std::uint64_t searchType;
        bool processMode;
        int standardLengthType;
    };
    const std::vector<LevelEqConfig> configs = {{0, true, 1}, {2, true, 1}, {3, true, 6}, {0, false, 6}};
    struct LevelEqListedCase {
        std::string name;
        std::function<RiverNet()> make;
        // Per configuration, without and with the selection.
        std::vector<std::string> digests;
        // Left out of the sanitizer build, where it takes seconds.
        bool large;
    };
    const std::vector<LevelEqListedCase> cases = {
        {"braided trunk with ties",
         levelEqBraided,
         {"4c8a000619028d15", "eea9421f46b56461", "4c8a000619028d15", "eea9421f46b56461", "e4501dea973ddbf3",
          "b44338006438f26f", "0d26fc71875ff311", "0d26fc71875ff311"},
         false},
        {"comb of 1000 tributaries",
         [] { return levelEqComb(1000); },
         {"847323693e3258dd", "2d09d3dca6b7b9b9", "223e8fd0e4931385", "2d09d3dca6b7b9b9", "5e90a0598077d158",
          "2d09d3dca6b7b9b9", "6f8011700d30e741", "6f8011700d30e741"},
         true},
        {"uneven binary tree of depth 9",
         [] { return levelEqTree(9, false); },
         {"e237e789c011c507", "f1d56b4fdf9a896d", "80413193ffdd3e6c", "a979f28b1bef15fc", "a2dbf21dc3267cc9",
          "6bf09b7333336f57", "58a94e54cb00f3c4", "58a94e54cb00f3c4"},
         false},
    };
    for (const LevelEqListedCase& tc : cases) {
#if defined(__SANITIZE_ADDRESS__)
        if (tc.large)
            continue;
#endif
        SCOPED_TRACE(tc.name);
        std::size_t k = 0;
        for (const LevelEqConfig& config : configs)
            for (bool select : {false, true}) {
                RiverNet net = tc.make();
                RiverLevelProbe level;
                levelEqConfigure(level, net, select);
                level.setStandardLengthType(config.standardLengthType);
                level.setSearchType(config.searchType);
                level.setProcessMode(config.processMode);
                level.processLevel();
                levelEqExpectSerialOrder(level);
                EXPECT_EQ(levelEqListedDigest(level, *net.topology), tc.digests[k++])
                    << "type " << config.searchType << " process mode " << config.processMode << " select " << select;
            }
    }
}

// The bounds settle each confluence as the searches of every candidate
// would, with far-source ratios that keep few sources, most or all.
TEST(RiverLevelEqualityTest, BoundedChoicesAreTheChoicesOfTheSearches)
{
    const std::vector<std::pair<std::string, std::function<RiverNet()> > > nets = {
        {"braided trunk with ties", levelEqBraided},
        {"winding source near the confluence", levelEqWinding},
        {"comb of 30 tributaries", [] { return levelEqComb(30); }},
        {"uneven binary tree of depth 5", [] { return levelEqTree(5, false); }},
        {"mirrored binary tree of depth 4", [] { return levelEqTree(4, true); }},
    };
#if defined(__SANITIZE_ADDRESS__)
    const std::vector<double> ratios = {0.3, 1.0};
#else
    const std::vector<double> ratios = {0.3, 0.8, 1.0};
#endif
    for (const auto& entry : nets) {
        RiverNet net = entry.second();
        for (double ratio : ratios) {
            RiverLevelProbe level;
            level.setTopology(net.topology.get());
            level.setOptimizeLengthRatio(ratio);
            const RiverLevelTest::ChoiceComparison result = RiverLevelTest::compareBoundedChoices(level, *net.topology);
            EXPECT_GT(result.compared, 5u) << entry.first;
            EXPECT_EQ(result.differ, 0u) << entry.first << ", ratio " << ratio;
        }
    }
}

// The bounds behind a stem follow the walked arcs: an arc newly walked
// drops the bounds of the regions that held it and leaves the others.
// Trunk E1 (0, 0) - c1 (100, 0) - c2 (200, 0) - E2 (300, 0), a tributary
// north at each confluence: 100 at c1, 50 at c2.
TEST(RiverLevelEqualityTest, StemBoundsFollowTheWalkedArcs)
{
    RiverNet net = riverNetOf({{{{0, 0}, {100, 0}}, 0, 1, 1},
                               {{{100, 0}, {200, 0}}, 0, 1, 1},
                               {{{200, 0}, {300, 0}}, 0, 1, 1},
                               {{{100, 0}, {100, 100}}, 0, 2, 2},
                               {{{200, 0}, {200, 50}}, 0, 3, 3}});
    RiverLevelProbe level;
    level.setTopology(net.topology.get());
    level.m_walkedArcs.insert(net.arcs[0]);
    level.startStemBounds();
    TopoNode* c2 = net.nodeAt(200, 0);
    const RiverLevelProbe::StemBounds before = level.stemBoundsOf(net.arcs[1], c2);
    EXPECT_TRUE(before.tree);
    EXPECT_EQ(before.arcs, 2u);
    EXPECT_DOUBLE_EQ(before.nearestSource, 50.0);
    EXPECT_DOUBLE_EQ(before.farthestSource, 100.0);
    EXPECT_DOUBLE_EQ(before.deepest, 100.0);
    // Beyond c1 from c2: the tributary of c1 only, the first trunk arc is
    // walked.
    const RiverLevelProbe::StemBounds back = level.stemBoundsOf(net.arcs[1], net.nodeAt(100, 0));
    EXPECT_EQ(back.arcs, 1u);
    EXPECT_DOUBLE_EQ(back.farthestSource, 100.0);

    level.stemArcWalked(net.arcs[2]);
    EXPECT_EQ(level.m_stemBounds.count(std::make_pair(net.arcs[1], c2)), 0u) << "held the walked arc";
    EXPECT_EQ(level.m_stemBounds.count(std::make_pair(net.arcs[4], net.nodeAt(200, 50))), 1u);
    EXPECT_EQ(level.m_stemBounds.count(std::make_pair(net.arcs[1], net.nodeAt(100, 0))), 1u);
    const RiverLevelProbe::StemBounds after = level.stemBoundsOf(net.arcs[1], c2);
    EXPECT_EQ(after.arcs, 1u);
    EXPECT_DOUBLE_EQ(after.nearestSource, 50.0);
    EXPECT_DOUBLE_EQ(after.deepest, 50.0);
    // A loop makes no tree: the first trunk arc walked no more, the region
    // beyond c2 runs back through c1 to the arc it started from.
    level.stopStemBounds();
    level.m_walkedArcs.clear();
    RiverNet loop = riverNetOf({{{{0, 0}, {100, 0}}, 0, 1, 1},
                                {{{100, 0}, {200, 0}}, 0, 1, 1},
                                {{{200, 0}, {150, 80}, {100, 0}}, 0, 2, 2},
                                {{{200, 0}, {300, 0}}, 0, 1, 1}});
    RiverLevelProbe loopLevel;
    loopLevel.setTopology(loop.topology.get());
    loopLevel.startStemBounds();
    EXPECT_FALSE(loopLevel.stemBoundsOf(loop.arcs[1], loop.nodeAt(200, 0)).tree);
    EXPECT_TRUE(loopLevel.stemBoundsOf(loop.arcs[3], loop.nodeAt(300, 0)).tree);
}

// On a comb the bounds of the stem and of the tributary decide the
// confluences: the searches stand on fewer nodes than the comb has arcs,
// where searching the stem at each confluence would stand on the square of
// the stem.
TEST(RiverLevelEqualityTest, CombConfluencesAreDecidedWithoutSearchingTheStem)
{
    RiverNet net = levelEqComb(1000);
    // The run starts the count afresh.
    levelEqRun(net, 0.8, false);
    const int steps = RiverLevel::getSearchStepCount();
    EXPECT_LT(steps, static_cast<int>(net.arcs.size()));
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
