// The graph model over one small topology: a path with two parallel arcs,
// a closed arc and a spur, taken as the primal graph, the dual graph over
// arcs and the dual graph over name ids; and graphs assembled arc by arc.

#include <Network/NetArc.h>
#include <Network/NetGraph.h>
#include <Network/NetNode.h>
#include <Network/TopologyToNetGraph.h>

#include "support/PlainCentrality.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Network {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;

struct ModelTopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, ModelTopologyRelease> ModelTopologyPtr;

// Nodes A (0,0), B (1,0), C (2,0), E (3,0), F (1,-1), made in that order:
// arc 0 A-B named 1, arcs 1 and 2 B-C (parallel) named 2, arc 3 C-E named
// 3, arc 4 a closed arc at E named 3, arc 5 B-F without a name.
ModelTopologyPtr modelSixArcs()
{
    const std::vector<std::pair<std::vector<std::pair<double, double> >, int> > roads = {
        {{{0, 0}, {1, 0}}, 1},
        {{{1, 0}, {2, 0}}, 2},
        {{{1, 0}, {1.5, 1}, {2, 0}}, 2},
        {{{2, 0}, {3, 0}}, 3},
        {{{3, 0}, {4, 0}, {4, 1}, {3, 0}}, 3},
        {{{1, 0}, {1, -1}}, -1},
    };
    ModelTopologyPtr topology(Topology::createTopology());
    int id = 0;
    for (const auto& road : roads) {
        Geometries::GeoVectorT<Geometries::Point> points;
        for (const auto& xy : road.first)
            points.push_back(Geometries::Point(xy.first, xy.second));
        topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, id++, 0, 0,
                                road.second);
    }
    return topology;
}

enum class ModelKind { Primal, DualArcs, DualNames };

struct ModelCase {
    std::string name;
    ModelKind kind;
    // Node ids as positions: in the topology's node list (primal), in its
    // arc list (dual over arcs), or the name ids themselves.
    std::vector<std::uint64_t> ids;
    std::size_t arcCount;
    std::vector<std::size_t> degree;
    // Empty where the direction follows the spoke order at a node.
    std::vector<std::size_t> inDegree;
    std::vector<std::size_t> outDegree;
    // Adjacent node positions, node by node; sorted when `ordered` is off.
    std::vector<std::vector<std::size_t> > adjacent;
    bool ordered;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

std::unique_ptr<TopologyToNetGraph> modelConverter(Topology* topology, ModelKind kind)
{
    std::unique_ptr<TopologyToNetGraph> converter(new TopologyToNetGraph());
    converter->setTopology(topology);
    converter->setDualGraph(kind != ModelKind::Primal);
    converter->setUseNameID(kind == ModelKind::DualNames);
    return converter;
}

std::vector<std::uint64_t> modelNodeIds(const NetGraph& graph)
{
    std::vector<std::uint64_t> ids;
    for (const NetNode* node : graph.getNodes())
        ids.push_back(node->getID());
    return ids;
}

std::vector<std::uint64_t> modelArcIds(const NetGraph& graph)
{
    std::vector<std::uint64_t> ids;
    for (const NetArc* arc : graph.getArcs())
        ids.push_back(arc->getID());
    return ids;
}

// Brandes and breadth-first values over the graph's own arcs, to 1e-12.
void modelExpectPlainCentralities(const NetGraph& graph)
{
    std::map<const NetNode*, std::int64_t> at;
    for (std::size_t i = 0; i < graph.getNodeCount(); ++i)
        at[graph.getNode(i)] = static_cast<std::int64_t>(i);
    std::vector<std::int64_t> edges;
    for (const NetArc* arc : graph.getArcs()) {
        edges.push_back(at[arc->getStartNode()]);
        edges.push_back(at[arc->getEndNode()]);
    }
    const NetworkTest::Adjacency adjacency = NetworkTest::plainAdjacency(graph.getNodeCount(), edges);
    NetworkVectorT<double> degree;
    NetworkVectorT<double> closeness;
    NetworkVectorT<double> betweenness;
    ASSERT_TRUE(graph.getCentralizationDegree(degree, NetGraph::kNeiModeAll));
    ASSERT_TRUE(graph.getCentralizationCloseness(closeness, NetGraph::kNeiModeAll));
    ASSERT_TRUE(graph.getCentralizationBetweenness(betweenness, false));
    const std::vector<std::vector<double> > expected = {NetworkTest::plainDegree(adjacency),
                                                        NetworkTest::plainCloseness(adjacency),
                                                        NetworkTest::plainBetweenness(adjacency)};
    const NetworkVectorT<double>* got[] = {&degree, &closeness, &betweenness};
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(got[k]->size(), expected[k].size()) << k;
        for (std::size_t i = 0; i < expected[k].size(); ++i)
            EXPECT_NEAR((*got[k])[i], expected[k][i], 1e-12) << "measure " << k << " node " << i;
    }
}

