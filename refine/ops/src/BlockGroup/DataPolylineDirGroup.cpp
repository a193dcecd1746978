/*
 * Feeds blocks of line arcs to a direction-grouping kernel and passes the grouped arcs back to a
 * shared block frame. The frame drives both runs and calls back into a step object, which loads
 * the kernel with a topology, a block polygon and its arcs, runs it, takes the results and then
 * resets it. The block loop writes results to layers block by block, while the whole-topology run
 * only gathers arcs for the frame. Both steps share the operator's single kernel, so layer
 * positions registered during a run are cleared when it ends. Filters for artificial lines must be
 * added before the block loop starts, because they are matched to arcs as each block's topology is
 * rebuilt.
 */
#include <RefineOps/BlockGroup/DataPolylineDirGroup.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreStream.h>

#include <new>
#include <set>
#include <utility>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::Topology;
using RefineKernel::PolylineDirGroup;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

// The operator's additions to the block loop.
class DataPolylineDirGroup::BlockStep : public BlockPolygonFrame::BlockStep {
public:
    explicit BlockStep(DataPolylineDirGroup& op) : m_op(op) {}

    void blockRebuilt(Topology* topology, const std::vector<int>& nameBoundary,
                      const std::vector<int>& artificial) override
    {
        // Layer positions are registered even when the topology is null; only the arc matching
        // below needs one.
        PolylineDirGroup& kernel = *m_op.m_kernel;
        for (int position : nameBoundary)
            kernel.addNameBoudaryLayerID(position);
        for (int position : artificial)
            kernel.addArtificialLayerID(position);
        if (topology == nullptr)
            return;
        // Faces tell the kernel where a row of lines is bounded.
        topology->buildTopoPolygon();
        const BlockPolygonFrame::ArcList inside = m_op.collectInPolygonArcs(topology);
        if (!inside.empty())
            kernel.setInPolygonArcs(inside);
    }

    void blockWithoutArcs() override { m_op.m_kernel->reset(); }

    bool processBlock(const BlockPolygonFrame::Block& block) override
    {
        PolylineDirGroup& kernel = *m_op.m_kernel;
        BlockPolygonFrame& frame = m_op.m_frame;
        kernel.setTopology(block.topology);
        kernel.setBlockPolygon(block.part);
        kernel.setSrsTopoArcs(*block.arcs);
        kernel.process();
        // Grouped arcs go to the output layers. A failure here skips the later writes but still
        // reaches the kernel reset at the end.
        bool ok = frame.insertArcFeaturesByLayer(kernel.getResultTopoArcs(), *block.fetched, frame.getOutputLayers());
        if (ok) {
            // Arcs the kernel left unprocessed fall back to the normal output layers when no
            // separate layers are set for them, so they are still written.
            BlockPolygonFrame::StoreList& unselected = frame.getNoSelectOutputLayers().empty()
                                                           ? frame.getOutputLayers()
                                                           : frame.getNoSelectOutputLayers();
            ok = frame.insertArcFeaturesByLayer(kernel.getUnProcessTopoArcs(), *block.fetched, unselected);
        }
        if (ok && block.identify != nullptr && block.identify->store != nullptr)
            ok = writeBlockCopy(block, kernel.getParallelTopoArcs().size());
        // The reset comes last because the result, unprocessed and parallel arc lists are all read
        // from the kernel above.
        kernel.reset();
        return ok;
    }

private:
    // Stores a clone of the block's feature in the identify layer, flagged when the block holds
    // enough parallel arcs. The clone is written with or without the flag.
    bool writeBlockCopy(const BlockPolygonFrame::Block& block, std::size_t parallelArcs)
    {
        const BlockPolygonFrame::IdentifyTarget& identify = *block.identify;
        StoreCoreVectorT<Feature*> copies;
        copies.push_back(block.feature->Clone());
        Feature* copy = copies.back();
        if (copy == nullptr)
            return LastError::fail("identify layer", "a block feature cannot be copied");
        copy->SetFeatureSchema(identify.store->GetFeatureSchema());
        copy->SetFID(-1);
        // A count of 0 turns flagging off. With a count of 3, a block with 3 parallel arcs is
        // flagged and one with 2 is not.
        if (identify.fieldIndex >= 0 && m_op.m_parallelDistrictCount != 0
            && parallelArcs >= m_op.m_parallelDistrictCount) {
            // The value "1" is converted to the type of an existing field; an added field takes it
            // as a string and needs a new attribute instead of a changed one.
            const StoreCore::Variant flag = StoreTools::DataStoreStream::getVariantValue(
                identify.fieldAdded ? StoreCore::DataType_String : identify.fieldType, "1");
            if (identify.fieldAdded)
                copy->AddAttribute(identify.fieldIndex, flag);
            else
                copy->ChangeAttribute(identify.fieldIndex, flag);
        }
        if (!m_op.m_frame.insertFeatures(identify.store, copies)) {
            LastError::addContext("block copies");
            return false;
        }
        return true;
    }

    DataPolylineDirGroup& m_op;
};

// The operator's additions to the whole-topology variant.
class DataPolylineDirGroup::WholeStep : public BlockPolygonFrame::WholeTopologyStep {
public:
    explicit WholeStep(DataPolylineDirGroup& op) : m_op(op) {}

