#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>

#include "topology/TopologyConsistency.h"
#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Envelope;
using Vel::Geometries::Point;

namespace {

std::vector<XY> vertices(const TopoArc* arc)
{
    std::vector<XY> xy;
    for (const Point& p : arc->getLineString()->getPoints())
        xy.emplace_back(p.getX(), p.getY());
    return xy;
}

// An arc added as it is, without the redundant-vertex clean-up of adding.
TopoArc* addRaw(Topology& topology, std::initializer_list<XY> xys)
{
    TopoArc* arc = new TopoArc(line(xys), true);
    topology.buildNodeAndArcTopo(arc, -1, -1);
    topology.addTopoArcDirectly(arc);
    return arc;
}

bool listed(Topology& topology, const TopoArc* arc)
{
    const AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
    return std::find(arcs.begin(), arcs.end(), arc) != arcs.end();
}

} // namespace

TEST(TopologyCleanup, RedundantVerticesGoAndEndsStay)
{
    struct Case {
        double tolerance;
        std::initializer_list<XY> input;
        std::vector<XY> expected;
    };
    const Case cases[] = {
        {0.0, {{0, 0}, {5, 0}, {5, 0}, {10, 0}}, {{0, 0}, {5, 0}, {10, 0}}},
        {0.0, {{0, 0}, {5, 0}, {10, 0}, {10, 0}}, {{0, 0}, {5, 0}, {10, 0}}},
        {0.0, {{0, 0}, {0, 0}, {5, 5}, {10, 0}}, {{0, 0}, {5, 5}, {10, 0}}},
        {0.0, {{0, 0}, {10, 0}}, {{0, 0}, {10, 0}}},
        {0.0, {{0, 0}, {5, 1}, {10, 0}}, {{0, 0}, {5, 1}, {10, 0}}},
        // Close vertices within the tolerance; the last pair drops the one
        // before the end.
        {0.1, {{0, 0}, {0.05, 0}, {5, 0}, {9.95, 0}, {10, 0}}, {{0, 0}, {5, 0}, {10, 0}}},
    };
    for (const Case& c : cases) {
        Topology topology;
        topology.setRedundancyVertexTolerance(c.tolerance);
        TopoArc* arc = addRaw(topology, c.input);
        topology.dealRedundancyVertex();
        EXPECT_EQ(vertices(arc), c.expected);
    }
}

TEST(TopologyCleanup, RedundantVertexRemovalReindexesTheArc)
{
    Topology topology;
    topology.setRedundancyVertexTolerance(0.1);
    TopoArc* arc = addRaw(topology, {{0, 0}, {5, 0}, {5, 0.05}, {10, 0}});
    topology.dealRedundancyVertex();
    EXPECT_EQ(vertices(arc), std::vector<XY>({{0, 0}, {5, 0}, {10, 0}}));
    EXPECT_TRUE(topology.searchTopoArcs(Envelope(4, 0.04, 6, 0.06)).empty());
    expectConsistent(topology);
}

TEST(TopologyCleanup, NodeFittingKeepsTheNodeWithTheMostNeighbours)
{
    Topology topology;
    // Two outer nodes, each 0.08 from the middle one and 0.16 apart: only
    // the middle node reaches both.
    addLine(topology, {{-0.08, 0}, {-10, 0}});
    addLine(topology, {{0.08, 0}, {10, 0}});
    addLine(topology, {{0, 0}, {0, 10}});
    TopoNode* middle = topology.findTopoNode(Point(0, 0), 0)[0];

    // A tolerance of 0 changes nothing.
    AlgorithmVectorT<TopoArc*> collapsed;
    topology.dealNodeFitting(topology.getTopoNodes(), collapsed, 0.0, true);
    EXPECT_EQ(topology.getTopoNodesSize(), 6u);

    const AlgorithmVectorT<TopoNode*> nodes(topology.getTopoNodes());
    topology.dealNodeFitting(nodes, collapsed, 0.1, true);
    expectConsistent(topology);
    EXPECT_EQ(topology.getTopoNodesSize(), 4u);
    EXPECT_TRUE(samePoint(middle->getPoint(), 0, 0));
    EXPECT_EQ(middle->getArcSpokeSize(), 3u);
    for (const TopoArc* arc : topology.getTopoArcs())
        EXPECT_TRUE(arc->getStartNode() == middle);
}

