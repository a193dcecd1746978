// The dual graphs of small topologies worked by hand: their nodes, and the
// degree, closeness and betweenness of each node.

#include <Network/NetGraph.h>
#include <Network/TopologyToNetGraph.h>

#include "support/PlainCentrality.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Network {
namespace {

using Algorithm::TopoArc;
using Algorithm::Topology;

struct TopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;

struct ConverterRelease {
    void operator()(TopologyToNetGraph* c) const { TopologyToNetGraph::destroy(c); }
};
typedef std::unique_ptr<TopologyToNetGraph, ConverterRelease> ConverterPtr;

// One arc of a fixture: its vertices, layer, name id and shared (layer,
// name id) pairs.
struct Road {
    std::vector<std::pair<double, double> > xys;
    int layer = 0;
    int name = -1;
    std::vector<int> shared;
};

TopoArc* addRoad(Topology& topology, const Road& road, int id)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& xy : road.xys)
        points.push_back(Geometries::Point(xy.first, xy.second));
    TopoArc* arc = topology.addLineString(Geometries::GeometryFactory::createLineString(points), true, id,
                                          road.layer, 0, road.name);
    for (int v : road.shared)
        arc->getSharedNameIDs().push_back(v);
    return arc;
}

// Every road one arc, in order; arcs that share end points share nodes.
TopologyPtr build(const std::vector<Road>& roads)
{
    TopologyPtr topology(Topology::createTopology());
    int id = 0;
    for (const Road& road : roads)
        addRoad(*topology, road, id++);
    return topology;
}

std::vector<double> values(const NetworkVectorT<double>& list) { return std::vector<double>(list.begin(), list.end()); }

struct GraphCase {
    std::string name;
    std::vector<Road> roads;
    bool overNames;
    // Only the first `given` arcs are handed over (all when 0).
    std::size_t given;
    // Node ids over names; over arcs the ids are the given arcs' addresses.
    std::vector<std::uint64_t> nameIds;
    std::vector<double> degree;
    std::vector<double> closeness;
    std::vector<double> betweenness;
};

void PrintTo(const GraphCase& c, std::ostream* os) { *os << c.name; }

class NetGraphCases : public ::testing::TestWithParam<GraphCase> {};

TEST_P(NetGraphCases, NodesAndCentralities)
{
    const GraphCase& c = GetParam();
    TopologyPtr topology = build(c.roads);
    ConverterPtr converter(TopologyToNetGraph::create());
    converter->setDualGraph(true);
    converter->setUseNameID(c.overNames);
    TopologyToNetGraph::TopoArcVector given;
    if (c.given == 0) {
        converter->setTopology(topology.get());
    } else {
        for (std::size_t i = 0; i < c.given; ++i)
            given.push_back(topology->getTopoArcs()[i]);
        converter->addTopoArc(given);
    }
    ASSERT_TRUE(converter->buildNetGraph());
    const NetGraph* graph = converter->getNetGraph();
    ASSERT_NE(graph, nullptr);

    std::vector<std::uint64_t> ids;
    for (const NetNode* node : graph->getNodes())
        ids.push_back(node->getID());
    if (c.overNames) {
        EXPECT_EQ(ids, c.nameIds);
    } else {
        std::vector<std::uint64_t> expected;
        for (const TopoArc* arc : converter->getTopoArcs())
            expected.push_back(reinterpret_cast<std::uint64_t>(arc));
        EXPECT_EQ(ids, expected);
    }

    NetworkVectorT<double> degree;
    NetworkVectorT<double> closeness;
    NetworkVectorT<double> betweenness;
    ASSERT_TRUE(graph->getCentralizationDegree(degree, NetGraph::kNeiModeAll));
    ASSERT_TRUE(graph->getCentralizationCloseness(closeness, NetGraph::kNeiModeAll));
    ASSERT_TRUE(graph->getCentralizationBetweenness(betweenness, false));
    EXPECT_TRUE(NetworkTest::agree(values(degree), c.degree)) << ::testing::PrintToString(values(degree));
    EXPECT_TRUE(NetworkTest::agree(values(closeness), c.closeness)) << ::testing::PrintToString(values(closeness));
    EXPECT_TRUE(NetworkTest::agree(values(betweenness), c.betweenness))
        << ::testing::PrintToString(values(betweenness));
}