    void prepare(const std::vector<int>& nameBoundary) override { m_nameBoundary = nameBoundary; }

    // Appends the block's grouped arcs to the caller's list before the reset. It writes no
    // features and leaves unprocessed arcs out of the list.
    bool processBlock(Topology* topology, const Geometries::Polygon* block, const BlockPolygonFrame::ArcList& arcs,
                      BlockPolygonFrame::ArcList& gathered) override
    {
        PolylineDirGroup& kernel = *m_op.m_kernel;
        // The kernel keeps the layers across its reset; adding them again
        // per block is harmless.
        for (int position : m_nameBoundary)
            kernel.addNameBoudaryLayerID(position);
        kernel.setTopology(topology);
        kernel.setBlockPolygon(block);
        kernel.setSrsTopoArcs(arcs);
        kernel.process();
        for (TopoArc* arc : kernel.getResultTopoArcs())
            gathered.push_back(arc);
        kernel.reset();
        return true;
    }

private:
    DataPolylineDirGroup& m_op;
    std::vector<int> m_nameBoundary;
};

DataPolylineDirGroup::DataPolylineDirGroup() : m_kernel(PolylineDirGroup::create()) {}

DataPolylineDirGroup::~DataPolylineDirGroup() = default;

// Returns null if allocation fails or if the kernel or the frame's spatial check is absent, which
// is why the other methods use the kernel without testing it.
DataPolylineDirGroup* DataPolylineDirGroup::create()
{
    auto* op = new (std::nothrow) DataPolylineDirGroup();
    if (op != nullptr && (op->m_kernel == nullptr || op->m_frame.getDataSpatialCheck() == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

// Clears the caller's pointer as well, so a second call with the same variable does nothing.
void DataPolylineDirGroup::destroy(DataPolylineDirGroup*& op)
{
    delete op;
    op = nullptr;
}

void DataPolylineDirGroup::reset()
{
    m_frame.reset();
    m_kernel->reset();
    // The kernel's own reset keeps its layer positions, so they need this separate call.
    m_kernel->clearLayerIDs();
    m_identifyFieldName.clear();
    m_artificialFilters.clear();
}

// Repeated calls for one store add to its list. Entries are keyed by store pointer, so the pointer
// must be the one held in the frame's line layers.
void DataPolylineDirGroup::addFilterArtificial(DataStore* store, const StoreCoreVectorT<int>& fids)
{
    if (store == nullptr || fids.empty())
        return;
    StoreCoreVectorT<int>& entry = m_artificialFilters[store];
    entry.insert(entry.end(), fids.begin(), fids.end());
}

void DataPolylineDirGroup::addFilterArtificial(DataStore* store, const char* where)
{
    // Empty text adds nothing instead of being run as a query without a condition.
    if (store == nullptr || where == nullptr || *where == '\0')
        return;
    // The text reaches only the store's own query, which reads and never
    // writes.
    addFilterArtificial(store, store->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects));
}

// Finds the arcs whose source lines were named by the filters. An arc's layer ID is compared with
// a position in the line layers, and its ID with a feature ID.
BlockPolygonFrame::ArcList DataPolylineDirGroup::collectInPolygonArcs(Topology* topology) const
{
    BlockPolygonFrame::ArcList inside;
    if (topology == nullptr || m_artificialFilters.empty())
        return inside;
    std::set<std::pair<int, int>> named;
    const BlockPolygonFrame::StoreList& lines = m_frame.getLineLayers();
    // Only positions marked artificial are considered, so a filter on another layer has no effect.
    // IDs 5 and 9 on position 2 give the pairs (2,5) and (2,9); an arc with layer 1 and ID 9 does
    // not match.
    for (int position : m_frame.artificialPositions()) {
        const auto entry = m_artificialFilters.find(lines[static_cast<std::size_t>(position)]);
        if (entry == m_artificialFilters.end())
            continue;
        for (int fid : entry->second)
            named.emplace(position, fid);
    }
    for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i) {
        TopoArc* arc = topology->getTopoArc(i);
        if (arc != nullptr && named.count(std::make_pair(arc->getLayerID(), arc->getID())) != 0)
            inside.push_back(arc);
    }
    return inside;
}

// Whole-topology run. The artificial filters and the identify field play no part in its step.
bool DataPolylineDirGroup::process()
{
    LastError::clear();
    WholeStep step(*this);
    const bool ok = m_frame.runWholeTopology(step, true);
    // The next run registers its own layers.
    m_kernel->clearLayerIDs();
    return ok;
}

// Block-by-block run, which applies the artificial filters and writes the identify copies. The
// kernel is cleaned up before the result is checked, so a failed run leaves no layer positions
// behind.
bool DataPolylineDirGroup::process2()
{
    LastError::clear();
    BlockStep step(*this);
    const bool ok = m_frame.runBlockLoop(step, true, m_identifyFieldName);
    m_kernel->reset();
    // The next run registers its own layers.
    m_kernel->clearLayerIDs();
    if (!ok)
        LastError::addContext("direction groups");
    return ok;
}

} // namespace RefineOps
} // namespace Vel
