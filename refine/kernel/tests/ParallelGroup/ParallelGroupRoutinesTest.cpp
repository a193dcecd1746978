// The free routines of the parallel-line grouping: undirected angles,
// segment orientations and overlaps, the angle at a node between two arcs,
// and index sets merged into groups and runs.

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>

#include "../RoadShape/RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::LineSegment;
using Geometries::Point;

const double kRoutinesPi = Mathematics::MathT<double>::PI;

// Angles here stand for lines without a direction, so a and a + pi are the same and a difference
// never exceeds pi / 2.
TEST(ParallelGroupRoutinesTest, UndirectedAngles)
{
    struct Case {
        const char* name;
        double a, b, eps;
        double diff;
        bool same;
    };
    // This is pi / 6 as a literal. Used both as angle and as tolerance it gives a difference
    // exactly equal to the limit, which must not count as the same direction.
    const double thirty = 0.5235987755982988;
    // A raw difference above pi / 2 is folded back from pi. For 0.1 and pi - 0.1 the raw value is
    // pi - 0.2, which folds to 0.2 and lies within 0.3. For 0.05 and 2.0 it is 1.95, which folds
    // to about 1.19 and misses 0.2.
    const Case cases[] = {
        {"either side of the flat direction", 0.1, kRoutinesPi - 0.1, 0.3, 0.2, true},
        {"a right angle", 0.0, kRoutinesPi / 2, 0.3, kRoutinesPi / 2, false},
        {"near the seam within the tolerance", 0.05, kRoutinesPi - 0.05, 0.2, 0.1, true},
        {"a difference equal to the tolerance", 0.0, thirty, thirty, thirty, false},
        {"the same line run the other way", 0.3, kRoutinesPi + 0.3, 0.01, 0.0, true},
        {"just over the seam from below", kRoutinesPi - 0.01, kRoutinesPi + 0.01, 0.05, 0.02, true},
        {"upright and flat", kRoutinesPi / 2, kRoutinesPi, 1.0, kRoutinesPi / 2, false},
        {"only one near the seam", 0.05, 2.0, 0.2, kRoutinesPi - 1.95, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(calcAngleDiff(c.a, c.b), c.diff, 1e-12);
        // Both routines are run with the arguments swapped as well, since the order of two
        // undirected lines must not matter.
        EXPECT_NEAR(calcAngleDiff(c.b, c.a), c.diff, 1e-12);
        EXPECT_EQ(isSameDirection(c.a, c.b, c.eps), c.same);
        EXPECT_EQ(isSameDirection(c.b, c.a, c.eps), c.same);
    }
}

// The angle does not depend on which way a segment is run. A flat one gives pi rather than 0.
TEST(ParallelGroupRoutinesTest, SegmentAngles)
{
    struct Case {
        const char* name;
        LineSegment segment;
        double angle;
    };
    // Mostly flat segments get angles around pi, so a slight rise and a slight fall stay
    // neighbours: a slope of 0.1 gives about 3.241 when rising and 3.042 when falling. The exact
    // diagonal is the tie and is treated as upright, giving pi / 4 and not 5 pi / 4.
    const Case cases[] = {
        {"flat, eastwards", LineSegment(0, 0, 10, 0), kRoutinesPi},
        {"flat, westwards", LineSegment(10, 0, 0, 0), kRoutinesPi},
        {"upright, downwards", LineSegment(0, 10, 0, 0), kRoutinesPi / 2},
        {"upright, upwards", LineSegment(0, 0, 0, 10), kRoutinesPi / 2},
        {"rising, mostly flat", LineSegment(0, 0, 10, 1), kRoutinesPi + std::atan(0.1)},
        {"falling, mostly flat", LineSegment(0, 1, 10, 0), kRoutinesPi - std::atan(0.1)},
        {"diagonal: taken upwards", LineSegment(10, 10, 0, 0), kRoutinesPi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(calcSegmentAngle(c.segment), c.angle, 1e-12);
    }
}

// Each ratio is the shared stretch divided by that segment's own length, except where the segments
// share an end point.
TEST(ParallelGroupRoutinesTest, SegmentOverlaps)
{
    struct Case {
        const char* name;
        LineSegment s1, s2;
        double r1, r2;
    };
    // With (2, 1) to (7, 1) inside a segment of length 10 the overlap is 5, so the ratios are 5 /
    // 10 and 5 / 5. The spur at a shared end is sqrt(26) long, which gives 1 for the covered
    // segment and about 0.51 for the spur. A segment of no length must give 0 for both, not a
    // division by zero.
    const Case cases[] = {
        {"side by side", LineSegment(0, 0, 10, 0), LineSegment(0, 7, 10, 7), 1, 1},
        {"side by side, run the other way", LineSegment(0, 0, 10, 0), LineSegment(10, 3, 0, 3), 1, 1},
        {"shifted by half", LineSegment(0, 0, 10, 0), LineSegment(5, 3, 15, 3), 0.5, 0.5},
        {"shifted back by half", LineSegment(0, 0, 10, 0), LineSegment(-5, 3, 5, 3), 0.5, 0.5},
        {"one inside the other", LineSegment(0, 0, 10, 0), LineSegment(2, 1, 7, 1), 0.5, 1},
        {"one reaching over both ends", LineSegment(2, 1, 7, 1), LineSegment(0, 0, 10, 0), 1, 0.5},
        {"beyond the end", LineSegment(0, 0, 10, 0), LineSegment(12, 1, 20, 1), 0, 0},
        {"before the start", LineSegment(0, 0, 10, 0), LineSegment(-9, 1, -1, 1), 0, 0},
        // A shared end: the other end of s2 lies over s1, so s1 counts as
        // covered and s2 by its length over s1's.
        {"shared start, s2 over s1", LineSegment(0, 0, 10, 0), LineSegment(0, 0, 6, 8), 1, 1},
        {"shared start, s1 over s2", LineSegment(0, 0, 4, 0), LineSegment(0, 0, 10, 1), 4 / std::sqrt(101.0), 1},
        {"shared end, running apart", LineSegment(0, 0, 10, 0), LineSegment(-10, 0, 0, 0), 0, 0},
        {"shared end, a short spur", LineSegment(0, 0, 10, 0), LineSegment(10, 0, 5, 1), 1, std::sqrt(26.0) / 10},
        {"a point segment", LineSegment(3, 0, 3, 0), LineSegment(0, 0, 10, 0), 0, 0},
        {"a point segment at a shared end", LineSegment(0, 0, 10, 0), LineSegment(0, 0, 0, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No ratio can be -5, so a routine that returned without writing its outputs would fail
        // even where 0 is expected.
        double r1 = -5;
        double r2 = -5;
        cacSegmentsOverlapRatio(c.s1, c.s2, r1, r2);
        EXPECT_NEAR(r1, c.r1, 1e-12);
        EXPECT_NEAR(r2, c.r2, 1e-12);
    }

    // The overlap itself, by where the projected ends fall along the base.
    struct Overlap {
        LineSegment other;
        double length;
    };
    const LineSegment base(0, 0, 10, 0);
    // Only the x range counts against the base's 0 to 10, whatever the height or running
    // direction: 4 to 13 is cut to 4 to 10 and gives 6, and -3 to 13 is cut to the whole base.
    const Overlap overlaps[] = {
        {LineSegment(2, 4, 5, 4), 3},   {LineSegment(4, 1, -3, 1), 4}, {LineSegment(4, 1, 13, 1), 6},
        {LineSegment(-3, 1, 4, 1), 4},  {LineSegment(13, 1, 4, 1), 6}, {LineSegment(-3, 2, 13, 2), 10},
        {LineSegment(13, 2, -3, 2), 10}, {LineSegment(-3, 2, -1, 2), 0}, {LineSegment(11, 2, 13, 2), 0},
    };
    for (const Overlap& o : overlaps) {
        double out = -1;
        cacSegmentsOverlap(base, o.other, out);
        EXPECT_NEAR(out, o.length, 1e-12) << o.other.getStart().getX() << " to " << o.other.getEnd().getX();
    }
}

TEST(ParallelGroupRoutinesTest, AngleAtNodeBetweenArcs)
{
    RoadShapeTest::RoadFixture f;
    // Its last bend at (-4, 1) lies off the axis. Measured from there the angle to the east arc
    // would be about 2.90, while the far end (-10, 0) gives exactly pi.
    Algorithm::TopoArc* west = f.road({{-10, 0}, {-4, 1}, {0, 0}}, 1);
    Algorithm::TopoArc* east = f.road({{0, 0}, {10, 0}}, 2);
    // Drawn towards the centre, unlike the east arc, so the far end has to be told from the node
    // and cannot be taken from the drawing order.
    Algorithm::TopoArc* north = f.road({{0, 10}, {0, 0}}, 3);
    Algorithm::TopoNode* centre = f.node(0, 0);
    ASSERT_NE(centre, nullptr);
    // The far end nodes decide, not the vertices next to the node.
    EXPECT_NEAR(cacArcsAngleByEndNodes(west, centre, east), kRoutinesPi, 1e-12);
    EXPECT_NEAR(cacArcsAngleByEndNodes(east, centre, north), kRoutinesPi / 2, 1e-12);
    EXPECT_NEAR(cacArcsAngleByEndNodes(north, centre, west), kRoutinesPi / 2, 1e-12);
    // A null node is accepted for arcs that meet, and gives the same angle as naming the centre
    // did.
    EXPECT_NEAR(cacArcsAngleByEndNodes(west, nullptr, east), kRoutinesPi, 1e-12);
}

TEST(ParallelGroupRoutinesTest, IndexGroupsAndRuns)
{
    // gap is the largest step between neighbouring values that still keeps a run together, and the
    // limit itself is included. The values are listed in ascending order.
    struct Run {
        std::vector<std::uint64_t> values;
        std::uint64_t gap;
        IndexSetGroups runs;
    };
    // From 2 to 5 and from 6 to 9 the step is 3, so a gap of 3 joins the whole list while a gap of
    // 1 breaks it twice. A gap of 0 leaves each value alone.
    const Run runs[] = {
        {{0, 1, 2, 5, 6, 9}, 1, {{0, 1, 2}, {5, 6}, {9}}},
        {{0, 1, 2, 5, 6, 9}, 3, {{0, 1, 2, 5, 6, 9}}},
        {{0, 1, 2, 5, 6, 9}, 0, {{0}, {1}, {2}, {5}, {6}, {9}}},
        {{4}, 0, {{4}}},
        {{}, 2, {}},
        {{3, 5, 9, 11, 12}, 2, {{3, 5}, {9, 11, 12}}},
    };
    for (const Run& r : runs) {
        IndexSetGroups out;
        groupConsecutiveIndices(r.values, out, r.gap);
        EXPECT_EQ(out, r.runs) << "gap " << r.gap;
    }

    struct Merge {
        IndexRelations relations;
        IndexSetGroups groups;
    };
    // In the first case {3, 1} meets both {0, 3} and {1}, so one group remains. In the third, {5,
    // 9} ties {2, 5} to {1, 9}, and the merged group keeps the place of {1, 9}.
    const Merge merges[] = {
        {{{0, {0, 3}}, {1, {1}}, {3, {3, 1}}}, {{0, 1, 3}}},
        // Groups come in the order their first set comes.
        {{{2, {2, 7}}, {4, {4}}, {7, {7, 8}}}, {{2, 7, 8}, {4}}},
        // A late set joins two groups into the earlier one.
        {{{1, {1, 9}}, {2, {2, 5}}, {3, {3}}, {5, {5, 9}}}, {{1, 2, 5, 9}, {3}}},
        {{}, {}},
    };
    for (const Merge& m : merges) {
        IndexSetGroups out;
        mergeIndexSetGroups(m.relations, out);
        EXPECT_EQ(out, m.groups);
    }
}

// Arcs joined at shared nodes, whatever else meets there; each component in
// the order of its first arc, and null entries skipped.
TEST(ParallelGroupRoutinesTest, ArcSetComponents)
{
    RoadShapeTest::RoadFixture f;
    Algorithm::TopoArc* a = f.road({{0, 0}, {10, 0}}, 1);
    // Created between a and b on purpose: its component must come second, after the one that a
    // opens, although b belongs to that earlier one.
    Algorithm::TopoArc* lone = f.road({{100, 0}, {110, 0}}, 2);
    Algorithm::TopoArc* b = f.road({{10, 0}, {20, 0}}, 3);
    // Joins c to a only through an arc left out of the set.
    Algorithm::TopoArc* outside = f.road({{20, 0}, {30, 0}}, 4);
    Algorithm::TopoArc* c = f.road({{30, 0}, {30, 10}}, 5);
    // A closed loop that starts and ends at (30, 10). It meets c at that one node, which is enough
    // to join them.
    Algorithm::TopoArc* d = f.road({{30, 10}, {30, 10.0001}, {35, 15}, {30, 10}}, 6);
    Algorithm::TopoArc* e = f.road({{10, 0}, {10, -10}}, 7);
    f.build();
    (void)outside;
    ParallelArcSet arcs{a, lone, b, c, d, e, nullptr};
    std::vector<ParallelArcSet> components;
    arcSetComponents(arcs, components);
    const std::vector<ParallelArcSet> expected = {{a, b, e}, {lone}, {c, d}};
    EXPECT_EQ(components, expected);
    // The empty set adds no component, and the three found before remain: the routine appends to
    // the list, so a caller reusing one must clear it.
    arcSetComponents(ParallelArcSet(), components);
    EXPECT_EQ(components.size(), 3u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
