// Line layers through the topology builder into network graphs, and the
// operator's settings across reset.

#include <RoadGraphOps/Operator/TopoToGraphProcess.h>

#include "RefineOpsTestSupport.h"

#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Network/NetGraph.h>
#include <Network/NetNode.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RoadGraphOps {
namespace {

struct GraphProcessRelease {
    void operator()(TopoToGraphProcess* p) const { TopoToGraphProcess::destroy(p); }
};
typedef std::unique_ptr<TopoToGraphProcess, GraphProcessRelease> GraphProcessPtr;

class TopoToGraphProcessTest : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    TopoToGraphProcessTest() : RefineOpsFolderTest("vel-topotograph") {}
};

TEST_F(TopoToGraphProcessTest, NoSourceLayerBuildsNothing)
{
    GraphProcessPtr process(TopoToGraphProcess::create());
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
    EXPECT_EQ(process->getNetGraph()->getNodeCount(), 2u);
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