class NetGraphModelCases : public ::testing::TestWithParam<ModelCase> {};

TEST_P(NetGraphModelCases, CountsDegreesAdjacencyAndCentralities)
{
    const ModelCase& c = GetParam();
    ModelTopologyPtr topology = modelSixArcs();
    std::unique_ptr<TopologyToNetGraph> converter = modelConverter(topology.get(), c.kind);
    ASSERT_TRUE(converter->buildNetGraph());
    const NetGraph& graph = *converter->getNetGraph();

    std::vector<std::uint64_t> ids;
    for (std::uint64_t at : c.ids) {
        if (c.kind == ModelKind::Primal)
            ids.push_back(topology->getTopoNodes()[at]->getSerial());
        else if (c.kind == ModelKind::DualArcs)
            ids.push_back(reinterpret_cast<std::uint64_t>(topology->getTopoArcs()[at]));
        else
            ids.push_back(at);
    }
    EXPECT_EQ(modelNodeIds(graph), ids);
    ASSERT_EQ(graph.getNodeCount(), c.ids.size());
    EXPECT_EQ(graph.getArcCount(), c.arcCount);
    EXPECT_EQ(graph.getArcs().size(), c.arcCount);
    EXPECT_EQ(graph.getNode(graph.getNodeCount()), nullptr);

    std::map<const NetNode*, std::size_t> at;
    for (std::size_t i = 0; i < graph.getNodeCount(); ++i)
        at[graph.getNode(i)] = i;
    std::size_t degreeSum = 0;
    for (std::size_t i = 0; i < graph.getNodeCount(); ++i) {
        const NetNode& node = *graph.getNode(i);
        EXPECT_EQ(node.getDegree(), c.degree[i]) << i;
        EXPECT_EQ(node.getInDegree() + node.getOutDegree(), node.getDegree()) << i;
        if (!c.inDegree.empty()) {
            EXPECT_EQ(node.getInDegree(), c.inDegree[i]) << i;
            EXPECT_EQ(node.getOutDegree(), c.outDegree[i]) << i;
        }
        std::vector<std::size_t> adjacent;
        for (const NetNode* other : node.getAdjacentNodes())
            adjacent.push_back(at.at(other));
        if (!c.ordered)
            std::sort(adjacent.begin(), adjacent.end());
        EXPECT_EQ(adjacent, c.adjacent[i]) << i;
        // The k-th adjacent node is the far end of the k-th adjacent arc.
        ASSERT_EQ(node.getAdjacentArcs().size(), node.getAdjacentNodes().size()) << i;
        for (std::size_t k = 0; k < node.getAdjacentArcs().size(); ++k) {
            const NetArc* arc = node.getAdjacentArcs()[k];
            EXPECT_EQ(arc->getStartNode() == &node ? arc->getEndNode() : arc->getStartNode(),
                      node.getAdjacentNodes()[k])
                << i << " " << k;
        }
        for (const NetArc* arc : node.getOutArcs())
            EXPECT_EQ(arc->getStartNode(), &node) << i;
        for (const NetArc* arc : node.getInArcs())
            EXPECT_EQ(arc->getEndNode(), &node) << i;
        degreeSum += node.getDegree();
    }
    EXPECT_EQ(degreeSum, 2 * c.arcCount);
    modelExpectPlainCentralities(graph);

    // A second build of the same topology, and a build by a second
    // converter, give the same ids in the same order.
    const std::vector<std::uint64_t> nodeIds = modelNodeIds(graph);
    const std::vector<std::uint64_t> arcIds = modelArcIds(graph);
    ASSERT_TRUE(converter->buildNetGraph());
    EXPECT_EQ(modelNodeIds(*converter->getNetGraph()), nodeIds);
    EXPECT_EQ(modelArcIds(*converter->getNetGraph()), arcIds);
    std::unique_ptr<TopologyToNetGraph> second = modelConverter(topology.get(), c.kind);
    ASSERT_TRUE(second->buildNetGraph());
    EXPECT_EQ(modelNodeIds(*second->getNetGraph()), nodeIds);
    EXPECT_EQ(modelArcIds(*second->getNetGraph()), arcIds);
}

