#pragma once

// Checks that a topology's lists, indexes and node-arc links agree, and
// reads arcs back by their end points.

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace TestSupport {

// Every listed arc is indexed under its envelope and linked both ways to
// listed nodes sitting on its end vertices; every listed node is indexed at
// its point; every spoke is a listed arc; the indexes hold nothing else.
inline void expectConsistent(Topology& topology)
{
    const Geometries::Envelope everything(-DBL_MAX, -DBL_MAX, DBL_MAX, DBL_MAX);
    const AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
    const AlgorithmVectorT<TopoNode*>& nodes = topology.getTopoNodes();
    const std::set<const TopoArc*> arcSet(arcs.begin(), arcs.end());
    const std::set<const TopoNode*> nodeSet(nodes.begin(), nodes.end());
    EXPECT_EQ(arcSet.size(), arcs.size()) << "an arc is listed twice";
    EXPECT_EQ(nodeSet.size(), nodes.size()) << "a node is listed twice";
    EXPECT_EQ(topology.searchTopoArcs(everything).size(), arcs.size());
    EXPECT_EQ(topology.searchTopoNodes(everything).size(), nodes.size());
    for (TopoArc* arc : arcs) {
        ASSERT_NE(arc, nullptr);
        ASSERT_GE(arc->getPointsCount(), 2u);
        const AlgorithmVectorT<TopoArc*> hits = topology.searchTopoArcs(arc->getEnvelope());
        EXPECT_NE(std::find(hits.begin(), hits.end(), arc), hits.end()) << "arc not indexed under its envelope";
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(nodeSet.count(node), 1u) << "arc linked to an unlisted node";
            const AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
            EXPECT_EQ(std::count(spokes.begin(), spokes.end(), arc), 1) << "arc not once among its node's spokes";
        }
        EXPECT_TRUE(arc->getStartPoint() == arc->getStartNode()->getPoint());
        EXPECT_TRUE(arc->getEndPoint() == arc->getEndNode()->getPoint());
    }
    for (TopoNode* node : nodes) {
        ASSERT_NE(node, nullptr);
        EXPECT_GT(node->getArcSpokeSize(), 0u) << "node without spokes";
        const AlgorithmVectorT<TopoNode*> here = topology.findTopoNode(node->getPoint(), 0.0);
        EXPECT_NE(std::find(here.begin(), here.end(), node), here.end()) << "node not indexed at its point";
        for (TopoArc* spoke : node->getArcSpokes()) {
            EXPECT_EQ(arcSet.count(spoke), 1u) << "spoke that is not a listed arc";
            if (arcSet.count(spoke) != 0) {
                EXPECT_TRUE(spoke->getStartNode() == node || spoke->getEndNode() == node);
            }
        }
    }
}

typedef std::pair<double, double> XYPoint;

// The end points of every arc, each pair in ascending order, sorted.
inline std::vector<std::pair<XYPoint, XYPoint> > arcEnds(Topology& topology)
{
    std::vector<std::pair<XYPoint, XYPoint> > ends;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        XYPoint a(arc->getStartPoint().getX(), arc->getStartPoint().getY());
        XYPoint b(arc->getEndPoint().getX(), arc->getEndPoint().getY());
        if (b < a)
            std::swap(a, b);
        ends.emplace_back(a, b);
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

} // namespace TestSupport
} // namespace Algorithm
} // namespace Vel
