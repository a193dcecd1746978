// The level run: the standard length, the level passes generation by
// generation and the width-only walk.

#include <HydroKernel/Level/RiverLevel.h>

#include "RiverLevelTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RiverLevelTest::ArcSpec;
using RiverLevelTest::RiverLevelProbe;
using RiverLevelTest::RiverNet;
using RiverLevelTest::riverNetOf;

// Two separate rivers, eastwards from the mouths (0, 0) and (0, 1000), of
// arcs of the given lengths.
RiverNet passesTwoRiversOf(const std::vector<double>& first, const std::vector<double>& second)
{
    std::vector<ArcSpec> specs;
    int id = 1;
    // The loop runs over pointers so that the address tells the two rivers apart: the first lies
    // on y = 0, the second on y = 1000, far enough apart that they share no node.
    for (const std::vector<double>* lengths : {&first, &second}) {
        const double y = lengths == &first ? 0.0 : 1000.0;
        double x = 0.0;
        // Arcs are laid end to end, each starting where the last one stopped: {310, 310} gives
        // (0,0)-(310,0) and (310,0)-(620,0), a river 620 long with one pseudo node.
        for (double length : *lengths) {
            specs.push_back({{{x, y}, {x + length, y}}, 0, id, id});
            x += length;
        }
        // The id moves on per river, not per arc, so the arcs of one river carry the same id and
        // the two rivers never do.
        ++id;
    }
    return riverNetOf(specs);
}

void passesSetMouths(RiverLevel& level, const std::vector<TopoNode*>& nodes)
{
    RiverLevel::TopoNodeVector list;
    for (TopoNode* node : nodes)
        list.push_back(node);
    level.setToNodes(list);
}

// One run of the standard length rule: the arc lengths of both rivers, the bit set given to
// setStandardLengthType, and the length the run must end with when it starts from 500.
struct PassesStandardCase {
    std::string name;
    std::vector<double> first;
    std::vector<double> second;
    int type;
    double expected;
};

TEST(LevelPassesTest, StandardLengthFollowsTheEstuaryMainRivers)
{
    // Worked from the starting 500: with bit 2, 310 + 310 = 620 exceeds it and replaces it, while
    // 400 and 300 do not. Value 6 sets both bits and ends on the mean, (620 + 300) / 2 = 460. With
    // bit 4 alone, {620} is one arc and drops out, so the mean is that of the 300 river by itself;
    // when both rivers are single arcs nothing is averaged and 500 stays.
    const std::vector<PassesStandardCase> cases = {
        {"type 1: stays as set", {310, 310}, {150, 150}, 1, 500},
        {"bit 2: a longer estuary river becomes it", {310, 310}, {150, 150}, 2, 620},
        {"bit 2: shorter rivers leave it", {200, 200}, {150, 150}, 2, 500},
        {"value 6: the mean of bit 4 replaces the result of bit 2", {310, 310}, {150, 150}, 6, 460},
        {"bit 4: single-arc rivers leave it", {620}, {300}, 4, 500},
        {"bit 4: only rivers of two or more arcs count", {620}, {150, 150}, 4, 300},
    };
    // The run writes its result back into m_riverStandardLength, so each case needs its own probe;
    // sharing one would carry a changed length into the next case.
    for (const PassesStandardCase& c : cases) {
        RiverNet net = passesTwoRiversOf(c.first, c.second);
        RiverLevelProbe level;
        level.setTopology(net.topology.get());
        passesSetMouths(level, {net.nodeAt(0, 0), net.nodeAt(0, 1000)});
        level.setRiverStandardLength(500);
        level.setStandardLengthType(c.type);
        level.processLevel();
        EXPECT_DOUBLE_EQ(level.m_riverStandardLength, c.expected) << c.name;
        // The estuary walks leave no walked arcs behind: every arc gets its
        // level from the passes.
        EXPECT_EQ(level.m_mapArcLevel.size(), net.arcs.size()) << c.name;
    }
}

// A trunk (0, 0) to (200, 0) with a tributary north at (100, 0) of two arcs
// and, at (100, 100), a long tributary of that tributary going east.
//   0: (0,0)-(100,0)  1: (100,0)-(200,0)  2: (100,0)-(100,100)
//   3: (100,100)-(100,200)  4: (100,100)-(5000,100)
RiverNet passesGenerations()
{
    // The third and fourth values differ from arc to arc, so no arc continues another by a shared
    // feature and the directions decide. Coming north on arc 2, arc 3 goes straight on and arc 4
    // turns off by a right angle.
    return riverNetOf({{{{0, 0}, {100, 0}}, 0, 1, 1},
                       {{{100, 0}, {200, 0}}, 0, 2, 2},
                       {{{100, 0}, {100, 100}}, 0, 3, 3},
                       {{{100, 100}, {100, 200}}, 0, 4, 4},
                       {{{100, 100}, {5000, 100}}, 0, 5, 5}});
}

