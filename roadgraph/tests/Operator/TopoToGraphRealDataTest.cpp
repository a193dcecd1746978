// The Liechtenstein roads (a window of them under the sanitizers) through
// the topology builder into graphs: the primal graph has a node for every
// node and an arc for every arc of the topology as its layers are exported,
// and the graph over name ids a node for every road name.

#include <RoadGraphOps/Operator/TopoToGraphProcess.h>

#include "RefineOpsTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Network/NetGraph.h>
#include <Network/NetNode.h>
#include <OverlayOps/TopologyStoreCore.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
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
    RecordProperty("primalNodes", static_cast<int>(primal.getNodeCount()));
    RecordProperty("primalArcs", static_cast<int>(primal.getArcCount()));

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
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