TEST(TopologyCleanup, NodeFittingDistanceTestFollowsTheProcessBit)
{
    // A node in the corner of the search square, farther than the tolerance.
    for (const std::uint64_t processType : {31ull, 15ull}) {
        Topology topology;
        topology.setTopoProcessType(processType);
        addLine(topology, {{0, 0}, {0, 10}});
        addLine(topology, {{0.09, 0.09}, {10, 0}});
        AlgorithmVectorT<TopoArc*> collapsed;
        const AlgorithmVectorT<TopoNode*> nodes(topology.getTopoNodes());
        topology.dealNodeFitting(nodes, collapsed, 0.1, true);
        expectConsistent(topology);
        EXPECT_EQ(topology.getTopoNodesSize(), (processType & 0x10) ? 3u : 4u);
    }
}

TEST(TopologyCleanup, NodeFittingHandsBackAShortArcThatBecameALoop)
{
    Topology topology;
    addLine(topology, {{0, 0}, {0, 10}});
    TopoArc* shortArc = addLine(topology, {{0, 0}, {0.05, 0}});
    addLine(topology, {{0.05, 0}, {10, 0}});
    AlgorithmVectorT<TopoArc*> collapsed;
    const AlgorithmVectorT<TopoNode*> nodes(topology.getTopoNodes());
    topology.dealNodeFitting(nodes, collapsed, 0.1, false);
    expectConsistent(topology);
    ASSERT_EQ(collapsed.size(), 1u);
    EXPECT_EQ(collapsed[0], shortArc);
    EXPECT_FALSE(listed(topology, shortArc));
    EXPECT_EQ(topology.getTopoArcsSize(), 2u);
    EXPECT_EQ(topology.getTopoNodesSize(), 3u);
    TopoArc::destroyArc(collapsed[0]);
}

