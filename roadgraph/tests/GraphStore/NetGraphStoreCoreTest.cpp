// Graphs and their topology written to shapefiles and to a SQLite database
// and read back.

#include <RoadGraphOps/GraphStore/NetGraphStoreCore.h>

#include "RefineOpsTestSupport.h"
#include "support/RoadGraphTestTopology.h"

#include <RoadGraphOps/GraphStore/NetGraphLayout.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Network/NetArc.h>
#include <Network/NetGraph.h>
#include <Network/NetNode.h>
#include <Network/TopologyToNetGraph.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RoadGraphOps {
namespace {

// Builds small road graphs from hand-made topologies, writes them through NetGraphStoreCore and
// reads them back, comparing counts, ids, weights and adjacency. The low-level path fills an array
// of stores by creating or opening layers, exports or imports through it and then releases it. The
// one-call export and the object form take the connection settings instead of open stores; the
// object needs its graph and topology set before it works, and reset ends the work. ogrinfo, run
// as a separate command, confirms what reached the disk.
typedef RoadGraphTest::TopologyPtr GraphStoreTopologyPtr;

// m_data, the folder that the written paths start from, comes from the base fixture. Cases that
// run in a loop use different file names or subfolders, so one case does not find the layers of
// another.
class NetGraphStoreCoreTest : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    NetGraphStoreCoreTest() : RefineOpsFolderTest("vel-netgraphstore") {}
};

// Covers the awkward shapes with four arcs and four nodes: two arcs run in parallel between (1,0)
// and (2,0), the last arc is a loop that starts and ends at (2,0), and (9,9) stands alone. A store
// that lost parallel arcs, loops or isolated nodes would change the counts or degrees compared by
// the tests.
GraphStoreTopologyPtr graphStoreRoads()
{
    GraphStoreTopologyPtr topology = RoadGraphTest::topologyOf(
        {{{{0, 0}, {1, 0}}}, {{{1, 0}, {2, 0}}}, {{{1, 0}, {1.5, 1}, {2, 0}}}, {{{2, 0}, {3, 0}, {3, 1}, {2, 0}}}});
    // A node no arc reaches.
    topology->addTopoNodeDirectly(new Algorithm::TopoNode(Geometries::Point(9, 9), 0));
    return topology;
}

