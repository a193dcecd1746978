// The topology store and the result layers of the topology check hub.

#include <OverlayOps/DataSpatialCheck.h>

#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/TopologyStoreCore.h>

#include <Algorithm/Topology.h>

namespace Vel {
namespace OverlayOps {

using Algorithm::Topology;
using StoreCore::DataStore;
using StoreCore::StoreCoreVectorT;

bool DataSpatialCheck::importTopology()
{
    if (m_importConnection.empty())
        return false;
    if (m_topology != nullptr)
        m_topology->clear(false);
    else
        m_topology = Topology::createTopology();
    return TopologyStoreCore::topologyImport(m_topology, m_importConnection.c_str());
}

bool DataSpatialCheck::exportTopology(bool netPolygonWithIsland, bool zeroAreaPolygons)
{
    if (m_exportConnection.empty() || m_topology == nullptr)
        return false;
    DataStore* reference = m_originStores.empty() ? nullptr : m_originStores[0];
    return TopologyStoreCore::topologyExport(m_topology, m_exportConnection.c_str(), netPolygonWithIsland,
                                             zeroAreaPolygons, reference);
}

bool DataSpatialCheck::exportResults(StoreCoreVectorT<DataStore*>& resultStores,
                                     StoreCoreVectorT<DataStore*>& errorStores, bool restructEntity,
                                     bool identityWithNameId)
{
    if (m_topology == nullptr)
        return false;
    TopologyArcBuilder* builder = TopologyArcBuilder::create();
    builder->setSourceLayers(m_originStores);
    builder->setResultLayers(resultStores);
    builder->setResultErrorLayers(errorStores);
    builder->setTopology(m_topology);
    builder->setRestuctEntity(restructEntity);
    builder->setIdentityWithNameID(identityWithNameId);
    const bool written = builder->restructGeometry();
    TopologyArcBuilder::destroy(builder);
    return written;
}

} // namespace OverlayOps
} // namespace Vel