TEST(TopologyCleanup, NodeFittingHandsBackTheArcsLeftInvalidBeforeAndAfterTheMerges)
{
    // Over the whole node list: an arc already invalid is found before the
    // merges; a two-point arc whose ends are merged without the distance
    // test (process type 31) is longer than the tolerance, so the merge
    // keeps it, and only the check after the merges finds the loop.
    struct Case {
        const char* name;
        std::uint64_t processType;
        std::vector<std::vector<XY> > lines;
        bool raw;
        std::size_t handedBack;
        std::size_t arcsLeft;
    };
    const Case cases[] = {
        {"nothing to merge", 15, {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}, false, 0, 2},
        {"a loop of two points, no merge", 15, {{{0, 0}, {10, 0}}, {{5, 5}, {5, 5}}}, true, 1, 1},
        {"ends merged beyond the tolerance", 31, {{{0, 0}, {0.09, 0.09}}, {{0.09, 0.09}, {10, 0}}}, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        topology.setTopoProcessType(c.processType);
        for (const std::vector<XY>& xys : c.lines) {
            if (c.raw)
                addRaw(topology, {xys[0], xys[1]});
            else
                addLine(topology, {xys[0], xys[1]});
        }
        AlgorithmVectorT<TopoArc*> collapsed;
        const AlgorithmVectorT<TopoNode*> nodes(topology.getTopoNodes());
        topology.dealNodeFitting(nodes, collapsed, 0.1, false);
        expectConsistent(topology);
        EXPECT_EQ(collapsed.size(), c.handedBack);
        EXPECT_EQ(topology.getTopoArcsSize(), c.arcsLeft);
        for (TopoArc* arc : collapsed) {
            EXPECT_FALSE(listed(topology, arc));
            TopoArc::destroyArc(arc);
        }
    }
}

TEST(TopologyCleanup, DuplicateArcsDropAnArcLeftInvalidWhetherOrNotAnyMerge)
{
    // A two-point loop among the arcs: a pass that merges checks every arc
    // in its pseudo-node pass; one that merges nothing leaves it to the
    // check at the end.
    struct Case {
        const char* name;
        bool duplicate;
        std::size_t arcsLeft;
    };
    const Case cases[] = {
        {"no duplicate", false, 2},
        {"beside a duplicate pair", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        addLine(topology, {{0, 0}, {10, 0}}, 1, 1);
        addLine(topology, {{10, 0}, {10, 10}}, 1, 1);
        if (c.duplicate)
            addLine(topology, {{10, 0}, {0, 0}}, 2, 1);
        const TopoArc* loop = addRaw(topology, {{5, 5}, {5, 5}});
        topology.dealDuplicateArcs();
        EXPECT_EQ(topology.getTopoArcsSize(), c.arcsLeft);
        EXPECT_FALSE(listed(topology, loop));
    }
}

TEST(TopologyCleanup, DuplicateArcsLeaveOneCarryingBothThenThePseudoNodeIsJoined)
{
    // Two features running over the same two arcs, split at (10, 0).
    Topology topology;
    addLine(topology, {{0, 0}, {10, 0}}, 2, 1);
    addLine(topology, {{10, 0}, {20, 0}}, 2, 1);
    addLine(topology, {{10, 0}, {0, 0}}, 1, 1);
    addLine(topology, {{20, 0}, {10, 0}}, 1, 1);
    topology.dealDuplicateArcs();
    expectConsistent(topology);
    ASSERT_EQ(topology.getTopoArcsSize(), 1u);
    const TopoArc* kept = topology.getTopoArc(0);
    EXPECT_EQ(kept->getID(), 1);
    ASSERT_EQ(kept->getCommonFIDs().size(), 2u);
    EXPECT_EQ(kept->getCommonFIDs()[0], 1);
    EXPECT_EQ(kept->getCommonFIDs()[1], 2);
    EXPECT_EQ(kept->getPointsCount(), 3u);
    EXPECT_EQ(topology.getTopoNodesSize(), 2u);
}

TEST(TopologyCleanup, DuplicateStepOrdersArcsByLayerAndIdThenByList)
{
    // Apart from one another, so that nothing merges: only the order moves.
    // Equal keys come in runs and alone, out of order, on two layers.
    struct Input {
        int id;
        int layer;
    };
    const Input inputs[] = {{3, 1}, {3, 1}, {1, 2}, {1, 1}, {2, 1}, {2, 1}, {1, 1}, {3, 1}, {1, 2}, {0, 2}};
    Topology topology;
    std::vector<const TopoArc*> made;
    double y = 0.0;
    for (const Input& input : inputs) {
        made.push_back(addLine(topology, {{0, y}, {10, y}}, input.id, input.layer));
        y += 10.0;
    }
    topology.dealDuplicateArcs();
    const AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
    ASSERT_EQ(arcs.size(), made.size());
    // Made: 0:(1,3) 1:(1,3) 2:(2,1) 3:(1,1) 4:(1,2) 5:(1,2) 6:(1,1) 7:(1,3) 8:(2,1) 9:(2,0).
    const std::size_t expected[] = {3, 6, 4, 5, 0, 1, 7, 9, 2, 8};
    for (std::size_t i = 0; i < arcs.size(); ++i)
        EXPECT_EQ(arcs[i], made[expected[i]]) << "position " << i;
}

TEST(TopologyCleanup, DuplicateArcsOfAListAreHandedBack)
{
    Topology topology;
    TopoArc* a = addLine(topology, {{0, 0}, {5, 1}, {10, 0}}, 1, 1);
    TopoArc* b = addLine(topology, {{10, 0}, {5, 1}, {0, 0}}, 2, 1);
    addLine(topology, {{0, 0}, {0, 10}}, 3, 1);
    addLine(topology, {{10, 0}, {10, 10}}, 4, 1);
    b->setAttribute(7);
    a->setAttribute(9);
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(b);
    arcs.push_back(a);
    AlgorithmVectorT<TopoArc*> removed, invalid;
    topology.dealDuplicateArcs(arcs, removed, invalid, false, true);
    expectConsistent(topology);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], b);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0], a);
    EXPECT_EQ(a->getAttribute(), 7u);
    EXPECT_TRUE(invalid.empty());
    EXPECT_FALSE(listed(topology, b));
    TopoArc::destroyArc(removed[0]);
}

