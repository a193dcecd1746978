// The topology store and the result layers of the topology check hub.

#include <OverlayOps/DataSpatialCheck.h>

#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/TopologyStoreCore.h>

#include <Algorithm/topology/Topology.h>

#include <StoreCore/LastError.h>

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
        m_topology.reset(Topology::createTopology());
    return TopologyStoreCore::topologyImport(m_topology.get(), m_importConnection.c_str());
}

bool DataSpatialCheck::exportTopology(bool netPolygonWithIsland, bool zeroAreaPolygons)
{
    if (m_exportConnection.empty())
        return StoreCore::LastError::fail("topology export", "no export connection is set");
    if (m_topology == nullptr)
        return StoreCore::LastError::fail("topology export", "no topology has been built");
    DataStore* reference = m_originStores.empty() ? nullptr : m_originStores[0];
    const bool written = TopologyStoreCore::topologyExport(m_topology.get(), m_exportConnection.c_str(),
                                                           netPolygonWithIsland, zeroAreaPolygons, reference);
    if (!written)
        StoreCore::LastError::addContext("topology export to " + m_exportConnection);
    return written;
}

bool DataSpatialCheck::exportResults(StoreCoreVectorT<DataStore*>& resultStores,
                                     StoreCoreVectorT<DataStore*>& errorStores, bool restructEntity,
                                     bool identityWithNameId)
{
    if (m_topology == nullptr)
        return false;
    TopologyArcBuilder builder;
    builder.setSourceLayers(m_originStores);
    builder.setResultLayers(resultStores);
    builder.setResultErrorLayers(errorStores);
    builder.setTopology(m_topology.get());
    builder.setRestuctEntity(restructEntity);
    builder.setIdentityWithNameID(identityWithNameId);
    return builder.restructGeometry();
}

} // namespace OverlayOps
} // namespace Vel
