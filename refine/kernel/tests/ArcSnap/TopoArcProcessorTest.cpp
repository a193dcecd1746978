// Doubtful positions: detection, the backtrack erasure, units and snapping,
// speed mode and weighted snapping, and the loop.

#include <RefineKernel/ArcSnap/TopoArcProcessor.h>

#include "ArcSnapTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {
namespace {

using Algorithm::TopoArc;

const double kEpsilon = 0.5;

// ---- Detection ------------------------------------------------------------------------------

struct DetectionCase {
    const char* name;
    std::vector<Line> lines;
    // The positions of the first line's arc: (vertex, near line, near
    // index 1, near index 2).
    std::vector<std::tuple<std::uint64_t, std::size_t, std::uint64_t, std::uint64_t> > first;
    // All positions after de-duplication; -1 to leave uncounted.
    int total;
};

TEST(TopoArcProcessorDetection, PositionsByDistanceAndShape)
{
    const std::vector<DetectionCase> cases = {
        {"vertex exactly epsilon from one end, the other farther",
         {{{{0, 0.5}, {0, 5}}}, {{{0, 0}, {10, 0}}}},
         {std::make_tuple(0, 1, 0, 0)},
         1},
        {"both ends strictly inside the circle",
         {{{{0, 0}, {0, 5}}}, {{{0.1, -0.1}, {0.2, -0.1}}}},
         {std::make_tuple(0, 1, 0, 1)},
         1},
        {"both ends inside, one exactly on the circle",
         {{{{0, 0}, {0, 5}}}, {{{0.5, 0}, {0.2, 0}}}},
         {},
         -1},
        {"near the inside of a segment",
         {{{{5, 0.3}, {5, 5}}}, {{{0, 0}, {10, 0}}}},
         {std::make_tuple(0, 1, 1, 0)},
         1},
        {"a shared node",
         {{{{0, 0}, {5, 5}}}, {{{0, 0}, {5, -5}}}},
         {},
         0},
        {"mirrored vertex-vertex positions",
         {{{{0, 0}, {0, 5}}}, {{{0.3, 0}, {0.3, -5}}}},
         {std::make_tuple(0, 1, 0, 0)},
         1},
        {"the last vertex of a closed arc",
         {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}, {{{-5, 4.7}, {4.7, -5}}}},
         {std::make_tuple(0, 1, 1, 0)},
         1},
    };
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(c.lines);
        std::vector<TopoArc*> arcs;
        for (const Line& line : c.lines)
            arcs.push_back(arcOf(*topology, line));
        ASSERT_NE(arcs.front(), nullptr);
        ProcessorPtr processor = makeProcessor(*topology, kEpsilon, false);
        ASSERT_TRUE(processor->processDoubtablePos());
        std::vector<std::tuple<std::uint64_t, std::size_t, std::uint64_t, std::uint64_t> > first;
        for (const TopoArcProcessor::IntersectionInformation& p : processor->getIntersectionInfos()) {
            if (p.arc != arcs.front())
                continue;
            const std::size_t near = std::find(arcs.begin(), arcs.end(), p.nearArc) - arcs.begin();
            first.emplace_back(p.vertexIndex, near, p.nearIndex1, p.nearIndex2);
        }
        EXPECT_EQ(first, c.first);
        if (c.total >= 0) {
            EXPECT_EQ(processor->getIntersectionInfos().size(), static_cast<std::size_t>(c.total));
        }
    }
}

TEST(TopoArcProcessorDetection, IntersectInformationListsTheVerticesInPositionOrder)
{
    // Three inner vertices of one arc beside a segment of another, and the
    // second arc's end beside the first.
    const std::vector<Line> lines = {{{{0, 0.3}, {3, 0.2}, {6, 0.4}, {9, 0.1}, {9, 5}}},
                                     {{{-1, 0}, {10, 0}}},
                                     {{{20, 0.2}, {20, 5}}},
                                     {{{15, 0}, {25, 0}}}};
    TopologyPtr topology = buildTopology(lines);
    ProcessorPtr processor = makeProcessor(*topology, kEpsilon, false);
    processor->processDoubtablePos();
    Geometries::GeoVectorT<Geometries::Point> points;
    points.push_back(Geometries::Point(99, 99));
    processor->getIntersectInformation(points);
    std::vector<XY> listed;
    for (const Geometries::Point& p : points)
        listed.emplace_back(p.getX(), p.getY());
    const std::vector<XY> expected = {{0, 0.3}, {3, 0.2}, {6, 0.4}, {9, 0.1}, {20, 0.2}};
    EXPECT_EQ(listed, expected);
}