TEST(TopologyCleanup, DefaultBuildStepsLeaveNoZeroAreaFace)
{
    // The same square added twice: with the default tolerance of 0 the
    // coinciding edges must still be recognised as duplicates.
    Topology topology;
    for (int id = 1; id <= 2; ++id) {
        const GeometryGuard square(Vel::Geometries::GeometryFactory::createPolygon(
            ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), true));
        topology.addGeometry(square.geometry, id, 1, 0, -1);
    }
    topology.dealArcSelfIntersection();
    topology.dealArcsIntersection();
    topology.dealRedundancyVertex();
    topology.dealNodeFitting();
    topology.dealDuplicateArcs();
    topology.dealPsudoNode();
    expectConsistent(topology);
    EXPECT_EQ(topology.getTopoArcsSize(), 1u);
    topology.buildTopoPolygon();
    EXPECT_EQ(topology.getNetPolygonsSize(), 1u);
    EXPECT_EQ(topology.getIslandPolygonsSize(), 1u);
}

TEST(TopologyCleanup, PseudoNodesJoinOnlyMatchingArcs)
{
    Topology topology;
    addLine(topology, {{0, 0}, {10, 0}}, 1, 1, 7);
    addLine(topology, {{10, 0}, {20, 0}}, 2, 1, 7);
    addLine(topology, {{0, 10}, {10, 10}}, 3, 1, 7);
    addLine(topology, {{10, 10}, {20, 10}}, 4, 2, 7);
    topology.dealPsudoNode();
    expectConsistent(topology);
    // Same layer and name: joined; different layers: left apart.
    EXPECT_EQ(topology.getTopoArcsSize(), 3u);
    EXPECT_EQ(topology.getTopoNodesSize(), 5u);
    EXPECT_TRUE(topology.findTopoNode(Point(10, 0), 0).empty());
    EXPECT_EQ(topology.findTopoNode(Point(10, 10), 0).size(), 1u);
}

// The nodes the pseudo-node step drops leave the node index before its
// next use, also when new nodes take their freed slots at once: a new line
// ending on or near a dropped node gets a node of its own (the fuzzy
// tolerance matches nodes within it), and the index then holds exactly the
// listed nodes.
TEST(TopologyCleanup, DroppedPseudoNodesLeaveTheNodeIndexBeforeItsNextUse)
{
    struct Case {
        double tolerance;
        // Where the new line's ends lie from two dropped nodes.
        double offset;
    };
    const Case cases[] = {{0.0, 0.0}, {0.5, 0.0}, {0.5, 0.25}, {0.5, -0.4}};
    for (const Case& c : cases) {
        Topology topology;
        TopologyParameters parameters = topology.getParameters();
        parameters.fuzzyTolerance = c.tolerance;
        topology.setParameters(parameters);
        for (int k = 0; k < 8; ++k)
            addLine(topology, {{10.0 * k, 0}, {10.0 * (k + 1), 0}}, 1, 1, 7);
        topology.dealPsudoNode();
        ASSERT_EQ(topology.getTopoArcsSize(), 1u) << "tolerance " << c.tolerance;
        ASSERT_EQ(topology.getTopoNodesSize(), 2u);
        // Straight after the step, before anything else reads the index: a
        // line from one dropped node's place to another's, over the joined
        // arc (ends only: no split).
        addLine(topology, {{20.0 + c.offset, 0}, {20.0 + c.offset, 5}, {30.0 + c.offset, 5}, {30.0 + c.offset, 0}}, 2,
                2, 8);
        EXPECT_EQ(topology.getTopoNodesSize(), 4u) << "tolerance " << c.tolerance << ", offset " << c.offset;
        expectConsistent(topology);
        // Searched once more: nothing dropped comes back.
        for (int k : {1, 4, 5, 6, 7})
            EXPECT_TRUE(topology.findTopoNode(Point(10.0 * k, 0), 0.5).empty()) << "node " << k;
        topology.dealPsudoNode();
        EXPECT_EQ(topology.getTopoArcsSize(), 2u);
        expectConsistent(topology);
    }
}

