// The width pass: outlets, the gradient along a main river, tributaries
// walked from the confluence, and walks that loop back.

#include <HydroKernel/Level/RiverLevelUniqueValue.h>

#include "UniqueValueTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using RiverLevelTest::ArcSpec;
using RiverLevelTest::RiverNet;
using RiverLevelTest::riverNetOf;
using UniqueValueTest::UniqueValueProbe;
using UniqueValueTest::uniqueValueArcsOf;
using UniqueValueTest::uniqueValueWidthsOf;

// Runs the width pass with the first `sources` arcs of the net as source
// arcs (with the given widths, a null arc first when asked) and the rest as
// result arcs.
bool widthPassRun(UniqueValueProbe& level, RiverNet& net, std::size_t sources, const std::vector<double>& from,
                  const std::vector<double>& to, bool nullSource = false)
{
    // The split is by position, so tests must list their source arcs first in the net, and sources
    // must not exceed the number of arcs.
    std::vector<TopoArc*> srs(net.arcs.begin(), net.arcs.begin() + sources);
    std::vector<TopoArc*> res(net.arcs.begin() + sources, net.arcs.end());
    std::vector<double> f = from, t = to;
    // The null arc goes in front together with its own widths, which keeps the three lists the
    // same length. At 0.001 those widths lie far below the others, so using them, or pairing the
    // widths one place off, would show in the results.
    if (nullSource) {
        srs.insert(srs.begin(), nullptr);
        f.insert(f.begin(), 0.001);
        t.insert(t.begin(), 0.001);
    }
    auto srsArcs = uniqueValueArcsOf(srs);
    auto resArcs = uniqueValueArcsOf(res);
    auto fromWidths = uniqueValueWidthsOf(f);
    auto toWidths = uniqueValueWidthsOf(t);
    level.setTopology(net.topology.get());
    level.setSrsArcs(srsArcs);
    level.setResArcs(resArcs);
    level.setFromWidths(fromWidths);
    level.setToWidths(toWidths);
    level.setModeStyle(1);
    // The verdict of process() is handed on unchanged, as the refusal tests depend on it.
    return level.process();
}

// An arc without a pair gives (-1, -1), which matches no expected width, so the comparison fails
// with a readable message instead of throwing.
std::pair<double, double> widthPassPairOf(const UniqueValueProbe& level, TopoArc* arc)
{
    const auto found = level.m_mapArcWidth.find(arc);
    return found == level.m_mapArcWidth.end() ? std::make_pair(-1.0, -1.0) : found->second;
}

// Result arcs digitised downstream: 1 (10,0)->(0,0), 2 (40,0)->(10,0), 3
// (100,0)->(40,0); the outlet (0,0) is where the source arcs meet them.
struct WidthPassRow {
    std::string name;
    std::vector<ArcSpec> sources;
    // One entry for each source arc of the row; widthPassRun adds those of the null arc itself.
    std::vector<double> from, to;
    bool nullSource;
    // The (from, to) pair of each chain arc, in chain order.
    std::vector<std::pair<double, double> > expected;
};

// The chain is 10 + 30 + 60 = 100 long and falls from 5 at the outlet to the minimum of 1, which
// is 0.04 per unit. That leaves 5 - 0.4 = 4.6 at (10,0), 5 - 1.6 = 3.4 at (40,0) and 1 at the far
// end.
TEST(UniqueValueWidthTest, WidthsFallAlongTheMainRiverFromTheOutlet)
{
    const std::vector<ArcSpec> chain = {
        {{{10, 0}, {0, 0}}, 0, 1, 1}, {{{40, 0}, {10, 0}}, 0, 2, 1}, {{{100, 0}, {40, 0}}, 0, 3, 1}};
    // In the second row one source arc ends at the outlet with 5 and the other starts there with
    // 7, so 5 is used and the numbers match the first row. In the last row the source arc lies far
    // away, and the walk falls back to the minimum width throughout.
    const std::vector<WidthPassRow> rows = {
        {"one source arc of width 5 at the outlet", {{{{0, -50}, {0, 0}}, 1, 9, 2}}, {6}, {5}, false,
         {{4.6, 5}, {3.4, 4.6}, {1, 3.4}}},
        {"the smallest width of the source arcs at the outlet", {{{{0, -50}, {0, 0}}, 1, 9, 2},
          {{{0, 0}, {0, 50}}, 1, 10, 2}}, {6, 7}, {5, 8}, false, {{4.6, 5}, {3.4, 4.6}, {1, 3.4}}},
        {"a null source arc is passed over", {{{{0, -50}, {0, 0}}, 1, 9, 2}}, {6}, {5}, true,
         {{4.6, 5}, {3.4, 4.6}, {1, 3.4}}},
        {"no width anywhere on the walk", {{{{500, 500}, {600, 500}}, 1, 9, 2}}, {6}, {5}, false,
         {{1, 1}, {1, 1}, {1, 1}}},
    };
    for (const WidthPassRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Source arcs go in first because widthPassRun splits the net by position; chain arc i is
        // then found at row.sources.size() + i.
        std::vector<ArcSpec> specs = row.sources;
        specs.insert(specs.end(), chain.begin(), chain.end());
        auto net = riverNetOf(specs);
        // A fresh object for each row, since the width maps and walked arcs are members and would
        // carry over.
        UniqueValueProbe level;
        level.setMinWidth(1.0);
        ASSERT_TRUE(widthPassRun(level, net, row.sources.size(), row.from, row.to, row.nullSource));
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const auto pair = widthPassPairOf(level, net.arcs[row.sources.size() + i]);
            EXPECT_NEAR(pair.first, row.expected[i].first, 1e-12) << "arc " << i;
            EXPECT_NEAR(pair.second, row.expected[i].second, 1e-12) << "arc " << i;
        }
        // The row without a width at the outlet is flat at 1 and has no gradient to check at the
        // nodes.
        if (row.expected[0].first != 1.0) {
            EXPECT_NEAR(level.m_mapNodeWidth.at(net.nodeAt(10, 0)), 4.6, 1e-12);
            EXPECT_NEAR(level.m_mapNodeWidth.at(net.nodeAt(40, 0)), 3.4, 1e-12);
        }
        // Source arcs keep their given pairs.
        for (std::size_t i = 0; i < row.sources.size(); ++i)
            EXPECT_EQ(widthPassPairOf(level, net.arcs[i]), std::make_pair(row.from[i], row.to[i]));
        RiverLevelUniqueValue::TopoArcVector arcs;
        RiverLevelUniqueValue::DoubleVector widths;
        level.getMapArcWidth(arcs, widths);
        // This count holds for the row with the null source arc too, so the null arc gets no entry
        // in the map.
        EXPECT_EQ(arcs.size(), row.sources.size() + chain.size());
        EXPECT_EQ(widths.size(), 2 * arcs.size());
    }
}

