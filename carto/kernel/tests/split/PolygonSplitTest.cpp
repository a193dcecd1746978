// Configuration, split nodes and the node-count condition of PolygonSplit.

#include "split/PolygonSplitTestSupport.h"

#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace SplitTest;
using Vel::Geometries::Point;

// The cast is unchecked, so the caller must pass a geometry that really is a LineString. The
// points are copied into a vector so that two lines can be compared by value with EXPECT_EQ.
std::vector<Point> pointsOf(const Vel::Geometries::Geometry* line)
{
    const auto& points = static_cast<const Vel::Geometries::LineString*>(line)->getPoints();
    return std::vector<Point>(points.begin(), points.end());
}

TEST(PolygonSplitTest, FreshObjectDefaults)
{
    PolygonSplit split;
    EXPECT_TRUE(split.getNeedSplit());
    EXPECT_TRUE(split.getTrueSplitSkeletonEnable());
    EXPECT_TRUE(split.getCheckNodeOnSourcePolygon());
    EXPECT_FALSE(split.getTrimSameArcTriangle());
    EXPECT_FALSE(split.getSplitPsudoNode());
    EXPECT_FALSE(split.getUpdateBoundaryEntityProperty());
    EXPECT_FALSE(split.getDirectExtend());
    EXPECT_FALSE(split.getPolylineSplitPolygon());
    EXPECT_FALSE(split.getDistinguishTrueSplitArc());
    EXPECT_FALSE(split.getRepairSmallAngle());
    EXPECT_FALSE(split.getOptimizeSplitArc());
    EXPECT_FALSE(split.getWeightSplitArc());
    EXPECT_FALSE(split.getBoudarySkeletonSplit());
    // Both start at 0 so that the -1 expected below can only come from getSplitEntityInfo writing
    // to them.
    int layer = 0;
    int feature = 0;
    split.getSplitEntityInfo(layer, feature);
    EXPECT_EQ(layer, -1);
    EXPECT_EQ(feature, -1);
    EXPECT_EQ(split.getSplitNodeCount(), 1u);
    EXPECT_EQ(split.getSplitNodeCountCondition(), PolygonSplit::kCountGreater);
    EXPECT_EQ(split.getTopology(), nullptr);
    EXPECT_TRUE(split.getSkeletonLines().empty());
}

// The condition over the four split nodes of the middle of three squares.
TEST(PolygonSplitTest, NodeCountConditionTable)
{
    TopologyPtr topology = threeSquares();
    NetPolygon* middle = faceAt(*topology, {1.5, 0.5});
    // faceAt returns null when no face holds the point. Every row below needs this face, so the
    // test stops here without it.
    ASSERT_NE(middle, nullptr);
    struct Case {
        unsigned char condition;
        std::uint64_t count;
        bool expected;
    };
    // The configured count is the left operand and the four nodes the right one: condition 0 fails
    // at count 4 and holds at 5 because 5 > 4, while condition 2 holds at 3 because 3 < 4. A count
    // of 4 passes conditions 1, 3 and 4. Codes 5, 9 and 255 are expected to give false with the
    // counts paired with them here.
    const Case cases[] = {{0, 4, false}, {0, 5, true}, {1, 4, true},  {1, 3, false}, {2, 3, true},
                          {2, 4, false}, {3, 4, true}, {3, 3, false}, {4, 4, true},  {4, 5, false},
                          {5, 0, false}, {5, 4, false}, {9, 1, false}, {255, 100, false}};
    for (const Case& c : cases) {
        // A new object for each row keeps the need-split flag and the nodes of one row from
        // reaching the next.
        PolygonSplit split;
        split.setSourcePolygon(middle);
        split.setSplitNodeCountCondition(c.condition);
        split.setSplitNodeCount(c.count);
        split.calcSkeletonLines();
        EXPECT_EQ(split.isSplitInNodeCountCondition(), c.expected)
            << "condition " << int(c.condition) << " count " << c.count;
        // A failed condition withdraws the need to split but leaves the collected nodes in place,
        // so four are expected in every row.
        EXPECT_EQ(splitNodePoints(split).size(), 4u);
        if (!c.expected) {
            EXPECT_FALSE(split.getNeedSplit());
        }
    }
}

TEST(PolygonSplitTest, WeightsAndSplitLayerIdsKeepFirstValues)
{
    TopologyPtr topology = threeSquares();
    NetPolygon* left = faceAt(*topology, {0.5, 0.5});
    PolygonSplit split;
    split.addNeighborPolygonWeight(left, 3);
    split.addNeighborPolygonWeight(left, 7);
    // A null polygon is not stored: its weight reads -1, the same answer that a polygon without a
    // weight gives after the reset below.
    split.addNeighborPolygonWeight(nullptr, 1);
    EXPECT_EQ(split.getNeighborPolygonWeight(left), 3);
    EXPECT_EQ(split.getNeighborPolygonWeight(nullptr), -1);
    split.addSplitLayerID(-1);
    EXPECT_TRUE(split.getSplitLayerIDs().empty());
    split.addSplitLayerID(4);
    // The -1 is refused on a filled set too, and it does not clear the 4 already there.
    split.addSplitLayerID(-1);
    EXPECT_EQ(split.getSplitLayerIDs(), std::set<int>({4}));
    // reset keeps the split layers and drops the weights.
    split.reset();
    EXPECT_EQ(split.getSplitLayerIDs(), std::set<int>({4}));
    EXPECT_EQ(split.getNeighborPolygonWeight(left), -1);
}

// A square of four separate lines: every node has two spokes and no arc is
// closed, so no node passes the filter.
TEST(PolygonSplitTest, TwoSpokeRingNodesBecomeSplitNodesOutsidePolylineMode)
{
    TopologyPtr topology = build({{{{0, 0}, {1, 0}}, 1, 1},
                                  {{{1, 0}, {1, 1}}, 2, 1},
                                  {{{1, 1}, {0, 1}}, 3, 1},
                                  {{{0, 1}, {0, 0}}, 4, 1}});
    NetPolygon* square = faceAt(*topology, {0.5, 0.5});
    ASSERT_NE(square, nullptr);
    for (bool polyline : {false, true}) {
        PolygonSplit split;
        split.setSourcePolygon(square);
        split.setPolylineSplitPolygon(polyline);
        split.calcSkeletonLines();
        // Outside polyline mode all four corners count. In polyline mode the filter removes them,
        // and with no split node left the need to split goes and no skeleton line is made.
        EXPECT_EQ(splitNodePoints(split).size(), polyline ? 0u : 4u) << "polyline " << polyline;
        if (polyline) {
            EXPECT_FALSE(split.getNeedSplit());
            EXPECT_TRUE(split.getSkeletonLines().empty());
        }
    }
}

TEST(PolygonSplitTest, SplitLayersDropThreeSpokeNodesOfTheirOwnArcs)
{
    // The left side and the outline belong to layer 5, the right side to 1:
    // the left side's nodes have their three spokes in the split layers.
    TopologyPtr topology = threeSquares(5, 1, 5);
    NetPolygon* middle = faceAt(*topology, {1.5, 0.5});
    ASSERT_NE(middle, nullptr);
    PolygonSplit split;
    split.addSplitLayerID(5);
    split.setSourcePolygon(middle);
    split.calcSkeletonLines();
    std::vector<Point> points = splitNodePoints(split);
    ASSERT_EQ(points.size(), 2u);
    // The nodes at x = 2 stay because the right side between them is in layer 1, which is not a
    // split layer here. Those at x = 1 have spokes of layer 5 only.
    for (const Point& p : points)
        EXPECT_EQ(p.getX(), 2);

    // A common feature of a split layer counts as well.
    TopologyPtr common = threeSquares(1, 1, 1);
    // Every arc has layer 1 of its own, so only the common feature can bring it into split layer
    // 5. Arc 10, the right side of the middle square, gets none, and its two end nodes therefore
    // stay.
    for (Vel::Algorithm::TopoArc* arc : common->getTopoArcs())
        if (arc->getID() != 10)
            ArcEditTest::setCommon(arc, {{5, arc->getID()}});
    PolygonSplit viaCommon;
    viaCommon.addSplitLayerID(5);
    viaCommon.setSourcePolygon(faceAt(*common, {1.5, 0.5}));
    viaCommon.calcSkeletonLines();
    points = splitNodePoints(viaCommon);
    EXPECT_EQ(points.size(), 2u);
}

// A square whose corner (1,0) has three spokes of the split layers 1 and 5:
// with a closed loop among them the node stays a split node, with an open
// line instead it is dropped. The corner (0,1) has a spoke of layer 9 and
// stays either way.
TEST(PolygonSplitTest, SplitLayerNodeWithClosedArcStays)
{
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        // This line runs below the square, so neither its open nor its closed form cuts the face
        // looked up at (0.5, 0.5).
        std::vector<ArcEditTest::XY> third = {{1, 0}, {2, -1}, {2, -2}};
        if (closed)
            third.push_back({1, 0});
        TopologyPtr topology = build({{{{0, 0}, {1, 0}}, 1, 5},
                                      {{{1, 0}, {1, 1}, {0, 1}}, 2, 1},
                                      {{{0, 1}, {0, 0}}, 3, 1},
                                      {third, 4, 5},
                                      {{{0, 1}, {-1, 2}}, 5, 9}});
        NetPolygon* square = faceAt(*topology, {0.5, 0.5});
        ASSERT_NE(square, nullptr);
        PolygonSplit split;
        split.addSplitLayerID(5);
        // Layer 1 is needed as well, since the line from (1, 0) through (1, 1) carries it. With
        // layer 5 alone that spoke would lie outside the split layers and the corner would stay in
        // the open case too.
        split.addSplitLayerID(1);
        split.setSourcePolygon(square);
        split.calcSkeletonLines();
        const std::vector<Point> points = splitNodePoints(split);
        EXPECT_EQ(std::find(points.begin(), points.end(), Point(1, 0)) != points.end(), closed);
        EXPECT_TRUE(std::find(points.begin(), points.end(), Point(0, 1)) != points.end());
        // The corner (0, 0), where two lines of the split layers meet, is expected in neither
        // case: the count is (0, 1) alone when open, and (0, 1) with (1, 0) when closed.
        EXPECT_EQ(points.size(), closed ? 2u : 1u);
    }
}

TEST(PolygonSplitTest, ResetThenSecondPolygonMatchesFreshObject)
{
    TopologyPtr topology = threeSquares();
    NetPolygon* middle = faceAt(*topology, {1.5, 0.5});
    NetPolygon* left = faceAt(*topology, {0.5, 0.5});
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(left, nullptr);
    PolygonSplit reused;
    // Set once and not repeated after the reset, so the two objects share the same configuration
    // only if reset keeps this option.
    reused.setRepairSmallAngle(true);
    reused.setSourcePolygon(middle);
    reused.calcSplitedPolygons();
    reused.reset();
    reused.setSourcePolygon(left);
    reused.calcSplitedPolygons();

    PolygonSplit fresh;
    fresh.setRepairSmallAngle(true);
    fresh.setSourcePolygon(left);
    fresh.calcSplitedPolygons();

    EXPECT_EQ(splitNodePoints(reused), splitNodePoints(fresh));
    EXPECT_EQ(reused.getNeedSplit(), fresh.getNeedSplit());
    // This must stop the test on a mismatch, because the loop uses one index for both lists and
    // would read past the end of a shorter one. Lines are compared pairwise, so their order has to
    // match too.
    ASSERT_EQ(reused.getSkeletonLines().size(), fresh.getSkeletonLines().size());
    for (std::size_t i = 0; i < fresh.getSkeletonLines().size(); ++i)
        EXPECT_EQ(pointsOf(reused.getSkeletonLines()[i]), pointsOf(fresh.getSkeletonLines()[i]));
    ASSERT_EQ(reused.getSplitedPolygons().size(), fresh.getSplitedPolygons().size());
}

} // namespace
