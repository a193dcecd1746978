// The dual graph of the Liechtenstein roads (the western quarter of them):
// the layer's three centralities equal a plain breadth-first and Brandes
// computation over the same graph.

#include <Network/NetGraph.h>
#include <Network/TopologyToNetGraph.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/LinkedRoads.h"
#include "support/PlainCentrality.h"

#include <Algorithm/topology/Topology.h>

#include <Algorithm/topology/TopoArc.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Vel {
namespace Network {
namespace {

#if defined(__SANITIZE_ADDRESS__)
const double kShare = 0.15;
#else
const double kShare = 0.25;
#endif

struct RoadsRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};

TEST(NetworkRealData, RoadCentralitiesEqualPlainComputation)
{
    std::unique_ptr<Algorithm::Topology, RoadsRelease> topology(Algorithm::Topology::createTopology());
    if (!KernelTest::addLinkedRoads(*topology))
        GTEST_SKIP() << "no Liechtenstein roads";
    // The arcs starting in the western part of the extent (spokes reaching
    // out of it take no part): every road would hold a core for seconds,
    // since each centrality is a search from every node.
    double minX = 1e300;
    double maxX = -1e300;
    for (const Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        minX = std::min(minX, arc->getStartPoint().getX());
        maxX = std::max(maxX, arc->getStartPoint().getX());
    }
    TopologyToNetGraph::TopoArcVector arcs;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getStartPoint().getX() < minX + kShare * (maxX - minX))
            arcs.push_back(arc);
    TopologyToNetGraph converter;
    converter.addTopoArc(arcs);
    converter.setDualGraph(true);
    ASSERT_TRUE(converter.buildNetGraph());
    const NetGraph& graph = *converter.getNetGraph();

    const NetworkTest::PlainGraph plain = NetworkTest::plainDualGraph(arcs);
    ASSERT_EQ(graph.getNodes().size(), plain.ids.size());
    for (std::size_t i = 0; i < plain.ids.size(); ++i)
        ASSERT_EQ(graph.getNodes()[i]->getID(), plain.ids[i]) << i;
    const NetworkTest::Adjacency adjacency = NetworkTest::plainAdjacency(plain.ids.size(), plain.edges);
    ASSERT_GT(plain.ids.size(), 400u);

    NetworkVectorT<double> degree;
    NetworkVectorT<double> closeness;
    NetworkVectorT<double> betweenness;
    ASSERT_TRUE(graph.getCentralizationDegree(degree, NetGraph::kNeiModeAll));
    ASSERT_TRUE(graph.getCentralizationCloseness(closeness, NetGraph::kNeiModeAll));
    ASSERT_TRUE(graph.getCentralizationBetweenness(betweenness, false));
    EXPECT_TRUE(NetworkTest::agree(degree, NetworkTest::plainDegree(adjacency)));
    EXPECT_TRUE(NetworkTest::agree(closeness, NetworkTest::plainCloseness(adjacency)));
    EXPECT_TRUE(NetworkTest::agree(betweenness, NetworkTest::plainBetweenness(adjacency)));
}

} // namespace
} // namespace Network
} // namespace Vel
#endif
