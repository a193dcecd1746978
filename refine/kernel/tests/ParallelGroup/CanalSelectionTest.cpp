// The parallel canal selection's sweep over the first group: rows of
// upright canals filling a block, kept about one every interValDis from
// the main stroke, with the cases that change which line is kept next.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "CanalTestSupport.h"

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoArc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using CanalTest::arcSet;
using CanalTest::CanalProbe;
using CanalTest::XY;

const int kCanalLayer = 0;
const int kDitchLayer = 1;

// Upright canals on the artificial layer in a block of their height. The
// canal at mainX, 10 longer than the others, is the main stroke: of equal
// importances the sweep would start from the first across.
struct CanalRows {
    RoadShapeTest::RoadFixture f;
    RoadShapeTest::PolygonPtr polygon;
    CanalProbe probe;
    std::map<double, TopoArc*> canals;
    int nextName = 100;

    TopoArc* canal(double x, double y0, double y1, bool main = false)
    {
        TopoArc* arc = f.road({{x, y0}, {x, y1}}, main ? 1 : nextName++, kCanalLayer);
        canals[x] = arc;
        return arc;
    }
    // Canals 30 apart from x 0 to 570, 600 long, but those listed.
    void rows(double mainX, const std::set<double>& skip = {})
    {
        for (int i = 0; i < 20; ++i) {
            const double x = 30.0 * i;
            if (skip.count(x) == 0)
                canal(x, x == mainX ? -5 : 0, x == mainX ? 605 : 600, x == mainX);
        }
    }
    void load(double y0 = 0, double y1 = 600)
    {
        f.build();
        polygon = RoadShapeTest::rectangle(-15, y0, 585, y1);
        probe.addArtificialLayerID(kCanalLayer);
        probe.setTopology(f.topology());
        probe.setBlockPolygon(polygon.get());
        probe.setSrsTopoArcs(CanalTest::allArcs(f));
    }
    // The canals kept, by x.
    std::vector<double> keptX() const
    {
        const CanalTest::ArcIdSet result = arcSet(probe.getResultTopoArcs());
        std::vector<double> out;
        for (const auto& entry : canals)
            if (result.count(entry.second) != 0)
                out.push_back(entry.first);
        return out;
    }
    std::uint64_t strokeOf(const TopoArc* arc) const
    {
        for (std::uint64_t i = 0; i < probe.m_strokes.size(); ++i)
            if (std::find(probe.m_strokes[i].begin(), probe.m_strokes[i].end(), arc) != probe.m_strokes[i].end())
                return i;
        return probe.m_strokes.size();
    }
    // process up to the sweeps: the strokes, their groups, the group
    // ordered and weighted, the block as the clip of the reference lines.
    void prepareSweep()
    {
        ASSERT_TRUE(probe.prepareStrokes());
        probe.preProcessStrokes(10);
        probe.groupStrokes(10);
        ASSERT_FALSE(probe.m_firstGroup.empty());
        probe.buildFirstGroupRTree(probe.m_firstGroup);
        probe.sortFirstGroup(probe.m_firstGroup);
        probe.cacStrokeImportance(probe.m_firstGroup);
        probe.m_polygonSetOperator->addPolygon(polygon.get(), Algorithm::PolygonSetOperator::Clip, 0);
    }
    // One sweep over the group from the arc's stroke, after prepareSweep
    // (and after the sweeps before it).
    CanalProbe::StrokeLines sweep(const TopoArc* from, bool forward, bool checkLength)
    {
        CanalProbe::StrokeLines lines;
        ParallelCanalSelect::StrokeIndexList selected;
        EXPECT_TRUE(probe.selectStroke(probe.m_firstGroup, lines, selected, static_cast<int>(strokeOf(from)), forward,
                                       checkLength));
        return lines;
    }
};

TEST(CanalSelectionTest, EveryFifthCanalFromTheMainStroke)
{
    for (double mainX : {270.0, 0.0, 570.0}) {
        SCOPED_TRACE(mainX);
        CanalRows rows;
        rows.rows(mainX);
        rows.load();
        ASSERT_TRUE(rows.probe.process());
        std::vector<double> expected;
        for (double x = mainX - 150 * std::floor(mainX / 150); x <= 570; x += 150)
            expected.push_back(x);
        EXPECT_EQ(rows.keptX(), expected);
        // Only kept arcs in the result; the main stroke is in a line of
        // each sweep.
        EXPECT_EQ(rows.probe.getResultTopoArcs().size(), expected.size() + 1);
    }
}

// A line exactly as long as half the block's reference line (here equal
// to the median length) is too short.
TEST(CanalSelectionTest, LineAsLongAsTheLeastLengthIsTooShort)
{
    for (double height : {1200.0, 1199.0}) {
        SCOPED_TRACE(height);
        CanalRows rows;
        rows.rows(270);
        rows.load(300 - height / 2, 300 + height / 2);
        ASSERT_TRUE(rows.probe.process());
        if (height == 1200.0)
            EXPECT_EQ(rows.keptX(), std::vector<double>({270}));
        else
            EXPECT_EQ(rows.keptX(), std::vector<double>({120, 270, 420, 570}));
    }
}

