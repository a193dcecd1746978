// The measures of skeleton arcs at their nodes.

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Mathematics/MathT.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

const double kMeasuresPi = Mathematics::MathT<double>::PI;

// A line network built arc by arc, nodes linked at equal end points.
class MeasuresNet {
public:
    MeasuresNet() : m_topology(Algorithm::Topology::createTopology()) {}
    ~MeasuresNet() { Algorithm::Topology::destroyTopology(m_topology); }
    // Both copies would hold the same m_topology, and the second destructor to run would destroy
    // it again. Arcs and nodes handed out by a net must not be used after it is gone.
    MeasuresNet(const MeasuresNet&) = delete;
    MeasuresNet& operator=(const MeasuresNet&) = delete;

    // The order of the corners sets the arc's direction, which lets a test put a node at either
    // end of it. A failed insertion is recorded by EXPECT_NE without stopping the test, and null
    // is returned.
    TopoArc* line(const SkeletonTest::Corners& corners, std::uint64_t attribute = 0)
    {
        TopoArc* arc = m_topology->addLineString(SkeletonTest::makeLine(corners), true, m_count++, 0, attribute, -1);
        EXPECT_NE(arc, nullptr);
        return arc;
    }
    TopoNode* node(double x, double y) const
    {
        const auto nodes = m_topology->findTopoNode(Point(x, y), 1e-9);
        return nodes.empty() ? nullptr : nodes[0];
    }

private:
    Algorithm::Topology* m_topology;
    int m_count = 0;
};

