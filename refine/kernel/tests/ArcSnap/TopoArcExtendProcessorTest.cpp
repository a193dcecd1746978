// The arc extension processor: the river passes, the detection of doubtful
// dangling ends, their units and moves, and the loop.

#include <RefineKernel/ArcSnap/TopoArcExtendProcessor.h>

#include "ArcSnapTestSupport.h"

#include <RefineKernel/ArcSnap/PassSteps.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;

struct ExtenderRelease {
    void operator()(TopoArcExtendProcessor* p) const { TopoArcExtendProcessor::destroy(p); }
};
typedef std::unique_ptr<TopoArcExtendProcessor, ExtenderRelease> ExtenderPtr;

ExtenderPtr makeExtender(Topology& topology, double minDistance, double maxDistance)
{
    ExtenderPtr processor(TopoArcExtendProcessor::create());
    processor->setTopology(&topology);
    processor->setMinDistanceEpsilon(minDistance);
    processor->setMaxDistanceEpsilon(maxDistance);
    return processor;
}

// The arcs of the first `count` lines, found before anything moves.
std::vector<TopoArc*> arcsOfLines(Topology& topology, const std::vector<Line>& lines, std::size_t count)
{
    std::vector<TopoArc*> arcs;
    for (std::size_t i = 0; i < count; ++i)
        arcs.push_back(arcOf(topology, lines[i]));
    return arcs;
}

// The positions of the nodes with exactly `spokes` spokes.
std::vector<XY> nodesWithSpokes(Topology& topology, std::size_t spokes)
{
    std::vector<XY> out;
    for (const TopoNode* node : topology.getTopoNodes())
        if (node->getArcSpokeSize() == spokes)
            out.emplace_back(node->getPoint().getX(), node->getPoint().getY());
    return out;
}

// ---- The minimum-distance pass --------------------------------------------------------------

struct RiverCase {
    const char* name;
    std::vector<Line> lines;
    bool noded;
    double distance;
    // The vertices of the arcs of the first lines after the pass.
    std::vector<std::vector<XY> > after;
};

TEST(TopoArcExtendProcessorRiver, MinimumDistancePassSnapsDanglesOntoNearbyVertices)
{
    const std::vector<RiverCase> cases = {
        {"no other arc within the distance",
         {{{{0, 0}, {0, 10}}}, {{{3, -5}, {3, 5}}}},
         true,
         1.0,
         {{{0, 0}, {0, 10}}, {{3, -5}, {3, 5}}}},
        {"distance 0: a vertex a hair off the dangle stays",
         {{{{0, 0}, {0, 10}}}, {{{-5, -5}, {0, 0}, {5, -5}}}, {{{-5, 5}, {1e-9, 0}, {5, 5}}}},
         false,
         0.0,
         {{{0, 0}, {0, 10}}, {{-5, -5}, {0, 0}, {5, -5}}, {{-5, 5}, {1e-9, 0}, {5, 5}}}},
        {"a vertex on the edge of the square snaps, one just beyond it stays",
         {{{{0, 0}, {0, 10}}}, {{{-5, -5}, {1, -1}, {5, -5}}}, {{{-5, 5}, {-1.000001, 0.5}, {-8, -4}}}},
         false,
         1.0,
         {{{0, 0}, {0, 10}}, {{-5, -5}, {0, 0}, {5, -5}}, {{-5, 5}, {-1.000001, 0.5}, {-8, -4}}}},
        {"two vertices of one arc both move onto the dangle",
         {{{{0, 0}, {0, 10}}}, {{{-5, -0.5}, {-0.4, -0.5}, {0.4, -0.6}, {5, -0.5}}}},
         false,
         1.0,
         {{{0, 0}, {0, 10}}, {{-5, -0.5}, {0, 0}, {0, 0}, {5, -0.5}}}},
        // The spur's own end at the junction is no candidate (its own arc),
        // but moves with the junction all the same.
        {"the first vertex of another arc takes every arc at its node along",
         {{{{0, 0}, {0.6, 0.3}}}, {{{0, 0}, {0, -10}}}, {{{0, 0}, {10, 0}}}},
         true,
         1.0,
         {{{0.6, 0.3}, {0.6, 0.3}}, {{0.6, 0.3}, {0, -10}}, {{0.6, 0.3}, {10, 0}}}},
        // The second dangle lies exactly on the vertex the first dangle's
        // group took: one group, meeting at the first dangle.
        {"a dangle on a position an earlier group registered joins it",
         {{{{0, 0}, {0.6, 0}}}, {{{0.6, -5}, {0.6, 0}, {0.6, 5}}}},
         false,
         1.0,
         {{{0, 0}, {0, 0}}, {{0.6, -5}, {0, 0}, {0.6, 5}}}},
    };
    for (const RiverCase& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(c.lines, c.noded);
        const std::vector<TopoArc*> arcs = arcsOfLines(*topology, c.lines, c.after.size());
        for (const TopoArc* arc : arcs)
            ASSERT_NE(arc, nullptr);
        ExtenderPtr processor = makeExtender(*topology, c.distance, 0.0);
        ASSERT_TRUE(processor->processRiverMinDist());
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            EXPECT_EQ(verticesOf(arcs[i]), c.after[i]) << "line " << i;
            // A moved end carries its node.
            EXPECT_EQ(arcs[i]->getStartNode()->getPoint(), pt(c.after[i].front())) << "line " << i;
            EXPECT_EQ(arcs[i]->getEndNode()->getPoint(), pt(c.after[i].back())) << "line " << i;
        }
    }
}

