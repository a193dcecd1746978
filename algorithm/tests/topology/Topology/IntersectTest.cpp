#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include "topology/TopologyConsistency.h"
#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Envelope;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::Point;

namespace {

typedef std::pair<XYPoint, XYPoint> Ends;

// Runs the arc-arc step over the whole topology, or as a partial run over
// the given arcs that hands back what it split and made.
void intersect(Topology& topology, const std::vector<TopoArc*>& given, bool partial)
{
    if (!partial) {
        topology.dealArcsIntersection();
        return;
    }
    AlgorithmVectorT<TopoArc*> arcs;
    for (TopoArc* arc : given)
        arcs.push_back(arc);
    TopoSerialSet<TopoArc> removed;
    AlgorithmVectorT<TopoArc*> made;
    const std::vector<TopoArc*> before(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
    topology.dealArcsIntersection(arcs, removed, made, true, false);
    // The pieces are the new tail of the list; the split arcs have left it
    // (and so have pieces merged away, which are handed back with them).
    std::size_t splitOld = 0;
    for (TopoArc* arc : removed)
        splitOld += std::count(before.begin(), before.end(), arc);
    EXPECT_EQ(topology.getTopoArcsSize(), before.size() - splitOld + made.size());
    for (TopoArc* arc : made)
        EXPECT_NE(std::find(topology.getTopoArcs().begin(), topology.getTopoArcs().end(), arc),
                  topology.getTopoArcs().end());
    for (TopoArc* arc : removed) {
        EXPECT_EQ(std::find(topology.getTopoArcs().begin(), topology.getTopoArcs().end(), arc),
                  topology.getTopoArcs().end());
        TopoArc* doomed = arc;
        TopoArc::destroyArc(doomed);
    }
}

TopoNode* nodeAt(Topology& topology, double x, double y)
{
    const AlgorithmVectorT<TopoNode*> found = topology.findTopoNode(Point(x, y), 0.0);
    return found.size() == 1 ? found[0] : nullptr;
}

} // namespace

class TopologyIntersectRuns : public ::testing::TestWithParam<bool> {};

TEST_P(TopologyIntersectRuns, CrossingArcsMeetAtOneNewNode)
{
    Topology topology;
    TopoArc* a = addLine(topology, {{0, 0}, {10, 10}});
    TopoArc* b = addLine(topology, {{0, 10}, {10, 0}});
    intersect(topology, {a}, GetParam());
    expectConsistent(topology);
    ASSERT_EQ(topology.getTopoArcsSize(), 4u);
    EXPECT_EQ(topology.getTopoNodesSize(), 5u);
    TopoNode* crossing = nodeAt(topology, 5, 5);
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->getArcSpokeSize(), 4u);
    (void)b;
}

TEST_P(TopologyIntersectRuns, StarOfArcsMeetsAtOneNodeHoldingEverySpoke)
{
    // Lines through (10, 10), none ending there: the node made there takes
    // two spokes from each, more than the room it is first given.
    const double halves[][2] = {{8, 0}, {0, 8}, {8, 8}, {8, -8}, {4, 8}};
    for (unsigned lines = 2; lines <= 5; ++lines) {
        SCOPED_TRACE(lines);
        Topology topology;
        std::vector<TopoArc*> given;
        for (unsigned i = 0; i < lines; ++i) {
            const double dx = halves[i][0];
            const double dy = halves[i][1];
            given.push_back(addLine(topology, {{10 - dx, 10 - dy}, {10 + dx, 10 + dy}}));
        }
        intersect(topology, given, GetParam());
        expectConsistent(topology);
        EXPECT_EQ(topology.getTopoArcsSize(), 2u * lines);
        TopoNode* centre = nodeAt(topology, 10, 10);
        ASSERT_NE(centre, nullptr);
        ASSERT_EQ(centre->getArcSpokeSize(), 2u * lines);
        for (std::size_t i = 0; i < centre->getArcSpokeSize(); ++i) {
            const TopoArc* spoke = centre->getSpoke(i);
            EXPECT_TRUE(spoke->getStartNode() == centre || spoke->getEndNode() == centre);
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_NE(centre->getSpoke(j), spoke);
        }
    }
}

TEST_P(TopologyIntersectRuns, OverlappingArcsSplitAtTheOverlapEnds)
{
    Topology topology;
    TopoArc* a = addLine(topology, {{0, 0}, {10, 0}});
    addLine(topology, {{5, 0}, {15, 0}});
    intersect(topology, {a}, GetParam());
    expectConsistent(topology);
    const std::vector<Ends> expected = {
        {{0, 0}, {5, 0}}, {{5, 0}, {10, 0}}, {{5, 0}, {10, 0}}, {{10, 0}, {15, 0}}};
    EXPECT_EQ(arcEnds(topology), expected);
}

TEST_P(TopologyIntersectRuns, NearMissIsSplitOnlyWithItsProcessBit)
{
    // An arc ending 0.05 short of another, with a fuzzy tolerance of 0.1.
    for (const std::uint64_t processType : {31ull, 30ull}) {
        Topology topology;
        topology.setFuzzyTolerance(0.1);
        topology.setTopoProcessType(processType);
        TopoArc* a = addLine(topology, {{0, 0}, {10, 0}});
        TopoArc* b = addLine(topology, {{5, 0.05}, {5, 10}});
        intersect(topology, {b}, GetParam());
        expectConsistent(topology);
        if (processType & 0x1) {
            // The other arc is split at the foot, which joins the near end's
            // node; the near arc itself is not split at its own end.
            EXPECT_EQ(topology.getTopoArcsSize(), 3u);
            TopoNode* near = b->getStartNode();
            ASSERT_NE(near, nullptr);
            EXPECT_TRUE(samePoint(near->getPoint(), 5, 0.05));
            EXPECT_EQ(near->getArcSpokeSize(), 3u);
        } else {
            EXPECT_EQ(topology.getTopoArcsSize(), 2u);
            EXPECT_EQ(topology.getTopoArc(0), a);
            EXPECT_EQ(topology.getTopoArc(1), b);
        }
    }
}

TEST_P(TopologyIntersectRuns, FanOfThinArcsIsCutWhereACrossingArcMeetsIt)
{
    // Eight long thin arcs from points along the x axis to points close
    // together at x = 100: their boxes all overlap while no two of them
    // meet. The arc crossing the fan near its narrow end cuts every one of
    // them, found from the crossing arc (a partial run over it) or from the
    // fan (a partial run over the fan arcs).
    for (const bool fromFan : {false, true}) {
        Topology topology;
        std::vector<TopoArc*> fan;
        for (int i = 0; i < 8; ++i)
            fan.push_back(addLine(topology, {{10.0 * i, 0}, {100, 1 - 0.001 * i}}));
        TopoArc* crossing = addLine(topology, {{95, -1}, {95, 2}});
        intersect(topology, fromFan ? fan : std::vector<TopoArc*>{crossing}, GetParam());
        expectConsistent(topology);
        EXPECT_EQ(topology.getTopoArcsSize(), 8u * 2 + 9);
        for (int i = 0; i < 8; ++i) {
            const double y = (95 - 10.0 * i) / (100 - 10.0 * i) * (1 - 0.001 * i);
            const AlgorithmVectorT<TopoNode*> cut = topology.findTopoNode(Point(95, y), 1e-9);
            ASSERT_EQ(cut.size(), 1u) << "fan arc " << i;
            EXPECT_EQ(cut[0]->getArcSpokeSize(), 4u) << "fan arc " << i;
        }
    }
}

TEST_P(TopologyIntersectRuns, EveryArcCrossingManyTestedArcsIsFoundOnce)
{
    // 200 upright arcs (the tested ones of a partial run) crossed by 600
    // short level arcs, each at two points: the searches from the upright
    // arcs find every level arc again and again, more of them than any
    // small table of latest finds holds. Each level arc must be loaded
    // once: a lost one stays whole, a doubled one is split twice.
    Topology topology;
    std::vector<TopoArc*> upright;
    for (int i = 0; i < 200; ++i)
        upright.push_back(addLine(topology, {{i + 0.5, 0}, {i + 0.5, 10}}));
    for (int j = 0; j < 600; ++j) {
        const double x = (j % 198) + 0.1;
        const double y = 1 + 0.01 * j;
        addLine(topology, {{x, y}, {x + 2, y}});
    }
    intersect(topology, upright, GetParam());
    expectConsistent(topology);
    EXPECT_EQ(topology.getTopoArcsSize(), 800u + 2 * 1200);
    std::size_t crossings = 0;
    for (TopoNode* node : topology.getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() == 4)
            ++crossings;
    EXPECT_EQ(crossings, 1200u);
}

TEST_P(TopologyIntersectRuns, LevelArcIsCutAtEveryUprightItsSegmentMeets)
{
    // One level segment, made first (so its key is the smallest and it
    // tests every pair), crossed by a row of uprights made right to left:
    // its candidates come from the search out of key order, a few of them
    // or more than a short list holds. Every crossing must be found once,
    // whichever way the candidates are sorted.
    for (const int uprights : {2, 12, 13, 30, 40}) {
        SCOPED_TRACE(uprights);
        Topology topology;
        TopoArc* level = addLine(topology, {{0, 5}, {uprights + 1.0, 5}});
        for (int i = uprights; i >= 1; --i)
            addLine(topology, {{double(i), 0}, {double(i), 10}});
        intersect(topology, {level}, GetParam());
        expectConsistent(topology);
        EXPECT_EQ(topology.getTopoArcsSize(), std::size_t(3 * uprights + 1));
        // The crossings are worked out in a scaled frame: within rounding
        // of the uprights' x.
        for (int i = 1; i <= uprights; ++i) {
            const AlgorithmVectorT<TopoNode*> cut = topology.findTopoNode(Point(i, 5), 1e-9);
            ASSERT_EQ(cut.size(), 1u) << "upright " << i;
            EXPECT_EQ(cut[0]->getArcSpokeSize(), 4u) << "upright " << i;
        }
    }
}

TEST_P(TopologyIntersectRuns, CrossedArcsAreCutByEarlierLaterAndTestedArcs)
{
    // Ten crosses of two straight arcs (the tested ones of a partial run),
    // of one segment or of two, over twenty level arcs, half made before
    // them and half after: each arc of a cross meets its twin (a tested
    // pair, whose keys run either way) and every level arc (keys smaller
    // and larger than its own). A pair dropped from either side's list
    // stays whole.
    for (const bool bent : {false, true}) {
        SCOPED_TRACE(bent ? "two segments" : "one segment");
        Topology topology;
        std::vector<TopoArc*> tested;
        auto level = [&topology](int j) { addLine(topology, {{-1, 0.5 + 1.5 * j}, {21, 0.5 + 1.5 * j}}); };
        // From (x0, 0) to (x1, 30), through the point of the line at y = 7.5.
        auto upright = [&](double x0, double x1) {
            const double x = x0 + (x1 - x0) / 4;
            tested.push_back(bent ? addLine(topology, {{x0, 0}, {x, 7.5}, {x1, 30}})
                                  : addLine(topology, {{x0, 0}, {x1, 30}}));
        };
        for (int j = 0; j < 10; ++j)
            level(2 * j);
        for (int i = 0; i < 10; ++i) {
            upright(2.0 * i, 2.0 * i + 1);
            upright(2.0 * i + 1, 2.0 * i);
        }
        for (int j = 0; j < 10; ++j)
            level(2 * j + 1);
        intersect(topology, tested, GetParam());
        expectConsistent(topology);
        EXPECT_EQ(topology.getTopoArcsSize(), 20u * 22 + 20u * 21);
        std::size_t crossings = 0;
        for (TopoNode* node : topology.getTopoNodes())
            if (node != nullptr && node->getArcSpokeSize() == 4)
                ++crossings;
        EXPECT_EQ(crossings, 20u * 20 + 10);
    }
}