// A point at the polar angle from the origin.
SkeletonTest::Corners::value_type measuresPolar(double radius, double angle)
{
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

// The square is cut along x + y = 10 into an unflagged half at the origin and a flagged one. A
// segment fails by meeting an edge of the unflagged half, not by lying in it, so (1, 1)-(2, 3)
// passes. Direction matters: (5, 5) is on the cut, and a segment may start there but not end
// there.
TEST(SkeletonArcMeasures, SegmentInFlagTriangles)
{
    SkeletonTest::HandTriangulation hand;
    const int a = hand.node(0, 0);
    const int b = hand.node(10, 0);
    const int c = hand.node(0, 10);
    const int d = hand.node(10, 10);
    hand.triangle(a, b, c, false, 0);
    hand.triangle(b, d, c, true, 0);
    const struct {
        const char* name;
        Point p, q;
        bool inside;
    } cases[] = {
        {"ends on the edge of the unflagged triangle", {8, 8}, {5, 5}, false},
        {"starts on that edge", {5, 5}, {8, 8}, true},
        {"inside the unflagged triangle without touching its edges", {1, 1}, {2, 3}, true},
        {"crosses an edge of the unflagged triangle", {-1, 2}, {3, 2}, false},
        {"inside the flagged triangle", {9, 9}, {7, 8}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSegmentInFlagTriangles(hand.topology(), c.p, c.q), c.inside);
    }
}

// The vertex chosen here gives an arc's heading as seen from a node. With two vertices it is the
// far one; with more it is vertex 2 or later. A long first segment pushes the choice further
// along, until the distances summed from P2 make up for it or the vertices run out.
TEST(SkeletonArcMeasures, ArcDirectionPoint)
{
    const struct {
        const char* name;
        SkeletonTest::Corners corners;
        bool reversed;
        // Compared with the squared length of the first segment. Zero switches the comparison off:
        // in the second case the squared length 1 is above 0, yet vertex 2 is returned, while a
        // limit of 0.5 yields P1.
        double limit;
        Point point;
        // Counted in the arc's stored order, whichever end the node is at: in {9, 5, 1, 0} the
        // point (5, 0) is the second vertex from the node but has index 1.
        std::size_t index;
    } cases[] = {
        {"two vertices: the far vertex", {{0, 0}, {10, 0}}, false, 0, {10, 0}, 1},
        {"first segment shorter than the second: vertex 2", {{0, 0}, {1, 0}, {5, 0}, {9, 0}}, false, 0, {5, 0}, 2},
        {"from the end node", {{9, 0}, {5, 0}, {1, 0}, {0, 0}}, true, 0, {5, 0}, 1},
        {"squared first segment above the limit: P1", {{0, 0}, {1, 0}, {5, 0}, {9, 0}}, false, 0.5, {1, 0}, 1},
        {"squared first segment at the limit walks on", {{0, 0}, {1, 0}, {5, 0}, {9, 0}}, false, 1, {5, 0}, 2},
        {"long first segment of three vertices: vertex 2", {{0, 0}, {10, 0}, {11, 0}}, false, 0, {11, 0}, 2},
        // c = 10; d grows by the distance to P2 (11, 0): 1, then 2, then 21.
        {"walk measured from P2", {{0, 0}, {10, 0}, {11, 0}, {12, 0}, {30, 0}}, false, 0, {30, 0}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuresNet net;
        TopoArc* arc = net.line(c.corners);
        TopoNode* node = net.node(0, 0);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(arc->getEndNode() == node, c.reversed);
        // Both outputs start with values that no case expects, so an output left unwritten shows
        // up as a failure.
        Point out(1e20, 1e20);
        std::size_t index = 99;
        cacArcDirectionPoint(arc, node, out, index, c.limit);
        EXPECT_EQ(out, c.point);
        EXPECT_EQ(index, c.index);
    }
    MeasuresNet net;
    TopoArc* arc = net.line({{0, 0}, {10, 0}});
    Point untouched(1e20, 1e20);
    std::size_t index = 99;
    // Without a node neither output is written, so a caller has to preset them to notice that no
    // direction was found.
    cacArcDirectionPoint(arc, nullptr, untouched, index, 0);
    EXPECT_EQ(untouched, Point(1e20, 1e20));
    EXPECT_EQ(index, 99u);
}

TEST(SkeletonArcMeasures, AnglesAtANode)
{
    MeasuresNet net;
    // This arc starts at the node while north ends there, so the next vertex must be found from
    // either end. The bend at (5, 0) separates the two measures: pi / 2 by the next vertex, about
    // 1.107 by the far node.
    TopoArc* east = net.line({{0, 0}, {5, 0}, {10, 5}});
    TopoArc* north = net.line({{0, 10}, {0, 0}});
    TopoNode* node = net.node(0, 0);
    // Next vertices (5, 0) and (0, 10): a right angle.
    EXPECT_NEAR(cacArcsAngleAtNode(east, node, north), kMeasuresPi / 2, 1e-12);
    // The far node of east is (10, 5), north's next vertex (0, 10).
    EXPECT_NEAR(cacFarNodeAngle(east, north, node), kMeasuresPi / 2 - std::atan2(5.0, 10.0), 1e-12);
    // A missing arc gives -1 instead of an angle. A caller must test for it before comparing,
    // since -1 would pass for a very small angle.
    EXPECT_EQ(cacFarNodeAngle(nullptr, north, node), -1);
    EXPECT_EQ(cacArcsAngleAtNode(east, nullptr, north), -1);
    EXPECT_EQ(cacMidPoint(Point(1, 2), Point(4, -6)), Point(2.5, -2));
}

// A junction at the origin: a three-vertex dangle east with its junction
// segment of 5, a two-vertex spoke south and a three-vertex spoke whose
// second vertex from the node lies at the given angle from the dangle.
struct MeasuresJunction {
    MeasuresNet net;
    TopoArc* dangle;
    TopoNode* node;
    // The spoke's first vertex is turned 0.3 rad from its far one, so that measuring to the wrong
    // vertex is caught. At pi - 0.2 the first vertex lies at pi + 0.1, within 0.17 rad of
    // straight, and would give 10 where 5 is expected.
    explicit MeasuresJunction(double spokeAngle)
    {
        dangle = net.line({{0, 0}, {5, 0}, {10, 0}});
        net.line({{0, 0}, {0, -10}});
        net.line({{0, 0}, measuresPolar(3, spokeAngle + 0.3), measuresPolar(10, spokeAngle)});
        node = net.node(0, 0);
    }
};

// The dangle is 10 long and its junction segment 5, so a result of 5 means that the segment was
// taken off. That happens when minus is set, unless straightness is asked for and another arc
// continues the dangle closely enough.
TEST(SkeletonArcMeasures, DangleArcLength)
{
    const struct {
        const char* name;
        double spokeAngle;
        bool minus;
        bool straight;
        double length;
    } cases[] = {
        {"a spoke within 0.17 rad of straight keeps the length", kMeasuresPi - 0.15, true, true, 10},
        {"at 0.2 rad the junction segment goes", kMeasuresPi - 0.2, true, true, 5},
        {"without the straightness test the segment goes", kMeasuresPi - 0.15, true, false, 5},
        {"without minus the full length", kMeasuresPi - 0.2, false, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuresJunction j(c.spokeAngle);
        EXPECT_NEAR(cacDangleArcLength(j.dangle, c.minus, nullptr, 0, c.straight), c.length, 1e-9);
    }
    MeasuresNet net;
    TopoArc* two = net.line({{0, 0}, {10, 0}});
    net.line({{0, 0}, {0, 10}});
    net.line({{0, 0}, {0, -10}});
    // A two-vertex dangle is nothing but its junction segment; taking that off would leave 0, so
    // the full length is reported although minus is set.
    EXPECT_NEAR(cacDangleArcLength(two, true, nullptr, 0, false), 10, 1e-12);
    EXPECT_EQ(cacDangleArcLength(nullptr, true, nullptr, 0, false), 0);
    Algorithm::AlgorithmVectorT<TopoArc*> both;
    MeasuresJunction j(kMeasuresPi / 2);
    // Entering the same dangle twice shows that the sum takes entries as they come, without
    // dropping duplicates: 5 + 5 = 10.
    both.push_back(j.dangle);
    both.push_back(j.dangle);
    EXPECT_NEAR(cacDangleArcsLength(both, true, nullptr, 0, false), 10, 1e-9);
}

TEST(SkeletonArcMeasures, DangleArcLengthAsksTheJunctionTriangle)
{
    // The node's triangle has the vertex (5, 0) on its edge: the segment goes;
    // a vertex off every edge of it keeps the segment.
    SkeletonTest::HandTriangulation hand;
    // The origin lies inside this triangle, whose slanted edge passes x = 0 at about y = 0.86. The
    // edge x = 5 runs from y = -2 to 8 and so carries (5, 0), while (7, 0) is 2 away from it, far
    // beyond the tolerance 1e-6.
    const int a = hand.node(-2, -2);
    const int b = hand.node(5, -2);
    const int c = hand.node(5, 8);
    hand.triangle(a, b, c, true, 0);
    const struct {
        const char* name;
        SkeletonTest::Corners corners;
        double length;
    } cases[] = {
        {"vertex on the edge", {{0, 0}, {5, 0}, {10, 0}}, 5},
        {"vertex beyond the triangle", {{0, 0}, {7, 0}, {10, 0}}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuresNet net;
        TopoArc* dangle = net.line(c.corners);
        net.line({{0, 0}, {0, 10}});
        net.line({{0, 0}, {0, -10}});
        EXPECT_NEAR(cacDangleArcLength(dangle, true, hand.topology(), 1e-6, false), c.length, 1e-9);
    }
}

TEST(SkeletonArcMeasures, DangleChainLength)
{
    // A three-vertex arc between two junctions, bent at its middle vertex.
    const struct {
        const char* name;
        double middleAngle;
        bool kept;
    } cases[] = {
        {"0.8 pi is a corner", 0.8 * kMeasuresPi, false},
        {"0.9 pi is a branch", 0.9 * kMeasuresPi, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuresNet net;
        // Half the base, 5, is seen from the middle vertex under half the angle. For 0.9 pi that
        // half is 81 degrees, which gives a height of about 0.79 and a full length of about 10.12.
        const double height = 5.0 / std::tan(c.middleAngle / 2);
        TopoArc* arc = net.line({{0, 0}, {5, height}, {10, 0}});
        for (double x : {0.0, 10.0}) {
            net.line({{x, 0}, {x, -10}});
            net.line({{x, 0}, {x + (x == 0 ? -10 : 10), 0}});
        }
        const double full = 2 * std::hypot(5.0, height);
        // With a junction at both ends nothing is taken off although minus is true: the arc counts
        // whole as a branch, or as 0 when its middle vertex is a corner.
        EXPECT_NEAR(cacDangleChainLength(arc, true, nullptr, 0), c.kept ? full : 0.0, 1e-9);
    }
    // Through a pseudo node to a junction: the chain's length less the
    // junction segment there.
    MeasuresNet net;
    // Two arcs meet at (0, 0), so the chain runs on through it and measures 10 + 10 = 20. The
    // segment taken off, (4, 0)-(10, 0), belongs to the second arc, not to the one passed in.
    TopoArc* first = net.line({{-10, 0}, {0, 0}});
    net.line({{0, 0}, {4, 0}, {10, 0}});
    net.line({{10, 0}, {10, 10}});
    net.line({{10, 0}, {10, -10}});
    EXPECT_NEAR(cacDangleChainLength(first, true, nullptr, 0), 20 - 6, 1e-9);
    EXPECT_NEAR(cacDangleChainLength(first, false, nullptr, 0), 20, 1e-9);
}

TEST(SkeletonArcMeasures, ContinuingArc)
{
    const struct {
        const char* name;
        double upLength;
        double downLength;
        bool withStraight;
        const char* chosen;
    } cases[] = {
        {"two square candidates: the longer, second in the list", 5, 20, false, "down"},
        {"two square candidates: the longer, first in the list", 20, 5, false, "up"},
        {"a straight candidate wins over longer square ones", 20, 30, true, "straight"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuresNet net;
        TopoArc* reference = net.line({{-10, 0}, {0, 0}});
        TopoArc* up = net.line({{0, 0}, {0, c.upLength}});
        TopoArc* down = net.line({{0, 0}, {0, -c.downLength}});
        // The lengths in the list are 0 throughout, so the longer arc can be told from the arcs'
        // own geometry alone.
        SkeletonArcLengthList candidates = {{up, 0}, {down, 0}};
        TopoArc* straight = nullptr;
        if (c.withStraight) {
            straight = net.line({{0, 0}, {1, 0}});
            candidates.emplace_back(straight, 0);
        }
        TopoArc* chosen = selectContinuingArc(candidates, reference, net.node(0, 0));
        const std::string name = chosen == up ? "up" : chosen == down ? "down" : chosen == straight ? "straight" : "";
        EXPECT_EQ(name, c.chosen);
    }
    // An empty list yields null, even with neither a reference nor a node.
    EXPECT_EQ(selectContinuingArc({}, nullptr, nullptr), nullptr);
}

TEST(SkeletonArcMeasures, ShortDangleChoice)
{
    // Reference from the west; "straight" continues it, "up" and "down"
    // stand square to it.
    const struct {
        const char* name;
        double straight, up, down;
        const char* chosen;
        double length;
        // Size of the list after the call, which edits it in place: one entry goes when the
        // shortest arc continues the reference, whichever arc is then returned. With 1, 5, 3 the
        // others exceed 2 * 1 and straight is returned; with 2, 3, 3.5 they stay below 4 and up is
        // returned.
        std::size_t left;
    } cases[] = {
        {"the shortest does not continue: taken, list kept", 3, 1, 5, "up", 1, 3},
        {"the shortest continues, the others more than twice: kept with its length", 1, 5, 3, "straight", 1, 2},
        {"the shortest continues, the others not twice: the next shortest", 2, 3, 3.5, "up", 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuresNet net;
        TopoArc* reference = net.line({{-10, 0}, {0, 0}});
        TopoArc* straight = net.line({{0, 0}, {10, 0}});
        TopoArc* up = net.line({{0, 0}, {0, 10}});
        TopoArc* down = net.line({{0, 0}, {0, -10}});
        // The arcs themselves are equally long, 10, so it is the listed lengths that decide here.
        SkeletonArcLengthList candidates = {{straight, c.straight}, {up, c.up}, {down, c.down}};
        const SkeletonArcLength chosen = selectShortDangleArc(candidates, reference, net.node(0, 0));
        const std::string name = chosen.first == up ? "up" : chosen.first == down ? "down" : "straight";
        EXPECT_EQ(name, c.chosen);
        EXPECT_EQ(chosen.second, c.length);
        EXPECT_EQ(candidates.size(), c.left);
    }
}

TEST(SkeletonArcMeasures, SingleSharedNodeAndNoAttributeArcs)
{
    SkeletonTest::HandTriangulation hand;
    const int a = hand.node(0, 0);
    const int b = hand.node(10, 0);
    const int c = hand.node(5, 5);
    const int d = hand.node(10, 10);
    const int e = hand.node(0, 10);
    const int f = hand.node(20, 0);
    const int g = hand.node(20, 10);
    // Exactly one common corner counts: this triangle shares c with corner, b and c with edge, no
    // node with apart and three with itself.
    Algorithm::TriTopoPolygon* base = hand.triangle(a, b, c, true, 0);
    Algorithm::TriTopoPolygon* corner = hand.triangle(c, d, e, true, 0);
    Algorithm::TriTopoPolygon* edge = hand.triangle(b, d, c, true, 0);
    Algorithm::TriTopoPolygon* apart = hand.triangle(f, g, d, true, 0);
    const struct {
        const char* name;
        Algorithm::TriTopoPolygon* other;
        bool single;
    } cases[] = {
        {"one shared corner", corner, true},
        {"a shared edge", edge, false},
        {"nothing shared", apart, false},
        {"itself", base, false},
        {"null", nullptr, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Algorithm::TriTopoNode* node = nullptr;
        EXPECT_EQ(getSingleSharedNode(base, k.other, node), k.single);
        if (k.single)
            EXPECT_EQ(node, base->getNode(2));
        else
            EXPECT_EQ(node, nullptr);
    }

    MeasuresNet net;
    TopoArc* a1 = net.line({{0, 0}, {1, 0}});
    TopoArc* a2 = net.line({{0, 1}, {1, 1}}, 4);
    TopoArc* a3 = net.line({{0, 2}, {1, 2}});
    TopoArc* a4 = net.line({{0, 3}, {1, 3}});
    Algorithm::AlgorithmVectorT<TopoArc*> arcs;
    // The arcs go in out of creation order, which shows that the filter keeps the order of its
    // input while a2, with its attribute of 4, drops out.
    for (TopoArc* arc : {a4, a2, a1, a3})
        arcs.push_back(arc);
    const Algorithm::AlgorithmVectorT<TopoArc*> kept = getNoAttributeArcs(arcs);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], a4);
    EXPECT_EQ(kept[1], a1);
    EXPECT_EQ(kept[2], a3);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
