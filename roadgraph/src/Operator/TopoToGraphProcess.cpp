// Line layers to a topology, and the topology to a network graph.

#include <RoadGraphOps/Operator/TopoToGraphProcess.h>

#include <RoadGraphOps/GraphStore/NetGraphStoreCore.h>

#include <Algorithm/topology/TopologyParameters.h>
#include <Network/NetGraph.h>
#include <Network/TopologyToNetGraph.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace RoadGraphOps {

// Runs line layers through two owned helpers: m_check turns the added layers into a topology, and
// m_converter turns that topology into a network graph. Callers add layers and tolerances first,
// then call buildTopology, topoToGraphProcess and, if the graph is to be stored, exportGraph. Each
// step reads what the one before left inside the helpers, so the order matters. The topology and
// the graph stay with the helpers, and the getters only lend them out.
TopoToGraphProcess::TopoToGraphProcess()
    : m_check(OverlayOps::DataSpatialCheck::create()), m_converter(Network::TopologyToNetGraph::create())
{
}

TopoToGraphProcess::~TopoToGraphProcess()
{
    // Must come before the two destroy calls, because reset calls into both helpers.
    reset();
    OverlayOps::DataSpatialCheck::destroy(m_check);
    Network::TopologyToNetGraph::destroy(m_converter);
}

TopoToGraphProcess* TopoToGraphProcess::create() { return new TopoToGraphProcess(); }

void TopoToGraphProcess::destroy(TopoToGraphProcess*& process)
{
    delete process;
    process = nullptr;
}

void TopoToGraphProcess::addSourceLayer(StoreCore::DataStore* layer)
{
    if (layer == nullptr)
        return;
    m_lastSourceLayer = layer;
    m_check->addOriginDataStore(layer);
}

void TopoToGraphProcess::setFuzzyTolerance(double value) { m_check->setFuzzyTolerance(value); }

void TopoToGraphProcess::setIntersectionEpsilon(double value) { m_check->setIntersectionEpsilon(value); }

void TopoToGraphProcess::setRedundancyVertexTolerance(double value) { m_check->setRedundancyVertexTolerance(value); }

void TopoToGraphProcess::addNameFields(const char* name)
{
    if (name != nullptr)
        m_check->addNameFields(name);
}

bool TopoToGraphProcess::buildTopology()
{
    // These settings reach the check only here, so changing a member takes effect at the next
    // build, while the tolerance setters pass their value on at once.
    m_check->setMemeoryLinkFIDs(m_memoryLinkFIDs);
    m_check->setLinkArcStyle(m_linkArcStyle);
    m_check->setTopoProcessType(Algorithm::kStepsArcCleanup);
    return m_check->buildTopology(nullptr, false);
}

Algorithm::Topology* TopoToGraphProcess::getTopology() const { return m_check->getTopology(); }

bool TopoToGraphProcess::topoToGraphProcess()
{
    m_converter->setTopology(m_check->getTopology());
    m_converter->setDualGraph(m_dualGraph);
    m_converter->setUseNameID(m_useNameID);
    // Without a topology the converter would fall back on no arcs at all;
    // a graph left from an earlier conversion must not outlive its topology.
    if (m_check->getTopology() == nullptr) {
        m_converter->reset();
        return false;
    }
    return m_converter->buildNetGraph();
}

Network::NetGraph* TopoToGraphProcess::getNetGraph() const { return m_converter->getNetGraph(); }

bool TopoToGraphProcess::exportGraph()
{
    // The graph comes from the last conversion but the topology is the current one, so convert
    // again after rebuilding the topology and before exporting.
    Network::NetGraph* graph = m_converter->getNetGraph();
    if (graph == nullptr)
        return StoreCore::LastError::fail("topology to graph", "no graph to export: convert a topology first");
    return NetGraphStoreCore::netGraphExport(graph, m_check->getTopology(), m_connectionString.c_str(),
                                             m_layerName.c_str(), m_datastoreType, m_encoding, m_spatialRef.c_str(),
                                             m_spatialRefType, true, false);
}

void TopoToGraphProcess::reset()
{
    // The converter was handed the topology of the check, so it is reset first.
    m_converter->reset();
    m_check->reset(false);
    // The layer is only forgotten here, not deleted.
    m_lastSourceLayer = nullptr;
}

} // namespace RoadGraphOps
} // namespace Vel
