// The stand-alone clean-ups of the skeleton-network optimiser: stray isolated
// arcs per layer and junctions straightened along their through spokes.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;

// Lays small hand-written networks into an optimiser's topology, runs one clean-up over each and
// checks the result by position. Each case lists its lines with a layer and an attribute, and
// IsolateNetwork adds them in order before the clean-up is called once. Stray arcs are then judged
// by the first vertices still present, and moved junctions by looking up a node at the expected
// place. No triangulation is set, and every case builds a fresh network, so nothing carries over
// between cases.
struct IsolateLine {
    SkeletonTest::Corners corners;
    int layer;
    std::uint64_t attribute;
};

struct IsolateNetwork {
    explicit IsolateNetwork(const std::vector<IsolateLine>& lines)
    {
        int id = 1;
        for (const IsolateLine& line : lines)
            topology().addLineString(SkeletonTest::makeLine(line.corners), true, id++, line.layer, line.attribute,
                                     -1);
    }
    Algorithm::Topology& topology() { return *optimize.getTopology(); }
    // Whether an arc starts at p (its first vertex).
    bool startsAt(const Point& p)
    {
        // The match is exact and looks at the first stored vertex only, so an arc that merely ends
        // at p does not count. One match is enough: the three arcs that start at (0,0) in the Y
        // cases answer as one.
        for (const Algorithm::TopoArc* arc : topology().getTopoArcs())
            if (arc->getLineString()->getPoint(0) == p)
                return true;
        return false;
    }
    SkeletonLinesOptimize optimize;
};

// A layer made of isolated arcs alone keeps its longest one: of the lengths 5, 9 and 9 the arc at
// (200,0) stays, as the first of the equal two. Beside a connected network length does not help:
// the stray arc of 30 goes although each spoke is only 10 long. An attribute saves it only when a
// restrict point exists. Layers are walked from 0 up to the first empty id, so with layer 1 empty
// the stray arc of layer 2 stays.
TEST(SkeletonIsolate, StrayArcsPerLayer)
{
    // A connected Y of layer 0 (centre (0,0)) in several cases.
    const std::vector<IsolateLine> network = {
        {{{0, 0}, {10, 0}}, 0, 0}, {{{0, 0}, {0, 10}}, 0, 0}, {{{0, 0}, {-10, 0}}, 0, 0}};
    const struct {
        const char* name;
        std::vector<IsolateLine> lines;
        bool restrict;
        std::vector<Point> kept;  // first vertices of arcs that stay
        std::vector<Point> gone;
    } cases[] = {
        {"isolated arcs alone: the first longest stays",
         {{{{100, 0}, {105, 0}}, 0, 0}, {{{200, 0}, {209, 0}}, 0, 0}, {{{300, 0}, {309, 0}}, 0, 0}},
         false,
         {{200, 0}},
         {{100, 0}, {300, 0}}},
        {"a network beside a stray arc",
         {network[0], network[1], network[2], {{{100, 0}, {130, 0}}, 0, 0}},
         false,
         {{0, 0}},
         {{100, 0}}},
        {"a stray arc with an attribute and restrict points",
         {network[0], network[1], network[2], {{{100, 0}, {130, 0}}, 0, 3}},
         true,
         {{0, 0}, {100, 0}},
         {}},
        {"a stray arc with an attribute, no restrict points",
         {network[0], network[1], network[2], {{{100, 0}, {130, 0}}, 0, 3}},
         false,
         {{0, 0}},
         {{100, 0}}},
        {"a layer after the first empty layer id is not examined",
         {network[0], network[1], network[2], {{{100, 0}, {130, 0}}, 2, 0}, {{{0, 50}, {5, 50}}, 2, 0},
          {{{0, 50}, {0, 60}}, 2, 0}},
         false,
         {{0, 0}, {100, 0}},
         {}},
        {"each layer on its own",
         {network[0], network[1], network[2], {{{100, 0}, {130, 0}}, 1, 0}, {{{200, 0}, {220, 0}}, 1, 0}},
         false,
         {{0, 0}, {100, 0}},
         {{200, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IsolateNetwork net(c.lines);
        // The point lies far from every line, so the case turns on a restrict point being present
        // and not on where it is.
        Point restrictPoint(1000, 1000);
        if (c.restrict)
            net.optimize.addRestrictPoint(&restrictPoint);
        net.optimize.dealIsolate();
        for (const Point& p : c.kept)
            EXPECT_TRUE(net.startsAt(p)) << "kept " << p.getX() << " " << p.getY();
        for (const Point& p : c.gone)
            EXPECT_FALSE(net.startsAt(p)) << "gone " << p.getX() << " " << p.getY();
    }
}

// The two spokes that are not dangles decide the new place, through their vertices next to the
// node. In the first case these are (-10,0) and (10,0), and the foot of (0,2) on that segment is
// (0,0). In the second they are (-10,0) and (-4,2): the foot falls at 60/40 = 1.5 of the segment,
// past its end, so the midpoint (-7,1) is taken.
TEST(SkeletonIsolate, JunctionMovesOntoItsThroughSpokes)
{
    const struct {
        const char* name;
        std::vector<IsolateLine> lines;
        Point node;      // the junction before
        Point expected;  // where it is afterwards
    } cases[] = {
        {"one dangle: onto the other two spokes' line",
         // The two arms reach networks beyond (so they are no dangles); the
         // stub is the dangle.
         {{{{0, 2}, {-10, 0}, {-20, 0}}, 0, 0},
          {{{0, 2}, {10, 0}, {20, 0}}, 0, 0},
          {{{0, 2}, {0, 12}}, 0, 0},
          {{{-20, 0}, {-30, 5}}, 0, 0},
          {{{-20, 0}, {-30, -5}}, 0, 0},
          {{{20, 0}, {30, 5}}, 0, 0},
          {{{20, 0}, {30, -5}}, 0, 0}},
         {0, 2},
         {0, 0}},
        {"one dangle, foot outside: the midpoint",
         {{{{0, 0}, {-10, 0}, {-20, 0}}, 0, 0},
          {{{0, 0}, {-4, 2}, {-20, 20}}, 0, 0},
          {{{0, 0}, {10, 0}}, 0, 0},
          {{{-20, 0}, {-30, 5}}, 0, 0},
          {{{-20, 0}, {-30, -5}}, 0, 0},
          {{{-20, 20}, {-30, 25}}, 0, 0},
          {{{-20, 20}, {-30, 15}}, 0, 0}},
         {0, 0},
         {-7, 1}},
        {"two closed spokes: unchanged",
         {{{{0, 0}, {5, 5}, {10, 0}, {5, -5}, {0, 0}}, 0, 0},
          {{{0, 0}, {-5, 5}, {-10, 0}, {-5, -5}, {0, 0}}, 0, 0},
          {{{0, 0}, {0, 3}, {0, 20}}, 0, 0}},
         {0, 0},
         {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IsolateNetwork net(c.lines);
        const auto before = net.topology().findTopoNode(c.node, 1e-9);
        ASSERT_EQ(before.size(), 1u);
        // A closed arc counts as one spoke here: the two loops and the single arm of the last case
        // make three.
        ASSERT_EQ(before[0]->getArcSpokeSize(), 3u);
        net.optimize.dealIntersectionDir();
        // The node is looked up afresh at its new place, and it must still hold three spokes, so
        // the arcs have to move along with it.
        const auto after = net.topology().findTopoNode(c.expected, 1e-9);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0]->getArcSpokeSize(), 3u);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