TEST_P(TopologyIntersectRuns, ArcsMeetingWithinFloatRoundingSplitThere)
{
    // Coordinates near a million that no float holds (floats there lie a
    // sixteenth apart), the segment boxes touching exactly or overlapping
    // by a unit in the last place of a double: an arc ending on another's
    // segment, or running past it by that unit, splits it at its end.
    struct Case {
        double x;
        double y;
        // Whether the crossed arc runs along x (else along y, the roles of
        // the coordinates swapped).
        bool alongX;
        // How many units in the last place the other arc runs past it.
        int beyond;
    };
    for (const Case c : {Case{1e6 + 0.01, 1e6 + 0.01, true, 0}, Case{1e6 + 0.01, 1e6 + 0.01, false, 0},
                         Case{-1e6 - 0.01, -1e6 - 0.03, true, 0}, Case{-1e6 - 0.01, 1e6 - 0.03, false, 0},
                         Case{1e6 + 0.01, 1e6 + 0.01, true, 1}, Case{-1e6 - 0.01, -1e6 - 0.03, false, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.alongX << " " << c.beyond);
        auto xy = [&](double along, double across) {
            return c.alongX ? XYPoint{along, across} : XYPoint{across, along};
        };
        const double end = c.y - c.beyond * (c.y - std::nextafter(c.y, -1e300));
        Topology topology;
        addLine(topology, {xy(c.x, c.y), xy(c.x + 10, c.y)});
        TopoArc* other = addLine(topology, {xy(c.x + 5, end), xy(c.x + 5, c.y + 10)});
        intersect(topology, {other}, GetParam());
        expectConsistent(topology);
        EXPECT_EQ(topology.getTopoArcsSize(), 3u);
        const XYPoint meeting = xy(c.x + 5, end);
        TopoNode* node = nodeAt(topology, meeting.first, meeting.second);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getArcSpokeSize(), 3u);
    }
}

