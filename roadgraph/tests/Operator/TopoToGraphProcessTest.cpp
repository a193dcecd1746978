// Line layers through the topology builder into network graphs, and the
// operator's settings across reset.

#include <RoadGraphOps/Operator/TopoToGraphProcess.h>

#include "RefineOpsTestSupport.h"
#include "support/RoadGraphTestTopology.h"

#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Network/NetGraph.h>
#include <Network/NetNode.h>
#include <RoadGraphOps/GraphStore/NetGraphStoreCore.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RoadGraphOps {
namespace {

// Drives the operator that turns line layers into a network graph, checking results, settings and
// export. The steps depend on each other: source layers are added, buildTopology makes the
// topology, topoToGraphProcess converts it under the current flags, and exportGraph writes the
// last conversion. Called too early, a step returns false. reset drops the layers and the graph
// but keeps the settings, so the layers must be added again. The deleter hands each operator back
// to TopoToGraphProcess::destroy.
struct GraphProcessRelease {
    void operator()(TopoToGraphProcess* p) const { TopoToGraphProcess::destroy(p); }
};
// Ties the operator to its scope, so it is also destroyed when a failed ASSERT leaves the test
// early.
typedef std::unique_ptr<TopoToGraphProcess, GraphProcessRelease> GraphProcessPtr;

class TopoToGraphProcessTest : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    TopoToGraphProcessTest() : RefineOpsFolderTest("vel-topotograph") {}
};

TEST_F(TopoToGraphProcessTest, NoSourceLayerBuildsNothing)
{
    GraphProcessPtr process(TopoToGraphProcess::create());
    // A new operator starts with style 7; the change to 3 at the end shows that the value can be
    // set even after failed builds.
    EXPECT_EQ(process->getLinkArcStyle(), 7);
    EXPECT_FALSE(process->buildTopology());
    EXPECT_EQ(process->getTopology(), nullptr);
    EXPECT_FALSE(process->topoToGraphProcess());
    EXPECT_EQ(process->getNetGraph(), nullptr);
    process->setLinkArcStyle(3);
    EXPECT_EQ(process->getLinkArcStyle(), 3);
}

TEST_F(TopoToGraphProcessTest, LinesBecomePrimalOrDualGraphs)
{
    // A T of three lines, the stem crossing nothing: four nodes, three arcs.
    StoreCore::DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 1 0)", "LINESTRING (1 0, 2 0)", "LINESTRING (1 0, 1 1)"});
    ASSERT_NE(roads, nullptr);
    // For the dual graph the junction (1,0) joins three arcs, which gives 3 * 2 / 2 = 3 pairs and
    // so three graph arcs. The other ends touch one arc each and add none.
    struct Case {
        const char* name;
        bool dual;
        std::size_t nodes;
        std::size_t arcs;
    };
    // The dual graph links each two of the three arcs at the junction.
    const Case cases[] = {{"default (primal)", false, 4, 3}, {"dual", true, 3, 3}};
    for (const Case& c : cases) {
        GraphProcessPtr process(TopoToGraphProcess::create());
        // The layer is shared by both rounds although each round destroys its operator, so the
        // operator only borrows it and the caller's layer must outlive it.
        process->addSourceLayer(roads);
        if (c.dual)
            process->setDualGraph(true);
        ASSERT_TRUE(process->buildTopology()) << c.name;
        Algorithm::Topology* topology = process->getTopology();
        ASSERT_NE(topology, nullptr) << c.name;
        ASSERT_TRUE(process->topoToGraphProcess()) << c.name;
        const Network::NetGraph* graph = process->getNetGraph();
        ASSERT_NE(graph, nullptr) << c.name;
        EXPECT_EQ(graph->getNodeCount(), c.nodes) << c.name;
        EXPECT_EQ(graph->getArcCount(), c.arcs) << c.name;
        // Only in the primal graph does a node stand for a topology node. The ids must match the
        // node serials in order as well as in value, since the vectors are compared element by
        // element; null slots are left out first.
        if (!c.dual) {
            std::vector<std::uint64_t> serials;
            for (const Algorithm::TopoNode* node : topology->getTopoNodes())
                if (node != nullptr)
                    serials.push_back(node->getSerial());
            std::vector<std::uint64_t> ids;
            for (const Network::NetNode* node : graph->getNodes())
                ids.push_back(node->getID());
            EXPECT_EQ(ids, serials);
        }
    }
}

