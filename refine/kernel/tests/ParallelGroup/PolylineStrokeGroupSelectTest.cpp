// Parallel strokes: the groups, the two-parallel shape, the order across a
// bundle and the selection of the strokes that stay.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include "StrokeGroupTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using RoadShapeTest::RoadFixture;
using RoadShapeTest::XY;
using StrokeGroupTest::StrokeProbe;

typedef std::vector<std::uint64_t> StrokeSelIndices;

// Partners both ways between every arc of stroke a and every arc of b.
void strokeSelPartners(StrokeProbe& probe, std::uint64_t a, std::uint64_t b)
{
    for (TopoArc* x : probe.m_parallelStrokes[a])
        for (TopoArc* y : probe.m_parallelStrokes[b]) {
            probe.m_parallelArcInfos[x].insert(y);
            probe.m_parallelArcInfos[y].insert(x);
        }
}

bool strokeSelInGroup(const StrokeProbe& probe, std::uint64_t stroke)
{
    for (const auto& group : probe.m_parallelStrokeGroups)
        for (std::uint64_t s : group)
            if (s == stroke)
                return true;
    return false;
}

// ---- Groups ------------------------------------------------------------------------------

TEST(PolylineStrokeGroupSelectTest, GroupsAreConnectedLongestFirstAndSplitAtCrossings)
{
    RoadFixture f;
    TopoArc* a = f.road({{0, 0}, {100, 0}}, 1);
    TopoArc* b = f.road({{0, 5}, {80, 5}}, 1);
    TopoArc* c = f.road({{0, 10}, {60, 10}}, 1);
    TopoArc* lone = f.road({{0, 50}, {100, 50}}, 1);
    TopoArc* e = f.road({{0, 200}, {30, 200}}, 2);
    TopoArc* g = f.road({{0, 205}, {90, 205}}, 2);
    f.build();
    StrokeProbe probe;
    probe.prepare(f.topology());
    probe.m_parallelStrokes = {{a}, {b}, {c}, {lone}, {e}, {g}};
    strokeSelPartners(probe, 0, 1);
    strokeSelPartners(probe, 1, 2);
    strokeSelPartners(probe, 4, 5);
    ASSERT_TRUE(probe.cacParallelStrokeGroup());
    // A-B and B-C make one group; the lone stroke belongs to none; the pair
    // comes longest first.
    EXPECT_EQ(probe.m_parallelStrokeGroups, (std::vector<StrokeSelIndices>{{0, 1, 2}, {5, 4}}));
    probe.recognizeTwoParallelStroke();
    EXPECT_TRUE(probe.m_twoParallelGroupSet.count(1) == 0) << "a pair is not a two-parallel group";

    StrokeProbe none;
    none.prepare(f.topology());
    EXPECT_FALSE(none.cacParallelStrokeGroup());
    EXPECT_TRUE(none.m_parallelStrokeGroups.empty());
}

TEST(PolylineStrokeGroupSelectTest, AStrokePassingThroughTheLeadingOneIsSplitOff)
{
    // K runs through (50, 0); X passes through it there, T only ends on it.
    RoadFixture f;
    const auto k = f.chain({{0, 0}, {50, 0}, {120, 0}}, 1);
    const auto x = f.chain({{50, -20}, {50, 0}, {50, 20}}, 2);
    const auto t = f.chain({{60, 0}, {60, 10}, {60, 20}}, 3);
    TopoArc* y = f.road({{0, 5}, {40, 5}}, 1);
    f.build();
    StrokeProbe probe;
    probe.prepare(f.topology());
    probe.m_parallelStrokes = {k, x, t, {y}};
    strokeSelPartners(probe, 0, 1);
    strokeSelPartners(probe, 0, 2);
    strokeSelPartners(probe, 0, 3);
    ASSERT_TRUE(probe.cacParallelStrokeGroup());
    // X alone after the split belongs to no group; T meets K at its end.
    EXPECT_EQ(probe.m_parallelStrokeGroups, (std::vector<StrokeSelIndices>{{0, 3, 2}}));
    EXPECT_FALSE(strokeSelInGroup(probe, 1));
}

// ---- Two-parallel ------------------------------------------------------------------------