namespace {

// Every arc's vertices, each arc read from its lesser end, in order.
std::vector<std::vector<XY> > arcLines(Topology& topology)
{
    std::vector<std::vector<XY> > lines;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        std::vector<XY> line;
        for (std::size_t k = 0; k < arc->getPointsCount(); ++k)
            line.emplace_back(arc->getPoint(k).getX(), arc->getPoint(k).getY());
        if (line.back() < line.front())
            std::reverse(line.begin(), line.end());
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

// Segments split at their own vertices only (a touch, a twin), inside only,
// at both (several points on one segment, read nearest first), and by
// overlaps running from inside a segment to its vertex: the first arc is
// the tested one of a partial run, and every arc must come out cut exactly
// at those points, as the pieces' vertices show.
TEST_P(TopologyIntersectRuns, SegmentsSplitAtTheirVerticesAndInsideGiveTheirPieces)
{
    typedef std::vector<std::vector<XY> > Lines;
    struct Case {
        const char* name;
        Lines given;
        Lines pieces;
    };
    const std::vector<Case> cases = {
        {"a touch at a vertex and a reversed twin segment",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10, 0}, {20, 0}}, {{10, 10}, {10, 0}}},
         {{{0, 0}, {10, 0}}, {{0, 10}, {10, 10}}, {{10, 0}, {10, 10}}, {{10, 0}, {10, 10}}, {{10, 0}, {20, 0}}}},
        {"two crossings inside a segment and a touch at its end vertex",
         {{{0, 0}, {10, 0}, {10, 5}}, {{6, -1}, {6, 1}}, {{2, -1}, {2, 1}}, {{10, 0}, {13, -3}}},
         {{{0, 0}, {2, 0}},
          {{2, -1}, {2, 0}},
          {{2, 0}, {2, 1}},
          {{2, 0}, {6, 0}},
          {{6, -1}, {6, 0}},
          {{6, 0}, {6, 1}},
          {{6, 0}, {10, 0}},
          {{10, 0}, {10, 5}},
          {{10, 0}, {13, -3}}}},
        {"a crossing at the start vertex of a segment and one inside it",
         {{{0, 0}, {4, 0}, {10, 0}, {12, 2}}, {{4, -2}, {4, 2}}, {{8, -1}, {8, 1}}},
         {{{0, 0}, {4, 0}},
          {{4, -2}, {4, 0}},
          {{4, 0}, {4, 2}},
          {{4, 0}, {8, 0}},
          {{8, -1}, {8, 0}},
          {{8, 0}, {8, 1}},
          {{8, 0}, {10, 0}, {12, 2}}}},
        {"an overlap from inside a segment to its end vertex, a crossing beyond",
         {{{0, 0}, {10, 0}, {10, 10}}, {{4, 0}, {10, 0}, {10, -5}}, {{8, 6}, {12, 6}}},
         {{{0, 0}, {4, 0}},
          {{4, 0}, {10, 0}},
          {{4, 0}, {10, 0}},
          {{8, 6}, {10, 6}},
          {{10, -5}, {10, 0}},
          {{10, 0}, {10, 6}},
          {{10, 6}, {10, 10}},
          {{10, 6}, {12, 6}}}},
        {"an overlap inside a segment, its ends both inside",
         {{{0, 0}, {10, 0}, {10, 10}}, {{-2, 2}, {3, 0}, {6, 0}, {6, 3}}},
         {{{-2, 2}, {3, 0}}, {{0, 0}, {3, 0}}, {{3, 0}, {6, 0}}, {{3, 0}, {6, 0}}, {{6, 0}, {6, 3}}, {{6, 0}, {10, 0}, {10, 10}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        std::vector<TopoArc*> arcs;
        for (const std::vector<XY>& given : c.given) {
            GeoVectorT<Point> pts;
            for (const XY& p : given)
                pts.push_back(Point(p.first, p.second));
            arcs.push_back(topology.addLineString(GeometryFactory::createLineString(pts), true, -1, -1, 0, -1));
        }
        intersect(topology, {arcs.front()}, GetParam());
        expectConsistent(topology);
        EXPECT_EQ(arcLines(topology), c.pieces);
    }
}

// A vertex at x = -0.0 is met by an arc starting at x = +0.0: the two are
// one point, and the split is where the other arc meets it, with the other
// arc's zero (the pieces on either side end there), as the crossing that the
// pair test records is that arc's end.
TEST_P(TopologyIntersectRuns, VertexOfNegativeZeroIsSplitWhereTheOtherArcMeetsIt)
{
    Topology topology;
    TopoArc* a = addLine(topology, {{-5, 0}, {-0.0, 0}, {5, 0}});
    addLine(topology, {{0.0, 0}, {0, 5}});
    intersect(topology, {a}, GetParam());
    expectConsistent(topology);
    const std::vector<std::vector<XY> > expected = {{{-5, 0}, {0, 0}}, {{0, 0}, {0, 5}}, {{0, 0}, {5, 0}}};
    ASSERT_EQ(arcLines(topology), expected);
    for (const TopoArc* arc : topology.getTopoArcs()) {
        for (const Point& end : {arc->getStartPoint(), arc->getEndPoint()}) {
            if (end.getX() == 0 && end.getY() == 0) {
                EXPECT_FALSE(std::signbit(end.getX()));
            }
        }
    }
}

// Arcs that meet the tested one only at their own ends stay whole; an arc
// whose own end lies on another arc, at a vertex or inside a segment, or
// that meets another at its own end and crosses it further on, is split
// there, with or without a near-miss tolerance.
TEST_P(TopologyIntersectRuns, ArcsMeetingAtTheirOwnEndsStayWholeAndOthersSplit)
{
    struct Case {
        const char* name;
        std::initializer_list<XY> other;
        std::initializer_list<XY> tested;
        std::vector<Ends> expected;
    };
    const Case cases[] = {
        {"end to end", {{0, 0}, {10, 0}}, {{10, 0}, {11, 5}, {10, 10}}, {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}},
        {"ring at its first vertex",
         {{0, 0}, {10, 0}, {10, 10}, {0, 0}},
         {{0, 0}, {-5, 2}, {-5, 5}},
         {{{-5, 5}, {0, 0}}, {{0, 0}, {0, 0}}}},
        {"ring at its last segment's end",
         {{0, 0}, {10, 0}, {10, 10}, {0, 0}},
         {{-5, 5}, {-5, 2}, {0, 0}},
         {{{-5, 5}, {0, 0}}, {{0, 0}, {0, 0}}}},
        {"end to end, then across",
         {{0, 0}, {10, 0}},
         {{10, 0}, {5, 5}, {5, -5}},
         {{{0, 0}, {5, 0}}, {{5, -5}, {5, 0}}, {{5, 0}, {10, 0}}, {{5, 0}, {10, 0}}}},
        {"end at an inner vertex",
         {{0, 0}, {5, 0}, {10, 0}},
         {{5, 0}, {6, 3}, {5, 5}},
         {{{0, 0}, {5, 0}}, {{5, 0}, {5, 5}}, {{5, 0}, {10, 0}}}},
        {"inner vertex at an end",
         {{5, 0}, {5, -5}},
         {{0, 0}, {5, 0}, {10, 0}},
         {{{0, 0}, {5, 0}}, {{5, -5}, {5, 0}}, {{5, 0}, {10, 0}}}},
        {"end inside a segment",
         {{0, 0}, {10, 0}},
         {{5, 0}, {6, 3}, {5, 5}},
         {{{0, 0}, {5, 0}}, {{5, 0}, {5, 5}}, {{5, 0}, {10, 0}}}},
    };
    for (const Case& c : cases) {
        for (const double tolerance : {0.0, 0.1}) {
            SCOPED_TRACE(std::string(c.name) + (tolerance != 0.0 ? ", near miss" : ""));
            Topology topology;
            topology.setFuzzyTolerance(tolerance);
            addLine(topology, c.other);
            TopoArc* tested = addLine(topology, c.tested);
            intersect(topology, {tested}, GetParam());
            expectConsistent(topology);
            EXPECT_EQ(arcEnds(topology), c.expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FullAndPartial, TopologyIntersectRuns, ::testing::Values(false, true));

TEST(TopologyIntersect, ArcsMeetingAtAnEndOrApartStayWhole)
{
    Topology topology;
    TopoArc* a = addLine(topology, {{0, 0}, {10, 0}});
    TopoArc* b = addLine(topology, {{10, 0}, {10, 10}});
    TopoArc* c = addLine(topology, {{20, 0}, {30, 0}, {30, 10}, {20, 0}});
    topology.dealArcSelfIntersection();
    topology.dealArcsIntersection();
    expectConsistent(topology);
    ASSERT_EQ(topology.getTopoArcsSize(), 3u);
    EXPECT_EQ(topology.getTopoArc(0), a);
    EXPECT_EQ(topology.getTopoArc(1), b);
    EXPECT_EQ(topology.getTopoArc(2), c);
}

// A full run leaves out arcs far from every other arc (arcs of many
// segments: the search for them runs then). Arcs whose boxes only touch, or
// stay apart by less than the near-miss tolerance, are not far: the ring
// whose vertex lies on (or near) the square's edge splits it, and the ring
// far off stays whole.
TEST(TopologyIntersect, FullRunSplitsArcsOfManySegmentsThatTouchOrNearlyMeet)
{
    struct Case {
        double gap;
        double tolerance;
    };
    for (const Case c : {Case{0.0, 0.0}, Case{0.05, 0.1}}) {
        SCOPED_TRACE(c.gap);
        Topology topology;
        topology.setFuzzyTolerance(c.tolerance);
        addLine(topology, {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}, {0, 0}});
        const double x = 4 + c.gap;
        addLine(topology, {{x, 1}, {x + 2, 0}, {x + 4, 1}, {x + 4, 3}, {x + 2, 3}, {x, 1}});
        TopoArc* far = addLine(topology, {{20, 0}, {22, 0}, {24, 0}, {24, 2}, {24, 4}, {22, 4}, {20, 4}, {20, 0}});
        topology.dealArcsIntersection();
        expectConsistent(topology);
        ASSERT_EQ(topology.getTopoArcsSize(), 4u);
        EXPECT_NE(std::find(topology.getTopoArcs().begin(), topology.getTopoArcs().end(), far),
                  topology.getTopoArcs().end());
        EXPECT_EQ(far->getPointsCount(), 8u);
        // The ring's node holds the ring and both pieces of the square.
        TopoNode* touch = nodeAt(topology, x, 1);
        ASSERT_NE(touch, nullptr);
        EXPECT_EQ(touch->getArcSpokeSize(), 3u);
    }
}

TEST(TopologyIntersect, ArcTouchingAVertexIsSplitExactlyThere)
{
    // Coordinates that the scaled frame of the segment test does not carry
    // back exactly: the arc must still be split at the vertex itself, not
    // beside it.
    const double vx = 8.5544515043592453;
    const double vy = -1.4498915263563425;
    for (const bool partial : {false, true}) {
        Topology topology;
        TopoArc* a = addLine(topology, {{-0.73510272982716560, 8.0301699161529541}, {vx, vy}, {21.87161, 0.93857}});
        TopoArc* b = addLine(topology, {{vx, vy}, {9.9786243, 9.5835372}});
        intersect(topology, {b}, partial);
        expectConsistent(topology);
        EXPECT_EQ(topology.getTopoArcsSize(), 3u);
        EXPECT_EQ(topology.getTopoNodesSize(), 4u);
        TopoNode* vertex = nodeAt(topology, vx, vy);
        ASSERT_NE(vertex, nullptr);
        EXPECT_EQ(vertex->getArcSpokeSize(), 3u);
        (void)a;
    }
}

TEST(TopologyIntersect, EndOnAnotherArcIsThatArcsNodeWhateverTheEpsilon)
{
    // An arc ending on the inside of another's segment: exactly on it (the
    // first four), or a rounding error beside it, as a rotation leaves a
    // vertex meant to lie on the edge (the others). Without an intersection
    // epsilon to snap the parameters, the parametric intersection of these
    // pairs lands a unit in the last place beside the end point, or misses
    // the segment; neither must split the other arc beside the end point or
    // leave it whole.
    struct Case {
        Ends stem;
        Ends bar;
        bool stemFirst;
    };
    const Case cases[] = {
        {{{5, 35}, {5, 10}}, {{0, 10}, {15, 10}}, true},
        {{{5, 20}, {5, 10}}, {{0, 10}, {7, 10}}, false},
        {{{28130, 35}, {28130, 10}}, {{28125, 10}, {28140, 10}}, true},
        {{{28130, 35}, {28130, 10}}, {{28140, 10}, {28125, 10}}, false},
        {{{7.7342236534565654, 26.195071759365597}, {10.910838868490327, 1.3977106946148552}},
         {{0, 0}, {14.878416638850446, 1.9059691290202569}},
         false},
        {{{699.79906811273634, 6815.1785548905536}, {702.97568332777007, 6790.3811938258032}},
         {{700, 6789.9999999999991}, {714.87841663885047, 6791.9059691290195}},
         true},
        {{{699.79906811273634, 6815.1785548905536}, {702.97568332777007, 6790.3811938258032}},
         {{700, 6789.9999999999991}, {714.87841663885047, 6791.9059691290195}},
         false},
        {{{535999.79906811274, 5199225.1785548907}, {536002.97568332776, 5199200.381193826}},
         {{536000, 5199200}, {536014.87841663882, 5199201.9059691289}},
         true},
    };
    for (const Case& c : cases) {
        for (const double epsilon : {0.0, 1e-10}) {
            for (const bool partial : {false, true}) {
                SCOPED_TRACE(testing::Message() << "stem to (" << c.stem.second.first << ", " << c.stem.second.second
                                                << "), epsilon " << epsilon << (partial ? ", partial" : ""));
                Topology topology;
                topology.setIntersectionEpsilon(epsilon);
                const Ends& firstEnds = c.stemFirst ? c.stem : c.bar;
                const Ends& secondEnds = c.stemFirst ? c.bar : c.stem;
                TopoArc* first = addLine(topology, {firstEnds.first, firstEnds.second});
                addLine(topology, {secondEnds.first, secondEnds.second});
                intersect(topology, {first}, partial);
                expectConsistent(topology);
                EXPECT_EQ(topology.getTopoArcsSize(), 3u);
                EXPECT_EQ(topology.getTopoNodesSize(), 4u);
                TopoNode* touch = nodeAt(topology, c.stem.second.first, c.stem.second.second);
                ASSERT_NE(touch, nullptr);
                EXPECT_EQ(touch->getArcSpokeSize(), 3u);
            }
        }
    }
}

TEST(TopologyIntersect, SelfCrossingLineGivesThreeArcs)
{
    Topology topology;
    addLine(topology, {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, -5}}, 4, 2);
    topology.dealArcSelfIntersection();
    expectConsistent(topology);
    const std::vector<Ends> expected = {{{0, 0}, {5, 0}}, {{5, -5}, {5, 0}}, {{5, 0}, {5, 0}}};
    EXPECT_EQ(arcEnds(topology), expected);
    TopoNode* crossing = nodeAt(topology, 5, 0);
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->getArcSpokeSize(), 3u);
    for (const TopoArc* arc : topology.getTopoArcs()) {
        EXPECT_EQ(arc->getID(), 4);
        EXPECT_EQ(arc->getLayerID(), 2);
    }
}

namespace {

// A zigzag of the given number of segments between y = 0 and y = 2, then
// one segment back along y = 1 across all of them: every tooth is crossed
// at (i + 0.5, 1), and each crossing is met twice along the line (2 x teeth
// cuts, 2 x teeth + 1 arcs). The last crossing closes a loop round the
// line's far corners: an arc with both ends there, one spoke.
void expectZigzagCrossings(int teeth)
{
    GeoVectorT<Point> points;
    for (int i = 0; i <= teeth; ++i)
        points.push_back(Point(i, 2 * (i % 2)));
    points.push_back(Point(teeth + 1, 1));
    points.push_back(Point(-1, 1));
    Topology topology;
    topology.addLineString(GeometryFactory::createLineString(std::move(points)), true, 3, 1, 0, -1);
    topology.dealArcSelfIntersection();
    expectConsistent(topology);
    EXPECT_EQ(topology.getTopoArcsSize(), static_cast<std::size_t>(2 * teeth + 1));
    for (int i = 0; i < teeth; ++i) {
        TopoNode* crossing = nodeAt(topology, i + 0.5, 1);
        ASSERT_NE(crossing, nullptr) << i;
        EXPECT_EQ(crossing->getArcSpokeSize(), i + 1 < teeth ? 4u : 3u) << i;
    }
}

} // namespace

// Forty teeth: every tooth is crossed by a segment far from it along the
// line (in another group of the line's index).
TEST(TopologyIntersect, SelfCrossingsOfALongLineAreFoundAcrossItsLength)
{
    expectZigzagCrossings(40);
}

// As many teeth as bring the line's segment count round one leaf group of
// the segment index (16), where the pass moves from a pair loop over the
// segments to the index's searches: every crossing is found either way.
TEST(TopologyIntersect, SelfCrossingsAreFoundOnEitherSideOfOneLeafGroup)
{
    for (int teeth : {3, 13, 14, 15, 16}) {
        SCOPED_TRACE(teeth);
        expectZigzagCrossings(teeth);
    }
}

TEST(TopologyIntersect, SelfIntersectionOfAListHandsBackWhatItReplaced)
{
    Topology topology;
    TopoArc* loop = addLine(topology, {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, -5}});
    TopoArc* other = addLine(topology, {{20, 0}, {30, 0}});
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(loop);
    arcs.push_back(loop); // listed twice: split once
    AlgorithmVectorT<TopoArc*> pieces, replaced, invalid;
    topology.dealArcSelfIntersection(arcs, pieces, replaced, invalid, false);
    expectConsistent(topology);
    EXPECT_EQ(pieces.size(), 3u);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0], loop);
    EXPECT_TRUE(invalid.empty());
    EXPECT_EQ(topology.getTopoArcsSize(), 4u);
    EXPECT_EQ(topology.getTopoArc(0), other);
    TopoArc::destroyArc(loop);
}

TEST(TopologyIntersect, ArcsBesideASplitKeepTheirPlacesInTheList)
{
    // A line that runs back over itself is cut where a crossing arc meets
    // it; the pieces that fold onto each other leave the list, and the arcs
    // listed around the split arcs keep their order.
    Topology topology;
    TopoArc* first = addLine(topology, {{20, 0}, {30, 0}});
    addLine(topology, {{0, 0}, {10, 0}, {10, 1e-12}, {4, 0}});
    TopoArc* middle = addLine(topology, {{20, 10}, {30, 10}});
    addLine(topology, {{7, -5}, {7, 5}});
    TopoArc* last = addLine(topology, {{40, 0}, {50, 0}});
    topology.dealArcsIntersection();
    expectConsistent(topology);
    const AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
    const auto at = [&](const TopoArc* arc) { return std::find(arcs.begin(), arcs.end(), arc) - arcs.begin(); };
    EXPECT_EQ(at(first), 0);
    EXPECT_LT(at(first), at(middle));
    EXPECT_LT(at(middle), at(last));
    EXPECT_LT(at(last), static_cast<std::ptrdiff_t>(arcs.size()));
}

TEST(TopologyIntersect, IntersectArcInfoLimitsThePartners)
{
    Topology topology;
    addLine(topology, {{0, 5}, {10, 5}}, 5, 1);
    addLine(topology, {{2, 0}, {2, 10}}, 7, 1);
    TopoArc* untouched = addLine(topology, {{8, 0}, {8, 10}}, 8, 1);
    topology.addIntersectArcInfo(5, 1, 7, 1);
    topology.dealArcsIntersection();
    expectConsistent(topology);
    EXPECT_EQ(topology.getTopoArcsSize(), 5u);
    EXPECT_NE(std::find(topology.getTopoArcs().begin(), topology.getTopoArcs().end(), untouched),
              topology.getTopoArcs().end());
    EXPECT_EQ(nodeAt(topology, 8, 5), nullptr);
    ASSERT_NE(nodeAt(topology, 2, 5), nullptr);

    topology.clearIntersectArcInfos();
    topology.dealArcsIntersection();
    EXPECT_EQ(topology.getTopoArcsSize(), 7u);
}

