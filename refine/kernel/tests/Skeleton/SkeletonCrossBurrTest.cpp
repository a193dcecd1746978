// The cross-burr steps of the skeleton-network optimiser: stubs at crossings
// of four or more arcs, stubs along another arc, and the stub of a T beside
// a short connector.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonBurrSupport.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using SkeletonBurrTest::BurrNetwork;

// The free end of a dangle that starts at (0, 0), with the attribute its line carries and whether
// the dangle should survive.
struct CrossBurrTip {
    double x, y;
    bool kept;
    std::uint64_t attribute;
};

void runCrossBurr(BurrNetwork& net)
{
    // The nodes are gathered at the moment of the call, so the network has to be complete before
    // this runs.
    SkeletonLinesOptimize::NodeList nodes = net.nodesOver(3, false);
    net.optimize().dealCrossBurr(nodes);
}

TEST(SkeletonCrossBurr, CrossingRules)
{
    // Direction can outweigh length. Of the dangles 4, 5 and 6 long beside the arc at 180 degrees,
    // the shortest stays because it lies opposite that arc. Of the four alone, the 9 long one at 0
    // degrees stays together with the 6 long one at 180, although the one at -90 is 7 long.
    const struct {
        const char* name;
        double tShapeLength;
        std::vector<double> arcAngles;
        std::vector<CrossBurrTip> tips;
        std::size_t spokesLeft;
    } cases[] = {
        {"two dangles and two arcs: both go", 10, {180, 80}, {{7, 0, false, 0}, {0, -8, false, 0}}, 0},
        {"three dangles and one arc: the one opposite the arc stays, shortest or not",
         10,
         {180},
         {{4, 0, true, 0}, {0, 5, false, 0}, {0, -6, false, 0}},
         0},
        {"four dangles alone: the longest and the one farthest round from it stay",
         10,
         {},
         {{9, 0, true, 0}, {0, 5, false, 0}, {-6, 0, true, 0}, {0, -7, false, 0}},
         0},
        {"one dangle and three arcs: a three-spoke node is left", 10, {180, 90, -90}, {{7, 0, false, 0}}, 3},
        {"a burr length of 0 removes nothing", 0, {180, 80}, {{7, 0, true, 0}, {0, -8, true, 0}}, 4},
        {"an attribute protects a dangle", 10, {180, 80}, {{7, 0, true, 4}, {0, -8, false, 0}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(c.tShapeLength);
        for (double angle : c.arcAngles)
            net.anchored(0, 0, angle);
        for (const CrossBurrTip& tip : c.tips)
            net.line({{0, 0}, {tip.x, tip.y}}, tip.attribute);
        runCrossBurr(net);
        for (const CrossBurrTip& tip : c.tips)
            EXPECT_EQ(net.endsAt(tip.x, tip.y), tip.kept) << "tip " << tip.x << " " << tip.y;
        // A missing node counts as 0 spokes. That is the expected result whenever two spokes would
        // remain, since the node is then merged into one line; with three or more left it stays,
        // as in the case of three arcs and one dangle.
        Algorithm::TopoNode* node = net.node(0, 0);
        EXPECT_EQ(node ? node->getArcSpokes().size() : 0u, c.spokesLeft);
    }
}

TEST(SkeletonCrossBurr, MergedNodeMovesBetweenArcsMeetingSharply)
{
    const struct {
        const char* name;
        double secondArc;
        bool moved;
    } cases[] = {
        {"arcs 60 degrees apart", 120, true},
        {"arcs 100 degrees apart", 80, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(10);
        net.anchored(0, 0, 180);
        net.anchored(0, 0, c.secondArc);
        net.line({{0, 0}, {7, 0}});
        net.line({{0, 0}, {0, -8}});
        runCrossBurr(net);
        const double a = c.secondArc * 3.14159265358979323846 / 180;
        // The moved vertex is expected halfway between the far ends of the two arcs. For arcs at
        // 180 and 120 degrees these are (-30, 0) and (-15, 25.98), so the middle is (-22.5,
        // 12.99).
        const Point middle = cacMidPoint(Point(-30, 0), Point(30 * std::cos(a), 30 * std::sin(a)));
        EXPECT_EQ(net.hasVertex(middle.getX(), middle.getY()), c.moved);
        EXPECT_EQ(net.hasVertex(0, 0), !c.moved);
        // The node disappears in both cases, because only two arcs are left. The cases differ only
        // in where the joined line keeps its vertex.
        EXPECT_EQ(net.node(0, 0), nullptr);
    }
}

TEST(SkeletonCrossBurr, DanglesAlongAnotherArc)
{
    // A dangle 5.7 degrees off the eastern arc, at its next vertex and at
    // its far node alike; the burr length is 0, so only this step acts.
    const struct {
        const char* name;
        std::uint64_t attribute;
        bool restrictPoint;
        bool kept;
    } cases[] = {
        {"goes", 0, false, false},
        {"with an attribute and no restrict point: goes", 4, false, false},
        {"with an attribute while restrict points are set: stays", 4, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(0);
        // The point lies far from the crossing: what counts is that a restrict point is set, not
        // where it is.
        Point restrict(500, 500);
        if (c.restrictPoint)
            net.optimize().addRestrictPoint(&restrict);
        net.anchored(0, 0, 0);
        net.anchored(0, 0, 180);
        net.anchored(0, 0, 90);
        net.line({{0, 0}, {20, 2}}, c.attribute);
        const std::size_t before = net.arcCount();
        runCrossBurr(net);
        EXPECT_EQ(net.endsAt(20, 2), c.kept);
        // The three anchored arcs keep the crossing a node, so nothing is merged and the count
        // drops by exactly the one dangle.
        EXPECT_EQ(net.arcCount(), c.kept ? before : before - 1);
    }
}

TEST(SkeletonCrossBurr, StubOfATBesideAShortConnector)
{
    const struct {
        const char* name;
        double tShapeLength;
        std::vector<Point> dangles;
        std::vector<double> connectors;
        bool removed;
    } cases[] = {
        {"one dangle beside one short connector", 10, {{0, -6}}, {0}, true},
        {"a burr length of 0", 0, {{0, -6}}, {0}, false},
        {"two dangles", 10, {{0, -6}, {0, 6}}, {}, false},
        {"a dangle beside two short connectors", 10, {{0, -6}}, {0, 180}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(c.tShapeLength);
        net.optimize().setCrossLength(5);
        // The western arc is left out when there are two connectors, so (0, 0) has three spokes in
        // every case. Each connector is 3 long, under the cross length of 5, and two rays at its
        // far end make that end a junction instead of a dangle.
        if (c.connectors.size() < 2)
            net.anchored(0, 0, 180);
        for (double angle : c.connectors) {
            const double a = angle * 3.14159265358979323846 / 180;
            const double x = 3 * std::cos(a);
            const double y = 3 * std::sin(a);
            net.line({{0, 0}, {x, y}});
            net.ray(x, y, angle + 60, 50);
            net.ray(x, y, angle - 60, 50);
        }
        for (const Point& tip : c.dangles)
            net.line({{0, 0}, {tip.getX(), tip.getY()}});
        SkeletonLinesOptimize::NodeList nodes = net.nodesOver(3, true);
        net.optimize().dealCrossBurr2(nodes);
        EXPECT_EQ(net.endsAt(0, -6), !c.removed);
        // Without the stub only two spokes remain at (0, 0), so the node is merged away with it.
        EXPECT_EQ(net.node(0, 0) == nullptr, c.removed);
    }
}

TEST(SkeletonCrossBurr, MoveNodePointMovesEverySpokeEnd)
{
    BurrNetwork net(0);
    // One arc starts at the node and the other ends there, so both ways of storing a spoke are
    // covered. The far end has to stay where it is.
    Algorithm::TopoArc* out = net.line({{0, 0}, {10, 0}});
    Algorithm::TopoArc* in = net.line({{0, 10}, {0, 0}});
    Algorithm::TopoNode* node = net.node(0, 0);
    moveNodePoint(node, Point(1, 1));
    EXPECT_EQ(node->getPoint(), Point(1, 1));
    EXPECT_EQ(out->getStartPoint(), Point(1, 1));
    EXPECT_EQ(in->getEndPoint(), Point(1, 1));
    EXPECT_EQ(out->getEndPoint(), Point(10, 0));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