// An arc that comes back within epsilon of the node it shares with another
// arc: the vertex next to the node is a backtrack. A separate near miss
// keeps the loop going.
std::vector<Line> backtrackLines(bool straight)
{
    std::vector<Line> lines;
    if (straight)
        lines.push_back({{{0, 0}, {0.3, 0}, {5, 0}}});
    else
        lines.push_back({{{0, 0}, {0.3, 0.1}, {5, 3}}});
    lines.push_back({{{0, 0}, {0, 5}}});
    lines.push_back({{{50, 0.3}, {50, 5}}});
    lines.push_back({{{45, 0}, {55, 0}}});
    return lines;
}

TEST(TopoArcProcessorDetection, BacktrackAtASharedNodeIsErasedAndStopsTheSnapWhenNotStraight)
{
    for (bool straight : {true, false}) {
        SCOPED_TRACE(straight ? "straight" : "bent");
        const std::vector<Line> lines = backtrackLines(straight);
        const XY backtrack = lines[0].points[1];
        for (bool speed : {false, true}) {
            SCOPED_TRACE(speed ? "speed mode" : "plain mode");
            TopologyPtr topology = buildTopology(lines);
            TopoArc* arc = arcOf(*topology, lines[0]);
            ProcessorPtr processor = makeProcessor(*topology, kEpsilon, speed);
            processor->processDoubtablePos();
            ASSERT_EQ(processor->getDelVertices().size(), 1u);
            const TopoArcProcessor::DelVertex& record = processor->getDelVertices().front();
            EXPECT_EQ(record.arc, arc);
            EXPECT_EQ(record.vertexIndex, 1u);
            EXPECT_EQ(record.delType, straight ? TopoArcProcessor::kStraight : 0u);
            // The backtrack is no position itself; the other near miss is.
            ASSERT_EQ(processor->getIntersectionInfos().size(), 1u);
            ASSERT_TRUE(processor->dealProcessUnits()) << processor->getErrorMessage();
            EXPECT_FALSE(hasVertexAt(*topology, backtrack));
            // A bent backtrack takes a pass of its own: the snap waits.
            EXPECT_EQ(processor->getPassCount(), straight ? 1 : 2);
            EXPECT_TRUE(hasVertexAt(*topology, {50, 0}));
            EXPECT_EQ(freshPositions(*topology, kEpsilon), 0u);
        }
    }
}

// A straight backtrack erased in the pass that snaps: the position of the
// arc that ends beside a later segment of the backtracking arc follows that
// segment to its new indexes, and the end is snapped onto it.
TEST(TopoArcProcessorDetection, PositionNearABacktrackingArcFollowsItsSegmentWhenTheBacktrackGoes)
{
    const std::vector<Line> lines = {
        {{{0, 0}, {0.3, 0}, {5, 0}, {8, 2}}}, {{{0, 0}, {0, 5}}}, {{{6.334, 1.25}, {6.334, 6}}}};
    TopologyPtr topology = buildTopology(lines);
    ProcessorPtr processor = makeProcessor(*topology, kEpsilon, false);
    processor->processDoubtablePos();
    ASSERT_EQ(processor->getDelVertices().size(), 1u);
    EXPECT_EQ(processor->getDelVertices().front().delType, TopoArcProcessor::kStraight);
    ASSERT_EQ(processor->getIntersectionInfos().size(), 1u);
    EXPECT_TRUE(processor->getIntersectionInfos().front().isSegmentPosition());
    ASSERT_TRUE(processor->dealProcessUnits()) << processor->getErrorMessage();
    EXPECT_EQ(processor->getPassCount(), 1);
    EXPECT_FALSE(hasVertexAt(*topology, {0.3, 0}));
    EXPECT_FALSE(hasVertexAt(*topology, {6.334, 1.25}));
    EXPECT_EQ(freshPositions(*topology, kEpsilon), 0u);
    std::size_t arcs = 0;
    for (const TopoArc* arc : topology->getTopoArcs())
        arcs += arc != nullptr ? 1 : 0;
    // The backtracking arc is cut where the end came onto it.
    EXPECT_EQ(arcs, 4u);
}

// ---- Units and snapping ---------------------------------------------------------------------

// Detection and grouping only; the units of the processor.
ProcessorPtr groupedUnits(Algorithm::Topology& topology)
{
    ProcessorPtr processor = makeProcessor(topology, kEpsilon, false);
    processor->processDoubtablePos();
    processor->cacProcessUnits();
    return processor;
}

TEST(TopoArcProcessorUnits, VertexUnitSnapsToTheMidpointAndEndsTakeTheirNodeAlong)
{
    {
        SCOPED_TRACE("two inner vertices");
        const std::vector<Line> lines = {{{{0, 0}, {5, 0.25}, {10, 0}}}, {{{0, 1}, {5, 0.5}, {10, 1}}}};
        TopologyPtr topology = buildTopology(lines);
        ProcessorPtr processor = groupedUnits(*topology);
        ASSERT_EQ(processor->getProcessUnits().size(), 1u);
        EXPECT_EQ(processor->getProcessUnits()[0].innerNodes.size(), 2u);
        ASSERT_TRUE(processor->dealProcessUnits()) << processor->getErrorMessage();
        // Both vertices meet at their midpoint, where the clean-up nodes
        // the two arcs.
        EXPECT_EQ(spokesAt(*topology, {5, 0.375}), 4u);
        EXPECT_FALSE(hasVertexAt(*topology, {5, 0.25}));
        EXPECT_FALSE(hasVertexAt(*topology, {5, 0.5}));
    }
    {
        SCOPED_TRACE("an end vertex with its node");
        // Two arcs end at (5, 0.25), beside the inner vertex (5, 0.5).
        const std::vector<Line> lines = {
            {{{5, 0.25}, {5, -5}}}, {{{0, 1}, {5, 0.5}, {10, 1}}}, {{{5, 0.25}, {-5, -5}}}};
        TopologyPtr topology = buildTopology(lines);
        ProcessorPtr processor = groupedUnits(*topology);
        ASSERT_EQ(processor->getProcessUnits().size(), 1u);
        Geometries::Point mean(0, 0);
        processor->calcFittingFirstSecondPoint(0, mean);
        EXPECT_EQ(mean, Geometries::Point(5, (0.5 + 0.25 + 0.25) / 3));
        ASSERT_TRUE(processor->dealProcessUnits()) << processor->getErrorMessage();
        EXPECT_EQ(spokesAt(*topology, {mean.getX(), mean.getY()}), 4u);
        EXPECT_EQ(spokesAt(*topology, {5, 0.25}), 0u);
    }
}