TEST_F(NetGraphStoreCoreTest, GraphAndTopologyRoundTrip)
{
    // Shapefiles keep each layer in a file of its own, so the file to inspect differs from the
    // connection; a database holds its layers in one file, so both paths are equal. The column
    // that holds a list is expected as text in a shapefile and as binary in a database.
    struct Case {
        const char* name;
        StoreCore::DatastoreType type;
        std::string connection;
        std::string nodeLayerFile;
        const char* listColumn;
    };
    const Case cases[] = {
        {"shapefiles", StoreCore::DatastoreType_SHP, m_data + "/roads.shp", m_data + "/roads_net_node_vel.shp", "VL_ADJAID: String"},
        {"database", StoreCore::DatastoreType_Sqlite, m_data + "/roads.sqlite", m_data + "/roads.sqlite", "VL_ADJAID: Binary"},
        {"geopackage", StoreCore::DatastoreType_Sqlite, m_data + "/roads.gpkg", m_data + "/roads.gpkg", "VL_ADJAID: Binary"},
    };
    for (const Case& c : cases) {
        GraphStoreTopologyPtr topology = graphStoreRoads();
        Network::TopologyToNetGraph converter;
        converter.setTopology(topology.get());
        ASSERT_TRUE(converter.buildNetGraph()) << c.name;
        // The graph is borrowed from the converter and not deleted here, so the converter has to
        // stay in scope for as long as the graph is used.
        Network::NetGraph& graph = *converter.getNetGraph();
        // Gives every arc its own weight, 0.5, 1.5, 2.5 and so on, so that swapped rows would show
        // up. These values and the 2.25 below are exact in binary, which is why the comparisons
        // after the import need no tolerance.
        for (std::size_t i = 0; i < graph.getArcCount(); ++i)
            graph.getArcs()[i]->setWeight(0.5 + static_cast<double>(i));
        graph.getNode(1)->setWeight(2.25);

        // The empty braces set every slot to null, so the array has a defined state before the
        // first call fills it.
        NetGraphStoreCore::Stores stores{};
        ASSERT_TRUE(NetGraphStoreCore::createNetGraphDataStore(c.connection.c_str(), "roads", c.type,
                                                               StoreCore::Encoding_UTF8, true, false, "",
                                                               StoreCore::SpatialReferenceType_Uknown, stores, 3))
            << c.name << ": " << StoreCore::LastError::text();
        ASSERT_TRUE(NetGraphStoreCore::netGraphExport(&graph, topology.get(), stores, true, false))
            << c.name << ": " << StoreCore::LastError::text();
        // Released before ogrinfo runs, so that the separate process reads finished files and not
        // ones this process still holds open.
        NetGraphStoreCore::releaseStores(stores, false);
        const std::string info =
            RefineOpsTestSupport::commandOutput("ogrinfo -so '" + c.nodeLayerFile + "' roads_net_node_vel 2>&1");
        // Each entry is searched as a substring of the layer description, so the text after the
        // colon only has to begin with the type: "VL_ID: Integer" would also match a column listed
        // as Integer64.
        for (const char* column : {c.listColumn, "VL_WEIGHT: Real", "VL_ID: Integer"})
            EXPECT_NE(info.find(column), std::string::npos) << c.name << ": " << info;

        // The released array is used again for the import, so a round trip needs a single Stores
        // variable as long as each fill is followed by a release.
        ASSERT_TRUE(NetGraphStoreCore::importNetGraphDataStore(c.connection.c_str(), "roads", c.type,
                                                               StoreCore::Encoding_UTF8, false, false, stores))
            << c.name << ": " << StoreCore::LastError::text();
        GraphStoreTopologyPtr read(Algorithm::Topology::createTopology());
        Network::NetGraph back;
        ASSERT_TRUE(NetGraphStoreCore::netGraphImport(&back, read.get(), stores))
            << c.name << ": " << StoreCore::LastError::text();
        NetGraphStoreCore::releaseStores(stores, false);

        // These counts are asserted, not just expected, because the loops below index both graphs
        // by the same positions and would run past the end of the shorter one.
        ASSERT_EQ(back.getNodeCount(), graph.getNodeCount()) << c.name;
        ASSERT_EQ(back.getArcCount(), graph.getArcCount()) << c.name;
        ASSERT_EQ(read->getTopoNodesSize(), back.getNodeCount()) << c.name;
        // The topology's node list may hold null slots while graph nodes are numbered without
        // gaps, so position advances on real nodes only. With slots A, null, B, node B is compared
        // with graph node 1, not 2.
        std::size_t position = 0;
        for (const Algorithm::TopoNode* node : read->getTopoNodes())
            if (node != nullptr) {
                EXPECT_EQ(back.getNode(position)->getID(), node->getSerial()) << c.name;
                EXPECT_EQ(back.getNode(position)->getDegree(), graph.getNode(position)->getDegree()) << c.name;
                ++position;
            }
        EXPECT_EQ(back.getNode(1)->getWeight(), 2.25) << c.name;
        for (std::size_t i = 0; i < back.getArcCount(); ++i)
            EXPECT_EQ(back.getArcs()[i]->getWeight(), 0.5 + static_cast<double>(i)) << c.name;
    }
}

