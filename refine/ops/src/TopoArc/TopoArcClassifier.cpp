/*
 * Runs the arc classification kernel over a topology built from the source layers and writes what
 * comes out. The frame's reader builds the topology, processClassify hands that same object to the
 * kernel, and the export writes the result layers. If removed-arc stores are given, the export
 * also makes a second topology from the arcs the kernel took out and writes it to those stores.
 * The stores must be in place before processClassify, because their presence there decides whether
 * removed arcs are recorded at all.
 */
#include <RefineOps/TopoArc/TopoArcClassifier.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <new>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The steps 0x1 to 0x20 (self-intersections up to pseudo nodes) that clean
// the topology of the removed arcs.
constexpr std::uint16_t kClassifierRemovedArcSteps = 63;

// Lets a unique_ptr give a topology back through destroyTopology, the counterpart of
// createTopology, on whichever return path is taken.
struct ClassifierTopologyDeleter {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};

} // namespace

TopoArcClassifier::TopoArcClassifier() : m_kernel(RefineKernel::TopoArcClassify::create()) {}

TopoArcClassifier::~TopoArcClassifier()
{
    reset();
}

TopoArcClassifier* TopoArcClassifier::create()
{
    return new (std::nothrow) TopoArcClassifier();
}

// The pointer is taken by reference and set to null, so a second call with the same variable
// deletes null, which does nothing.
void TopoArcClassifier::destroy(TopoArcClassifier*& op)
{
    delete op;
    op = nullptr;
}

void TopoArcClassifier::reset()
{
    // The kernel lets go of the topology (and destroys the removed arcs it
    // still lists) before the reader empties it.
    if (m_kernel != nullptr)
        m_kernel->reset();
    m_frame.reset();
    m_processLayerIds.clear();
    m_removeArcStores.clear();
}

RefineKernel::TopoArcClassify* TopoArcClassifier::kernel()
{
    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::TopoArcClassify::create());
    return m_kernel.get();
}

void TopoArcClassifier::setProcessEpsilon(int classCode, double lengthEpsilon, double areaEpsilon)
{
    kernel()->setProcessEpsilon(static_cast<RefineKernel::TopoArcClassify::ArcType>(classCode), lengthEpsilon,
                                areaEpsilon);
}

// The answer tells whether a topology exists, not whether every feature was read. When the reader
// reports a failure but still holds a topology, this answers true and leaves the reason in
// LastError.
bool TopoArcClassifier::buildTopology()
{
    LastError::clear();
    OverlayOps::DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("arc classification", "the operator has no topology reader");
    if (check->getOriginDataStoreCount() == 0)
        return LastError::fail("arc classification", "no source layer was given");
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some source features could not be read");
    return check->getTopology() != nullptr;
}

bool TopoArcClassifier::processClassify()
{
    Algorithm::Topology* topology = m_frame.getTopology();
    if (topology == nullptr)
        return LastError::fail("arc classification", "no topology has been built");
    RefineKernel::TopoArcClassify* classify = kernel();
    // Arcs are recorded only when there is a store to write them to. The flag has to be set before
    // the run, since the kernel collects the arcs while it classifies.
    classify->setRecordRemoveArc(!m_removeArcStores.empty());
    classify->setTopology(topology);
    classify->setProcessLayerIDs(m_processLayerIds);
    classify->processClassify(m_selectMethod, m_isUnion, m_isRingArea);
    return true;
}

bool TopoArcClassifier::exportResultData(StoreCoreVectorT<DataStore*>& results)
{
    TopologyOperatorFrame::ExportSettings settings;
    settings.needsTopology = true;
    settings.restructEntity = m_restructEntity;
    // The settings hold the member's address, not a copy, so they must not outlive the operator;
    // here they end with the call.
    settings.exportLayerIds = &m_processLayerIds;
    StoreCoreVectorT<DataStore*> errors;
    bool ok = m_frame.exportResultData(results, errors, settings);
    if (!m_removeArcStores.empty()) {
        // The reason of a failed result export stays the one reported.
        const std::string resultReason = LastError::text();
        // This runs even when the result layers failed, so a caller can still get the removed
        // arcs. The answer is true only if both exports went well.
        const bool removed = exportRemovedArcs();
        if (!ok)
            LastError::set(resultReason);
        ok = removed && ok;
    }
    return ok;
}

// Moves the removed arcs out of the kernel instead of copying them, so a second call finds the
// kernel's list empty.
bool TopoArcClassifier::exportRemovedArcs()
{
    Algorithm::Topology* processed = m_frame.getTopology();
    if (processed == nullptr || m_kernel == nullptr)
        return LastError::fail("removed-arc layers", "no topology has been built");
    std::unique_ptr<Algorithm::Topology, ClassifierTopologyDeleter> removed(Algorithm::Topology::createTopology());
    if (removed == nullptr)
        return LastError::fail("removed-arc layers", "no topology can be made for the removed arcs");
    // The removed arcs are noded under the same tolerances as the topology they came from.
    removed->setFuzzyTolerance(processed->getFuzzyTolerance());
    removed->setIntersectionEpsilon(processed->getIntersectionEpsilon());
    removed->setRedundancyVertexTolerance(processed->getRedundancyVertexTolerance());
    // The new topology takes the kernel's copies over, so they are released
    // with it; the kernel's list is emptied at once, so that neither frees
    // them twice.
    RefineKernel::TopoArcClassify::TopoArcVector& arcs = m_kernel->getRemoveArcs();
    for (Algorithm::TopoArc*& arc : arcs) {
        Algorithm::TopoArc* taken = arc;
        // The slot is set to null before the arc is handed over, so at no moment do both owners
        // list the same pointer.
        arc = nullptr;
        if (taken != nullptr)
            removed->addTopoArc(taken, true, -1, -1);
    }
    arcs.clear();
    removed->dealNodeArcTopology(kClassifierRemovedArcSteps);

    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_frame.getOriginDataStores());
    builder.setResultLayers(m_removeArcStores);
    if (!m_processLayerIds.empty())
        builder.setExportLayerIDs(m_processLayerIds);
    // The builder only borrows the topology. It is declared after the unique_ptr, so it is
    // destroyed first and never outlives what it points to.
    builder.setTopology(removed.get());
    builder.setRestuctEntity(m_restructEntity);
    const bool ok = builder.restructGeometry();
    // The list is read back before the outcome is tested, so the member follows the builder's list
    // after a failed write too.
    m_removeArcStores = builder.getResultLayers();
    if (!ok)
        return LastError::fail("removed-arc layers", LastError::has() ? LastError::text()
                                                                      : std::string("the removed arcs cannot be written"));
    return true;
}

} // namespace RefineOps
} // namespace Vel