// The main stroke of an accepted line lies more than twice the step from
// the line's reference line: the next position steps on from the band's
// position, not from that stroke.
TEST(CanalSelectionTest, FarMainStrokeStepsOnFromThePosition)
{
    CanalRows rows;
    rows.rows(0, {150, 180, 210, 240, 270});
    TopoArc* slanted = rows.f.road({{130, 100}, {270, 500}}, 99, kCanalLayer);
    rows.load();
    ASSERT_TRUE(rows.probe.process());
    EXPECT_EQ(rows.keptX(), std::vector<double>({0, 300, 450}));
    EXPECT_EQ(arcSet(rows.probe.getResultTopoArcs()).count(slanted), 1u);
}

// A sweep from the last canal across, too short for a start line: the
// first pass finds it again (the start stroke, taken but not selected)
// and nothing untaken lies ahead, so the line passes the importance test
// although its stroke is the least important.
TEST(CanalSelectionTest, NothingAheadPassesTheImportanceTest)
{
    CanalRows rows;
    rows.rows(0, {570});
    TopoArc* last = rows.canal(570, 100, 500);
    rows.load();
    rows.prepareSweep();
    EXPECT_EQ(rows.sweep(last, true, true),
              CanalProbe::StrokeLines(1, ParallelCanalSelect::StrokeIndexList(1, rows.strokeOf(last))));
}

// Widening (stepBuffer above 0) links the strokes that go on end to end
// from the line; with the default 0 the line stays as the band found it.
TEST(CanalSelectionTest, WideningOnlyWithAStepBuffer)
{
    for (double buffer : {0.0, 10.0}) {
        SCOPED_TRACE(buffer);
        CanalRows rows;
        rows.rows(0, {420});
        TopoArc* lower = rows.canal(420, 0, 400);
        TopoArc* upper = rows.f.road({{445, 400}, {445, 600}}, 98, kCanalLayer);
        rows.load();
        rows.probe.setStepBuffer(buffer);
        rows.prepareSweep();
        const CanalProbe::StrokeLines lines = rows.sweep(lower, false, false);
        ASSERT_FALSE(lines.empty());
        ParallelCanalSelect::StrokeIndexList expected(1, rows.strokeOf(lower));
        if (buffer > 0)
            expected.push_back(rows.strokeOf(upper));
        EXPECT_EQ(lines.front(), expected);
    }
}

// Without the length check (the backward sweep) the start line is taken
// whatever its length; with it, only when longer than the median.
TEST(CanalSelectionTest, StartLineAndTakenStrokes)
{
    for (bool check : {false, true}) {
        SCOPED_TRACE(check);
        CanalRows rows;
        rows.rows(0, {270, 300});
        TopoArc* shortCanal = rows.canal(285, 250, 350);
        rows.load();
        rows.prepareSweep();
        const CanalProbe::StrokeLines lines = rows.sweep(shortCanal, false, check);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front() == ParallelCanalSelect::StrokeIndexList(1, rows.strokeOf(shortCanal)), !check);
    }

    // A sweep finds none of the strokes taken before it.
    CanalRows rows;
    rows.rows(270);
    rows.load();
    rows.prepareSweep();
    rows.sweep(rows.canals[270], true, true);
    const std::set<std::uint64_t> takenForward = rows.probe.m_takenStrokes;
    const CanalProbe::StrokeLines lines = rows.sweep(rows.canals[270], false, false);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[0], ParallelCanalSelect::StrokeIndexList(1, rows.strokeOf(rows.canals[270])));
    for (std::size_t i = 1; i < lines.size(); ++i)
        for (std::uint64_t stroke : lines[i])
            EXPECT_EQ(takenForward.count(stroke), 0u);
}

// A line turned down for a clearly more important stroke ahead, long,
// straight and far enough from it and from the last line, waits: it is
// kept after the sweep's other lines, and its strokes, never marked, are
// found again by the wider bands that reach the important stroke.
TEST(CanalSelectionTest, DeferredLineIsKeptAtTheEnd)
{
    CanalRows rows;
    rows.rows(0, {120, 180, 210, 240, 270, 300});
    rows.canals[270] = rows.f.chain({{270, 0}, {270, 300}, {270, 600}}, 96, kCanalLayer)[0];
    // A long ditch ends on the canal at 270: that canal is the most
    // important of the group.
    rows.f.road({{270, 300}, {900, 300}}, 97, kDitchLayer);
    rows.load();
    rows.prepareSweep();
    const CanalProbe::StrokeLines lines = rows.sweep(rows.canals[0], true, true);
    const std::uint64_t deferred = rows.strokeOf(rows.canals[150]);
    const std::uint64_t important = rows.strokeOf(rows.canals[270]);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), ParallelCanalSelect::StrokeIndexList(1, deferred));
    std::vector<ParallelCanalSelect::StrokeIndexList> before(lines.begin(), lines.end() - 1);
    EXPECT_NE(std::find(before.begin(), before.end(), ParallelCanalSelect::StrokeIndexList(1, important)),
              before.end());
    EXPECT_EQ(rows.probe.m_takenStrokes.count(deferred), 1u);
}

