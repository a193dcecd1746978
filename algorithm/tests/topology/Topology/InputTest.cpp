/*
 * Checks what a topology makes of geometry as it is handed in: arcs with cut or refused
 * coordinates, end nodes shared exactly or within a tolerance, simple nodes for points, and the
 * joining of two arcs at a node that only they share. The tests fill their own topology, a fresh
 * one for each table row, so no state passes between them. Precision, fuzzy tolerance and link
 * style act on later calls, so each is set before the input or the question it should affect. A
 * join hands back the absorbed arc still listed in the topology, and the test must remove it
 * before counting arcs.
 */
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiPoint.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LinearRing;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;

namespace {

// Copies into a standard vector so that a list of ids can be compared with a literal in one
// expectation, length and order included.
std::vector<int> ints(const AlgorithmVectorT<int>& v)
{
    return std::vector<int>(v.begin(), v.end());
}

} // namespace

TEST(TopologyInput, PrecisionCutsCoordinatesOnlyWhenAsked)
{
    Topology topology;
    topology.setPrecision(2);
    // The cut goes toward zero: 1.239 becomes 1.23 and -1.239 becomes -1.23, where a floor would
    // give -1.24. The 0.29 guards against a plain multiply and truncate: 0.29 * 100 is a little
    // below 29 in doubles and would end as 0.28.
    TopoArc* cut = addLine(topology, {{0, 0}, {1.239, -1.239}, {0.29, 3}});
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(samePoint(cut->getPoint(1), 1.23, -1.23));
    // Values already on the grid stay put.
    EXPECT_TRUE(samePoint(cut->getPoint(2), 0.29, 3));

    // Precision 2 is still set here, yet an arc handed over through addTopoArc with false keeps
    // 1.239 to the last digit.
    TopoArc* kept = new TopoArc(line({{5, 5}, {1.239, -1.239}, {6, 7}}), true);
    topology.addTopoArc(kept, false, -1, -1);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(samePoint(kept->getPoint(1), 1.239, -1.239));
}

TEST(TopologyInput, DegenerateLineIsRefusedAndLeavesTheTopologyUnchanged)
{
    Topology topology;
    addLine(topology, {{0, 0}, {5, 5}});
    // Both counts are taken after one good line and compared again at the end, so a refused line
    // that left even a single end node behind would show.
    const std::size_t arcs = topology.getTopoArcsSize();
    const std::size_t nodes = topology.getTopoNodesSize();
    EXPECT_EQ(addLine(topology, {{1, 1}, {1, 1}}), nullptr);
    // The false in the next call leaves the line with the test even when it is refused, so a guard
    // holds it.
    GeometryGuard kept(line({{2, 2}, {2, 2}}));
    EXPECT_EQ(topology.addLineString(static_cast<LineString*>(kept.geometry), false, 1, 1, 0, 1), nullptr);
    EXPECT_EQ(addLine(topology, {{3, 3}}), nullptr);
    EXPECT_EQ(topology.addLineString(nullptr, true, 1, 1, 0, 1), nullptr);
    // Cut to one place, the two vertices fall together.
    topology.setPrecision(0);
    // With no decimals kept, 1.2 and 1.7 both become 1 and the line shrinks to (1, 1), (1, 1).
    // Rounding would give 1 and 2, and the line would be accepted.
    EXPECT_EQ(addLine(topology, {{1.2, 1.2}, {1.7, 1.7}}), nullptr);
    EXPECT_EQ(topology.getTopoArcsSize(), arcs);
    EXPECT_EQ(topology.getTopoNodesSize(), nodes);
}