INSTANTIATE_TEST_SUITE_P(
    SixArcs, NetGraphModelCases,
    ::testing::Values(
        // Nodes A B C E F; arcs run from their first vertex; the parallel
        // arcs make C twice B's neighbour, the closed arc makes E its own.
        ModelCase{"primal",
                  ModelKind::Primal,
                  {0, 1, 2, 3, 4},
                  6,
                  {1, 4, 3, 3, 1},
                  {0, 1, 2, 2, 1},
                  {1, 3, 1, 1, 0},
                  {{1}, {0, 2, 2, 4}, {1, 1, 3}, {2, 3}, {1}},
                  true},
        // Arcs 0, 1, 2, 5 meet at B, 1, 2, 3 at C, 3 and 4 at E.
        ModelCase{"dualOverArcs",
                  ModelKind::DualArcs,
                  {0, 1, 2, 3, 4, 5},
                  10,
                  {3, 5, 5, 3, 1, 3},
                  {},
                  {},
                  {{1, 2, 5}, {0, 2, 2, 3, 5}, {0, 1, 1, 3, 5}, {1, 2, 4}, {3}, {0, 1, 2}},
                  false},
        // Names 1 and 2 meet at B, 2 and 3 at C; the unnamed spur is none.
        ModelCase{"dualOverNames", ModelKind::DualNames, {1, 2, 3}, 2, {1, 2, 1}, {}, {}, {{1}, {0, 2}, {1}},
                  false}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

// Nodes a graph assembled by hand: each made by create, so that the graph's
// refusals leave them to the test.
struct ModelHandGraph {
    NetGraph graph;
    NetNode* a = NetNode::create();
    NetNode* b = NetNode::create();
    ModelHandGraph()
    {
        a->setID(10);
        b->setID(20);
    }
};

NetArc* modelArc(NetNode* start, NetNode* end, std::uint64_t id)
{
    NetArc* arc = NetArc::create();
    arc->setID(id);
    arc->setStartNode(start);
    arc->setEndNode(end);
    return arc;
}

TEST(NetGraphModel, AddArcRefusesWhatItCannotTake)
{
    struct Case {
        const char* name;
        // Makes the arc to add; may put nodes or the arc in `other` first.
        NetArc* (*make)(ModelHandGraph& hand, NetGraph& other);
    };
    const Case cases[] = {
        {"null arc", [](ModelHandGraph&, NetGraph&) -> NetArc* { return nullptr; }},
        {"no start node", [](ModelHandGraph& h, NetGraph&) { return modelArc(nullptr, h.b, 1); }},
        {"no end node", [](ModelHandGraph& h, NetGraph&) { return modelArc(h.a, nullptr, 1); }},
        {"end owned by another graph",
         [](ModelHandGraph& h, NetGraph& other) {
             EXPECT_TRUE(other.addNode(h.b));
             return modelArc(h.a, h.b, 1);
         }},
        {"arc already in another graph",
         [](ModelHandGraph& h, NetGraph& other) {
             NetArc* arc = modelArc(h.a, h.b, 1);
             EXPECT_TRUE(other.addArc(arc));
             return arc;
         }},
    };
    for (const Case& c : cases) {
        ModelHandGraph hand;
        NetGraph other;
        NetArc* arc = c.make(hand, other);
        EXPECT_FALSE(hand.graph.addArc(arc)) << c.name;
        EXPECT_EQ(hand.graph.getArcCount(), 0u) << c.name;
        EXPECT_EQ(hand.graph.getNodeCount(), 0u) << c.name;
        // What the graph refused is still the caller's (destroy leaves what
        // `other` owns to it).
        NetArc::destroy(arc);
        NetNode::destroy(hand.a);
        NetNode::destroy(hand.b);
    }
}

TEST(NetGraphModel, EditsReachTheNextCentralityCall)
{
    ModelHandGraph hand;
    NetNode* c = NetNode::create();
    c->setID(30);
    NetworkVectorT<double> degree;
    EXPECT_FALSE(hand.graph.getCentralizationDegree(degree, NetGraph::kNeiModeAll)) << "no node yet";
    ASSERT_TRUE(hand.graph.addArc(modelArc(hand.a, hand.b, 1)));
    ASSERT_TRUE(hand.graph.getCentralizationDegree(degree, NetGraph::kNeiModeAll));
    EXPECT_EQ(std::vector<double>(degree.begin(), degree.end()), std::vector<double>({1, 1}));

    // An isolated node, then an arc from b to it and a closed arc at it.
    ASSERT_TRUE(hand.graph.addNode(c));
    EXPECT_FALSE(hand.graph.addNode(c)) << "already in the graph";
    ASSERT_TRUE(hand.graph.getCentralizationDegree(degree, NetGraph::kNeiModeAll));
    EXPECT_EQ(std::vector<double>(degree.begin(), degree.end()), std::vector<double>({1, 1, 0}));
    ASSERT_TRUE(hand.graph.addArc(modelArc(hand.b, c, 2)));
    ASSERT_TRUE(hand.graph.addArc(modelArc(c, c, 3)));
    ASSERT_TRUE(hand.graph.getCentralizationDegree(degree, NetGraph::kNeiModeAll));
    EXPECT_EQ(std::vector<double>(degree.begin(), degree.end()), std::vector<double>({1, 2, 3}));
    EXPECT_EQ(c->getDegree(), 3u);
    EXPECT_EQ(modelNodeIds(hand.graph), std::vector<std::uint64_t>({10, 20, 30}));
    EXPECT_EQ(modelArcIds(hand.graph), std::vector<std::uint64_t>({1, 2, 3}));
    modelExpectPlainCentralities(hand.graph);
    // An arc in a graph keeps its ends.
    EXPECT_FALSE(hand.graph.getArcs()[0]->setEndNode(c));
    EXPECT_EQ(hand.graph.getArcs()[0]->getEndNode(), hand.b);
}

// Reference arcs follow a node's graph arcs, belong to the graph (freed with
// it) and change neither the arcs, the degrees nor the centralities.
TEST(NetGraphModel, ReferenceArcsStayOutsideTheGraph)
{
    ModelHandGraph hand;
    ASSERT_TRUE(hand.graph.addArc(modelArc(hand.a, hand.b, 1)));
    NetArc* reference = NetArc::create();
    reference->setID(77);
    NetGraph other;
    NetNode* stranger = NetNode::create();
    ASSERT_TRUE(other.addNode(stranger));
    EXPECT_FALSE(hand.graph.addReferenceArc(stranger, reference)) << "node of another graph";
    EXPECT_FALSE(hand.graph.addReferenceArc(hand.a, nullptr));
    EXPECT_FALSE(hand.graph.addReferenceArc(hand.a, hand.graph.getArcs()[0])) << "arc of the graph";
    ASSERT_TRUE(hand.graph.addReferenceArc(hand.a, reference));
    EXPECT_FALSE(hand.graph.addReferenceArc(hand.b, reference)) << "held already";
    EXPECT_EQ(hand.graph.getArcCount(), 1u);
    ASSERT_EQ(hand.a->getAdjacentArcs().size(), 2u);
    EXPECT_EQ(hand.a->getAdjacentArcs()[0], hand.graph.getArcs()[0]);
    EXPECT_EQ(hand.a->getAdjacentArcs()[1]->getID(), 77u);
    EXPECT_EQ(hand.a->getDegree(), 1u);
    NetworkVectorT<double> degree;
    ASSERT_TRUE(hand.graph.getCentralizationDegree(degree, NetGraph::kNeiModeAll));
    EXPECT_EQ(std::vector<double>(degree.begin(), degree.end()), std::vector<double>({1, 1}));
}

TEST(NetGraphModel, PrimalGraphKeepsNodesNoArcReaches)
{
    ModelTopologyPtr topology = modelSixArcs();
    // A node no arc reaches, as a topology read back from its layers holds.
    TopoNode* lone = new TopoNode(Geometries::Point(9, 9), 0);
    const std::uint64_t f = lone->getSerial();
    topology->addTopoNodeDirectly(lone);
    std::unique_ptr<TopologyToNetGraph> converter = modelConverter(topology.get(), ModelKind::Primal);
    ASSERT_TRUE(converter->buildNetGraph());
    const NetGraph& graph = *converter->getNetGraph();
    EXPECT_EQ(graph.getArcCount(), 6u);
    ASSERT_EQ(graph.getNodeCount(), topology->getTopoNodesSize());
    std::size_t isolated = 0;
    for (const NetNode* node : graph.getNodes())
        if (node->getDegree() == 0) {
            ++isolated;
            EXPECT_EQ(node->getID(), f);
        }
    EXPECT_EQ(isolated, 1u);

    // Over added arcs only their end nodes take part.
    TopologyToNetGraph::TopoArcVector two;
    two.push_back(topology->getTopoArcs()[3]);
    two.push_back(topology->getTopoArcs()[0]);
    TopologyToNetGraph added;
    added.addTopoArc(two);
    ASSERT_TRUE(added.buildNetGraph());
    std::vector<std::uint64_t> ends;
    for (const TopoArc* arc : two) {
        ends.push_back(arc->getStartNode()->getSerial());
        ends.push_back(arc->getEndNode()->getSerial());
    }
    EXPECT_EQ(modelNodeIds(*added.getNetGraph()), ends);
    EXPECT_EQ(modelArcIds(*added.getNetGraph()),
              std::vector<std::uint64_t>({two[0]->getSerial(), two[1]->getSerial()}));
}

} // namespace
} // namespace Network
} // namespace Vel
