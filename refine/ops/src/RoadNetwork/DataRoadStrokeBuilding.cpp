/*
 * Builds road strokes over a line topology and, if output layers were given, writes the arcs to
 * them. The reader in m_frame holds the source layers, settings and topology, while m_kernel does
 * the stroke building. process builds a topology only when there is none, passes it to the kernel
 * together with the link modes and then exports. Source layers and reader settings must therefore
 * be in place before the first build, and reset empties the reader for a new run.
 */
#include <RefineOps/RoadNetwork/DataRoadStrokeBuilding.h>

#include "RoadArcExport.h"

#include <OverlayOps/DataSpatialCheck.h>

#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace RefineOps {

using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::LastError;

DataRoadStrokeBuilding::DataRoadStrokeBuilding() : m_kernel(RefineKernel::RoadStrokeBuilding::create()) {}

DataRoadStrokeBuilding::~DataRoadStrokeBuilding() = default;

DataRoadStrokeBuilding* DataRoadStrokeBuilding::create()
{
    auto* op = new (std::nothrow) DataRoadStrokeBuilding();
    // The other methods use m_kernel without a null check, so an object that lacks it is deleted
    // and the caller gets null.
    if (op != nullptr && op->m_kernel == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataRoadStrokeBuilding::destroy(DataRoadStrokeBuilding*& op)
{
    delete op;
    op = nullptr;
}

void DataRoadStrokeBuilding::reset()
{
    m_kernel->reset();
    m_frame.emptyReader();
    m_sources.clear();
    m_results.clear();
    m_linkModes.clear();
}

void DataRoadStrokeBuilding::addLineSourceLayer(DataStore* store)
{
    if (store == nullptr)
        return;
    // The store goes into both the reader and m_sources, or into neither when null. m_sources also
    // supplies the order from which the link modes get their layer index.
    m_frame.addSourceLayer(store);
    m_sources.push_back(store);
}

std::map<int, unsigned char> DataRoadStrokeBuilding::getLayerLinkModesByIndex() const
{
    return linkModesByIndex(m_sources, m_linkModes);
}

void DataRoadStrokeBuilding::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

// Each expansion defines a setter that calls the method of the same name on the reader. Without a
// reader the value is dropped, not kept for later.
#define VEL_STROKE_READER_SETTER(name, type)                                                                   \
    void DataRoadStrokeBuilding::name(type value)                                                              \
    {                                                                                                          \
        if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())                                           \
            check->name(value);                                                                                \
    }
VEL_STROKE_READER_SETTER(setFuzzyTolerance, double)
VEL_STROKE_READER_SETTER(setIntersectionEpsilon, double)
VEL_STROKE_READER_SETTER(setRedundancyVertexTolerance, double)
VEL_STROKE_READER_SETTER(setMemeoryLinkFIDs, bool)
VEL_STROKE_READER_SETTER(setLinkArcStyle, unsigned char)
VEL_STROKE_READER_SETTER(setTopoProcessType, int)
VEL_STROKE_READER_SETTER(addNameFields, const char*)
VEL_STROKE_READER_SETTER(addSubNameField, const char*)
VEL_STROKE_READER_SETTER(setImportTopoConnectionString, const char*)
VEL_STROKE_READER_SETTER(setExportTopoConnectionString, const char*)
#undef VEL_STROKE_READER_SETTER

bool DataRoadStrokeBuilding::buildTopology()
{
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("topology build", "the operator has no topology reader");
    // Both naming options have to be set before the reader is used below, because they are
    // settings of the read itself.
    check->setDistinguishLayerIDOfNameID(false);
    check->setVoidNameIDNegativeOne(true);
    if (check->importTopology())
        return false;
    if (check->getOriginDataStoreCount() == 0)
        return LastError::fail("topology build", "no source layer was given");
    // What could be read is built; a store read only in part leaves its
    // reason for the caller.
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some source features could not be read");
    // True is also returned after a partial read, so success here does not mean that LastError is
    // empty.
    return true;
}

bool DataRoadStrokeBuilding::process()
{
    // Old text must go first, since the null topology case below takes whatever LastError holds as
    // the reason.
    LastError::clear();
    // The return value is not used: whether a topology exists afterwards decides. A topology that
    // is already there is used again without reading the layers.
    if (m_frame.getTopology() == nullptr && m_frame.getDataSpatialCheck() != nullptr)
        buildTopology();
    Algorithm::Topology* topology = m_frame.getTopology();
    if (topology == nullptr)
        return LastError::fail("road strokes", LastError::has() ? LastError::text()
                                                                 : std::string("no topology has been built"));
    // Modes are kept by layer but the kernel wants them by index, so they are translated at each
    // run, before the kernel starts.
    for (const auto& mode : getLayerLinkModesByIndex())
        m_kernel->addLayerLinkMode(mode.first, mode.second);
    m_kernel->setLineTopology(topology);
    if (!m_kernel->process())
        return LastError::fail("road strokes", m_kernel->getErrorMessage().empty()
                                                   ? std::string("the strokes cannot be built")
                                                   : m_kernel->getErrorMessage());
    // Without result layers the run still succeeds, and the strokes stay in the kernel's topology.
    if (m_results.empty())
        return true;
    return exportResultData();
}

bool DataRoadStrokeBuilding::exportResultData()
{
    return writeRoadArcs(m_frame.getDataSpatialCheck(), m_kernel->getTopology(), m_sources, m_results,
                         m_strokeNameField, false);
}

} // namespace RefineOps
} // namespace Vel
