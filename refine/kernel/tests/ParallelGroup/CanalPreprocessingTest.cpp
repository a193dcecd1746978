// The parallel canal selection's preprocessing: orientation angles and
// their means, the longest straight strokes, strokes cut where they turn
// across the direction, and the start-end and delegate segments.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "CanalTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using CanalTest::arcSet;
using CanalTest::ArcIdSet;
using CanalTest::CanalBlock;
using CanalTest::CanalProbe;
using CanalTest::giveStrokes;
using Geometries::LineSegment;
using Geometries::Point;

const double kPreprocessingPi = Mathematics::MathT<double>::PI;

// Every angle passed to or returned by the probe is in radians. The tables are written in degrees
// so that the 45-degree split between flat and upright and the half-turn shifts are easy to read.
double canalDegrees(double d)
{
    return d * kPreprocessingPi / 180;
}

// The same two end points, either way round.
bool sameSegment(const LineSegment& a, const LineSegment& b)
{
    // Coordinates are compared exactly, with no tolerance. That suits segments whose ends are
    // input points carried over unchanged; an end computed by trigonometry could differ in its
    // last bit and fail here.
    const auto same = [](const Point& p, const Point& q) { return p.getX() == q.getX() && p.getY() == q.getY(); };
    return (same(a.getStart(), b.getStart()) && same(a.getEnd(), b.getEnd())) ||
           (same(a.getStart(), b.getEnd()) && same(a.getEnd(), b.getStart()));
}

// The strokes, as sets of arcs.
std::set<ArcIdSet> strokeSets(const CanalProbe& probe)
{
    // A set of sets ignores the order of the strokes and of the arcs within each. It would also
    // merge two strokes with identical arcs, so tests that care about the number or the position
    // of strokes check m_strokes as well.
    std::set<ArcIdSet> out;
    for (const ParallelCanalSelect::ArcList& stroke : probe.m_strokes)
        out.insert(arcSet(stroke));
    return out;
}

// A line is undirected, so swapping its ends must not change its angle. Flat lines are measured
// from their right end and come out near pi; upright ones are measured from their lower end and
// come out near pi / 2. A line at 44 degrees thus gives 224, one at 46 degrees gives 46, and the
// tie at 45 counts as upright.
TEST(CanalPreprocessingTest, OrientationAngles)
{
    struct Case {
        const char* name;
        Point a, b;
        double angle;
        bool upright;
    };
    const Case cases[] = {
        {"horizontal, left to right", {0, 0}, {10, 0}, kPreprocessingPi, false},
        {"horizontal, right to left", {10, 0}, {0, 0}, kPreprocessingPi, false},
        {"vertical, downwards", {0, 10}, {0, 0}, kPreprocessingPi / 2, true},
        {"45 degrees, square envelope", {5, 5}, {0, 0}, kPreprocessingPi / 4, true},
        {"44 degrees is flat", {0, 0}, {std::cos(canalDegrees(44)), std::sin(canalDegrees(44))}, canalDegrees(224), false},
        {"46 degrees is upright", {0, 0}, {std::cos(canalDegrees(46)), std::sin(canalDegrees(46))}, canalDegrees(46), true},
    };
    CanalProbe probe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // calcOriAngle reads the stroke's start-end segment by index, so one segment at index 0 is
        // all the state it needs here.
        probe.m_strokeStartEndSegments.assign(1, LineSegment(c.a, c.b));
        double angle = -1;
        EXPECT_EQ(probe.calcOriAngle(0, angle), c.upright);
        EXPECT_NEAR(angle, c.angle, 1e-12);
    }
    // Lines 2 degrees apart are 2 degrees apart whatever their classes.
    EXPECT_NEAR(CanalProbe::orientationGap(canalDegrees(224), canalDegrees(46)), canalDegrees(2), 1e-12);
    EXPECT_NEAR(CanalProbe::orientationGap(canalDegrees(10), canalDegrees(170)), canalDegrees(20), 1e-12);
    EXPECT_NEAR(CanalProbe::orientationGap(canalDegrees(90), canalDegrees(180)), canalDegrees(90), 1e-12);
    std::vector<double> angles = {canalDegrees(224), canalDegrees(46), canalDegrees(-30)};
    // Aligning moves an angle by a half turn only when that brings it nearer the reference of 46:
    // 224 becomes 44, while -30 stays, being 76 away where 150 would be 104 away. Without this
    // step, averaging 224 and 46 would give 135, a direction neither line has.
    CanalProbe::alignAngles(angles, canalDegrees(46));
    EXPECT_NEAR(angles[0], canalDegrees(44), 1e-12);
    EXPECT_NEAR(angles[1], canalDegrees(46), 1e-12);
    EXPECT_NEAR(angles[2], canalDegrees(-30), 1e-12);
}

