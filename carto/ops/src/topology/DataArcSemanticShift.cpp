#include <CartoOps/topology/DataArcSemanticShift.h>

#include <CartoKernel/arcedit/TopoArcSemanticShift.h>
#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>

#include <new>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;

void DataArcSemanticShift::KernelDeleter::operator()(TopoArcSemanticShift* kernel) const
{
    TopoArcSemanticShift::destroy(kernel);
}

DataArcSemanticShift::DataArcSemanticShift()
    : m_kernel(TopoArcSemanticShift::create())
{
    m_frame.setIsOnlyArcBuilder(true);
}

DataArcSemanticShift::~DataArcSemanticShift()
{
    reset();
}

DataArcSemanticShift* DataArcSemanticShift::clone() const
{
    return create();
}

void DataArcSemanticShift::dispose()
{
    delete this;
}

DataArcSemanticShift* DataArcSemanticShift::create()
{
    return new (std::nothrow) DataArcSemanticShift();
}

void DataArcSemanticShift::destroy(DataArcSemanticShift*& op)
{
    delete op;
    op = nullptr;
}

void DataArcSemanticShift::setSourceLayers(const StoreList& layers)
{
    for (DataStore* store : layers)
        addSourceLayer(store);
}

void DataArcSemanticShift::addSourceLayer(DataStore* store)
{
    // A null origin store would take a layer id and move every later
    // source off its result layer.
    if (store == nullptr)
        return;
    m_frame.getDataSpatialCheck()->addOriginDataStore(store);
    m_sources.push_back(store);
}

void DataArcSemanticShift::setResultLayers(const StoreList& layers)
{
    for (DataStore* store : layers)
        addResultLayer(store);
}

void DataArcSemanticShift::addResultLayer(DataStore* store)
{
    m_frame.addResultLayer(store);
}

void DataArcSemanticShift::setShiftLayers(const StoreList& layers)
{
    for (DataStore* store : layers)
        addShiftLayer(store);
}

void DataArcSemanticShift::addShiftLayer(DataStore* store)
{
    m_shifts.push_back(store);
}

void DataArcSemanticShift::setFuzzyTolerance(double value)
{
    getDataSpatialCheck()->setFuzzyTolerance(value);
}

void DataArcSemanticShift::setIntersectionEpsilon(double value)
{
    getDataSpatialCheck()->setIntersectionEpsilon(value);
}

void DataArcSemanticShift::setRedundancyVertexTolerance(double value)
{
    getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

void DataArcSemanticShift::setLinkArcStyle(unsigned char style)
{
    getDataSpatialCheck()->setLinkArcStyle(style);
}

void DataArcSemanticShift::setMemeoryLinkFIDs(bool value)
{
    getDataSpatialCheck()->setMemeoryLinkFIDs(value);
}

void DataArcSemanticShift::setTesselationMode(bool value)
{
    getDataSpatialCheck()->setTesselationMode(value);
}

void DataArcSemanticShift::setPrecision(int value)
{
    getDataSpatialCheck()->setPrecision(value);
}

void DataArcSemanticShift::buildTopology()
{
    TopologyEditFrame::BuildSettings settings;
    for (DataStore* store : m_shifts) {
        TopologyEditFrame::OverlayLayer overlay;
        overlay.store = store;
        settings.overlays.push_back(overlay);
    }
    // The shift layers follow the sources as origin stores.
    settings.appendedLayers = m_shifts;
    m_frame.buildTopology(settings);
}

void DataArcSemanticShift::process()
{
    if (!m_frame.canProcess() || m_kernel == nullptr)
        return;
    m_kernel->setSplitLayerID(static_cast<int>(m_sources.size()) - 1);
    m_kernel->setTopology(m_frame.getTopology());
    // No purely auxiliary arc is no failure of the run.
    m_kernel->process();
}

bool DataArcSemanticShift::exportResultData()
{
    return m_frame.exportResultData(TopologyEditFrame::ExportSettings());
}

void DataArcSemanticShift::reset()
{
    m_shifts.clear();
    m_frame.reset();
    if (m_kernel != nullptr)
        m_kernel->reset();
}

} // namespace CartoKernel
} // namespace Vel