// A chain of pieces running both ways round joins into one line through
// every vertex in order, whichever end each join extends; the joined line's
// points are plain copies, also where a piece's points carried a spatial
// reference of their own.
TEST(TopologyCleanup, PseudoNodesJoinAChainIntoOneLineOfPlainPoints)
{
    // Bit k set: piece k runs against the chain.
    for (unsigned reversed : {0x00u, 0xffu, 0x55u, 0x92u, 0x0fu, 0xf0u}) {
        for (int marked = -1; marked < 8; ++marked) {
            Topology topology;
            for (int k = 0; k < 8; ++k) {
                const double x0 = k;
                const double x1 = k + 1;
                TopoArc* arc = (reversed >> k) & 1 ? addLine(topology, {{x1, 0}, {x0, 0}}, 1, 1, 7)
                                                   : addLine(topology, {{x0, 0}, {x1, 0}}, 1, 1, 7);
                if (k == marked)
                    for (Point& p : arc->getLineString()->getPoints())
                        p.setSRID(4326);
            }
            topology.dealPsudoNode();
            expectConsistent(topology);
            ASSERT_EQ(topology.getTopoArcsSize(), 1u);
            const std::vector<XY> xy = vertices(topology.getTopoArcs()[0]);
            ASSERT_EQ(xy.size(), 9u);
            const bool rising = xy.front().first == 0;
            for (std::size_t i = 0; i < xy.size(); ++i)
                EXPECT_EQ(xy[i], XY(static_cast<double>(rising ? i : 8 - i), 0.0))
                    << "reversed " << reversed << ", marked " << marked << ", vertex " << i;
            for (const Point& p : topology.getTopoArcs()[0]->getLineString()->getPoints())
                EXPECT_EQ(p.getSRID(), 0) << "reversed " << reversed << ", marked " << marked;
        }
    }
}

TEST(TopologyCleanup, PseudoNodeUpdateFillsTheRecord)
{
    Topology topology;
    TopoArc* a = addLine(topology, {{0, 0}, {10, 0}}, 1, 1);
    TopoArc* b = addLine(topology, {{10, 0}, {20, 0}}, 2, 1);
    addLine(topology, {{20, 0}, {20, 10}}, 3, 2);
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(b);
    arcs.push_back(a);
    AlgorithmVectorT<TopoArc*> invalid;
    TopoUpdateInfo info;
    topology.dealPsudoNode(arcs, invalid, info, false);
    expectConsistent(topology);
    // The arc with the smaller id absorbs the other.
    ASSERT_EQ(info.removedArcs->size(), 1u);
    EXPECT_EQ((*info.removedArcs)[0], b);
    ASSERT_EQ(info.changedArcs->size(), 1u);
    EXPECT_EQ((*info.changedArcs)[0], a);
    ASSERT_EQ(info.addedArcs->size(), 1u);
    EXPECT_EQ((*info.addedArcs)[0], a);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0], a);
    EXPECT_TRUE(samePoint(a->getEndPoint(), 20, 0));
    topology.updateArcPostProcess(info);
    EXPECT_EQ((*info.removedArcs)[0], nullptr);
    expectConsistent(topology);
}