// The angles are sorted in place, even where none is dropped, so the kept lists are in ascending
// order. In the first case the median is 0.2; 3.0 lies further than 0.3 from it and goes, leaving
// a mean of (0.1 + 0.2) / 2 = 0.15.
TEST(CanalPreprocessingTest, RobustMean)
{
    struct Case {
        const char* name;
        std::vector<double> angles;
        double t;
        bool spreadCheck;
        std::vector<double> kept;
        double mean;
    };
    // A value no mean here can take. Cases that expect it show that the function leaves the
    // caller's mean alone when it has nothing to average or finds the spread narrow, so a caller
    // must set the mean beforehand.
    const double untouched = -7;
    // In the second case the spread is 0.2, four times t, and still counts as narrow; trimming at
    // 0.05 would have kept 0.2 alone. In the last case t is 0, so no value counts as near the
    // median, and the list is kept whole instead of being emptied.
    const Case cases[] = {
        {"an outlier beyond the spread", {3.0, 0.1, 0.2}, 0.3, true, {0.1, 0.2}, 0.15},
        {"a narrow spread stays", {0.3, 0.1, 0.2}, 0.05, true, {0.1, 0.2, 0.3}, untouched},
        {"without the spread check", {0.3, 0.1, 0.2}, 0.15, false, {0.1, 0.2, 0.3}, 0.2},
        {"one value", {0.4}, 0.3, false, {0.4}, untouched},
        {"nothing near the median", {0.0, 1.0}, 0.0, false, {0.0, 1.0}, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> angles = c.angles;
        double mean = untouched;
        CanalProbe::robustMeanAngle(angles, c.t, c.spreadCheck, mean);
        // The sizes must agree before the loop indexes both lists, hence the assertion that ends
        // the test.
        ASSERT_EQ(angles.size(), c.kept.size());
        for (std::size_t i = 0; i < angles.size(); ++i)
            EXPECT_DOUBLE_EQ(angles[i], c.kept[i]);
        EXPECT_NEAR(mean, c.mean, 1e-12);
    }
}

// Straightness compares the chord of the start-end segment with the stroke's length, so each entry
// gives both. The stroke without length has no such ratio and must not be picked.
TEST(CanalPreprocessingTest, LongestStraightStrokes)
{
    CanalProbe probe;
    // Straight: 0 (length 50) and 3 (length 80); bent: 1, 2 and 4 (chords
    // half their lengths); 5 has no length.
    giveStrokes(probe, {{LineSegment(0, 0, 50, 0), 50},
                        {LineSegment(0, 0, 50, 0), 100},
                        {LineSegment(0, 0, 45, 0), 90},
                        {LineSegment(0, 0, 0, 80), 80},
                        {LineSegment(0, 0, 20, 0), 40},
                        {LineSegment(0, 0, 0, 0), 0}});
    ParallelCanalSelect::StrokeIndexList out;
    // There must be more strokes than the count asked for: six strokes pass for 3 and for 5 but
    // not for 6. The count is a ceiling, not a promise, so the call succeeds with two results when
    // only two strokes are straight. They come longest first: 80, then 50.
    EXPECT_TRUE(probe.getMaxLenStrokes(out, 3));
    EXPECT_EQ(out, (ParallelCanalSelect::StrokeIndexList{3, 0}));
    out.clear();
    EXPECT_FALSE(probe.getMaxLenStrokes(out, 6));
    EXPECT_TRUE(probe.getMaxLenStrokes(out, 5));
    EXPECT_EQ(out.size(), 2u);
    out.clear();
    // The overload that takes a group accepts a count equal to the group's size, unlike the one
    // over all strokes, and refuses an empty group.
    EXPECT_TRUE(probe.getMaxLenStrokes({0, 1, 2}, out, 3));
    EXPECT_EQ(out, (ParallelCanalSelect::StrokeIndexList{0}));
    EXPECT_FALSE(probe.getMaxLenStrokes({}, out, 3));
    // No stroke has index 99, so the check below proves that the index was written. Stroke 1 is
    // longer, at 100, but it is bent, so the straight stroke 3 with 80 wins.
    std::uint64_t longest = 99;
    EXPECT_TRUE(probe.getMaxLenStroke(longest));
    EXPECT_EQ(longest, 3u);
    // Equal lengths rank by stroke index.
    giveStrokes(probe, {{LineSegment(0, 0, 10, 0), 10}, {LineSegment(0, 0, 10, 0), 10}, {LineSegment(0, 0, 10, 0), 10}});
    out.clear();
    EXPECT_TRUE(probe.getMaxLenStrokes(out, 2));
    EXPECT_EQ(out, (ParallelCanalSelect::StrokeIndexList{0, 1}));
}

// The ten longest of twelve strokes decide: the seven flat ones and three of the upright ones. The
// short stroke at 45 degrees would count as upright and pull the second mean away from 90 if it
// got in.
TEST(CanalPreprocessingTest, DominantDirection)
{
    CanalProbe probe;
    // Seven strokes round 10 degrees, four upright, one short stroke.
    std::vector<std::pair<LineSegment, double> > strokes;
    for (double d : {8.0, 10.0, 12.0, 9.0, 11.0, 10.0, 10.0})
        strokes.push_back({LineSegment(0, 0, 100 * std::cos(canalDegrees(d)), 100 * std::sin(canalDegrees(d))), 100});
    for (double d : {85.0, 90.0, 95.0, 90.0})
        strokes.push_back({LineSegment(0, 0, 90 * std::cos(canalDegrees(d)), 90 * std::sin(canalDegrees(d))), 90});
    strokes.push_back({LineSegment(0, 0, 5, 5), 5});
    giveStrokes(probe, strokes);
    // Set to the opposite of the expected result, so that the check below shows the call decides
    // the flag itself.
    probe.m_mainDirVertical = true;
    // The first angle is the mean of the dominant class, here 70 / 7 = 10 degrees plus the half
    // turn; the second is that of the other class.
    const std::pair<double, double> angles = probe.calcAverageOriAngle(10);
    // Flat strokes are stored from their right end: 10 degrees is 190.
    EXPECT_NEAR(angles.first, canalDegrees(190), 1e-9);
    EXPECT_NEAR(angles.second, canalDegrees(90), 1e-9);
    EXPECT_FALSE(probe.m_mainDirVertical);

    // Too few strokes.
    const std::pair<double, double> none = probe.calcAverageOriAngle(12);
    EXPECT_EQ(none.first, -1);
    EXPECT_EQ(none.second, -1);
}

// An end is a node that only one arc of the stroke reaches. With exactly two ends the segment
// joins them; with more or fewer the method writes a message and falls back on a single arc, so a
// segment is given in each case.
TEST(CanalPreprocessingTest, StartEndSegments)
{
    CanalBlock block;
    const std::vector<TopoArc*> chain = block.f.chain({{0, 0}, {50, 0}, {100, 10}}, 4);
    // Name 6 ends at three nodes, name 8 at none.
    std::vector<TopoArc*> fork = block.f.chain({{0, 100}, {50, 100}, {100, 100}}, 6);
    fork.push_back(block.f.road({{50, 100}, {50, 150}}, 6));
    const std::vector<TopoArc*> loop = block.f.chain({{0, 200}, {50, 200}, {50, 250}, {0, 200}}, 8);
    // The nodes and their spokes are looked up later in this test, so the arcs must all be added
    // before the build.
    block.f.build();

    CanalProbe probe;
    // Loading has to come before prepareStrokes, which works on what the probe was given.
    block.load(probe);
    ASSERT_TRUE(probe.prepareStrokes());
    struct Case {
        const char* name;
        const std::vector<TopoArc*>& stroke;
        const char* message;
        bool fromEnd;
        LineSegment segment;
    };
    const Case cases[] = {
        {"two ends", chain, "", false, LineSegment(0, 0, 100, 10)},
        {"three ends", fork, "strokeEndNodes.size() > 2 :\n", true, LineSegment()},
        {"no end", loop, "strokeEndNodes.size() < 2 :\n", true, LineSegment()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The diagnostics accumulate over the cases, so the text is cut at its earlier length to
        // leave only this call's message.
        const std::size_t before = probe.getDiagnostics().size();
        ParallelCanalSelect::ArcList arcs;
        for (TopoArc* arc : c.stroke)
            arcs.push_back(arc);
        LineSegment segment(-1, -1, -1, -1);
        probe.cacStrokeStartEndPoint(arcs, segment);
        EXPECT_EQ(probe.getDiagnostics().substr(before), c.message);
        if (!c.fromEnd) {
            EXPECT_TRUE(sameSegment(segment, c.segment));
            continue;
        }
        // From a node of the stroke along its first spoke.
        const Algorithm::TopoNode* from = block.f.node(segment.getStart().getX(), segment.getStart().getY());
        ASSERT_NE(from, nullptr);
        // Which node the fallback starts from is left open. The check takes the node found at the
        // segment's start and follows its first spoke, which may be stored in either direction, so
        // the far end is whichever end is not that node.
        const TopoArc* spoke = from->getArcSpokes()[0];
        const Algorithm::TopoNode* far = spoke->getStartNode() == from ? spoke->getEndNode() : spoke->getStartNode();
        EXPECT_EQ(segment.getEnd().getX(), far->getPoint().getX());
        EXPECT_EQ(segment.getEnd().getY(), far->getPoint().getY());
    }
}

// The argument d is the gap up to which loose ends count as joined. On success the segment spans
// the two ends that remain and no pieces are returned; when more than two remain, the call fails
// and hands back the connected parts.
TEST(CanalPreprocessingTest, DelegateSegments)
{
    CanalBlock block;
    TopoArc* ring = block.f.road({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1);
    const std::vector<TopoArc*> chain = block.f.chain({{0, 100}, {40, 100}, {80, 100}, {120, 100}}, 2);
    // Two chains of one line 3 apart.
    const std::vector<TopoArc*> west = block.f.chain({{0, 200}, {40, 200}, {80, 200}}, 3);
    const std::vector<TopoArc*> east = block.f.chain({{83, 200}, {120, 200}, {160, 200}}, 3);
    block.f.build();
    CanalProbe probe;

    // The first list is taken by value, so appending the second leaves the test's own chains
    // intact for the later cases and the checks on the pieces.
    auto list = [](std::vector<TopoArc*> a, const std::vector<TopoArc*>& b = {}) {
        ParallelCanalSelect::ArcList out;
        a.insert(a.end(), b.begin(), b.end());
        for (TopoArc* arc : a)
            out.push_back(arc);
        return out;
    };
    struct Case {
        const char* name;
        ParallelCanalSelect::ArcList stroke;
        double d;
        bool result;
        LineSegment segment;
        std::size_t pieces;
    };
    // Failing cases expect this same segment back, which shows that the output is left untouched
    // on failure.
    const LineSegment unset(-1, -1, -1, -1);
    // For the closed arc the segment runs from the closing node to the next vertex, (10, 0), and
    // not to the farthest one, (10, 10). The ends at x = 80 and x = 83 are 3 apart: a gap of 5
    // joins them and leaves 0 and 160, while a gap of 0 leaves four ends and two pieces.
    const Case cases[] = {
        {"no arc", list({}), 0, false, unset, 0},
        {"a closed arc", list({ring}), 0, true, LineSegment(0, 0, 10, 0), 0},
        {"a chain at gap 0", list(chain), 0, true, LineSegment(0, 100, 120, 100), 0},
        {"a chain at a gap shorter than its arcs", list(chain), 30, true, LineSegment(0, 100, 120, 100), 0},
        {"two chains at gap 0: four ends", list(west, east), 0, false, unset, 2},
        {"two chains 3 apart at gap 5", list(west, east), 5, true, LineSegment(0, 200, 160, 200), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSegment segment = unset;
        ParallelCanalSelect::StrokeList pieces;
        EXPECT_EQ(probe.calcStrokeDelegateSegment(c.stroke, c.d, segment, pieces), c.result);
        EXPECT_TRUE(sameSegment(segment, c.segment));
        ASSERT_EQ(pieces.size(), c.pieces);
        if (c.pieces == 2) {
            EXPECT_EQ(arcSet(pieces[0]), arcSet(west));
            EXPECT_EQ(arcSet(pieces[1]), arcSet(east));
        }
    }
}

// This variant returns no pieces. With more than two true nodes it takes the pair farthest apart
// instead of failing, so it fails here only when no true node is left.
TEST(CanalPreprocessingTest, DelegateSegmentsFromTrueNodes)
{
    CanalBlock block;
    RoadShapeTest::RoadFixture& f = block.f;
    TopoArc* ring = f.road({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1);
    const std::vector<TopoArc*> chain = f.chain({{0, 100}, {40, 100}, {80, 100}, {120, 100}}, 2);
    const std::vector<TopoArc*> west = f.chain({{0, 200}, {40, 200}, {80, 200}}, 3);
    const std::vector<TopoArc*> east = f.chain({{83, 200}, {120, 200}, {160, 200}}, 3);
    // Three long arms: three true nodes.
    const std::vector<TopoArc*> fork = {f.road({{0, 300}, {-100, 300}}, 4), f.road({{0, 300}, {100, 300}}, 4),
                                        f.road({{0, 300}, {0, 330}}, 4)};
    // Three short arms: the close ends pair off and none is left.
    const std::vector<TopoArc*> knot = {f.road({{0, 400}, {-2, 400}}, 5), f.road({{0, 400}, {2, 400}}, 5),
                                        f.road({{0, 400}, {0, 402}}, 5)};
    f.build();
    CanalProbe probe;

    auto list = [](std::vector<TopoArc*> a, const std::vector<TopoArc*>& b = {}) {
        a.insert(a.end(), b.begin(), b.end());
        return CanalTest::listOf(a);
    };
    struct Case {
        const char* name;
        ParallelCanalSelect::ArcList stroke;
        double d;
        bool result;
        LineSegment segment;
    };
    const LineSegment unset(-1, -1, -1, -1);
    // In the fork the two horizontal tips are 200 apart and each is about 104 from the third, so
    // the horizontal pair is chosen. In the knot the tips are at most 4 apart, under the gap of 5.
    // Two chains at gap 0, which the other method refuses, succeed here.
    const Case cases[] = {
        {"no arc", list({}), 5, false, unset},
        {"a closed arc", list({ring}), 5, true, LineSegment(0, 0, 10, 0)},
        {"a chain", list(chain), 5, true, LineSegment(0, 100, 120, 100)},
        {"two chains 3 apart at gap 5", list(west, east), 5, true, LineSegment(0, 200, 160, 200)},
        {"two chains 3 apart at gap 0: the farthest of four", list(west, east), 0, true, LineSegment(0, 200, 160, 200)},
        {"three true nodes: the farthest two", list(fork), 5, true, LineSegment(-100, 300, 100, 300)},
        {"no true node", list(knot), 5, false, unset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSegment segment = unset;
        EXPECT_EQ(probe.calcStrokeDelegateSegment2(c.stroke, c.d, segment), c.result);
        EXPECT_TRUE(sameSegment(segment, c.segment));
    }
}

// A field of 12 horizontal canals 200 long, 30 apart (names 100 on), and
// the test strokes added before the build.
struct HorizontalField {
    CanalBlock block;
    std::vector<TopoArc*> canals;
    HorizontalField() { canals = CanalTest::canalField(block.f, 12, 0, 200, 30, 100); }
};

// Ten strokes are not more than the ten asked for, so no direction is found and the preprocessing
// stops before it cuts anything or fills the agent points. The bent stroke of name 7 is there to
// show that even a stroke with a right angle is left alone.
TEST(CanalPreprocessingTest, ExactlyTenStrokesChangeNothing)
{
    CanalBlock block;
    CanalTest::canalField(block.f, 9, 0, 200, 30, 100);
    block.f.chain({{300, 0}, {400, 0}, {400, 100}}, 7);
    block.f.build();
    CanalProbe probe;
    block.load(probe);
    ASSERT_TRUE(probe.prepareStrokes());
    ASSERT_EQ(probe.m_strokes.size(), 10u);
    const std::set<ArcIdSet> before = strokeSets(probe);
    const std::vector<LineSegment> segments = probe.m_strokeStartEndSegments;
    probe.preProcessStrokes(10);
    // The marker -1 goes through the conversion to degrees like an angle would: -1 * 180 / pi =
    // -57.295780.
    EXPECT_EQ(probe.getDiagnostics(), "预处理_AverageOriAngle is -57.295780.\n");
    EXPECT_EQ(strokeSets(probe), before);
    ASSERT_EQ(probe.m_strokeStartEndSegments.size(), segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i)
        EXPECT_TRUE(sameSegment(probe.m_strokeStartEndSegments[i], segments[i]));
    EXPECT_TRUE(probe.m_strokeAgentPoints.empty());
    EXPECT_EQ(probe.m_averageOriAngle, -1);
}

// Branching alone is no reason to cut. The side arc rises 20 over 50 and falls again, about 22
// degrees either way, so nothing in the stroke turns across the direction.
TEST(CanalPreprocessingTest, BranchedStrokeAlongTheDirectionStaysWhole)
{
    HorizontalField field;
    // A canal that splits round an island and joins again, all within 30
    // degrees of the field.
    std::vector<TopoArc*> braided = field.block.f.chain({{0, -60}, {100, -60}, {200, -60}}, 7);
    braided.push_back(field.block.f.road({{100, -60}, {150, -40}, {200, -60}}, 7));
    field.block.f.build();
    CanalProbe probe;
    field.block.load(probe);
    ASSERT_TRUE(probe.prepareStrokes());
    const std::size_t strokes = probe.m_strokes.size();
    probe.preProcessStrokes(10);
    EXPECT_NEAR(probe.m_averageOriAngle, kPreprocessingPi, 1e-12);
    EXPECT_NE(probe.getDiagnostics().find("预处理_AverageOriAngle is 180.000"), std::string::npos);
    EXPECT_EQ(probe.m_strokes.size(), strokes);
    EXPECT_EQ(strokeSets(probe).count(arcSet(braided)), 1u);
    // Agent points and lengths are indexed by stroke, so a completed run must leave one entry for
    // each.
    EXPECT_EQ(probe.m_strokeAgentPoints.size(), strokes);
    EXPECT_EQ(probe.m_strokeLengths.size(), strokes);
}

// Cutting goes by the turn between neighbouring arcs as well as by each arc's own direction. The
// arc at 25 degrees is close enough to the field to pass as aligned, yet it stays with the
// crossing arcs because it continues them smoothly; the 50-degree turn at the foot separates the
// horizontal arc.
TEST(CanalPreprocessingTest, TurningStrokeIsCut)
{
    HorizontalField field;
    RoadShapeTest::RoadFixture& f = field.block.f;
    // Three arcs at 50 degrees across the field, a 25-degree arc going on
    // from their top straight enough (a turn of 25 degrees), and a
    // horizontal arc before their foot (a turn of 50 degrees).
    const RoadShapeTest::XY foot(400, 0);
    std::vector<RoadShapeTest::XY> points = {foot};
    for (int i = 0; i < 3; ++i)
        points.push_back(CanalTest::towards(points.back(), 50, 30));
    std::vector<TopoArc*> crossing = f.chain(points, 7);
    TopoArc* onwards = f.road({points.back(), CanalTest::towards(points.back(), 25, 30)}, 7);
    TopoArc* before = f.road({{foot.first - 30, foot.second}, foot}, 7);
    f.build();

    CanalProbe probe;
    field.block.load(probe);
    ASSERT_TRUE(probe.prepareStrokes());
    const std::size_t strokes = probe.m_strokes.size();
    probe.preProcessStrokes(10);
    crossing.push_back(onwards);
    const std::set<ArcIdSet> after = strokeSets(probe);
    EXPECT_EQ(after.count(arcSet(crossing)), 1u);
    EXPECT_EQ(after.count(ArcIdSet{before}), 1u);
    // The pieces follow the strokes that stayed whole, the aligned one first.
    ASSERT_EQ(probe.m_strokes.size(), strokes + 1);
    EXPECT_EQ(arcSet(probe.m_strokes[strokes - 1]), ArcIdSet{before});
    EXPECT_EQ(arcSet(probe.m_strokes[strokes]), arcSet(crossing));
}

// Here a stroke is considered for cutting only if it is bent as a whole. The one of name 7 is 90
// long with a chord of about 67, a ratio near 0.75; the stepped one is 205 long with a chord of
// about 200.1, a ratio near 0.98.
TEST(CanalPreprocessingTest, AlternativePreprocessing)
{
    // Ten strokes: the angle message, and nothing else changes.
    {
        CanalBlock block;
        CanalTest::canalField(block.f, 9, 0, 200, 30, 100);
        block.f.chain({{300, 0}, {330, 0}, {330, 30}, {330, 60}}, 7);
        block.f.build();
        CanalProbe probe;
        block.load(probe);
        ASSERT_TRUE(probe.prepareStrokes());
        const std::set<ArcIdSet> before = strokeSets(probe);
        probe.preProcessStrokes2(10);
        EXPECT_EQ(probe.getDiagnostics(), "预处理_AverageOriAngle is -57.295780.\n");
        EXPECT_EQ(strokeSets(probe), before);
        EXPECT_TRUE(probe.m_strokeAgentPoints.empty());
    }
    HorizontalField field;
    RoadShapeTest::RoadFixture& f = field.block.f;
    // A bent stroke: one arc along the field, two across it.
    TopoArc* along = f.road({{400, 0}, {430, 0}}, 7);
    const std::vector<TopoArc*> across = f.chain({{430, 0}, {430, 30}, {430, 60}}, 7);
    // A straight stroke with a short step across: straighter than the
    // bend ratio, so it stays whole (the main preprocessing would cut it).
    std::vector<TopoArc*> stepped = {f.road({{0, -60}, {100, -60}}, 8), f.road({{100, -60}, {100, -55}}, 8),
                                     f.road({{100, -55}, {200, -55}}, 8)};
    f.build();
    CanalProbe probe;
    field.block.load(probe);
    ASSERT_TRUE(probe.prepareStrokes());
    const std::size_t strokes = probe.m_strokes.size();
    probe.preProcessStrokes2(10);
    // The stepped stroke, among the longest, tilts the mean a little.
    EXPECT_NEAR(probe.m_averageOriAngle, kPreprocessingPi, 0.01);
    ASSERT_EQ(probe.m_strokes.size(), strokes + 1);
    const std::set<ArcIdSet> after = strokeSets(probe);
    EXPECT_EQ(after.count(arcSet(stepped)), 1u);
    // The pieces come last, the aligned one first, with segments between
    // their true nodes.
    EXPECT_EQ(arcSet(probe.m_strokes[strokes - 1]), ArcIdSet{along});
    EXPECT_EQ(arcSet(probe.m_strokes[strokes]), arcSet(across));
    EXPECT_TRUE(sameSegment(probe.m_strokeStartEndSegments[strokes], LineSegment(430, 0, 430, 60)));
    // Segments, agent points and lengths are parallel to m_strokes, so replacing a stroke by
    // pieces has to update all of them together.
    EXPECT_EQ(probe.m_strokeStartEndSegments.size(), probe.m_strokes.size());
    EXPECT_EQ(probe.m_strokeAgentPoints.size(), probe.m_strokes.size());
    ASSERT_EQ(probe.m_strokeLengths.size(), probe.m_strokes.size());
    EXPECT_DOUBLE_EQ(probe.m_strokeLengths[strokes], 60);
}

// A piece is dropped only if it is a single bent arc, short, and not part of a longer line. The
// hook and the long hook have the same shape, with a chord about 0.71 of the length, but measure
// about 57 and 283 against an interValDis of 150.
TEST(CanalPreprocessingTest, ShortBentArcs)
{
    CanalBlock block;
    TopoArc* hook = block.f.road({{0, 0}, {20, 20}, {40, 0}}, 1);
    TopoArc* straight = block.f.road({{0, 50}, {40, 50}}, 2);
    TopoArc* longHook = block.f.road({{0, 100}, {100, 200}, {200, 100}}, 3);
    // The hook of a long line.
    TopoArc* partOfLong = block.f.road({{0, 300}, {20, 320}, {40, 300}}, 4);
    block.f.road({{40, 300}, {240, 300}}, 4);
    block.f.build();
    CanalProbe probe;
    probe.setInterValDis(150);
    block.load(probe);
    ASSERT_TRUE(probe.prepareStrokes());
    ParallelCanalSelect::StrokeList pieces;
    for (TopoArc* arc : {hook, straight, longHook, partOfLong}) {
        ParallelCanalSelect::ArcList piece;
        piece.push_back(arc);
        pieces.push_back(piece);
    }
    // Asked before the removal below, which shifts the remaining pieces down by one and keeps
    // their order.
    EXPECT_TRUE(probe.isShortBendArc(pieces[0]));
    probe.dealShortBendArc(pieces);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0][0], straight);
    EXPECT_EQ(pieces[1][0], longHook);
    EXPECT_EQ(pieces[2][0], partOfLong);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