TEST(TopoArcProcessorUnits, UnitsJoinWithinTwiceEpsilonAndSegmentPositionsWithinEpsilon)
{
    // Position 1: (0, 0) near (0.3, 0). Position 2: the vertex at (d, d)
    // near a vertex, or near the inside of a segment.
    struct Case {
        const char* name;
        double d;
        bool segment;
        std::size_t units;
    };
    const std::vector<Case> cases = {
        {"vertex position 1.5 epsilon away on each axis", 0.75, false, 1},
        {"segment position 1.5 epsilon away on each axis", 0.75, true, 2},
        {"segment position within epsilon on each axis", 0.45, true, 1},
        {"vertex position beyond twice epsilon", 1.01, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Line> lines = {{{{0, 0}, {-10, 10}}}, {{{-0.3, 0}, {-5, -5}}}};
        lines.push_back({{{c.d, c.d}, {c.d - 5, c.d + 10}}});
        if (c.segment)
            lines.push_back({{{c.d + 0.3, c.d - 0.45}, {c.d + 0.3, c.d + 5}}});
        else
            lines.push_back({{{c.d + 0.3, c.d}, {c.d + 5, c.d + 10}}});
        TopologyPtr topology = buildTopology(lines);
        ProcessorPtr processor = groupedUnits(*topology);
        EXPECT_EQ(processor->getProcessUnits().size(), c.units);
    }
}

TEST(TopoArcProcessorUnits, ASegmentInsideTheCircleBringsItsNearerVertex)
{
    // A's end (0, 0) with B's short segment wholly inside the circle: the
    // unit takes the nearer of B's two vertices, the first on a tie.
    struct Case {
        const char* name;
        XY first, second;
        std::uint64_t taken;
    };
    const std::vector<Case> cases = {
        {"the first vertex nearer", {0.1, -0.1}, {0.2, -0.1}, 0},
        {"the second vertex nearer", {0.2, -0.1}, {0.1, -0.1}, 1},
        {"equally near", {-0.1, -0.1}, {0.1, -0.1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Line> lines = {{{{0, 0}, {0, 5}}}, {{c.first, c.second}}};
        TopologyPtr topology = buildTopology(lines);
        TopoArc* b = arcOf(*topology, lines[1]);
        ProcessorPtr processor = groupedUnits(*topology);
        ASSERT_EQ(processor->getProcessUnits().size(), 1u);
        const std::vector<TopoArcProcessor::IntersectionNode>& ends = processor->getProcessUnits()[0].endNodes;
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_EQ(ends[1].arc, b);
        EXPECT_EQ(ends[1].vertexIndex, b->getStartPoint() == pt(c.first) ? c.taken : 1 - c.taken);
    }
}

TEST(TopoArcProcessorUnits, SegmentUnitInsertsItsFootAndShiftsTheLaterEntriesOfThatArc)
{
    // The end of A near the inside of X's first segment; X's vertex
    // (20, 0) near the end of D, a unit without a segment node.
    const std::vector<Line> lines = {{{{5, 0.25}, {5, 5}}},
                                     {{{0, 0}, {10, 0}, {20, 0}, {30, 0}}},
                                     {{{20.25, -0.25}, {25, -5}}}};
    TopologyPtr topology = buildTopology(lines);
    TopoArc* x = arcOf(*topology, lines[1]);
    ProcessorPtr processor = groupedUnits(*topology);
    ASSERT_EQ(processor->getProcessUnits().size(), 2u);
    ASSERT_EQ(processor->getProcessUnits()[1].innerNodes.size(), 1u);
    EXPECT_EQ(processor->getProcessUnits()[1].innerNodes[0].vertexIndex, 2u);
    processor->processData();
    const std::vector<XY> inserted = {{0, 0}, {5, 0}, {10, 0}, {20, 0}, {30, 0}};
    EXPECT_EQ(verticesOf(x), inserted);
    EXPECT_EQ(verticesOf(arcOf(*topology, {{{5, 0}, {5, 5}}})), (std::vector<XY>{{5, 0}, {5, 5}}));
    // The unit behind the insertion names X's vertex by its new index, and
    // waits for the next pass.
    EXPECT_EQ(processor->getProcessUnits()[1].innerNodes[0].vertexIndex, 3u);
    EXPECT_TRUE(hasVertexAt(*topology, {20.25, -0.25}));
}

TEST(TopoArcProcessorUnits, TwoUnitsOnOneSegmentGoInByTheDistanceOfTheirFeet)
{
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "the unit nearer the segment start first" : "the farther unit first");
        const Line nearer = {{{3, 0.25}, {3, 5}}};
        const Line farther = {{{7, 0.25}, {7, 5}}};
        std::vector<Line> lines;
        lines.push_back(nearFirst ? nearer : farther);
        lines.push_back(nearFirst ? farther : nearer);
        lines.push_back({{{0, 0}, {10, 0}}});
        TopologyPtr topology = buildTopology(lines);
        TopoArc* x = arcOf(*topology, lines[2]);
        ProcessorPtr processor = groupedUnits(*topology);
        ASSERT_EQ(processor->getProcessUnits().size(), 2u);
        processor->processData();
        const std::vector<XY> expected = {{0, 0}, {3, 0}, {7, 0}, {10, 0}};
        EXPECT_EQ(verticesOf(x), expected);
    }
}

TEST(TopoArcProcessorUnits, InnerVerticesBesideATouchedSegmentEndMoveOntoIt)
{
    // L runs through X at (0, 0) and comes back near X's inside: its inner
    // vertex moves onto the node, and X gains no vertex.
    const std::vector<Line> lines = {{{{-10, 0}, {10, 0}}}, {{{-5, -5}, {0, 0}, {1, 0.3}, {1, 5}}}};
    TopologyPtr topology = buildTopology(lines);
    TopoArc* x = arcBetween(*topology, {0, 0}, {10, 0});
    TopoArc* l = arcBetween(*topology, {0, 0}, {1, 5});
    ASSERT_NE(x, nullptr);
    ASSERT_NE(l, nullptr);
    ProcessorPtr processor = groupedUnits(*topology);
    ASSERT_EQ(processor->getProcessUnits().size(), 1u);
    ASSERT_EQ(processor->getProcessUnits()[0].segmentNodes.size(), 1u);
    processor->processData();
    EXPECT_EQ(x->getPointsCount(), 2u);
    EXPECT_EQ(verticesOf(l), (std::vector<XY>{{0, 0}, {0, 0}, {1, 5}}));
}

// ---- Speed mode and weighted snapping -------------------------------------------------------

TEST(TopoArcProcessorSpeedMode, UpdateChoiceByTheShareAndCountOfChangedArcs)
{
    struct Case {
        std::size_t changed, arcs;
        bool incremental;
    };
    const std::vector<Case> cases = {
        {5, 100, false},           // exactly 5 %
        {4, 100, true},
        {1000, 1000000, false},    // exactly 1000
        {999, 1000000, true},
        {999, 19980, false},       // 999 is exactly 5 %
        {999, 19981, true},
        {0, 100, true},            // nothing changed: the update gets empty lists
        {0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.changed) + " of " + std::to_string(c.arcs));
        EXPECT_EQ(TopoArcProcessor::takesIncrementalUpdate(c.changed, c.arcs), c.incremental);
    }
}

