// Direction groups ordered across their row, their boundary strokes (faces,
// dangles, named lines) and the strokes every row keeps.

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include "DirGroupTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

typedef std::vector<std::uint64_t> Positions;
typedef std::vector<const TopoArc*> SelectedArcs;

SelectedArcs pick(const std::vector<TopoArc*>& row, const Positions& positions)
{
    SelectedArcs out;
    for (std::uint64_t p : positions)
        out.push_back(row[p]);
    return out;
}

Positions positionsTo(std::size_t count)
{
    Positions all;
    for (std::uint64_t i = 0; i < count; ++i)
        all.push_back(i);
    return all;
}

SelectedArcs arcsOf(const PolylineDirGroup::ArcList& list)
{
    return SelectedArcs(list.begin(), list.end());
}

// The arcs sorted by creation, for comparing with result lists.
SelectedArcs bySerial(SelectedArcs arcs)
{
    std::sort(arcs.begin(), arcs.end(),
              [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
    return arcs;
}

// ---- Ordering ------------------------------------------------------------------------------

// Rows of strokes created out of their order, each moved along its line:
// after the ordering the group runs across the row, from one side to the
// other.
TEST(PolylineDirGroupSelectTest, OrderingAcrossTheRow)
{
    struct Case {
        const char* name;
        double degrees;
        // Ascending x (upright rows, whose places run towards -x) or y
        // (flat rows) is the only order: 1 the places', -1 theirs
        // reversed; 0 either way across.
        int order;
    };
    const Case cases[] = {
        {"flat: ascending y", 0, 1},
        {"upright: ascending x", 90, -1},
        {"tilted by 40 degrees", 40, 0},
        {"tilted by -35 degrees", -35, 0},
        // Envelopes of the diagonals are square: flat references.
        {"a rising diagonal", 45, 0},
        {"a falling diagonal", 135, 0},
        {"steep, leaning left", 110, 0},
    };
    // Places across the row (10 apart towards the left of the strokes'
    // direction) in creation order, and the shift of each along.
    const int across[5] = {2, 0, 4, 1, 3};
    const double along[5] = {12, 0, -12, 6, -6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirBlock block;
        const double a = c.degrees * 3.14159265358979323846 / 180.0;
        std::vector<TopoArc*> row(5);
        for (int i = 0; i < 5; ++i) {
            const double k = 10.0 * across[i];
            const XY middle(500 + std::cos(a) * along[i] - std::sin(a) * k,
                            500 + std::sin(a) * along[i] + std::cos(a) * k);
            row[across[i]] = dirStroke(block.f, middle, c.degrees, 100, i + 1);
        }
        TopoArc* alone = block.f.road({{-3000, -3000}, {-2900, -3000}}, 9);
        DirProbe probe;
        block.load(probe);
        ASSERT_TRUE(probe.recognize());
        ASSERT_TRUE(probe.normalize());
        const std::size_t g = probe.groupOf(row[0]);
        ASSERT_LT(g, probe.m_dirGroups.size());
        ASSERT_EQ(probe.m_dirGroups[g].size(), 5u);
        const SelectedArcs ordered = probe.arcsAt(g, {0, 1, 2, 3, 4});
        const SelectedArcs forward = pick(row, {0, 1, 2, 3, 4});
        const SelectedArcs backward = pick(row, {4, 3, 2, 1, 0});
        if (c.order != 0)
            EXPECT_EQ(ordered, c.order > 0 ? forward : backward);
        else
            EXPECT_TRUE(ordered == forward || ordered == backward);
        // A group of one stroke is left alone and has no boundary.
        const std::size_t single = probe.groupOf(alone);
        ASSERT_EQ(probe.m_dirGroups[single].size(), 1u);
        EXPECT_TRUE(probe.m_groupBoundaryArcs[single].empty());
        EXPECT_EQ(probe.m_groupBoundaryArcs.size(), probe.m_dirGroups.size());
        // Looked at again, the groups keep their order and one list each.
        const PolylineDirGroup::GroupList groups = probe.m_dirGroups;
        const std::vector<Positions> lists = probe.m_groupBoundaryArcs;
        probe.normalize();
        EXPECT_EQ(probe.m_dirGroups, groups);
        EXPECT_EQ(probe.m_groupBoundaryArcs, lists);
    }
}

// Strokes whose middles turn to the same place fall by stroke number.
TEST(PolylineDirGroupSelectTest, OrderingTies)
{
    DirBlock block;
    TopoArc* first = block.f.road({{0, 0}, {100, 0}}, 1);
    TopoArc* second = block.f.road({{0, 10}, {100, 10}}, 2);
    block.f.road({{0, 20}, {100, 20}}, 3);
    DirProbe probe;
    block.load(probe);
    ASSERT_TRUE(probe.recognize());
    PolylineDirGroup::StrokeList group = {probe.strokeOf(second), probe.strokeOf(first), probe.strokeOf(second),
                                          probe.strokeOf(first)};
    probe.sortDirGroup(group);
    EXPECT_EQ(group, (PolylineDirGroup::StrokeList{probe.strokeOf(first), probe.strokeOf(first),
                                                   probe.strokeOf(second), probe.strokeOf(second)}));
}

// ---- Boundaries ------------------------------------------------------------------------------

// A field of columns 10 high between upright strokes; the outer boundary
// is closed by the pieces of its bottom and top lines.
std::vector<TopoArc*> fieldColumns(RoadShapeTest::RoadFixture& f, const std::vector<double>& widths)
{
    std::vector<double> xs = {0};
    for (double w : widths)
        xs.push_back(xs.back() + w);
    std::vector<TopoArc*> uprights;
    int name = 1;
    for (double x : xs)
        uprights.push_back(f.road({{x, 0}, {x, 10}}, name++));
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        f.road({{xs[i], 0}, {xs[i + 1], 0}}, name++);
        f.road({{xs[i], 10}, {xs[i + 1], 10}}, name++);
    }
    f.build();
    return uprights;
}

// A field whose bottom line has four ditches 10 apart going up from it,
// dangling; the rest of its outline is one bent arc far off.
std::vector<TopoArc*> danglingDitches(RoadShapeTest::RoadFixture& f, bool lineBeyond)
{
    f.chain({{-100, 0}, {0, 0}, {10, 0}, {20, 0}, {30, 0}, {130, 0}}, 1);
    f.road({{130, 0}, {130, 80}, {-100, 80}, {-100, 0}}, 2);
    std::vector<TopoArc*> ditches;
    for (int i = 0; i < 4; ++i)
        ditches.push_back(f.road({{10.0 * i, 0}, {10.0 * i, 50}}, 10 + i));
    if (lineBeyond)
        f.road({{-25, 15}, {-5, 35}}, 20);
    f.build();
    return ditches;
}

TEST(PolylineDirGroupSelectTest, BoundariesOfFacesAndDangles)
{
    struct Case {
        const char* name;
        std::vector<double> widths; // columns; empty: the dangling ditches
        bool lineBeyond;
        std::uint64_t stepNumber;
        Positions boundaries;
    };
    const Case cases[] = {
        // The outer uprights have a face on one side only; the one at 3
        // lies between faces of 100 and 200: a ratio of 2 is not above 2.
        {"faces of 100 and 200", {10, 10, 10, 20, 20, 20}, false, 4, {0, 6}},
        {"faces of 100 and 201", {10, 10, 10, 20.1, 20, 20}, false, 4, {0, 3, 6}},
        // Inside one field: no face boundary; nothing lies beyond the
        // outer ditches within two spacings.
        {"dangles, stepNumber 3", {}, false, 3, {0, 3}},
        {"dangles, too few for stepNumber 4", {}, false, 4, {}},
        {"dangles, a line across beyond the first", {}, true, 3, {3}},
        // One spacing short of the line beyond.
        {"dangles, a line beyond the probe's reach", {}, true, 2, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirBlock block;
        const std::vector<TopoArc*> row =
            c.widths.empty() ? danglingDitches(block.f, c.lineBeyond) : fieldColumns(block.f, c.widths);
        if (c.widths.empty())
            for (const TopoArc* ditch : row) {
                EXPECT_NE(ditch->getLeftPolygon(), nullptr);
                EXPECT_EQ(ditch->getLeftPolygon(), ditch->getRightPolygon());
            }
        DirProbe probe;
        probe.setStepNumber(c.stepNumber);
        block.load(probe);
        ASSERT_TRUE(probe.recognize());
        expectDirInvariants(probe);
        ASSERT_TRUE(probe.normalize());
        const std::size_t g = probe.groupOf(row[0]);
        ASSERT_LT(g, probe.m_dirGroups.size());
        ASSERT_EQ(probe.arcsAt(g, positionsTo(row.size())), pick(row, positionsTo(row.size())));
        EXPECT_EQ(probe.m_groupBoundaryArcs[g], c.boundaries);
    }
}

// A row of twelve flat strokes 100 long, named 1 to 12; the strokes named
// in longer get a piece of their named line elsewhere, on a name-boundary
// layer, of the given length.
struct NamedRow {
    DirBlock block;
    std::vector<TopoArc*> row;
    DirProbe probe;

    NamedRow(std::size_t count, const std::vector<std::pair<std::uint64_t, double> >& longer)
    {
        row = dirRow(block.f, static_cast<int>(count), 100, 10, 0, 1);
        double y = 5000;
        for (const auto& entry : longer) {
            block.f.road({{0, y}, {entry.second, y}}, static_cast<int>(entry.first) + 1, 5);
            y += 100;
        }
        block.load(probe);
        probe.addNameBoudaryLayerID(5);
        EXPECT_TRUE(probe.recognize());
        probe.sortDirGroup();
        EXPECT_EQ(probe.m_dirGroups.size(), 1u);
        EXPECT_EQ(probe.arcsAt(0, positionsTo(count)), pick(row, positionsTo(count)));
    }
    const PolylineDirGroup::StrokeList& group() const { return probe.m_dirGroups[0]; }
    int nameAt(std::uint64_t p) const { return row[p]->getNameID(); }
};

// With boundaryStrokeLength 0, boundaries next to each other or one apart
// are one: the stroke of the longer named line stays.
TEST(PolylineDirGroupSelectTest, PairedBoundaries)
{
    struct Case {
        const char* name;
        Positions list;
        std::vector<std::pair<std::uint64_t, double> > longer;
        std::uint64_t stepNumber;
        Positions kept;
    };
    const Case cases[] = {
        {"3 and 4, the second longer", {3, 4}, {{4, 50}}, 4, {4}},
        {"3 and 4, the first longer", {3, 4}, {{3, 50}}, 4, {3}},
        {"3 and 4 of equal lines: the second goes", {3, 4}, {}, 4, {3}},
        {"3 and 5, stepNumber 4", {3, 5}, {{5, 50}}, 4, {5}},
        {"3 and 5, stepNumber 1", {3, 5}, {{5, 50}}, 1, {3, 5}},
        {"3 and 6 both stay", {3, 6}, {{6, 50}}, 4, {3, 6}},
        {"2, 3 and 4 around the longest", {2, 3, 4}, {{3, 50}}, 4, {3}},
        {"0, 1 and 7", {0, 1, 7}, {}, 4, {0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NamedRow row(8, c.longer);
        row.probe.setStepNumber(c.stepNumber);
        Positions list = c.list;
        row.probe.optimizeBoundaryArc(list, row.group(), {}, {});
        EXPECT_EQ(list, c.kept);
    }
}

// With boundaryStrokeLength above 0: runs of boundaries within
// boundaryStepNumber of each other, thinned from their anchors.
TEST(PolylineDirGroupSelectTest, BoundaryRunsAndAnchors)
{
    struct Case {
        const char* name;
        Positions list;
        std::vector<std::pair<std::uint64_t, double> > longer;
        std::vector<std::uint64_t> usedAt;          // positions whose names are used
        std::vector<std::pair<std::uint64_t, double> > shares; // position, share of its name
        std::uint64_t boundaryStepNumber;
        Positions kept;
    };
    const Positions run = {2, 3, 4, 5, 6, 7, 8, 9};
    const Case cases[] = {
        // Local index 6 is not below L - 1 = 6.
        {"2 to 9 without anchor", run, {}, {}, {}, 1, {2, 4, 6, 9}},
        {"2 to 9, stepNumber 2", run, {}, {}, {}, 2, {2, 5, 9}},
        {"2 to 9, stepNumber 2, a used name at 6: the ends stay", run, {}, {6}, {}, 2, {2, 6, 9}},
        {"2 to 9, a used name at 5: the ends stay", run, {}, {5}, {}, 1, {2, 5, 7, 9}},
        // 400 over 100: at least 3.5 times both neighbours.
        {"2 to 9, a long named line at 6", run, {{6, 300}}, {}, {}, 1, {2, 4, 6, 9}},
        {"2 to 9, a named line 3 times its neighbours'", run, {{6, 200}}, {}, {}, 1, {2, 4, 6, 9}},
        {"2 to 9, the first of a long line", run, {{2, 300}}, {}, {}, 1, {2, 4, 6, 9}},
        {"2 to 9, a used name at 2 and at 9", run, {}, {2, 9}, {}, 1, {2, 4, 6, 9}},
        {"a share below a third is restored", run, {}, {}, {{3, 0.2}}, 1, {2, 3, 4, 6, 9}},
        {"a share of exactly a third is not", run, {}, {}, {{3, 1.0 / 3.0}}, 1, {2, 4, 6, 9}},
        {"two runs", {2, 3, 6}, {}, {}, {}, 1, {2, 3, 6}},
        {"boundaryStepNumber 0: every position a run", run, {}, {}, {}, 0, run},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NamedRow row(12, c.longer);
        row.probe.setBoundaryStrokeLength(1000);
        row.probe.setBoundaryStepNumber(c.boundaryStepNumber);
        std::set<int> used;
        for (std::uint64_t p : c.usedAt)
            used.insert(row.nameAt(p));
        std::map<int, double> shares;
        for (const auto& entry : c.shares)
            shares[row.nameAt(entry.first)] = entry.second;
        Positions list = c.list;
        row.probe.optimizeBoundaryArc(list, row.group(), used, shares);
        EXPECT_EQ(list, c.kept);
    }
}

// Strokes of a named line much longer than themselves join the boundaries.
TEST(PolylineDirGroupSelectTest, StrokesOfLongerNamedLines)
{
    struct Case {
        const char* name;
        double boundaryStrokeLength;
        double boundaryArcLengthRatio;
        double more; // the named line's length beyond the stroke's 100
        bool joins;
    };
    const Case cases[] = {
        {"longer by more than boundaryStrokeLength", 50, 3, 60, true},
        {"longer by less", 50, 3, 40, false},
        {"longer by less, but over the length ratio", 50, 0.3, 40, true},
        {"boundaryStrokeLength 0: the rule is off", 0, 3, 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NamedRow row(8, {{2, c.more}});
        row.probe.setBoundaryStrokeLength(c.boundaryStrokeLength);
        row.probe.setBoundaryArcLengthRatio(c.boundaryArcLengthRatio);
        Positions list = {6};
        row.probe.optimizeBoundaryArcWithStroke(list, row.group());
        EXPECT_EQ(list, c.joins ? Positions({2, 6}) : Positions({6}));
    }
    // The two measures nothing calls: the share of the named line and the
    // arc at a boundary position.
    NamedRow row(8, {{2, 300}});
    const Positions list = {2, 6};
    EXPECT_EQ(row.probe.cacSrsTopoArc(row.group(), list, 0), row.row[2]);
    EXPECT_TRUE(row.probe.isTrueBoundaryArc(row.group(), list, 0, 100, 0.25));
    EXPECT_FALSE(row.probe.isTrueBoundaryArc(row.group(), list, 0, 100, 0.26));
    EXPECT_TRUE(row.probe.isTrueBoundaryArc(row.group(), list, 1, 100, 1.0));
}

// The whole boundary pass with the name rules on: the name of a boundary
// stroke marks the strokes of that name in every row.
TEST(PolylineDirGroupSelectTest, BoundaryNamesAcrossRows)
{
    DirBlock block;
    // Eight dangles: their outer strokes are boundaries.
    std::vector<TopoArc*> lower = dirRow(block.f, 8, 100, 10, 0, 1);
    // Four, too few for that; the third has the name of the lower row's
    // first, a line too short to count on its own.
    std::vector<TopoArc*> upper;
    const int names[4] = {20, 21, 1, 23};
    for (int i = 0; i < 4; ++i)
        upper.push_back(block.f.road({{1000, 10.0 * i}, {1100, 10.0 * i}}, names[i]));
    DirProbe probe;
    probe.setBoundaryStrokeLength(200);
    block.load(probe);
    ASSERT_TRUE(probe.recognize());
    ASSERT_TRUE(probe.normalize());
    const std::size_t lowerGroup = probe.groupOf(lower[0]);
    const std::size_t upperGroup = probe.groupOf(upper[0]);
    ASSERT_NE(lowerGroup, upperGroup);
    EXPECT_EQ(probe.arcsAt(lowerGroup, probe.m_groupBoundaryArcs[lowerGroup]), (SelectedArcs{lower[0], lower[7]}));
    EXPECT_EQ(probe.arcsAt(upperGroup, probe.m_groupBoundaryArcs[upperGroup]), (SelectedArcs{upper[2]}));

    // With the name rules off the upper row has none.
    DirProbe off;
    block.load(off);
    ASSERT_TRUE(off.process());
    EXPECT_TRUE(off.m_groupBoundaryArcs[off.groupOf(upper[0])].empty());
}

// ---- Selection -------------------------------------------------------------------------------

TEST(PolylineDirGroupSelectTest, SelectionWithinRows)
{
    struct Case {
        const char* name;
        std::size_t strokes;
        Positions boundaries;
        std::uint64_t stepNumber;
        Positions kept;
    };
    const Case cases[] = {
        {"8 without boundaries: the middle", 8, {}, 4, {3}},
        {"12 without boundaries", 12, {}, 4, {4, 9}},
        {"5 without boundaries: none", 5, {}, 4, {}},
        {"6 without boundaries, stepNumber 1", 6, {}, 1, {1, 3}},
        {"boundaries 0 and 11 of 12", 12, {0, 11}, 4, {0, 5, 11}},
        {"a gap of exactly stepNumber + 1 between boundaries", 7, {0, 6}, 4, {0, 6}},
        {"head and tail gaps of exactly stepNumber + 1", 13, {6}, 4, {1, 6, 11}},
        {"a long head", 11, {10}, 4, {5, 10}},
        {"a head of up to twice the step: its middle", 9, {8}, 4, {4, 8}},
        {"a tail of up to twice the step: its middle", 12, {2}, 4, {2, 6}},
        {"a long tail", 12, {0}, 4, {0, 5, 10}},
        {"boundaries 2 to 3 apart", 8, {0, 3, 5, 7}, 1, {0, 3, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirBlock block;
        const std::vector<TopoArc*> row = dirRow(block.f, static_cast<int>(c.strokes), 100, 10, 0, 1);
        DirProbe probe;
        probe.setStepNumber(c.stepNumber);
        block.load(probe);
        ASSERT_TRUE(probe.recognize());
        probe.sortDirGroup();
        ASSERT_EQ(probe.m_dirGroups.size(), 1u);
        probe.m_groupBoundaryArcs = {c.boundaries};
        EXPECT_TRUE(probe.select());
        EXPECT_EQ(arcsOf(probe.getResultTopoArcs()), bySerial(pick(row, c.kept)));
        EXPECT_TRUE(probe.getUnProcessTopoArcs().empty());
    }
}

// The steps of selectStep's three modes between a and b.
TEST(PolylineDirGroupSelectTest, SelectSteps)
{
    struct Case {
        std::int32_t a, b;
        std::uint64_t mode;
        Positions kept;
    };
    const Case cases[] = {
        {0, 11, 0, {4, 9}},  {11, 0, 0, {2, 7}},     {0, 11, 1, {0, 5, 10}}, {0, 11, 2, {0, 5, 11}},
        {11, 0, 2, {0, 6, 11}}, {0, 6, 1, {0, 5}},   {0, 6, 2, {0, 6}},      {0, 3, 0, {}},
        {0, 8, 0, {4}},      {0, 8, 1, {0, 4}},      {5, 5, 1, {}},
    };
    DirBlock block;
    const std::vector<TopoArc*> row = dirRow(block.f, 12, 100, 10, 0, 1);
    DirProbe probe;
    block.load(probe);
    ASSERT_TRUE(probe.recognize());
    probe.sortDirGroup();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " to " << c.b << ", mode " << c.mode);
        IndexSet selected;
        probe.selectStep(c.a, c.b, probe.m_dirGroups[0], selected, c.mode);
        Positions positions;
        for (std::uint64_t stroke : selected)
            for (std::uint64_t p = 0; p < probe.m_dirGroups[0].size(); ++p)
                if (probe.m_dirGroups[0][p] == stroke)
                    positions.push_back(p);
        std::sort(positions.begin(), positions.end());
        EXPECT_EQ(positions, c.kept);
    }
}

// What the selection hands back: refused runs whole, single strokes, and
// rows of short pieces going on straight through their nodes.
TEST(PolylineDirGroupSelectTest, HandedBack)
{
    // stepNumber 0, and fewer boundary lists than groups: nothing is kept,
    // and the rows go back whole instead of vanishing.
    for (int refusal = 0; refusal < 2; ++refusal) {
        SCOPED_TRACE(refusal == 0 ? "stepNumber 0" : "no boundary lists");
        DirBlock block;
        const std::vector<TopoArc*> row = dirRow(block.f, 6, 100, 10, 0, 1);
        TopoArc* alone = block.f.road({{0, 900}, {100, 900}}, 9);
        TopoArc* bent = block.f.road({{0, 500}, {50, 550}, {100, 500}}, 10);
        DirProbe probe;
        block.load(probe);
        if (refusal == 0) {
            probe.setStepNumber(0);
            EXPECT_TRUE(probe.process());
        } else {
            ASSERT_TRUE(probe.recognize());
            EXPECT_FALSE(probe.select());
        }
        EXPECT_TRUE(probe.getResultTopoArcs().empty());
        SelectedArcs expected = pick(row, {0, 1, 2, 3, 4, 5});
        expected.push_back(alone);
        const SelectedArcs handedBack = arcsOf(probe.getUnProcessTopoArcs());
        ASSERT_FALSE(handedBack.empty());
        EXPECT_EQ(handedBack.front(), bent);
        EXPECT_EQ(SelectedArcs(handedBack.begin() + 1, handedBack.begin() + 8), bySerial(expected));
    }
    {
        DirProbe probe;
        EXPECT_FALSE(probe.select());
        EXPECT_TRUE(probe.getUnProcessTopoArcs().empty());
    }

    struct Case {
        const char* name;
        bool straightOn;
        double pieceLength;
        bool handedBack;
    };
    const Case cases[] = {
        {"short pieces going on straight", true, 20, true},
        {"pieces longer than interValDis", true, 40, false},
        {"short pieces meeting at right angles", false, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirBlock block;
        // Six lines 10 apart; each either three pieces in a line or one
        // piece with a leg upwards at its end.
        std::vector<TopoArc*> pieces;
        for (int i = 0; i < 6; ++i) {
            const double y = 10.0 * i;
            if (c.straightOn) {
                for (int k = 0; k < 3; ++k)
                    pieces.push_back(block.f.road({{c.pieceLength * k, y}, {c.pieceLength * (k + 1), y}}, i + 1));
            } else {
                pieces.push_back(block.f.road({{0, y}, {c.pieceLength, y}}, i + 1));
                block.f.road({{c.pieceLength, y}, {c.pieceLength + 3, y + 6}}, 50 + i);
            }
        }
        block.f.build();
        DirProbe probe;
        block.load(probe);
        probe.setStepNumber(2);
        ASSERT_TRUE(probe.process());
        const SelectedArcs handedBack = arcsOf(probe.getUnProcessTopoArcs());
        const std::set<const TopoArc*> back(handedBack.begin(), handedBack.end());
        std::size_t piecesBack = 0;
        for (const TopoArc* piece : pieces)
            piecesBack += back.count(piece);
        EXPECT_EQ(piecesBack, c.handedBack ? pieces.size() : 0u);
        if (c.handedBack)
            EXPECT_TRUE(probe.getResultTopoArcs().empty());
        else
            EXPECT_FALSE(probe.getResultTopoArcs().empty());
    }
}

// process on a row of dangles: the outer strokes and every third between.
TEST(PolylineDirGroupSelectTest, ProcessThinsARow)
{
    DirBlock block;
    const std::vector<TopoArc*> row = dirRow(block.f, 12, 100, 10, 0, 1);
    TopoArc* alone = block.f.road({{0, 900}, {100, 900}}, 20);
    DirProbe probe;
    probe.setStepNumber(2);
    block.load(probe);
    ASSERT_TRUE(probe.process());
    expectDirInvariants(probe);
    // No faces: the outer strokes are the row's ends, with nothing beyond.
    EXPECT_EQ(probe.m_groupBoundaryArcs[probe.groupOf(row[0])], Positions({0, 11}));
    EXPECT_EQ(arcsOf(probe.getResultTopoArcs()), pick(row, {0, 3, 6, 9, 11}));
    EXPECT_EQ(arcsOf(probe.getUnProcessTopoArcs()), (SelectedArcs{alone}));
}

// After reset a new block starts clean: the same lists as a new object
// given the same block and layers.
TEST(PolylineDirGroupSelectTest, ProcessAfterReset)
{
    DirBlock first;
    dirRow(first.f, 9, 100, 10, 0, 1);
    first.f.road({{0, 90}, {100, 90}}, 30, 5);
    DirBlock second;
    dirRow(second.f, 7, 80, 12, 0, 1);
    second.f.road({{0, -12}, {80, -12}}, 31, 5);
    second.f.road({{0, 400}, {40, 440}, {80, 400}}, 32);

    PolylineDirGroup reused;
    reused.setStepNumber(2);
    first.load(reused);
    reused.addNameBoudaryLayerID(5);
    ASSERT_TRUE(reused.process());
    EXPECT_FALSE(reused.getResultTopoArcs().empty());
    reused.reset();
    second.load(reused);
    reused.addNameBoudaryLayerID(5);
    ASSERT_TRUE(reused.process());

    PolylineDirGroup fresh;
    fresh.setStepNumber(2);
    second.load(fresh);
    fresh.addNameBoudaryLayerID(5);
    ASSERT_TRUE(fresh.process());
    EXPECT_EQ(arcsOf(reused.getResultTopoArcs()), arcsOf(fresh.getResultTopoArcs()));
    EXPECT_EQ(arcsOf(reused.getUnProcessTopoArcs()), arcsOf(fresh.getUnProcessTopoArcs()));
    EXPECT_EQ(arcsOf(reused.getParallelTopoArcs()), arcsOf(fresh.getParallelTopoArcs()));
    EXPECT_FALSE(fresh.getResultTopoArcs().empty());
    EXPECT_EQ(fresh.getUnProcessTopoArcs().size(), 1u);
}

// A whole run on the block at step number 2, layer 5 registered first
// when asked.
void dirStepTwoRun(PolylineDirGroup& group, DirBlock& block, bool registerLayer)
{
    group.setStepNumber(2);
    if (registerLayer)
        group.addNameBoudaryLayerID(5);
    block.load(group);
    ASSERT_TRUE(group.process());
}

// The registered layers stay across reset, as in the canal selection: a
// caller that registers them once gets on the next block what a new object
// given the layers gets.
TEST(PolylineDirGroupSelectTest, RegisteredLayersStayAcrossReset)
{
    DirBlock first;
    dirRow(first.f, 9, 100, 10, 0, 1);
    DirBlock second;
    dirRow(second.f, 7, 80, 12, 0, 1);
    second.f.road({{0, -12}, {80, -12}}, 31, 5);

    PolylineDirGroup reused;
    dirStepTwoRun(reused, first, true);
    reused.reset();
    dirStepTwoRun(reused, second, false);
    PolylineDirGroup fresh;
    dirStepTwoRun(fresh, second, true);
    PolylineDirGroup unregistered;
    dirStepTwoRun(unregistered, second, false);
    EXPECT_EQ(arcsOf(reused.getResultTopoArcs()), arcsOf(fresh.getResultTopoArcs()));
    EXPECT_EQ(arcsOf(reused.getParallelTopoArcs()), arcsOf(fresh.getParallelTopoArcs()));
    EXPECT_NE(arcsOf(unregistered.getParallelTopoArcs()), arcsOf(fresh.getParallelTopoArcs()));
    // Cleared, they are gone: a run over other layers starts without them.
    reused.reset();
    reused.clearLayerIDs();
    dirStepTwoRun(reused, second, false);
    EXPECT_EQ(arcsOf(reused.getParallelTopoArcs()), arcsOf(unregistered.getParallelTopoArcs()));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
