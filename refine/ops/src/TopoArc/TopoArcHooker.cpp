/*
 * Runs the arc hook kernel on a topology that is either imported or built from the origin layers,
 * and exports the result. The tolerances and the link style go to both the reader and the kernel,
 * so that the two work alike. process has to run before an export for the hooks to be in the
 * written data, since the kernel works on the reader's own topology object. Both forms of the
 * export take their settings from one method.
 */
#include <RefineOps/TopoArc/TopoArcHooker.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

TopoArcHooker::TopoArcHooker() : m_kernel(RefineKernel::TopoArcHook::create()) {}

TopoArcHooker::~TopoArcHooker()
{
    reset();
}

TopoArcHooker* TopoArcHooker::create()
{
    return new (std::nothrow) TopoArcHooker();
}

void TopoArcHooker::destroy(TopoArcHooker*& op)
{
    delete op;
    op = nullptr;
}

void TopoArcHooker::reset()
{
    m_frame.reset();
    if (m_kernel != nullptr)
        m_kernel->reset();
}

// Makes the kernel if there is none yet, so the setters can be called at any time before process.
RefineKernel::TopoArcHook* TopoArcHooker::kernel()
{
    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::TopoArcHook::create());
    return m_kernel.get();
}

// Adds to the ids the kernel already has: calling it with 0 and then with 1 passes on both, and
// the second list does not replace the first.
void TopoArcHooker::setLineLayerID(const Algorithm::AlgorithmVectorT<int>& layerIds)
{
    for (int id : layerIds)
        kernel()->addLineLayerID(id);
}

void TopoArcHooker::setPolygonLayerID(const Algorithm::AlgorithmVectorT<int>& layerIds)
{
    for (int id : layerIds)
        kernel()->addPolygonLayerID(id);
}

void TopoArcHooker::setRefLayerID(const Algorithm::AlgorithmVectorT<int>& layerIds)
{
    for (int id : layerIds)
        kernel()->addRefLayerID(id);
}

// The value goes to the base class for the reader and to the kernel for its own work. The class
// name before the call is needed, as without it the method would call itself.
void TopoArcHooker::setFuzzyTolerance(double value)
{
    TopoArcReaderOperator::setFuzzyTolerance(value);
    kernel()->setFuzzyTolerance(value);
}

void TopoArcHooker::setIntersectionEpsilon(double value)
{
    TopoArcReaderOperator::setIntersectionEpsilon(value);
    kernel()->setIntersectionEpsilon(value);
}

void TopoArcHooker::setRedundancyVertexTolerance(double value)
{
    TopoArcReaderOperator::setRedundancyVertexTolerance(value);
    kernel()->setRedundancyVertexTolerance(value);
}

void TopoArcHooker::setLinkArcStyle(unsigned char style)
{
    TopoArcReaderOperator::setLinkArcStyle(style);
    kernel()->setLinkArcStyle(style);
}

// Answers the kernel's topology and, being const, does not make a kernel just to ask it.
Algorithm::Topology* TopoArcHooker::getTopology() const
{
    return m_kernel != nullptr ? m_kernel->getTopology() : nullptr;
}

bool TopoArcHooker::process()
{
    LastError::clear();
    OverlayOps::DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("arc hook", "the operator has no topology reader");
    // The build settings are the reader's as the setters left them.
    if (!check->importTopology()) {
        // These branches only note a reason and do not return. Whether the run goes on depends on
        // the topology test below.
        if (check->getOriginDataStoreCount() == 0)
            LastError::set("arc hook", "no source layer was given");
        else if (!check->buildTopology(nullptr, false))
            LastError::setIfNone("topology build", "some source features could not be read");
    }
    Algorithm::Topology* topology = check->getTopology();
    // A reason noted during the import or build is passed on, and the general text is used only
    // when there is none.
    if (topology == nullptr)
        return LastError::fail("arc hook", LastError::has() ? LastError::text()
                                                            : std::string("no topology has been built"));
    RefineKernel::TopoArcHook* hook = kernel();
    hook->setTopology(topology);
    if (!hook->process())
        return LastError::fail("arc hook", hook->getErrorMessage().empty() ? std::string("the kernel refused")
                                                                           : hook->getErrorMessage());
    return true;
}

TopologyOperatorFrame::ExportSettings TopoArcHooker::exportSettings() const
{
    TopologyOperatorFrame::ExportSettings settings;
    settings.writeTopologyStore = true;
    settings.needsTopology = false;
    settings.restructEntity = m_restructEntity;
    settings.passRestructStyle = false;
    return settings;
}

// The frame asks for a list of error layers. It is local here, so whatever is put in it is not
// passed on to the caller.
bool TopoArcHooker::exportResultData(StoreCoreVectorT<DataStore*>& results)
{
    StoreCoreVectorT<DataStore*> errors;
    return m_frame.exportResultData(results, errors, exportSettings());
}

bool TopoArcHooker::exportResultData(StoreCoreVectorT<const char*>& resultPaths)
{
    // There are no error paths, hence the null. The lambda runs the same export as the store form,
    // on the stores it is handed.
    return m_frame.exportToPaths(resultPaths, nullptr, m_frame.getOriginDataStores(), true,
                                 [this](StoreCoreVectorT<DataStore*>& results, StoreCoreVectorT<DataStore*>& errors) {
                                     return m_frame.exportResultData(results, errors, exportSettings());
                                 });
}

} // namespace RefineOps
} // namespace Vel
