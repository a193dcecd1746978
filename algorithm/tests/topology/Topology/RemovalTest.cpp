#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Envelope;
using Vel::Geometries::Point;

TEST(TopologyRemoval, RemovingTheOnlyArcOfANodeDeletesTheNode)
{
    Topology topology;
    TopoArc* a = addLine(topology, {{0, 0}, {10, 0}});
    TopoArc* b = addLine(topology, {{10, 0}, {10, 10}});
    TopoNode* shared = a->getEndNode();
    topology.removeArcFromNodeSpoke(a);
    EXPECT_EQ(a->getStartNode(), nullptr);
    EXPECT_EQ(a->getEndNode(), shared);
    EXPECT_EQ(shared->getArcSpokeSize(), 1u);
    EXPECT_EQ(topology.getTopoNodesSize(), 2u);
    EXPECT_TRUE(topology.findTopoNode(Point(0, 0), 0).empty());
    EXPECT_TRUE(topology.remove_delete_Arc(a, false, true));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(topology.getTopoArcsSize(), 1u);
    EXPECT_EQ(topology.searchTopoArcs(Envelope(0, 0, 5, 0)).size(), 0u);
    EXPECT_EQ(b->getStartNode(), shared);
}

TEST(TopologyRemoval, RemoveNeedDeleteArcWithEmptySetChangesNothing)
{
    Topology topology;
    addLine(topology, {{0, 0}, {1, 0}});
    AlgorithmVectorT<TopoArc*> list = topology.getTopoArcs();
    topology.removeNeedDeleteArc(TopoSerialSet<TopoArc>(), list, true);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(topology.getTopoArcsSize(), 1u);
}

TEST(TopologyRemoval, PostProcessDeletesRemovedEntitiesOnce)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    TopoArc* extra = addLine(topology, {{20, 0}, {30, 0}});
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
    NetPolygon* face = topology.getNetPolygon(0);

    TopoUpdateInfo info;
    topology.removeArcFromNodeSpoke(extra);
    info.removedArcs->push_back(extra);
    info.removedArcs->push_back(extra); // listed twice: deleted once
    info.removedNetPolygons->push_back(face);
    TopoUpdateInfo copy(info);
    EXPECT_EQ(copy.removedArcs->size(), 2u);
    topology.updateArcPostProcess(info);
    EXPECT_EQ(topology.getTopoArcsSize(), 4u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 0u);
    EXPECT_TRUE(topology.searchNetPolygons(Envelope(0, 0, 10, 10)).empty());
    EXPECT_EQ((*info.removedArcs)[0], nullptr);
    EXPECT_EQ((*info.removedArcs)[1], nullptr);
    EXPECT_EQ((*info.removedNetPolygons)[0], nullptr);
    topology.updateArcPostProcess(info);
    EXPECT_EQ(topology.getTopoArcsSize(), 4u);
}

TEST(TopologyRemoval, RemovedArcLeavesItsFacesAndIsland)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    topology.buildTopoPolygon();
    TopoArc* arc = topology.getTopoArc(0);
    NetPolygon* face = arc->getLeftPolygon() != nullptr ? arc->getLeftPolygon() : arc->getRightPolygon();
    ASSERT_NE(face, nullptr);
    IslandPolygon* island = topology.getIslandPolygon(0);
    EXPECT_TRUE(topology.maintainArcTopologyAfterRemoveArc(arc));
    EXPECT_FALSE(face->containArc(arc));
    EXPECT_FALSE(island->containArc(arc));
    EXPECT_EQ(face->getArcsSize(), 3u);
}

TEST(TopologyRemoval, ReplacingAnArcByPiecesUpdatesFaceAndIsland)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    topology.buildTopoPolygon();
    TopoArc* bottom = nullptr;
    for (TopoArc* a : topology.getTopoArcs())
        if (a->getEnvelope().getMaxY() == 0)
            bottom = a;
    ASSERT_NE(bottom, nullptr);
    NetPolygon* face = bottom->getLeftPolygon();
    TopoArc* left = TopoArc::createArc(line({{0, 0}, {5, 0}}), true);
    TopoArc* right = TopoArc::createArc(line({{5, 0}, {10, 0}}), true);
    left->setStartNode(bottom->getStartNode());
    right->setEndNode(bottom->getEndNode());
    AlgorithmVectorT<TopoArc*> pieces;
    pieces.push_back(left);
    pieces.push_back(right);
    topology.maintainTopologyAfterReplaceArc(bottom, pieces);
    EXPECT_FALSE(face->containArc(bottom));
    EXPECT_TRUE(face->containArc(left));
    EXPECT_TRUE(topology.getIslandPolygon(0)->containArc(right));
    EXPECT_DOUBLE_EQ(face->getPolygon()->getAera(), 100.0);
    // The pieces were never added to the topology.
    TopoArc::destroyArc(left);
    TopoArc::destroyArc(right);
}
