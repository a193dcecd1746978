// Branch dangles of the skeleton-network optimiser: removal at the junction
// triangle, bending and straightening, the shortest chains first, and the
// contraction of clusters of short arcs.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <RefineKernel/Skeleton/SkeletonDangleRoutines.h>

#include "SkeletonBurrSupport.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/triangulate/TriTopoArc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using SkeletonBurrTest::BurrNetwork;

// An arc end that is no free end: two rays of 40 leave it.
void branchAnchor(BurrNetwork& net, double x, double y)
{
    // Together with the arriving arc the two rays make the point a node of three arcs, so the arm
    // that ends here is not taken for a dangle.
    net.ray(x, y, 45, 40);
    net.ray(x, y, -45, 40);
}

TEST(SkeletonBranchDangles, StraighteningAndBendingAtASingleDangle)
{
    // The junction (0, 0) holds a dangle bent at (3, 0.5) and, unless said
    // otherwise, two arms to anchored ends. The nearest triangle edge to the
    // bend, (4, 0)-(1, 3), meets the chord at (2, 2).
    const struct {
        const char* name;
        double tShapeLength;
        std::uint64_t attribute;
        bool secondDangle;
        bool borderAcross;
        bool straightened;
    } cases[] = {
        {"tShapeLength 0, one dangle: straightened along its chord", 0, 0, false, false, true},
        {"an attribute does not keep it from being reshaped", 0, 4, false, false, true},
        {"tShapeLength 0, two dangles at the node: skipped", 0, 0, true, false, false},
        {"tShapeLength 0, a border edge across the chord: never bent", 0, 0, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        const int a = hand.node(4, 0);
        const int b = hand.node(1, 3);
        const int d = hand.node(6, 2);
        // The bend (3, 0.5) lies about 0.35 from the edge x + y = 4, less than the tolerance of 1
        // set below. Once straightened, the dangle runs (0, 0), (2, 2), (4, 4).
        hand.triangle(a, b, d, true, 0);
        if (c.borderAcross) {
            // A constrained edge crossing the chord y = x at (1, 1).
            const int e = hand.node(0, 2);
            const int f = hand.node(2, 0);
            const int g = hand.node(-1, 0);
            hand.triangle(e, f, g, true, 0);
            hand.edge(e, f)->setType(0x01);
        }
        BurrNetwork net(c.tShapeLength);
        net.optimize().setFuzzyTolerance(1.0);
        net.optimize().setDelaunayTopology(hand.topology());
        net.line({{0, 0}, {3, 0.5}, {4, 4}}, c.attribute);
        net.line({{0, 0}, {-30, 0}});
        branchAnchor(net, -30, 0);
        // Both branches draw the same arm south. Leaving its end free makes it a second dangle at
        // the junction, while anchoring it keeps the count at one.
        if (c.secondDangle) {
            net.line({{0, 0}, {0, -30}});
        } else {
            net.line({{0, 0}, {0, -30}});
            branchAnchor(net, 0, -30);
        }
        net.optimize().dealBranchDangleArc();
        // Straightening has to show in two ways, the new vertex at the crossing and the missing
        // bend; one without the other does not count.
        EXPECT_EQ(net.hasVertex(2, 2) && !net.hasVertex(3, 0.5), c.straightened);
        EXPECT_TRUE(net.endsAt(4, 4));
        EXPECT_TRUE(net.endsAt(0, 0));
    }
}

TEST(SkeletonBranchDangles, RemovalThroughTheJunctionTriangleEdge)
{
    // The junction triangle (-4, -3), (4, -3), (0, 5) holds the node; the
    // dangle leaves through the midpoint (0, -3) of its lower edge and ends
    // 3 beyond it. The widest gap at the node lies between the dangle and
    // the arm that hooks back beside it.
    const struct {
        const char* name;
        // The tip (1, -6) is 3 away from the edge y = -3, so a tShapeLength of 10 reaches it and 2
        // does not. The two-point dangle ends on the edge itself and is still kept: being near is
        // not enough without an inner vertex.
        double tShapeLength;
        SkeletonTest::Corners dangle;
        std::uint64_t attribute;
        bool removed;
    } cases[] = {
        {"a three-vertex dangle ending near the edge: removed", 10, {{0, 0}, {0, -3}, {1, -6}}, 0, true},
        {"a two-point dangle: never removed", 10, {{0, 0}, {0, -3}}, 0, false},
        {"an attribute: never removed", 10, {{0, 0}, {0, -3}, {1, -6}}, 4, false},
        {"tShapeLength 0: nothing removed", 0, {{0, 0}, {0, -3}, {1, -6}}, 0, false},
        {"ending farther than tShapeLength from the edge: kept", 2, {{0, 0}, {0, -3}, {1, -6}}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        const int a = hand.node(-4, -3);
        const int b = hand.node(4, -3);
        const int d = hand.node(0, 5);
        hand.triangle(a, b, d, true, 0);
        BurrNetwork net(c.tShapeLength);
        net.optimize().setFuzzyTolerance(0.01);
        net.optimize().setDelaunayTopology(hand.topology());
        net.line(c.dangle, c.attribute);
        net.line({{0, 0}, {3, 0}, {10, 0}, {30, 0}});
        branchAnchor(net, 30, 0);
        // Seen from the node, the first vertices lie at 0 degrees for the east arm, about 108 for
        // this one and 270 for the dangle. The gaps are about 108, 162 and 90 degrees, so moving
        // (-1, 3) can change which one is widest.
        net.line({{0, 0}, {-1, 3}, {-3, -8}, {-20, -40}});
        branchAnchor(net, -20, -40);
        net.optimize().removeBranchArc();
        const Point tip(c.dangle.back().first, c.dangle.back().second);
        EXPECT_EQ(!net.endsAt(tip.getX(), tip.getY()), c.removed);
    }
}

TEST(SkeletonBranchDangles, ShortestChainsFirstAndTheThreeDangleRules)
{
    // Dangles from (0, 0) alone, given by direction (degrees), length and
    // vertex count (four-vertex dangles run straight, their junction segment
    // half their length).
    struct Spoke {
        double degrees;
        double length;
        int vertices;
    };
    const struct {
        const char* name;
        // In the first case the 3 goes, and the 8 and 5 left over form a chain of 13, above the
        // limit of 10. With a longest of exactly 10 the angle decides instead: the 5 at 60 degrees
        // goes although the 3 at 170 is shorter.
        double tShapeLength;
        std::vector<Spoke> spokes;
        // Adds an unconnected arc, so the three dangles are no longer alone in the net. Less their
        // junction segments, 12, 13 and 14 become 6, 6.5 and 7, under the limit, and the shortest
        // goes; the other two then join into a chain far above it.
        bool extraArc;
        // Runs parallel to spokes, as does tips below, so one index serves the three lists.
        std::vector<bool> kept;
    } cases[] = {
        {"three short dangles alone: the shortest goes, then the chains are too long", 10,
         {{0, 8, 2}, {170, 3, 2}, {60, 5, 2}}, false, {true, false, true}},
        {"the longest exactly at the limit: of the other two the one nearer it in angle goes", 10,
         {{0, 10, 2}, {170, 3, 2}, {60, 5, 2}}, false, {true, true, false}},
        {"three dangles alone are measured whole: 12 to 14 are over the limit", 10,
         {{0, 12, 4}, {120, 13, 4}, {240, 14, 4}}, false, {true, true, true}},
        {"with a fourth arc elsewhere the junction segments count off: one goes", 10,
         {{0, 12, 4}, {120, 13, 4}, {240, 14, 4}}, true, {false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(c.tShapeLength);
        net.optimize().setDangleLengthMinus(true);
        std::vector<Point> tips;
        for (const Spoke& s : c.spokes) {
            const double r = s.degrees * 3.14159265358979323846 / 180.0;
            const Point tip(s.length * std::cos(r), s.length * std::sin(r));
            if (s.vertices == 4)
                net.line({{0, 0},
                          {tip.getX() / 2, tip.getY() / 2},
                          {tip.getX() * 0.75, tip.getY() * 0.75},
                          {tip.getX(), tip.getY()}});
            else
                net.line({{0, 0}, {tip.getX(), tip.getY()}});
            tips.push_back(tip);
        }
        if (c.extraArc)
            net.line({{100, 100}, {130, 100}});
        net.optimize().dealBranchDangleArc2();
        for (std::size_t i = 0; i < tips.size(); ++i)
            EXPECT_EQ(net.endsAt(tips[i].getX(), tips[i].getY()), c.kept[i]) << "spoke " << i;
    }
}

TEST(SkeletonBranchDangles, ClusterOfShortArcsContractsOnlyWhenItsArcsLeaveApart)
{
    // Three junctions on a small triangle joined by short arcs, each with an
    // arc of 30 leaving it.
    const struct {
        const char* name;
        // Direction of the arc leaving (2, 0); the other two leave at 210 and 90 degrees. With 330
        // the three are 120 degrees apart, with 270 this one is 60 from the first.
        double secondDegrees;
        bool contracted;
    } cases[] = {
        {"arcs leave 120 degrees apart: one node at the centre", 330, true},
        {"two arcs leave about 60 degrees apart: kept", 270, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(0);
        // Height of an equilateral triangle of side 2, which puts its centre at (1, h / 3), about
        // (1, 0.577).
        const double h = std::sqrt(3.0);
        net.line({{0, 0}, {2, 0}});
        net.line({{2, 0}, {1, h}});
        net.line({{1, h}, {0, 0}});
        net.ray(0, 0, 210, 30);
        net.ray(2, 0, c.secondDegrees, 30);
        net.ray(1, h, 90, 30);
        net.optimize().dealIntersection2();
        const Point centre(1, h / 3);
        // Three sides and three long arcs make 6. Contraction removes the sides and leaves the
        // long arcs meeting at the centre.
        EXPECT_EQ(net.arcCount(), c.contracted ? 3u : 6u);
        EXPECT_EQ(net.endsAt(centre.getX(), centre.getY()), c.contracted);
    }
}

TEST(SkeletonBranchDangles, ClusterGroupsJoinThroughSharedArcs)
{
    BurrNetwork net(0);
    Algorithm::TopoArc* a = net.line({{0, 0}, {1, 0}});
    Algorithm::TopoArc* b = net.line({{1, 0}, {2, 0}});
    Algorithm::TopoArc* c = net.line({{5, 0}, {6, 0}});
    Algorithm::TopoArc* d = net.line({{2, 0}, {3, 0}});
    DangleArcGroupMap sets;
    sets[a] = {a, b};
    sets[c] = {c};
    sets[d] = {d};
    // {a, b} and {d} have nothing in common until this set links them, so merging has to carry
    // through a chain of sets. The arcs' coordinates play no part, as the call receives the sets
    // alone.
    sets[b] = {b, d};
    DangleArcGroups groups;
    mergeArcGroupMap(sets, groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (DangleArcSet{a, b, d}));
    EXPECT_EQ(groups[1], (DangleArcSet{c}));
}

TEST(SkeletonBranchDangles, LineLengthLessEndSegment)
{
    SkeletonTest::OwnedGeometry line(SkeletonTest::makeLine({{0, 0}, {3, 0}, {3, 4}, {3, 10}}));
    const auto* l = static_cast<const Geometries::LineString*>(line.get());
    // The segments are 3, 4 and 6, together 13. True takes off the first, 13 - 3 = 10, and false
    // the last, 13 - 6 = 7.
    EXPECT_DOUBLE_EQ(cacLineLengthLessEndSegment(l, true), 10.0);
    EXPECT_DOUBLE_EQ(cacLineLengthLessEndSegment(l, false), 7.0);
    SkeletonTest::OwnedGeometry two(SkeletonTest::makeLine({{0, 0}, {3, 4}}));
    // A line of two vertices is measured whole, since taking off its one segment would leave
    // nothing.
    EXPECT_DOUBLE_EQ(cacLineLengthLessEndSegment(static_cast<const Geometries::LineString*>(two.get()), true), 5.0);
    EXPECT_DOUBLE_EQ(cacLineLengthLessEndSegment(nullptr, true), 0.0);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