TEST_F(NetGraphStoreCoreTest, RefusalsAreReportedAndReleaseTheStores)
{
    GraphStoreTopologyPtr topology = graphStoreRoads();
    Network::TopologyToNetGraph converter;
    converter.setTopology(topology.get());
    ASSERT_TRUE(converter.buildNetGraph());
    // The same array passes through every refusal below. After each failed create or open all its
    // slots must still be null, which means the caller has nothing to release after a failure.
    NetGraphStoreCore::Stores stores{};
    // The connection here is a bare file name with no folder in front, and creation refuses it.
    EXPECT_FALSE(NetGraphStoreCore::createNetGraphDataStore("roads.shp", "roads", StoreCore::DatastoreType_SHP,
                                                            StoreCore::Encoding_UTF8, true, false, "",
                                                            StoreCore::SpatialReferenceType_Uknown, stores, 3));
    for (StoreCore::DataStore* store : stores)
        EXPECT_EQ(store, nullptr);
    EXPECT_FALSE(NetGraphStoreCore::importNetGraphDataStore((m_data + "/none.shp").c_str(), "none",
                                                            StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8,
                                                            false, false, stores));
    for (StoreCore::DataStore* store : stores)
        EXPECT_EQ(store, nullptr);
    // The stores are all null at this point, so a valid graph and topology alone are not enough
    // for an export. The import on the next line is given no graph either.
    EXPECT_FALSE(NetGraphStoreCore::netGraphExport(converter.getNetGraph(), topology.get(), stores, true, false));
    EXPECT_FALSE(NetGraphStoreCore::netGraphImport(nullptr, topology.get(), stores));

    // Layers opened read-only take no rows, and the export says so.
    const std::string connection = m_data + "/roads.shp";
    // The layers have to exist before they can be opened read-only, so they are created, released
    // and then opened again through the import call. The export then fails on access, not on
    // absent layers, and the error text tells the two apart.
    ASSERT_TRUE(NetGraphStoreCore::createNetGraphDataStore(connection.c_str(), "roads", StoreCore::DatastoreType_SHP,
                                                           StoreCore::Encoding_UTF8, true, false, "",
                                                           StoreCore::SpatialReferenceType_Uknown, stores, 3));
    NetGraphStoreCore::releaseStores(stores, false);
    ASSERT_TRUE(NetGraphStoreCore::importNetGraphDataStore(connection.c_str(), "roads", StoreCore::DatastoreType_SHP,
                                                           StoreCore::Encoding_UTF8, false, false, stores));
    EXPECT_FALSE(NetGraphStoreCore::netGraphExport(converter.getNetGraph(), topology.get(), stores, true, false));
    EXPECT_NE(StoreCore::LastError::text().find("not open for update"), std::string::npos)
        << StoreCore::LastError::text();
    NetGraphStoreCore::releaseStores(stores, false);
}

TEST_F(NetGraphStoreCoreTest, ObjectCreatesOnceAndWritesEachExport)
{
    GraphStoreTopologyPtr topology = graphStoreRoads();
    Network::TopologyToNetGraph converter;
    converter.setTopology(topology.get());
    ASSERT_TRUE(converter.buildNetGraph());
    // A new object starts with shapefiles as its type and with update access on, so this test sets
    // neither.
    NetGraphStoreCore* store = NetGraphStoreCore::create();
    EXPECT_EQ(store->getDatastoreType(), StoreCore::DatastoreType_SHP);
    EXPECT_TRUE(store->getUpdateAccess());
    store->setConnectionString((m_data + "/roads.shp").c_str());
    store->setLayerName("roads");
    store->setEncoding(StoreCore::Encoding_UTF8);
    // A null spatial reference is accepted and reads back as an empty string, so callers of the
    // getter can treat the result as text.
    store->setSpatialRef(nullptr);
    EXPECT_STREQ(store->getSpatialRef(), "");
    EXPECT_FALSE(store->exportNetGraph()) << "no graph yet";
    store->setNetGraph(converter.getNetGraph());
    store->setTopology(topology.get());
    ASSERT_TRUE(store->exportNetGraph()) << StoreCore::LastError::text();
    // Kept to compare with the pointer after the second export: the same address shows that the
    // layers were not created again and that the second export went into the open ones.
    StoreCore::DataStore* node = store->getNodeDataStore();
    ASSERT_TRUE(store->exportNetGraph()) << StoreCore::LastError::text();
    EXPECT_EQ(store->getNodeDataStore(), node) << "created once";
    // reset lets go of both the stores and the graph. It comes before ogrinfo counts the rows,
    // since an object form places its layers at that point.
    store->reset();
    EXPECT_EQ(store->getNodeDataStore(), nullptr);
    EXPECT_EQ(store->getNetGraph(), nullptr);
    // destroy takes the pointer by reference and sets it to null, so the variable cannot be used
    // by mistake afterwards.
    NetGraphStoreCore::destroy(store);
    EXPECT_EQ(store, nullptr);
    const std::string info = RefineOpsTestSupport::commandOutput("ogrinfo -so -al '" + m_data +
                                                                 "/roads_net_node_vel.shp' 2>&1");
    // Two exports through one open store add up instead of replacing each other. With the four
    // nodes of graphStoreRoads the layer should hold 2 * 4 = 8 rows.
    EXPECT_NE(info.find("Feature Count: " + std::to_string(2 * converter.getNetGraph()->getNodeCount())),
              std::string::npos)
        << info;
}