Road road(std::vector<std::pair<double, double> > xys, int layer = 0, int name = -1, std::vector<int> shared = {})
{
    Road r;
    r.xys = std::move(xys);
    r.layer = layer;
    r.name = name;
    r.shared = std::move(shared);
    return r;
}

const std::vector<Road> kStar = {road({{0, 0}, {1, 0}}), road({{0, 0}, {0, 1}}), road({{0, 0}, {-1, 0}}),
                                 road({{0, 0}, {0, -1}})};

INSTANTIATE_TEST_SUITE_P(
    HandWorked, NetGraphCases,
    ::testing::Values(
        // A path of four arcs: the inner two carry both paths between the
        // ends and each other's neighbour.
        GraphCase{"pathOfFour",
                  {road({{0, 0}, {1, 0}}), road({{1, 0}, {2, 0}}), road({{2, 0}, {3, 0}}), road({{3, 0}, {4, 0}})},
                  false, 0, {}, {1, 2, 2, 1}, {0.5, 0.75, 0.75, 0.5}, {0, 2, 2, 0}},
        // Four arcs at one node link pairwise.
        GraphCase{"fourAtOneNode", kStar, false, 0, {}, {3, 3, 3, 3}, {1, 1, 1, 1}, {0, 0, 0, 0}},
        // Spokes outside the arcs handed over take no part.
        GraphCase{"threeOfFourGiven", kStar, false, 3, {}, {2, 2, 2}, {1, 1, 1}, {0, 0, 0}},
        // Two arcs sharing both end nodes are linked at each.
        GraphCase{"twoSharingBothNodes", {road({{0, 0}, {1, 1}, {2, 0}}), road({{0, 0}, {1, -1}, {2, 0}})}, false,
                  0, {}, {2, 2}, {1, 1}, {0, 0}},
        // A closed arc alone: no link to itself, and closeness 0, not NaN.
        GraphCase{"loneClosedArc", {road({{0, 0}, {1, 0}, {1, 1}, {0, 0}})}, false, 0, {}, {0}, {0}, {0}},
        // A closed arc is one spoke of its node: it links once to the other.
        GraphCase{"closedArcWithATail", {road({{0, 0}, {1, 0}, {1, 1}, {0, 0}}), road({{0, 0}, {-1, 0}})}, false,
                  0, {}, {1, 1}, {1, 1}, {0, 0}},
        // Name 7 on arcs of two layers is one node; an arc without a name
        // gives none; shared names count (the second arc carries 9 too), and
        // names meeting at two nodes (7 and 9) are linked at each.
        GraphCase{"namesOverLayers",
                  {road({{0, 0}, {1, 0}}, 0, 7), road({{1, 0}, {2, 0}}, 1, 7, {1, 9}), road({{2, 0}, {3, 0}}, 0, 12),
                   road({{3, 0}, {4, 0}}), road({{2, 0}, {2, 1}}, 0, 9)},
                  true, 0, {7, 9, 12}, {3, 3, 2}, {1, 1, 1}, {0, 0, 0}},
        // Names met at no common node stay apart.
        GraphCase{"namesApart", {road({{0, 0}, {1, 0}}, 0, 3), road({{5, 0}, {6, 0}}, 0, 4)}, true, 0, {3, 4},
                  {0, 0}, {0, 0}, {0, 0}}),
    [](const ::testing::TestParamInfo<GraphCase>& info) { return info.param.name; });

