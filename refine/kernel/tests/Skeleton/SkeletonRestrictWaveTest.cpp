// Wave points, the restrict point and end-node moves of the skeleton-network
// optimiser.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonBurrSupport.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using SkeletonBurrTest::BurrNetwork;

// Checks three operations of the skeleton optimiser on small hand-built networks: leading the
// network to a restrict point, straightening a bend between two junctions, and moving the end node
// of an arc. Each test adds lines to a BurrNetwork, calls one operation directly and then inspects
// the topology. Arcs are looked up by their complete vertex list in either direction, so the
// checks don't depend on the order or direction in which arcs are stored.
typedef std::vector<std::pair<double, double>> RestrictWaveLine;

// Whether some arc has exactly these vertices, in either direction.
bool restrictWaveHasArc(BurrNetwork& net, const RestrictWaveLine& wanted)
{
    for (const Algorithm::TopoArc* arc : net.topology().getTopoArcs()) {
        const Geometries::LineString* line = arc->getLineString();
        // Equal counts keep the indexing below in range, and a longer arc that merely contains the
        // wanted vertices doesn't match.
        if (!line || line->getPointsCount() != wanted.size())
            continue;
        // Both directions are followed in one pass. For wanted (1,2), (10,0), (20,0), an arc
        // stored from (20,0) to (1,2) loses forward at i = 0 but keeps backward to the end.
        bool forward = true;
        bool backward = true;
        const std::size_t n = wanted.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point& p = line->getPoint(i);
            forward = forward && p == Point(wanted[i].first, wanted[i].second);
            backward = backward && p == Point(wanted[n - 1 - i].first, wanted[n - 1 - i].second);
        }
        if (forward || backward)
            return true;
    }
    return false;
}

double restrictWaveTotalLength(BurrNetwork& net)
{
    double sum = 0.0;
    for (const Algorithm::TopoArc* arc : net.topology().getTopoArcs())
        sum += arc->getLineString()->getLength();
    return sum;
}

