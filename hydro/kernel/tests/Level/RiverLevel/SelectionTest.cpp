// Thinning a river system to a share of its arcs: which dangling
// tributaries go, how the levels share the target, and what the results
// hold afterwards.

#include <HydroKernel/Level/RiverLevel.h>

#include "RiverLevelTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RiverLevelTest::ArcSpec;
using RiverLevelTest::RiverLevelProbe;
using RiverLevelTest::RiverNet;
using RiverLevelTest::riverArcLength;
using RiverLevelTest::riverNetOf;

// A trunk from (500, 0) down to the estuary (0, 0), digitised downstream,
// with single-arc tributaries flowing south into it at x = 100 (50 long),
// 200 (60), 300 (70), 400 (80) and north into it at x = 100 (90): 10 arcs.
RiverNet selectComb()
{
    std::vector<ArcSpec> specs;
    for (int x = 500; x > 0; x -= 100)
        specs.push_back({{{double(x), 0}, {double(x - 100), 0}}, 0, 1, 1});
    for (int i = 0; i < 4; ++i)
        specs.push_back({{{100.0 * (i + 1), 50.0 + 10 * i}, {100.0 * (i + 1), 0}}, 0, 10 + i, 10 + i});
    specs.push_back({{{100, -90}, {100, 0}}, 0, 20, 20});
    return riverNetOf(specs);
}

// A trunk of 7 arcs from (700, 0) down to (0, 0); single-arc level-2
// tributaries at x = 100, 200, 300 (50, 60, 70 long); two-arc level-2
// tributaries at x = 400, 500, 600 (up to y = 200), each with a level-3
// tributary from the east at y = 100 (30, 40, 45 long): 19 arcs.
RiverNet selectTwoLevels()
{
    std::vector<ArcSpec> specs;
    for (int x = 700; x > 0; x -= 100)
        specs.push_back({{{double(x), 0}, {double(x - 100), 0}}, 0, 1, 1});
    const double singles[] = {50, 60, 70};
    for (int i = 0; i < 3; ++i)
        specs.push_back({{{100.0 * (i + 1), singles[i]}, {100.0 * (i + 1), 0}}, 0, 10 + i, 10 + i});
    const double thirds[] = {30, 40, 45};
    for (int i = 0; i < 3; ++i) {
        const double x = 400.0 + 100 * i;
        specs.push_back({{{x, 200}, {x, 100}}, 0, 20 + i, 20 + i});
        specs.push_back({{{x, 100}, {x, 0}}, 0, 20 + i, 20 + i});
        specs.push_back({{{x + thirds[i], 100}, {x, 100}}, 0, 30 + i, 30 + i});
    }
    return riverNetOf(specs);
}

void selectConfigure(RiverLevelProbe& level, RiverNet& net, double rate)
{
    level.setTopology(net.topology.get());
    RiverLevel::TopoNodeVector estuaries;
    estuaries.push_back(net.nodeAt(0, 0));
    level.setToNodes(estuaries);
    RiverLevel::LengthToWidth table = {{100, 0.3}, {500, 0.6}};
    level.setRiverLengthToWidth(table);
    level.setRiverStandardLength(1000);
    level.setIsSelect(true);
    level.setSelectRate(rate);
    level.setRecordRemoveArc(true);
}

std::vector<double> selectRemovedLengths(RiverLevelProbe& level)
{
    std::vector<double> lengths;
    for (const TopoArc* copy : level.getRemoveArcs())
        lengths.push_back(riverArcLength(copy));
    std::sort(lengths.begin(), lengths.end());
    return lengths;
}

// Every arc the getters list is in the topology, and every arc of the
// topology has a level and a width pair.
void selectExpectResultsMatchTopology(RiverLevelProbe& level, Algorithm::Topology& topology, const std::string& name)
{
    std::unordered_set<const TopoArc*> arcs;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            arcs.insert(arc);
    RiverLevel::TopoArcVector listed;
    Algorithm::AlgorithmVectorT<int> levels;
    level.getMapArcLevel(listed, levels);
    Algorithm::AlgorithmVectorT<double> widths;
    level.getMapArcWidth(listed, widths);
    for (const TopoArc* arc : listed)
        EXPECT_EQ(arcs.count(arc), 1u) << name << ": a listed arc left the topology";
    EXPECT_EQ(levels.size(), arcs.size()) << name;
    EXPECT_EQ(widths.size(), 2 * arcs.size()) << name;
    RefineKernel::TopologyCheck check;
    check.setTopology(&topology);
    EXPECT_TRUE(check.getTopoCheckResult()) << name << ": " << check.getDiagnostics();
}

