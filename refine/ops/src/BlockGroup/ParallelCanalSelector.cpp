/*
 * Picks out parallel canals with a ParallelCanalSelect kernel and writes the chosen lines.
 * process2 goes block by block: a block with a large enough share of artificial lines that the
 * kernel also recognises is thinned by the kernel, and the others pass through unchanged. process
 * skips that test, runs the kernel on each block of one topology and hands the gathered arcs back
 * to m_frame. In both, m_frame drives the loop through a step object, and the kernel's results
 * must be taken before its reset.
 */
#include <RefineOps/BlockGroup/ParallelCanalSelector.h>

#include "BlockLinePortions.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <new>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::Topology;
using RefineKernel::ParallelCanalSelect;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// The positions must be in ascending order for the binary search to work.
bool canalSelectorHas(const std::vector<int>& positions, int layerId)
{
    return std::binary_search(positions.begin(), positions.end(), layerId);
}

} // namespace

// The operator's additions to the block loop.
class ParallelCanalSelector::BlockStep : public BlockPolygonFrame::BlockStep {
public:
    explicit BlockStep(ParallelCanalSelector& op) : m_op(op) {}

    // The two lists are copied as well as told to the kernel, because processBlock needs them
    // again for the length ratio and for leaving out name and boundary lines.
    void blockRebuilt(Topology*, const std::vector<int>& nameBoundary, const std::vector<int>& artificial) override
    {
        m_nameBoundary = nameBoundary;
        m_artificial = artificial;
        for (int position : nameBoundary)
            m_op.m_kernel->addNameBoudaryLayerID(position);
        for (int position : artificial)
            m_op.m_kernel->addArtificialLayerID(position);
    }

    void blockWithoutArcs() override { m_op.m_kernel->reset(); }

    // Decides first whether the block is a canal district, then writes it by one of two ways. The
    // cheap length ratio comes first; the kernel is loaded and asked to recognise only if the
    // ratio is exceeded, so process below finds its input already set.
    bool processBlock(const BlockPolygonFrame::Block& block) override
    {
        ParallelCanalSelect& kernel = *m_op.m_kernel;
        BlockPolygonFrame& frame = m_op.m_frame;
        bool district = false;
        if (isArtificialRatioExceeded(*block.arcs, m_nameBoundary, m_artificial, m_op.m_artificialRiverRatio)) {
            kernel.setTopology(block.topology);
            kernel.setBlockPolygon(block.part);
            kernel.setSrsTopoArcs(*block.arcs);
            district = kernel.recognize();
        }
        bool ok;
        if (district) {
            kernel.process();
            ok = frame.insertArcFeaturesByLayer(kernel.getResultTopoArcs(), *block.fetched, frame.getOutputLayers(),
                                                true);
        } else {
            // The block's lines unchanged, those of the name and boundary
            // layers left out.
            BlockPolygonFrame::ArcList lines;
            for (TopoArc* arc : *block.arcs)
                if (!canalSelectorHas(m_nameBoundary, arc->getLayerID()))
                    lines.push_back(arc);
            // Blocks that are no district go to the no-select layers if there are some; otherwise
            // they share the output layers with the selected canals.
            BlockPolygonFrame::StoreList& targets = frame.getNoSelectOutputLayers().empty()
                                                        ? frame.getOutputLayers()
                                                        : frame.getNoSelectOutputLayers();
            ok = frame.insertArcFeaturesByLayer(lines, *block.fetched, targets, true);
        }
        // The reset waits until the insert is done, since the result arcs are read from the
        // kernel. It also runs when recognise said no and the kernel still holds this block.
        kernel.reset();
        return ok;
    }

private:
    ParallelCanalSelector& m_op;
    std::vector<int> m_nameBoundary;
    std::vector<int> m_artificial;
};

// The operator's additions to the whole-topology variant.
class ParallelCanalSelector::WholeStep : public BlockPolygonFrame::WholeTopologyStep {
public:
    explicit WholeStep(ParallelCanalSelector& op) : m_op(op) {}