TEST(TopologyIntersect, SplitCheckDuplicateKeepsOneOfTheCoincidingPieces)
{
    for (const bool partial : {false, true}) {
        Topology topology;
        topology.setSplitArcCheckDuplicate(true);
        TopoArc* a = addLine(topology, {{0, 0}, {10, 0}}, 1, 1);
        addLine(topology, {{5, 0}, {15, 0}}, 2, 1);
        intersect(topology, {a}, partial);
        expectConsistent(topology);
        const std::vector<Ends> expected = {{{0, 0}, {5, 0}}, {{5, 0}, {10, 0}}, {{10, 0}, {15, 0}}};
        EXPECT_EQ(arcEnds(topology), expected);
        for (const TopoArc* arc : topology.getTopoArcs()) {
            if (arc->getStartPoint().getX() + arc->getEndPoint().getX() != 15.0)
                continue;
            // The piece of the first arc survives and answers for both.
            EXPECT_EQ(arc->getID(), 1);
            ASSERT_EQ(arc->getCommonFIDs().size(), 2u);
            EXPECT_EQ(arc->getCommonFIDs()[0], 1);
            EXPECT_EQ(arc->getCommonFIDs()[1], 2);
        }
    }
}

TEST(TopologyIntersect, SplitEdgeOfABuiltFaceIsReplacedInTheFace)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
    NetPolygon* face = topology.getNetPolygon(0);
    TopoArc* spur = addLine(topology, {{5, -5}, {5, 5}});
    intersect(topology, {spur}, true);
    expectConsistent(topology);
    // The bottom edge is now two pieces, both bounding the face.
    EXPECT_EQ(face->getArcsSize(), 5u);
    TopoNode* foot = nodeAt(topology, 5, 0);
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(foot->getArcSpokeSize(), 4u);
}

TEST(TopologyIntersect, InsertingArcsOneByOneMatchesOneFullRun)
{
    // Random segments on an integer grid: the partial runs, each over one
    // newly added arc, must cut the same arcs as one run over all of them.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> coordinate(0, 100);
    std::vector<std::vector<XY> > lines;
    for (int i = 0; i < 40; ++i) {
        std::vector<XY> line;
        for (int k = 0; k < 3; ++k)
            line.emplace_back(coordinate(random), coordinate(random));
        lines.push_back(line);
    }
    auto add = [](Topology& topology, const std::vector<XY>& xy) {
        Vel::Geometries::GeoVectorT<Point> pts;
        for (const XY& p : xy)
            pts.push_back(Point(p.first, p.second));
        return topology.addLineString(Vel::Geometries::GeometryFactory::createLineString(pts), true, -1, -1, 0,
                                      -1);
    };

    Topology whole;
    for (const auto& line : lines)
        add(whole, line);
    whole.dealArcSelfIntersection();
    whole.dealArcsIntersection();
    expectConsistent(whole);

    Topology stepwise;
    for (const auto& line : lines) {
        TopoArc* arc = add(stepwise, line);
        if (arc == nullptr)
            continue;
        AlgorithmVectorT<TopoArc*> given, pieces, replaced, invalid;
        given.push_back(arc);
        stepwise.dealArcSelfIntersection(given, pieces, replaced, invalid, false);
        AlgorithmVectorT<TopoArc*> current;
        if (replaced.empty() && invalid.empty())
            current.push_back(arc);
        for (TopoArc* piece : pieces)
            if (std::find(invalid.begin(), invalid.end(), piece) == invalid.end())
                current.push_back(piece);
        for (TopoArc* gone : replaced)
            TopoArc::destroyArc(gone);
        for (TopoArc* gone : invalid)
            TopoArc::destroyArc(gone);
        TopoSerialSet<TopoArc> removed;
        AlgorithmVectorT<TopoArc*> made;
        stepwise.dealArcsIntersection(current, removed, made, true, true);
    }
    expectConsistent(stepwise);
    EXPECT_GT(whole.getTopoArcsSize(), 3 * lines.size());
    EXPECT_EQ(stepwise.getTopoArcsSize(), whole.getTopoArcsSize());
    EXPECT_EQ(stepwise.getTopoNodesSize(), whole.getTopoNodesSize());
}

// A line that crosses itself just after a corner closes a small loop: the
// loop's piece starts and ends at the crossing's node, and the split drops
// it when its points lie within the fuzzy tolerance of that node (a piece of
// four points), keeping it otherwise. The pieces that run between two
// nodes stay in either case.
TEST(TopologyIntersect, SelfCrossingLoopLeavesOnlyWithinTheFuzzyTolerance)
{
    struct Case {
        double tolerance;
        std::vector<Ends> expected;
    };
    const Ends head = {{0, 0}, {9.9, 0}};
    const Ends tail = {{9.8, -5}, {9.9, 0}};
    const Ends loop = {{9.9, 0}, {9.9, 0}};
    const Case cases[] = {{0.0, {head, tail, loop}}, {0.1, {head, tail, loop}}, {0.3, {head, tail}}};
    for (const Case& c : cases) {
        Topology topology;
        TopologyParameters parameters = topology.getParameters();
        parameters.fuzzyTolerance = c.tolerance;
        // No near misses: the tolerance decides only which loop is too small.
        parameters.processType &= ~kSwitchSelfNearMiss;
        topology.setParameters(parameters);
        addLine(topology, {{0, 0}, {10, 0}, {10, 0.2}, {9.8, -0.2}, {9.8, -5}});
        topology.dealArcSelfIntersection();
        expectConsistent(topology);
        EXPECT_EQ(arcEnds(topology), c.expected) << "tolerance " << c.tolerance;
    }
}

// A line of three vertices has one pair of segments, and adjacent: it is
// split only where it turns back onto itself, exactly or, with the near-miss
// switch, within the tolerance. A line that folds back exactly runs one
// stretch twice and becomes two arcs over it (the duplicate step keeps
// one), with or without a tolerance. Each line is taken alone and beside a
// longer line that the same step splits (its crossing is the longer line's
// own), through the whole topology's step and through a list of the line
// and its neighbour, as an edit hands over its new line.
TEST(TopologyIntersect, LineOfThreeVerticesIsSplitOnlyWhereItFoldsBack)
{
    struct Case {
        const char* name;
        std::initializer_list<XY> line;
        double tolerance;
        std::uint64_t processType;
        std::vector<Ends> expected;
    };
    const std::vector<Ends> foldedAtOne = {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{1, 0}, {2, 0}}};
    const Case cases[] = {
        {"bent", {{0, 0}, {1, 1}, {2, 0}}, 0.0, kSwitchesAll, {{{0, 0}, {2, 0}}}},
        {"bent, tolerance", {{0, 0}, {1, 1}, {2, 0}}, 0.1, kSwitchesAll, {{{0, 0}, {2, 0}}}},
        {"sharply bent", {{0, 0}, {2, 0}, {1, 0.05}}, 0.0, kSwitchesAll, {{{0, 0}, {1, 0.05}}}},
        {"straight on", {{0, 0}, {1, 0}, {2, 0}}, 0.0, kSwitchesAll, {{{0, 0}, {2, 0}}}},
        {"folded back", {{0, 0}, {2, 0}, {1, 0}}, 0.0, kSwitchesAll, foldedAtOne},
        {"folded back, no near miss", {{0, 0}, {2, 0}, {1, 0}}, 0.1, kSwitchesAll & ~kSwitchSelfNearMiss,
         foldedAtOne},
        {"folded back, near miss", {{0, 0}, {2, 0}, {1, 0}}, 0.1, kSwitchesAll, foldedAtOne},
        {"folded back past its start",
         {{0, 0}, {2, 0}, {-1, 0}},
         0.0,
         kSwitchesAll,
         {{{-1, 0}, {0, 0}}, {{0, 0}, {2, 0}}, {{0, 0}, {2, 0}}}},
        {"folded back slanted", {{0, 0}, {4, 2}, {2, 1}}, 0.0, kSwitchesAll,
         {{{0, 0}, {2, 1}}, {{2, 1}, {4, 2}}, {{2, 1}, {4, 2}}}},
        {"folded back nearly, near miss",
         {{0, 0}, {2, 0}, {1, 0.05}},
         0.1,
         kSwitchesAll,
         {{{0, 0}, {1, 0.05}}, {{1, 0.05}, {2, 0}}, {{1, 0.05}, {2, 0}}}},
    };
    for (const Case& c : cases) {
        for (const bool whole : {true, false}) {
            for (const bool beside : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (whole ? ", whole" : ", list") + (beside ? ", beside" : ""));
                Topology topology;
                topology.setFuzzyTolerance(c.tolerance);
                topology.setTopoProcessType(c.processType);
                AlgorithmVectorT<TopoArc*> arcs;
                arcs.push_back(addLine(topology, c.line));
                if (beside)
                    arcs.push_back(addLine(topology, {{0, 10}, {10, 10}, {10, 20}, {5, 20}, {5, 5}}));
                if (whole) {
                    topology.dealArcSelfIntersection();
                } else {
                    AlgorithmVectorT<TopoArc*> pieces, replaced, invalid;
                    topology.dealArcSelfIntersection(arcs, pieces, replaced, invalid, true);
                }
                expectConsistent(topology);
                std::vector<Ends> ends = arcEnds(topology);
                if (beside) {
                    const std::vector<Ends> crossed = {{{0, 10}, {5, 10}}, {{5, 5}, {5, 10}}, {{5, 10}, {5, 10}}};
                    for (const Ends& e : crossed) {
                        const auto at = std::find(ends.begin(), ends.end(), e);
                        ASSERT_NE(at, ends.end());
                        ends.erase(at);
                    }
                }
                EXPECT_EQ(ends, c.expected);
            }
        }
    }
}

// A line that turns back exactly onto itself runs part of its way twice.
// A full build leaves arcs that cover each stretch once: their lengths add
// up to the length of what the line covers, and every arc's vertices are
// distinct (no arc runs back over itself). With the fold at a line's end,
// past its start, in the middle of a longer line or where a ring closes,
// with and without other segments meeting it.
TEST(TopologyIntersect, FullBuildOfALineFoldingBackCoversEachStretchOnce)
{
    struct Case {
        const char* name;
        std::initializer_list<XY> line;
        double covered;
        std::size_t arcs;
    };
    const Case cases[] = {
        {"three vertices", {{0, 0}, {2, 0}, {1, 0}}, 2.0, 1},
        {"three vertices, past its start", {{0, 0}, {2, 0}, {-1, 0}}, 3.0, 1},
        {"there and back", {{0, 0}, {2, 0}, {0, 0}}, 2.0, 1},
        {"ring folding back where it closes", {{0, 0}, {2, 0}, {3, 3}, {4, 0}, {0, 0}}, 4.0 + 2.0 * std::sqrt(10.0), 2},
        {"four vertices, past its start", {{0, 0}, {2, 0}, {-1, 0}, {-1, 5}}, 8.0, 1},
        {"four vertices, onto its middle", {{0, 0}, {2, 0}, {1, 0}, {1, 5}}, 7.0, 3},
        {"in a longer line", {{0, 5}, {0, 0}, {4, 0}, {2, 0}, {2, -3}}, 12.0, 3},
    };
    for (const double tolerance : {0.0, 1e-6}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", tolerance " + std::to_string(tolerance));
            Topology topology;
            topology.setFuzzyTolerance(tolerance);
            addLine(topology, c.line);
            topology.dealNodeArcTopology(kStepsAll);
            expectConsistent(topology);
            double length = 0.0;
            for (const TopoArc* arc : topology.getTopoArcs()) {
                const LineString& line = *arc->getLineString();
                length += line.getLength();
                std::vector<XYPoint> vertices;
                // (A loop's last vertex is its first.)
                const std::size_t distinct = line.getPointsCount() - (line.isClosed() ? 1 : 0);
                for (std::size_t k = 0; k < distinct; ++k)
                    vertices.emplace_back(line.getPoint(k).getX(), line.getPoint(k).getY());
                std::sort(vertices.begin(), vertices.end());
                EXPECT_EQ(std::adjacent_find(vertices.begin(), vertices.end()), vertices.end());
            }
            EXPECT_NEAR(length, c.covered, 1e-9);
            EXPECT_EQ(topology.getTopoArcsSize(), c.arcs);
        }
    }
}

