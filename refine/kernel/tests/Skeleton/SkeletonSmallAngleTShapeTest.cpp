// Squeezed T junctions of the skeleton-network optimiser: which junctions
// are candidates, which hugging spoke goes, and when a turn fails.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonBurrSupport.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using SkeletonBurrTest::BurrNetwork;

// Gives spokes.size() when the arc is not in the list, so the result is an index only for an arc
// known to be a spoke; the callers below first let getThreePointVec fill the list from the node
// that joins their three lines.
std::size_t smallAngleIndexOf(const SkeletonLinesOptimize::ArcList& spokes, const Algorithm::TopoArc* arc)
{
    return static_cast<std::size_t>(std::find(spokes.begin(), spokes.end(), arc) - spokes.begin());
}

TEST(SkeletonSmallAngleTShape, CandidatesNeedThreeFarNodesAndCloseFarEnds)
{
    // Against the straight spoke of length 30, the first row's spoke measures 10.44 + 10 + 10.44 =
    // 30.88 and ends 6 away from it, so the straight one turns. In the second row both end at (30,
    // 0), which leaves two distinct far nodes instead of three.
    const struct {
        const char* name;
        SkeletonTest::Corners hugging;
        bool changed;
    } cases[] = {
        {"two long close spokes to different nodes: the shorter turns", {{0, 0}, {10, 3}, {20, 3}, {30, 6}}, true},
        {"the two close spokes meet again at one node: no candidate", {{0, 0}, {10, 3}, {20, 3}, {30, 0}}, false},
        {"close at the node, far ends spread evenly: unchanged", {{0, 0}, {10, 3}, {15, 30}, {-5, 40}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(0);
        net.line({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
        net.line(c.hugging);
        net.line({{0, 0}, {-30, 0}});
        net.optimize().dealSmallAngleTShape();
        // A turn shifts the junction off (0, 0) and the other spokes follow, so an arc end left
        // there means that nothing turned.
        EXPECT_EQ(!net.endsAt(0, 0), c.changed);
        // Holds in both outcomes: a turn reshapes the spokes without adding or dropping an arc.
        EXPECT_EQ(net.arcCount(), 3u);
    }
}

TEST(SkeletonSmallAngleTShape, ShortThreeVertexSpokeGoesOnlyAsAFreeJunctionDangle)
{
    // The long spoke measures 40. The short one is 8.25 + 7.07 = 15.3 long in the first three
    // rows, and 8.25 + 52.6 = 60.9 in the last, where it is no longer the shorter of the pair.
    const struct {
        const char* name;
        SkeletonTest::Corners shortSpoke;
        std::uint64_t attribute;
        bool anchoredTip;
        bool removed;
    } cases[] = {
        {"shorter, a junction dangle without attribute: removed", {{0, 0}, {8, 2}, {15, 3}}, 0, false, true},
        {"shorter but with an attribute: kept", {{0, 0}, {8, 2}, {15, 3}}, 4, false, false},
        {"shorter but its tip is a junction: kept", {{0, 0}, {8, 2}, {15, 3}}, 0, true, false},
        {"longer than the long spoke: kept and nothing turned", {{0, 0}, {8, 2}, {60, 10}}, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(0);
        net.line({{0, 0}, {10, 0}, {20, 0}, {40, 0}});
        net.line(c.shortSpoke, c.attribute);
        net.line({{0, 0}, {-30, 0}});
        const Point tip(c.shortSpoke.back().first, c.shortSpoke.back().second);
        // Two more lines at the tip make it a node of three arcs, so the spoke stops being a
        // dangle while its shape and length stay as in the first row.
        if (c.anchoredTip) {
            // Spread evenly, so that the tip is no candidate itself.
            net.line({{tip.getX(), tip.getY()}, {tip.getX(), 40}});
            net.line({{tip.getX(), tip.getY()}, {45, -20}});
        }
        net.optimize().dealSmallAngleTShape();
        // (8, 2) is the middle vertex of the short spoke and lies on no other line, so its
        // presence tells whether that spoke is still there.
        EXPECT_EQ(!net.hasVertex(8, 2), c.removed);
        // Also holds after a removal: the two arcs left at (0, 0) are not joined into one by this
        // pass.
        EXPECT_TRUE(net.endsAt(0, 0)) << "the junction moved";
        EXPECT_TRUE(net.hasVertex(10, 0));
        EXPECT_TRUE(net.endsAt(40, 0));
    }
}

TEST(SkeletonSmallAngleTShape, TurnFailsAtTheFirstSegmentHoldingTheFoot)
{
    // The turning spoke's next vertex (10, 0) has its foot on the first
    // segment of the other close spoke at about (9.17, 2.75); a small
    // triangle blocks that way, while the foot (10, 3) on the second
    // segment would be reachable.
    const struct {
        const char* name;
        bool blockerFlagged;
        bool turned;
    } cases[] = {
        {"the way to the foot stays in the region: turned", true, true},
        {"the way to the first foot crosses an unflagged triangle: fails", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::HandTriangulation hand;
        // The way from (10, 0) to the foot follows x = 10 - 0.3y. It enters the triangle through
        // its base at about (9.46, 1.8) and leaves near the apex at about (9.32, 2.27). The way to
        // (10, 3) runs along x = 10 and misses it, as the triangle reaches no further than x =
        // 9.6.
        const int a = hand.node(9.0, 1.8);
        const int b = hand.node(9.6, 1.8);
        const int d = hand.node(9.3, 2.3);
        hand.triangle(a, b, d, c.blockerFlagged, 0);
        BurrNetwork net(0);
        net.optimize().setDelaunayTopology(hand.topology());
        Algorithm::TopoArc* turning = net.line({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
        Algorithm::TopoArc* other = net.line({{0, 0}, {10, 3}, {20, 3}, {30, 3}});
        Algorithm::TopoArc* third = net.line({{0, 0}, {-30, 0}});
        Algorithm::TopoNode* node = turning->getStartNode();
        SkeletonLinesOptimize::ArcList spokes;
        SkeletonLinesOptimize::PointList points;
        std::vector<bool> endFlags;
        // The steps of the pass are driven by hand here, in this order: the spokes at the node are
        // collected first, then isTurn supplies the indices that cacTurnArc takes.
        ASSERT_TRUE(net.optimize().getThreePointVec(node, spokes, points, endFlags, false));
        std::vector<std::size_t> indices;
        ASSERT_TRUE(net.optimize().isTurn(node, turning, indices));
        // The three positions are looked up by pointer, in the order turning, third, other, so the
        // test does not depend on the order in which the spokes were collected.
        EXPECT_EQ(net.optimize().cacTurnArc(node, spokes, endFlags, smallAngleIndexOf(spokes, turning),
                                            smallAngleIndexOf(spokes, third), smallAngleIndexOf(spokes, other),
                                            indices),
                  c.turned);
        // A failed turn must leave the node and the start of the turning spoke where they were; a
        // successful one moves both.
        EXPECT_EQ(node->getPoint() == Point(0, 0), !c.turned);
        EXPECT_EQ(turning->getStartPoint() == Point(0, 0), !c.turned);
        // Checked in both outcomes: the third spoke must stay attached to the node, moved or not.
        EXPECT_EQ(third->getStartPoint() == node->getPoint(), true);
        // The close spoke keeps its four points even when the node moves, so a turn leaves no
        // extra vertex in it.
        EXPECT_EQ(other->getPointsCount(), 4u);
    }
}

TEST(SkeletonSmallAngleTShape, TurnChoicePrefersTheSpokeBentNearerASquare)
{
    BurrNetwork net(0);
    // The straight spoke has a bend of 0 degrees at (10, 0), the square one 90 degrees at (0, 10),
    // and the third has no inner vertex to bend at.
    Algorithm::TopoArc* straight = net.line({{0, 0}, {10, 0}, {20, 0}});
    Algorithm::TopoArc* square = net.line({{0, 0}, {0, 10}, {10, 10}});
    Algorithm::TopoArc* two = net.line({{0, 0}, {-30, 0}});
    Algorithm::TopoNode* node = straight->getStartNode();
    // The result names the argument to turn: 1 the first, 2 the second, 0 neither. A two-point
    // spoke is never chosen here, whatever its position.
    EXPECT_EQ(net.optimize().selectTurnTopoArc(node, two, two), 0u);
    EXPECT_EQ(net.optimize().selectTurnTopoArc(node, two, straight), 2u);
    EXPECT_EQ(net.optimize().selectTurnTopoArc(node, straight, two), 1u);
    // The square bend turns nearer a right angle than the straight run.
    EXPECT_EQ(net.optimize().selectTurnTopoArc(node, square, straight), 1u);
    // Same pair with the arguments swapped, so that the choice is shown to follow the shape and
    // not the position.
    EXPECT_EQ(net.optimize().selectTurnTopoArc(node, straight, square), 2u);
}

TEST(SkeletonSmallAngleTShape, ExtensionTurnReplacesAnUnattributedSpoke)
{
    const struct {
        const char* name;
        std::uint64_t attribute;
        bool replaced;
    } cases[] = {
        {"no attribute: the turning spoke is a new arc", 0, true},
        {"an attribute: left alone", 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurrNetwork net(0);
        // The attribute sits on the turning spoke itself; the other two are the same in both rows.
        Algorithm::TopoArc* turning = net.line({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, c.attribute);
        Algorithm::TopoArc* other = net.line({{0, 0}, {10, 3}, {20, 3}, {30, 6}});
        Algorithm::TopoArc* third = net.line({{0, 0}, {-30, 0}});
        Algorithm::TopoNode* node = turning->getStartNode();
        SkeletonLinesOptimize::ArcList spokes;
        SkeletonLinesOptimize::PointList points;
        std::vector<bool> endFlags;
        ASSERT_TRUE(net.optimize().getThreePointVec(node, spokes, points, endFlags, false));
        std::vector<std::size_t> indices;
        ASSERT_TRUE(net.optimize().isTurn(node, turning, indices));
        const std::size_t t = smallAngleIndexOf(spokes, turning);
        // On success the new arc is written into spokes[t] in place of the old one.
        EXPECT_EQ(net.optimize().cacTurnArcSmallAngleTShape(spokes, endFlags, t, smallAngleIndexOf(spokes, third),
                                                            smallAngleIndexOf(spokes, other), indices),
                  c.replaced);
        // Compares addresses only. After a replacement the old arc must not be read through
        // turning, so the checks below go through the network.
        EXPECT_EQ(spokes[t] != turning, c.replaced);
        EXPECT_EQ(net.arcCount(), 3u);
        EXPECT_TRUE(net.endsAt(30, 0));
        // The junction stays at (0, 0) in both rows, unlike with cacTurnArc, which moves it.
        EXPECT_TRUE(net.endsAt(0, 0));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