// Main river 1, 2 through the confluence (10,0); tributary 3 from (10,10)
// is walked afterwards from the width the main river gave the confluence.
TEST(UniqueValueWidthTest, ATributaryStartsFromTheWidthAtItsConfluence)
{
    // At (10,0) arc 2 carries straight on while arc 3 turns off at a right angle, and no two arcs
    // share a feature. Direction therefore decides, and arc 3 is left as the tributary.
    auto net = riverNetOf({{{{0, -50}, {0, 0}}, 1, 9, 2},
                           {{{10, 0}, {0, 0}}, 0, 1, 1},
                           {{{20, 0}, {10, 0}}, 0, 2, 1},
                           {{{10, 10}, {10, 0}}, 0, 3, 1}});
    UniqueValueProbe level;
    level.setMinWidth(1.0);
    ASSERT_TRUE(widthPassRun(level, net, 1, {6}, {5}));
    // The main river is 20 long and falls from 5 to 1, so it is 3 wide halfway, at the confluence.
    // The tributary then falls from 3 to 1 over its own length of 10.
    EXPECT_EQ(widthPassPairOf(level, net.arcs[1]), std::make_pair(3.0, 5.0));
    EXPECT_EQ(widthPassPairOf(level, net.arcs[2]), std::make_pair(1.0, 3.0));
    EXPECT_EQ(widthPassPairOf(level, net.arcs[3]), std::make_pair(1.0, 3.0)) << "from 3 at the confluence";
    // The three result arcs; the source arc is not counted as walked.
    EXPECT_EQ(level.m_walkedArcs.size(), 3u);

    // A second pass walks nothing again.
    ASSERT_TRUE(level.process2());
    EXPECT_EQ(level.m_walkedArcs.size(), 3u);
}

TEST(UniqueValueWidthTest, TwoArcsEndingAtOneNodeMakeNoOutlet)
{
    // Both result arcs end at (10,0), and at their outer ends they start, so no node qualifies as
    // an outlet. The distant source arc is not the reason: with a single arc ending at the last
    // node, such a net is still walked and gets the minimum width.
    auto net = riverNetOf({{{{500, 500}, {600, 500}}, 1, 9, 2},
                           {{{0, 0}, {10, 0}}, 0, 1, 1},
                           {{{20, 0}, {10, 0}}, 0, 2, 1}});
    UniqueValueProbe level;
    ASSERT_TRUE(widthPassRun(level, net, 1, {6}, {5}));
    // The pass succeeds all the same. Arcs no walk reaches are left out of the map and get no
    // default pair.
    EXPECT_TRUE(level.m_walkedArcs.empty());
    EXPECT_EQ(level.m_mapArcWidth.count(net.arcs[1]), 0u);
    EXPECT_EQ(level.m_mapArcWidth.count(net.arcs[2]), 0u);
}