// A dangle C-B of 7.7 cm replaced by a line that runs out to B and back to
// D, 3.6 mm from C, beside the long arcs that end at C and a line ending at
// A on C-B, as the dangle extension lays them on a jittered grid: the line
// is inserted into the rest, alone or with the line ending at A. Under an
// intersection tolerance of 0.01 the leg B-D is cut at C, a vertex of the
// long arcs within the tolerance of their ends, and so runs back exactly
// over C-B, which alone is cut at A, where the other line ends. With the
// retraced leg split alike, the pieces cover each stretch once: one arc
// C-A, one A-B and the stub C-D, every arc's vertices distinct, the other
// arcs whole. The line laid either way, and led into C from afar by more
// vertices than a look through them all takes.
TEST(TopologyIntersect, LineRunningBackOverItselfAtAnIntersectionToleranceCoversEachStretchOnce)
{
    const Point c(500.29591053816148, 1048.2188451172983);
    const Point b(500.3729464413683, 1048.2159910316209);
    const Point d(500.29594609742304, 1048.2152330054366);
    const Point a(500.33032588915472, 1048.2175700707776);
    const Point up(500.33941582830374, 1048.5371351334823);
    const auto distance = [](const Point& p, const Point& q) {
        return std::hypot(q.getX() - p.getX(), q.getY() - p.getY());
    };
    for (const bool reversed : {false, true}) {
        for (const bool together : {false, true}) {
            for (const int lead : {0, 70}) {
                SCOPED_TRACE(std::string(reversed ? "back from D" : "out from C") +
                             (together ? ", with the line from A" : "") + ", " + std::to_string(lead) + " before C");
                Topology topology;
                topology.setIntersectionEpsilon(0.01);
                topology.setRetracedLegsSplitAlike(true);
                double others = 0.0;
                const auto addOther = [&](std::initializer_list<XY> xys) {
                    others += addLine(topology, xys)->getLineString()->getLength();
                };
                addOther({{450.20856259749377, 1051.8944207824863},
                          {451.16854000533226, 1051.6689156142379},
                          {475.41999732175032, 1049.1404671749483},
                          {c.getX(), c.getY()}});
                addOther({{500.23773954837799, 999.49290031384135},
                          {500.53473101877125, 1023.9594467895378},
                          {c.getX(), c.getY()}});
                addOther({{c.getX(), c.getY()}, {500.29276795408441, 1048.5380689908488}});
                if (!together)
                    addOther({{a.getX(), a.getY()}, {up.getX(), up.getY()}});
                topology.dealNodeArcTopology(kStepsAll);
                // From the north-west, clear of every other arc, into C, and
                // on to B and D.
                GeoVectorT<Point> points;
                for (int k = lead; k >= 1; --k)
                    points.push_back(Point(c.getX() - 0.3 * k, c.getY() + 0.3 * k));
                const Point start = lead > 0 ? points.front() : c;
                for (const Point& vertex : {c, b, d})
                    points.push_back(vertex);
                double leadLength = 0.0;
                for (int k = 0; k < lead; ++k)
                    leadLength += distance(points[k], points[k + 1]);
                if (reversed)
                    std::reverse(points.begin(), points.end());
                LineString* laid = GeometryFactory::createLineString(points);
                AlgorithmVectorT<TopoArc*> lines;
                lines.push_back(TopoArc::createArc(laid, true));
                if (together) {
                    lines.push_back(TopoArc::createArc(line({{a.getX(), a.getY()}, {up.getX(), up.getY()}}), true));
                    others += distance(a, up);
                }
                TopoUpdateInfo info = topology.updateInsertArc(lines, false, 0.2);
                topology.updateArcPostProcess(info);
                expectConsistent(topology);
                double total = 0.0;
                for (const TopoArc* arc : topology.getTopoArcs()) {
                    const LineString& arcLine = *arc->getLineString();
                    total += arcLine.getLength();
                    std::vector<XYPoint> vertices;
                    for (std::size_t k = 0; k < arcLine.getPointsCount(); ++k)
                        vertices.emplace_back(arcLine.getPoint(k).getX(), arcLine.getPoint(k).getY());
                    std::sort(vertices.begin(), vertices.end());
                    EXPECT_EQ(std::adjacent_find(vertices.begin(), vertices.end()), vertices.end());
                }
                std::map<std::pair<XYPoint, XYPoint>, int> joining;
                for (const auto& ends : arcEnds(topology))
                    ++joining[ends];
                const auto between = [&joining](const Point& p, const Point& q) {
                    const XYPoint u(p.getX(), p.getY());
                    const XYPoint v(q.getX(), q.getY());
                    return joining[u < v ? std::make_pair(u, v) : std::make_pair(v, u)];
                };
                EXPECT_EQ(between(c, a), 1);
                EXPECT_EQ(between(a, b), 1);
                EXPECT_EQ(between(c, d), 1);
                EXPECT_EQ(between(c, b), 0);
                if (lead > 0) {
                    EXPECT_EQ(between(start, c), 1);
                }
                // The lead into C, C-B once and the stub C-D.
                EXPECT_NEAR(total, others + leadLength + distance(c, b) + distance(c, d), 1e-9);
            }
        }
    }
}

namespace {

// What a split leaves, keyed by places in the lists: the nodes with their
// spokes, the arcs (vertices bit for bit) with their faces, the faces with
// their arcs and islands, the islands with their arcs and outer faces.
class SplitDigest {
public:
    explicit SplitDigest(Topology& topology)
    {
        index(topology.getTopoArcs(), m_arcs);
        index(topology.getNetPolygons(), m_faces);
        index(topology.getIslandPolygons(), m_islands);
        for (const TopoNode* node : topology.getTopoNodes()) {
            addDouble(node->getPoint().getX());
            addDouble(node->getPoint().getY());
            for (const TopoArc* spoke : node->getArcSpokes())
                add(place(m_arcs, spoke));
        }
        for (const TopoArc* arc : topology.getTopoArcs()) {
            add(arc->getPointsCount());
            for (std::size_t i = 0; i < arc->getPointsCount(); ++i) {
                addDouble(arc->getPoint(i).getX());
                addDouble(arc->getPoint(i).getY());
            }
            add(place(m_faces, arc->getLeftPolygon()));
            add(place(m_faces, arc->getRightPolygon()));
        }
        for (const NetPolygon* face : topology.getNetPolygons()) {
            for (const TopoArc* arc : face->getTopoArcs())
                add(place(m_arcs, arc));
            for (const IslandPolygon* island : face->getIslandPolygons())
                add(place(m_islands, island));
        }
        for (const IslandPolygon* island : topology.getIslandPolygons()) {
            for (const TopoArc* arc : island->getTopoArcs())
                add(place(m_arcs, arc));
            add(place(m_faces, island->getOuterPolygon()));
        }
    }
    std::uint64_t value() const { return m_hash; }

private:
    template <class List>
    static void index(const List& list, std::map<const void*, std::uint64_t>& places)
    {
        for (const auto* entity : list)
            places.emplace(entity, places.size() + 1);
    }
    static std::uint64_t place(const std::map<const void*, std::uint64_t>& places, const void* entity)
    {
        const auto found = places.find(entity);
        return entity == nullptr ? 0 : found == places.end() ? ~std::uint64_t(0) : found->second;
    }
    void add(std::uint64_t word)
    {
        for (int b = 0; b < 8; ++b) {
            m_hash ^= (word >> (8 * b)) & 0xffu;
            m_hash *= 1099511628211ull;
        }
    }
    void addDouble(double value)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        add(word);
    }

    std::map<const void*, std::uint64_t> m_arcs;
    std::map<const void*, std::uint64_t> m_faces;
    std::map<const void*, std::uint64_t> m_islands;
    std::uint64_t m_hash = 1469598103934665603ull;
};

// A jittered street grid of side x side cells 10 apart, each street bent at
// its middle; inside one cell a grid of 2 x 2 cells 2 apart (an island in a
// face); beside the grid a second, smaller one (another outline in no face);
// dangles into cells and out of the outline.
std::unique_ptr<Topology> splitField(int side, unsigned seed)
{
    std::unique_ptr<Topology> topology(new Topology());
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    auto grid = [&](double x0, double y0, int n, double step, double shake) {
        std::vector<XY> at;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const double dx = shake * jitter(random);
                const double dy = shake * jitter(random);
                at.emplace_back(x0 + i * step + dx, y0 + j * step + dy);
            }
        auto corner = [&](int i, int j) { return at[static_cast<std::size_t>(j) * (n + 1) + i]; };
        auto street = [&](XY a, XY b) {
            const double bend = shake * jitter(random);
            addLine(*topology, {a, {(a.first + b.first) / 2 + bend, (a.second + b.second) / 2 - bend}, b});
        };
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i < n; ++i) {
                street(corner(i, j), corner(i + 1, j));
                street(corner(j, i), corner(j, i + 1));
            }
    };
    grid(0, 0, side, 10, 1.0);
    grid(13, 13, 2, 2, 0.1);
    grid(10 * side + 20, 0, 2, 10, 1.0);
    addLine(*topology, {{-1, 5}, {-6, 6}});
    addLine(*topology, {{10 * side + 1, 25}, {10 * side + 7, 27}});
    addLine(*topology, {{41, 40}, {44, 46}});
    topology->dealNodeArcTopology(kStepsAll);
    return topology;
}

// A line 0.4 long across the middle of the arc's first segment.
TopoArc* lineAcrossFirstSegment(const TopoArc* arc)
{
    const Point a = arc->getPoint(0);
    const Point b = arc->getPoint(1);
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length = std::sqrt(dx * dx + dy * dy);
    const double mx = (a.getX() + b.getX()) / 2;
    const double my = (a.getY() + b.getY()) / 2;
    const double ux = -dy / length * 0.2;
    const double uy = dx / length * 0.2;
    GeoVectorT<Point> points;
    points.push_back(Point(mx - ux, my - uy));
    points.push_back(Point(mx + ux, my + uy));
    return TopoArc::createArc(GeometryFactory::createLineString(points), true);
}

void expectListed(Topology& topology, const TopoUpdateInfo& info)
{
    const std::set<const IslandPolygon*> listed(topology.getIslandPolygons().begin(),
                                                topology.getIslandPolygons().end());
    std::set<const IslandPolygon*> seen;
    for (const IslandPolygon* island : *info.addedIslandPolygons) {
        EXPECT_EQ(listed.count(island), 1u);
        EXPECT_TRUE(seen.insert(island).second);
    }
}