// Far-apart short arcs with one near miss among them.
std::vector<Line> sparseLines(std::size_t count)
{
    std::vector<Line> lines = {{{{5, 0.25}, {5, 5}}}, {{{0, 0}, {10, 0}}}};
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back({{{100.0 + 20.0 * static_cast<double>(i), 0}, {110.0 + 20.0 * static_cast<double>(i), 0}}});
    return lines;
}

TEST(TopoArcProcessorSpeedMode, FewChangedArcsGoBackThroughTheIncrementalUpdate)
{
    struct Case {
        std::size_t others;
        int incremental;
    };
    // Two arcs change: under 5 % of 62 arcs, exactly 5 % of 40.
    for (const Case& c : {Case{60, 1}, Case{38, 0}}) {
        SCOPED_TRACE(c.others);
        TopologyPtr topology = buildTopology(sparseLines(c.others));
        ProcessorPtr processor = makeProcessor(*topology, kEpsilon, true);
        processor->processDoubtablePos();
        ASSERT_TRUE(processor->dealProcessUnits()) << processor->getErrorMessage();
        EXPECT_EQ(processor->getPassCount(), 1);
        EXPECT_EQ(processor->getIncrementalUpdateCount(), c.incremental);
        EXPECT_EQ(spokesAt(*topology, {5, 0}), 3u);
        EXPECT_EQ(freshPositions(*topology, kEpsilon), 0u);
    }
}

TEST(TopoArcProcessorSpeedMode, LaterDetectionsTestOnlyFlaggedArcs)
{
    // Two near misses; only the first arc carries flag 5.
    const std::vector<Line> lines = {
        {{{5, 0.25}, {5, 5}}}, {{{0, 0}, {10, 0}}}, {{{50, 0.25}, {50, 5}}}, {{{45, 0}, {55, 0}}}};
    TopologyPtr topology = buildTopology(lines);
    TopoArc* a = arcOf(*topology, lines[0]);
    Algorithm::TopologyUtil::setTopoArcFlag(a, TopoArcProcessor::kPositionFlag);
    ProcessorPtr processor = makeProcessor(*topology, kEpsilon, true);
    processor->processDoubtablePos2();
    ASSERT_EQ(processor->getIntersectionInfos().size(), 1u);
    EXPECT_EQ(processor->getIntersectionInfos()[0].arc, a);
    // The first detection tests every arc and flags those of a position.
    processor->processDoubtablePos();
    EXPECT_EQ(processor->getIntersectionInfos().size(), 2u);
    for (const Line& line : lines)
        EXPECT_TRUE(Algorithm::TopologyUtil::isTopoArcFlag(arcOf(*topology, line), TopoArcProcessor::kPositionFlag));
    // Outside speed mode nothing is flagged.
    TopologyPtr plain = buildTopology(lines);
    ProcessorPtr plainProcessor = makeProcessor(*plain, kEpsilon, false);
    plainProcessor->processDoubtablePos();
    EXPECT_FALSE(Algorithm::TopologyUtil::isTopoArcFlag(arcOf(*plain, lines[0]), TopoArcProcessor::kPositionFlag));
}