TEST(LevelPassesTest, LevelsGrowGenerationByGenerationAndWidthsFallUpstream)
{
    RiverNet net = passesGenerations();
    RiverLevelProbe level;
    level.setTopology(net.topology.get());
    passesSetMouths(level, {net.nodeAt(0, 0)});
    RiverLevel::TopoNodeVector sources;
    // These are the three dangling ends apart from the mouth, so every end of the net is either a
    // mouth or a source.
    for (const auto& p : {std::make_pair(200.0, 0.0), std::make_pair(100.0, 200.0), std::make_pair(5000.0, 100.0)})
        sources.push_back(net.nodeAt(p.first, p.second));
    level.setFromNodes(sources);
    RiverLevel::LengthToWidth table = {{1000, 0.3}, {5000, 0.6}};
    level.setRiverLengthToWidth(table);
    level.setRiverStandardLength(10000);
    level.processLevel();

    // Trunk arcs 0 and 1 form generation 1, the straight tributary 2 and 3 generation 2, and arc 4
    // generation 3. Arc 4 is 4900 long against 100 for arc 3, yet its length does not lift it into
    // the earlier generation.
    const std::vector<int> levels = {1, 1, 2, 2, 3};
    // The loop below looks up the net's own arcs, so it could not notice a surplus entry; the size
    // check does.
    ASSERT_EQ(level.m_mapArcLevel.size(), net.arcs.size());
    for (std::size_t i = 0; i < net.arcs.size(); ++i)
        EXPECT_EQ(level.m_mapArcLevel[net.arcs[i]], levels[i]) << "arc " << i << ", however long";
    ASSERT_EQ(level.m_mapArcWidth.size(), net.arcs.size());
    for (std::size_t i = 0; i < net.arcs.size(); ++i) {
        const std::pair<double, double> pair = level.m_mapArcWidth[net.arcs[i]];
        // In the pair, first is the width at the upstream end and second the one at the downstream
        // end, whichever way the arc was drawn. A river may keep its width going upstream but not
        // gain any.
        EXPECT_LE(pair.first, pair.second) << "arc " << i;
        EXPECT_GE(pair.first, 0.1) << "arc " << i;
    }
    // The tributaries' mouths never widen the river they join.
    EXPECT_LE(level.m_mapArcWidth[net.arcs[2]].second, level.m_mapArcWidth[net.arcs[0]].first);
    // Arc 4 joins at (100,100), which is the downstream end of arc 3, hence second on both sides.
    // Arc 2 joins the trunk at the upstream end of arc 0, hence first in the check before.
    EXPECT_LE(level.m_mapArcWidth[net.arcs[4]].second, level.m_mapArcWidth[net.arcs[3]].second);
    for (TopoNode* source : sources)
        EXPECT_EQ(level.m_mapNodeWidth[source], 0.1);
    // rfind with position 0 can match at the very start alone, so this is a starts-with check. The
    // next one includes both newlines to match a whole line, not the beginning of a longer number.
    EXPECT_EQ(level.getDiagnostics().rfind("time: ", 0), 0u) << level.getDiagnostics();
    EXPECT_NE(level.getDiagnostics().find("\n count: 0\n"), std::string::npos) << level.getDiagnostics();
}

