#pragma once

// Parallel lines thinned block by block through direction groups: inside
// every block (BlockPolygonFrame) the kernel PolylineDirGroup groups the
// lines by direction and spacing and keeps every few of each row. The
// selected lines go to the output layers, the ones the kernel left out to
// the no-select output layers (to the output layers when there are none),
// and each block part that held lines leaves a copy of its block feature
// in the identify layer, flagged with "1" in the identify field when the
// kernel found at least the parallel district count of parallel arcs.
//
// Artificial features (man-made canals) named by id or by a where text are
// handed to the kernel as the lines lying inside the block.
//
// Life cycle: create, the layers (line layers first, the name and boundary
// layers again as line layers after the others), the settings, process2
// (or process for the whole-topology variant), getIdentifyPolygonDataStores
// for the identify stores to release, destroy. Failures answer false with
// the reason in StoreCore::LastError; the caller abandons its staged
// outputs.

#include <RefineOps/BlockGroup/BlockPolygonFrame.h>

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include <cstdint>
#include <map>
#include <string>

namespace Vel {
namespace RefineOps {

class DataPolylineDirGroup {
public:
    DataPolylineDirGroup();
    ~DataPolylineDirGroup();
    DataPolylineDirGroup(const DataPolylineDirGroup&) = delete;
    DataPolylineDirGroup& operator=(const DataPolylineDirGroup&) = delete;

    static DataPolylineDirGroup* create();
    static void destroy(DataPolylineDirGroup*& op);

    // The frame's reset, the kernel's, the identify field name and the
    // artificial id filters. The line and output layers stay.
    void reset();

    // ---- Layers (BlockPolygonFrame) -----------------------------------------------
    void addLineSourceLayer(StoreCore::DataStore* store) { m_frame.addLineSourceLayer(store); }
    void addPolygonDataStore(StoreCore::DataStore* store) { m_frame.addPolygonDataStore(store); }
    void addOutputLayer(StoreCore::DataStore* store) { m_frame.addOutputLayer(store); }
    void addNoSelectOutputLayer(StoreCore::DataStore* store) { m_frame.addNoSelectOutputLayer(store); }
    void addIdentifyPolygonDataStore(StoreCore::DataStore* store) { m_frame.addIdentifyPolygonDataStore(store); }
    void addNameLayer(StoreCore::DataStore* store) { m_frame.addNameLayer(store); }
    void addBoundaryLayer(StoreCore::DataStore* store) { m_frame.addBoundaryLayer(store); }
    void addArtificialDataStore(StoreCore::DataStore* store) { m_frame.addArtificialDataStore(store); }
    BlockPolygonFrame::StoreList& getIdentifyPolygonDataStores() { return m_frame.getIdentifyPolygonDataStores(); }

    // Artificial features by id: a null store or an empty list is ignored;
    // the ids are appended to the store's entry.
    void addFilterArtificial(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    // By a where text, through the store's own attribute query: a null
    // store or a null or empty text is ignored, and a text matching nothing
    // adds no entry.
    void addFilterArtificial(StoreCore::DataStore* store, const char* where);
    const std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>>& getFilterArtificial() const
    {
        return m_artificialFilters;
    }
    // The arcs of the topology, in its arc order, that come from the
    // features named by id of the line layers that are artificial layers
    // with an entry: the kernel's in-polygon arcs of a block.
    BlockPolygonFrame::ArcList collectInPolygonArcs(Algorithm::Topology* topology) const;

    // ---- Settings ------------------------------------------------------------------
    void setFuzzyTolerance(double value) { m_frame.setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_frame.setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_frame.setRedundancyVertexTolerance(value); }
    void addNameFields(const char* name) { m_frame.addNameFields(name); }
    void addSubNameField(const char* name) { m_frame.addSubNameField(name); }
    void setImportTopoConnectionString(const char* text) { m_frame.setImportTopoConnectionString(text); }
    void setExportTopoConnectionString(const char* text) { m_frame.setExportTopoConnectionString(text); }
    void setMemeoryLinkFIDs(bool value) { m_frame.setMemeoryLinkFIDs(value); }
    void setTopoProcessType(int value) { m_frame.setTopoProcessType(value); }
    void setLinkArcStyle(unsigned char value) { m_frame.setLinkArcStyle(value); }
    // Stored; neither variant reads it.
    void setRestuctEntity(bool value) { m_frame.setRestuctEntity(value); }
    // The least number of parallel arcs for which a block is flagged; 0
    // never flags.
    void setParallelDistrictCount(std::uint64_t count) { m_parallelDistrictCount = count; }
    // UTF-8; null reads as empty, which writes no flag.
    void setIdentifyFieldName(const char* name) { m_identifyFieldName = name != nullptr ? name : ""; }

    // ---- The kernel's settings -----------------------------------------------------
    void setBendRatio(double value) { m_kernel->setBendRatio(value); }
    void setAngleDiffEpsilon(double radians) { m_kernel->setAngleDiffEpsilon(radians); }
    void setInterValMaxDis(double value) { m_kernel->setInterValMaxDis(value); }
    void setInterValDis(double value) { m_kernel->setInterValDis(value); }
    void setStrokeLength(double value) { m_kernel->setStrokeLength(value); }
    void setBoundaryArcAreaRatio(double value) { m_kernel->setBoundaryArcAreaRatio(value); }
    void setBoundaryArcLengthRatio(double value) { m_kernel->setBoundaryArcLengthRatio(value); }
    void setBoundaryStrokeLength(double value) { m_kernel->setBoundaryStrokeLength(value); }
    void setStepNumber(std::uint64_t value) { m_kernel->setStepNumber(value); }
    void setBoundaryStepNumber(std::uint64_t value) { m_kernel->setBoundaryStepNumber(value); }
    void setProcessMode(std::uint64_t value) { m_kernel->setProcessMode(value); }

    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    RefineKernel::PolylineDirGroup* getKernel() const { return m_kernel.get(); }
    BlockPolygonFrame& getFrame() { return m_frame; }

    // ---- Processing ----------------------------------------------------------------
    // The standard build; answers whether a topology is there.
    bool buildTopology() { return m_frame.buildTopology(); }
    // The whole-topology variant: the kernel's selected arcs of every block
    // written through the builder into the output layers.
    bool process();
    // The block loop; the lines, the unselected lines and the block copies.
    bool process2();

private:
    class BlockStep;
    class WholeStep;

    BlockPolygonFrame m_frame;
    KernelPtr<RefineKernel::PolylineDirGroup> m_kernel;
    std::uint64_t m_parallelDistrictCount = 0;
    std::string m_identifyFieldName;
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>> m_artificialFilters;
};

} // namespace RefineOps
} // namespace Vel