struct SelectRateCase {
    double rate;
    std::vector<double> removed;
    std::size_t arcsLeft;
};

TEST(SelectionTest, RatesSetTheTargetAndTheShortestTributariesGoFirst)
{
    const std::vector<SelectRateCase> cases = {
        {1.0, {}, 10},                 // target 0
        {1.5, {}, 10},                 // skipped
        {-0.5, {}, 10},                // target 15 above the 10 arcs
        {0.85, {50, 60}, 7},           // target 1: one more than the share
        {0.75, {50, 60, 70}, 5},       // target 2 (2.5 truncated)
        {0.7, {50, 60, 70, 80}, 3},    // target 3
        {0.3, {50, 60, 70, 80, 90}, 1} // the trunk stays: its estuary hangs on it
    };
    for (const SelectRateCase& c : cases) {
        RiverNet net = selectComb();
        RiverLevelProbe level;
        selectConfigure(level, net, c.rate);
        level.processLevel();
        EXPECT_EQ(selectRemovedLengths(level), c.removed) << c.rate;
        EXPECT_EQ(net.topology->getTopoArcsSize(), c.arcsLeft) << c.rate;
        selectExpectResultsMatchTopology(level, *net.topology, "rate " + std::to_string(c.rate));
    }
}

TEST(SelectionTest, MergedTrunkArcsSpanTheWidthsOfTheirPieces)
{
    // The pairs of the trunk pieces (5 - i) * 100 to (4 - i) * 100 without
    // a selection.
    std::vector<std::pair<double, double> > pieces;
    {
        RiverNet net = selectComb();
        RiverLevelProbe level;
        selectConfigure(level, net, 0.75);
        level.setIsSelect(false);
        level.processLevel();
        for (int i = 0; i < 5; ++i)
            pieces.push_back(level.m_mapArcWidth[net.arcs[i]]);
    }
    RiverNet net = selectComb();
    RiverLevelProbe level;
    selectConfigure(level, net, 0.75);
    level.processLevel();
    ASSERT_EQ(net.topology->getTopoArcsSize(), 5u);
    // The tributaries at 200 and 300 went: 400 to 100 is one arc now, and
    // its pair spans those of its three pieces.
    TopoArc* merged = nullptr;
    for (TopoArc* arc : net.topology->getTopoArcs())
        if (arc != nullptr && std::min(arc->getStartNode()->getPoint().getX(), arc->getEndNode()->getPoint().getX()) ==
                                  100 &&
            std::max(arc->getStartNode()->getPoint().getX(), arc->getEndNode()->getPoint().getX()) == 400)
            merged = arc;
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(level.m_mapArcWidth.count(merged), 1u);
    const std::pair<double, double> pair = level.m_mapArcWidth[merged];
    EXPECT_EQ(pair.first, std::min({pieces[1].first, pieces[2].first, pieces[3].first}));
    EXPECT_EQ(pair.second, std::max({pieces[1].second, pieces[2].second, pieces[3].second}));
    EXPECT_EQ(pair.first, pieces[1].first);
    EXPECT_EQ(pair.second, pieces[3].second);
    EXPECT_EQ(level.m_mapArcLevel[merged], 1);
    // The pieces that did not merge keep their pairs.
    EXPECT_EQ(level.m_mapArcWidth[net.arcs[0]], pieces[0]);
    EXPECT_EQ(level.m_mapArcWidth[net.arcs[4]], pieces[4]);
}