TEST(LevelPassesTest, TheLongerArcOfAnEstuaryNodeStartsFirst)
{
    // Two level-1 rivers from the estuary (0, 0): 3000 west and 1000 east;
    // in either spoke order the longer one sets the estuary's width first
    // and keeps its wider mouth.
    for (bool shortFirst : {true, false}) {
        const ArcSpec west = {{{0, 0}, {-3000, 0}}, 0, 1, 1};
        const ArcSpec east = {{{0, 0}, {1000, 0}}, 0, 2, 2};
        RiverNet net = shortFirst ? riverNetOf({east, west}) : riverNetOf({west, east});
        // net.arcs keeps the order of the specs, so the index of the long arc changes with the
        // order the arcs were listed in.
        TopoArc* longArc = shortFirst ? net.arcs[1] : net.arcs[0];
        TopoArc* shortArc = shortFirst ? net.arcs[0] : net.arcs[1];
        RiverLevelProbe level;
        level.setTopology(net.topology.get());
        passesSetMouths(level, {net.nodeAt(0, 0)});
        RiverLevel::LengthToWidth table = {{1000, 0.3}, {5000, 0.6}};
        level.setRiverLengthToWidth(table);
        level.setRiverStandardLength(10000);
        level.processLevel();
        EXPECT_EQ(level.m_mapArcLevel[longArc], 1);
        EXPECT_EQ(level.m_mapArcLevel[shortArc], 1);
        // 3000 lies halfway between the table's 1000 and 5000, so the width is halfway too: 0.3 +
        // (2000 / 4000) * 0.3 = 0.45. The 1000 river hits the first row exactly and gets 0.3. The
        // tolerance covers rounding in the interpolation.
        EXPECT_NEAR(level.m_mapArcWidth[longArc].second, 0.45, 1e-12) << shortFirst;
        EXPECT_NEAR(level.m_mapArcWidth[shortArc].second, 0.3, 1e-12) << shortFirst;
    }
}

TEST(LevelPassesTest, ModesWithoutLevelsOrWithoutEstuariesOrTopology)
{
    // processMode off: every arc gets its widths, none a level.
    {
        RiverNet net = passesGenerations();
        RiverLevelProbe level;
        level.setTopology(net.topology.get());
        passesSetMouths(level, {net.nodeAt(0, 0)});
        level.setProcessMode(false);
        // Selection is switched on here to show that it depends on levels: with none assigned, all
        // five arcs must survive a rate of 0.5.
        level.setIsSelect(true);
        level.setSelectRate(0.5);
        level.processLevel();
        EXPECT_TRUE(level.m_mapArcLevel.empty());
        EXPECT_EQ(level.m_mapArcWidth.size(), net.arcs.size());
        EXPECT_EQ(net.topology->getTopoArcsSize(), net.arcs.size()) << "no levels: the selection removes nothing";
        EXPECT_NE(level.getDiagnostics().find("_Topology->getTopoArcsSize(): 5\n"), std::string::npos)
            << level.getDiagnostics();
    }
    // No estuary nodes: only the source nodes get widths.
    {
        RiverNet net = passesGenerations();
        RiverLevelProbe level;
        level.setTopology(net.topology.get());
        RiverLevel::TopoNodeVector sources;
        sources.push_back(net.nodeAt(200, 0));
        sources.push_back(net.nodeAt(100, 200));
        level.setFromNodes(sources);
        level.processLevel();
        EXPECT_TRUE(level.m_mapArcLevel.empty());
        EXPECT_TRUE(level.m_mapArcWidth.empty());
        // Two of the net's three sources were handed over; the end at (5000,100) was not and must
        // get no entry.
        ASSERT_EQ(level.m_mapNodeWidth.size(), 2u);
        EXPECT_EQ(level.m_mapNodeWidth[sources[0]], 0.1);
    }
    // No topology: nothing happens.
    {
        RiverLevelProbe level;
        RiverLevel::LengthToWidth table = {{1000, 0.3}};
        level.setRiverLengthToWidth(table);
        // Type 6 and the selection would both have work to do on a net, so the run has to stop
        // before either of them. The table must come through unchanged and the diagnostics stay
        // empty, without even the time line.
        level.setStandardLengthType(6);
        level.setIsSelect(true);
        level.processLevel();
        EXPECT_EQ(level.m_riverLengthToWidth, table);
        EXPECT_TRUE(level.getDiagnostics().empty());
    }
}

TEST(LevelPassesTest, WidthWalkCoversATreeDepthFirstLikeTheLevelPasses)
{
    // The width walk and the level passes walk the same main rivers here
    // (search type 0), so they lay the same widths.
    RiverNet net = passesGenerations();
    RiverLevel::MapArcWidth widths[2];
    for (int mode = 0; mode < 2; ++mode) {
        RiverLevelProbe level;
        // Both runs share one net on purpose: the width maps are keyed by arc pointers, so maps
        // from two separate nets could never compare equal.
        level.setTopology(net.topology.get());
        passesSetMouths(level, {net.nodeAt(0, 0)});
        level.setProcessMode(mode == 1);
        level.processLevel();
        widths[mode] = level.getMapArcWidth();
    }
    EXPECT_EQ(widths[0], widths[1]);
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
