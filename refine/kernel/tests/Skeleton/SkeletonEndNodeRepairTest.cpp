// The end-node repair of the skeleton-network optimiser and its short-end
// cut-backs: where an arc's end at a corner of an end triangle goes.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonBurrSupport.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using SkeletonBurrTest::BurrNetwork;

void expectEndRepairPoint(const Point& got, const Point& want)
{
    EXPECT_NEAR(got.getX(), want.getX(), 1e-9);
    EXPECT_NEAR(got.getY(), want.getY(), 1e-9);
}

// A point at the angle (from the direction back to G) seen from F.
Point endRepairAround(const Point& f, double angle, double radius)
{
    return Point(f.getX() - radius * std::cos(angle), f.getY() + radius * std::sin(angle));
}

TEST(SkeletonEndNodeRepair, MaxAnglePointChoice)
{
    // The arc runs from (0, 0) through F = (10, 0) to its end E = (20, 0).
    const double pi = 3.14159265358979323846;
    const Point f(10, 0);
    const struct {
        const char* name;
        Point a, b;
        double tolerance;
        bool aBorder, bBorder;
        unsigned char flags;
        Point want;
    } cases[] = {
        {"angles alike: the farthest from F", {10, 5}, {15, 0}, 4, false, false, 0, {20, 0}},
        {"angles alike, a tie: a before b", {10, 12}, {22, 0}, 4, false, false, 0, {10, 12}},
        {"the end wins by angle, a midpoint within the tolerance: that midpoint",
         endRepairAround(f, pi - 0.1, 5), endRepairAround(f, pi - 0.5, 5), 0.2, false, false, 0,
         endRepairAround(f, pi - 0.1, 5)},
        {"the end wins by angle beyond the tolerance", endRepairAround(f, pi - 0.3, 5),
         endRepairAround(f, pi - 0.5, 5), 0.2, false, false, 0, {20, 0}},
        {"one border edge, class 1: the other edge's midpoint", endRepairAround(f, pi - 0.3, 5),
         endRepairAround(f, pi - 1.5, 5), 0.01, true, false, 1, endRepairAround(f, pi - 1.5, 5)},
        {"one border edge, class 2: the other edge's midpoint", endRepairAround(f, pi - 1.5, 5),
         endRepairAround(f, pi - 0.3, 5), 0.01, false, true, 2, endRepairAround(f, pi - 1.5, 5)},
        {"one border edge, class 4: the angle rule", endRepairAround(f, pi - 1.5, 5),
         endRepairAround(f, pi - 0.05, 5), 0.1, false, true, 4, endRepairAround(f, pi - 0.05, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(0);
        Algorithm::TopoArc* arc = net.line({{0, 0}, {10, 0}, {20, 0}});
        expectEndRepairPoint(net.optimize().maxAnglePointOptimize(arc, true, c.a, c.b, c.tolerance, c.aBorder,
                                                                  c.bBorder, c.flags, false),
                             c.want);
    }
    BurrNetwork net(0);
    Algorithm::TopoArc* arc = net.line({{0, 0}, {10, 0}, {20, 0}});
    const Point straight(15, 0);
    const Point bent = endRepairAround(f, pi - 1, 5);
    expectEndRepairPoint(net.optimize().maxAnglePointOptimize3(arc, true, bent, 0), Point(20, 0));
    expectEndRepairPoint(net.optimize().maxAnglePointOptimize3(arc, true, straight, 0), straight);
    expectEndRepairPoint(net.optimize().maxAnglePointOptimize3(arc, true, straight, 1), Point(20, 0));
    expectEndRepairPoint(net.optimize().maxAnglePointOptimize3(arc, true, bent, 2), bent);
}

// Two flagged triangles A B C and A C D of the rectangle 10 x 4, crossed
// by the arc D, (5, 2), B; the outer edges' midpoints are (10, 2), (5, 0),
// (5, 4) and (0, 2).
struct EndRepairTwoTriangles {
    SkeletonTest::HandTriangulation hand;
    Algorithm::TriTopoPolygon* tri;
    Algorithm::TriTopoPolygon* partner;
    EndRepairTwoTriangles()
    {
        const int a = hand.node(0, 0);
        const int b = hand.node(10, 0);
        const int c = hand.node(10, 4);
        const int d = hand.node(0, 4);
        tri = hand.triangle(a, b, c, true, 0);
        partner = hand.triangle(a, c, d, true, 0);
    }
};

TEST(SkeletonEndNodeRepair, TwoTriangleRegionAndTwoVertexArcs)
{
    // The outline (buffered by 0.2) meeting the end P = (10, 0) or the far
    // end Q = (0, 4) sends the arc to the general case, where the end, the
    // straightest, stays; an outline clear of both leaves the rule.
    const struct {
        const char* name;
        bool setFarEnd;
        bool copy;
        SkeletonTest::Corners outline;
        Point end, far;
    } cases[] = {
        {"the longer diagonal", true, false, {}, {10, 2}, {0, 2}},
        {"without the far end", false, false, {}, {10, 2}, {0, 4}},
        {"into the copy only", true, true, {}, {10, 2}, {0, 2}},
        {"the outline clear of both ends: the rule", true, false, {{10.5, 0}, {10.5, 4}}, {10, 2}, {0, 2}},
        {"the outline at the end: the general case", true, false, {{10.1, 0}, {10.1, 4}}, {10, 0}, {0, 4}},
        {"the outline at the far end: the general case", true, false, {{-0.1, 0}, {-0.1, 4}}, {10, 0}, {0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndRepairTwoTriangles region;
        BurrNetwork net(0);
        if (!c.outline.empty()) {
            net.optimize().addOutlineGeometry(SkeletonTest::makeLine(c.outline), true);
            net.optimize().makeOutlineBuffer();
        }
        Algorithm::TopoArc* arc = net.line({{0, 4}, {5, 2}, {10, 0}});
        Algorithm::TopoNode* node = net.node(10, 0);
        Algorithm::TopoNode* far = net.node(0, 4);
        Geometries::LineString* line = nullptr;
        if (c.copy) {
            net.optimize().dealEndNode2(node, arc, Point(10, 0), region.tri, region.partner, 0.2, c.setFarEnd, false,
                                        false, line);
            ASSERT_NE(line, nullptr);
            expectEndRepairPoint(line->getPoint(2), c.end);
            expectEndRepairPoint(line->getPoint(0), c.far);
            // The arc and both nodes stay.
            expectEndRepairPoint(arc->getEndPoint(), Point(10, 0));
            expectEndRepairPoint(node->getPoint(), Point(10, 0));
            expectEndRepairPoint(far->getPoint(), Point(0, 4));
            Geometries::GeometryFactory::destoryGeometry(line);
            continue;
        }
        net.optimize().dealEndNode(node, arc, Point(10, 0), region.tri, region.partner, 0.2, c.setFarEnd, false,
                                   false);
        expectEndRepairPoint(arc->getEndPoint(), c.end);
        expectEndRepairPoint(node->getPoint(), c.end);
        expectEndRepairPoint(arc->getStartPoint(), c.far);
        expectEndRepairPoint(far->getPoint(), c.far);
    }

    // A two-vertex arc ending at the corner P = (10, 0) of the triangle
    // P X Y: the midpoint of P-X or P-Y that changes its length least, the
    // one of P-Y (the end of the opposite edge) on a tie.
    const struct {
        const char* name;
        Point x, y, want;
    } twoVertex[] = {
        {"the nearer length", {12, 1}, {14, -6}, {11, 0.5}},
        {"a tie", {12, 3}, {12, -3}, {11, -1.5}},
    };
    for (const auto& c : twoVertex) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        Algorithm::TriTopoPolygon* tri =
            hand.triangle(hand.node(10, 0), hand.node(c.x.getX(), c.x.getY()), hand.node(c.y.getX(), c.y.getY()),
                          true, 0);
        BurrNetwork net(0);
        Algorithm::TopoArc* arc = net.line({{0, 0}, {10, 0}});
        Algorithm::TopoNode* node = net.node(10, 0);
        net.optimize().dealEndNode(node, arc, Point(10, 0), tri, nullptr, 0.2, true, false, false);
        expectEndRepairPoint(arc->getEndPoint(), c.want);
        expectEndRepairPoint(node->getPoint(), c.want);
    }
}

// Special first triangles on: the extraction finds one (type bit 0x04 on a
// triangle apart).
void endRepairSpecialOn(SkeletonLinesOptimize& optimize, SkeletonTest::HandTriangulation& hand)
{
    hand.triangle(hand.node(500, 500), hand.node(510, 500), hand.node(505, 510), true, 0x04);
    optimize.setDelaunayTopology(hand.topology());
    optimize.extractSkeletonLines();
    ASSERT_TRUE(optimize.getHasSpecialFirstTriangles());
}

TEST(SkeletonEndNodeRepair, ShapeScaleBelowOne)
{
    // The end triangle P (0, 0), A (10, -4), B (10, 4): midpoints u = (5, -2)
    // of P-A and t = (5, 2) of P-B.
    {
        // General case: P-A borders the region, P-B leads to O = P B C; the
        // special neighbour triangle K = C D E at C has the flag-changing
        // edge C-D (6) against D-E (4.24): 1.41 times. A scale of 1.2 gives
        // class 2 (t, the other edge's midpoint); 0.5 counts as 2, which
        // gives no class, and the angle rule takes u, straight on.
        const struct {
            const char* name;
            double scale;
            Point end;
        } cases[] = {
            {"scale 1.2: class 2", 1.2, {5, 2}},
            {"scale 0.5 counts as 2: the angle rule", 0.5, {5, -2}},
            {"scale 2: the angle rule", 2, {5, -2}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            SkeletonTest::HandTriangulation hand;
            const int p = hand.node(0, 0);
            const int a = hand.node(10, -4);
            const int b = hand.node(10, 4);
            const int cc = hand.node(2, 10);
            const int d = hand.node(8, 10);
            Algorithm::TriTopoPolygon* tri = hand.triangle(p, a, b, true, 0);
            hand.triangle(p, b, cc, true, 0);
            hand.triangle(cc, d, hand.node(5, 13), true, 0x08);
            hand.triangle(cc, d, hand.node(9, 8), false, 0);
            BurrNetwork net(0);
            endRepairSpecialOn(net.optimize(), hand);
            net.optimize().setLShapeToIShapeScale(c.scale);
            Algorithm::TopoArc* arc = net.line({{30, -7}, {15, -4}, {0, 0}});
            Algorithm::TopoNode* node = net.node(0, 0);
            net.optimize().dealEndNode(node, arc, Point(0, 0), tri, nullptr, 0.05, true, false, false);
            expectEndRepairPoint(arc->getEndPoint(), c.end);
            expectEndRepairPoint(node->getPoint(), c.end);
        }
    }
    {
        // Extended apex: both edges at P border the region; P-B is an edge
        // of the unflagged special neighbour triangle K = P B N, whose
        // flag-changing edge B-N (16.16) is 1.5 times P-B. The scale is
        // taken as it is: 0.5 gives class 2 (u, the other edge's midpoint),
        // 2 none, and the end, straight on, stays.
        const struct {
            const char* name;
            double scale;
            Point end;
        } cases[] = {
            {"scale 0.5 as it is: class 2", 0.5, {5, -2}},
            {"scale 2: no class, the straighter end", 2, {0, 0}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            SkeletonTest::HandTriangulation hand;
            const int p = hand.node(0, 0);
            const int a = hand.node(10, -4);
            const int b = hand.node(10, 4);
            const int n = hand.node(-5, 10);
            Algorithm::TriTopoPolygon* tri = hand.triangle(p, a, b, true, 0);
            hand.triangle(p, b, n, false, 0x08);
            hand.triangle(b, n, hand.node(5, 20), true, 0);
            BurrNetwork net(0);
            endRepairSpecialOn(net.optimize(), hand);
            net.optimize().setLShapeToIShapeScale(c.scale);
            Algorithm::TopoArc* arc = net.line({{30, 1}, {15, 0.5}, {0, 0}});
            Algorithm::TopoNode* node = net.node(0, 0);
            net.optimize().dealEndNode(node, arc, Point(0, 0), tri, nullptr, 0.05, true, true, false);
            expectEndRepairPoint(arc->getEndPoint(), c.end);
            expectEndRepairPoint(node->getPoint(), c.end);
        }
    }
}

TEST(SkeletonEndNodeRepair, ShortEndCutBacks)
{
    // An isolated line (0, 0), V2 (20, 0), V1 (22, 0), P (30, 0) ending at
    // the corner P of the triangle P (34, 3) (33, -6): s1 = 2, s2 = 20.
    // Midpoints u = (32, 1.5), 0.124 rad off straight at V2, t = (31.5, -3).
    const struct {
        const char* name;
        double crossLength;
        double tolerance;
        Point end;
        std::size_t vertices;
    } cases[] = {
        {"no cross length: no cut, the end goes to the chosen midpoint", 0, 0.2, {32, 1.5}, 4},
        {"four vertices, short tail: V1 goes, the best midpoint", 3, 0.2, {32, 1.5}, 3},
        {"four vertices, short tail: V1 goes, the end stays", 3, 0.1, {30, 0}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        Algorithm::TriTopoPolygon* tri = hand.triangle(hand.node(30, 0), hand.node(34, 3), hand.node(33, -6), true, 0);
        BurrNetwork net(0);
        net.optimize().setCrossLength(c.crossLength);
        net.optimize().setDelaunayTopology(hand.topology());
        Algorithm::TopoArc* arc = net.line({{0, 0}, {20, 0}, {22, 0}, {30, 0}});
        Algorithm::TopoNode* node = net.node(30, 0);
        net.optimize().dealEndNode(node, arc, Point(30, 0), tri, nullptr, c.tolerance, true, false, false);
        EXPECT_EQ(arc->getPointsCount(), c.vertices);
        expectEndRepairPoint(arc->getEndPoint(), c.end);
        expectEndRepairPoint(node->getPoint(), c.end);
        expectEndRepairPoint(arc->getStartPoint(), Point(0, 0));
    }
}

TEST(SkeletonEndNodeRepair, LongTailOfShortSegments)
{
    // A line of eight vertices along y = 0 ending at the corner P (0, 0) of
    // the end triangle P (4, 3) (4, -3); crossLength 3, V4 = (-30, 0),
    // V3 = (-10, 0), s3 = 20.
    const struct {
        const char* name;
        double v2, v1;
        Point end;
        std::size_t vertices;
    } cases[] = {
        // s2 1.5, s1 1: the extension of V4-V3 meets the outline edge at P;
        // V1 and V2 go.
        {"cut at the outline edge", -8.5, -7.5, {0, 0}, 6},
        // s2 0.4, s1 1.4 > 3 s2: the chosen midpoint, nothing removed.
        {"the chosen point", -9.6, -8.2, {2, 1.5}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        const int p = hand.node(0, 0);
        const int x = hand.node(4, 3);
        const int y = hand.node(4, -3);
        Algorithm::TriTopoPolygon* tri = hand.triangle(p, x, y, true, 0);
        Algorithm::TriTopoPolygon* partner = hand.triangle(x, hand.node(8, 0), y, true, 0);
        BurrNetwork net(0);
        net.optimize().setCrossLength(3);
        net.optimize().setDelaunayTopology(hand.topology());
        Algorithm::TopoArc* arc =
            net.line({{-60, 0}, {-50, 0}, {-40, 0}, {-30, 0}, {-10, 0}, {c.v2, 0}, {c.v1, 0}, {0, 0}});
        Algorithm::TopoNode* node = net.node(0, 0);
        net.optimize().dealEndNode(node, arc, Point(0, 0), tri, partner, 0.2, true, false, false);
        EXPECT_EQ(arc->getPointsCount(), c.vertices);
        expectEndRepairPoint(arc->getEndPoint(), c.end);
        expectEndRepairPoint(node->getPoint(), c.end);
    }
}

TEST(SkeletonEndNodeRepair, NearlyStraightTailCutAtItsOneOutlineEdge)
{
    // Seven vertices along y = 0 to P (0, 0), a corner of the end triangle
    // P (4, 3) (4, -3): s1 = 0.5, s2 = 10, straight at V2. The chosen point
    // h = (2, 1.5) lies on P-(4, 3), the one outline edge the rule takes; the
    // extension of V3-V2 meets it at P.
    const struct {
        const char* name;
        double crossLength;
        Point end;
        std::size_t vertices;
    } cases[] = {
        {"cut at the one outline edge: V1 goes", 3, {0, 0}, 6},
        {"no cross length: h", 0, {2, 1.5}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        const int p = hand.node(0, 0);
        const int x = hand.node(4, 3);
        const int y = hand.node(4, -3);
        Algorithm::TriTopoPolygon* tri = hand.triangle(p, x, y, true, 0);
        Algorithm::TriTopoPolygon* partner = hand.triangle(x, hand.node(8, 0), y, true, 0);
        BurrNetwork net(0);
        net.optimize().setCrossLength(c.crossLength);
        net.optimize().setDelaunayTopology(hand.topology());
        Algorithm::TopoArc* arc =
            net.line({{-50, 0}, {-40, 0}, {-30, 0}, {-20, 0}, {-10, 0}, {-9.5, 0}, {0, 0}});
        Algorithm::TopoNode* node = net.node(0, 0);
        net.optimize().dealEndNode(node, arc, Point(0, 0), tri, partner, 0.2, true, false, false);
        EXPECT_EQ(arc->getPointsCount(), c.vertices);
        expectEndRepairPoint(arc->getEndPoint(), c.end);
        expectEndRepairPoint(node->getPoint(), c.end);
    }
}

TEST(SkeletonEndNodeRepair, OnlyOneEdgeSegment)
{
    // The end triangle c0 (0, 0), c1 (10, 0), c2 (0, 10) beside a flagged
    // triangle that has a second flagged neighbour (so is no end triangle).
    SkeletonTest::HandTriangulation hand;
    const int c0 = hand.node(0, 0);
    const int c1 = hand.node(10, 0);
    const int c2 = hand.node(0, 10);
    const int c3 = hand.node(10, 10);
    hand.triangle(c0, c1, c2, true, 0);
    hand.triangle(c1, c3, c2, true, 0);
    hand.triangle(c1, hand.node(20, 0), c3, true, 0);
    typedef std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> EndRepairEdges;
    const struct {
        const char* name;
        Point p, q;
        EndRepairEdges want;
    } cases[] = {
        {"Q on the line c0-c1 first", {0, 0}, {5, 0}, {{{0, 0}, {10, 0}}}},
        {"P on a corner: the line c0-c2", {0, 0}, {3, 3}, {{{0, 0}, {0, 10}}}},
        {"P on the line c1-c2", {5, 5}, {3, 3}, {{{10, 0}, {0, 10}}}},
        {"P on no edge line of the end triangle", {2, 3}, {3, 3}, {}},
        {"P equal to Q", {0, 0}, {0, 0}, {}},
    };
    BurrNetwork net(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonLinesOptimize::EdgeSegmentList edges;
        net.optimize().getOnlyOneEdgeSegment(c.p, c.q, hand.topology(), edges);
        EndRepairEdges got;
        for (const auto& e : edges)
            got.push_back({{e.first.getX(), e.first.getY()}, {e.second.getX(), e.second.getY()}});
        EXPECT_EQ(got, c.want);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
