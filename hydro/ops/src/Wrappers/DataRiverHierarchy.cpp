/*
 * Runs the kernel's river hierarchy on a topology built from the source layers and writes the last
 * source back, entity by entity, to one result layer. The order is buildTopology,
 * processHierarchy, exportResultData; getResultTopology gives the same kernel topology that the
 * export reads. The epsilons are stored in the kernel and have to be set before processing.
 */
#include <HydroOps/Wrappers/DataRiverHierarchy.h>

#include "RiverWrapperWriting.h"

#include <HydroKernel/RiverNet/RiverHierarchy.h>

#include <new>

namespace Vel {
namespace HydroOps {

namespace {

// The hierarchy always reads its network with the clean-up steps up to the
// pseudo nodes and no polygons (63), whatever its caller asks.
StoredTopologySettings riverHierarchySettings()
{
    StoredTopologySettings settings;
    settings.topoProcessType = 63;
    return settings;
}

} // namespace

DataRiverHierarchy::DataRiverHierarchy() : m_core(RiverTopologyBuilder::Made::withFirstSource, riverHierarchySettings()) {}

DataRiverHierarchy::~DataRiverHierarchy() = default;

DataRiverHierarchy* DataRiverHierarchy::create() { return new (std::nothrow) DataRiverHierarchy(); }

void DataRiverHierarchy::destroy(DataRiverHierarchy*& object)
{
    delete object;
    object = nullptr;
}

DataRiverHierarchy* DataRiverHierarchy::clone() const { return create(); }
void DataRiverHierarchy::dispose() { delete this; }

void DataRiverHierarchy::setAngleEpsilon(double value) { m_core.kernel()->setAngleEpsilon(value); }
void DataRiverHierarchy::setLengthEpsilon(double value) { m_core.kernel()->setLengthEpsilon(value); }

Algorithm::Topology* DataRiverHierarchy::getResultTopology() const { return m_core.kernel()->getTopology(); }

void DataRiverHierarchy::processHierarchy()
{
    m_core.runKernel([](HydroKernel::RiverHierarchy& kernel) { kernel.process(); });
}

bool DataRiverHierarchy::exportResultData()
{
    // The source list and the layer id must describe the same source, because the entity builder
    // picks the layer to export by that id. A null m_dst or a negative id answers true without
    // writing, but a null topology is tested first and answers false.
    return riverEntityRebuild("river hierarchy", m_core.kernel()->getTopology(), m_core.lastSourceAtItsPosition(),
                              m_core.lastSourceLayerID(), m_dst);
}

void DataRiverHierarchy::buildTopology()
{
    m_core.build<false>();
}

} // namespace HydroOps
} // namespace Vel