TEST(TopologyToNetGraph, ArcsMadeFarApartAreFoundToo)
{
    // Thousands of entities made between the arcs of one star: arcs and
    // nodes are then looked up by hashing instead of by table.
    TopologyPtr star = build({kStar[0], kStar[1]});
    TopologyPtr between = build(std::vector<Road>(3000, road({{5, 5}, {6, 6}, {7, 5}})));
    addRoad(*star, kStar[2], 2);
    addRoad(*star, kStar[3], 3);
    for (bool names : {false, true}) {
        for (TopoArc* arc : star->getTopoArcs())
            arc->setNameID(arc->getID());
        ConverterPtr converter(TopologyToNetGraph::create());
        converter->setTopology(star.get());
        converter->setDualGraph(true);
        converter->setUseNameID(names);
        ASSERT_TRUE(converter->buildNetGraph());
        NetworkVectorT<double> degree;
        ASSERT_TRUE(converter->getNetGraph()->getCentralizationDegree(degree, NetGraph::kNeiModeAll));
        EXPECT_EQ(values(degree), std::vector<double>(4, 3.0)) << names;
    }
}

TEST(TopologyToNetGraph, RefusesWhatItCannotBuild)
{
    TopologyPtr topology = build(kStar);
    TopologyPtr empty = build({});
    TopologyPtr unnamed = build({road({{0, 0}, {1, 0}})});
    struct Case {
        const char* name;
        Topology* topology;
        bool dual;
        bool names;
    };
    const Case cases[] = {
        {"primal with neither topology nor arcs", nullptr, false, false},
        {"primal over an empty topology", empty.get(), false, false},
        {"neither topology nor arcs", nullptr, true, false},
        {"empty topology", empty.get(), true, false},
        {"no name over names", unnamed.get(), true, true},
    };
    for (const Case& c : cases) {
        ConverterPtr converter(TopologyToNetGraph::create());
        converter->setTopology(c.topology);
        converter->setDualGraph(c.dual);
        converter->setUseNameID(c.names);
        EXPECT_FALSE(converter->buildNetGraph()) << c.name;
        EXPECT_EQ(converter->getNetGraph(), nullptr) << c.name;
    }
}

TEST(TopologyToNetGraph, ResetDropsGraphArcsAndFlags)
{
    TopologyPtr topology = build(kStar);
    ConverterPtr converter(TopologyToNetGraph::create());
    converter->addTopoArc(topology->getTopoArcs());
    converter->setDualGraph(true);
    ASSERT_TRUE(converter->buildNetGraph());
    converter->reset();
    EXPECT_EQ(converter->getNetGraph(), nullptr);
    EXPECT_TRUE(converter->getTopoArcs().empty());
    converter->setTopology(topology.get());
    ASSERT_TRUE(converter->buildNetGraph());
    EXPECT_EQ(converter->getNetGraph()->getNodeCount(), 5u) << "the dual flag is off again: the star's nodes";
}

TEST(NetGraph, UnknownNeighbourModeGivesFalse)
{
    TopologyPtr topology = build(kStar);
    ConverterPtr converter(TopologyToNetGraph::create());
    converter->setTopology(topology.get());
    converter->setDualGraph(true);
    ASSERT_TRUE(converter->buildNetGraph());
    NetworkVectorT<double> out(2, 5.0);
    for (int mode : {0, 4}) {
        EXPECT_FALSE(converter->getNetGraph()->getCentralizationDegree(out, mode)) << mode;
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(converter->getNetGraph()->getCentralizationCloseness(out, mode)) << mode;
    }
    for (int mode : {NetGraph::kNeiModeOut, NetGraph::kNeiModeIn}) {
        EXPECT_TRUE(converter->getNetGraph()->getCentralizationDegree(out, mode));
        EXPECT_EQ(values(out), std::vector<double>(4, 3.0));
    }
}

} // namespace
} // namespace Network
} // namespace Vel