TEST(TopoArcProcessorSpeedMode, AClosedArcMovesBothEnds)
{
    // The ring's first vertex lies beside the inner vertex (0, -0.25).
    const std::vector<Line> lines = {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
                                     {{{-5, -1}, {0, -0.25}, {5, -1}}}};
    for (bool speed : {false, true}) {
        SCOPED_TRACE(speed ? "speed mode" : "plain mode");
        TopologyPtr topology = buildTopology(lines);
        ASSERT_TRUE(snapsClean(*topology, kEpsilon, speed));
        // The mean of the inner vertex and the ring's first and last
        // vertex; the ring counts once among the node's spokes.
        const XY meeting = {0, -0.25 / 3.0};
        EXPECT_EQ(spokesAt(*topology, meeting), 3u);
        for (const TopoArc* arc : topology->getTopoArcs()) {
            if (arc->getPointsCount() == 5) {
                EXPECT_TRUE(arc->getLineString()->isClosed());
            }
        }
    }
}

TEST(TopoArcProcessorWeighted, AUnitSnapsOntoTheVertexOfTheLowestLayer)
{
    // The end of A beside the inner vertex (0, 0) of B.
    struct Case {
        const char* name;
        int layerA, layerB;
        bool weighted;
        XY meeting;
    };
    const std::vector<Case> cases = {
        {"end vertex of layer 3, inner vertex of layer 1", 3, 1, true, {0, 0}},
        {"equal layers: the first end node", 1, 1, true, {0.25, 0.25}},
        {"end vertex of the lower layer", 1, 3, true, {0.25, 0.25}},
        {"the mean without weights", 3, 1, false, {0.125, 0.125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool speed : {false, true}) {
            SCOPED_TRACE(speed ? "speed mode" : "plain mode");
            std::vector<Line> lines = {{{{0.25, 0.25}, {3, 5}}, c.layerA}, {{{-5, 0}, {0, 0}, {5, -2}}, c.layerB}};
            TopologyPtr topology = buildTopology(lines);
            ASSERT_TRUE(snapsClean(*topology, kEpsilon, speed, c.weighted));
            EXPECT_EQ(spokesAt(*topology, c.meeting), 3u);
        }
    }
}

// ---- The loop on every fixture --------------------------------------------------------------

TEST(TopoArcProcessorLoop, EveryFixtureEndsWithNoPositionLeftInBothModes)
{
    std::vector<std::vector<Line> > fixtures = {
        {{{{0, 0.5}, {0, 5}}}, {{{0, 0}, {10, 0}}}},
        {{{{0, 0}, {0, 5}}}, {{{0.1, -0.1}, {0.2, -0.1}}}},
        {{{{0, 0}, {0, 5}}}, {{{0.5, 0}, {0.2, 0}}}},
        {{{{0, 0}, {0, 5}}}, {{{0.3, 0}, {0.3, -5}}}},
        {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}, {{{-5, 4.7}, {4.7, -5}}}},
        {{{{0, 0.3}, {3, 0.2}, {6, 0.4}, {9, 0.1}, {9, 5}}}, {{{-1, 0}, {10, 0}}}},
        {{{{5, 0.25}, {5, 5}}}, {{{0, 0}, {10, 0}, {20, 0}, {30, 0}}}, {{{20.25, -0.25}, {25, -5}}}},
        {{{{3, 0.25}, {3, 5}}}, {{{7, 0.25}, {7, 5}}}, {{{0, 0}, {10, 0}}}},
        {{{{-10, 0}, {10, 0}}}, {{{-5, -5}, {0, 0}, {1, 0.3}, {1, 5}}}},
        // A small street grid with ends stopping short and vertices beside
        // the crossing streets.
        {{{{0, 0}, {9.7, 0.1}}}, {{{10, -10}, {10, 10}}}, {{{10.3, 0}, {20, 0}}}, {{{0, 5}, {10.2, 5.2}, {20, 5}}},
         {{{5, -10}, {5.1, 4.75}}}, {{{5.2, 5.3}, {5, 10}}}},
    };
    fixtures.push_back(backtrackLines(true));
    fixtures.push_back(backtrackLines(false));
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        SCOPED_TRACE(i);
        for (bool speed : {false, true}) {
            SCOPED_TRACE(speed ? "speed mode" : "plain mode");
            TopologyPtr topology = buildTopology(fixtures[i]);
            EXPECT_GT(freshPositions(*topology, kEpsilon), 0u);
            EXPECT_TRUE(snapsClean(*topology, kEpsilon, speed));
        }
    }
}