TEST(TopologyInput, PolygonWithTwoHolesGivesThreeClosedArcs)
{
    GeoVectorT<LinearRing*> holes;
    holes.push_back(ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}));
    holes.push_back(ring({{5, 5}, {6, 5}, {6, 6}, {5, 6}, {5, 5}}));
    GeometryGuard polygon(GeometryFactory::createPolygon(ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), holes,
                                                         true));
    Topology topology;
    AlgorithmVectorT<TopoArc*> made;
    // The numbers come back on every arc made: 7 as its id, 3 as its layer and 2 as its name, for
    // the holes as for the shell.
    topology.addGeometry(made, polygon.geometry, 7, 3, 0, 2);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(topology.getTopoArcsSize(), 3u);
    EXPECT_EQ(topology.getTopoNodesSize(), 3u);
    // The first vertex of each ring, shell first and then the holes in the order given; made[i]
    // must follow the same order.
    const double firsts[3][2] = {{0, 0}, {1, 1}, {5, 5}};
    for (std::size_t i = 0; i < 3; ++i) {
        const TopoArc* arc = made[i];
        EXPECT_EQ(arc->getStartNode(), arc->getEndNode());
        EXPECT_TRUE(samePoint(arc->getStartNode()->getPoint(), firsts[i][0], firsts[i][1]));
        // A closed arc has both ends at this node but is listed there once.
        EXPECT_EQ(arc->getStartNode()->getArcSpokeSize(), 1u);
        EXPECT_EQ(arc->getID(), 7);
        EXPECT_EQ(arc->getLayerID(), 3);
        EXPECT_EQ(arc->getNameID(), 2);
    }
}

TEST(TopologyInput, EndPointsJoinNodesWithinTheFuzzyTolerance)
{
    Topology topology;
    TopoArc* first = addLine(topology, {{0, 0}, {10, 0}});
    TopoArc* exact = addLine(topology, {{10, 0}, {10, 10}});
    // No tolerance is set yet, so these two arcs share a node because their ends are equal.
    EXPECT_EQ(first->getEndNode(), exact->getStartNode());
    EXPECT_EQ(first->getEndNode()->getArcSpokeSize(), 2u);

    topology.setFuzzyTolerance(0.5);
    // The end lies 0.3 from the node at (10, 0), within 0.5. The arc takes that node, and its own
    // first vertex moves from 10.3 to 10, so that line and node agree.
    TopoArc* near = addLine(topology, {{10.3, 0}, {20, 0}});
    EXPECT_EQ(near->getStartNode(), first->getEndNode());
    EXPECT_TRUE(samePoint(near->getStartPoint(), 10, 0));
    // At 0.6 from (10, 0) the end is out of reach and gets its own node. The six nodes are (0, 0),
    // (10, 0), (10, 10), (20, 0), (10.6, 0) and (20, -5).
    TopoArc* far = addLine(topology, {{10.6, 0}, {20, -5}});
    EXPECT_NE(far->getStartNode(), first->getEndNode());
    EXPECT_EQ(topology.getTopoNodesSize(), 6u);
}

// Under a fuzzy tolerance a node is found from every point within the
// tolerance of it, also across the borders of the cells the lookups count
// nodes by (16 tolerances wide), about zero and far from it; a point within
// reach of two nodes finds one of them, and a removed node is not found
// again, while a new one in its place is.
TEST(TopologyInput, FuzzyNodeLookupsFindTheNodeInReachAcrossCellBorders)
{
    const double f = 0.01;
    struct Case {
        double x, y;   // the node
        double dx, dy; // the lookup, from the node
    };
    // A cell is 16 * 0.01 = 0.16 wide. In the second row the node at x = 0.1599 is looked up from
    // 0.1649, across the border at 0.16; the third row crosses -0.16 on both axes, the fourth
    // crosses zero on both. Every offset is shorter than 0.01, the longest diagonal being 0.007 *
    // sqrt(2), about 0.0099, so the node must be found each time.
    const Case cases[] = {{0.16, 0.0, -0.009, 0.0},       {0.1599, 5.0, 0.005, 0.0},
                          {-0.1601, -0.1601, 0.007, 0.007}, {-0.0001, 0.0001, 0.006, -0.006},
                          {5.0e5 + 0.16, 5.2e6, 0.0, -0.0099}, {-3.2, 7.04, -0.007, 0.007}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "node (" << c.x << ", " << c.y << ")");
        Topology topology;
        topology.setFuzzyTolerance(f);
        // Starts as true so that the expectation below proves createNode wrote the flag.
        bool existed = true;
        TopoNode* node = topology.createNode(Point(c.x, c.y), existed);
        EXPECT_FALSE(existed);
        TopoNode* aside = topology.createNode(Point(c.x + 1.0, c.y), existed);
        EXPECT_FALSE(existed);
        const Point lookup(c.x + c.dx, c.y + c.dy);
        EXPECT_EQ(topology.isTopoNodesContainPoint(lookup), node);
        EXPECT_EQ(topology.isTopoNodesContainPoint(Point(c.x - 1.2 * f, c.y)), nullptr);
        EXPECT_EQ(topology.isTopoNodesContainPoint(Point(c.x + 1.0, c.y + 0.9 * f)), aside);

        // At 1.5 tolerances from the first node this is a new node. The point halfway is 0.75 from
        // each, so either answer is right, and which one is left open.
        TopoNode* beside = topology.createNode(Point(c.x, c.y + 1.5 * f), existed);
        EXPECT_FALSE(existed);
        TopoNode* between = topology.isTopoNodesContainPoint(Point(c.x, c.y + 0.75 * f));
        EXPECT_TRUE(between == node || between == beside);

        topology.remove_delete_Node(node);
        TopoNode* after = topology.isTopoNodesContainPoint(lookup);
        EXPECT_TRUE(after == nullptr || after == beside);
        // This point is half a tolerance from the removed node but two from the one beside it, so
        // only a stale entry could be found here.
        EXPECT_EQ(topology.isTopoNodesContainPoint(Point(c.x, c.y - 0.5 * f)), nullptr);
        TopoNode* again = topology.createNode(Point(c.x, c.y - 0.5 * f), existed);
        EXPECT_FALSE(existed);
        // The lookup is 0.4 tolerances from the new node and 0.9 from the removed one's place, so
        // it must give the new node, not the old pointer. Three nodes then remain: aside, beside
        // and again.
        EXPECT_EQ(topology.isTopoNodesContainPoint(Point(c.x, c.y - 0.9 * f)), again);
        EXPECT_EQ(topology.getTopoNodesSize(), 3u);
    }
}

TEST(TopologyInput, PointsAtOnePlaceShareOneSimpleNode)
{
    Topology topology;
    GeometryGuard p(GeometryFactory::createPoint(3, 4));
    GeometryGuard q(GeometryFactory::createPoint(3, 4));
    topology.addGeometry(p.geometry, 1, 2, 0, -1);
    topology.addGeometry(q.geometry, 8, 2, 0, -1);
    ASSERT_EQ(topology.getSimpleTopoNodes().size(), 1u);
    // The node keeps the first point's ids as its own; the list holds what came later, as pairs of
    // layer and feature id. Here the second point adds layer 2, id 8.
    EXPECT_EQ(ints(topology.getSimpleTopoNodes()[0]->getCommonFIDs()), (std::vector<int>{2, 8}));

    Topology cut;
    cut.setPrecision(1);
    bool existed = true;
    SimpleTopoNode* first = cut.insertSimpleNode(Point(2.04, 3.01), existed, 0, 1, 5);
    EXPECT_FALSE(existed);
    // Cut to one decimal, (2.04, 3.01) and (2.01, 3.08) both become (2.0, 3.0), so the second
    // insertion finds the first node. The points are compared after the cut; as given, they
    // differ.
    SimpleTopoNode* second = cut.insertSimpleNode(Point(2.01, 3.08), existed, 0, 2, 5);
    EXPECT_TRUE(existed);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(samePoint(first->getPoint(), 2.0, 3.0));
    EXPECT_EQ(ints(first->getCommonFIDs()), (std::vector<int>{5, 2}));

    Topology grid;
    grid.setPrecision(2);
    SimpleTopoNode* a = grid.insertSimpleNode(Point(1.239, -1.239), existed, 0, 1, 1);
    EXPECT_TRUE(samePoint(a->getPoint(), 1.23, -1.23));
    EXPECT_EQ(grid.insertSimpleNode(Point(1.231, -1.2301), existed, 0, 2, 1), a);
    EXPECT_EQ(ints(a->getCommonFIDs()), (std::vector<int>{1, 2}));
}

TEST(TopologyInput, ClosedRingIsOneSpokeOfOneNode)
{
    Topology topology;
    TopoArc* ringArc = addLine(topology, {{0, 0}, {4, 0}, {4, 4}, {0, 0}});
    ASSERT_EQ(topology.getTopoNodesSize(), 1u);
    EXPECT_EQ(topology.getTopoNode(0)->getArcSpokeSize(), 1u);
    EXPECT_EQ(ringArc->getStartNode(), ringArc->getEndNode());
    // The ring meets itself here, but there is no second arc to join it with, so the node has to
    // stay.
    EXPECT_FALSE(topology.isPsudoNode(topology.getTopoNode(0)));
}

TEST(TopologyInput, PseudoNodesByLinkArcStyle)
{
    // One row is two arcs meeting at (5, 0). A style of 1 compares layers, 2 names, 4 feature ids
    // and 8 the common lists, and the bits combine; 0 compares nothing.
    struct Case {
        const char* name;
        unsigned char style;
        int layer[2];
        int name_[2];
        int id[2];
        // Pairs of layer and feature id that an arc also stands for besides its own. In the row
        // "common lists alone agree" the first arc is (1, 1) and lists (2, 2), the second is (2,
        // 2) and lists (1, 1): together with their own ids both stand for the same set, so they
        // may be joined.
        std::vector<int> common[2];
        bool expected;
        // The smaller layer survives, and the smaller id only breaks a tie. In the row "no style
        // joins all" the first arc has id 9 against 2, yet it survives with layer 1 against 2.
        int survivor; // 0 the first arc, 1 the second
    };
    const std::vector<Case> cases = {
        {"same layer and name", 3, {1, 1}, {7, 7}, {1, 2}, {{}, {}}, true, 0},
        {"smaller id of the same layer survives", 3, {1, 1}, {7, 7}, {5, 2}, {{}, {}}, true, 1},
        {"names differ", 3, {1, 1}, {7, 8}, {1, 2}, {{}, {}}, false, 0},
        {"layers differ", 3, {1, 2}, {7, 7}, {1, 2}, {{}, {}}, false, 0},
        {"names ignored without bit 2", 1, {1, 1}, {7, 8}, {1, 2}, {{}, {}}, true, 0},
        {"feature ids differ", 4, {1, 1}, {7, 7}, {1, 2}, {{}, {}}, false, 0},
        {"feature ids equal", 4, {1, 1}, {7, 8}, {3, 3}, {{}, {}}, true, 0},
        {"no style joins all", 0, {1, 2}, {7, 8}, {9, 2}, {{}, {}}, true, 0},
        {"common layers disagree", 1, {1, 1}, {7, 7}, {1, 2}, {{2, 9}, {}}, false, 0},
        {"common lists alone need both", 8, {1, 2}, {7, 8}, {1, 2}, {{1, 2}, {}}, false, 0},
        {"common lists alone agree", 8, {1, 2}, {7, 8}, {1, 2}, {{2, 2}, {1, 1}}, true, 0},
        {"common lists alone differ", 8, {1, 1}, {7, 7}, {1, 2}, {{1, 2}, {1, 3}}, false, 0},
        {"common lists decide, smaller layer survives", 9, {2, 1}, {7, 8}, {1, 2}, {{1, 2}, {2, 1}}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        topology.setLinkArcStyle(c.style);
        TopoArc* a = addLine(topology, {{0, 0}, {5, 0}}, c.id[0], c.layer[0], c.name_[0]);
        TopoArc* b = addLine(topology, {{5, 0}, {9, 3}}, c.id[1], c.layer[1], c.name_[1]);
        // The lists must be filled before the node is questioned, since styles 1, 8 and 9 read
        // them in the rows that set them.
        for (int k = 0; k < 2; ++k)
            for (int v : c.common[k])
                (k == 0 ? a : b)->getCommonFIDs().push_back(v);
        TopoNode* joint = a->getEndNode();
        ASSERT_EQ(topology.isPsudoNode(joint), c.expected);
        if (!c.expected)
            continue;
        TopoArc* survivor = nullptr;
        TopoArc* absorbed = topology.remove_delete_PsudoNode(joint, survivor, true);
        EXPECT_EQ(survivor, c.survivor == 0 ? a : b);
        EXPECT_EQ(absorbed, c.survivor == 0 ? b : a);
        // Two vertices from each arc, with the shared one at (5, 0) kept once.
        EXPECT_EQ(survivor->getPointsCount(), 3u);
        topology.remove_delete_Arc(absorbed, true, true);
        EXPECT_EQ(topology.getTopoNodesSize(), 2u);
        EXPECT_EQ(topology.getTopoArcsSize(), 1u);
    }
}

TEST(TopologyInput, LinkArcsKeepsTheSmallerLayerAndExtendsItsLine)
{
    Topology topology;
    topology.setLinkArcStyle(0x1);
    TopoArc* a = addLine(topology, {{0, 0}, {5, 1}, {10, 0}}, 5, 2);
    TopoArc* b = addLine(topology, {{10, 0}, {15, 1}, {20, 0}}, 9, 1);
    TopoNode* p = a->getStartNode();
    TopoNode* n = a->getEndNode();
    TopoNode* q = b->getEndNode();
    TopoArc* first = a;
    TopoArc* second = b;
    // The arcs are passed as references and may be swapped: afterwards first is the survivor and
    // second the absorbed arc. Here b survives for its layer 1 against 2, although its id 9 is the
    // larger, so a caller must not rely on the order it passed.
    TopoArc* absorbed = topology.linkArcs(first, second, n);
    EXPECT_EQ(absorbed, a);
    EXPECT_EQ(first, b);
    EXPECT_EQ(second, a);
    ASSERT_EQ(b->getPointsCount(), 5u);
    const double expected[5][2] = {{0, 0}, {5, 1}, {10, 0}, {15, 1}, {20, 0}};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(samePoint(b->getPoint(i), expected[i][0], expected[i][1])) << i;
    EXPECT_EQ(b->getStartNode(), p);
    EXPECT_EQ(b->getEndNode(), q);
    // The absorbed arc has let go of its nodes, and its old start node now holds the survivor
    // instead.
    EXPECT_EQ(a->getStartNode(), nullptr);
    EXPECT_EQ(a->getEndNode(), nullptr);
    EXPECT_EQ(p->getArcSpokeSize(), 1u);
    EXPECT_EQ(p->getSpoke(0), b);
    // The extended arc is found under its new envelope.
    EXPECT_EQ(topology.searchTopoArcs(Vel::Geometries::Envelope(1, 0, 2, 1)).size(), 2u);
    // linkArcs leaves the absorbed arc and the joint in the topology. That is why the search above
    // finds two arcs, and why both are removed here before the counts are taken.
    topology.remove_delete_Arc(absorbed, false, true);
    TopoNode* pseudo = n;
    topology.remove_delete_Node(pseudo);
    EXPECT_EQ(topology.getTopoArcsSize(), 1u);
    EXPECT_EQ(topology.getTopoNodesSize(), 2u);
}

TEST(TopologyInput, JoinAtEveryEndCombination)
{
    // (first line, second line) meeting at (10, 0); the survivor always
    // runs from its own far end through the joint to the other far end.
    struct Case {
        std::vector<XY> a;
        std::vector<XY> b;
    };
    const std::vector<Case> cases = {
        {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}},
        {{{0, 0}, {10, 0}}, {{20, 0}, {10, 0}}},
        {{{10, 0}, {0, 0}}, {{10, 0}, {20, 0}}},
        {{{10, 0}, {0, 0}}, {{20, 0}, {10, 0}}},
    };
    for (const Case& c : cases) {
        Topology topology;
        TopoArc* a = topology.addLineString(line({c.a[0], c.a[1]}), true, 1, 1, 0, 1);
        TopoArc* b = topology.addLineString(line({c.b[0], c.b[1]}), true, 2, 1, 0, 1);
        // Looked up by place, because the joint is the start of an arc in some rows and the end in
        // others.
        TopoNode* joint = topology.isTopoNodesContainPoint(Point(10, 0));
        ASSERT_TRUE(topology.isPsudoNode(joint));
        TopoArc* absorbed = nullptr;
        TopoArc* survivor = nullptr;
        topology.removeDeletePsudoNode(joint, absorbed, survivor, true);
        EXPECT_EQ(joint, nullptr);
        EXPECT_EQ(survivor, a); // same layer: the smaller id survives
        EXPECT_EQ(absorbed, b);
        ASSERT_EQ(a->getPointsCount(), 3u);
        EXPECT_TRUE(samePoint(a->getPoint(1), 10, 0));
        // The far ends lie at x = 0 and x = 20, so the sum is 20 whichever way the survivor runs.
        // The two checks below then tie the direction of its line to its nodes.
        EXPECT_EQ(a->getStartNode()->getPoint().getX() + a->getEndNode()->getPoint().getX(), 20.0);
        EXPECT_TRUE(samePoint(a->getStartPoint(), a->getStartNode()->getPoint().getX(), 0));
        EXPECT_TRUE(samePoint(a->getEndPoint(), a->getEndNode()->getPoint().getX(), 0));
        topology.remove_delete_Arc(absorbed, true, true);
        EXPECT_EQ(topology.getTopoNodesSize(), 2u);
    }
}

TEST(TopologyInput, MainIdNormalizeKeepsTheLongerArcAndMergesLinks)
{
    Topology topology;
    topology.setLinkArcStyle(0);
    topology.setMainIDNormalize(true);
    topology.setMemeoryLinkFIDs(true);
    TopoArc* shortArc = topology.addLineString(line({{0, 0}, {1, 0}}), true, 1, 1, 5, 1);
    TopoArc* longArc = topology.addLineString(line({{1, 0}, {9, 0}}), true, 8, 1, 3, 1);
    TopoNode* joint = shortArc->getEndNode();
    TopoArc* survivor = nullptr;
    TopoArc* absorbed = topology.remove_delete_PsudoNode(joint, survivor, true);
    // The arc 8 long survives over the one 1 long, although its id 8 is larger and would lose by
    // the usual rule. It keeps its own attribute 3 and records the absorbed arc's layer 1 and id 1
    // as a link.
    EXPECT_EQ(survivor, longArc);
    EXPECT_EQ(absorbed, shortArc);
    EXPECT_EQ(ints(longArc->getLinkFIDs()), (std::vector<int>{1, 1}));
    EXPECT_EQ(longArc->getAttribute(), 3u);
    topology.remove_delete_Arc(absorbed, true, true);
}

TEST(TopologyInput, SpikeArcBecomesATwoVertexArc)
{
    Topology topology;
    TopoArc* spike = addLine(topology, {{0, 0}, {5, 5}, {0, 0}});
    ASSERT_NE(spike, nullptr);
    // A line that goes out and straight back is reduced to one stretch, from the tip to the common
    // end. It gets a node at each end, not the single node of a closed arc.
    ASSERT_EQ(spike->getPointsCount(), 2u);
    EXPECT_TRUE(samePoint(spike->getStartPoint(), 5, 5));
    EXPECT_TRUE(samePoint(spike->getEndPoint(), 0, 0));
    EXPECT_NE(spike->getStartNode(), spike->getEndNode());
    EXPECT_TRUE(samePoint(spike->getStartNode()->getPoint(), 5, 5));
    EXPECT_EQ(topology.getTopoNodesSize(), 2u);
    EXPECT_EQ(topology.getTopoArcsSize(), 1u);
}

TEST(TopologyInput, SplitThatProducedNothingNewIsUndone)
{
    Topology topology;
    TopoArc* source = addLine(topology, {{0, 0}, {10, 0}});
    TopoArc* piece = addLine(topology, {{10, 0}, {5, 1}, {0, 0}});
    AlgorithmVectorT<TopoArc*> pieces;
    pieces.push_back(piece);
    // The one piece joins the same two nodes as the source, though reversed and bent through (5,
    // 1), and counts as the source again. The call empties the list and takes the piece out of the
    // topology; the spoke count of 1 shows that it left the nodes too.
    EXPECT_TRUE(topology.isOriginalArcOfNewArc(pieces, source, false));
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(topology.getTopoArcsSize(), 1u);
    EXPECT_EQ(source->getStartNode()->getArcSpokeSize(), 1u);

    TopoArc* other = addLine(topology, {{0, 0}, {3, 3}});
    pieces.push_back(other);
    // This arc shares only the node at (0, 0) with the source, so it counts as a new piece, and
    // the list is left as it was.
    EXPECT_FALSE(topology.isOriginalArcOfNewArc(pieces, source, false));
    EXPECT_EQ(pieces.size(), 1u);
}

TEST(TopologyInput, NormalizeRebuildsNodesFromArcEnds)
{
    Topology topology;
    TopoArc* a = addLine(topology, {{0, 0}, {10, 0}});
    TopoArc* b = addLine(topology, {{10, 0}, {10, 10}});
    bool existed = false;
    topology.insertSimpleNode(Point(3, 3), existed, 0, 1, 1);
    topology.buildTopoPolygon();
    // Moves the vertex behind the topology's back: the end node still stands at (10, 10) until
    // normalize makes the nodes again from the arc ends. The simple node at (3, 3) belongs to no
    // arc and must survive that.
    b->getLineString()->getPoint(1).setY(12);
    topology.normalize();
    EXPECT_EQ(topology.getTopoNodesSize(), 3u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 0u);
    EXPECT_EQ(topology.getSimpleTopoNodes().size(), 1u);
    EXPECT_TRUE(samePoint(b->getEndNode()->getPoint(), 10, 12));
    EXPECT_EQ(a->getEndNode(), b->getStartNode());
    EXPECT_EQ(topology.searchTopoNodes(Vel::Geometries::Envelope(10, 12, 10, 12)).size(), 1u);
}

TEST(TopologyInput, InvalidArcsAndNodesAreRemoved)
{
    Topology topology;
    TopoArc* good = addLine(topology, {{0, 0}, {10, 0}});
    TopoArc* bad = addLine(topology, {{20, 0}, {30, 0}});
    // Make the second arc a two-vertex loop on one node.
    TopoNode* end = bad->getEndNode();
    // The spoke has to go as well as the arc's end node, so that no arc is left at this node and
    // removeInvalidNode takes it: four nodes become three.
    end->removeArcSpoke(bad);
    bad->setEndNode(bad->getStartNode());
    AlgorithmVectorT<TopoNode*> nodes;
    nodes.push_back(end);
    topology.removeInvalidNode(nodes);
    EXPECT_EQ(topology.getTopoNodesSize(), 3u);

    AlgorithmVectorT<TopoArc*> found;
    // Called with true, it reports the removal by its count alone and leaves the list empty. The
    // start node of the loop goes with the arc, which leaves the two nodes of the good one.
    EXPECT_EQ(topology.removeInvalidArc(found, true), 1);
    EXPECT_TRUE(found.empty());
    ASSERT_EQ(topology.getTopoArcsSize(), 1u);
    EXPECT_EQ(topology.getTopoArc(0), good);
    EXPECT_EQ(topology.getTopoNodesSize(), 2u);
}