TEST_F(TopoToGraphProcessTest, ResetKeepsSettingsAndForgetsLayers)
{
    StoreCore::DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 1 0)", "LINESTRING (1 0, 2 0)"});
    ASSERT_NE(roads, nullptr);
    GraphProcessPtr process(TopoToGraphProcess::create());
    process->setLinkArcStyle(5);
    process->setConnectionString("maps/roads.shp");
    // A null name is taken as empty text, and the check after reset reads it back as "" and not as
    // null.
    process->setLayerName(nullptr);
    process->setDatastoreType(StoreCore::DatastoreType_Sqlite);
    process->setDualGraph(true);
    process->addSourceLayer(roads);
    ASSERT_TRUE(process->buildTopology());
    ASSERT_TRUE(process->topoToGraphProcess());
    process->reset();
    EXPECT_EQ(process->getNetGraph(), nullptr);
    EXPECT_EQ(process->getLinkArcStyle(), 5);
    EXPECT_STREQ(process->getConnectionString(), "maps/roads.shp");
    EXPECT_STREQ(process->getLayerName(), "");
    EXPECT_EQ(process->getDatastoreType(), StoreCore::DatastoreType_Sqlite);
    EXPECT_FALSE(process->buildTopology()) << "the source layer is forgotten";
    // Added again, the layer gives the dual graph the flag still asks for.
    process->addSourceLayer(roads);
    ASSERT_TRUE(process->buildTopology());
    ASSERT_TRUE(process->topoToGraphProcess());
    // Two lines give two nodes in a dual graph, but three in a primal one: (0,0), (1,0) and (2,0).
    // The count therefore proves that the dual flag survived the reset.
    EXPECT_EQ(process->getNetGraph()->getNodeCount(), 2u);
}

// exportGraph writes the graph of the last conversion with the topology it
// came from under the operator's store settings; before a conversion, or
// after reset, there is nothing to write and the earlier layers stay.
TEST_F(TopoToGraphProcessTest, ExportGraphWritesTheLastConversion)
{
    StoreCore::DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 1 0)", "LINESTRING (1 0, 2 0)", "LINESTRING (1 0, 1 1)"});
    ASSERT_NE(roads, nullptr);
    GraphProcessPtr process(TopoToGraphProcess::create());
    const std::string connection = m_data + "/out/t.shp";
    // The export gets a fresh folder of its own, so the files found there at the end can only come
    // from it.
    std::filesystem::create_directory(m_data + "/out");
    process->setConnectionString(connection.c_str());
    process->setLayerName("t");
    process->setEncoding(StoreCore::Encoding_UTF8);
    process->addSourceLayer(roads);
    // The settings and the source layer are in place, so the missing conversion is the only reason
    // left for the refusal, and the error text names it.
    EXPECT_FALSE(process->exportGraph()) << "nothing converted yet";
    EXPECT_NE(StoreCore::LastError::text().find("no graph"), std::string::npos) << StoreCore::LastError::text();
    ASSERT_TRUE(process->buildTopology());
    ASSERT_TRUE(process->topoToGraphProcess());
    ASSERT_TRUE(process->exportGraph()) << StoreCore::LastError::text();

    // Reads the layers back through NetGraphStoreCore and not through the operator, so the check
    // does not rely on anything the operator still holds in memory.
    NetGraphStoreCore::Stores stores{};
    ASSERT_TRUE(NetGraphStoreCore::importNetGraphDataStore(connection.c_str(), "t", StoreCore::DatastoreType_SHP,
                                                           StoreCore::Encoding_UTF8, false, false, stores))
        << StoreCore::LastError::text();
    Network::NetGraph back;
    RoadGraphTest::TopologyPtr read(Algorithm::Topology::createTopology());
    // Expected and not asserted, so that the stores are released whatever the import returns. The
    // T must come back with four nodes and three arcs, and with four nodes in its topology.
    EXPECT_TRUE(NetGraphStoreCore::netGraphImport(&back, read.get(), stores)) << StoreCore::LastError::text();
    NetGraphStoreCore::releaseStores(stores, false);
    EXPECT_EQ(back.getNodeCount(), 4u);
    EXPECT_EQ(back.getArcCount(), 3u);
    EXPECT_EQ(read->getTopoNodesSize(), 4u);

    // After reset the refused export must also leave the disk alone: the node layer written
    // earlier has to be there still.
    process->reset();
    EXPECT_FALSE(process->exportGraph()) << "reset forgets the graph";
    EXPECT_TRUE(std::filesystem::exists(m_data + "/out/t_net_node_vel.shp"));
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
