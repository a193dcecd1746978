/*
 * Builds a topology from the source layers held by the frame, lets the kernel edit it and exports
 * the outcome. process() checks the reader and its layers, has the topology built and passes it to
 * the kernel; a failed run ends in a LastError text naming the cause. Both export overloads give
 * the frame the same exportSettings(), which ask for a topology, so process() comes first.
 */
#include <RefineOps/TopoArc/TopoArcVerticalResiver.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

TopoArcVerticalResiver::TopoArcVerticalResiver() : m_kernel(RefineKernel::TopoArcVerticalResive::create()) {}

TopoArcVerticalResiver::~TopoArcVerticalResiver()
{
    reset();
}

TopoArcVerticalResiver* TopoArcVerticalResiver::create()
{
    return new (std::nothrow) TopoArcVerticalResiver();
}

void TopoArcVerticalResiver::destroy(TopoArcVerticalResiver*& op)
{
    delete op;
    op = nullptr;
}

void TopoArcVerticalResiver::reset()
{
    m_frame.reset();
    if (m_kernel != nullptr)
        m_kernel->reset();
    m_processLayerIds.clear();
}

RefineKernel::TopoArcVerticalResive* TopoArcVerticalResiver::kernel()
{
    // The constructor already tries to create the kernel; this tries again if m_kernel was left
    // null.
    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::TopoArcVerticalResive::create());
    return m_kernel.get();
}

Algorithm::Topology* TopoArcVerticalResiver::getTopology() const
{
    return m_kernel != nullptr ? m_kernel->getTopology() : nullptr;
}

bool TopoArcVerticalResiver::process()
{
    // Cleared first, so that the LastError::has() below can only see a text left during this call.
    LastError::clear();
    OverlayOps::DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("arc end revision", "the operator has no topology reader");
    if (check->getOriginDataStoreCount() == 0)
        return LastError::fail("arc end revision", "no source layer was given");
    // The kernel edits lines and node points in place without refreshing
    // the topology's indexes, so a topology it has worked on is never
    // revised again: every call reads the layers anew.
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some source features could not be read");
    // A failed build does not end the run: it only leaves a message, and the kernel works on
    // whatever topology the reader has. Only a null topology stops here.
    Algorithm::Topology* topology = check->getTopology();
    if (topology == nullptr)
        return LastError::fail("arc end revision", LastError::has() ? LastError::text()
                                                                    : std::string("no topology has been built"));
    RefineKernel::TopoArcVerticalResive* resive = kernel();
    resive->setTopology(topology);
    if (resive->process())
        return true;
    // The kernel's process() gives just true or false, so the cause is worked out afterwards from
    // its settings.
    if (resive->getResLayerIDs().empty())
        return LastError::fail("arc end revision", "no restricting layer id was given");
    // Written as a negation so that a NaN distance is caught too.
    if (!(resive->getDistanceEpsilon() > 0))
        return LastError::fail("arc end revision", "the distance is not above 0");
    return LastError::fail("arc end revision", "no branch leaves a restricting line");
}

TopologyOperatorFrame::ExportSettings TopoArcVerticalResiver::exportSettings() const
{
    TopologyOperatorFrame::ExportSettings settings;
    settings.writeTopologyStore = false;
    settings.needsTopology = true;
    settings.restructEntity = m_restructEntity;
    // Points at the member, so the settings must not outlive this operator.
    settings.exportLayerIds = &m_processLayerIds;
    return settings;
}

bool TopoArcVerticalResiver::exportResultData(StoreCoreVectorT<DataStore*>& results)
{
    StoreCoreVectorT<DataStore*> errors;
    return m_frame.exportResultData(results, errors, exportSettings());
}

bool TopoArcVerticalResiver::exportResultData(StoreCoreVectorT<const char*>& resultPaths)
{
    return m_frame.exportResultData(resultPaths, exportSettings(), true);
}

} // namespace RefineOps
} // namespace Vel
