// Small angles of TopoArcProcessor: spikes inside arcs flattened sweep by
// sweep, sharp wedges between two arcs at a node opened.

#include <RefineKernel/ArcSnap/TopoArcProcessor.h>

#include "ArcSnapTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {
namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

// The returned owner keeps the line alive while flattenSpike changes it in place.
Algorithm::OwnedGeometry<Geometries::LineString> spikeLine(const std::vector<XY>& points)
{
    Geometries::GeoVectorT<Geometries::Point> vertices;
    for (const XY& p : points)
        vertices.push_back(pt(p));
    return Algorithm::OwnedGeometry<Geometries::LineString>(Geometries::GeometryFactory::createLineString(vertices));
}

std::vector<XY> spikeVertices(const Geometries::LineString& line)
{
    std::vector<XY> out;
    for (const Geometries::Point& p : line.getPoints())
        out.emplace_back(p.getX(), p.getY());
    return out;
}

// The size check must come first: on a mismatch it leaves this helper before the loop can index
// past the shorter list, though the calling test goes on. The tolerance is there because feet on a
// leg are computed.
void expectSameVertices(const std::vector<XY>& actual, const std::vector<XY>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-12) << "vertex " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-12) << "vertex " << i;
    }
}

// The angle at the middle vertex of three.
double cornerAngle(const XY& at, const XY& a, const XY& b)
{
    // The vertex goes first, then the ends of the two legs. Cases at exactly alpha take their
    // limit from here, since a rounded literal could land on either side of the angle.
    return GeometryAlgorithm::cacAngle(pt(at), pt(a), pt(b), GeometryAlgorithm::GeoALG_ZERO);
}

// ---- Spikes ---------------------------------------------------------------------------------