TEST(PolylineStrokeGroupSelectTest, TwoParallelShape)
{
    struct Case {
        const char* name;
        std::vector<std::vector<XY> > lines; // one stroke each, the group in this order
        bool recognised;
        std::uint64_t front; // the stroke at the front afterwards
        std::set<std::uint64_t> hitEntries;
    };
    const Case cases[] = {
        {"a long line faced by two collinear short ones",
         {{{0, 5}, {40, 5}}, {{0, 0}, {100, 0}}, {{50, 5}, {90, 5}}},
         true,
         1,
         {}},
        {"short lines facing each other",
         {{{0, 0}, {100, 0}}, {{0, 5}, {40, 5}}, {{20, 7}, {60, 7}}},
         false,
         0,
         {}},
        // Tested with the 100 line first the 95 and 40 lines face each
        // other; the 95 line then serves as the long one.
        {"retried with the two longest swapped",
         {{{0, 0}, {100, 0}}, {{0, 5}, {95, 5}}, {{0, 10}, {40, 10}}},
         true,
         1,
         {}},
        {"short lines together too long",
         {{{0, 0}, {100, 0}}, {{0, 5}, {60, 5}}, {{62, 5}, {112, 5}}, {{0, -5}, {40, -5}}},
         false,
         0,
         {}},
        // The second short stroke turns away from the long line: its arc
        // off the line runs beside nothing.
        {"a short stroke partly beside the long one",
         {{{0, 0}, {100, 0}}, {{0, 5}, {45, 5}}, {{55, 5}, {95, 5}, {95, 40}}},
         true,
         0,
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        std::vector<std::vector<TopoArc*> > strokes;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            strokes.push_back(f.chain(c.lines[i], static_cast<int>(i) + 1));
        f.build();
        StrokeProbe probe;
        probe.prepare(f.topology());
        probe.setInterValDis(6);
        probe.m_parallelStrokes = strokes;
        StrokeSelIndices group;
        for (std::uint64_t i = 0; i < strokes.size(); ++i)
            group.push_back(i);
        probe.m_parallelStrokeGroups = {group};
        ASSERT_TRUE(probe.recognizeTwoParallelStroke());
        EXPECT_EQ(probe.m_twoParallelGroupSet.count(0) != 0, c.recognised);
        EXPECT_EQ(probe.m_parallelStrokeGroups[0].front(), c.front);
        std::set<std::uint64_t> entries;
        for (const auto& entry : probe.m_strokeHitInfos)
            entries.insert(entry.first);
        EXPECT_EQ(entries, c.hitEntries);
        if (c.recognised && !c.hitEntries.empty()) {
            const auto& info = probe.m_strokeHitInfos.at(*c.hitEntries.begin());
            EXPECT_EQ(info.first.size(), 1u);
            EXPECT_EQ(info.second.size(), 1u);
        }
    }
}

TEST(PolylineStrokeGroupSelectTest, AGroupWithOneStrokeLineSkipsTheLengthRules)
{
    // Two members without arcs get no stroke line: the long-line rules
    // have no second length to read, the multi step still runs.
    RoadFixture f;
    TopoArc* arc = f.road({{0, 0}, {100, 0}}, 1);
    f.build();
    StrokeProbe probe;
    probe.prepare(f.topology());
    probe.setInterValDis(6);
    probe.setMultiParallelMode(2);
    probe.m_parallelStrokes = {{}, {}, {arc}};
    probe.m_parallelStrokeGroups = {{0, 1, 2}};
    EXPECT_TRUE(probe.recognizeTwoParallelStroke());
    EXPECT_TRUE(probe.m_twoParallelGroupSet.empty());
    EXPECT_EQ(probe.m_parallelStrokeGroups[0], (StrokeSelIndices{2}));
}

// ---- Across a bundle ---------------------------------------------------------------------

TEST(PolylineStrokeGroupSelectTest, BundlesAreOrderedAcrossTheirDirection)
{
    struct Case {
        const char* name;
        std::uint8_t mode;
        bool vertical;
        bool closed;
        bool result;
        StrokeSelIndices order;
    };
    // Group order: the lines at 20, 10 (the longest) and 0.
    const Case cases[] = {
        {"off", 0, false, false, false, {0, 1, 2}},
        {"across, horizontal", 2, false, false, true, {2, 1, 0}},
        {"across, vertical", 2, true, false, true, {2, 1, 0}},
        {"every line closed", 2, false, true, false, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeProbe probe;
        probe.setMultiParallelMode(c.mode);
        probe.m_parallelStrokeGroups = {{0, 1, 2}};
        const double at[3] = {20, 10, 0};
        const double length[3] = {80, 100, 60};
        StrokeProbe::StrokeLines lines;
        for (std::uint64_t j = 0; j < 3; ++j) {
            Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
            const double across = at[j];
            auto add = [&](double along, double side) {
                if (c.vertical)
                    line->appendPoint(across + side, along);
                else
                    line->appendPoint(along, across + side);
            };
            add(0, 0);
            add(length[j], 0);
            if (c.closed) {
                add(length[j], 1);
                add(0, 0);
            }
            lines.emplace_back(line, std::make_pair(line->getLength(), j));
        }
        std::stable_sort(lines.begin(), lines.end(), [](const StrokeProbe::StrokeLines::value_type& a,
                                                        const StrokeProbe::StrokeLines::value_type& b) {
            return a.second.first > b.second.first;
        });
        EXPECT_EQ(probe.recognizeMoreParallelStroke(0, lines), c.result);
        EXPECT_EQ(probe.m_parallelStrokeGroups[0], c.order);
        for (auto& entry : lines) {
            Geometries::Geometry* g = entry.first;
            Geometries::GeometryFactory::destoryGeometry(g);
        }
    }
}

// The bundle's lines as strokeLines, sorted longest first (equal lengths
// in the order given); the group is 0 .. n-1 in the order given.
StrokeProbe::StrokeLines strokeSelBundle(const std::vector<std::vector<XY> >& lines)
{
    StrokeProbe::StrokeLines out;
    for (std::uint64_t j = 0; j < lines.size(); ++j) {
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString(RoadShapeTest::pointsOf(lines[j]));
        out.emplace_back(line, std::make_pair(line->getLength(), j));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const StrokeProbe::StrokeLines::value_type& a, const StrokeProbe::StrokeLines::value_type& b) {
                         return a.second.first > b.second.first;
                     });
    return out;
}

void strokeSelRelease(StrokeProbe::StrokeLines& lines)
{
    for (auto& entry : lines) {
        Geometries::Geometry* g = entry.first;
        Geometries::GeometryFactory::destoryGeometry(g);
    }
}

TEST(PolylineStrokeGroupSelectTest, BundleLayersBesideTheLongestLine)
{
    // Group order: 100 at y 10, 80 at y 20, 60 at y 0, two 40s in a row at
    // y -10; strokeLines positions follow the same order.
    const std::vector<std::vector<XY> > middle = {
        {{0, 10}, {100, 10}}, {{0, 20}, {80, 20}}, {{0, 0}, {60, 0}}, {{0, -10}, {40, -10}}, {{50, -10}, {90, -10}}};
    for (std::uint8_t mode : {std::uint8_t(1), std::uint8_t(3)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        StrokeProbe probe;
        probe.setMultiParallelMode(mode);
        probe.m_parallelStrokeGroups = {{0, 1, 2, 3, 4}};
        StrokeProbe::StrokeLines lines = strokeSelBundle(middle);
        const XY start = {lines[0].first->getStart().getX(), lines[0].first->getStart().getY()};
        EXPECT_TRUE(probe.recognizeMoreParallelStroke(0, lines));
        EXPECT_EQ(probe.m_parallelStrokeGroups[0], (StrokeSelIndices{0, 1, 2, 3, 4}));
        ASSERT_EQ(probe.m_moreParallelArcInfos.count(0), 1u);
        const auto& info = probe.m_moreParallelArcInfos.at(0);
        EXPECT_EQ(info.first, 0u);
        // The larger piece lies below the longest line: nearest layer first,
        // the two collinear lines in one layer, running the way the
        // reference line does.
        EXPECT_EQ(info.second.first, (std::vector<StrokeSelIndices>{{2}, {3, 4}}));
        EXPECT_EQ(info.second.second, (std::vector<StrokeSelIndices>{{1}}));
        // The reference line has its own ends back.
        EXPECT_EQ(lines[0].first->getStart().getX(), start.first);
        EXPECT_EQ(lines[0].first->getStart().getY(), start.second);
        strokeSelRelease(lines);
    }

    // The same bundle upside down puts the row on the side after the
    // reference in the cross order: it runs the same way there.
    {
        std::vector<std::vector<XY> > flipped = middle;
        for (std::vector<XY>& line : flipped)
            for (XY& p : line)
                p.second = -p.second;
        StrokeProbe probe;
        probe.setMultiParallelMode(1);
        probe.m_parallelStrokeGroups = {{0, 1, 2, 3, 4}};
        StrokeProbe::StrokeLines lines = strokeSelBundle(flipped);
        EXPECT_TRUE(probe.recognizeMoreParallelStroke(0, lines));
        ASSERT_EQ(probe.m_moreParallelArcInfos.count(0), 1u);
        const auto& info = probe.m_moreParallelArcInfos.at(0);
        EXPECT_EQ(info.second.first, (std::vector<StrokeSelIndices>{{2}, {3, 4}}));
        EXPECT_EQ(info.second.second, (std::vector<StrokeSelIndices>{{1}}));
        strokeSelRelease(lines);
    }

    // The longest line outermost runs along the box edge: no cut, the
    // group is ordered across instead.
    StrokeProbe outer;
    outer.setMultiParallelMode(1);
    outer.m_parallelStrokeGroups = {{0, 1, 2}};
    StrokeProbe::StrokeLines lines = strokeSelBundle({{{0, 0}, {60, 0}}, {{0, 20}, {100, 20}}, {{0, 10}, {80, 10}}});
    EXPECT_TRUE(outer.recognizeMoreParallelStroke(0, lines));
    EXPECT_TRUE(outer.m_moreParallelArcInfos.empty());
    EXPECT_EQ(outer.m_parallelStrokeGroups[0], (StrokeSelIndices{0, 2, 1}));
    strokeSelRelease(lines);
}

// ---- Selection ---------------------------------------------------------------------------

TEST(PolylineStrokeGroupSelectTest, SelectionRules)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint64_t> > groups;
        std::set<std::uint64_t> protectedStrokes;
        bool twoParallel; // group 0
        bool roadGoesOn;  // strokes 0 and 1 continue on long arcs of their name
        std::vector<StrokeSelIndices> selected;
        std::vector<StrokeSelIndices> removed;
        std::set<std::uint64_t> hitEntries;
    };
    // Strokes: 0 and 1 two carriageways of name 1 (100 each), 2 a
    // protected road of name 2, 3 a two-arc stroke of name 3 turning away
    // from stroke 2.
    const Case cases[] = {
        {"no group", {}, {}, false, false, {}, {}, {}},
        {"every stroke protected", {{0, 1}}, {0, 1, 2, 3}, false, false, {}, {}, {}},
        {"one name, equal lengths: the first goes", {{0, 1}}, {}, false, false, {{1}}, {{0}}, {}},
        {"small pieces of a road going on: both stay", {{0, 1}}, {}, false, true, {{0, 1}}, {{}}, {}},
        {"two ordinary beside a protected one: undecided", {{2, 0, 1}}, {2}, false, false, {}, {}, {}},
        {"the same as a two-parallel group", {{2, 0, 1}}, {2}, true, false, {{2}}, {{0, 1}}, {}},
        {"rule C with an ordinary first stroke", {{0, 2, 1}}, {2}, true, false, {}, {}, {}},
        {"one ordinary beside a protected one splits against it", {{2, 3}}, {2}, false, false, {{2}}, {{3}}, {3}},
        // Stroke 3 leads group 1 and both groups are decided by rule B; stroke
        // 1 counts as a member of group 0.
        {"a stroke of two groups belongs to the first", {{0, 1}, {1, 3}}, {}, false, false, {{1}, {1}}, {{3}, {0}},
         {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        std::vector<std::vector<TopoArc*> > strokes;
        strokes.push_back({f.road({{0, 0}, {100, 0}}, 1)});
        strokes.push_back({f.road({{0, 6}, {100, 6}}, 1)});
        strokes.push_back({f.road({{0, -6}, {100, -6}}, 2)});
        strokes.push_back(f.chain({{10, -12}, {60, -12}, {60, -60}}, 3));
        if (c.roadGoesOn)
            for (double y : {0.0, 6.0}) {
                f.road({{-1000, y}, {0, y}}, 1);
                f.road({{100, y}, {1100, y}}, 1);
            }
        f.build();
        StrokeProbe probe;
        probe.prepare(f.topology());
        probe.m_parallelStrokes = strokes;
        probe.m_parallelStrokeGroups = c.groups;
        for (std::uint64_t s : c.protectedStrokes)
            for (TopoArc* arc : strokes[s])
                probe.m_boundaryArcs.insert(arc);
        if (c.twoParallel)
            probe.m_twoParallelGroupSet.insert(0);
        EXPECT_TRUE(probe.select());
        EXPECT_EQ(probe.m_selectedStrokes, c.selected);
        EXPECT_EQ(probe.m_removedStrokes, c.removed);
        std::set<std::uint64_t> entries;
        for (const auto& entry : probe.m_strokeHitInfos)
            entries.insert(entry.first);
        EXPECT_EQ(entries, c.hitEntries);
        if (c.groups.size() == 2) {
            EXPECT_EQ(probe.m_strokeToGroup.at(1), 0u);
        }
    }
}

TEST(PolylineStrokeGroupSelectTest, TwoOrdinaryStrokesByKeptNamesAndNameEnds)
{
    struct Case {
        const char* name;
        std::vector<std::vector<XY> > name1; // stroke 0 first, then more of its road
        std::vector<std::vector<XY> > name2; // stroke 1 first, then more of its road
        std::set<int> keptNames;
        StrokeSelIndices selected;
        StrokeSelIndices removed;
    };
    // Stroke 0 has the higher ratio in every case.
    const Case cases[] = {
        // Road 1 (250) is more than twice road 2 (100) and goes on at both
        // ends of stroke 0.
        {"only the second name kept, a long road going on",
         {{{0, 0}, {100, 0}}, {{-75, 0}, {0, 0}}, {{100, 0}, {175, 0}}},
         {{{40, 6}, {60, 6}}, {{0, 200}, {80, 200}}},
         {2},
         {0, 1},
         {}},
        {"only the second name kept, a long road ending there",
         {{{0, 0}, {100, 0}}, {{0, 100}, {150, 100}}},
         {{{40, 6}, {60, 6}}, {{0, 200}, {80, 200}}},
         {2},
         {1},
         {0}},
        // Road 1 (100) is not twice road 2 (60), but stroke 0 is more than
        // four times stroke 1.
        {"only the second name kept, a stroke over four times as long",
         {{{0, 0}, {100, 0}}},
         {{{40, 6}, {60, 6}}, {{0, 200}, {40, 200}}},
         {2},
         {0, 1},
         {}},
        {"no name kept: the shorter stroke of the shorter road goes",
         {{{0, 0}, {100, 0}}},
         {{{40, 6}, {60, 6}}, {{0, 200}, {40, 200}}},
         {},
         {0},
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        std::vector<std::vector<TopoArc*> > strokes(2);
        for (std::size_t i = 0; i < c.name1.size(); ++i) {
            TopoArc* arc = f.road(c.name1[i], 1);
            if (i == 0)
                strokes[0].push_back(arc);
        }
        for (std::size_t i = 0; i < c.name2.size(); ++i) {
            TopoArc* arc = f.road(c.name2[i], 2);
            if (i == 0)
                strokes[1].push_back(arc);
        }
        f.build();
        StrokeProbe probe;
        probe.prepare(f.topology());
        probe.m_parallelStrokes = strokes;
        probe.m_parallelStrokeGroups = {{0, 1}};
        ASSERT_TRUE(probe.buildParallelStrokeToGroupInfo());
        probe.sortParallelStrokes();
        ASSERT_EQ(probe.m_sortedParallelStrokes.front().stroke, 0u);
        std::set<int> kept = c.keptNames;
        std::set<std::uint64_t> done;
        EXPECT_TRUE(probe.selectParallelStroke(kept, done, 1));
        EXPECT_EQ(done.count(0), 1u);
        EXPECT_EQ(probe.m_selectedStrokes, std::vector<StrokeSelIndices>{c.selected});
        EXPECT_EQ(probe.m_removedStrokes, std::vector<StrokeSelIndices>{c.removed});
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
