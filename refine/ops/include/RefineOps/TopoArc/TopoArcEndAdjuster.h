#pragma once

// The arc end adjuster: the ends of line arcs straightened and prolonged
// onto polygon boundaries by TopoArcEndAdjust, in one of two modes.
//  - Whole mode (process mode bit 0x1): the line, polygon and reference
//    layers read into one topology (or the topology named by the import
//    connection string), the kernel run once against the polygon layers,
//    every layer written back.
//  - Per-polygon mode: for each polygon of the polygon layers, the lines
//    that belong to it read into a small topology, the kernel run against
//    that polygon's rings, and those lines written at once into the result
//    layer of their line layer. With bit 0x4 a line belongs to a polygon
//    whose interior holds its middle points (or, failing any, more than
//    half of its length); without it, a line belongs to every polygon it
//    meets. Every line is written once: by the first polygon that takes
//    it, or unchanged after the last polygon when none does.
// Bit 0x8 switches the kernel's extend mode on.
//
// Layer ids: the line layers 0 to n-1, then (whole mode) the polygon and
// the reference layers in the order added. In per-polygon mode result
// layer i receives line layer i, so at least as many result layers as line
// layers are needed.
//
// Failures answer false with the reason in StoreCore::LastError; nothing is
// printed.

#include <RefineOps/Frame/TopologyOperatorFrame.h>
#include <RefineOps/TopoArc/TopoArcReaderOperator.h>

#include <RefineKernel/ArcHook/TopoArcEndAdjust.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace OverlayOps {
class TopologyArcBuilder;
}

namespace RefineOps {

class TopoArcEndAdjuster : private TopoArcReaderOperator {
public:
    // Process mode bits.
    static constexpr unsigned char kWholeMode = 0x1;
    static constexpr unsigned char kMiddlePointRule = 0x4;
    static constexpr unsigned char kKernelExtendMode = 0x8;

    // One store of a per-polygon build with the feature ids read from it.
    struct LayerSelection {
        StoreCore::DataStore* store = nullptr;
        StoreCore::StoreCoreVectorT<int> fids;
    };
    using LayerSelections = std::vector<LayerSelection>;

    TopoArcEndAdjuster();
    ~TopoArcEndAdjuster();

    static TopoArcEndAdjuster* create();
    // Null is fine; clears the pointer.
    static void destroy(TopoArcEndAdjuster*& op);

    // No layers (the four lists emptied), an empty topology object and the
    // reader's build settings at their defaults; the builder and the kernel
    // reset, and the kernel's layer ids forgotten. The kernel's epsilons,
    // the process mode and the restructure flag stay.
    void reset();

    // ---- Layers (null is ignored) ---------------------------------------------

    void addLineLayer(StoreCore::DataStore* store);
    void addPolygonLayer(StoreCore::DataStore* store);
    void addRefLayer(StoreCore::DataStore* store);
    void addResultLayer(StoreCore::DataStore* store);

    // ---- Kernel settings ----------------------------------------------------------

    void setDistanceEpsilon(double value) { kernel()->setDistanceEpsilon(value); }
    void setRateEpsilon(double value) { kernel()->setRateEpsilon(value); }
    void setExtendEpsilon(double value) { kernel()->setExtendEpsilon(value); }

    // ---- Build settings (the reader's) ------------------------------------------

    using TopoArcReaderOperator::setFuzzyTolerance;
    using TopoArcReaderOperator::setIntersectionEpsilon;
    using TopoArcReaderOperator::setRedundancyVertexTolerance;
    using TopoArcReaderOperator::setLinkArcStyle;
    using TopoArcReaderOperator::setMemeoryLinkFIDs;
    using TopoArcReaderOperator::setTopoProcessType;
    using TopoArcReaderOperator::setImportTopoConnectionString;
    using TopoArcReaderOperator::setExportTopoConnectionString;

    // ---- Held by the operator -------------------------------------------------------

    void setRestructEntity(bool value) { m_restructEntity = value; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    unsigned char getProcessMode() const { return m_processMode; }

    // ---- Running ----------------------------------------------------------------------

    using TopoArcReaderOperator::getDataSpatialCheck;
    // The kernel's topology: null before a run, and after a per-polygon run.
    Algorithm::Topology* getTopology() const;
    RefineKernel::TopoArcEndAdjust* getKernel() const { return m_kernel.get(); }

    // Adjusts and writes, in the mode of the process mode. Whole mode: false
    // without a topology; otherwise the kernel's answer, false also when the
    // export failed. Per-polygon mode: true when at least one polygon's
    // kernel run succeeded and every line was written.
    bool process();
    // Gives the kernel the layer ids of the mode: once, unless the mode or
    // the layers changed since (the kernel's id sets are then given anew).
    void cacFilterLayerID(bool wholeMode);
    // Prepares the builder for the mode. False (the reason in LastError)
    // when per-polygon mode has fewer result layers than line layers.
    bool initialExportData(bool wholeMode);

    // The whole build: the topology named by the import connection string,
    // or else the line, polygon and reference layers read in that order.
    // False when no topology results.
    bool buildTopology();
    // Reads exactly the selected features of each store, the stores in
    // order (a store's index is its layer id). False for an empty list.
    bool buildTopology(LayerSelections& pairs);
    // The per-polygon build: the features of each line layer that belong to
    // the polygon (the lines this run has written already left out) paired
    // with their layer and built. With a polygon store and a feature id,
    // that feature of the store and the features of each reference layer
    // that meet the polygon are paired too, after the line layers. False
    // without line layers.
    bool buildTopology(const Geometries::Geometry* polygon, LayerSelections& pairs,
                       StoreCore::DataStore* polygonStore = nullptr, int featureId = -1);
    // Writes the topology to the export connection string (when one is
    // set) and rebuilds its features into the layers initialExportData
    // prepared.
    bool exportResultData();

private:
    RefineKernel::TopoArcEndAdjust* kernel();
    bool processWhole();
    bool processPerPolygon();
    // One polygon: the build, the kernel's run and the write. ran tells
    // whether the kernel answered true.
    bool adjustPolygon(const Geometries::Geometry* polygon, bool& ran);
    // The lines no polygon took, copied unchanged into their result layers.
    bool writeUntakenLines();
    StoreCore::StoreCoreVectorT<int> linesOfPolygon(StoreCore::DataStore* store, int layerId,
                                                    const Geometries::Geometry* polygon) const;

    struct BuilderDeleter {
        void operator()(OverlayOps::TopologyArcBuilder* builder) const;
    };

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_lineLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygonLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_refLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultLayers;
    std::unique_ptr<OverlayOps::TopologyArcBuilder, BuilderDeleter> m_builder;
    KernelPtr<RefineKernel::TopoArcEndAdjust> m_kernel;
    bool m_restructEntity = true;
    // The mission default: per-polygon mode with the middle-point rule (bit
    // 0x2 selects nothing).
    unsigned char m_processMode = 6;
    // What cacFilterLayerID last gave the kernel: the mode and the layer
    // counts; none before the first call and after reset.
    bool m_layerIdsGiven = false;
    bool m_layerIdsWhole = false;
    std::size_t m_layerIdCounts[3] = {0, 0, 0};
    // Whether the reader's origin stores are the whole build's layers.
    bool m_wholeOrigins = false;
    // The (line layer, feature id) pairs a per-polygon run has written.
    std::set<std::pair<int, int>> m_written;
};

} // namespace RefineOps
} // namespace Vel