// From the outlet (0,0): arc 1 to the confluence (10,0), on straight along
// 2 to (20,0), round the loop 3, 4 and back to (10,0), where every result
// arc is walked: the walk stops.
TEST(UniqueValueWidthTest, AWalkThatLoopsBackStops)
{
    // At (10,0) both arc 2 and arc 4 could follow. Arc 2 lies in line with arc 1 and is taken, so
    // arc 4 closes the loop from the other side.
    auto net = riverNetOf({{{{0, -50}, {0, 0}}, 1, 9, 2},
                           {{{10, 0}, {0, 0}}, 0, 1, 1},
                           {{{20, 0}, {10, 0}}, 0, 2, 1},
                           {{{15, 10}, {20, 0}}, 0, 3, 1},
                           {{{10, 0}, {15, 10}}, 0, 4, 1}});
    UniqueValueProbe level;
    level.setMinWidth(1.0);
    ASSERT_TRUE(widthPassRun(level, net, 1, {6}, {5}));
    EXPECT_EQ(level.m_walkedArcs.size(), 4u);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(level.m_mapArcWidth.count(net.arcs[i]), 1u) << "arc " << i;

    // The walk itself: each arc once, in loop order.
    RiverLevelUniqueValue::TopoArcVector mainArcs;
    RiverLevelUniqueValue::TopoNodeVector mainNodes;
    // The caller puts the outlet in before the walk; cacMainRiver adds the nodes after it.
    mainNodes.push_back(net.nodeAt(0, 0));
    RiverLevelUniqueValue::TopoNodeVector confluences;
    // A new set is needed, because the pass above has already marked these arcs as walked in the
    // object's own.
    RiverLevelUniqueValue::TopoArcSet walked;
    // Index 0 is the source arc and is left out, so the walk can only follow result arcs.
    RiverLevelUniqueValue::TopoArcSet results(net.arcs.begin() + 1, net.arcs.end());
    level.cacMainRiver(net.nodeAt(10, 0), net.arcs[1], mainArcs, mainNodes, confluences, walked, results);
    EXPECT_EQ(net.indicesOf(mainArcs), (std::vector<int>{1, 2, 3, 4}));
    // Four arcs give five nodes: (0,0), (10,0), (20,0), (15,10) and (10,0) again. The confluence
    // is listed twice because the loop closes there.
    EXPECT_EQ(mainNodes.size(), 5u);
    EXPECT_EQ(mainNodes.back(), net.nodeAt(10, 0));
}

// At a confluence the same feature comes before a straighter arc of another
// feature; the chord angle is the angle between the far ends.
TEST(UniqueValueWidthTest, TheNextArcKeepsToItsFeatureThenGoesStraight)
{
    // Arriving on arc 0 at (10,0), arc 1 is the straightest but another feature, arc 2 bends yet
    // shares layer 0 and feature 1, and arc 3 turns at a right angle on another layer.
    auto net = riverNetOf({{{{10, 0}, {0, 0}}, 0, 1, 1},
                           {{{20, 0}, {10, 0}}, 0, 2, 1},
                           {{{15, 8}, {10, 0}}, 0, 1, 1},
                           {{{10, 10}, {10, 0}}, 1, 3, 1}});
    RiverLevelUniqueValue level;
    RiverLevelUniqueValue::TopoArcSet results(net.arcs.begin(), net.arcs.end());
    const auto next = level.getNextResArc(net.arcs[0], net.nodeAt(10, 0), results);
    EXPECT_EQ(next.first, net.arcs[2]) << "same layer and feature";
    EXPECT_EQ(next.second, net.nodeAt(15, 8));
    results.erase(net.arcs[2]);
    // With the arc of the same feature gone, the straight one is preferred to the right-angled
    // turn.
    EXPECT_EQ(level.getNextResArc(net.arcs[0], net.nodeAt(10, 0), results).first, net.arcs[1]);
    // Seen from (10,0) the far ends (0,0) and (20,0) lie in opposite directions, so going straight
    // on measures pi, and a larger angle means a straighter course.
    EXPECT_NEAR(level.cacChordAngle(net.arcs[0], net.nodeAt(10, 0), net.arcs[1]), 3.14159265358979, 1e-9);
    results.erase(net.arcs[1]);
    results.erase(net.arcs[3]);
    // Only the arriving arc is left in the set, and it does not count as a continuation. Getting
    // the same arc and node back is the sign that the river ends here.
    const auto none = level.getNextResArc(net.arcs[0], net.nodeAt(10, 0), results);
    EXPECT_EQ(none.first, net.arcs[0]);
    EXPECT_EQ(none.second, net.nodeAt(10, 0));
}

TEST(UniqueValueWidthTest, RefusedInput)
{
    auto net = riverNetOf({{{{0, -50}, {0, 0}}, 1, 9, 2}, {{{10, 0}, {0, 0}}, 0, 1, 1}});
    UniqueValueProbe level;
    // One source arc with two from widths and one to width: the lists cannot be matched by index,
    // so process() returns false.
    EXPECT_FALSE(widthPassRun(level, net, 1, {6, 7}, {5})) << "width lists of other sizes";
    UniqueValueProbe noResults;
    // Both arcs are passed as sources, which leaves no result arcs. The map stays empty, so not
    // even the given source pairs are entered when the pass refuses.
    EXPECT_FALSE(widthPassRun(noResults, net, 2, {6, 1}, {5, 1})) << "no result arcs";
    EXPECT_TRUE(noResults.m_mapArcWidth.empty());
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