TEST(TopoArcSmallAngleSpikes, OneSweepMovesTheNearerNeighbourOfTheLastSpikeOntoTheOtherLeg)
{
    struct Case {
        const char* name;
        std::vector<XY> line;
        double angle;
        std::vector<XY> after;
        bool changed;
    };
    // The spike (0, 0) - (10, 0) - (5, 0.2) turns back at 0.04 rad.
    const double spike = cornerAngle({10, 0}, {5, 0.2}, {0, 0});
    // Legs of 25 at 0.28 rad: (0, 0) - (25, 0) and (0, 0) - (24, 7).
    const double equalLegs = cornerAngle({0, 0}, {25, 0}, {24, 7});
    // Only an angle below alpha is a spike, so one of exactly alpha stays. The end of the shorter
    // leg goes to its foot on the longer one: (5, 0.2) is about 5.004 from (10, 0), the other leg
    // is 10 long, and the foot is (5, 0). An inner vertex is moved there, but the end of a line
    // must keep its place, so the foot is added as a new vertex next to it. With two spikes the
    // one at (15, 5) is handled and the one at (10, 0) is left for another sweep.
    const std::vector<Case> cases = {
        {"an angle of exactly alpha stays", {{0, 0}, {10, 0}, {5, 0.2}}, spike, {{0, 0}, {10, 0}, {5, 0.2}}, false},
        {"three vertices, the shorter leg towards the end: a vertex before the last",
         {{0, 0}, {10, 0}, {5, 0.2}},
         0.1,
         {{0, 0}, {10, 0}, {5, 0}, {5, 0.2}},
         true},
        {"three vertices, the shorter leg towards the start: a new first vertex",
         {{5, 0.2}, {10, 0}, {0, 0}},
         0.1,
         {{5, 0}, {5, 0.2}, {10, 0}, {0, 0}},
         true},
        {"an inner spike, the following leg shorter: that vertex moves",
         {{-5, -5}, {0, 0}, {10, 0}, {5, 0.2}, {5, 5}},
         0.1,
         {{-5, -5}, {0, 0}, {10, 0}, {5, 0}, {5, 5}},
         true},
        {"an inner spike, the previous leg shorter: that vertex moves",
         {{5, 5}, {5, 0.2}, {10, 0}, {0, 0}, {-5, -5}},
         0.1,
         {{5, 5}, {5, 0}, {10, 0}, {0, 0}, {-5, -5}},
         true},
        {"equal legs: the previous vertex moves",
         {{-5, -5}, {24, 7}, {0, 0}, {25, 0}, {25, -5}},
         equalLegs + 0.01,
         {{-5, -5}, {24, 0}, {0, 0}, {25, 0}, {25, -5}},
         true},
        {"a spike folded flat by the sweep before is no change",
         {{0, 0}, {10, 0}, {5, 0}, {5, 5}},
         0.1,
         {{0, 0}, {10, 0}, {5, 0}, {5, 5}},
         false},
        {"the foot of an end already on the other leg adds no copy of it",
         {{0, 0}, {10, 0}, {5, 0}},
         0.1,
         {{0, 0}, {10, 0}, {5, 0}},
         false},
        {"two spikes: only the last one",
         {{0, 0}, {10, 0}, {5, 0.2}, {5, 5}, {15, 5}, {10, 5.2}},
         0.1,
         {{0, 0}, {10, 0}, {5, 0.2}, {5, 5}, {15, 5}, {10, 5}, {10, 5.2}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = spikeLine(c.line);
        // The return value must agree with the geometry: true for a line that changed, false for
        // one left as it was. The sweeps need this to know when to stop.
        EXPECT_EQ(TopoArcProcessor::flattenSpike(*line, c.angle), c.changed);
        expectSameVertices(spikeVertices(*line), c.after);
    }
}

TEST(TopoArcSmallAngleSpikes, SweepsRunUntilOneChangesNothingAndDoNothingWithoutAnAngle)
{
    // A spike inside an arc and one at an arc's end, beside a plain arc.
    const std::vector<Line> lines = {{{{-5, -5}, {0, 0}, {10, 0}, {5, 0.2}, {5, 5}}},
                                     {{{20, 0}, {30, 0}, {25, 0.2}}},
                                     {{{0, 20}, {10, 20}}}};
    // Zero or a negative alpha turns the step off: it succeeds without a single sweep and the arcs
    // can still be looked up by their first points.
    for (double alpha : {0.0, -0.1}) {
        SCOPED_TRACE(alpha);
        TopologyPtr topology = buildTopology(lines);
        ProcessorPtr processor = makeProcessor(*topology, 0.5, false);
        processor->setSmallAngleEpsilon(alpha);
        EXPECT_TRUE(processor->dealSelfArcSmallAngle());
        EXPECT_EQ(processor->getSpikeSweepCount(), 0);
        for (const Line& line : lines)
            EXPECT_NE(arcOf(*topology, line), nullptr);
    }
    TopologyPtr topology = buildTopology(lines);
    ProcessorPtr processor = makeProcessor(*topology, 0.5, false);
    processor->setSmallAngleEpsilon(0.1);
    ASSERT_TRUE(processor->dealSelfArcSmallAngle()) << processor->getErrorMessage();
    // At least one sweep that flattens and a last one that finds nothing more to change.
    EXPECT_GE(processor->getSpikeSweepCount(), 2);
    // Each spike is folded onto its longer leg, where the clean-up nodes it.
    EXPECT_EQ(spokesAt(*topology, {5, 0}), 3u);
    // The spokes lead towards (20, 0), towards (30, 0) and up to the kept end (25, 0.2). The
    // stretch from 25 to 30 was run there and back; three spokes mean it is counted once, where a
    // leftover duplicate would give four.
    EXPECT_EQ(spokesAt(*topology, {25, 0}), 3u);
    for (const TopoArc* arc : topology->getTopoArcs()) {
        // flattenSpike changes the line it is given, so it tries a copy and the topology's arc
        // stays untouched.
        Algorithm::OwnedGeometry<Geometries::LineString> copy(arc->getLineString()->clone());
        EXPECT_FALSE(TopoArcProcessor::flattenSpike(*copy, 0.1));
    }
    // After the sweeps end, a further run's first sweep changes nothing.
    std::vector<std::vector<XY> > before;
    for (const TopoArc* arc : topology->getTopoArcs())
        before.push_back(verticesOf(arc));
    ASSERT_TRUE(processor->dealSelfArcSmallAngle());
    // The count belongs to the latest run and does not add up over runs; the one sweep is the one
    // that finds nothing.
    EXPECT_EQ(processor->getSpikeSweepCount(), 1);
    std::vector<std::vector<XY> > after;
    for (const TopoArc* arc : topology->getTopoArcs())
        after.push_back(verticesOf(arc));
    // Compares exactly, including the order of the arcs, so a run without spikes must not even
    // reorder them.
    EXPECT_EQ(after, before);
}

// ---- Wedges ---------------------------------------------------------------------------------

TopoNode* wedgeNodeAt(Algorithm::Topology& topology, const XY& at)
{
    // Matches the point exactly, which suits fixtures whose nodes lie at the coordinates given.
    // Returns null if no node is there, so callers check before use.
    for (TopoNode* node : topology.getTopoNodes())
        if (node->getPoint() == pt(at))
            return node;
    return nullptr;
}

TEST(TopoArcSmallAngleWedges, TheArcOfTheShorterLegMovesOntoTheOtherArcsLine)
{
    struct Case {
        const char* name;
        std::vector<Line> lines;
        // dealDoubleArcSmallAngle(arc of line first, arc of line second)
        // at (0, 0).
        std::size_t first, second;
        double angle;
        // Every line's arc afterwards, in the order of the lines.
        std::vector<std::vector<XY> > after;
    };
    // The leg is just the segment at the node: 10 here and about 5.1 for the short one, whatever
    // follows it. The angle between them is about 0.197 rad, so the limit of 0.3 used below takes
    // it in.
    const Line longLeg = {{{0, 0}, {10, 0}, {20, 5}}};
    const Line shortLeg = {{{0, 0}, {5, 1}, {5, 6}}};
    const double between = cornerAngle({0, 0}, {10, 0}, {5, 1});
    // In contrast to a spike, a wedge of exactly alpha is dealt with. The vertex next to the node
    // goes to its foot on the other leg, (5, 1) to (5, 0), and the rest of the arc stays. If the
    // arc has only two vertices, that vertex is its far end: the node there must move too, and
    // with it the ends of the other arcs meeting in it, or they would come apart.
    const std::vector<Case> cases = {
        {"wider than alpha: nothing", {longLeg, shortLeg}, 0, 1, between - 0.01, {longLeg.points, shortLeg.points}},
        {"exactly alpha: the shorter leg moves",
         {longLeg, shortLeg},
         0,
         1,
         between,
         {longLeg.points, {{0, 0}, {5, 0}, {5, 6}}}},
        {"the first arc's leg shorter: the first moves",
         {longLeg, shortLeg},
         1,
         0,
         0.3,
         {longLeg.points, {{0, 0}, {5, 0}, {5, 6}}}},
        {"legs of equal length: the second moves",
         {{{{0, 0}, {25, 0}, {25, -5}}}, {{{0, 0}, {24, 7}, {24, 30}}}},
         0,
         1,
         0.3,
         {{{0, 0}, {25, 0}, {25, -5}}, {{0, 0}, {24, 0}, {24, 30}}}},
        {"an arc ending at the node: its vertex before the last",
         {longLeg, {{{5, 6}, {5, 1}, {0, 0}}}},
         0,
         1,
         0.3,
         {longLeg.points, {{5, 6}, {5, 0}, {0, 0}}}},
        {"two vertices: the far end moves, with every arc at the far node",
         {longLeg, {{{0, 0}, {5, 1}}}, {{{5, 1}, {5, 6}}}, {{{8, 4}, {5, 1}}}},
         1,
         0,
         0.3,
         {longLeg.points, {{0, 0}, {5, 0}}, {{5, 0}, {5, 6}}, {{8, 4}, {5, 0}}}},
        {"two vertices ending at the node: its start moves",
         {longLeg, {{{5, 1}, {0, 0}}}, {{{5, 1}, {5, 6}}}},
         0,
         1,
         0.3,
         {longLeg.points, {{5, 0}, {0, 0}}, {{5, 0}, {5, 6}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(c.lines);
        // Looked up before the call, because the moved arcs no longer have the points of their
        // lines. The pointers stay good since the arcs are changed in place.
        std::vector<TopoArc*> arcs;
        for (const Line& line : c.lines)
            arcs.push_back(arcOf(*topology, line));
        TopoNode* node = wedgeNodeAt(*topology, {0, 0});
        ASSERT_NE(node, nullptr);
        ProcessorPtr processor = makeProcessor(*topology, 0.5, false);
        processor->dealDoubleArcSmallAngle(arcs[c.first], arcs[c.second], node, c.angle);
        for (std::size_t i = 0; i < arcs.size(); ++i)
            expectSameVertices(verticesOf(arcs[i]), c.after[i]);
        // The far node went with the arc ends.
        for (const TopoArc* arc : arcs) {
            // A far end that moved without its node would show here, even where the vertices are
            // right.
            EXPECT_EQ(arc->getStartNode()->getPoint(), arc->getStartPoint());
            EXPECT_EQ(arc->getEndNode()->getPoint(), arc->getEndPoint());
        }
    }
}

TEST(TopoArcSmallAngleWedges, EveryPairOfNeighbourSpokesIsOpenedAtEveryNode)
{
    // At (0, 0): a long spoke, a short one 0.1 rad beside it and a third
    // far from both, turned so that the sharp pair falls anywhere in the
    // sorted spokes, the last paired with the first included.
    for (double turn : {0.0, 2.0, 4.0, 5.5}) {
        SCOPED_TRACE(turn);
        // Rotates about (0, 0), so lengths and angles between the spokes stay the same for every
        // turn.
        auto turned = [turn](double x, double y) {
            return XY(x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn));
        };
        // The legs are 10 and 5 long and 0.1 rad apart, below the alpha of 0.2. The third spoke is
        // more than 1.9 rad from either, so no other pair is sharp and only the short spoke should
        // move.
        const std::vector<Line> lines = {{{turned(0, 0), turned(10, 0)}},
                                         {{turned(0, 0), turned(5 * std::cos(0.1), 5 * std::sin(0.1))}},
                                         {{turned(0, 0), turned(-3, 6)}}};
        TopologyPtr topology = buildTopology(lines);
        TopoArc* shortSpoke = arcOf(*topology, lines[1]);
        ASSERT_NE(shortSpoke, nullptr);
        ProcessorPtr processor = makeProcessor(*topology, 0.5, false);
        processor->setSmallAngleEpsilon(0.2);
        ASSERT_TRUE(processor->dealArcSmallAngle());
        // The short spoke's far end lies on the long spoke's line now.
        const XY foot = turned(5 * std::cos(0.1), 0);
        // The foot lies 5 * cos(0.1), about 4.975, along the long spoke. Turning and projecting
        // both round, hence a wider tolerance than for the plain vertices.
        EXPECT_NEAR(shortSpoke->getEndPoint().getX(), foot.first, 1e-9);
        EXPECT_NEAR(shortSpoke->getEndPoint().getY(), foot.second, 1e-9);
    }
    {
        SCOPED_TRACE("a node of two spokes: the second handling of its pair finds the wedge closed");
        // With two spokes each is the other's neighbour on both sides, so the pair comes up twice.
        // The angle is about 0.0997 rad and the shorter leg ends at (5, 0.5), with its foot at (5,
        // 0).
        const std::vector<Line> lines = {{{{0, 0}, {10, 0}, {10, 10}}}, {{{0, 0}, {5, 0.5}, {0, 10}}}};
        TopologyPtr topology = buildTopology(lines);
        ProcessorPtr processor = makeProcessor(*topology, 0.5, false);
        processor->setSmallAngleEpsilon(0.2);
        ASSERT_TRUE(processor->dealArcSmallAngle());
        // Found by its two ends, which stay in place while the vertex between them moves.
        TopoArc* moved = arcBetween(*topology, {0, 0}, {0, 10});
        ASSERT_NE(moved, nullptr);
        expectSameVertices(verticesOf(moved), {{0, 0}, {5, 0}, {0, 10}});
        // A whole further run must leave the result alone too: (5, 0) is already its own foot on
        // the other leg.
        ASSERT_TRUE(processor->dealArcSmallAngle());
        expectSameVertices(verticesOf(moved), {{0, 0}, {5, 0}, {0, 10}});
    }
    {
        SCOPED_TRACE("no angle: nothing");
        const std::vector<Line> lines = {{{{0, 0}, {10, 0}}}, {{{0, 0}, {5, 0.5}}}};
        TopologyPtr topology = buildTopology(lines);
        // The small angle is left unset here, and the wedge of about 0.1 rad must stay: the step
        // does nothing until an angle is given, and still reports success.
        ProcessorPtr processor = makeProcessor(*topology, 0.5, false);
        ASSERT_TRUE(processor->dealArcSmallAngle());
        EXPECT_NE(arcOf(*topology, lines[1]), nullptr);
    }
}

} // namespace
} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel
