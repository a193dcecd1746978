/*
 * Checks how single points placed in a topology are tied to the arc they lie on or to the face
 * around them. Points go in through addPoint, and buildSimpleNodeTopo then sets the relations the
 * tests read back. Faces count only once buildTopoPolygon has run, so the relations are built
 * again after it. Removal and the agreement with a direct arc search are checked as well.
 */
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Point;

namespace {

// Whether a node already stood at the point is not passed on; the tests use points that lie apart.
SimpleTopoNode* addPoint(Topology& topology, double x, double y, int id)
{
    bool existed = false;
    return topology.insertSimpleNode(Point(x, y), existed, 0, id, 1);
}

} // namespace

// The small square spans 2 to 6 inside the big one's 0 to 10, so (3, 3) lies in both, (8, 8) in
// the big one only and (20, 20) in neither.
TEST(TopologySimpleNodes, PointsRelateToTheirArcOrInnermostFace)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    addSquare(topology, 2, 2, 4);
    SimpleTopoNode* onVertex = addPoint(topology, 10, 10, 1);
    SimpleTopoNode* onSegment = addPoint(topology, 5, 0, 2);
    SimpleTopoNode* inBig = addPoint(topology, 8, 8, 3);
    SimpleTopoNode* inSmall = addPoint(topology, 3, 3, 4);
    SimpleTopoNode* outside = addPoint(topology, 20, 20, 5);

    // Before faces exist only arcs are related.
    topology.buildSimpleNodeTopo();
    EXPECT_NE(onVertex->getRelateArc(), nullptr);
    ASSERT_NE(onSegment->getRelateArc(), nullptr);
    // The start point tells the arcs apart: the big square's begins at (0, 0), the small one's at
    // (2, 2).
    EXPECT_TRUE(samePoint(onSegment->getRelateArc()->getStartPoint(), 0, 0));
    EXPECT_EQ(inBig->getRelateArc(), nullptr);
    EXPECT_EQ(inBig->getRelatePolygon(), nullptr);

    topology.buildTopoPolygon();
    // The first pass ran without faces, so the relations have to be built anew to pick them up.
    topology.buildSimpleNodeTopo();
    EXPECT_EQ(onSegment->getRelatePolygon(), nullptr);
    ASSERT_NE(inBig->getRelatePolygon(), nullptr);
    ASSERT_NE(inSmall->getRelatePolygon(), nullptr);
    // The area is the full 10 x 10, not 84: the small square is not taken out of the face's
    // polygon.
    EXPECT_DOUBLE_EQ(inBig->getRelatePolygon()->getPolygon()->getAera(), 100.0);
    EXPECT_DOUBLE_EQ(inSmall->getRelatePolygon()->getPolygon()->getAera(), 16.0);
    EXPECT_EQ(outside->getRelatePolygon(), nullptr);
    EXPECT_EQ(outside->getRelateArc(), nullptr);
}

TEST(TopologySimpleNodes, RemoveSimpleNode)
{
    Topology topology;
    SimpleTopoNode* node = addPoint(topology, 1, 1, 1);
    SimpleTopoNode* kept = node;
    EXPECT_TRUE(topology.removeSimpleNode(node, false));
    EXPECT_EQ(node, kept);
    EXPECT_TRUE(topology.getSimpleTopoNodes().empty());
    EXPECT_TRUE(topology.searchSimpleTopoNodes(Vel::Geometries::Envelope(0, 0, 2, 2)).empty());
    // The node is already out of the topology, so the call returns false, yet with true it still
    // clears the caller's pointer.
    EXPECT_FALSE(topology.removeSimpleNode(node, true));
    EXPECT_EQ(node, nullptr);
}

TEST(TopologySimpleNodes, LongArcsGiveTheSameAnswerAsTheWholeLineTest)
{
    Topology topology;
    topology.setFuzzyTolerance(0.05);
    Vel::Geometries::GeoVectorT<Point> zigzag;
    for (int i = 0; i < 300; ++i)
        zigzag.push_back(Point(i, (i % 2) * 3.0));
    TopoArc* arc = topology.addLineString(Vel::Geometries::GeometryFactory::createLineString(zigzag), true, 1, 1,
                                          0, 1);
    ASSERT_NE(arc, nullptr);
    std::vector<SimpleTopoNode*> nodes;
    for (int i = 0; i < 600; ++i) {
        const double x = i * 0.5;
        // The height of the zigzag at x, rising from even x and falling from odd: 1.5 at x = 0.5,
        // 3 at x = 1, 1.5 again at x = 1.5.
        const double along = (static_cast<int>(x) % 2 == 0) ? (x - static_cast<int>(x)) * 3.0
                                                              : 3.0 - (x - static_cast<int>(x)) * 3.0;
        // Offsets run through -0.04, -0.02, 0, 0.02 and 0.04, on both sides of the line.
        const double offset = (i % 5) * 0.02 - 0.04;
        nodes.push_back(addPoint(topology, x, along + offset, i));
    }
    topology.buildSimpleNodeTopo();
    int related = 0;
    for (SimpleTopoNode* node : nodes) {
        EXPECT_EQ(node->getRelateArc(), topology.findTopoArcContainPoint(node, 0.0))
            << node->getPoint().getX() << " " << node->getPoint().getY();
        related += node->getRelateArc() != nullptr ? 1 : 0;
    }
    // Agreement alone would also hold if no node, or every node, were related. The last node, at x
    // = 299.5, lies past the line's end at x = 299.
    EXPECT_GT(related, 0);
    EXPECT_LT(related, 600);
}