    // Only the name and boundary layers are told in this variant; they are told once, ahead of the
    // blocks.
    void prepare(const std::vector<int>& nameBoundary) override
    {
        // The kernel keeps its layers across reset.
        for (int position : nameBoundary)
            m_op.m_kernel->addNameBoudaryLayerID(position);
    }

    bool processBlock(Topology* topology, const Geometries::Polygon* block, const BlockPolygonFrame::ArcList& arcs,
                      BlockPolygonFrame::ArcList& gathered) override
    {
        ParallelCanalSelect& kernel = *m_op.m_kernel;
        kernel.setTopology(topology);
        kernel.setBlockPolygon(block);
        kernel.setSrsTopoArcs(arcs);
        kernel.process();
        // The arcs are copied into the frame's list as pointers before the reset empties the
        // kernel. They belong to the topology shared by the blocks.
        for (TopoArc* arc : kernel.getResultTopoArcs())
            gathered.push_back(arc);
        kernel.reset();
        return true;
    }

private:
    ParallelCanalSelector& m_op;
};

ParallelCanalSelector::ParallelCanalSelector() : m_kernel(ParallelCanalSelect::create()) {}

ParallelCanalSelector::~ParallelCanalSelector() = default;

// Gives null if the kernel or the frame's spatial check is missing, so the other methods use
// m_kernel without a test.
ParallelCanalSelector* ParallelCanalSelector::create()
{
    auto* op = new (std::nothrow) ParallelCanalSelector();
    if (op != nullptr && (op->m_kernel == nullptr || op->m_frame.getDataSpatialCheck() == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void ParallelCanalSelector::destroy(ParallelCanalSelector*& op)
{
    delete op;
    op = nullptr;
}

void ParallelCanalSelector::reset()
{
    m_frame.reset();
    m_kernel->reset();
    m_artificial.clear();
}

// The store is noted here as well as in the frame, which is why reset has to clear m_artificial
// separately.
void ParallelCanalSelector::addArtificialDataStore(DataStore* store)
{
    m_artificial.insert(store);
    m_frame.addArtificialDataStore(store);
}

// Compares lengths, not counts, and leaves name and boundary lines out of both sums. With 75 of
// 100 units artificial and a ratio of 0.5 the answer is yes; with exactly 50 it is no, as the test
// is strict. Both position lists must be sorted.
bool ParallelCanalSelector::isArtificialRatioExceeded(const BlockPolygonFrame::ArcList& arcs,
                                                      const std::vector<int>& nameBoundary,
                                                      const std::vector<int>& artificial, double ratio)
{
    double total = 0.0;
    double artificialLength = 0.0;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getLineString() == nullptr || canalSelectorHas(nameBoundary, arc->getLayerID()))
            continue;
        const double length = BlockLinePortions::lineLength(arc->getLineString()->getPoints());
        total += length;
        if (canalSelectorHas(artificial, arc->getLayerID()))
            artificialLength += length;
    }
    // The test for a positive total comes first to keep an empty block from dividing by zero; such
    // a block counts as not exceeded.
    return total > 0.0 && ratio < artificialLength / total;
}

bool ParallelCanalSelector::process()
{
    LastError::clear();
    WholeStep step(*this);
    const bool ok = m_frame.runWholeTopology(step, false);
    m_kernel->reset();
    if (!ok)
        LastError::addContext("parallel canals");
    return ok;
}

bool ParallelCanalSelector::process2()
{
    LastError::clear();
    BlockStep step(*this);
    // The steps hold a reference to this operator and live on the stack, so the frame may use them
    // only during this call.
    const bool ok = m_frame.runBlockLoop(step, false, std::string());
    m_kernel->reset();
    if (!ok)
        LastError::addContext("parallel canals");
    return ok;
}

} // namespace RefineOps
} // namespace Vel