TEST(SkeletonRestrictPoint, WhereTheNetworkIsLedToThePoint)
{
    const struct {
        const char* name;
        double fuzzy;
        // Compared with the lengths on either side of the nearest point. On the 100 long dangle
        // with 20, a point at x = 50 leaves 50 on each side and gets a connector, while x = 95
        // leaves only 5 at the free end, which is dropped.
        double tShapeLength;
        // A junction at (0, 0) with two arms makes the first line a dangle.
        bool junction;
        // The direction matters for a dangle: {100,0} to {0,0} has its free end at the start, the
        // reverse has it at the end, and the cases cover both.
        RestrictWaveLine line;
        Point restrict;
        // Counts the whole network, arms included. The connector case on the dangle gives 5: two
        // halves, the connector and two arms. On the isolated arc the same split gives 3. There
        // the nearest point at 10 of 30 leaves 10 and 20, exactly twice, which is not yet enough
        // to drop the shorter side.
        std::size_t arcs;
        std::vector<RestrictWaveLine> present;
        std::vector<RestrictWaveLine> absent;
    } cases[] = {
        {"within the fuzzy tolerance: nothing changes", 1.0, 20, true, {{100, 0}, {0, 0}}, Point(50, 0.5), 3,
         {{{100, 0}, {0, 0}}}, {}},
        {"beside the middle of a long dangle: a connector, the dangle stays whole in length", 0.0, 20, true,
         {{100, 0}, {0, 0}}, Point(50, 10), 5, {{{50, 10}, {50, 0}}}, {}},
        {"near the dangle's free start: the dangle is cut and starts at the point", 0.0, 20, true,
         {{100, 0}, {0, 0}}, Point(95, 5), 3, {{{95, 5}, {95, 0}, {0, 0}}}, {{{100, 0}, {0, 0}}}},
        {"near the dangle's free end: the dangle runs on to the point", 0.0, 20, true,
         {{0, 0}, {100, 0}}, Point(95, 5), 3, {{{0, 0}, {95, 0}, {95, 5}}}, {{{0, 0}, {100, 0}}}},
        {"isolated arc, point at a third and square to it: a connector", 0.0, 50, false,
         {{0, 0}, {5, 0}, {30, 0}}, Point(10, 4), 3, {{{10, 4}, {10, 0}}}, {}},
        {"isolated arc, point beside its first segment: it starts at the point", 0.0, 50, false,
         {{0, 0}, {10, 0}, {30, 0}}, Point(4, 3), 1, {{{4, 3}, {4, 0}, {10, 0}, {30, 0}}}, {}},
        {"isolated arc, the head more than twice the tail: the head runs on to the point", 0.0, 50, false,
         {{0, 0}, {5, 0}, {30, 0}}, Point(25, 4), 1, {{{0, 0}, {5, 0}, {25, 0}, {25, 4}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(c.tShapeLength);
        net.optimize().setFuzzyTolerance(c.fuzzy);
        net.line(c.line);
        if (c.junction) {
            net.line({{0, 0}, {-50, 50}});
            net.line({{0, 0}, {-50, -50}});
        }
        // The optimiser receives an address, so this copy has to stay alive until
        // dealRestrictPoint() has run.
        Point restrict = c.restrict;
        net.optimize().setRestrictPoint(&restrict);
        net.optimize().dealRestrictPoint();
        // The count catches stray arcs that neither the present nor the absent list would notice.
        EXPECT_EQ(net.arcCount(), c.arcs);
        for (const RestrictWaveLine& line : c.present)
            EXPECT_TRUE(restrictWaveHasArc(net, line))
                << "missing " << line.front().first << " " << line.front().second;
        for (const RestrictWaveLine& line : c.absent)
            EXPECT_FALSE(restrictWaveHasArc(net, line)) << "kept " << line.front().first << " " << line.front().second;
    }
}

TEST(SkeletonRestrictPoint, NearestPointOffEverySegmentGetsAConnectorAndKeepsTheArc)
{
    // A slanted dangle whose computed nearest point misses the line by
    // rounding: with a fuzzy tolerance of 0 no segment holds it, and the
    // arc must stay as it is rather than be cut at an unknown segment.
    const Point a(0.1, 0.7);
    const Point b(13.3, 4.9);
    Point restrict;
    Point nearest;
    bool found = false;
    // Whether rounding misses the line depends on the exact coordinates, so up to 199 points are
    // probed, starting at (0.37, 8.989), and the first miss is used.
    for (int k = 1; k < 200 && !found; ++k) {
        const Point r(0.37 * k, 9.0 - 0.011 * k);
        Geometries::LineString* line = SkeletonTest::makeLine({{a.getX(), a.getY()}, {b.getX(), b.getY()}});
        Geometries::GeoVectorT<Geometries::LineString*> lines;
        lines.push_back(line);
        Geometries::LineString* on = nullptr;
        Point p;
        // A probe qualifies when a nearest point is found but a hit test with zero tolerance
        // doesn't place it on the line.
        if (CartoKernel::LineStringDistance::cacNearestPoint(r, lines, p, on, false) &&
            !Algorithm::GeometryAlgorithm::hitOutline(line, p, 0.0, nullptr, nullptr, nullptr, false, false, false,
                                                      Algorithm::GeometryAlgorithm::GeoALG_ZERO)) {
            restrict = r;
            nearest = p;
            found = true;
        }
        // The line is freed on every pass, hit or not; only the two points are carried out of the
        // loop.
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    // If no probe misses, the test fails here instead of passing without having reached the case
    // it is about.
    ASSERT_TRUE(found) << "no rounding miss among the probes";
    BurrNetwork net(20);
    // The two further lines make b a junction of three arcs and leave a as the free end, so the
    // first line is a dangle.
    net.line({{a.getX(), a.getY()}, {b.getX(), b.getY()}});
    net.line({{b.getX(), b.getY()}, {40, 30}});
    net.line({{b.getX(), b.getY()}, {40, -30}});
    net.optimize().setRestrictPoint(&restrict);
    net.optimize().dealRestrictPoint();
    EXPECT_TRUE(net.endsAt(a.getX(), a.getY())) << "the dangle was cut";
    EXPECT_TRUE(net.endsAt(restrict.getX(), restrict.getY()));
    // The connector must run to the very point the probe computed, even though that point isn't
    // exactly on the arc.
    EXPECT_TRUE(restrictWaveHasArc(net, {{restrict.getX(), restrict.getY()}, {nearest.getX(), nearest.getY()}}));
}

TEST(SkeletonWavePoint, ThreeVertexArcBetweenJunctionsIsStraightenedInsideTheRegion)
{
    const struct {
        const char* name;
        bool triangulation;
        bool blockerFlagged;
        bool middleKept;
    } cases[] = {
        {"no triangulation: straightened", false, false, false},
        {"the chord stays in flagged triangles: straightened", true, true, false},
        {"the chord crosses an unflagged triangle: kept", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        const int p0 = hand.node(8, -2);
        const int p1 = hand.node(12, -2);
        const int p2 = hand.node(10, 2);
        // The chord from (0,0) to (20,0) passes through this triangle between x = 9 and x = 11, so
        // its flag decides whether the chord stays inside the region.
        hand.triangle(p0, p1, p2, c.blockerFlagged, 0);
        BurrNetwork net(0);
        // Without a triangulation there is no region to test against, and the first case expects
        // the bend to be straightened regardless.
        if (c.triangulation)
            net.optimize().setDelaunayTopology(hand.topology());
        // The bend under test; the four lines after it give each of its ends exactly three spokes.
        net.line({{0, 0}, {10, 5}, {20, 0}});
        net.line({{0, 0}, {-30, 30}});
        net.line({{0, 0}, {-30, -30}});
        net.line({{20, 0}, {50, 30}});
        net.line({{20, 0}, {50, -30}});
        net.optimize().dealWavePoint();
        // Straightening removes only the middle vertex; both junctions must stay where they are.
        EXPECT_EQ(net.hasVertex(10, 5), c.middleKept);
        EXPECT_TRUE(net.endsAt(0, 0));
        EXPECT_TRUE(net.endsAt(20, 0));
    }
}

// Uses the same lines as the straightened case above, less one arm at (20,0). That end now has two
// spokes, which is enough to leave the bend alone.
TEST(SkeletonWavePoint, OnlyBetweenTwoThreeSpokeJunctions)
{
    BurrNetwork net(0);
    net.line({{0, 0}, {10, 5}, {20, 0}});
    net.line({{0, 0}, {-30, 30}});
    net.line({{0, 0}, {-30, -30}});
    net.line({{20, 0}, {50, 30}});
    net.optimize().dealWavePoint();
    EXPECT_TRUE(net.hasVertex(10, 5));
}

TEST(SkeletonMovePoint, EndIndexMovesTheNodeAndEverySpokeOtherIndicesNothing)
{
    BurrNetwork net(0);
    Algorithm::TopoArc* arc = net.line({{0, 0}, {10, 0}, {20, 0}});
    net.line({{0, 0}, {-10, 10}});
    // This line ends at the shared node while the others start there, so the move has to update
    // last vertices as well as first ones.
    net.line({{-10, -10}, {0, 0}});
    const double before = restrictWaveTotalLength(net);
    // Index 1 is the middle vertex of a three-vertex arc, not an end, so the call must change
    // nothing; the total length is therefore compared exactly.
    net.optimize().movePoint(arc, 1, Point(3, 3));
    EXPECT_EQ(restrictWaveTotalLength(net), before);
    EXPECT_TRUE(net.endsAt(0, 0));
    EXPECT_FALSE(net.hasVertex(3, 3));

    // Index 0 is the start, so the node itself moves from (0,0) to (1,2). Each attached arc
    // changes its vertex there and keeps its others.
    net.optimize().movePoint(arc, 0, Point(1, 2));
    EXPECT_FALSE(net.endsAt(0, 0));
    EXPECT_TRUE(restrictWaveHasArc(net, {{1, 2}, {10, 0}, {20, 0}}));
    EXPECT_TRUE(restrictWaveHasArc(net, {{1, 2}, {-10, 10}}));
    EXPECT_TRUE(restrictWaveHasArc(net, {{-10, -10}, {1, 2}}));
    ASSERT_NE(arc->getStartNode(), nullptr);
    EXPECT_TRUE(arc->getStartNode()->getPoint() == Point(1, 2));
    // The node must still hold all three arcs: moving it may not detach a neighbour or leave a
    // second node behind.
    EXPECT_EQ(arc->getStartNode()->getArcSpokes().size(), 3u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