TEST(CanalSelectionTest, StartEndsAndLengthSums)
{
    CanalProbe probe;
    CanalTest::giveStrokes(probe, {{{{0, 0}, {0, 10}}, 10}, {{{0, 0}, {0, 30}}, 30}, {{{0, 0}, {0, 20}}, 20}});
    struct Case {
        ParallelCanalSelect::StrokeIndexList strokes;
        std::uint64_t position;
        bool fromFirst;
    };
    const Case cases[] = {
        {{}, 0, false}, {{1}, 0, false}, {{1, 0}, 0, true}, {{0, 1}, 1, false}, {{2, 0, 1}, 2, false}};
    for (const Case& c : cases) {
        bool fromFirst = false;
        EXPECT_EQ(probe.cacStartStroke(c.strokes, fromFirst), c.position);
        EXPECT_EQ(fromFirst, c.fromFirst);
    }
    double sum = 5;
    EXPECT_FALSE(probe.isValidStrokeGroup({0}, 15, sum));
    EXPECT_DOUBLE_EQ(sum, 15);
    EXPECT_TRUE(probe.isValidStrokeGroup({2}, 15, sum));
    EXPECT_DOUBLE_EQ(sum, 35);
}

TEST(CanalSelectionTest, BandsSkipTakenStrokes)
{
    CanalRows rows;
    rows.rows(0);
    rows.load();
    rows.prepareSweep();
    CanalProbe& probe = rows.probe;
    probe.m_takenStrokes.clear();
    RoadShapeTest::PolygonPtr band = RoadShapeTest::rectangle(50, -100, 100, 700);
    ParallelCanalSelect::StrokeIndexList found;
    probe.cacBufferInStrokes(band.get(), found, false);
    ParallelCanalSelect::StrokeIndexList expected = {rows.strokeOf(rows.canals[60]), rows.strokeOf(rows.canals[90])};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(probe.m_takenStrokes.empty());
    found.clear();
    probe.cacBufferInStrokes(band.get(), found, true);
    EXPECT_EQ(found, expected);
    found.clear();
    probe.cacBufferInStrokes(band.get(), found, true);
    EXPECT_TRUE(found.empty());

    // Each arc keeps the first reference line that met it.
    probe.cacReferLineInStrokes(Geometries::Point(60, 0), {expected[0]});
    probe.cacReferLineInStrokes(Geometries::Point(90, 0), expected);
    ASSERT_EQ(probe.m_referLines.size(), 2u);
    EXPECT_EQ(probe.m_arcReferLineIndex.at(rows.canals[60]), 0u);
    EXPECT_EQ(probe.m_arcReferLineIndex.at(rows.canals[90]), 1u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

namespace Vel {
namespace RefineKernel {
namespace {

// Without a positive step the sweep could never end: process refuses the
// block before sweeping.
TEST(CanalSelectionTest, NoPositiveStepNoSweep)
{
    for (double step : {0.0, -21.0}) {
        SCOPED_TRACE(step);
        CanalRows rows;
        rows.rows(270);
        rows.load();
        rows.probe.setSmallStep(step);
        EXPECT_FALSE(rows.probe.process());
        EXPECT_TRUE(rows.probe.getResultTopoArcs().empty());
    }
}

// The canals are one direction group: all their length is parallel. The
// ratio must exceed parallelRatio.
TEST(CanalSelectionTest, RecognizeParallelLines)
{
    CanalRows rows;
    rows.rows(270);
    // A lone cross ditch, in no group, holds a share of the length.
    rows.f.road({{-10, 700}, {590, 700}}, 90, kDitchLayer);
    rows.load(0, 800);
    CanalProbe& probe = rows.probe;
    const double ratio = probe.cacParallelRatio(CanalTest::allArcs(rows.f));
    EXPECT_NEAR(ratio, 12010.0 / 12610.0, 1e-9);
    struct Case {
        double threshold;
        bool parallel;
    };
    const double nan = std::nan("");
    for (const Case& c : {Case{ratio, false}, Case{ratio - 1e-9, true}, Case{0.99, false}, Case{nan, false}}) {
        SCOPED_TRACE(c.threshold);
        probe.setParallelRatio(c.threshold);
        EXPECT_EQ(probe.recognize(), c.parallel);
    }
    // No block: no strokes, ratio 0.
    probe.setParallelRatio(-1);
    probe.setBlockPolygon(nullptr);
    EXPECT_EQ(probe.cacParallelRatio(CanalTest::allArcs(rows.f)), 0.0);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
