// Direction groups of a block: the recognition's refusals and layers, bent
// strokes, groups and the parallel ratio, the neighbour tests by direction,
// overlap and side, the named lengths and the grouping variants.

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include "DirGroupTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using DirGroupTest::DirBlock;
using DirGroupTest::DirProbe;
using DirGroupTest::dirRow;
using DirGroupTest::dirStroke;
using DirGroupTest::expectDirInvariants;
using RoadShapeTest::XY;

typedef std::vector<std::vector<const TopoArc*> > DirArcGroups;

const double kDirTestPi = Mathematics::MathT<double>::PI;

std::vector<const TopoArc*> dirArcs(const PolylineDirGroup::ArcList& arcs)
{
    return std::vector<const TopoArc*>(arcs.begin(), arcs.end());
}

// The groups as sets of arcs, whatever their order.
std::set<std::set<const TopoArc*> > dirGroupSets(const DirProbe& probe)
{
    std::set<std::set<const TopoArc*> > out;
    for (const std::vector<const TopoArc*>& group : probe.groupArcs())
        out.insert(std::set<const TopoArc*>(group.begin(), group.end()));
    return out;
}

TEST(PolylineDirGroupTest, RecognitionRefusals)
{
    struct Case {
        const char* name;
        bool polygon;
        bool arcs;
        bool boundaryLayers;
        bool artificialElsewhere;
        std::size_t handedBack;
    };
    const Case cases[] = {
        {"no block polygon", false, true, false, false, 0},
        {"no source arc", true, false, false, false, 0},
        {"every arc on a name-boundary layer", true, true, true, false, 0},
        {"artificial layers without an arc", true, true, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirBlock block;
        dirRow(block.f, 3, 100, 10, 0, 1);
        DirProbe probe;
        block.load(probe);
        if (!c.polygon)
            probe.setBlockPolygon(nullptr);
        if (!c.arcs)
            probe.setSrsTopoArcs(PolylineDirGroup::ArcList());
        if (c.boundaryLayers)
            probe.addNameBoudaryLayerID(1);
        if (c.artificialElsewhere)
            probe.addArtificialLayerID(4);
        EXPECT_FALSE(probe.recognize());
        EXPECT_TRUE(probe.m_strokes.empty());
        EXPECT_TRUE(probe.m_dirGroups.empty());
        EXPECT_TRUE(probe.getParallelTopoArcs().empty());
        EXPECT_TRUE(probe.getResultTopoArcs().empty());
        EXPECT_EQ(probe.getUnProcessTopoArcs().size(), c.handedBack);
        EXPECT_EQ(probe.cacParallelRatio(), 0.0);
        EXPECT_FALSE(probe.process());
    }
}

// Which source arcs become strokes: not those of name-boundary layers, and
// with artificial layers only theirs; strokes follow creation order.
TEST(PolylineDirGroupTest, CandidatesByLayer)
{
    DirBlock block;
    TopoArc* natural = block.f.road({{0, 0}, {100, 0}}, 1, 1);
    TopoArc* boundary = block.f.road({{100, 0}, {100, 50}}, 2, 5);
    TopoArc* canal = block.f.road({{0, 10}, {100, 10}}, 3, 7);
    TopoArc* ditch = block.f.road({{0, 20}, {100, 20}}, 4, 7);
    {
        DirProbe probe;
        block.load(probe);
        probe.addNameBoudaryLayerID(5);
        ASSERT_TRUE(probe.recognize());
        EXPECT_EQ(dirArcs(probe.m_strokes), (std::vector<const TopoArc*>{natural, canal, ditch}));
        EXPECT_TRUE(probe.getUnProcessTopoArcs().empty());
        expectDirInvariants(probe);
    }
    {
        DirProbe probe;
        block.load(probe);
        probe.addNameBoudaryLayerID(5);
        probe.addArtificialLayerID(7);
        ASSERT_TRUE(probe.recognize());
        EXPECT_EQ(dirArcs(probe.m_strokes), (std::vector<const TopoArc*>{canal, ditch}));
        EXPECT_EQ(dirArcs(probe.getUnProcessTopoArcs()), (std::vector<const TopoArc*>{natural}));
        expectDirInvariants(probe);
        (void)boundary;
    }
}

TEST(PolylineDirGroupTest, BentStrokes)
{
    struct Case {
        const char* name;
        std::vector<XY> line;
        double bendRatio;
        bool bent;
    };
    const Case cases[] = {
        // Length 10, chord 9: exactly the ratio, which is not below it.
        {"a chord of exactly 0.9 of the length", {{0, 0}, {9.5, 0}, {9, 0}}, -1, false},
        {"a chord just shorter", {{0, 0}, {9.5, 0}, {8.99, 0}}, -1, true},
        {"a V", {{0, 0}, {5, 5}, {10, 0}}, -1, true},
        {"a V with the ratio 0.7", {{0, 0}, {5, 5}, {10, 0}}, 0.7, false},
        {"a loop", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, -1, true},
        {"a loop with the ratio 0", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirBlock block;
        TopoArc* straight = block.f.road({{0, 500}, {100, 500}}, 1);
        TopoArc* tested = block.f.road(c.line, 2);
        DirProbe probe;
        block.load(probe);
        probe.setBendRatio(c.bendRatio);
        ASSERT_TRUE(probe.recognize());
        expectDirInvariants(probe);
        const std::vector<const TopoArc*> handedBack = dirArcs(probe.getUnProcessTopoArcs());
        EXPECT_EQ(handedBack, c.bent ? std::vector<const TopoArc*>{tested} : std::vector<const TopoArc*>{});
        EXPECT_EQ(probe.m_dirGroups.size(), c.bent ? 1u : 2u);
        // Bent strokes stay findable in the stroke index.
        const Geometries::Envelope box = tested->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        EXPECT_EQ(probe.m_strokeIndex.searchRect(low, high),
                  std::vector<std::uint64_t>{probe.strokeOf(tested)});
        (void)straight;
    }
}

TEST(PolylineDirGroupTest, GroupsAndTheParallelRatio)
{
    DirBlock block;
    std::vector<TopoArc*> row = dirRow(block.f, 2, 100, 10, 0, 1);
    DirProbe probe;
    EXPECT_EQ(probe.cacParallelRatio(), 0.0);
    block.load(probe);
    ASSERT_TRUE(probe.recognize());
    expectDirInvariants(probe);
    // Two strokes side by side are a group, not yet a pattern.
    EXPECT_EQ(dirGroupSets(probe), (std::set<std::set<const TopoArc*> >{{row[0], row[1]}}));
    EXPECT_TRUE(probe.getParallelTopoArcs().empty());
    EXPECT_EQ(probe.cacParallelRatio(), 0.0);

    row.push_back(block.f.road({{0, 20}, {100, 20}}, 3));
    TopoArc* bent = block.f.road({{0, 500}, {50, 550}, {100, 500}}, 4);
    TopoArc* alone = block.f.road({{0, -300}, {60, -300}}, 5);
    probe.reset();
    block.load(probe);
    ASSERT_TRUE(probe.recognize());
    expectDirInvariants(probe);
    EXPECT_EQ(dirGroupSets(probe),
              (std::set<std::set<const TopoArc*> >{{row[0], row[1], row[2]}, {alone}}));
    EXPECT_EQ(std::set<const TopoArc*>(probe.getParallelTopoArcs().begin(), probe.getParallelTopoArcs().end()),
              (std::set<const TopoArc*>{row[0], row[1], row[2]}));
    EXPECT_EQ(dirArcs(probe.getUnProcessTopoArcs()), (std::vector<const TopoArc*>{bent}));
    const double all = 300 + 60 + bent->getLineString()->getLength();
    EXPECT_NEAR(probe.cacParallelRatio(), 300 / all, 1e-12);

    // A second recognition of the same block gives the same groups, not a
    // second copy of them that would count the pattern twice.
    const DirArcGroups first = probe.groupArcs();
    ASSERT_TRUE(probe.recognize());
    expectDirInvariants(probe);
    EXPECT_EQ(probe.groupArcs(), first);
    EXPECT_EQ(probe.getParallelTopoArcs().size(), 3u);
    EXPECT_NEAR(probe.cacParallelRatio(), 300 / all, 1e-12);
}

TEST(PolylineDirGroupTest, ResetForgetsTheBlockButKeepsItsLayers)
{
    DirBlock block;
    dirRow(block.f, 3, 100, 10, 0, 1);
    TopoArc* boundary = block.f.road({{0, 30}, {100, 30}}, 9, 5);
    DirProbe probe;
    probe.setInterValDis(12);
    block.load(probe);
    probe.addNameBoudaryLayerID(5);
    ASSERT_TRUE(probe.recognize());
    EXPECT_EQ(probe.strokeOf(boundary), probe.m_strokes.size());

    probe.reset();
    EXPECT_TRUE(probe.m_strokes.empty());
    EXPECT_TRUE(probe.getParallelTopoArcs().empty());
    EXPECT_FALSE(probe.recognize());
    // Given the block again, the boundary arc is still no stroke: the
    // layers and the parameters stayed.
    block.load(probe);
    ASSERT_TRUE(probe.recognize());
    expectDirInvariants(probe);
    EXPECT_EQ(probe.strokeOf(boundary), probe.m_strokes.size());
    EXPECT_EQ(probe.m_dirGroups.size(), 1u);
    EXPECT_EQ(probe.getParallelTopoArcs().size(), 3u);
}

// Two strokes whose buffers reach each other are neighbours only when their
// directions differ by less than the tolerance (30 degrees) and each covers
// more than the hit ratio (0.7) of the other along their chords.
TEST(PolylineDirGroupTest, NeighbourTests)
{
    struct Case {
        const char* name;
        // The second stroke, the first running from (0, 0) to (100, 0).
        XY middle;
        double degrees, length;
        double hitRatio;
        bool neighbours;
    };
    const Case cases[] = {
        {"parallel, no hit test", XY(50, 30), 0, 40, 0, true},
        {"29 degrees", XY(50, 30), 29, 40, 0, true},
        {"29 degrees the other way", XY(50, 30), 151, 40, 0, true},
        {"just over 30 degrees", XY(50, 30), 30.01, 40, 0, false},
        {"31 degrees the other way", XY(50, 30), 149, 40, 0, false},
        {"45 degrees", XY(50, 30), 45, 40, 0, false},
        {"across", XY(50, 30), 90, 40, 0, false},
        {"shifted by 20 %", XY(70, 10), 0, 100, 0.7, true},
        {"shifted by 30 %: a share of exactly 0.7", XY(80, 10), 0, 100, 0.7, false},
        {"shifted by 40 %", XY(90, 10), 0, 100, 0.7, false},
        {"shifted by 40 %, hit ratio 0.5", XY(90, 10), 0, 100, 0.5, true},
        {"shifted by 90 %, no hit test", XY(140, 10), 0, 100, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirBlock block;
        TopoArc* s = block.f.road({{0, 0}, {100, 0}}, 1);
        TopoArc* t = dirStroke(block.f, c.middle, c.degrees, c.length, 2);
        DirProbe probe;
        probe.setInterValDis(50);
        probe.setHitRatio(c.hitRatio);
        block.load(probe);
        ASSERT_TRUE(probe.recognize());
        expectDirInvariants(probe);
        const std::set<std::set<const TopoArc*> > together = {{s, t}};
        const std::set<std::set<const TopoArc*> > apart = {{s}, {t}};
        EXPECT_EQ(dirGroupSets(probe), c.neighbours ? together : apart);
    }
}

// The candidates a stroke keeps: the nearest, and the nearest on its other
// side.
TEST(PolylineDirGroupTest, NearestOnEachSide)
{
    struct Line {
        std::vector<XY> points;
    };
    struct Case {
        const char* name;
        double interValDis, interValMaxDis;
        // Line 0 is the stroke, the others its candidates in list order.
        std::vector<Line> lines;
        std::vector<std::size_t> kept;
    };
    const Case cases[] = {
        {"A of A, B, C in a row keeps B", 30, 0,
         {{{{0, 0}, {100, 0}}}, {{{0, 10}, {100, 10}}}, {{{0, 20}, {100, 20}}}}, {1}},
        {"the same, C listed first", 30, 0,
         {{{{0, 0}, {100, 0}}}, {{{0, 20}, {100, 20}}}, {{{0, 10}, {100, 10}}}}, {2}},
        {"the nearest on each side", 30, 0,
         {{{{0, 0}, {100, 0}}},
          {{{0, -20}, {100, -20}}},
          {{{0, 25}, {100, 25}}},
          {{{0, -10}, {100, -10}}},
          {{{0, 15}, {100, 15}}}},
         {3, 4}},
        {"a nearest on the stroke's own line keeps every candidate", 30, 0,
         {{{{0, 0}, {100, 0}}}, {{{0, 20}, {100, 20}}}, {{{105, 0}, {205, 0}}}, {{{0, 28}, {100, 28}}}},
         {2, 1, 3}},
        {"a line across the stroke is dropped", 30, 0,
         {{{{0, 0}, {100, 0}}}, {{{50, 0}, {50, 20}}}, {{{0, 12}, {100, 12}}}}, {2}},
        // Each has an end beyond interValDis of the other: still the
        // nearer.
        {"a neighbour overlapping in part", 30, 0,
         {{{{0, 0}, {100, 0}}}, {{{0, 20}, {100, 20}}}, {{{35, 10}, {135, 10}}}}, {2}},
        // Found by the wider search only: the measured candidates go first.
        {"beyond interValDis after the measured", 10, 30,
         {{{{0, 0}, {100, 0}}}, {{{0, 25}, {100, 25}}}, {{{0, 8}, {100, 8}}}}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirBlock block;
        std::vector<TopoArc*> arcs;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            arcs.push_back(block.f.road(c.lines[i].points, static_cast<int>(i) + 1));
        DirProbe probe;
        probe.setInterValDis(c.interValDis);
        probe.setInterValMaxDis(c.interValMaxDis);
        block.load(probe);
        ASSERT_TRUE(probe.recognize());
        expectDirInvariants(probe);
        PolylineDirGroup::StrokeList candidates;
        for (std::size_t i = 1; i < arcs.size(); ++i)
            candidates.push_back(probe.strokeOf(arcs[i]));
        probe.sortArcByDistance(probe.strokeOf(arcs[0]), candidates);
        PolylineDirGroup::StrokeList expected;
        for (std::size_t k : c.kept)
            expected.push_back(probe.strokeOf(arcs[k]));
        EXPECT_EQ(candidates, expected);
    }
}

TEST(PolylineDirGroupTest, GroupsThroughNeighbours)
{
    DirBlock block;
    // A, B, C 10 apart: A and C are no direct neighbours, but one group
    // through B; a stroke far off is a group of its own.
    std::vector<TopoArc*> row = dirRow(block.f, 3, 100, 10, 0, 1);
    TopoArc* alone = block.f.road({{0, 400}, {100, 400}}, 9);
    DirProbe probe;
    block.load(probe);
    ASSERT_TRUE(probe.recognize());
    expectDirInvariants(probe);
    EXPECT_EQ(dirGroupSets(probe), (std::set<std::set<const TopoArc*> >{{row[0], row[1], row[2]}, {alone}}));

    // With no direction tolerance every stroke is alone.
    probe.reset();
    block.load(probe);
    probe.setAngleDiffEpsilon(0);
    ASSERT_TRUE(probe.recognize());
    expectDirInvariants(probe);
    EXPECT_EQ(probe.m_dirGroups.size(), 4u);
}

// Named lengths over every source arc of the name; without a topology only
// the strokes are measured.
TEST(PolylineDirGroupTest, NamedLengths)
{
    DirBlock block;
    TopoArc* stroke = block.f.road({{0, 0}, {100, 0}}, 7, 1);
    TopoArc* boundary = block.f.road({{100, 0}, {150, 0}}, 7, 5);
    TopoArc* outside = block.f.road({{0, 90}, {30, 90}}, 8, 1);
    PolylineDirGroup::ArcList sources;
    sources.push_back(stroke);
    sources.push_back(boundary);
    for (bool withTopology : {true, false}) {
        SCOPED_TRACE(withTopology ? "with a topology" : "without one");
        DirProbe probe;
        block.load(probe, withTopology);
        probe.setSrsTopoArcs(sources);
        probe.addNameBoudaryLayerID(5);
        ASSERT_TRUE(probe.recognize());
        EXPECT_DOUBLE_EQ(probe.cacNameIDLength(7), withTopology ? 150 : 100);
        EXPECT_EQ(probe.cacNameIDLength(8), 0.0);
        PolylineDirGroup::ArcList other;
        other.push_back(outside);
        EXPECT_DOUBLE_EQ(probe.cacArcsLength(other), withTopology ? 30 : 0);
        EXPECT_DOUBLE_EQ(probe.m_strokeLengths[0], 100);
    }
}

// The grouping variants nothing calls: the mean direction of lines either
// side of flat, clusters of touching buffers and strokes added to the group
// of the nearest main direction.
TEST(PolylineDirGroupTest, GroupingVariants)
{
    DirBlock block;
    TopoArc* up = dirStroke(block.f, XY(0, 0), 1, 100, 1);
    TopoArc* down = dirStroke(block.f, XY(0, 10), -1, 100, 2);
    TopoArc* far = dirStroke(block.f, XY(0, 200), 0, 100, 3);
    TopoArc* upright = dirStroke(block.f, XY(500, 0), 88, 100, 4);
    TopoArc* upright2 = dirStroke(block.f, XY(520, 0), 91, 60, 5);
    DirProbe probe;
    block.load(probe);
    ASSERT_TRUE(probe.recognize());

    const std::uint64_t u = probe.strokeOf(up);
    const std::uint64_t d = probe.strokeOf(down);
    const std::uint64_t f = probe.strokeOf(far);
    const std::uint64_t v = probe.strokeOf(upright);
    const std::uint64_t w = probe.strokeOf(upright2);
    // 181 and 179 degrees: the mean is flat, not upright.
    EXPECT_NEAR(calcAngleDiff(probe.calcAverageAngle({u, d}), 0), 0, 1e-12);
    EXPECT_NEAR(probe.calcAverageAngle({v, w}), kDirTestPi * 89.5 / 180, 1e-12);
    EXPECT_TRUE(std::isnan(probe.calcAverageAngle({})));

    PolylineDirGroup::GroupList clusters;
    probe.groupByInterValDis({{u, d, f}, {v, w}}, clusters);
    EXPECT_EQ(clusters, (PolylineDirGroup::GroupList{{u, d}, {f}, {v, w}}));

    // The main direction of a group is that of its longer half; a group of
    // one has none and takes nothing.
    PolylineDirGroup::GroupList groups = {{u, d}, {v, w}, {f}};
    probe.groupByDirection2({f, w}, groups);
    EXPECT_EQ(groups, (PolylineDirGroup::GroupList{{u, d, f}, {v, w, w}, {f}}));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
