// The end placement of the skeleton-network optimiser's inside end-triangle
// pass: an arc's end at a corner of the flagged triangles.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonBurrSupport.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using SkeletonBurrTest::BurrNetwork;

void expectPlacementPoint(const Point& got, const Point& want)
{
    EXPECT_NEAR(got.getX(), want.getX(), 1e-9);
    EXPECT_NEAR(got.getY(), want.getY(), 1e-9);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

namespace Vel {
namespace RefineKernel {
namespace {

// The end triangle D = P (0, 0), X (10, 3), Y (10, -3) beside N = X Z Y,
// which has a second flagged neighbour; the arc (20, 1.5), (5.05, 1.5),
// P ends at P. The repair takes the midpoint u = (5, 1.5), 0.05 from the
// arc's vertex next to the end.
struct EndPlacementFan {
    SkeletonTest::HandTriangulation hand;
    EndPlacementFan()
    {
        const int p = hand.node(0, 0);
        const int x = hand.node(10, 3);
        const int y = hand.node(10, -3);
        const int z = hand.node(20, 0);
        hand.triangle(p, x, y, true, 0);
        hand.triangle(x, z, y, true, 0);
        hand.triangle(x, hand.node(20, 6), z, true, 0);
    }
};

TEST(SkeletonEndPlacement, RepairAndRestoreOfAShortenedEnd)
{
    const struct {
        const char* name;
        double factor;
        Point end;
    } cases[] = {
        {"the new end segment under 1/40 of the old: back to the old end", 40, {0, 0}},
        {"no restore factor: the repaired end", 0, {5, 1.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndPlacementFan fan;
        BurrNetwork net(0);
        net.optimize().setDelaunayTopology(fan.hand.topology());
        Algorithm::TopoArc* arc = net.line({{20, 1.5}, {5.05, 1.5}, {0, 0}});
        Algorithm::TopoNode* node = net.node(0, 0);
        net.optimize().modifyEnd(node, arc, 0.2, c.factor);
        expectPlacementPoint(arc->getEndPoint(), c.end);
        expectPlacementPoint(node->getPoint(), c.end);
        if (c.factor > 0) {
            EXPECT_EQ(arc->getEndPoint(), Point(0, 0));
            EXPECT_EQ(node->getPoint(), Point(0, 0));
        }
    }
}

TEST(SkeletonEndPlacement, CopyOnlyWhenWrittenAndNoSpecialCases)
{
    {
        // The single-triangle repair writes the copy alone.
        EndPlacementFan fan;
        BurrNetwork net(0);
        net.optimize().setDelaunayTopology(fan.hand.topology());
        Algorithm::TopoArc* arc = net.line({{20, 1.5}, {5.05, 1.5}, {0, 0}});
        Algorithm::TopoNode* node = net.node(0, 0);
        Geometries::LineString* line = nullptr;
        net.optimize().modifyEnd2(node, arc, 0.2, 40, line);
        ASSERT_NE(line, nullptr);
        expectPlacementPoint(line->getPoint(2), Point(5, 1.5));
        EXPECT_EQ(arc->getEndPoint(), Point(0, 0));
        EXPECT_EQ(node->getPoint(), Point(0, 0));
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    {
        // Two triangles sharing the edge P-Y at the end: without special
        // first triangles nothing changes, and no copy is made.
        SkeletonTest::HandTriangulation hand;
        const int p = hand.node(0, 0);
        const int x = hand.node(10, 3);
        const int y = hand.node(10, -3);
        hand.triangle(p, x, y, true, 0);
        hand.triangle(p, y, hand.node(0, -10), true, 0);
        BurrNetwork net(0);
        net.optimize().setDelaunayTopology(hand.topology());
        Algorithm::TopoArc* arc = net.line({{20, 1.5}, {5.05, 1.5}, {0, 0}});
        Algorithm::TopoNode* node = net.node(0, 0);
        Geometries::LineString* line = nullptr;
        net.optimize().modifyEnd2(node, arc, 0.2, 40, line);
        EXPECT_EQ(line, nullptr);
        net.optimize().modifyEnd(node, arc, 0.2, 40);
        EXPECT_EQ(arc->getEndPoint(), Point(0, 0));
        EXPECT_EQ(arc->getPointsCount(), 3u);
        EXPECT_EQ(node->getPoint(), Point(0, 0));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

namespace Vel {
namespace RefineKernel {
namespace {

// The outline buffer is made by the main pass: the arc is handed in as a
// source line over the triangulation, and the pass's end-triangle step
// places its dangling end.
TEST(SkeletonEndPlacement, ApexEdgesAlongTheOutline)
{
    // D = P (0, 0), X (10, 3), Y (10, -5): A = P-X (10.44), B = Y-P (11.18).
    // The second arc runs on straightest to A's midpoint, which the repair
    // takes; the longer edge's midpoint would be B's.
    const SkeletonTest::Corners straight{{30, -1}, {15, -1}, {0, 0}};
    const SkeletonTest::Corners towardA{{30, 4.5}, {15, 3}, {0, 0}};
    const struct {
        const char* name;
        std::vector<Point> outline;
        double outlineBuffer;
        SkeletonTest::Corners arc;
        Point end;
    } cases[] = {
        {"only A in the outline: A's midpoint", {{10, 3}, {0, 0}}, 0.2, straight, {5, 1.5}},
        {"both, A shorter and B longer than the buffer: B's midpoint", {{10, 3}, {0, 0}, {10, -5}}, 11, straight,
         {5, -2.5}},
        {"both, A shorter and B longer, arc toward A: still B's midpoint", {{10, 3}, {0, 0}, {10, -5}}, 11, towardA,
         {5, -2.5}},
        {"both longer than the buffer: the repair", {{10, 3}, {0, 0}, {10, -5}}, 0.2, towardA, {5, 1.5}},
        {"both shorter than the buffer: the repair", {{10, 3}, {0, 0}, {10, -5}}, 12, towardA, {5, 1.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        const int p = hand.node(0, 0);
        const int x = hand.node(10, 3);
        const int y = hand.node(10, -5);
        const int z = hand.node(20, -1);
        hand.triangle(p, x, y, true, 0);
        hand.triangle(x, z, y, true, 0);
        hand.triangle(x, hand.node(20, 6), z, true, 0);
        SkeletonLinesOptimize optimize;
        optimize.setOutlineBuffer(c.outlineBuffer);
        optimize.setDelaunayTopology(hand.topology());
        optimize.addSourceSkeletonLine(SkeletonTest::makeLine(c.arc), true);
        SkeletonTest::Corners outline;
        for (const Point& q : c.outline)
            outline.emplace_back(q.getX(), q.getY());
        optimize.addOutlineGeometry(SkeletonTest::makeLine(outline), true);
        optimize.dealOptimizeSkeletonLines();
        EXPECT_TRUE(optimize.getTopology()->findTopoNode(Point(0, 0), 1e-9).empty());
        const auto nodes = optimize.getTopology()->findTopoNode(c.end, 1e-9);
        EXPECT_EQ(nodes.size(), 1u);
        if (nodes.size() != 1)
            continue;
        Algorithm::TopoNode* node = nodes[0];
        EXPECT_EQ(node->getArcSpokes().size(), 1u);
        if (node->getArcSpokes().size() != 1)
            continue;
        Algorithm::TopoArc* arc = node->getArcSpokes()[0];
        expectPlacementPoint(arc->getEndNode() == node ? arc->getEndPoint() : arc->getStartPoint(), c.end);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

namespace Vel {
namespace RefineKernel {
namespace {

// An arc whose end A is placed by the single-triangle repair (into the
// copy) and whose end P by the three-triangle case (on the arc): the copy
// must carry both. Special first triangles are on because the extraction
// found one (type bit 0x04 on a triangle apart).
TEST(SkeletonEndPlacement, CopyKeepsTheInPlaceEditsOfTheOtherEnd)
{
    SkeletonTest::HandTriangulation hand;
    // Around P (0, 0): T1 and T3 (an end triangle each before T4) and T2.
    const int p = hand.node(0, 0);
    const int e = hand.node(10, 0);
    const int f = hand.node(7, 7);
    const int g = hand.node(0, 10);
    const int h = hand.node(-7, 7);
    hand.triangle(p, e, f, true, 0);
    hand.triangle(p, f, g, true, 0);
    hand.triangle(p, g, h, true, 0);
    hand.triangle(g, hand.node(-5, 15), h, true, 0x04);
    // Around A (100, 0): an end triangle beside a triangle with two flagged
    // neighbours.
    const int a = hand.node(100, 0);
    const int x = hand.node(110, 3);
    const int y = hand.node(110, -3);
    const int z = hand.node(120, 0);
    hand.triangle(a, x, y, true, 0);
    hand.triangle(x, z, y, true, 0);
    hand.triangle(x, hand.node(120, 6), z, true, 0);

    SkeletonLinesOptimize optimize;
    optimize.setDelaunayTopology(hand.topology());
    optimize.extractSkeletonLines();
    ASSERT_TRUE(optimize.getHasSpecialFirstTriangles());
    Algorithm::Topology* topology = optimize.getTopology();
    Algorithm::TopoArc* arc = topology->addLineString(
        SkeletonTest::makeLine({{0, 0}, {3, 6}, {60, 6}, {105.05, 1.5}, {100, 0}}), true, 0, 0, 0, -1);
    Algorithm::TopoNode* atA = topology->findTopoNode(Point(100, 0), 1e-9)[0];
    Algorithm::TopoNode* atP = topology->findTopoNode(Point(0, 0), 1e-9)[0];
    Geometries::LineString* line = nullptr;
    optimize.modifyEnd2(atA, arc, 0.2, 40, line);
    ASSERT_NE(line, nullptr);
    const Point endA = line->getPoint(4);
    EXPECT_NE(endA, Point(100, 0));
    optimize.modifyEnd2(atP, arc, 0.2, 40, line);
    // The three-triangle case moved P's end on the arc and its node, and in
    // the copy too; the copy keeps A's end.
    EXPECT_EQ(arc->getStartPoint(), Point(5, 0));
    EXPECT_EQ(atP->getPoint(), Point(5, 0));
    EXPECT_EQ(line->getPoint(0), Point(5, 0));
    EXPECT_EQ(line->getPoint(4), endA);
    Geometries::GeometryFactory::destoryGeometry(line);
    optimize.reset();
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

namespace Vel {
namespace RefineKernel {
namespace {

// Special first triangles are on because the extraction found one (type
// bit 0x04 on a triangle apart); the outline buffer (0.2) is made directly.
void placementSpecialAndOutline(SkeletonLinesOptimize& optimize, SkeletonTest::HandTriangulation& hand,
                                const SkeletonTest::Corners& outline)
{
    hand.triangle(hand.node(500, 500), hand.node(510, 500), hand.node(505, 510), true, 0x04);
    optimize.setDelaunayTopology(hand.topology());
    optimize.extractSkeletonLines();
    ASSERT_TRUE(optimize.getHasSpecialFirstTriangles());
    if (!outline.empty()) {
        optimize.addOutlineGeometry(SkeletonTest::makeLine(outline), true);
        optimize.makeOutlineBuffer();
    }
}

TEST(SkeletonEndPlacement, ThreeTrianglesOneEndTriangle)
{
    // Around P (0, 0): T1 = P E F, the one end triangle, whose one border
    // edge at P runs from P to E (10, 0); T2 and T3 (beside T4).
    const struct {
        const char* name;
        SkeletonTest::Corners outline;
        Point end;
    } cases[] = {
        {"no outline: the border edge's midpoint", {}, {5, 0}},
        {"the edge from outside into the buffer: nothing", {{10.1, -3}, {10.1, 3}}, {0, 0}},
        {"the edge from inside out of the buffer: its midpoint", {{-0.1, -3}, {-0.1, 3}}, {5, 0}},
        {"both ends in the buffer: its midpoint", {{-0.1, 0}, {10.1, 0}}, {5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
        SkeletonLinesOptimize optimize;
        placementSpecialAndOutline(optimize, hand, c.outline);
        Algorithm::TopoArc* arc = optimize.getTopology()->addLineString(
            SkeletonTest::makeLine({{0, 0}, {3, 6}, {60, 6}}), true, 0, 0, 0, -1);
        Algorithm::TopoNode* node = optimize.getTopology()->findTopoNode(Point(0, 0), 1e-9)[0];
        optimize.modifyEnd(node, arc, 0.2, 40);
        EXPECT_EQ(arc->getStartPoint(), c.end);
        EXPECT_EQ(node->getPoint(), c.end);
        EXPECT_EQ(arc->getPointsCount(), 3u);
        optimize.reset();
    }
}

TEST(SkeletonEndPlacement, TwoTrianglesEndAndMiddle)
{
    // Around P (0, 0): the end triangle D = P Y X and the middle triangle
    // M = P Y W sharing s = P-Y (midpoint (5, 0)); M's other edge at P is
    // o = P-W, D's other edges are P-X and X-Y; N = Y (12, 8) W beyond M.
    // The arc ends at P, its last segment inside M.
    const struct {
        const char* name;
        SkeletonTest::Corners outline;
        std::vector<Point> tail;
    } cases[] = {
        {"o alone in the outline: on through s's midpoint to o's", {{0, 0}, {5, 6}}, {{5, 0}, {2.5, 3}}},
        {"one edge of D alone: on through s's midpoint to that edge's", {{0, 0}, {5, -6}}, {{5, 0}, {2.5, -3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        const int p = hand.node(0, 0);
        const int y = hand.node(10, 0);
        const int x = hand.node(5, -6);
        const int w = hand.node(5, 6);
        hand.triangle(p, y, x, true, 0);
        hand.triangle(p, y, w, true, 0);
        hand.triangle(y, hand.node(12, 8), w, true, 0);
        SkeletonLinesOptimize optimize;
        placementSpecialAndOutline(optimize, hand, c.outline);
        Algorithm::TopoArc* arc = optimize.getTopology()->addLineString(
            SkeletonTest::makeLine({{40, 1}, {4, 1}, {0, 0}}), true, 0, 0, 0, -1);
        Algorithm::TopoNode* node = optimize.getTopology()->findTopoNode(Point(0, 0), 1e-9)[0];
        optimize.modifyEnd(node, arc, 0.2, 40);
        std::vector<Point> got;
        for (std::size_t i = 2; i < arc->getPointsCount(); ++i)
            got.push_back(arc->getPoint(i));
        EXPECT_EQ(got, c.tail);
        EXPECT_EQ(node->getPoint(), arc->getEndPoint());
        optimize.reset();
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