// ---- The maximum-distance pass --------------------------------------------------------------

TEST(TopoArcExtendProcessorRiver, MaximumDistancePassJoinsADangleToOneAheadOfIt)
{
    // Hanging arcs end on trunks (the last lines, split by the build).
    const Line trunkLeft = {{{-10, -30}, {-10, 30}}};
    const Line trunkRight = {{{30, -30}, {30, 30}}};
    const Line hanging = {{{0, 0}, {-10, 0}}};
    const std::vector<RiverCase> cases = {
        {"an isolated arc is never linked",
         {{{{11, 0}, {30, 0}}}, {{{0, 0}, {10, 0}}}, trunkRight},
         true,
         3.0,
         {{{11, 0}, {30, 0}}, {{0, 0}, {10, 0}}}},
        {"a closed loop is never linked",
         {{{{-1, 0}, {-10, 0}}}, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}, trunkLeft},
         true,
         3.0,
         {{{-1, 0}, {-10, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
        {"no dangle within the distance",
         {hanging, {{{5, 0}, {30, 0}}}, trunkLeft, trunkRight},
         true,
         3.0,
         {{{0, 0}, {-10, 0}}, {{5, 0}, {30, 0}}}},
        {"a partner at exactly 135 degrees is taken",
         {hanging, {{{1, 1}, {30, 1}}}, trunkLeft, trunkRight},
         true,
         3.0,
         {{{1, 1}, {-10, 0}}, {{1, 1}, {30, 1}}}},
        {"a partner just under 135 degrees is not",
         {hanging, {{{1, 1.01}, {30, 1.01}}}, trunkLeft, trunkRight},
         true,
         3.0,
         {{{0, 0}, {-10, 0}}, {{1, 1.01}, {30, 1.01}}}},
        // The first dangle takes p; the second's best partner is p, so it
        // stays, although q ahead of it is free.
        {"a dangle whose best partner is taken stays as it is",
         {{{{0, 1}, {0, 10}}},
          {{{1.5, 0}, {10, 0}}},
          {{{0, 0}, {0, -10}}},
          {{{0.2, -0.8}, {5, -10}}},
          {{{-20, 10}, {20, 10}}},
          {{{-20, -10}, {20, -10}}},
          {{{10, -5}, {10, 5}}}},
         true,
         2.0,
         {{{0, 0}, {0, 10}}, {{1.5, 0}, {10, 0}}, {{0, 0}, {0, -10}}, {{0.2, -0.8}, {5, -10}}}},
        {"two dangles hanging from one node are never linked",
         {{{{1, 0}, {0, 0}}}, {{{2, 0.1}, {0, 0}}}},
         true,
         2.0,
         {{{1, 0}, {0, 0}}, {{2, 0.1}, {0, 0}}}},
    };
    for (const RiverCase& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(c.lines);
        const std::vector<TopoArc*> arcs = arcsOfLines(*topology, c.lines, c.after.size());
        for (const TopoArc* arc : arcs)
            ASSERT_NE(arc, nullptr);
        ExtenderPtr processor = makeExtender(*topology, 0.0, c.distance);
        ASSERT_TRUE(processor->processRiverMaxDist());
        for (std::size_t i = 0; i < arcs.size(); ++i)
            EXPECT_EQ(verticesOf(arcs[i]), c.after[i]) << "line " << i;
    }
}

TEST(TopoArcExtendProcessorRiver, ProcessRiverRunsTheMinimumDistancePassAlone)
{
    // A dangle 2 m behind another, straight ahead: beyond the minimum
    // distance, within the maximum.
    const std::vector<Line> lines = {{{{0, 0}, {-10, 0}}}, {{{2, 0}, {30, 0}}}, {{{-10, -30}, {-10, 30}}},
                                     {{{30, -30}, {30, 30}}}};
    TopologyPtr topology = buildTopology(lines);
    TopoArc* first = arcOf(*topology, lines[0]);
    ExtenderPtr processor = makeExtender(*topology, 1.0, 3.0);
    ASSERT_TRUE(processor->processRiver());
    EXPECT_EQ(verticesOf(first), (std::vector<XY>{{0, 0}, {-10, 0}}));
    ASSERT_TRUE(processor->processRiverMaxDist());
    EXPECT_EQ(verticesOf(first), (std::vector<XY>{{2, 0}, {-10, 0}}));
}

// ---- Detection ------------------------------------------------------------------------------

struct DanglingCase {
    const char* name;
    // The tested arc and the arc it comes near.
    Line arc, near;
    // The positions of the tested arc: (vertex, near index 1, near index 2).
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t> > positions;
};

TEST(TopoArcExtendProcessorDetection, DanglingEndsByCircleContinuationAndSegment)
{
    typedef std::tuple<std::uint64_t, std::uint64_t, std::uint64_t> P;
    // Ends at (0, 0.5): coming straight down, and coming along the x axis
    // (parallel to every horizontal segment).
    const Line down = {{{0, 0.5}, {0, 10}}};
    const Line along = {{{0, 0.5}, {-10, 0.5}}};
    const Line middle = {{{-10, -5}, {-5, 0}, {5, 0}, {10, -5}}};
    const std::vector<DanglingCase> cases = {
        {"meets, crossing ahead on a middle segment", down, middle, {P(0, 2, 1)}},
        {"meets, crossing ahead on the first segment", down, {{{-5, 0}, {5, 0}, {10, -5}}}, {P(0, 1, 0)}},
        {"meets, crossing ahead on the last segment", down, {{{-10, -5}, {-5, 0}, {5, 0}}}, {P(0, 2, 1)}},
        {"meets, no crossing, first segment with its first vertex inside", along, {{{0.5, 0}, {10, 0}, {15, -5}}},
         {P(0, 0, 0)}},
        {"meets, no crossing, first segment with its first vertex outside", along, {{{-5, 0}, {10, 0}, {15, -5}}}, {}},
        {"meets, no crossing, last segment with its last vertex inside", along, {{{15, -5}, {10, 0}, {0.5, 0}}},
         {P(0, 1, 2)}},
        {"meets, no crossing, last segment with its last vertex outside", along, {{{15, -5}, {10, 0}, {-5, 0}}}, {}},
        {"meets, no crossing, middle segment", along, middle, {P(0, 2, 1)}},
        {"meets, no crossing, a two-vertex arc near its first vertex", along, {{{0.5, 0}, {10, 0}}}, {P(0, 0, 0)}},
        // Tested at its far end too, so that the arc's direction does not
        // decide (the mend of the first-and-last segment).
        {"meets, no crossing, a two-vertex arc near its last vertex", along, {{{10, 0}, {0.5, 0}}}, {P(0, 0, 1)}},
        {"in the square, outside the circle", along, {{{-10, -10}, {0.9, -0.45}, {10, -10}}}, {}},
        {"inside the circle, no crossing, first segment", along, {{{0.2, 0.1}, {0.5, 0.2}, {10, -5}}}, {P(0, 0, 0)}},
        {"inside the circle, no crossing, last segment", along, {{{10, -5}, {0.5, 0.2}, {0.2, 0.1}}}, {P(0, 1, 2)}},
        {"inside the circle, no crossing, middle segment", along, {{{-10, -5}, {0.2, 0.1}, {0.5, 0.2}, {10, -5}}},
         {P(0, 2, 1)}},
        {"inside the circle, crossing on a middle segment: the next segment is tested", down,
         {{{-10, -5}, {-0.3, 0}, {0.3, 0}, {0.9, 0.9}, {10, 10}}}, {P(0, 2, 1), P(0, 3, 2)}},
        {"a crossing ends the tests of the end", down, {{{-10, 0}, {0.3, 0}, {0.6, -0.6}, {10, -0.6}}}, {P(0, 1, 0)}},
        // The crossing at (2, 0) lies behind the end (the mend): the
        // segment is a plain segment position and the tests go on.
        {"a crossing behind the end is no continuation", {{{0, 3}, {4, 0.2}, {5, 0.3}}},
         {{{-20, -5}, {-10, 0}, {5.2, 0}, {5.6, -0.6}, {20, -0.6}}}, {P(2, 2, 1), P(2, 3, 2)}},
        // Five metres ahead, beyond the distance (the mend): the first
        // segment then records only its first vertex, which lies far.
        {"a crossing beyond the distance is no continuation", {{{0, 0.5}, {-10, 1.5}}},
         {{{-15, 0}, {15, 0}, {20, -5}}}, {}},
        {"an arc dangling at both ends is tested at both", {{{0, 0.5}, {0, 5}, {10, 5}, {10, 0.5}}},
         {{{-10, -5}, {-5, 0}, {15, 0}, {20, -5}}}, {P(0, 2, 1), P(3, 2, 1)}},
        {"a closed arc is never tested", {{{0, 0.5}, {0, 5}, {5, 5}, {5, 0.5}, {0, 0.5}}},
         {{{-10, -5}, {-5, 0}, {15, 0}, {20, -5}}}, {}},
        {"a middle vertex is never tested", {{{-10, 5}, {0, 0.5}, {10, 5}}}, middle, {}},
    };
    for (const DanglingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Line> lines = {c.arc, c.near};
        TopologyPtr topology = buildTopology(lines);
        TopoArc* arc = arcOf(*topology, c.arc);
        TopoArc* near = arcOf(*topology, c.near);
        ASSERT_NE(arc, nullptr);
        ASSERT_NE(near, nullptr);
        ExtenderPtr processor = makeExtender(*topology, 0.0, 1.0);
        ASSERT_TRUE(processor->processDoubtablePos());
        std::vector<P> found;
        for (const TopoArcExtendProcessor::IntersectionInformation& p : processor->getIntersectionInfos()) {
            if (p.arc != arc)
                continue;
            EXPECT_EQ(p.nearArc, near);
            found.emplace_back(p.vertexIndex, p.nearIndex1, p.nearIndex2);
        }
        EXPECT_EQ(found, c.positions);
    }
}

// ---- Units and their moves ------------------------------------------------------------------

struct SnapCase {
    const char* name;
    std::vector<Line> lines;
    double epsilon;
    // Where the dangling end (the first line's) ends up, on a node of three
    // spokes, and where no vertex may be.
    XY node;
    std::vector<XY> absent;
};

TEST(TopoArcExtendProcessorUnits, AnEndGoesToTheCrossingAheadElseToItsFootOrTheNearestVertex)
{
    const Line middle = {{{-10, -5}, {-5, 0}, {5, 0}, {10, -5}}};
    // Where the end from (-3, 6) through (0, 0.6) crosses the x axis.
    Geometries::Point crossing(0, 0);
    Algorithm::GeometryAlgorithm::cacPointOn2Line(pt({-5, 0}), pt({5, 0}), pt({-3, 6}), pt({0, 0.6}), crossing,
                                                  Algorithm::GeometryAlgorithm::GeoALG_ZERO);
    const std::vector<SnapCase> cases = {
        {"the continuation crosses a nearby segment: the crossing goes into it",
         {{{{-3, 6}, {0, 0.6}}}, middle},
         1.0,
         {crossing.getX(), crossing.getY()},
         {{0, 0}}},
        {"no crossing: the foot goes into the segment", {{{{-10, 0.5}, {0, 0.5}}}, middle}, 1.0, {0, 0}, {}},
        // Taking the crossing at (2, 0) would fold the end back over (4, 0.2).
        {"a crossing behind the end: the foot instead",
         {{{{0, 3}, {4, 0.2}, {5, 0.3}}}, {{{-20, -5}, {-10, 0}, {10, 0}, {20, -5}}}},
         0.5,
         {5, 0},
         {{2, 0}}},
        {"a crossing ahead beyond the distance: the foot instead",
         {{{{-10, 1.5}, {0, 0.5}}}, {{{-20, -5}, {-15, 0}, {15, 0}, {20, -5}}}},
         1.0,
         {0, 0},
         {{5, 0}}},
        {"the foot beyond every segment: a single end goes to the nearest segment vertex",
         {{{{-5, 0.3}, {-0.3, 0.3}}}, {{{-10, -5}, {0, 0}, {10, 0}, {20, -5}}}},
         0.5,
         {0, 0},
         {{-0.3, 0}}},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(c.lines);
        ExtenderPtr processor = makeExtender(*topology, 0.0, c.epsilon);
        ASSERT_TRUE(processor->processDoubtablePos());
        ASSERT_EQ(processor->getIntersectionInfos().size(), 1u);
        ASSERT_TRUE(processor->dealProcessUnits()) << processor->getErrorMessage();
        EXPECT_EQ(processor->getPassCount(), 1);
        EXPECT_EQ(nodesWithSpokes(*topology, 3), std::vector<XY>{c.node});
        for (const XY& at : c.absent)
            EXPECT_FALSE(hasVertexAt(*topology, at));
        EXPECT_TRUE(consistentTopology(*topology));
    }
}

TEST(TopoArcExtendProcessorUnits, ACrossingAHairBesideASegmentVertexIsThatVertex)
{
    // The end lies on the line from its neighbour through H's vertex p, so
    // its continuation crosses H at p up to the last digits: it must end at
    // p itself, not beside it (which left a dangling sliver arc wherever a
    // second end came to p).
    const Geometries::Point p(0.3, -0.2);
    const Geometries::Point neighbour(1.2, -50);
    const double dx = p.getX() - neighbour.getX(), dy = p.getY() - neighbour.getY();
    const double length = std::sqrt(dx * dx + dy * dy);
    const XY end = {p.getX() - dx / length * 2.0, p.getY() - dy / length * 2.0};
    const std::vector<Line> lines = {{{{-100, 1}, {-50, 1.5}, {p.getX(), p.getY()}, {50, -1}, {100, 0.5}}},
                                     {{{-1, -100}, {neighbour.getX(), neighbour.getY()}, end}}};
    Geometries::Point crossing(0, 0);
    Algorithm::GeometryAlgorithm::cacPointOn2Line(pt({-50, 1.5}), p, neighbour, pt(end), crossing,
                                                  Algorithm::GeometryAlgorithm::GeoALG_ZERO);
    // The fixture's point: a hair beside p, not on it.
    ASSERT_FALSE(crossing == p);
    ASSERT_LT(Geometries::Point::Distance(crossing, p, false), 1e-18);
    TopologyPtr topology = buildTopology(lines);
    ExtenderPtr processor = makeExtender(*topology, 0.0, 5.0);
    processor->processDoubtablePos();
    ASSERT_TRUE(processor->dealProcessUnits()) << processor->getErrorMessage();
    EXPECT_EQ(spokesAt(*topology, {p.getX(), p.getY()}), 3u);
    EXPECT_EQ(nodesWithSpokes(*topology, 3).size(), 1u);
}

TEST(TopoArcExtendProcessorUnits, NearTheFirstVertexOfAnotherArcBothMeetAtTheirMeanWithTheWholeJunction)
{
    // A spur shorter than epsilon from the junction of B and C: its end
    // and the junction meet at their mean, and the spur's own end at the
    // junction goes along (the end node moves with every arc at it).
    const std::vector<Line> lines = {{{{0, 0}, {0.3, 0.6}}},
                                     {{{0, 0}, {10, 0}, {15, -5}}},
                                     {{{0, 0}, {0, -10}, {-5, -15}}}};
    TopologyPtr topology = buildTopology(lines);
    const std::vector<TopoArc*> arcs = arcsOfLines(*topology, lines, 3);
    ExtenderPtr processor = makeExtender(*topology, 0.0, 1.0);
    processor->processDoubtablePos();
    processor->cacProcessUnits();
    ASSERT_EQ(processor->getProcessUnits().size(), 1u);
    EXPECT_EQ(processor->getProcessUnits()[0].endNodes.size(), 3u);
    Geometries::Point mean(0, 0);
    processor->calcFittingFirstSecondPoint(0, mean);
    EXPECT_NEAR(mean.getX(), 0.1, 1e-12);
    EXPECT_NEAR(mean.getY(), 0.2, 1e-12);
    processor->processData();
    EXPECT_EQ(arcs[0]->getStartPoint(), mean);
    EXPECT_EQ(arcs[0]->getEndPoint(), mean);
    EXPECT_EQ(arcs[1]->getStartPoint(), mean);
    EXPECT_EQ(arcs[2]->getStartPoint(), mean);

    // The whole loop on a fresh copy: the spur is gone and B and C meet
    // at the mean.
    TopologyPtr again = buildTopology(lines);
    ExtenderPtr loop = makeExtender(*again, 0.0, 1.0);
    loop->processDoubtablePos();
    ASSERT_TRUE(loop->dealProcessUnits()) << loop->getErrorMessage();
    EXPECT_FALSE(hasVertexAt(*again, {0, 0}));
    EXPECT_EQ(spokesAt(*again, {mean.getX(), mean.getY()}), 2u);
    EXPECT_EQ(again->getTopoArcsSize(), 2u);
    EXPECT_TRUE(consistentTopology(*again));
}

TEST(TopoArcExtendProcessorUnits, AnEndCarriedOntoASegmentAtAJunctionTakesTheJunctionAlong)
{
    // The end's continuation crosses C just beside the junction of B, C
    // and D, whose node is also in the unit as B's and D's first vertex:
    // the junction moves to the crossing whole, instead of leaving a sliver
    // of C between the old junction and the new one.
    const std::vector<Line> lines = {{{{0, 0}, {-10, 0}, {-15, -5}}},
                                     {{{0, 0}, {10, 0}, {15, -5}}},
                                     {{{0, 0}, {0, -10}}},
                                     {{{1, 5}, {0.3, 0.4}}}};
    Geometries::Point crossing(0, 0);
    Algorithm::GeometryAlgorithm::cacPointOn2Line(pt({0, 0}), pt({10, 0}), pt({1, 5}), pt({0.3, 0.4}), crossing,
                                                  Algorithm::GeometryAlgorithm::GeoALG_ZERO);
    TopologyPtr topology = buildTopology(lines);
    ExtenderPtr processor = makeExtender(*topology, 0.0, 1.0);
    processor->processDoubtablePos();
    processor->cacProcessUnits();
    ASSERT_EQ(processor->getProcessUnits().size(), 1u);
    EXPECT_EQ(processor->getProcessUnits()[0].endNodes.size(), 3u);
    EXPECT_EQ(processor->getProcessUnits()[0].segmentNodes.size(), 1u);
    ASSERT_TRUE(processor->dealProcessUnits()) << processor->getErrorMessage();
    EXPECT_FALSE(hasVertexAt(*topology, {0, 0}));
    EXPECT_EQ(spokesAt(*topology, {crossing.getX(), crossing.getY()}), 4u);
    EXPECT_EQ(topology->getTopoArcsSize(), 4u);
    EXPECT_TRUE(consistentTopology(*topology));
}

TEST(TopoArcExtendProcessorUnits, TwoEndsNearOneVertexShareAUnitOnlyWhenTheyCoincideExactly)
{
    // Two ends beside the junction of B and E, from the left and from
    // below.
    const std::vector<Line> lines = {{{{0, 0}, {10, 0}, {15, -5}}},
                                     {{{0, 0}, {5, -5}}},
                                     {{{-10, 0.5}, {-0.3, 0.5}}},
                                     {{{-0.3, -10}, {-0.3, -0.5}}}};
    struct Case {
        const char* name;
        bool move;
        double apart;
        std::size_t units;
    };
    const std::vector<Case> cases = {
        {"a metre apart", false, 0.0, 2},
        {"a hair apart", true, 1e-9, 2},
        {"on one position", true, 0.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(lines);
        TopoArc* second = arcOf(*topology, lines[3]);
        ASSERT_NE(second, nullptr);
        if (c.move) {
            // Two separate nodes on one position, as a river pass leaves
            // them.
            const Geometries::Point at(-0.3, 0.5 - c.apart);
            second->getEndPoint() = at;
            second->getEndNode()->setPoint(at);
        }
        ExtenderPtr processor = makeExtender(*topology, 0.0, 0.7);
        processor->processDoubtablePos();
        processor->cacProcessUnits();
        EXPECT_EQ(processor->getProcessUnits().size(), c.units);
    }
}

TEST(TopoArcExtendProcessorUnits, SeveralEndsBeyondEverySegmentMeetAtTheirMean)
{
    // A's end lies near C's middle segment, beyond its start, and near B's
    // first vertex: no crossing, no foot on C, so the two ends meet at their
    // mean and C gains no vertex.
    const std::vector<Line> lines = {{{{-5, 0.3}, {-0.3, 0.3}}},
                                     {{{-0.2, 0.7}, {-0.2, 5}, {5, 5}}},
                                     {{{-10, -5}, {0, 0}, {10, 0}, {20, -5}}}};
    TopologyPtr topology = buildTopology(lines);
    const std::vector<TopoArc*> arcs = arcsOfLines(*topology, lines, 3);
    ExtenderPtr processor = makeExtender(*topology, 0.0, 0.5);
    processor->processDoubtablePos();
    processor->cacProcessUnits();
    ASSERT_EQ(processor->getProcessUnits().size(), 1u);
    const TopoArcExtendProcessor::ProcessUnit& unit = processor->getProcessUnits()[0];
    EXPECT_EQ(unit.endNodes.size(), 2u);
    EXPECT_TRUE(unit.innerNodes.empty());
    ASSERT_EQ(unit.segmentNodes.size(), 1u);
    EXPECT_EQ(unit.segmentNodes[0].arc, arcs[2]);
    processor->processData();
    const Geometries::Point mean(-0.25, 0.5);
    EXPECT_NEAR(arcs[0]->getEndPoint().getX(), mean.getX(), 1e-12);
    EXPECT_NEAR(arcs[0]->getEndPoint().getY(), mean.getY(), 1e-12);
    EXPECT_EQ(arcs[1]->getStartPoint(), arcs[0]->getEndPoint());
    EXPECT_EQ(verticesOf(arcs[2]), lines[2].points);
}

// ---- The loop and the object ----------------------------------------------------------------

TEST(TopoArcExtendProcessorLoop, NothingToDoAndNoTopology)
{
    const std::vector<Line> lines = {{{{0, 0}, {0, 10}}}, {{{3, -5}, {3, 5}}}};
    TopologyPtr topology = buildTopology(lines);
    ExtenderPtr processor = makeExtender(*topology, 0.0, 1.0);
    processor->setLinkArcStyle(5);
    ASSERT_TRUE(processor->processDoubtablePos());
    EXPECT_TRUE(processor->getIntersectionInfos().empty());
    EXPECT_TRUE(processor->dealProcessUnits());
    EXPECT_EQ(processor->getPassCount(), 0);
    EXPECT_EQ(verticesOf(arcOf(*topology, lines[0])), lines[0].points);

    // A copy carries the parameters and the topology, not the positions.
    const std::vector<Line> near = {{{{0, 0.5}, {0, 10}}}, {{{-5, 0}, {5, 0}}}};
    TopologyPtr other = buildTopology(near);
    processor->setTopology(other.get());
    ASSERT_TRUE(processor->processDoubtablePos());
    EXPECT_FALSE(processor->getIntersectionInfos().empty());
    TopoArcExtendProcessor copy(*processor);
    EXPECT_EQ(copy.getTopology(), other.get());
    EXPECT_EQ(copy.getMaxDistanceEpsilon(), 1.0);
    EXPECT_EQ(copy.getLinkArcStyle(), 5);
    EXPECT_TRUE(copy.getIntersectionInfos().empty());

    ExtenderPtr alone(TopoArcExtendProcessor::create());
    EXPECT_FALSE(alone->processRiver());
    EXPECT_FALSE(alone->processRiverMaxDist());
    EXPECT_FALSE(alone->processDoubtablePos());
    EXPECT_FALSE(alone->dealProcessUnits());
    EXPECT_NE(alone->getErrorMessage().find("no topology"), std::string::npos);
}

TEST(ArcSnapPassBound, StopsAfterTwoPassesWithoutFewerPositionsOrAtTheBound)
{
    struct Case {
        const char* name;
        // The positions each detection leaves, the first being the start.
        std::vector<std::size_t> counts;
        // The pass after which the loop stops (0: it runs to the end).
        int stopsAfter;
        const char* reason;
    };
    std::vector<std::size_t> falling;
    for (std::size_t k = 100; k > 20; --k)
        falling.push_back(k);
    const std::vector<Case> cases = {
        {"falling to none", {5, 3, 1, 0}, 0, ""},
        {"one pass without fewer positions", {5, 5, 4, 3, 0}, 0, ""},
        {"two passes in a row without fewer positions", {5, 6, 6, 1}, 2, "two passes in a row"},
        {"falling, but past the bound", falling, TopoArcExtendProcessor::kMaxPasses, "bound of 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcSnap::PassBound bound(TopoArcExtendProcessor::kMaxPasses);
        bound.start();
        std::string error;
        int stoppedAfter = 0;
        for (std::size_t k = 1; k < c.counts.size(); ++k) {
            bound.countPass();
            if (!bound.mayFollow(c.counts[k - 1], c.counts[k], "test", error)) {
                stoppedAfter = bound.passes();
                break;
            }
        }
        EXPECT_EQ(stoppedAfter, c.stopsAfter);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel
