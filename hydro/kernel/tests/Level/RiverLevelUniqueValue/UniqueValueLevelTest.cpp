// The level pass: levels of mean widths, the groups of one name, the linked
// identities, refused input and the object's copies.

#include <HydroKernel/Level/RiverLevelUniqueValue.h>

#include "UniqueValueTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using RiverLevelTest::ArcSpec;
using RiverLevelTest::riverNetOf;
using UniqueValueTest::UniqueValueProbe;
using UniqueValueTest::uniqueValueArcLives;
using UniqueValueTest::uniqueValueArcsOf;
using UniqueValueTest::uniqueValueWidthsOf;

// Tests the whole pass of RiverLevelUniqueValue: process breaks arcs that grow across a limit,
// writes a level into the attribute of named arcs and, with link export on, gives arcs of one
// name, stretch and level a common identity. This helper feeds limits and levels; the tests then
// set the topology, the arcs and both width lists before calling process. Results are read back
// from the arcs, so several tests choose widths that break nothing and keep the pointers in
// net.arcs usable. The last test covers cloning, copying, assignment, reset and disposal.
void uniqueLevelConfigure(RiverLevelUniqueValue& level, const std::vector<double>& limits,
                          const std::vector<std::uint64_t>& levels)
{
    for (double v : limits)
        level.addUniqueValue(v);
    for (std::uint64_t l : levels)
        level.addUniqueLevel(l);
}

// widths has one entry per arc, and expected holds the attribute wanted for the arc at the same
// index. levels is one longer than limits.
struct UniqueLevelRow {
    std::string name;
    std::vector<double> limits;
    std::vector<std::uint64_t> levels;
    // (from, to) of each arc; none grows across a limit.
    std::vector<std::pair<double, double> > widths;
    std::vector<std::uint64_t> expected;
};

TEST(UniqueValueLevelTest, EachArcTakesTheLevelOfItsMeanWidth)
{
    // The level index is the number of limits below the mean width: with 2, 4 and 8, a mean of 4
    // has one limit below it and takes 20, a mean of 5 has two and takes 30. Widths 9 to 1 average
    // 5 and so take 30, although the arc passes 8, 4 and 2 on the way.
    const std::vector<UniqueLevelRow> rows = {
        {"one limit: a width on the limit belongs below it", {5.0}, {1, 2}, {{5, 5}, {5.01, 5.01}}, {1, 2}},
        {"three limits",
         {2.0, 4.0, 8.0},
         {10, 20, 30, 40},
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {8, 8}, {9, 9}},
         {10, 10, 20, 20, 30, 30, 40}},
        {"a falling width is not broken and takes the level of its mean", {2.0, 4.0, 8.0}, {10, 20, 30, 40},
         {{9, 1}, {6, 4}},
         {30, 30}},
    };
    for (const UniqueLevelRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ArcSpec> specs;
        for (std::size_t i = 0; i < row.widths.size(); ++i) {
            // Lying 10 apart and bearing different names, the arcs can neither touch nor be
            // grouped.
            const double y = 10.0 * static_cast<double>(i);
            specs.push_back({{{0, y}, {5, y}}, 0, static_cast<int>(i), static_cast<int>(i) + 1});
        }
        auto net = riverNetOf(specs);
        std::vector<double> from, to;
        for (const auto& w : row.widths) {
            from.push_back(w.first);
            to.push_back(w.second);
        }
        RiverLevelUniqueValue level;
        uniqueLevelConfigure(level, row.limits, row.levels);
        auto arcs = uniqueValueArcsOf(net.arcs);
        auto fromWidths = uniqueValueWidthsOf(from);
        auto toWidths = uniqueValueWidthsOf(to);
        level.setTopology(net.topology.get());
        level.setSrsArcs(arcs);
        level.setFromWidths(fromWidths);
        level.setToWidths(toWidths);
        ASSERT_TRUE(level.process());
        // Has to hold before the loop, because a broken arc would leave an unusable pointer in
        // net.arcs.
        ASSERT_EQ(level.getSrsArcs().size(), net.arcs.size()) << "nothing to break";
        for (std::size_t i = 0; i < net.arcs.size(); ++i)
            EXPECT_EQ(net.arcs[i]->getAttribute(), row.expected[i]) << "arc " << i;
    }
}

// Input the pass refuses leaves the arcs, the lists and the topology alone.
TEST(UniqueValueLevelTest, RefusedInputChangesNothing)
{
    struct Row {
        std::string name;
        std::vector<double> limits;
        std::vector<std::uint64_t> levels;
        // Set where the limits themselves are refused. In the first row they are in order and only
        // the level count is wrong, which concerns process, so breakArc is not tried on its own.
        bool breakRefused;
    };
    const std::vector<Row> rows = {
        {"as many levels as limits", {4.0, 8.0}, {1, 2}, false},
        {"limits not ascending", {8.0, 4.0}, {1, 2, 3}, true},
        {"a limit twice", {4.0, 4.0}, {1, 2, 3}, true},
        {"no limits", {}, {1}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto net = riverNetOf({{{{0, 0}, {100, 0}}, 0, 1, 1}});
        // 77 is none of the levels in the rows, so a level written before the refusal would show.
        net.arcs[0]->setAttribute(77);
        RiverLevelUniqueValue level;
        uniqueLevelConfigure(level, row.limits, row.levels);
        auto arcs = uniqueValueArcsOf(net.arcs);
        auto from = uniqueValueWidthsOf({2.0});
        // 2 to 10 grows across both 4 and 8, so an arc broken before the settings were checked
        // would show in the counts below.
        auto to = uniqueValueWidthsOf({10.0});
        level.setTopology(net.topology.get());
        level.setSrsArcs(arcs);
        level.setFromWidths(from);
        level.setToWidths(to);
        EXPECT_FALSE(level.process());
        ASSERT_EQ(level.getSrsArcs().size(), 1u);
        EXPECT_EQ(level.getSrsArcs()[0], net.arcs[0]);
        EXPECT_TRUE(uniqueValueArcLives(*net.topology, net.arcs[0]));
        EXPECT_EQ(net.topology->getTopoArcsSize(), 1u);
        EXPECT_EQ(net.arcs[0]->getAttribute(), 77u);
        EXPECT_TRUE(level.getBrokenArcs().empty());
        if (row.breakRefused) {
            EXPECT_FALSE(level.breakArc()) << "breakArc refuses them too";
            EXPECT_EQ(level.getSrsArcs().size(), 1u);
        }
    }
    // Mismatched width lists.
    auto net = riverNetOf({{{{0, 0}, {100, 0}}, 0, 1, 1}});
    RiverLevelUniqueValue level;
    uniqueLevelConfigure(level, {4.0}, {1, 2});
    auto arcs = uniqueValueArcsOf(net.arcs);
    auto from = uniqueValueWidthsOf({2.0, 3.0});
    auto to = uniqueValueWidthsOf({10.0});
    level.setSrsArcs(arcs);
    level.setFromWidths(from);
    level.setToWidths(to);
    EXPECT_FALSE(level.process()) << "no topology";
    level.setTopology(net.topology.get());
    EXPECT_FALSE(level.process()) << "from widths longer than the arcs";
    EXPECT_EQ(net.topology->getTopoArcsSize(), 1u);
}

TEST(UniqueValueLevelTest, AnUnnamedArcKeepsItsAttribute)
{
    // Name ID -1 marks the first arc as unnamed. Both arcs have width 3 and touch at (5, 0), yet
    // only the named one gets level 1.
    auto net = riverNetOf({{{{0, 0}, {5, 0}}, 0, 1, -1}, {{{5, 0}, {9, 0}}, 0, 2, 3}});
    net.arcs[0]->setAttribute(77);
    RiverLevelUniqueValue level;
    uniqueLevelConfigure(level, {5.0}, {1, 2});
    auto arcs = uniqueValueArcsOf(net.arcs);
    auto from = uniqueValueWidthsOf({3.0, 3.0});
    auto to = uniqueValueWidthsOf({3.0, 3.0});
    level.setTopology(net.topology.get());
    level.setSrsArcs(arcs);
    level.setFromWidths(from);
    level.setToWidths(to);
    ASSERT_TRUE(level.process());
    EXPECT_EQ(net.arcs[0]->getAttribute(), 77u);
    EXPECT_EQ(net.arcs[1]->getAttribute(), 1u);
}

// Two stretches of one name that share no node: each links its own arcs.
// Arcs: 0 and 1 joined (1 the longer), 2 and 3 joined far off (2 the
// longer), 4 joined to 1 but of another level; 5 of another name touches 3.
TEST(UniqueValueLevelTest, EachConnectedStretchOfOneNameLinksToItsOwnLongestArc)
{
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "linked" : "not linked");
        auto net = riverNetOf({{{{0, 0}, {10, 0}}, 0, 10, 5},
                               {{{10, 0}, {30, 0}}, 0, 11, 5},
                               {{{100, 0}, {120, 0}}, 1, 12, 5},
                               {{{120, 0}, {125, 0}}, 0, 13, 5},
                               {{{30, 0}, {90, 0}}, 0, 14, 5},
                               {{{125, 0}, {200, 0}}, 0, 15, 6}});
        RiverLevelUniqueValue level;
        uniqueLevelConfigure(level, {5.0}, {1, 2});
        level.setIsLinkExport(link);
        auto arcs = uniqueValueArcsOf(net.arcs);
        // The arcs are 10, 20, 20, 5, 60 and 75 long. Width 3 gives level 1 and width 7 level 2,
        // so arc 4, the longest of name 5, is alone in its class and keeps ID 14.
        auto from = uniqueValueWidthsOf({3, 3, 3, 3, 7, 3});
        auto to = uniqueValueWidthsOf({3, 3, 3, 3, 7, 3});
        level.setTopology(net.topology.get());
        level.setSrsArcs(arcs);
        level.setFromWidths(from);
        level.setToWidths(to);
        ASSERT_TRUE(level.process());
        std::vector<int> ids, layers;
        for (const TopoArc* arc : net.arcs) {
            ids.push_back(arc->getID());
            layers.push_back(arc->getLayerID());
        }
        if (link) {
            EXPECT_EQ(ids, (std::vector<int>{11, 11, 12, 12, 14, 15}));
            // Arc 3 moves from layer 0 to layer 1 together with taking ID 12 from arc 2; layer and
            // ID are taken over as a pair.
            EXPECT_EQ(layers, (std::vector<int>{0, 0, 1, 1, 0, 0})) << "the layer ID follows the representative";
        } else {
            EXPECT_EQ(ids, (std::vector<int>{10, 11, 12, 13, 14, 15}));
        }
        EXPECT_EQ(net.arcs[4]->getAttribute(), 2u);
        EXPECT_EQ(net.arcs[0]->getAttribute(), 1u);
    }
}

// A class of break pieces and one unbroken arc takes the unbroken arc's
// identity although a piece is longer; a class of pieces alone takes the
// longest piece's, which is the broken arc's own.
TEST(UniqueValueLevelTest, AClassWithAnUnbrokenArcTakesItsIdentity)
{
    auto net = riverNetOf({{{{0, 0}, {100, 0}}, 0, 1, 5}, {{{100, 0}, {110, 0}}, 0, 2, 5}});
    UniqueValueProbe level;
    uniqueLevelConfigure(level, {4.0, 8.0}, {1, 2, 3});
    level.setIsLinkExport(true);
    auto arcs = uniqueValueArcsOf(net.arcs);
    // Arc 0 breaks at 25 and 75 into pieces 25, 50 and 25 long with mean widths 3, 6 and 9, hence
    // levels 1, 2 and 3. Arc 1, 10 long at width 6, has level 2 as well.
    auto from = uniqueValueWidthsOf({2.0, 6.0});
    auto to = uniqueValueWidthsOf({10.0, 6.0});
    level.setTopology(net.topology.get());
    level.setSrsArcs(arcs);
    level.setFromWidths(from);
    level.setToWidths(to);
    ASSERT_TRUE(level.process());
    ASSERT_EQ(level.getSrsArcs().size(), 4u);
    TopoArc* whole = level.getSrsArcs()[0];
    EXPECT_EQ(whole, net.arcs[1]);
    int middleLevelPieces = 0;
    for (std::size_t i = 1; i < 4; ++i) {
        TopoArc* piece = level.getSrsArcs()[i];
        ASSERT_EQ(level.m_brokenArcs.count(piece), 1u);
        if (piece->getAttribute() == 2u) {
            ++middleLevelPieces;
            EXPECT_GT(piece->getLineString()->getLength(), whole->getLineString()->getLength());
            // The middle piece ends at x = 75 and the whole arc starts at 100, so they share no
            // node. The level 3 piece between them, of the same name, connects them: a stretch
            // runs on through arcs of another level, and the classes are formed inside it.
            EXPECT_EQ(piece->getID(), 2) << "the unbroken arc represents the class";
        } else {
            EXPECT_EQ(piece->getID(), 1);
        }
    }
    // Guards the branch above, whose checks would go unrun without a piece of level 2.
    EXPECT_EQ(middleLevelPieces, 1);
    EXPECT_EQ(whole->getID(), 2);
    EXPECT_EQ(whole->getAttribute(), 2u);

    // Among equally long arcs the first in list order represents.
    auto equal = riverNetOf({{{{0, 0}, {10, 0}}, 0, 1, 5}, {{{10, 0}, {20, 0}}, 0, 2, 5}});
    // Both arcs are 10 long and neither is a break piece, so list order decides. An empty list has
    // no representative and gives a null pointer.
    EXPECT_EQ(level.getLinkRepresentArc(uniqueValueArcsOf(equal.arcs)), equal.arcs[0]);
    EXPECT_EQ(level.getLinkRepresentArc(RiverLevelUniqueValue::TopoArcVector()), nullptr);
}