// The lines in one batch (faces made again when they outnumber the held
// arcs by the ratio) or one insertion each.
void insertCrossLines(Topology& topology, AlgorithmVectorT<TopoArc*>& made, bool oneBatch, double ratio)
{
    if (oneBatch) {
        TopoUpdateInfo info = topology.updateInsertArc(made, false, ratio);
        expectListed(topology, info);
        topology.updateArcPostProcess(info);
    } else {
        for (TopoArc* line : made) {
            TopoUpdateInfo info = topology.updateInsertArc(line, false);
            expectListed(topology, info);
            topology.updateArcPostProcess(info);
        }
    }
}

// Lines across arcs drawn from the whole list (outline, inner streets, the
// small grids, the dangles), in one batch or one insertion each.
std::uint64_t splitAcrossDigest(int side, unsigned seed, bool oneBatch, bool fullIslandSearch = false,
                                int drawn = 12)
{
    std::unique_ptr<Topology> topology = splitField(side, seed);
    topology->setReplaceArcIslandFullSearch(fullIslandSearch);
    std::mt19937 random(seed * 7 + 1);
    std::vector<TopoArc*> picked;
    std::uniform_int_distribution<std::size_t> anyArc(0, topology->getTopoArcsSize() - 1);
    for (int k = 0; k < drawn; ++k) {
        TopoArc* arc = topology->getTopoArc(anyArc(random));
        if (std::find(picked.begin(), picked.end(), arc) == picked.end())
            picked.push_back(arc);
    }
    // Each outline arc of the big grid too: its splits replace an arc of the
    // island in no face.
    for (TopoArc* arc : topology->getTopoArcs())
        if ((arc->getLeftPolygon() == nullptr) != (arc->getRightPolygon() == nullptr) &&
            arc->getStartPoint().getY() < 2 && arc->getEndPoint().getY() < 2 && arc->getStartPoint().getX() < 25 &&
            std::find(picked.begin(), picked.end(), arc) == picked.end())
            picked.push_back(arc);
    AlgorithmVectorT<TopoArc*> lines;
    for (const TopoArc* arc : picked)
        lines.push_back(lineAcrossFirstSegment(arc));
    insertCrossLines(*topology, lines, oneBatch, 0.2);
    expectConsistent(*topology);
    return SplitDigest(*topology).value();
}

} // namespace

// Lines across arcs of every kind of ring (inner streets between two faces,
// the outline of a grid in no face, an island inside a face, dangles),
// inserted in one batch and one at a time: the faces and islands their
// splits leave, recorded on the code before the splits of arcs with a face
// on either side stopped looking through the rings of islands in no face.
TEST(TopologyIntersect, SplitsAcrossArcsLeaveTheRecordedFacesAndIslands)
{
    const struct {
        int side;
        unsigned seed;
        std::uint64_t batch;
        std::uint64_t singles;
    } cases[] = {
        {4, 1, 2793657371989133438ull, 6985642607832719526ull},
        {6, 2, 17357636989948202912ull, 1756208051591488180ull},
        {9, 3, 17622961209408238474ull, 13088947522270039422ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " seed " << c.seed);
        EXPECT_EQ(splitAcrossDigest(c.side, c.seed, true), c.batch);
        EXPECT_EQ(splitAcrossDigest(c.side, c.seed, false), c.singles);
    }
}

// The splits of arcs with a face on either side pass the islands in no face
// by; looking through every island met, as before, leaves the same on
// grids of many sizes with many lines across.
TEST(TopologyIntersect, SplitsPassingOutlinesLeaveWhatTheFullIslandSearchLeaves)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const int side = 3 + static_cast<int>(seed % 5);
        const int drawn = 4 + static_cast<int>(seed * 3 % 20);
        SCOPED_TRACE(testing::Message() << "side " << side << " seed " << seed);
        for (const bool oneBatch : {true, false})
            EXPECT_EQ(splitAcrossDigest(side, seed, oneBatch, false, drawn),
                      splitAcrossDigest(side, seed, oneBatch, true, drawn));
    }
}

namespace {

// A lattice of side x side squares 4 wide, 10 apart, each with an arm out
// of its right side, so that every square is an island of its own; some
// arms reach the next square.
std::unique_ptr<Topology> crossField(int side, unsigned seed)
{
    std::unique_ptr<Topology> topology(new Topology());
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.5, 0.5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const double dx = jitter(random);
            const double dy = jitter(random);
            const double x = 10.0 * i + dx;
            const double y = 10.0 * j + dy;
            const bool reach = unit(random) < 0.2;
            addLine(*topology, {{x - 2, y - 2}, {x + 2, y - 2}, {x + 2, y + 2}, {x - 2, y + 2}, {x - 2, y - 2}});
            addLine(*topology, {{x + 2, y + 0.5}, {x + (reach ? 8.5 : 4), y + 0.5}});
        }
    topology->dealNodeArcTopology(kStepsAll);
    return topology;
}

// Lines between neighbouring squares, joining their islands, and lines
// across a square's side; a cell may be drawn more than once, and so a
// line laid over its earlier copies.
AlgorithmVectorT<TopoArc*> crossJoinLines(int side, unsigned seed, int lines)
{
    std::mt19937 random(seed * 11 + 3);
    std::uniform_int_distribution<int> cell(0, side - 2);
    std::uniform_int_distribution<int> kind(0, 2);
    AlgorithmVectorT<TopoArc*> made;
    for (int k = 0; k < lines; ++k) {
        const int i = cell(random);
        const int j = cell(random);
        const int which = kind(random);
        GeoVectorT<Point> points;
        if (which == 0) {
            points.push_back(Point(10.0 * i + 1, 10.0 * j - 1.2));
            points.push_back(Point(10.0 * i + 9, 10.0 * j - 1.1));
        } else if (which == 1) {
            points.push_back(Point(10.0 * i - 1.3, 10.0 * j + 1));
            points.push_back(Point(10.0 * i - 0.5, 10.0 * j + 5));
            points.push_back(Point(10.0 * i - 1.2, 10.0 * j + 9));
        } else {
            points.push_back(Point(10.0 * i + 1.5, 10.0 * j - 1));
            points.push_back(Point(10.0 * i + 3.5, 10.0 * j - 1));
        }
        made.push_back(TopoArc::createArc(GeometryFactory::createLineString(points), true));
    }
    return made;
}

// Every island a record lists as made is listed in the topology, once.
// Every third arc taken out and put back in one batch: the rings it
// closes again are made one after another, an island made for one
// piece replaced when a later piece closes a ring through it.
void putBackEveryThird(Topology& topology)
{
    AlgorithmVectorT<TopoArc*> out;
    AlgorithmVectorT<TopoArc*> back;
    for (std::size_t i = 0; i < topology.getTopoArcsSize(); i += 3) {
        TopoArc* arc = topology.getTopoArc(i);
        out.push_back(arc);
        back.push_back(TopoArc::createArc(arc->getLineString()->clone(), true));
    }
    topology.updateDeleteArc(out, false);
    TopoUpdateInfo info = topology.updateInsertArc(back, false, 0.9);
    expectListed(topology, info);
    topology.updateArcPostProcess(info);
    expectConsistent(topology);
}

// The lines in one batch or one insertion each, then every third arc put
// back.
std::uint64_t crossJoinDigest(int side, unsigned seed, bool oneBatch, int lines, bool liveIslandsFullScan = false)
{
    std::unique_ptr<Topology> topology = crossField(side, seed);
    topology->setLiveIslandsFullScan(liveIslandsFullScan);
    AlgorithmVectorT<TopoArc*> made = crossJoinLines(side, seed, lines);
    insertCrossLines(*topology, made, oneBatch, 0.2);
    putBackEveryThird(*topology);
    return SplitDigest(*topology).value();
}

// The first way in which the faces and the arcs' sides disagree, by the
// rules of the refinement kernel's consistency check; empty when they
// agree. Every side an arc names is a listed face; an arc that names
// none lies in no face; an island's arcs are listed and have a side, its
// outer face is listed; a face has arcs, each listed and naming it on a
// side, and its islands are listed.
std::string sidesDisagree(Topology& topology)
{
    const std::set<const TopoArc*> arcs(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
    const std::set<const NetPolygon*> faces(topology.getNetPolygons().begin(), topology.getNetPolygons().end());
    const std::set<const IslandPolygon*> islands(topology.getIslandPolygons().begin(),
                                                 topology.getIslandPolygons().end());
    const auto where = [](const TopoArc* arc) {
        return testing::PrintToString(std::make_pair(arc->getStartPoint().getX(), arc->getStartPoint().getY())) +
               "-" + testing::PrintToString(std::make_pair(arc->getEndPoint().getX(), arc->getEndPoint().getY()));
    };
    for (const TopoArc* arc : topology.getTopoArcs()) {
        const NetPolygon* left = arc->getLeftPolygon();
        const NetPolygon* right = arc->getRightPolygon();
        if ((left != nullptr && faces.count(left) == 0) || (right != nullptr && faces.count(right) == 0))
            return "arc " + where(arc) + " names an unlisted face";
        if (left != nullptr || right != nullptr)
            continue;
        Point delegate(0.0, 0.0);
        if (!TopologyUtil::getDelegatePoint(arc, delegate, true))
            continue;
        for (NetPolygon* face : topology.searchNetPolygons(arc->getEnvelope()))
            if (face->getEnvelope().contain(arc->getEnvelope()) && !face->containArc(arc) &&
                face->containPoint(delegate))
                return "arc " + where(arc) + " names no face but lies in one";
    }
    for (const IslandPolygon* island : topology.getIslandPolygons()) {
        if (island->getTopoArcs().empty())
            return "island without arcs";
        for (const TopoArc* arc : island->getTopoArcs()) {
            if (arcs.count(arc) == 0)
                return "island lists an unlisted arc";
            if (arc->getLeftPolygon() == nullptr && arc->getRightPolygon() == nullptr)
                return "island arc " + where(arc) + " has no side";
        }
        if (island->getOuterPolygon() != nullptr && faces.count(island->getOuterPolygon()) == 0)
            return "island in an unlisted face";
    }
    for (const NetPolygon* face : topology.getNetPolygons()) {
        if (face->getTopoArcs().empty())
            return "face without arcs";
        for (const TopoArc* arc : face->getTopoArcs()) {
            if (arcs.count(arc) == 0)
                return "face lists an unlisted arc";
            if (arc->getLeftPolygon() != face && arc->getRightPolygon() != face)
                return "face lists arc " + where(arc) + " that names it on no side";
        }
        for (const IslandPolygon* island : face->getIslandPolygons())
            if (islands.count(island) == 0)
                return "face holds an unlisted island";
    }
    return std::string();
}

struct CrossJoinRun {
    int side;
    unsigned seed;
    int lines;
    bool oneBatch;
    double ratio;
    double fuzzy;
};

// The lines inserted at the run's node-fitting tolerance, then every third
// arc put back; `disagreement` is the first disagreement of faces and
// sides after either step (the put-back is not tried after a disagreeing
// insertion, whose faces a removal may read after freeing an arc).
std::uint64_t crossJoinChecked(const CrossJoinRun& run, std::string& disagreement)
{
    std::unique_ptr<Topology> topology = crossField(run.side, run.seed);
    topology->setFuzzyTolerance(run.fuzzy);
    AlgorithmVectorT<TopoArc*> made = crossJoinLines(run.side, run.seed, run.lines);
    insertCrossLines(*topology, made, run.oneBatch, run.ratio);
    disagreement = sidesDisagree(*topology);
    if (!disagreement.empty()) {
        disagreement = "after the insertion: " + disagreement;
        return 0;
    }
    putBackEveryThird(*topology);
    disagreement = sidesDisagree(*topology);
    if (!disagreement.empty())
        disagreement = "after the put-back: " + disagreement;
    return SplitDigest(*topology).value();
}

} // namespace

