/*
 * Checks that cacEndSegmentLength returns the length of the arc's segment at the given node, and 0
 * when the node is not an end of the arc or an argument is null.
 */
#include <RefineKernel/PolygonAnalysis/EndSegmentLength.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include "../ArcRepair/TwoSeparateArcs.h"

#include <gtest/gtest.h>

#include <memory>

namespace Vel {
namespace RefineKernel {
namespace {

// One arc (0,0) (3,4) (3,6) and a second arc (10,0) (11,0) apart from it.
using EndSegmentTopology = ArcRepairTest::TwoSeparateArcs;

TEST(EndSegmentLength, FirstOrLastSegmentByNode)
{
    EndSegmentTopology t;
    Algorithm::TopoArc* arc = t.arcWithStart(0);
    Algorithm::TopoArc* other = t.arcWithStart(10);
    ASSERT_TRUE(arc && other);
    // The nodes are matched by coordinates, so the expected lengths hold whichever way the arc
    // runs.
    const bool forward = arc->getStartPoint() == Geometries::Point(0, 0);
    Algorithm::TopoNode* atOrigin = forward ? arc->getStartNode() : arc->getEndNode();
    Algorithm::TopoNode* atTip = forward ? arc->getEndNode() : arc->getStartNode();
    // From (0,0) to (3,4) is sqrt(9 + 16) = 5, and from (3,4) to (3,6) is 2; the whole arc would
    // give 7.
    EXPECT_DOUBLE_EQ(cacEndSegmentLength(arc, atOrigin), 5.0);
    EXPECT_DOUBLE_EQ(cacEndSegmentLength(arc, atTip), 2.0);
    EXPECT_EQ(cacEndSegmentLength(arc, other->getStartNode()), 0.0);
    EXPECT_EQ(cacEndSegmentLength(nullptr, atOrigin), 0.0);
    EXPECT_EQ(cacEndSegmentLength(arc, nullptr), 0.0);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
