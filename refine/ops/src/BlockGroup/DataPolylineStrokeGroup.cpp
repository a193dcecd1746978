/*
 * Runs a PolylineStrokeGroup kernel over line topologies and writes the resulting lines to the
 * output layers. m_frame drives the work and calls back a step object, which hands topology, block
 * polygon and arcs to m_kernel, runs it and resets it. process lets the kernel edit one topology
 * block by block and writes it once at the end; process2 writes after each block, or makes a
 * single run over all the data when there are no block layers. A feature can be fetched by more
 * than one block, so process2 remembers the lines written and later adds just the missing pieces.
 */
#include <RefineOps/BlockGroup/DataPolylineStrokeGroup.h>

#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include "BlockLinePortions.h"

#include <Algorithm/index/RTree.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::Topology;
using RefineKernel::PolylineStrokeGroup;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The kernel cleans the whole topology the way its stroke walk expects:
// every clean-up step of the build.
const std::uint64_t kStrokeGroupProcessType = 63;

// Pieces left between the arcs of different builds shorter than this are
// rounding, not line.
const double kStrokeGroupNoise = 1e-7;

// Gives the bounding box of the line, widened by reach on each side: the points (0,0) and (10,5)
// with reach 1 give low (-1,-1) and high (11,6). A line without points leaves low at plus infinity
// and high at minus infinity.
void strokeGroupBox(const BlockLinePortions::Line& line, double reach, double low[2], double high[2])
{
    low[0] = low[1] = HUGE_VAL;
    high[0] = high[1] = -HUGE_VAL;
    for (const Geometries::Point& p : line) {
        low[0] = std::min(low[0], p.X() - reach);
        low[1] = std::min(low[1], p.Y() - reach);
        high[0] = std::max(high[0], p.X() + reach);
        high[1] = std::max(high[1], p.Y() + reach);
    }
}

// The kernel's run over one block: a block where no two lines run parallel
// has nothing to group and stays as it is; any other stopped phase fails the
// operator with the kernel's reason.
bool strokeGroupRun(PolylineStrokeGroup& kernel)
{
    // The pair list is asked for only after process has failed, and before the callers reset the
    // kernel. An empty list turns the failure into success, so the caller goes on and writes the
    // lines.
    if (kernel.process() || kernel.getParallelArcPairs().empty())
        return true;
    // The kernel's reason names itself and its phase; the operator's step
    // is put before it by the caller.
    LastError::set(kernel.getErrorMessage());
    return false;
}

// The binary search needs nameBoundary in ascending order. Artificial layers are not tested here,
// so their lines are exported like ordinary ones.
bool strokeGroupExported(const std::vector<int>& nameBoundary, int layerId)
{
    return layerId >= 0 && !std::binary_search(nameBoundary.begin(), nameBoundary.end(), layerId);
}

} // namespace

// Holds the lines put out by the earlier blocks of a process2 run. The tree stores positions in
// the vector instead of pointers, so it stays valid when the vector grows and moves its lines.
struct DataPolylineStrokeGroup::WrittenLines {
    std::vector<BlockLinePortions::Line> lines;
    Algorithm::RTree<std::size_t> index;

    void add(const BlockLinePortions::Line& line)
    {
        // With fewer than two points there is no stretch that the line could cover.
        if (line.size() < 2)
            return;
        double low[2], high[2];
        strokeGroupBox(line, 0.0, low, high);
        // The number filed in the tree is the place the line is about to take, so this has to come
        // before the push_back.
        index.insertRect(low, high, lines.size());
        lines.push_back(line);
    }
    // Finds candidates by their boxes alone; the exact comparison is left to the caller. The
    // pointers lead into the vector and hold only until the next add.
    std::vector<const BlockLinePortions::Line*> near(const BlockLinePortions::Line& line, double reach) const
    {
        double low[2], high[2];
        strokeGroupBox(line, reach, low, high);
        std::vector<std::size_t> found;
        index.searchRect(low, high, found);
        // Sorting brings the hits into the order in which the lines were written, so the result
        // does not depend on how the tree walks its nodes.
        std::sort(found.begin(), found.end());
        std::vector<const BlockLinePortions::Line*> result;
        for (std::size_t at : found)
            result.push_back(&lines[at]);
        return result;
    }
};

// The operator's additions to the block loop.
class DataPolylineStrokeGroup::BlockStep : public BlockPolygonFrame::BlockStep {
public:
    explicit BlockStep(DataPolylineStrokeGroup& op) : m_op(op) {}

    // The layer numbers go to the kernel after each rebuild because processBlock ends with a
    // reset, which drops them.
    void blockRebuilt(Topology*, const std::vector<int>& nameBoundary, const std::vector<int>& artificial) override
    {
        PolylineStrokeGroup& kernel = *m_op.m_kernel;
        for (int position : nameBoundary)
            kernel.addNameBoudaryLayerID(position);
        for (int position : artificial)
            kernel.addArtificialLayerID(position);
    }

    // processBlock has no arcs to work on here, so its reset is made up for; otherwise the numbers
    // told in blockRebuilt would still be there at the next rebuild.
    void blockWithoutArcs() override { m_op.m_kernel->reset(); }

    bool processBlock(const BlockPolygonFrame::Block& block) override
    {
        PolylineStrokeGroup& kernel = *m_op.m_kernel;
        kernel.setTopology(block.topology);
        kernel.setBlockPolygon(block.part);
        kernel.setSrsTopoArcs(*block.arcs);
        // outPut is reached only if the kernel run succeeded, so a failed block writes nothing.
        // The reset below follows in both cases.
        const bool ok = strokeGroupRun(kernel) && m_op.outPut(block.topology, block.fetched);
        kernel.reset();
        return ok;
    }

private:
    DataPolylineStrokeGroup& m_op;
};

// The operator's additions to the whole-topology variant: the kernel edits
// the one topology block by block, which is written once at the end.
class DataPolylineStrokeGroup::WholeStep : public BlockPolygonFrame::WholeTopologyStep {
public:
    explicit WholeStep(DataPolylineStrokeGroup& op) : m_op(op) {}

    // There is nothing to do up front, since processBlock tells the layers afresh for each block.
    void prepare(const std::vector<int>&) override {}

    // The list for gathered arcs is left unused: the kernel's result stays in the shared topology,
    // which writeTopology puts out later.
    bool processBlock(Topology* topology, const Geometries::Polygon* block, const BlockPolygonFrame::ArcList& arcs,
                      BlockPolygonFrame::ArcList&) override
    {
        PolylineStrokeGroup& kernel = *m_op.m_kernel;
        // The kernel forgets the layers at its reset.
        m_op.tellKernelLayers();
        kernel.setTopology(topology);
        kernel.setBlockPolygon(block);
        kernel.setSrsTopoArcs(arcs);
        const bool ok = strokeGroupRun(kernel);
        kernel.reset();
        return ok;
    }

    bool writesTopology() const override { return true; }
    bool writeTopology(Topology* topology) override { return m_op.outPut(topology); }

private:
    DataPolylineStrokeGroup& m_op;
};

DataPolylineStrokeGroup::DataPolylineStrokeGroup()
    : m_builder(OverlayOps::TopologyArcBuilder::create()), m_kernel(PolylineStrokeGroup::create()),
      m_writtenLines(new WrittenLines())
{
    m_frame.setBuildProcessType(kStrokeGroupProcessType);
    // The no-select output layers receive nothing.
    m_frame.setPassThroughToOutputs(true);
}

DataPolylineStrokeGroup::~DataPolylineStrokeGroup() = default;

// Returns null if the object itself, its kernel, its builder or the frame's spatial check could
// not be made, so the other methods may use these members without testing them.
DataPolylineStrokeGroup* DataPolylineStrokeGroup::create()
{
    auto* op = new (std::nothrow) DataPolylineStrokeGroup();
    if (op != nullptr
        && (op->m_kernel == nullptr || op->m_builder == nullptr || op->m_frame.getDataSpatialCheck() == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataPolylineStrokeGroup::destroy(DataPolylineStrokeGroup*& op)
{
    delete op;
    op = nullptr;
}

// The record of written lines is not touched here; process2 starts a new one by itself.
void DataPolylineStrokeGroup::reset()
{
    m_frame.reset();
    m_kernel->reset();
    m_builder->reset();
    m_identifyFieldName.clear();
}

// The numbers are positions in the frame's list of line layers, the same numbering that the arcs
// carry as their layer ID.
void DataPolylineStrokeGroup::tellKernelLayers()
{
    for (int position : m_frame.nameBoundaryPositions())
        m_kernel->addNameBoudaryLayerID(position);
    for (int position : m_frame.artificialPositions())
        m_kernel->addArtificialLayerID(position);
}

bool DataPolylineStrokeGroup::buildTopology()
{
    if (!m_frame.buildTopology())
        return false;
    tellKernelLayers();
    return true;
}

// Writes the topology's exported layers in one of two ways. Without fetched features, or if none
// of them was written before, the builder puts out everything at once; otherwise
// writeUnwrittenArcs goes arc by arc. With three line layers and name boundary layer 1, the
// exported list is 0 and 2.
bool DataPolylineStrokeGroup::outPut(Topology* topology, const BlockPolygonFrame::FetchedFeatures* fetched)
{
    OverlayOps::TopologyArcBuilder& builder = *m_builder;
    builder.reset();
    builder.setSourceLayers(m_frame.getLineLayers());
    builder.setResultLayers(m_frame.getOutputLayers());
    builder.setRestuctEntity(m_frame.getRestuctEntity());
    const std::vector<int> nameBoundary = m_frame.nameBoundaryPositions();
    Algorithm::AlgorithmVectorT<int> exported;
    for (std::size_t i = 0; i < m_frame.getLineLayers().size(); ++i)
        if (strokeGroupExported(nameBoundary, static_cast<int>(i)))
            exported.push_back(static_cast<int>(i));
    if (!exported.empty())
        builder.setExportLayerIDs(exported);

    // One feature already written by an earlier block is enough to send the whole block down the
    // slower way, because the builder would write that feature's line a second time.
    bool writtenBefore = false;
    if (fetched != nullptr)
        for (const auto& entry : *fetched)
            writtenBefore = writtenBefore || m_frame.isFeatureWritten(entry.first.first, entry.first.second);
    bool ok = true;
    if (!writtenBefore) {
        builder.setTopology(topology);
        // Slots of removed arcs stay in the list as null, so the size alone does not tell whether
        // any arc is left.
        std::size_t arcsLeft = 0;
        for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i)
            if (topology->getTopoArc(i) != nullptr)
                ++arcsLeft;
        // The kernel may have removed every arc: nothing to write is no
        // failure.
        ok = arcsLeft == 0 || m_frame.getOutputLayers().empty() || builder.restructGeometry();
        if (!ok)
            LastError::setIfNone("stroke groups", "the output layers refused the lines");
    } else {
        ok = writeUnwrittenArcs(topology, nameBoundary, *fetched);
    }
    // The lines are recorded after the writing: done earlier, each arc of this block would find
    // itself in the record and count as covered.
    if (fetched != nullptr) {
        recordWrittenLines(topology, nameBoundary);
        // A feature is marked even if the kernel removed its arcs, so a later block that fetches
        // it takes the piecewise way too.
        for (const auto& entry : *fetched)
            if (strokeGroupExported(nameBoundary, entry.first.first))
                m_frame.markFeatureWritten(entry.first.first, entry.first.second);
    }
    builder.clear();
    return ok;
}

// Compares each exported arc with the recorded lines and writes only the stretches they do not
// cover. With a fuzzy tolerance of 0.001 the comparison allows 0.0020001: twice the snapping plus
// the noise. Nothing is inserted until all copies are made, so a failed copy leaves the outputs
// untouched.
bool DataPolylineStrokeGroup::writeUnwrittenArcs(Topology* topology, const std::vector<int>& nameBoundary,
                                                 const BlockPolygonFrame::FetchedFeatures& fetched)
{
    // Both lines may have been snapped by the fuzzy tolerance, each its own
    // way.
    const double tolerance = 2.0 * m_frame.getFuzzyTolerance() + kStrokeGroupNoise;
    BlockPolygonFrame::StoreList& outputs = m_frame.getOutputLayers();
    std::map<int, StoreCoreVectorT<Feature*>> byLayer;
    // Frees the copies on each way out, also after a successful insert. It is declared after
    // byLayer and so is destroyed before it, while the map still exists.
    struct Release {
        std::map<int, StoreCoreVectorT<Feature*>>& groups;
        ~Release()
        {
            for (auto& group : groups)
                for (Feature* feature : group.second)
                    Feature::DestroyFeature(feature);
        }
    } release{byLayer};
    for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i) {
        TopoArc* arc = topology->getTopoArc(i);
        if (arc == nullptr || arc->getLineString() == nullptr || !strokeGroupExported(nameBoundary, arc->getLayerID()))
            continue;
        const std::size_t layer = static_cast<std::size_t>(arc->getLayerID());
        // The arc's ID serves as the FID of its source feature. An arc whose layer and ID match no
        // fetched feature has no attributes to copy and is passed over below.
        const auto source = fetched.find(std::make_pair(arc->getLayerID(), arc->getID()));
        if (layer >= outputs.size() || outputs[layer] == nullptr || source == fetched.end() || source->second == nullptr)
            continue;
        const BlockLinePortions::Line& line = arc->getLineString()->getPoints();
        // An arc may give several stretches, each becoming a feature of its own, or none if it is
        // covered from end to end.
        for (const BlockLinePortions::Line& stretch : BlockLinePortions::uncoveredStretches(
                 line, m_writtenLines->near(line, tolerance), tolerance, kStrokeGroupNoise)) {
            Feature* clone = source->second->CloneWithoutGeometry();
            if (clone == nullptr)
                return LastError::fail("stroke groups", "a line feature cannot be copied");
            clone->SetGeometry(Geometries::GeometryFactory::createLineString(stretch), true);
            // Several stretches can come from one source feature, so none of them may keep its
            // FID.
            clone->SetFID(-1);
            clone->SetFeatureSchema(outputs[layer]->GetFeatureSchema());
            byLayer[arc->getLayerID()].push_back(clone);
        }
    }
    for (auto& group : byLayer)
        if (!m_frame.insertFeatures(outputs[static_cast<std::size_t>(group.first)], group.second))
            return false;
    return true;
}

// Takes the arcs as the kernel left them, by the same filter as the export. Arcs found covered are
// recorded again, which does no harm to the comparison.
void DataPolylineStrokeGroup::recordWrittenLines(Topology* topology, const std::vector<int>& nameBoundary)
{
    for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i) {
        const TopoArc* arc = topology->getTopoArc(i);
        if (arc == nullptr || arc->getLineString() == nullptr || !strokeGroupExported(nameBoundary, arc->getLayerID()))
            continue;
        m_writtenLines->add(arc->getLineString()->getPoints());
    }
}