// Lines joining islands of squares and cutting across their sides, in one
// batch and one at a time, then arcs put back in one batch: islands made
// by one placement are replaced by a later one in the same update. The
// topologies they leave, recorded on the face repair as it is. The islands
// a record lists as made are left out: the record keeps an entry whose
// address a listed island holds, and whether a freed island's address is
// taken by a new one depends on the allocator.
TEST(TopologyIntersect, LinesJoiningIslandsLeaveTheRecordedFacesAndIslands)
{
    const struct {
        int side;
        unsigned seed;
        int lines;
        std::uint64_t batch;
        std::uint64_t singles;
    } cases[] = {
        {5, 1, 10, 8214555949655710524ull, 18242230052567541756ull},
        {7, 2, 25, 10491819854044381994ull, 2612981292722452172ull},
        {9, 3, 40, 5344066094813906880ull, 2540519251258879392ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " seed " << c.seed);
        EXPECT_EQ(crossJoinDigest(c.side, c.seed, true, c.lines), c.batch);
        EXPECT_EQ(crossJoinDigest(c.side, c.seed, false, c.lines), c.singles);
    }
}

// The face repair keeps the islands its record lists by its notes of those
// it took out; the pass over every island, as before, leaves the same
// topologies on fields of many sizes with many lines. (On seed 6 the third
// copy of a line lies along a face's side, outside it: see
// ThirdCopyAlongAFaceSideIsPlacedOutsideIt.)
TEST(TopologyIntersect, IslandsKeptByTheRepairsNotesLeaveWhatTheFullScanLeaves)
{
    for (unsigned seed = 1; seed <= 24; ++seed) {
        const int side = 3 + static_cast<int>(seed % 6);
        const int lines = 3 + static_cast<int>(seed * 7 % 30);
        SCOPED_TRACE(testing::Message() << "side " << side << " seed " << seed);
        for (const bool oneBatch : {true, false})
            EXPECT_EQ(crossJoinDigest(side, seed, oneBatch, lines, false),
                      crossJoinDigest(side, seed, oneBatch, lines, true));
    }
}

// Lines over squares and their arms, some laid over earlier copies of
// themselves, one by one and in one batch (with the faces made again and
// repaired), at node-fitting tolerances from none to 0.2, then every third
// arc put back: the topologies they leave, recorded where the faces and
// the arcs' sides agree after both steps, folded over the seeds of each
// row. The seeds left out of a row are those whose faces disagreed with
// the sides when recorded.
TEST(TopologyIntersect, LinesOverTheirCopiesLeaveTheRecordedTopologies)
{
    const struct {
        bool oneBatch;
        double ratio;
        double fuzzy;
        std::set<unsigned> left;
        std::uint64_t folded;
    } rows[] = {
        {false, 0.2, 0.0, {6}, 6664834346873851018ull},
        {false, 0.2, 0.01, {6}, 7178180726716256415ull},
        {false, 0.2, 0.05, {6}, 18261655468954038802ull},
        {false, 0.2, 0.2, {}, 17987146471965865932ull},
        {true, 0.2, 0.0, {}, 14990638218720480722ull},
        {true, 0.2, 0.01, {}, 159956902004627248ull},
        {true, 0.2, 0.05, {}, 11543630021023671276ull},
        {true, 0.2, 0.2, {}, 10965548131471458536ull},
        {true, 2.0, 0.0, {}, 12973398654388045354ull},
        {true, 2.0, 0.01, {}, 12848948511529112362ull},
        {true, 2.0, 0.05, {}, 17338061204017961771ull},
        {true, 2.0, 0.2, {}, 17050819922002114570ull},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.oneBatch ? "one batch, ratio " : "one by one, ratio ") << row.ratio
                                        << ", fuzzy " << row.fuzzy);
        std::uint64_t folded = 1469598103934665603ull;
        for (unsigned seed = 1; seed <= 40; ++seed) {
            if (row.left.count(seed) != 0)
                continue;
            const int side = 3 + static_cast<int>(seed % 6);
            const int lines = 3 + static_cast<int>(seed * 7 % 30);
            std::string disagreement;
            const std::uint64_t digest =
                crossJoinChecked(CrossJoinRun{side, seed, lines, row.oneBatch, row.ratio, row.fuzzy}, disagreement);
            EXPECT_EQ(disagreement, "") << "seed " << seed;
            folded = (folded ^ digest) * 1099511628211ull;
        }
        EXPECT_EQ(folded, row.folded);
    }
}

namespace {

// The first way in which faces and sides disagree after any of the lines,
// inserted one by one (none after a disagreement: a topology whose faces
// disagree with the sides may be read after a removal freed an arc), with
// the face an arc lies along taken by a point of the arc or by the spokes.
std::string disagreementOneByOne(Topology& topology, const AlgorithmVectorT<TopoArc*>& lines, bool byPoint)
{
    topology.setFaceAlongItsSideByPoint(byPoint);
    std::size_t placed = 0;
    std::string disagreement;
    for (TopoArc* line : lines) {
        if (!disagreement.empty())
            break;
        TopoUpdateInfo info = topology.updateInsertArc(line, false);
        topology.updateArcPostProcess(info);
        ++placed;
        disagreement = sidesDisagree(topology);
    }
    for (std::size_t i = placed; i < lines.size(); ++i) {
        TopoArc* unplaced = lines[i];
        TopoArc::destroyArc(unplaced);
    }
    return disagreement;
}

// Copies of one line from the first square's side, across the gap, to the
// second's.
AlgorithmVectorT<TopoArc*> copiesOfOneLine(int copies)
{
    AlgorithmVectorT<TopoArc*> lines;
    for (int k = 0; k < copies; ++k)
        lines.push_back(TopoArc::createArc(line({{1.0, -1.2}, {9.0, -1.1}}), true));
    return lines;
}

} // namespace

// A line laid again over the held pieces of its earlier copies, which met
// the earlier lines at points a rounding off their own: one piece of it lies
// along the side of the face beside the copies, outside it, with a sliver a
// rounding wide between, and a point of it lies in the face. Placed by the
// spokes' order at its ends, as the ring walks go, it closes the sliver and
// leaves the face whole; taken for an arc across the face (as by the point
// alone), the face split round it takes the neighbours' sides of the face's
// other arcs. On the field of squares whose put-back read a freed arc, at
// node-fitting tolerances of 0 to 0.05, and on two squares with one line
// laid three times. Where the put-back that read the freed arc is marked,
// its faces agree with the sides too (without a node-fitting tolerance the
// arcs the earlier copies left lying over each other, not copies, leave an
// island arc with no side: another cause).
TEST(TopologyIntersect, ThirdCopyAlongAFaceSideIsPlacedOutsideIt)
{
    const struct {
        int side;
        unsigned seed;
        int lines; // of the field's; none: copies of one line
        int copies;
        double fuzzy;
        bool putBack;
    } cases[] = {
        {3, 6, 15, 0, 0.0, false},
        {3, 6, 15, 0, 0.01, true},
        {3, 6, 15, 0, 0.05, true},
        {2, 9, 0, 3, 0.0, false},
        {2, 28, 0, 3, 0.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " seed " << c.seed << " fuzzy " << c.fuzzy);
        for (const bool byPoint : {false, true}) {
            std::unique_ptr<Topology> topology = crossField(c.side, c.seed);
            topology->setFuzzyTolerance(c.fuzzy);
            const AlgorithmVectorT<TopoArc*> lines =
                c.lines > 0 ? crossJoinLines(c.side, c.seed, c.lines) : copiesOfOneLine(c.copies);
            const std::string disagreement = disagreementOneByOne(*topology, lines, byPoint);
            if (byPoint) {
                EXPECT_NE(disagreement, "") << "the case no longer lays a line along a face's side";
                continue;
            }
            EXPECT_EQ(disagreement, "");
            if (c.putBack && disagreement.empty()) {
                putBackEveryThird(*topology);
                EXPECT_EQ(sidesDisagree(*topology), "") << "after the put-back";
            }
        }
    }
}

namespace {

// The fields compared under the sanitizers (gcc names them by a macro,
// clang by __has_feature): a few seconds there.
#if defined(__SANITIZE_ADDRESS__)
#define CROSS_JOIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define CROSS_JOIN_SANITIZED 1
#endif
#endif
#ifdef CROSS_JOIN_SANITIZED
const unsigned kAlongSideComparedSeeds = 4;
#else
const unsigned kAlongSideComparedSeeds = 40;
#endif

// The lines of the field inserted at the given tolerances, then every
// third arc put back, the face an arc lies along taken by a point of the
// arc or by the spokes; `agree` tells whether the faces agreed with the
// sides after both steps (the put-back is not tried after an insertion
// whose faces disagree).
std::uint64_t crossJoinAlongSide(const CrossJoinRun& run, double epsilon, bool byPoint, bool& agree)
{
    std::unique_ptr<Topology> topology = crossField(run.side, run.seed);
    topology->setFuzzyTolerance(run.fuzzy);
    topology->setIntersectionEpsilon(epsilon);
    topology->setFaceAlongItsSideByPoint(byPoint);
    AlgorithmVectorT<TopoArc*> made = crossJoinLines(run.side, run.seed, run.lines);
    insertCrossLines(*topology, made, run.oneBatch, run.ratio);
    agree = sidesDisagree(*topology).empty();
    if (agree) {
        putBackEveryThird(*topology);
        agree = sidesDisagree(*topology).empty();
    }
    return SplitDigest(*topology).value();
}

} // namespace

// Wherever the faces taken by a point of the arc agree with the sides (as
// TopologyCheck asks), those taken by the spokes for an arc along a face's
// side leave the same topology: on the fields of squares at intersection
// tolerances of 0.01 and 0.05 and node-fitting tolerances up to 0.2, one by
// one and in one batch of repairs. (At an intersection tolerance of 0.2
// some fields give another topology from one run to the next, whichever
// way the faces are taken: they are left out.)
TEST(TopologyIntersect, FacesTakenBySpokesLeaveWhatThePointLeavesWhereItsFacesAgree)
{
    std::size_t compared = 0;
    for (const double epsilon : {0.01, 0.05})
        for (const double fuzzy : {0.0, 0.01, 0.05, 0.2})
            for (const bool oneBatch : {false, true})
                for (unsigned seed = 1; seed <= kAlongSideComparedSeeds; ++seed) {
                    const CrossJoinRun run{3 + static_cast<int>(seed % 6), seed,
                                           3 + static_cast<int>(seed * 7 % 30), oneBatch, 2.0, fuzzy};
                    bool agreedByPoint = false;
                    const std::uint64_t byPoint = crossJoinAlongSide(run, epsilon, true, agreedByPoint);
                    if (!agreedByPoint)
                        continue;
                    SCOPED_TRACE(testing::Message() << "intersection " << epsilon << " fuzzy " << fuzzy
                                                    << (oneBatch ? " one batch" : " one by one") << " seed "
                                                    << seed);
                    bool agreed = false;
                    EXPECT_EQ(crossJoinAlongSide(run, epsilon, false, agreed), byPoint);
                    EXPECT_TRUE(agreed);
                    ++compared;
                }
    // Most of the runs are compared: the point's faces disagree on few.
    EXPECT_GT(compared, 2u * 2 * 4 * kAlongSideComparedSeeds * 9 / 10);
}