// An arc that zigzags k times within epsilon of the node it shares with
// another arc: every pass erases the bent backtrack next to the node, and
// snaps nothing, so the loop needs about k passes.
std::vector<Line> zigzagLines(int k)
{
    Line zigzag;
    zigzag.points.push_back({0, 0});
    for (int i = 1; i <= k; ++i) {
        const double y = -0.4 * i / (k + 1);
        const double x = std::sqrt(0.45 * 0.45 - y * y);
        zigzag.points.push_back({i % 2 == 1 ? x : -x, y});
    }
    zigzag.points.push_back({0, -5});
    return {zigzag, {{{0, 0}, {0, 5}}}};
}

TEST(TopoArcProcessorLoop, TheLoopEndsAtThePassBoundAndSaysSo)
{
    {
        SCOPED_TRACE("ten backtracks");
        TopologyPtr topology = buildTopology(zigzagLines(10));
        ProcessorPtr processor = makeProcessor(*topology, kEpsilon, false);
        processor->processDoubtablePos();
        ASSERT_TRUE(processor->dealProcessUnits()) << processor->getErrorMessage();
        EXPECT_GE(processor->getPassCount(), 5);
        EXPECT_EQ(freshPositions(*topology, kEpsilon), 0u);
    }
    for (bool speed : {false, true}) {
        SCOPED_TRACE(speed ? "ninety backtracks, speed mode" : "ninety backtracks, plain mode");
        TopologyPtr topology = buildTopology(zigzagLines(90));
        ProcessorPtr processor = makeProcessor(*topology, kEpsilon, speed);
        processor->processDoubtablePos();
        EXPECT_FALSE(processor->dealProcessUnits());
        EXPECT_EQ(processor->getPassCount(), TopoArcProcessor::kMaxPasses);
        EXPECT_NE(processor->getErrorMessage().find("64 passes"), std::string::npos) << processor->getErrorMessage();
        // What the last detection found is left for the caller.
        EXPECT_FALSE(processor->getIntersectionInfos().empty());
    }
}

TEST(TopoArcProcessorLoop, NothingToDoWithoutTopologyOrPositions)
{
    ProcessorPtr none(TopoArcProcessor::create());
    EXPECT_FALSE(none->processDoubtablePos());
    EXPECT_FALSE(none->dealProcessUnits());
    TopologyPtr topology = buildTopology({{{{0, 0}, {10, 0}}}, {{{0, 3}, {10, 3}}}});
    ProcessorPtr processor = makeProcessor(*topology, kEpsilon, false);
    EXPECT_TRUE(processor->processDoubtablePos());
    EXPECT_TRUE(processor->getIntersectionInfos().empty());
    EXPECT_TRUE(processor->dealProcessUnits());
    EXPECT_EQ(processor->getPassCount(), 0);
    TopoArcProcessor* raw = TopoArcProcessor::create();
    TopoArcProcessor::destroy(raw);
    EXPECT_EQ(raw, nullptr);
}

} // namespace
} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel
