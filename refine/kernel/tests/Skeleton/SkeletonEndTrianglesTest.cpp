// The end-triangle pass of the skeleton-network optimiser: splits at corners
// two end triangles share, the end-node entries, and the outside variant.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonBurrSupport.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>

#include <gtest/gtest.h>

#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using SkeletonBurrTest::BurrNetwork;

// End triangles left (0, 0) (-5, 5) (-5, -5) and right (0, 0) (5, 5)
// (5, -5), each with a flagged neighbour beyond; with sharedEdge the right
// one becomes (0, 0) (-5, 5) (5, 5), sharing the edge (0, 0)-(-5, 5).
struct EndTrianglesPair {
    SkeletonTest::HandTriangulation hand;
    explicit EndTrianglesPair(bool sharedEdge)
    {
        const int c = hand.node(0, 0);
        const int a1 = hand.node(-5, 5);
        const int b1 = hand.node(-5, -5);
        hand.triangle(c, a1, b1, true, 0);
        hand.triangle(a1, hand.node(-10, 0), b1, true, 0);
        if (sharedEdge) {
            const int a2 = hand.node(5, 5);
            hand.triangle(c, a2, a1, true, 0);
            hand.triangle(a2, hand.node(0, 10), a1, false, 0);
        } else {
            const int a2 = hand.node(5, 5);
            const int b2 = hand.node(5, -5);
            hand.triangle(c, b2, a2, true, 0);
            hand.triangle(a2, b2, hand.node(10, 0), true, 0);
        }
    }
};

TEST(SkeletonEndTriangles, SplitAtACornerOfTwoEndTriangles)
{
    const struct {
        const char* name;
        bool sharedEdge;
        SkeletonTest::Corners arc;
        std::size_t arcs;
    } cases[] = {
        {"through the shared corner: two arcs", false, {{-8, 0}, {0, 0}, {8, 0}}, 2},
        {"triangles sharing an edge: no split", true, {{-8, 0}, {0, 0}, {8, 0}}, 1},
        {"the corner at the arc's first vertex: no split", false, {{0, 0}, {4, 0}, {8, 0}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndTrianglesPair pair(c.sharedEdge);
        BurrNetwork net(0);
        net.optimize().setDelaunayTopology(pair.hand.topology());
        Algorithm::TopoArc* arc = net.line(c.arc, 7);
        arc->setID(42);
        net.optimize().processEndTriangleInPolygon(0.2);
        ASSERT_EQ(net.arcCount(), c.arcs);
        for (const Algorithm::TopoArc* a : net.topology().getTopoArcs()) {
            EXPECT_EQ(a->getID(), 42);
            EXPECT_EQ(a->getAttribute(), 7u);
            // Every arc's ends lie on its nodes.
            EXPECT_EQ(a->getStartPoint(), a->getStartNode()->getPoint());
            EXPECT_EQ(a->getEndPoint(), a->getEndNode()->getPoint());
        }
        if (c.arcs == 2) {
            // Both ends at the corner were placed again.
            EXPECT_FALSE(net.endsAt(0, 0));
        }
    }
}

TEST(SkeletonEndTriangles, EndNodeEntriesSortedTogether)
{
    // A pseudo node with a three-vertex dangle (last segment 5) and a long
    // arc, in either spoke order; each call appends and sorts everything.
    const struct {
        const char* name;
        bool dangleFirst;
        std::vector<double> keys;
        std::vector<bool> dangle;
    } cases[] = {
        {"long arc first: its key is 0", false, {0, 0, 25, 25}, {false, false, true, true}},
        {"dangle first: the long arc repeats its key", true, {25, 25, 25, 25}, {true, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(0);
        Algorithm::TopoArc* dangle = nullptr;
        if (c.dangleFirst)
            dangle = net.line({{0, 0}, {3, 4}, {3, 10}});
        net.line({{0, 0}, {-30, 0}});
        if (!c.dangleFirst)
            dangle = net.line({{0, 0}, {3, 4}, {3, 10}});
        SkeletonLinesOptimize::EndNodeList entries;
        net.optimize().cacEndNodes(entries, 2);
        net.optimize().cacEndNodes(entries, 2);
        ASSERT_EQ(entries.size(), 4u);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].second.second, c.keys[i]) << i;
            EXPECT_EQ(entries[i].first.second == dangle, c.dangle[i]) << i;
            EXPECT_EQ(entries[i].second.first, 0);
        }
    }
}

// The outline buffer is made by the main pass (here over an empty
// triangulation); the entries are read from the topology it leaves.
TEST(SkeletonEndTriangles, EndNodeEntriesInTheOutlineFirst)
{
    Algorithm::DelaunayTopology* empty = Algorithm::DelaunayTopology::create();
    SkeletonLinesOptimize optimize;
    optimize.setDelaunayTopology(empty);
    optimize.addSourceSkeletonLine(SkeletonTest::makeLine({{0, 0}, {1, 0}, {1, 10}}), true);
    optimize.addSourceSkeletonLine(SkeletonTest::makeLine({{50, 0}, {55, 0}, {55, 10}}), true);
    optimize.addOutlineGeometry(SkeletonTest::makeLine({{45, 0}, {50, 0}}), true);
    optimize.dealOptimizeSkeletonLines();
    SkeletonLinesOptimize::EndNodeList entries;
    optimize.cacEndNodes(entries, 1);
    ASSERT_EQ(entries.size(), 4u);
    // In the outline with key 25 before the others, which go by key (1, 100, 100).
    EXPECT_EQ(entries[0].first.first->getPoint(), Point(50, 0));
    EXPECT_EQ(entries[0].second.first, 1);
    EXPECT_EQ(entries[0].second.second, 25);
    EXPECT_EQ(entries[1].first.first->getPoint(), Point(0, 0));
    EXPECT_EQ(entries[1].second.second, 1);
    EXPECT_EQ(entries[2].second.second, 100);
    EXPECT_EQ(entries[3].second.second, 100);
    optimize.reset();
    Algorithm::DelaunayTopology::destroy(empty);
}

// The hand triangulation links no edges to their corner nodes; the sharp
// case walks a corner's edges.
void endTrianglesLinkSpokes(Algorithm::DelaunayTopology* triangulation)
{
    for (Algorithm::TriTopoArc* edge : triangulation->getTriTopoArcs()) {
        edge->getStartNode()->addArcSpoke(edge);
        edge->getEndNode()->addArcSpoke(edge);
    }
}

TEST(SkeletonEndTriangles, OutsideVariant)
{
    // A sharp end triangle P (0, 0), (10, 5), (10, -5) whose neighbour
    // leads on into a third flagged triangle: the end goes to (5, -2.5),
    // unless the new end segment would cross the unflagged triangle below.
    const struct {
        const char* name;
        Point next;
        Point end;
    } sharp[] = {
        {"the midpoint of an outline edge", {15, 0}, {5, -2.5}},
        {"a new end segment leaving the flagged triangles: unchanged", {14, -4.9}, {0, 0}},
    };
    for (const auto& c : sharp) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        const int p = hand.node(0, 0);
        const int a = hand.node(10, 5);
        const int b = hand.node(10, -5);
        const int z = hand.node(20, 0);
        hand.triangle(p, a, b, true, 0);
        hand.triangle(a, z, b, true, 0);
        hand.triangle(a, hand.node(20, 8), z, true, 0);
        hand.triangle(b, z, hand.node(20, -10), false, 0);
        endTrianglesLinkSpokes(hand.topology());
        BurrNetwork net(0);
        net.optimize().setDelaunayTopology(hand.topology());
        net.optimize().setDelaunayTriangleInPolygon(false);
        net.line({{30, 0}, {c.next.getX(), c.next.getY()}, {0, 0}});
        net.optimize().dealEnd();
        Algorithm::TopoArc* arc = net.topology().getTopoArcs()[0];
        EXPECT_EQ(arc->getEndPoint(), c.end);
        EXPECT_EQ(arc->getEndNode()->getPoint(), c.end);
        EXPECT_EQ(arc->getStartPoint(), Point(30, 0));
    }
    // An obtuse end triangle (157 degrees at P) beside a sharp one: the end
    // vertex goes; a line of two vertices keeps its end.
    const struct {
        const char* name;
        SkeletonTest::Corners arc;
        Point end;
    } cases[] = {
        {"one vertex cut", {{5, 1}, {5, -3}, {5, -6}}, {5, -3}},
        {"never the whole line", {{5, 1}, {5, -3}}, {5, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        const int a = hand.node(0, 0);
        const int b = hand.node(10, 0);
        hand.triangle(a, b, hand.node(5, 1), true, 0);
        hand.triangle(a, hand.node(5, -8), b, true, 0);
        BurrNetwork net(0);
        net.optimize().setDelaunayTopology(hand.topology());
        net.line(c.arc);
        net.optimize().processEndTriangleOutPolygon(2.0943951023931953);
        Algorithm::TopoArc* arc = net.topology().getTopoArcs()[0];
        EXPECT_EQ(arc->getStartPoint(), c.end);
        EXPECT_EQ(arc->getStartNode()->getPoint(), c.end);
        EXPECT_EQ(arc->getPointsCount(), 2u);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

namespace Vel {
namespace RefineKernel {
namespace {

// The inside pass over an arc Z between the pseudo nodes P (0, 0) and
// A (100, 0): P's end is placed by the three-triangle case (an in-place
// edit of Z and of P), A's by the single-triangle repair (into Z's copy).
// Special first triangles are on because the extraction found one (type
// 0x04 apart). P's move takes its other spoke's end along and P stays one
// node of two spokes at its new point. A's end is written into Z's copy
// alone; A goes there with it and takes its other spoke's end along, so the
// centre line through A stays one line of two joined spokes.
TEST(SkeletonEndTriangles, PseudoNodeEndsPlacedByBothKindsOfEdit)
{
    // blocked: an unflagged triangle lies across the way from A's other
    // spoke to the repaired point, so A cannot go there: Z's end goes back
    // to A and A stays where it was, joined.
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "the other spoke blocked" : "the other spoke free");
        SkeletonTest::HandTriangulation hand;
        const int p = hand.node(0, 0);
        const int e = hand.node(10, 0);
        const int f = hand.node(7, 7);
        const int g = hand.node(0, 10);
        const int h = hand.node(-7, 7);
        hand.triangle(p, e, f, true, 0);
        hand.triangle(p, f, g, true, 0);
        hand.triangle(p, g, h, true, 0);
        hand.triangle(g, hand.node(-5, 15), h, true, 0);
        const int a = hand.node(100, 0);
        const int x = hand.node(110, 3);
        const int y = hand.node(110, -3);
        const int z = hand.node(120, 0);
        hand.triangle(a, x, y, true, 0);
        hand.triangle(x, z, y, true, 0);
        hand.triangle(x, hand.node(120, 6), z, true, 0);
        hand.triangle(hand.node(500, 500), hand.node(510, 500), hand.node(505, 510), true, 0x04);
        if (blocked)
            hand.triangle(hand.node(102, -20), hand.node(106, -20), hand.node(104, -15), false, 0);

        BurrNetwork net(0);
        net.optimize().setDelaunayTopology(hand.topology());
        net.optimize().extractSkeletonLines();
        ASSERT_TRUE(net.optimize().getHasSpecialFirstTriangles());
        net.line({{0, 0}, {3, 6}, {60, 6}, {105.05, 1.5}, {100, 0}});
        net.line({{0, 0}, {-40, -20}});
        net.line({{100, 0}, {100, -40}});
        net.optimize().processEndTriangleInPolygon(0.2);
        for (const Algorithm::TopoArc* arc : net.topology().getTopoArcs()) {
            EXPECT_EQ(arc->getStartPoint(), arc->getStartNode()->getPoint());
            EXPECT_EQ(arc->getEndPoint(), arc->getEndNode()->getPoint());
        }
        const Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes = net.topology().getTopoNodes();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            for (std::size_t j = i + 1; j < nodes.size(); ++j) {
                if (nodes[i] && nodes[j]) {
                    EXPECT_FALSE(nodes[i]->getPoint() == nodes[j]->getPoint()) << "two nodes at one point";
                }
            }
        }
        // P keeps its two spokes at (5, 0), A at the repaired point (105, -1.5)
        // unless blocked; the index finds each there and nothing elsewhere.
        const SkeletonLinesOptimize::NodeList pseudo = net.nodesOver(2, true);
        ASSERT_EQ(pseudo.size(), 2u);
        const struct {
            const char* name;
            Point at;
            Point old;
        } joints[] = {
            {"P, placed in place", {5, 0}, {0, 0}},
            {"A, placed into the copy", blocked ? Point(100, 0) : Point(105, -1.5),
             blocked ? Point(105, -1.5) : Point(100, 0)},
        };
        for (const auto& j : joints) {
            SCOPED_TRACE(j.name);
            const Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> at =
                net.topology().searchTopoNodes(j.at.getEnvelope());
            ASSERT_EQ(at.size(), 1u);
            EXPECT_EQ(at[0]->getArcSpokeSize(), 2u);
            EXPECT_TRUE(at[0] == pseudo[0] || at[0] == pseudo[1]);
            EXPECT_TRUE(net.topology().searchTopoNodes(j.old.getEnvelope()).empty());
        }
        EXPECT_EQ(net.nodesOver(1, true).size(), 2u);
        EXPECT_EQ(net.topology().getTopoNodesSize(), 4u);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