// A graph over name ids read back: the same nodes (their name ids) and arcs,
// and each node, after its graph arcs, the topology arcs of its name, found
// in the imported topology; the reference arcs have no rows, so the graph
// writes the rows it was read from. Names 1 and 2 meet at two nodes (two
// parallel graph arcs); name 3 comes from a second layer.
TEST_F(NetGraphStoreCoreTest, NameGraphNodesFindTheirTopologyArcs)
{
    struct Case {
        const char* name;
        StoreCore::DatastoreType type;
        std::string connection;
    };
    const Case cases[] = {
        {"shapefiles", StoreCore::DatastoreType_SHP, m_data + "/names.shp"},
        {"geopackage", StoreCore::DatastoreType_Sqlite, m_data + "/names.gpkg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphStoreTopologyPtr topology = RoadGraphTest::topologyOf({{{{0, 0}, {1, 0}}, 1},
                                                                    {{{1, 0}, {2, 0}}, 1},
                                                                    {{{1, 0}, {1, 1}, {2, 0}}, 2},
                                                                    {{{2, 0}, {3, 0}}, 3}});
        // Moves the arc of name 3 to layer 1, so the lookup of arcs by name is also tried on a
        // topology whose arcs come from more than one layer.
        for (Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (arc->getNameID() == 3)
                arc->setLayerID(1);
        Network::TopologyToNetGraph converter;
        converter.setTopology(topology.get());
        // Both flags are set before buildNetGraph. Together they make a node of each name instead
        // of each arc: the four arcs carry the names 1, 1, 2 and 3, which gives three nodes.
        converter.setDualGraph(true);
        converter.setUseNameID(true);
        ASSERT_TRUE(converter.buildNetGraph());
        const Network::NetGraph& graph = *converter.getNetGraph();
        ASSERT_EQ(graph.getNodeCount(), 3u);
        ASSERT_TRUE(NetGraphStoreCore::netGraphExport(&graph, topology.get(), c.connection.c_str(), "names", c.type,
                                                      StoreCore::Encoding_UTF8, "",
                                                      StoreCore::SpatialReferenceType_Uknown, true, false))
            << StoreCore::LastError::text();

        NetGraphStoreCore store;
        store.setConnectionString(c.connection.c_str());
        store.setLayerName("names");
        store.setDatastoreType(c.type);
        store.setUpdateAccess(false);
        GraphStoreTopologyPtr read(Algorithm::Topology::createTopology());
        Network::NetGraph back;
        // The import fills the objects handed over here, so the empty graph and the empty topology
        // must be set before importNetGraph is called.
        store.setNetGraph(&back);
        store.setTopology(read.get());
        ASSERT_TRUE(store.importNetGraph()) << StoreCore::LastError::text();
        ASSERT_EQ(back.getNodeCount(), graph.getNodeCount());
        ASSERT_EQ(back.getArcCount(), graph.getArcCount());
        for (std::size_t i = 0; i < back.getNodeCount(); ++i) {
            const Network::NetNode* node = back.getNode(i);
            EXPECT_EQ(node->getID(), graph.getNode(i)->getID());
            // The original graph tells how many adjacent arcs are real graph arcs. In the graph
            // read back these come first and the topology arcs of the name follow, so own is also
            // the index of the first reference. Name 1 lies on two topology arcs, so its
            // references sit at own and own + 1.
            const std::size_t own = graph.getNode(i)->getAdjacentArcs().size();
            std::vector<std::uint64_t> named, found;
            for (const Algorithm::TopoArc* arc : read->getTopoArcs())
                if (arc->getNameID() == static_cast<int>(node->getID()))
                    named.push_back(arc->getSerial());
            ASSERT_EQ(node->getAdjacentArcs().size(), own + named.size()) << "name " << node->getID();
            for (std::size_t k = own; k < node->getAdjacentArcs().size(); ++k)
                found.push_back(node->getAdjacentArcs()[k]->getID());
            // Both lists are sorted because only the set of arcs matters, not the order in which
            // the import found them.
            std::sort(found.begin(), found.end());
            std::sort(named.begin(), named.end());
            EXPECT_EQ(found, named) << "name " << node->getID();
            // The degree must equal the original one although the adjacency list is longer:
            // reference arcs do not count towards it.
            EXPECT_EQ(node->getDegree(), graph.getNode(i)->getDegree());
        }
        // Builds the rows of both graphs in memory and compares them. Equal adjacency lists show
        // that the references added by the import would not be written out by a later export.
        std::vector<NetGraphNodeRow> rows, rowsBack;
        std::vector<NetGraphArcRow> arcs, arcsBack;
        std::string why;
        ASSERT_TRUE(NetGraphLayout::graphRows(graph, topology.get(), rows, arcs, why)) << why;
        ASSERT_TRUE(NetGraphLayout::graphRows(back, read.get(), rowsBack, arcsBack, why)) << why;
        ASSERT_EQ(rowsBack.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rowsBack[i].kind, 2);
            EXPECT_EQ(rowsBack[i].adjacentArcs, rows[i].adjacentArcs);
            EXPECT_EQ(rowsBack[i].adjacentNodes, rows[i].adjacentNodes);
        }
        // back and read are declared after store and so are destroyed before it. Resetting here
        // drops the store's pointers to them while they still exist.
        EXPECT_TRUE(store.reset());
    }
}