TEST(UniqueValueLevelTest, CloneGivesDefaultsAndACopyOwnsItsFilter)
{
    auto net = riverNetOf({{{{0, 0}, {100, 0}}, 0, 1, 5}});
    // On the heap so that it can be deleted below while its copy lives on.
    auto* level = new UniqueValueProbe();
    uniqueLevelConfigure(*level, {4.0}, {1, 2});
    // These values differ from the defaults, so a clone that carried them over would be caught.
    level->setModeStyle(1);
    level->setMinWidth(3.0);
    level->setIsLinkExport(true);
    level->setIsNonLinearofMainRiverGradient(false);
    level->addMainRiverInfo({0, 1});
    level->setTopology(net.topology.get());

    RiverLevelUniqueValue* clone = level->clone();
    // The clone comes back as the base type; copying it into a probe lets the test read its m_
    // members.
    UniqueValueProbe fresh(*clone);
    EXPECT_EQ(fresh.getTopology(), nullptr);
    EXPECT_EQ(fresh.getModeStyle(), 0u);
    EXPECT_EQ(fresh.m_minWidth, 0.1);
    EXPECT_FALSE(fresh.m_isLinkExport);
    EXPECT_TRUE(fresh.m_isNonLinearofMainRiverGradient);
    EXPECT_TRUE(fresh.m_uniqueValues.empty());
    EXPECT_TRUE(fresh.m_mainRiverInfo.empty());
    clone->dispose();

    // The copy runs on its own filter after the source is gone.
    level->setModeStyle(0);
    // Taken with the mode style back at 0, so the run below uses that style and not the 1 set for
    // the clone check.
    UniqueValueProbe copy(*level);
    EXPECT_NE(copy.m_arcFilter, level->m_arcFilter);
    EXPECT_EQ(copy.m_minWidth, 3.0);
    EXPECT_EQ(copy.m_mainRiverInfo.size(), 1u);
    // The topology outlives this delete because net holds it, and the copy has the same pointer. A
    // filter shared with the source would be gone by the time the copy runs.
    delete level;
    auto arcs = uniqueValueArcsOf(net.arcs);
    auto from = uniqueValueWidthsOf({5.0});
    auto to = uniqueValueWidthsOf({5.0});
    copy.setSrsArcs(arcs);
    copy.setFromWidths(from);
    copy.setToWidths(to);
    ASSERT_TRUE(copy.process());
    EXPECT_EQ(net.arcs[0]->getAttribute(), 2u);
    UniqueValueProbe assigned;
    // Assignment has to give the target a filter of its own too; two owners of one filter would
    // both release it.
    assigned = copy;
    EXPECT_NE(assigned.m_arcFilter, copy.m_arcFilter);

    // reset keeps the settings and empties the rest.
    copy.reset();
    EXPECT_EQ(copy.getTopology(), net.topology.get());
    EXPECT_EQ(copy.m_minWidth, 3.0);
    EXPECT_TRUE(copy.getSrsArcs().empty());
    EXPECT_TRUE(copy.m_mapArcWidth.empty());
    // Levels do not count among the kept settings and have to be added again before the next pass.
    EXPECT_TRUE(copy.m_uniqueLevels.empty());

    RiverLevelUniqueValue* created = RiverLevelUniqueValue::create();
    RiverLevelUniqueValue::destroy(created);
    // destroy takes the pointer by reference and sets it to null.
    EXPECT_EQ(created, nullptr);
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