// Treats the whole data as one block. A topology that is not built, or holds no arcs, counts as
// nothing to do and not as a failure.
bool DataPolylineStrokeGroup::processWholeData()
{
    if (!buildTopology())
        return true;
    Topology* topology = getTopology();
    BlockPolygonFrame::ArcList arcs;
    for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i)
        if (TopoArc* arc = topology->getTopoArc(i))
            arcs.push_back(arc);
    if (arcs.empty())
        return true;
    m_kernel->setTopology(topology);
    // There is no block outline in this variant, so the kernel gets null for it.
    m_kernel->setBlockPolygon(nullptr);
    m_kernel->setSrsTopoArcs(arcs);
    const bool ok = strokeGroupRun(*m_kernel) && outPut(topology);
    m_kernel->reset();
    return ok;
}

bool DataPolylineStrokeGroup::process()
{
    LastError::clear();
    WholeStep step(*this);
    const bool ok = m_frame.runWholeTopology(step, true);
    m_kernel->reset();
    if (!ok)
        LastError::addContext("stroke groups");
    return ok;
}

bool DataPolylineStrokeGroup::process2()
{
    LastError::clear();
    // A new record for each run: lines left from an earlier run would otherwise hide stretches
    // that this run has to write.
    m_writtenLines.reset(new WrittenLines());
    bool ok;
    if (m_frame.getBlockLayers().empty()) {
        ok = processWholeData();
    } else {
        BlockStep step(*this);
        ok = m_frame.runBlockLoop(step, true, m_identifyFieldName);
    }
    m_kernel->reset();
    if (!ok)
        LastError::addContext("stroke groups");
    return ok;
}

} // namespace RefineOps
} // namespace Vel