TEST(SelectionTest, ArcAbsorbingAMainRiverPieceTakesItsLevel)
{
    // A Y at (100, 0): the main river's head U (200, 0)-(100, 0) and its
    // lower course D to the estuary are level 1, the tributary T from
    // (100, 50) level 2. U goes: whichever of T and D survives spans both
    // and is the main river now, so level 1 (the tributary's 2 would make
    // the main river's lower course a removal candidate).
    RiverNet net = riverNetOf({{{{200, 0}, {100, 0}}, 0, 1, 1},
                               {{{100, 0}, {0, 0}}, 0, 1, 1},
                               {{{100, 50}, {100, 0}}, 0, 1, 1}});
    RiverLevelProbe level;
    level.setTopology(net.topology.get());
    TopoArc* head = net.arcs[0];
    level.m_mapArcLevel[head] = 1;
    level.m_mapArcLevel[net.arcs[1]] = 1;
    level.m_mapArcLevel[net.arcs[2]] = 2;
    RiverLevel::TopoArcVector removal;
    removal.push_back(head);
    level.removeSelectedArcs(removal);
    ASSERT_EQ(net.topology->getTopoArcsSize(), 1u);
    TopoArc* merged = nullptr;
    for (TopoArc* arc : net.topology->getTopoArcs())
        if (arc != nullptr)
            merged = arc;
    ASSERT_NE(merged, nullptr);
    EXPECT_DOUBLE_EQ(riverArcLength(merged), 150.0);
    ASSERT_EQ(level.m_mapArcLevel.size(), 1u);
    EXPECT_EQ(level.m_mapArcLevel.count(merged), 1u);
    EXPECT_EQ(level.m_mapArcLevel[merged], 1);
}

struct SelectLevelCase {
    std::string name;
    std::vector<int> controlLevels;
    std::vector<double> removed;
};

TEST(SelectionTest, LevelsShareTheTargetAndControlLevelsKeepTheirArcs)
{
    const std::vector<SelectLevelCase> cases = {
        {"shares 1 and 1: two of each level", {}, {30, 40, 50, 60}},
        {"level 2 kept: level 3 takes the whole target", {2}, {30, 40, 45}},
        {"level 3 kept", {3}, {50, 60, 70}},
        {"both kept", {2, 3}, {}},
    };
    for (const SelectLevelCase& c : cases) {
        RiverNet net = selectTwoLevels();
        RiverLevelProbe level;
        selectConfigure(level, net, 0.88); // target 2 of 19
        for (int control : c.controlLevels)
            level.addControlLevel(control);
        level.processLevel();
        EXPECT_EQ(selectRemovedLengths(level), c.removed) << c.name;
        selectExpectResultsMatchTopology(level, *net.topology, c.name);
    }
}

TEST(SelectionTest, RemovedArcCopiesOutliveTheTopologyUntilReset)
{
    RiverLevelProbe level;
    {
        RiverNet net = selectComb();
        selectConfigure(level, net, 0.75);
        level.processLevel();
        ASSERT_EQ(level.getRemoveArcs().size(), 3u);
    }
    // The topology and its arcs are gone; the copies are the object's.
    EXPECT_EQ(selectRemovedLengths(level), (std::vector<double>{50, 60, 70}));
    for (const TopoArc* copy : level.getRemoveArcs())
        EXPECT_EQ(static_cast<const Geometries::LineString*>(copy->getLineString())->getEnd().getY(), 0.0);
    level.reset();
    EXPECT_TRUE(level.getRemoveArcs().empty());
}

TEST(SelectionTest, ThinningStepReportsNothingToDo)
{
    RiverNet net = selectComb();
    RiverLevelProbe level;
    selectConfigure(level, net, 0.75);
    level.setIsSelect(false);
    level.processLevel();
    std::uint64_t removed = 0;
    std::uint64_t target = 2;
    EXPECT_TRUE(level.selectRivLevel2(nullptr, removed, target, -1));
    removed = 3;
    EXPECT_TRUE(level.selectRivLevel2(net.nodeAt(0, 0), removed, target, -1)) << "already above the target";
    removed = 0;
    // A length limit below every dangle leaves no candidate.
    EXPECT_TRUE(level.selectRivLevel2(net.nodeAt(0, 0), removed, target, 40));
    EXPECT_EQ(net.topology->getTopoArcsSize(), 10u);
    // A limit of 55 keeps only the 50-long tributary a candidate.
    EXPECT_FALSE(level.selectRivLevel2(net.nodeAt(0, 0), removed, target, 55));
    EXPECT_EQ(removed, 1u);
    EXPECT_EQ(selectRemovedLengths(level), (std::vector<double>{50}));
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