// A graph of two nodes whose ids need more than 32 bits: its rows cannot be
// made, so an export into freshly created layers fails half way.
std::unique_ptr<Network::NetGraph> graphStoreUnwritable()
{
    // The ids are 2^40 and 2^40 + 1, far above the 32-bit limit of about 4.29 * 10^9. The shift
    // needs the 64-bit cast, since shifting a plain int by 40 is undefined. Only the arc is added
    // to the graph; the nodes come in as its two ends.
    std::unique_ptr<Network::NetGraph> graph(new Network::NetGraph());
    Network::NetNode* a = Network::NetNode::create();
    Network::NetNode* b = Network::NetNode::create();
    a->setID(std::uint64_t(1) << 40);
    b->setID((std::uint64_t(1) << 40) + 1);
    Network::NetArc* arc = Network::NetArc::create();
    arc->setStartNode(a);
    arc->setEndNode(b);
    graph->addArc(arc);
    return graph;
}

// "<layer>=<count>" for every layer ogrinfo lists in the file or folder, and
// whether a temporary layer or file of the staging is left.
std::string graphStoreCounts(const std::string& path)
{
    const std::string info = RefineOpsTestSupport::commandOutput("ogrinfo -ro -so -al '" + path + "' 2>&1");
    std::string counts;
    // Walks from one layer heading to the next and takes the first feature count after each. The
    // offsets 12 and 15 are the lengths of the two search texts, so "Layer name: roads_arc_vel"
    // followed by "Feature Count: 4" becomes "roads_arc_vel=4 ". The closing space lets callers
    // search for "=1 " without matching 10 or 12.
    for (std::size_t at = info.find("Layer name: "); at != std::string::npos; at = info.find("Layer name: ", at + 1)) {
        const std::size_t end = info.find('\n', at);
        const std::size_t count = info.find("Feature Count: ", at);
        counts += info.substr(at + 12, end - at - 12) + "=" +
                  info.substr(count + 15, info.find('\n', count) - count - 15) + " ";
    }
    return counts;
}

bool graphStoreLeftovers(const std::string& folder)
{
    // Looks at file names in the folder itself and not in subfolders; the layer names that ogrinfo
    // lists for the folder are searched afterwards.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find("velstage_") != std::string::npos)
            return true;
    return RefineOpsTestSupport::commandOutput("ogrinfo -ro -q '" + folder + "' 2>&1").find("velstage_") !=
           std::string::npos;
}