// The point crossingSplitPoint gives for two segments crossing inside both
// is the node the arc-arc step splits them at, bit for bit, the segment of
// the arc listed first given first, over lines drawn at random slopes and
// offsets (among which the two orders differ in the last place now and
// then) and both extension modes; a pair meeting at an end, or apart, has
// none.
TEST(TopologyCrossingSplitPoint, IsWhereTheArcArcStepSplitsTheCrossing)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    std::uniform_real_distribution<double> offset(1e5, 1e6);
    const std::uint64_t switches[] = {kSwitchesAll, kSwitchesAll & ~kSwitchArcsExtendOne};
    int orderMatters = 0;
    int crossings = 0;
    for (int run = 0; run < 400; ++run) {
        SCOPED_TRACE(run);
        Topology topology;
        topology.setTopoProcessType(switches[run % 2]);
        const double dx = run % 4 < 2 ? 0.0 : offset(random);
        const double dy = run % 4 < 2 ? 0.0 : offset(random);
        double c[8];
        for (double& value : c)
            value = coordinate(random);
        TopoArc* a = addLine(topology, {{dx + c[0], dy + c[1]}, {dx + c[2], dy + c[3]}});
        TopoArc* b = addLine(topology, {{dx + c[4], dy + c[5]}, {dx + c[6], dy + c[7]}});
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const Point as = a->getStartPoint();
        const Point ae = a->getEndPoint();
        const Point bs = b->getStartPoint();
        const Point be = b->getEndPoint();
        Point at;
        const bool crosses = topology.crossingSplitPoint(as, ae, bs, be, at);
        Point reversed;
        if (crosses && topology.crossingSplitPoint(bs, be, as, ae, reversed) && !(reversed == at))
            ++orderMatters;
        topology.dealArcsIntersection();
        std::vector<const TopoNode*> made;
        for (const TopoNode* node : topology.getTopoNodes()) {
            const Point& p = node->getPoint();
            if (!(p == as || p == ae || p == bs || p == be))
                made.push_back(node);
        }
        if (!crosses) {
            EXPECT_TRUE(made.empty());
            continue;
        }
        ++crossings;
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->getArcSpokeSize(), 4u);
        EXPECT_EQ(made[0]->getPoint().getX(), at.getX());
        EXPECT_EQ(made[0]->getPoint().getY(), at.getY());
    }
    EXPECT_GT(crossings, 50);
    EXPECT_GT(orderMatters, 0);

    // Under a near-miss distance (the fuzzy tolerance) the crossing also
    // splits both segments at its feet on their lines, a unit in the last
    // place or so beside it: the node is still the one point given, which
    // is now and then such a foot.
    for (const double fuzzy : {1e-9, 1e-6, 1e-3}) {
        SCOPED_TRACE(fuzzy);
        int feet = 0;
        int given = 0;
        for (int run = 0; run < 400; ++run) {
            SCOPED_TRACE(run);
            Topology topology;
            topology.setTopoProcessType(switches[run % 2]);
            topology.setFuzzyTolerance(fuzzy);
            const double dx = run % 4 < 2 ? 0.0 : offset(random);
            const double dy = run % 4 < 2 ? 0.0 : offset(random);
            double c[8];
            for (double& value : c)
                value = coordinate(random);
            TopoArc* a = addLine(topology, {{dx + c[0], dy + c[1]}, {dx + c[2], dy + c[3]}});
            TopoArc* b = addLine(topology, {{dx + c[4], dy + c[5]}, {dx + c[6], dy + c[7]}});
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            const Point as = a->getStartPoint();
            const Point ae = a->getEndPoint();
            const Point bs = b->getStartPoint();
            const Point be = b->getEndPoint();
            Point at;
            if (!topology.crossingSplitPoint(as, ae, bs, be, at))
                continue;
            ++given;
            Topology exact;
            Point crossing;
            ASSERT_TRUE(exact.crossingSplitPoint(as, ae, bs, be, crossing));
            feet += crossing == at ? 0 : 1;
            topology.dealArcsIntersection();
            std::vector<const TopoNode*> made;
            for (const TopoNode* node : topology.getTopoNodes()) {
                const Point& p = node->getPoint();
                if (!(p == as || p == ae || p == bs || p == be))
                    made.push_back(node);
            }
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0]->getArcSpokeSize(), 4u);
            EXPECT_EQ(made[0]->getPoint().getX(), at.getX());
            EXPECT_EQ(made[0]->getPoint().getY(), at.getY());
        }
        EXPECT_GT(given, 50);
        EXPECT_GT(feet, 0);
    }

    // Ends on the other segment, shared, or beyond it.
    const struct {
        Point as, ae, bs, be;
    } none[] = {
        {Point(0, 0), Point(10, 0), Point(5, 0), Point(5, 5)},
        {Point(0, 0), Point(10, 0), Point(10, 0), Point(10, 5)},
        {Point(0, 0), Point(10, 0), Point(5, 1e-13), Point(5, 5)},
        {Point(0, 0), Point(10, 0), Point(5, 1), Point(5, 5)},
        {Point(0, 0), Point(10, 0), Point(2, 0), Point(8, 0)},
    };
    Topology topology;
    for (const auto& pair : none) {
        Point at;
        EXPECT_FALSE(topology.crossingSplitPoint(pair.as, pair.ae, pair.bs, pair.be, at));
        EXPECT_FALSE(topology.crossingSplitPoint(pair.bs, pair.be, pair.as, pair.ae, at));
    }
}

namespace {

typedef std::vector<double> SpikeLine;

SpikeLine spikeLineOf(const TopoArc* arc)
{
    SpikeLine line;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i) {
        line.push_back(arc->getPoint(i).getX());
        line.push_back(arc->getPoint(i).getY());
    }
    return line;
}

// Each arc's line with the lines of the faces on its two sides, sorted.
std::vector<std::vector<SpikeLine> > spikeFacesBySide(Topology& topology)
{
    const auto outline = [](const NetPolygon* face) {
        std::vector<SpikeLine> lines;
        if (face != nullptr)
            for (const TopoArc* arc : face->getTopoArcs())
                lines.push_back(spikeLineOf(arc));
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    std::vector<std::vector<SpikeLine> > arcs;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        std::vector<SpikeLine> entry{spikeLineOf(arc)};
        for (const NetPolygon* face : {arc->getLeftPolygon(), arc->getRightPolygon()}) {
            const std::vector<SpikeLine> lines = outline(face);
            entry.push_back(SpikeLine{static_cast<double>(lines.size())});
            entry.insert(entry.end(), lines.begin(), lines.end());
        }
        arcs.push_back(entry);
    }
    std::sort(arcs.begin(), arcs.end());
    return arcs;
}

} // namespace

// Two squares one above the other, and on their shared side a held arc
// running up 1 m to a tip and back down 7 cm from where it left, round a
// thin face (as a dangle extension on a jittered grid left it). A line
// ends on the first leg 20 cm short of the tip and 1.3 cm from the second,
// inserted with a node-fitting tolerance of 5 cm: both legs are cut at one
// node, and the piece between them, out to the tip and back, becomes a
// dangle from the tip, which lies in the upper square and has it on both
// flanks; no face lists it (the thin face, what is left below the cut, had
// listed it, and a later removal of the dangle left it listing a removed
// arc), as in a build. The faces are those a build of the same arcs makes,
// and removing the dangle leaves no face listing a removed arc. The spike turning either way (the
// plan mirrored), drawn from either end.
TEST(TopologyIntersect, SpikeCutOnBothLegsAtOneNodeLeavesADangleOutsideTheThinFace)
{
    const XY a{448.53941220316483, 1051.0096173209843};
    const XY tip{448.50222895183646, 1052.0135902437801};
    const XY b{448.60737517246929, 1051.0098057888158};
    const XY cut{448.50955621905376, 1051.8157490754734};
    const XY from{444.3825990250358, 1051.7241311007131};
    const struct {
        double mirror;
        bool reversed;
    } cases[] = {{1.0, false}, {1.0, true}, {-1.0, false}, {-1.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << " reversed " << c.reversed);
        const double m = c.mirror;
        const auto at = [m](const XY& p) { return XY{m * p.first, p.second}; };
        const auto spikeCut = [&]() {
            std::unique_ptr<Topology> topology(new Topology());
            addLine(*topology, {{m * 440, a.second}, at(a), at(b), {m * 456, b.second}});
            addLine(*topology, {{m * 440, a.second}, {m * 440, 1056}, {m * 456, 1056}, {m * 456, b.second}});
            addLine(*topology, {{m * 440, a.second}, {m * 440, 1046}, {m * 456, 1046}, {m * 456, b.second}});
            if (c.reversed)
                addLine(*topology, {at(b), at(tip), at(a)});
            else
                addLine(*topology, {at(a), at(tip), at(b)});
            topology->dealNodeArcTopology(kStepsArcCleanup | kStepFaces);
            EXPECT_EQ(topology->getNetPolygonsSize(), 3u);
            topology->setFuzzyTolerance(0.05);
            TopoUpdateInfo info = topology->updateInsertArc(TopoArc::createArc(line({at(from), at(cut)}), true), false);
            topology->updateArcPostProcess(info);
            return topology;
        };
        std::unique_ptr<Topology> topology = spikeCut();
        EXPECT_EQ(sidesDisagree(*topology), "");
        TopoArc* dangle = nullptr;
        for (TopoArc* arc : topology->getTopoArcs())
            if (samePoint(arc->getStartPoint(), m * tip.first, tip.second) ||
                samePoint(arc->getEndPoint(), m * tip.first, tip.second))
                dangle = arc;
        ASSERT_NE(dangle, nullptr);
        ASSERT_EQ(dangle->getPointsCount(), 2u);
        ASSERT_NE(dangle->getLeftPolygon(), nullptr);
        EXPECT_EQ(dangle->getLeftPolygon(), dangle->getRightPolygon());
        // The upper square's: its arcs reach y = 1056.
        EXPECT_EQ(dangle->getLeftPolygon()->getEnvelope().getMaxY(), 1056.0);
        for (const NetPolygon* face : topology->getNetPolygons())
            EXPECT_FALSE(face->containArc(dangle));
        TopoUpdateInfo removal = topology->updateRemoveArc(dangle, false);
        topology->updateArcPostProcess(removal);
        EXPECT_EQ(sidesDisagree(*topology), "") << "after the dangle's removal";

        std::unique_ptr<Topology> again = spikeCut();
        const std::vector<std::vector<SpikeLine> > repaired = spikeFacesBySide(*again);
        again->clearNodeArcPolygons(false, false, false);
        again->buildTopoPolygon();
        EXPECT_TRUE(repaired == spikeFacesBySide(*again));
    }
}
