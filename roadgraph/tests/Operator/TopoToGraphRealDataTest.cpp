// The Liechtenstein roads (a window of them under the sanitizers) through
// the topology builder into graphs: the primal graph has a node for every
// node and an arc for every arc of the topology as its layers are exported,
// and the graph over name ids a node for every road name. The operator
// exports each graph with its topology: the primal one as shapefiles, the
// dual and the name-id graphs into a GeoPackage, every layer opening in
// ogrinfo with the counts of its graph and topology.

#include <RoadGraphOps/Operator/TopoToGraphProcess.h>

#include "RefineOpsTestSupport.h"
#include "support/RoadGraphTestTopology.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Network/NetGraph.h>
#include <Network/NetNode.h>
#include <OverlayOps/TopologyStoreCore.h>
#include <RoadGraphOps/GraphStore/NetGraphStoreCore.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>
#include <set>
#include <string>

namespace Vel {
namespace RoadGraphOps {
namespace {

struct GraphRealRelease {
    void operator()(TopoToGraphProcess* p) const { TopoToGraphProcess::destroy(p); }
};

class TopoToGraphRealData : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    TopoToGraphRealData() : RefineOpsFolderTest("vel-topotograph-real") {}

    // The feature count ogrinfo gives for the one layer of a shapefile.
    static long graphRealCount(const std::string& shapefile)
    {
        const std::string out =
            RefineOpsTestSupport::commandOutput("ogrinfo -so -al '" + shapefile + "' 2>&1 | grep 'Feature Count'");
        const std::size_t colon = out.find(':');
        return colon == std::string::npos ? -1 : std::strtol(out.c_str() + colon + 1, nullptr, 10);
    }

    // The feature count ogrinfo gives for a layer of a file or folder.
    static long graphRealLayerCount(const std::string& path, const std::string& layer)
    {
        const std::string out = RefineOpsTestSupport::commandOutput("ogrinfo -ro -so '" + path + "' '" + layer +
                                                                    "' 2>&1 | grep 'Feature Count'");
        const std::size_t colon = out.find(':');
        return colon == std::string::npos ? -1 : std::strtol(out.c_str() + colon + 1, nullptr, 10);
    }

    // Exports the operator's graph under the store settings given; expects
    // the four layers of the graph and the topology's nodes and arcs.
    void graphRealExport(TopoToGraphProcess& process, StoreCore::DatastoreType type, const std::string& connection,
                         const char* layer, long nodes, long arcs, long topologyNodes, long topologyArcs)
    {
        process.setDatastoreType(type);
        process.setConnectionString(connection.c_str());
        process.setLayerName(layer);
        process.setEncoding(StoreCore::Encoding_UTF8);
        ASSERT_TRUE(process.exportGraph()) << StoreCore::LastError::text();
        const std::string name = layer;
        const bool files = type == StoreCore::DatastoreType_SHP;
        const std::string folder = connection.substr(0, connection.find_last_of('/'));
        const auto where = [&](const std::string& suffix) { return files ? folder + "/" + name + suffix + ".shp" : connection; };
        const std::pair<std::string, long> expected[] = {{"_net_node_vel", nodes},
                                                         {"_net_arc_vel", arcs},
                                                         {"_node_vel", topologyNodes},
                                                         {"_arc_vel", topologyArcs}};
        for (const auto& e : expected)
            EXPECT_EQ(graphRealLayerCount(where(e.first), name + e.first), e.second) << name + e.first;
    }
};

TEST_F(TopoToGraphRealData, RoadGraphsMatchTheirTopology)
{
    if (!copySharedLayer("liechtenstein", "roads", RefineOpsTestSupport::liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein roads are missing";
    StoreCore::DataStore* roads = openShapefile(m_data + "/roads.shp");
    ASSERT_NE(roads, nullptr);

    std::unique_ptr<TopoToGraphProcess, GraphRealRelease> process(TopoToGraphProcess::create());
    process->addSourceLayer(roads);
    process->addNameFields("name");
    ASSERT_TRUE(process->buildTopology());
    Algorithm::Topology* topology = process->getTopology();
    ASSERT_NE(topology, nullptr);
    ASSERT_TRUE(process->topoToGraphProcess());
    const Network::NetGraph& primal = *process->getNetGraph();

    ASSERT_TRUE(OverlayOps::TopologyStoreCore::topologyExport(topology, (m_data + "/topo.shp").c_str(), false, false,
                                                                nullptr))
        << OverlayOps::TopologyStoreCore::lastError();
    const long nodes = graphRealCount(m_data + "/topo_node_vel.shp");
    const long arcs = graphRealCount(m_data + "/topo_arc_vel.shp");
    ASSERT_GT(arcs, 100);
    EXPECT_EQ(static_cast<long>(primal.getNodeCount()), nodes);
    EXPECT_EQ(static_cast<long>(primal.getArcCount()), arcs);
    std::size_t degrees = 0;
    for (const Network::NetNode* node : primal.getNodes())
        degrees += node->getDegree();
    EXPECT_EQ(degrees, 2 * primal.getArcCount());
    std::filesystem::create_directory(m_data + "/graph");
    graphRealExport(*process, StoreCore::DatastoreType_SHP, m_data + "/graph/roads.shp", "roads", nodes, arcs, nodes,
                    arcs);
    RecordProperty("primalNodes", static_cast<int>(primal.getNodeCount()));
    RecordProperty("primalArcs", static_cast<int>(primal.getArcCount()));

    // The dual graph over arcs: a node per topology arc.
    process->setDualGraph(true);
    ASSERT_TRUE(process->topoToGraphProcess());
    const Network::NetGraph& dual = *process->getNetGraph();
    EXPECT_EQ(static_cast<long>(dual.getNodeCount()), arcs);
    const std::string gpkg = m_data + "/graph.gpkg";
    graphRealExport(*process, StoreCore::DatastoreType_Sqlite, gpkg, "dual", static_cast<long>(dual.getNodeCount()),
                    static_cast<long>(dual.getArcCount()), nodes, arcs);
    RecordProperty("dualNodes", static_cast<int>(dual.getNodeCount()));
    RecordProperty("dualArcs", static_cast<int>(dual.getArcCount()));

    // Name ids: one a distinct name, one more for the roads without one.
    std::set<int> names;
    for (const Algorithm::TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            names.insert(arc->getNameID());
    process->setDualGraph(true);
    process->setUseNameID(true);
    ASSERT_TRUE(process->topoToGraphProcess());
    const std::string distinct = RefineOpsTestSupport::commandOutput(
        "ogrinfo -q -dialect SQLite -sql \"SELECT COUNT(DISTINCT COALESCE(name, '')) AS n FROM roads\" '" + m_data +
        "/roads.shp' 2>&1 | grep 'n (Integer) ='");
    const std::size_t equals = distinct.find('=');
    ASSERT_NE(equals, std::string::npos) << distinct;
    EXPECT_EQ(static_cast<long>(process->getNetGraph()->getNodeCount()),
              std::strtol(distinct.c_str() + equals + 1, nullptr, 10));
    EXPECT_EQ(process->getNetGraph()->getNodeCount(), names.size() - (names.count(-1) != 0 ? 1 : 0));
    RecordProperty("nameNodes", static_cast<int>(process->getNetGraph()->getNodeCount()));
    graphRealExport(*process, StoreCore::DatastoreType_Sqlite, gpkg, "names",
                    static_cast<long>(process->getNetGraph()->getNodeCount()),
                    static_cast<long>(process->getNetGraph()->getArcCount()), nodes, arcs);

    // The name-id graph read back from the GeoPackage: its nodes and arcs,
    // and every node holding the topology arcs of its name besides its own.
    NetGraphStoreCore store;
    store.setDatastoreType(StoreCore::DatastoreType_Sqlite);
    store.setConnectionString(gpkg.c_str());
    store.setLayerName("names");
    store.setUpdateAccess(false);
    Network::NetGraph back;
    RoadGraphTest::TopologyPtr read(Algorithm::Topology::createTopology());
    store.setNetGraph(&back);
    store.setTopology(read.get());
    ASSERT_TRUE(store.importNetGraph()) << StoreCore::LastError::text();
    EXPECT_TRUE(store.reset());
    EXPECT_EQ(back.getNodeCount(), process->getNetGraph()->getNodeCount());
    EXPECT_EQ(back.getArcCount(), process->getNetGraph()->getArcCount());
    std::size_t references = 0;
    for (std::size_t i = 0; i < back.getNodeCount(); ++i) {
        const std::size_t own = process->getNetGraph()->getNode(i)->getAdjacentArcs().size();
        ASSERT_GT(back.getNode(i)->getAdjacentArcs().size(), own) << "name " << back.getNode(i)->getID();
        references += back.getNode(i)->getAdjacentArcs().size() - own;
    }
    // Each named arc once per name it carries; the unnamed ones none.
    std::size_t named = 0;
    for (const Algorithm::TopoArc* arc : read->getTopoArcs())
        if (arc != nullptr && arc->getNameID() != -1)
            named += 1 + arc->getSharedNameIDs().size() / 2;
    EXPECT_EQ(references, named);
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