// An export that fails after its layers were created leaves the earlier
// export's seven layers as they were (rows and all) and no temporary layer;
// one that succeeds replaces them, and the layers read back. Shapefiles, a
// SQLite database that existed before and a GeoPackage the first export
// made; the one-call export and the object form (which places its layers at
// reset).
TEST_F(NetGraphStoreCoreTest, FailedExportLeavesTheEarlierLayers)
{
    struct Case {
        const char* name;
        StoreCore::DatastoreType type;
        const char* file;
        bool object;
    };
    // Each case has its own subfolder, because the search for leftovers covers a whole folder and
    // would otherwise see the files of another case.
    const Case cases[] = {
        {"shapefiles", StoreCore::DatastoreType_SHP, "shp/roads.shp", false},
        {"shapefiles, object", StoreCore::DatastoreType_SHP, "obj/roads.shp", true},
        {"geopackage", StoreCore::DatastoreType_Sqlite, "gpkg/roads.gpkg", false},
        {"sqlite, object", StoreCore::DatastoreType_Sqlite, "sqlite/roads.sqlite", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string connection = m_data + "/" + c.file;
        const std::string folder = std::filesystem::path(connection).parent_path().string();
        std::filesystem::create_directories(folder);
        // ogrinfo is given the folder for shapefiles, where each layer is a file, and the single
        // file for a database. Either way one call lists all the layers of the export.
        const std::string where = c.type == StoreCore::DatastoreType_SHP ? folder : connection;
        GraphStoreTopologyPtr topology = graphStoreRoads();
        Network::TopologyToNetGraph converter;
        converter.setTopology(topology.get());
        ASSERT_TRUE(converter.buildNetGraph());
        // Runs one complete export in the form the case asks for, so the steps below are the same
        // for both. True means that the rows were written and, in the object form, that reset
        // succeeded too.
        const auto exportOnce = [&](const Network::NetGraph* graph) {
            if (!c.object)
                return NetGraphStoreCore::netGraphExport(graph, topology.get(), connection.c_str(), "roads", c.type,
                                                         StoreCore::Encoding_UTF8, "",
                                                         StoreCore::SpatialReferenceType_Uknown, true, false);
            NetGraphStoreCore store;
            store.setConnectionString(connection.c_str());
            store.setLayerName("roads");
            store.setDatastoreType(c.type);
            store.setEncoding(StoreCore::Encoding_UTF8);
            store.setNetGraph(const_cast<Network::NetGraph*>(graph));
            store.setTopology(topology.get());
            const bool written = store.exportNetGraph();
            // reset stands on the left so that it runs even when the export failed; the other way
            // round, && would skip it and the failed export would not be finished here.
            return store.reset() && written;
        };
        if (c.type == StoreCore::DatastoreType_Sqlite && c.object) {
            // The database exists before the first export: its layers are
            // replaced one by one.
            ASSERT_TRUE(exportOnce(converter.getNetGraph())) << StoreCore::LastError::text();
        }
        ASSERT_TRUE(exportOnce(converter.getNetGraph())) << StoreCore::LastError::text();
        // The snapshot holds names and row counts as one string, so a lost, added, emptied or
        // doubled layer makes the later comparison fail. The counts checked below are those of a
        // single export, which shows that a repeated export replaced the rows.
        const std::string before = graphStoreCounts(where);
        EXPECT_NE(before.find("roads_net_node_vel=" + std::to_string(converter.getNetGraph()->getNodeCount())),
                  std::string::npos)
            << before;
        EXPECT_NE(before.find("roads_arc_vel=" + std::to_string(topology->getTopoArcsSize())), std::string::npos)
            << before;

        // The topology is still the good one; only the graph cannot be written. The error text
        // confirms that the export failed on the ids and not earlier.
        const std::unique_ptr<Network::NetGraph> unwritable = graphStoreUnwritable();
        EXPECT_FALSE(exportOnce(unwritable.get()));
        EXPECT_NE(StoreCore::LastError::text().find("beyond 32 bits"), std::string::npos)
            << StoreCore::LastError::text();
        EXPECT_EQ(graphStoreCounts(where), before);
        EXPECT_FALSE(graphStoreLeftovers(folder));

        // A graph with an isolated node only: the node layer shrinks to one
        // row, the arc layer to none.
        Network::NetGraph lone;
        Network::NetNode* node = Network::NetNode::create();
        node->setID(5);
        lone.addNode(node);
        // The lone graph goes out with the same topology as before, so only the graph layers
        // shrink while the topology keeps its arcs, as the last check of the loop confirms.
        ASSERT_TRUE(exportOnce(&lone)) << StoreCore::LastError::text();
        const std::string after = graphStoreCounts(where);
        EXPECT_NE(after.find("roads_net_node_vel=1 "), std::string::npos) << after;
        EXPECT_NE(after.find("roads_net_arc_vel=0 "), std::string::npos) << after;
        EXPECT_FALSE(graphStoreLeftovers(folder));
        NetGraphStoreCore::Stores stores{};
        ASSERT_TRUE(NetGraphStoreCore::importNetGraphDataStore(connection.c_str(), "roads", c.type,
                                                               StoreCore::Encoding_UTF8, false, false, stores))
            << StoreCore::LastError::text();
        GraphStoreTopologyPtr read(Algorithm::Topology::createTopology());
        Network::NetGraph back;
        // Expected and not asserted, so the stores are released on the next line even if the
        // import fails.
        EXPECT_TRUE(NetGraphStoreCore::netGraphImport(&back, read.get(), stores)) << StoreCore::LastError::text();
        NetGraphStoreCore::releaseStores(stores, false);
        ASSERT_EQ(back.getNodeCount(), 1u);
        EXPECT_EQ(back.getNode(0)->getID(), 5u);
        EXPECT_EQ(read->getTopoArcsSize(), topology->getTopoArcsSize());
    }
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
