#pragma once

// Groups of parallel strokes (the carriageways of one road, a row of
// canals) merged block by block, or over the whole data: inside every
// block (BlockPolygonFrame) the kernel PolylineStrokeGroup edits the
// block's topology in place, and the edited features are written back
// through an owned arc builder into the output layers. The features of
// the name and boundary layers are not written.
//
// A feature that meets several blocks is written once, by the first block
// that writes it, as that block's kernel left it; a line that meets no
// block (or only blocks without arcs) is written unchanged. Nothing is
// written to the no-select output layers, nor into the identify layers,
// which only get their identify field when it is missing.
//
// Life cycle: create, the layers (line layers first, the name and boundary
// layers again as line layers after the others), the settings, process2
// (or process for the whole-topology variant), getIdentifyPolygonDataStores
// for the identify stores to release, destroy. Failures answer false with
// the reason in StoreCore::LastError; the caller abandons its staged
// outputs.

#include <RefineOps/BlockGroup/BlockPolygonFrame.h>

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {
class TopologyArcBuilder;
}
namespace RefineOps {

class DataPolylineStrokeGroup {
public:
    DataPolylineStrokeGroup();
    ~DataPolylineStrokeGroup();
    DataPolylineStrokeGroup(const DataPolylineStrokeGroup&) = delete;
    DataPolylineStrokeGroup& operator=(const DataPolylineStrokeGroup&) = delete;

    static DataPolylineStrokeGroup* create();
    static void destroy(DataPolylineStrokeGroup*& op);

    // The frame's reset, the kernel's and the builder's, and the identify
    // field name. The line and output layers stay.
    void reset();

    // ---- Layers (BlockPolygonFrame) -----------------------------------------------
    void addLineSourceLayer(StoreCore::DataStore* store) { m_frame.addLineSourceLayer(store); }
    void addPolygonDataStore(StoreCore::DataStore* store) { m_frame.addPolygonDataStore(store); }
    void addOutputLayer(StoreCore::DataStore* store) { m_frame.addOutputLayer(store); }
    // Kept; nothing is written to them.
    void addNoSelectOutputLayer(StoreCore::DataStore* store) { m_frame.addNoSelectOutputLayer(store); }
    void addIdentifyPolygonDataStore(StoreCore::DataStore* store) { m_frame.addIdentifyPolygonDataStore(store); }
    void addNameLayer(StoreCore::DataStore* store) { m_frame.addNameLayer(store); }
    void addBoundaryLayer(StoreCore::DataStore* store) { m_frame.addBoundaryLayer(store); }
    void addArtificialDataStore(StoreCore::DataStore* store) { m_frame.addArtificialDataStore(store); }
    BlockPolygonFrame::StoreList& getIdentifyPolygonDataStores() { return m_frame.getIdentifyPolygonDataStores(); }

    // ---- Settings ------------------------------------------------------------------
    void setFuzzyTolerance(double value) { m_frame.setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_frame.setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_frame.setRedundancyVertexTolerance(value); }
    void addNameFields(const char* name) { m_frame.addNameFields(name); }
    void addSubNameField(const char* name) { m_frame.addSubNameField(name); }
    void setImportTopoConnectionString(const char* text) { m_frame.setImportTopoConnectionString(text); }
    void setExportTopoConnectionString(const char* text) { m_frame.setExportTopoConnectionString(text); }
    void setMemeoryLinkFIDs(bool value) { m_frame.setMemeoryLinkFIDs(value); }
    // Every build passes the kernel's own process type instead.
    void setTopoProcessType(int value) { m_frame.setTopoProcessType(value); }
    void setLinkArcStyle(unsigned char value) { m_frame.setLinkArcStyle(value); }
    // Handed to the builder: the written features are rebuilt whole rather
    // than one feature per arc.
    void setRestuctEntity(bool value) { m_frame.setRestuctEntity(value); }
    // Stored; no step reads it.
    void setParallelDistrictCount(std::uint64_t count) { m_parallelDistrictCount = count; }
    std::uint64_t getParallelDistrictCount() const { return m_parallelDistrictCount; }
    // UTF-8; null reads as empty, which adds no field.
    void setIdentifyFieldName(const char* name) { m_identifyFieldName = name != nullptr ? name : ""; }

    // ---- The kernel's settings -----------------------------------------------------
    void setAngleDiffEpsilon(double radians) { m_kernel->setParallelAngleEpsilon(radians); }
    void setInterValDis(double distance) { m_kernel->setInterValDis(distance); }
    void setStepNumber(std::uint64_t step) { m_kernel->setStepNumber(step); }
    void setMultiParallelMode(unsigned char mode) { m_kernel->setMultiParallelMode(mode); }
    // Accepted for the missions that pass them; the kernel has no use for
    // them.
    void setBendRatio(double) {}
    void setInterValMaxDis(double) {}
    void setStrokeLength(double) {}
    void setBoundaryArcAreaRatio(double) {}
    void setBoundaryArcLengthRatio(double) {}
    void setBoundaryStrokeLength(double) {}
    void setBoundaryStepNumber(std::uint64_t) {}
    void setProcessMode(std::uint64_t) {}

    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    RefineKernel::PolylineStrokeGroup* getKernel() const { return m_kernel.get(); }
    BlockPolygonFrame& getFrame() { return m_frame; }

    // ---- Processing ----------------------------------------------------------------
    // The standard build (with the kernel's process type); answers whether
    // a topology is there. When it built, the kernel knows the name,
    // boundary and artificial positions.
    bool buildTopology();
    // The whole-topology variant: the kernel runs on every block of the one
    // topology, which is then written as the block loop writes a block's.
    bool process();
    // The block loop; without block layers the whole data is one run.
    bool process2();

private:
    class BlockStep;
    class WholeStep;

    void tellKernelLayers();
    // Writes the features of the exported layers rebuilt from the
    // topology. With fetched (a block's features), what earlier blocks
    // wrote of them is not written again, and they are recorded as
    // written.
    bool outPut(Algorithm::Topology* topology, const BlockPolygonFrame::FetchedFeatures* fetched = nullptr);
    // The arcs of a block some of whose features earlier blocks wrote: of
    // each, the stretches those did not write, one feature each with the
    // attributes of the arc's feature.
    bool writeUnwrittenArcs(Algorithm::Topology* topology, const std::vector<int>& nameBoundary,
                            const BlockPolygonFrame::FetchedFeatures& fetched);
    void recordWrittenLines(Algorithm::Topology* topology, const std::vector<int>& nameBoundary);
    bool processWholeData();

    BlockPolygonFrame m_frame;
    KernelPtr<OverlayOps::TopologyArcBuilder> m_builder;
    KernelPtr<RefineKernel::PolylineStrokeGroup> m_kernel;
    std::uint64_t m_parallelDistrictCount = 0;
    std::string m_identifyFieldName;
    // The lines the block loop wrote: a feature is written by the first
    // block that holds it, and a later block's arc (which its build may
    // have merged with other features' arcs through pseudo nodes, under
    // either id) writes only the stretches these do not cover.
    struct WrittenLines;
    std::unique_ptr<WrittenLines> m_writtenLines;
};

} // namespace RefineOps
} // namespace Vel
