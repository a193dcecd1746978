// The rows of the graph layers: where they live, id lists as text and BLOB,
// graphs written as rows and rebuilt from them, and rows that cannot be
// rebuilt.

#include <RoadGraphOps/GraphStore/NetGraphLayout.h>

#include "support/RoadGraphTestTopology.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Network/NetArc.h>
#include <Network/NetGraph.h>
#include <Network/NetNode.h>
#include <Network/TopologyToNetGraph.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RoadGraphOps {
namespace {

using Algorithm::Topology;
using Network::NetArc;
using Network::NetGraph;
using Network::NetNode;
using Network::TopologyToNetGraph;

// Tests how a network graph is stored as node and arc rows and read back. Small lists check the
// text and BLOB forms of ids first, with good and with damaged input. Larger tests build a graph
// from the four roads of layoutRoads, or by hand, pass it through graphRows and rebuildGraph and
// compare the result with layoutExpectSameGraph. The last test damages sound rows one fault at a
// time and expects a message that names the place and a graph that stays empty.
typedef RoadGraphTest::TopologyPtr LayoutTopologyPtr;

// A path A-B-C, a closed arc at C and a spur B-D; arcs named 1, 1, 2, none.
LayoutTopologyPtr layoutRoads()
{
    // Each entry holds the points and then the name id, -1 for none. The tests count on this
    // order: A, B, C, D are nodes 0 to 3, and the arcs are 0 for A-B, 1 for B-C, 2 for the closed
    // one and 3 for the spur.
    return RoadGraphTest::topologyOf({{{{0, 0}, {1, 0}}, 1},
                                      {{{1, 0}, {2, 0}}, 1},
                                      {{{2, 0}, {3, 0}, {3, 1}, {2, 0}}, 2},
                                      {{{1, 0}, {1, -1}}, -1}});
}

TEST(NetGraphLayout, LayerLocations)
{
    struct Case {
        const char* connection;
        StoreCore::DatastoreType type;
        const char* node;
        const char* arc;
    };
    // Shapefile types get one file per layer beside the given file, named after the layer with a
    // suffix and joined with a forward slash. The other types keep the connection unchanged for
    // both layers. The last two rows expect an empty location: "roads.shp" has no directory, and
    // the dot in "maps.d/roads" belongs to the directory, so the file has no extension.
    const Case cases[] = {
        {"maps/roads.shp", StoreCore::DatastoreType_SHP, "maps/roads_net_node_vel.shp", "maps/roads_net_arc_vel.shp"},
        {"maps\\roads.shp", StoreCore::DatastoreType_SHP, "maps/roads_net_node_vel.shp", "maps/roads_net_arc_vel.shp"},
        // The last separator of either kind, the last dot of the file name.
        {"a.b\\maps/roads.v1.shp", StoreCore::DatastoreType_SHP_OGR, "a.b\\maps/roads_net_node_vel.shp",
         "a.b\\maps/roads_net_arc_vel.shp"},
        {"/data/out.gpkg", StoreCore::DatastoreType_Sqlite, "/data/out.gpkg", "/data/out.gpkg"},
        {"/data/out.gpkg", StoreCore::DatastoreType_Unknown, "/data/out.gpkg", "/data/out.gpkg"},
        {"/data/out.gpkg", static_cast<StoreCore::DatastoreType>(51), "/data/out.gpkg", "/data/out.gpkg"},
        {"roads.shp", StoreCore::DatastoreType_SHP, "", ""},
        {"maps.d/roads", StoreCore::DatastoreType_SHP, "", ""},
    };
    for (const Case& c : cases) {
        // The layer name is always "roads", so "roads.v1.shp" shows that the new name comes from
        // the layer and not from the file.
        EXPECT_EQ(NetGraphLayout::layerLocation(c.connection, "roads", NetGraphLayout::kNodeSuffix, c.type), c.node)
            << c.connection;
        EXPECT_EQ(NetGraphLayout::layerLocation(c.connection, "roads", NetGraphLayout::kArcSuffix, c.type), c.arc)
            << c.connection;
    }
}

TEST(NetGraphLayout, IdListsAsTextAndBlob)
{
    struct Case {
        std::vector<std::int32_t> ids;
        const char* text;
        std::vector<unsigned char> blob;
    };
    // The BLOB starts with a count of four bytes, lowest first, followed by the text and a closing
    // zero. The count includes that zero: "3,7,12" has six characters, so it says 7. An empty list
    // has no bytes at all, not even a count.
    const Case cases[] = {
        {{3, 7, 12}, "3,7,12", {7, 0, 0, 0, '3', ',', '7', ',', '1', '2', 0}},
        {{}, "", {}},
        {{-1}, "-1", {3, 0, 0, 0, '-', '1', 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetGraphLayout::joinIds(c.ids), c.text);
        EXPECT_EQ(NetGraphLayout::idBlob(c.ids), c.blob) << c.text;
        // The 99 must be gone afterwards, which shows that reading replaces the old content. For
        // the empty list this is the only visible effect.
        std::vector<std::int32_t> back{99};
        std::string why;
        EXPECT_TRUE(NetGraphLayout::readIdText(c.text, back, why)) << why;
        EXPECT_EQ(back, c.ids) << c.text;
        back = {99};
        EXPECT_TRUE(NetGraphLayout::readIdBlob(c.blob, back, why)) << why;
        EXPECT_EQ(back, c.ids) << c.text;
    }
    std::vector<std::int32_t> ids;
    std::string why;
    // Empty items between or after commas are skipped and are no error.
    EXPECT_TRUE(NetGraphLayout::readIdText("4,,5,", ids, why));
    EXPECT_EQ(ids, std::vector<std::int32_t>({4, 5}));
}

TEST(NetGraphLayout, DamagedIdListsFail)
{
    // A row with a text goes to the text reader; a null text sends its bytes to the BLOB reader.
    struct Case {
        const char* name;
        std::vector<unsigned char> blob;
        const char* text;
    };
    // In the first two rows the right count would be 4, three characters and the zero, but they
    // say 9 and 2. In the third the count fits the bytes, yet the last one is not zero. 4294967296
    // is 2^32, one more than 32 bits can hold.
    const Case cases[] = {
        {"count beyond the bytes", {9, 0, 0, 0, '3', ',', '7', 0}, nullptr},
        {"count short of the bytes", {2, 0, 0, 0, '3', ',', '7', 0}, nullptr},
        {"no closing zero", {3, 0, 0, 0, '3', ',', '7'}, nullptr},
        {"shorter than a count", {1, 0, 0}, nullptr},
        {"a zero inside the text", {4, 0, 0, 0, '3', 0, '7', 0}, nullptr},
        {"not a number", {}, "3,x,7"},
        {"a number with a tail", {}, "3,7q"},
        {"beyond 32 bits", {}, "3,4294967296"},
        {"a lone sign", {}, "3,-"},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> ids;
        std::string why;
        if (c.text != nullptr)
            EXPECT_FALSE(NetGraphLayout::readIdText(c.text, ids, why)) << c.name;
        else
            EXPECT_FALSE(NetGraphLayout::readIdBlob(c.blob, ids, why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        // In "3,x,7" the 3 is readable before the bad item, yet it must not remain in the list.
        EXPECT_TRUE(ids.empty()) << c.name;
    }
}

// Ids come in the order of the graph, so comparing two such lists checks the order of the nodes as
// well.
std::vector<std::uint64_t> layoutNodeIds(const NetGraph& graph)
{
    std::vector<std::uint64_t> ids;
    for (const NetNode* node : graph.getNodes())
        ids.push_back(node->getID());
    return ids;
}

// Everything a rebuilt graph must keep: ids, weights, ends and lists. Arcs
// of a free graph are stored by their position, which becomes their id.
void layoutExpectSameGraph(const NetGraph& a, const NetGraph& b, const std::string& name, bool arcIdsArePositions)
{
    // The size checks use ASSERT because the loops below index both graphs with the same numbers.
    // A failure leaves this helper, while the calling test goes on.
    ASSERT_EQ(a.getNodeCount(), b.getNodeCount()) << name;
    ASSERT_EQ(a.getArcCount(), b.getArcCount()) << name;
    EXPECT_EQ(layoutNodeIds(a), layoutNodeIds(b)) << name;
    // The two graphs have different node objects, so pointers are turned into positions before
    // they are compared. A node that is not in the graph gives the node count, which no real
    // position can equal.
    const auto positionOf = [](const NetGraph& g, const NetNode* n) {
        for (std::size_t i = 0; i < g.getNodeCount(); ++i)
            if (g.getNode(i) == n)
                return i;
        return g.getNodeCount();
    };
    for (std::size_t i = 0; i < a.getNodeCount(); ++i) {
        // Weights are compared exactly, without a tolerance, so a rounded value in the rows would
        // fail.
        EXPECT_EQ(a.getNode(i)->getWeight(), b.getNode(i)->getWeight()) << name << " node " << i;
        EXPECT_EQ(a.getNode(i)->getInDegree(), b.getNode(i)->getInDegree()) << name << " node " << i;
        EXPECT_EQ(a.getNode(i)->getOutDegree(), b.getNode(i)->getOutDegree()) << name << " node " << i;
        ASSERT_EQ(a.getNode(i)->getAdjacentNodes().size(), b.getNode(i)->getAdjacentNodes().size()) << name;
        for (std::size_t k = 0; k < a.getNode(i)->getAdjacentNodes().size(); ++k)
            EXPECT_EQ(positionOf(a, a.getNode(i)->getAdjacentNodes()[k]),
                      positionOf(b, b.getNode(i)->getAdjacentNodes()[k]))
                << name << " node " << i;
    }
    for (std::size_t i = 0; i < a.getArcCount(); ++i) {
        const NetArc* x = a.getArcs()[i];
        const NetArc* y = b.getArcs()[i];
        // For a free graph the id in a does not matter: the arc at position 2 of b must have id 2.
        EXPECT_EQ(arcIdsArePositions ? i : x->getID(), y->getID()) << name << " arc " << i;
        EXPECT_EQ(x->getWeight(), y->getWeight()) << name << " arc " << i;
        EXPECT_EQ(positionOf(a, x->getStartNode()), positionOf(b, y->getStartNode())) << name << " arc " << i;
        EXPECT_EQ(positionOf(a, x->getEndNode()), positionOf(b, y->getEndNode())) << name << " arc " << i;
    }
}

// Sets the ends on the arc but does not enter it in a graph. The tests do that with addArc, which
// also brings in end nodes the graph does not have yet.
NetArc* layoutArc(NetNode* start, NetNode* end, std::uint64_t id, double weight)
{
    NetArc* arc = NetArc::create();
    arc->setID(id);
    arc->setWeight(weight);
    arc->setStartNode(start);
    arc->setEndNode(end);
    return arc;
}

TEST(NetGraphLayout, GraphsRoundTripThroughRows)
{
    LayoutTopologyPtr topology = layoutRoads();
    struct Case {
        const char* name;
        bool dual;
        bool names;
        std::int32_t kind;
    };
    // The expected kind follows from the two switches: 0 for the graph of the roads themselves, 1
    // if arcs become nodes, 2 if names do.
    const Case cases[] = {
        {"primal", false, false, 0},
        {"dual over arcs", true, false, 1},
        {"dual over names", true, true, 2},
    };
    for (const Case& c : cases) {
        TopologyToNetGraph converter;
        converter.setTopology(topology.get());
        converter.setDualGraph(c.dual);
        converter.setUseNameID(c.names);
        ASSERT_TRUE(converter.buildNetGraph()) << c.name;
        NetGraph& graph = *converter.getNetGraph();
        // Weights with fractions, which integer columns would lose.
        for (std::size_t i = 0; i < graph.getNodeCount(); ++i)
            graph.getNode(i)->setWeight(0.25 + static_cast<double>(i));
        // A third has no exact decimal or binary form, so the weight survives only if the rows
        // keep the full double.
        for (std::size_t i = 0; i < graph.getArcCount(); ++i)
            graph.getArcs()[i]->setWeight(1.0 / 3.0 + static_cast<double>(i));
        std::vector<NetGraphNodeRow> nodes;
        std::vector<NetGraphArcRow> arcs;
        std::string why;
        ASSERT_TRUE(NetGraphLayout::graphRows(graph, topology.get(), nodes, arcs, why)) << c.name << why;
        for (const NetGraphNodeRow& row : nodes)
            EXPECT_EQ(row.kind, c.kind) << c.name;
        // A new graph for each case, since rebuildGraph refuses one that already has content.
        NetGraph back;
        ASSERT_TRUE(NetGraphLayout::rebuildGraph(nodes, arcs, topology.get(), back, why)) << c.name << why;
        // Of the three kinds, only the graph over names has its arcs stored by position.
        layoutExpectSameGraph(graph, back, c.name, c.kind == 2);
    }

    // The primal graph writes the topology's node positions in its order.
    TopologyToNetGraph converter;
    converter.setTopology(topology.get());
    ASSERT_TRUE(converter.buildNetGraph());
    std::vector<NetGraphNodeRow> nodes;
    std::vector<NetGraphArcRow> arcs;
    std::string why;
    ASSERT_TRUE(NetGraphLayout::graphRows(*converter.getNetGraph(), topology.get(), nodes, arcs, why));
    // The closed arc adds no node of its own and the spur adds D, which makes four.
    ASSERT_EQ(nodes.size(), 4u);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i].id, static_cast<std::int32_t>(i));
    // B: in from A-B, out to C and D.
    EXPECT_EQ(nodes[1].adjacentNodes, std::vector<std::int32_t>({0, 2, 3}));
    EXPECT_EQ(nodes[1].inArcs, std::vector<std::int32_t>({0}));
    EXPECT_EQ(nodes[1].outArcs, std::vector<std::int32_t>({1, 3}));
    // C touches arc 1, coming from B, and the closed arc 2. That arc both starts and ends at C but
    // is listed once.
    EXPECT_EQ(NetGraphLayout::joinIds(nodes[2].adjacentArcs), "1,2");
}

TEST(NetGraphLayout, NodesOutsideTheTopologyAndIsolatedNodes)
{
    LayoutTopologyPtr topology = layoutRoads();
    TopologyToNetGraph converter;
    converter.setTopology(topology.get());
    ASSERT_TRUE(converter.buildNetGraph());
    NetGraph& graph = *converter.getNetGraph();
    // An arc from a node the topology does not have, and a node of no arc.
    NetNode* stranger = NetNode::create();
    // The id 0 must not turn the stranger into the first node of the topology; its row entry is
    // expected to be -1.
    stranger->setID(0);
    // The new arc takes the id of an arc the topology knows, so its start node is the one thing
    // that does not fit.
    ASSERT_TRUE(graph.addArc(layoutArc(stranger, graph.getNode(0), graph.getArcs()[0]->getID(), 1.0)));
    std::vector<NetGraphNodeRow> nodes;
    std::vector<NetGraphArcRow> arcs;
    std::string why;
    ASSERT_TRUE(NetGraphLayout::graphRows(graph, topology.get(), nodes, arcs, why)) << why;
    EXPECT_EQ(arcs.back().startNode, -1);
    EXPECT_EQ(arcs.back().endNode, 0);
    NetGraph back;
    // Such a graph can be written but not read back, because no node row answers to -1. That back
    // stays empty matters further down, where it is filled with the free graph.
    EXPECT_FALSE(NetGraphLayout::rebuildGraph(nodes, arcs, topology.get(), back, why));
    EXPECT_EQ(back.getNodeCount(), 0u);

    // A free graph with an isolated node keeps it.
    NetGraph free;
    NetNode* a = NetNode::create();
    NetNode* b = NetNode::create();
    NetNode* lone = NetNode::create();
    a->setID(5);
    // Stored unsigned, this is 2^64 - 3. The comparison at the end looks at the full 64 bits, so
    // the sign has to survive the way through the rows.
    b->setID(static_cast<std::uint64_t>(-3));
    lone->setID(11);
    lone->setWeight(2.5);
    ASSERT_TRUE(free.addArc(layoutArc(a, b, 0, 0.75)));
    ASSERT_TRUE(free.addNode(lone));
    // The vectors still hold the rows of the first graph. The checks on nodes[2] pass only if
    // graphRows replaces them, as that row was C with two arcs before.
    ASSERT_TRUE(NetGraphLayout::graphRows(free, nullptr, nodes, arcs, why)) << why;
    EXPECT_EQ(NetGraphLayout::joinIds(nodes[2].adjacentArcs), "");
    EXPECT_EQ(NetGraphLayout::idBlob(nodes[2].adjacentArcs).size(), 0u);
    // Neighbours are written by the id of the node, here 5 for a, and not by its position 0.
    EXPECT_EQ(nodes[1].adjacentNodes, std::vector<std::int32_t>({5}));
    ASSERT_TRUE(NetGraphLayout::rebuildGraph(nodes, arcs, nullptr, back, why)) << why;
    layoutExpectSameGraph(free, back, "free graph", true);
}

TEST(NetGraphLayout, RowsThatCannotBeRebuiltLeaveTheGraphEmpty)
{
    // A free graph of three nodes: 0 -> 1 -> 2.
    std::vector<NetGraphNodeRow> nodes(3);
    for (std::int32_t i = 0; i < 3; ++i)
        nodes[static_cast<std::size_t>(i)].id = i;
    // The lists of the nodes and the ends of the arcs say the same thing twice: arc 0 leaves node
    // 0 and enters node 1, arc 1 leaves node 1 and enters node 2. The cases below break this
    // agreement or the ids behind it.
    nodes[0].outArcs = {0};
    nodes[1].inArcs = {0};
    nodes[1].outArcs = {1};
    nodes[2].inArcs = {1};
    std::vector<NetGraphArcRow> arcs(2);
    arcs[0] = NetGraphArcRow{0, 0, 1, 1.0, 2};
    arcs[1] = NetGraphArcRow{1, 1, 2, 1.0, 2};
    LayoutTopologyPtr topology = layoutRoads();

    // damage changes the copied rows, and names is the text that must appear in the error message.
    struct Case {
        const char* name;
        std::function<void(std::vector<NetGraphNodeRow>&, std::vector<NetGraphArcRow>&)> damage;
        const Topology* topology;
        const char* names;
    };
    // The message should point to the row where the fault shows. For a repeated id that is the
    // second one, row 2, and not row 0. With all nodes gone, only the layer is asked for and no
    // row.
    const Case cases[] = {
        {"end node of no row", [](auto&, auto& a) { a[1].endNode = 7; }, nullptr, "arc layer (_net_arc_vel), row 1"},
        {"list arc of no row", [](auto& n, auto&) { n[2].inArcs = {4}; }, nullptr, "node layer (_net_node_vel), row 2"},
        {"adjacent node of no row", [](auto& n, auto&) { n[0].adjacentNodes = {9}; }, nullptr,
         "node layer (_net_node_vel), row 0"},
        {"node id twice", [](auto& n, auto&) { n[2].id = 0; }, nullptr, "node layer (_net_node_vel), row 2"},
        {"arcs without their nodes", [](auto& n, auto&) { n.clear(); }, nullptr, "arc layer"},
        {"primal position past the topology",
         [](auto& n, auto&) {
             for (auto& row : n)
                 row.kind = 0;
             // Rows of kind 0 refer to node positions in the topology, which has four nodes, so 40
             // has no counterpart there.
             n[2].id = 40;
             n[1].outArcs.clear();
         },
         topology.get(), "node layer (_net_node_vel), row 2"},
        {"primal rows without a topology",
         [](auto& n, auto&) {
             // Without a topology no position can be looked up, so the very first row already
             // fails.
             for (auto& row : n)
                 row.kind = 0;
         },
         nullptr, "node layer (_net_node_vel), row 0"},
    };
    for (const Case& c : cases) {
        // Every case starts from fresh copies, so the damage of one does not reach the next.
        std::vector<NetGraphNodeRow> n = nodes;
        std::vector<NetGraphArcRow> a = arcs;
        c.damage(n, a);
        NetGraph graph;
        std::string why;
        EXPECT_FALSE(NetGraphLayout::rebuildGraph(n, a, c.topology, graph, why)) << c.name;
        EXPECT_NE(why.find(c.names), std::string::npos) << c.name << ": " << why;
        // A failure must not leave a half-built graph behind, even if some rows were good.
        EXPECT_EQ(graph.getNodeCount(), 0u) << c.name;
        EXPECT_EQ(graph.getArcCount(), 0u) << c.name;
    }
    NetGraph graph;
    std::string why;
    // The undamaged rows do rebuild, which shows that the failures above come from the damage. The
    // second call gets the same rows but a graph that is now filled, and must refuse it.
    ASSERT_TRUE(NetGraphLayout::rebuildGraph(nodes, arcs, nullptr, graph, why)) << why;
    EXPECT_FALSE(NetGraphLayout::rebuildGraph(nodes, arcs, nullptr, graph, why)) << "not an empty graph";
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
