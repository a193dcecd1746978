#pragma once

// The stroke-selection operators: road layers and restrict road layers read
// into one topology, one road-shape kernel of RefineKernel run on it in
// place (it drops arcs), the roads that remain written back. The three
// share this template and differ in their kernel (the Rows below):
//
// - FeatureStrokeSelector (FeatureStrokeSelect): side parts and short
//   named strokes of features;
// - RoadBackShapeProcessory (RoadBackShapeProcessor): back shapes, faces of
//   one or two roads, road ends on small faces, rings, by backMode;
// - RoadMeshDensitySelector (RoadMeshDensitySelect): roads of dense meshes.
//
// Each kernel setter forwards its value unchanged to the kernel setter of
// the same name; a setter that the operator's kernel does not have fails
// to compile when it is used.
//
// Life cycle: create, addResLineSourceLayer for every restrict layer and
// addLineSourceLayer for every road layer (in any order: the position among
// the two calls is the layer id), addOutputLayer for every road layer
// (output k receives the k-th road layer; restrict layers have no output),
// the setters, process, destroy. Every process builds the topology again
// with the tolerances held at that moment.
//
// Failures answer false with the reason in StoreCore::LastError; nothing is
// printed.

#include <RefineOps/Frame/TopologyOperatorFrame.h>
#include <RefineOps/RoadShape/RoadShapeLayers.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/RoadShape/FeatureStrokeSelect.h>
#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>
#include <RefineKernel/RoadShape/RoadMeshDensitySelect.h>

#include <StoreCore/LastError.h>

#include <cstdint>
#include <new>
#include <set>
#include <string>

namespace Vel {
namespace RefineOps {

template <class Rows>
class StrokeSelectionOperator {
public:
    using Kernel = typename Rows::Kernel;

    StrokeSelectionOperator() : m_kernel(Kernel::create()) {}
    ~StrokeSelectionOperator()
    {
        m_layers.clear();
        if (m_kernel != nullptr)
            m_kernel->reset();
    }
    // One owner of the reader, its topology and the kernel.
    StrokeSelectionOperator(const StrokeSelectionOperator&) = delete;
    StrokeSelectionOperator& operator=(const StrokeSelectionOperator&) = delete;

    static StrokeSelectionOperator* create()
    {
        auto* op = new (std::nothrow) StrokeSelectionOperator();
        if (op != nullptr && (op->m_kernel == nullptr || op->m_layers.getDataSpatialCheck() == nullptr)) {
            delete op;
            op = nullptr;
        }
        return op;
    }
    static void destroy(StrokeSelectionOperator*& op)
    {
        delete op;
        op = nullptr;
    }

    // Empties the reader (no origin stores, an empty topology object), the
    // line, restrict and output lists and the restrict ids given, and resets
    // the kernel. The held settings stay.
    void reset()
    {
        m_layers.clear();
        m_givenRestrictIds.clear();
        if (m_kernel != nullptr)
            m_kernel->reset();
    }

    // ---- Layers --------------------------------------------------------------
    // A null store is ignored.
    void addLineSourceLayer(StoreCore::DataStore* store) { m_layers.addLineLayer(store, false); }
    void addResLineSourceLayer(StoreCore::DataStore* store) { m_layers.addLineLayer(store, true); }
    void addOutputLayer(StoreCore::DataStore* store) { m_layers.addOutputLayer(store); }
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getOutputLayers() { return m_layers.getOutputLayers(); }

    // ---- The reader's settings (forwarded at once) ---------------------------
    void addNameFields(const char* name) { check()->addNameFields(name); }
    void setImportTopoConnectionString(const char* text) { check()->setImportTopoConnectionString(text); }
    void setExportTopoConnectionString(const char* text) { check()->setExportTopoConnectionString(text); }
    void setMemeoryLinkFIDs(bool value) { check()->setMemeoryLinkFIDs(value); }
    void setTopoProcessType(int value) { check()->setTopoProcessType(static_cast<std::uint64_t>(value)); }
    void setLinkArcStyle(unsigned char style) { check()->setLinkArcStyle(style); }

    // ---- Held by the operator ------------------------------------------------
    // The build tolerances, handed to the reader by every build.
    void setFuzzyTolerance(double value) { m_layers.setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_layers.setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_layers.setRedundancyVertexTolerance(value); }
    // Whether the written roads are rebuilt into whole features.
    void setRestuctEntity(bool value) { m_restructEntity = value; }

    // ---- The kernel's settings -----------------------------------------------
    // A further restrict layer id, told to the kernel at once and again by
    // every process (which tells it the ids of the restrict layers too).
    void addRestrictLayerID(int layerId)
    {
        m_givenRestrictIds.insert(layerId);
        kernel()->addRestrictLayerID(layerId);
    }
    void setBackArcLength(double value) { kernel()->setBackArcLength(value); }
    void setIArcLength(double value) { kernel()->setIArcLength(value); }
    void setFArcLength(double value) { kernel()->setFArcLength(value); }
    void setBackMode(unsigned char mode) { kernel()->setBackMode(mode); }
    void setFilterMethod(int method) { kernel()->setFilterMethod(method); }
    void setPreserveTopology(bool value) { kernel()->setPreserveTopology(value); }
    void setbqStyle(unsigned char style) { kernel()->setbqStyle(style); }
    void setNetPolygonStyle(unsigned char style) { kernel()->setNetPolygonStyle(style); }
    void setIsProcessByStroke(bool value) { kernel()->setIsProcessByStroke(value); }
    void setAngleEpsilon(double value) { kernel()->setAngleEpsilon(value); }
    void setLinkArcLength(double value) { kernel()->setLinkArcLength(value); }
    void setLinkArcLength2(double value) { kernel()->setLinkArcLength2(value); }
    void setLinkArcLength3(double value) { kernel()->setLinkArcLength3(value); }
    void setRingArcLength(double value) { kernel()->setRingArcLength(value); }
    void setEndStrokeCurvity(double value) { kernel()->setEndStrokeCurvity(value); }
    void setEndStrokeLengthRatio(double value) { kernel()->setEndStrokeLengthRatio(value); }
    void setEndStrokeControlType(std::uint64_t type) { kernel()->setEndStrokeControlType(type); }
    void setPolygonNarrowLength(double value) { kernel()->setPolygonNarrowLength(value); }
    void setPolygonAverageWidth(double value) { kernel()->setPolygonAverageWidth(value); }
    void setPolygonArea(double value) { kernel()->setPolygonArea(value); }
    void setPolygonLength(double value) { kernel()->setPolygonLength(value); }
    void setIsUnionPolygon(bool value) { kernel()->setIsUnionPolygon(value); }
    void setPolygonMethod(int method) { kernel()->setPolygonMethod(method); }
    void setNarrowLengthReverse(bool value) { kernel()->setNarrowLengthReverse(value); }
    void setStrokeLength(double value) { kernel()->setStrokeLength(value); }
    void setEndStrokeSortType(unsigned char type) { kernel()->setEndStrokeSortType(type); }
    void setMeshDensity(double value) { kernel()->setMeshDensity(value); }
    void setDealMeshStyle(unsigned char style) { kernel()->setDealMeshStyle(style); }

    // ---- Running -------------------------------------------------------------

    // The build of process alone. True when a topology exists afterwards.
    bool buildTopology() { return m_layers.build(); }
    // Null before the first build or import.
    Algorithm::Topology* getLineTopology() const { return m_layers.getTopology(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_layers.getDataSpatialCheck(); }
    Kernel* getKernel() const { return m_kernel.get(); }

    // The kernel told the layer ids of the restrict layers (their real
    // positions), the topology built (or imported), the kernel run on it,
    // the remaining roads exported. False, with the reason, when no topology
    // results (the kernel does not run), when the kernel refuses, or when
    // the export fails. Without an output layer the kernel runs and nothing
    // is written.
    bool process()
    {
        StoreCore::LastError::clear();
        Kernel* k = kernel();
        if (k == nullptr)
            return StoreCore::LastError::fail(Rows::kStep, "the kernel cannot be made");
        // The kernels are reset before they run again: their working sets
        // may hold arcs of the topology the build below replaces. The reset
        // forgets the restrict ids, so they are told anew.
        k->reset();
        for (int id : m_givenRestrictIds)
            k->addRestrictLayerID(id);
        for (int id : m_layers.markedRestrictIDs())
            k->addRestrictLayerID(id);
        if (!m_layers.build())
            return false;
        k->setLineTopology(m_layers.getTopology());
        if (!k->process())
            return StoreCore::LastError::fail(Rows::kStep, "the kernel refused to run on the topology");
        return exportResultData();
    }

    // The roads that remain, the k-th road layer into output k (after the
    // topology is written to the export connection string, when one is
    // set). True, writing nothing, without a line layer, an output layer or
    // a road layer beside the restrict layers.
    bool exportResultData()
    {
        const std::set<int> restrictIds = m_layers.markedRestrictIDs();
        if (!m_layers.hasRoadsToWrite(restrictIds))
            return true;
        return m_layers.exportRoads(m_kernel != nullptr ? m_kernel->getTopology() : nullptr, restrictIds,
                                    m_restructEntity, nullptr);
    }

private:
    Kernel* kernel()
    {
        if (m_kernel == nullptr)
            m_kernel.reset(Kernel::create());
        return m_kernel.get();
    }
    OverlayOps::DataSpatialCheck* check() const { return m_layers.getDataSpatialCheck(); }

    RoadShapeLayers m_layers;
    KernelPtr<Kernel> m_kernel;
    std::set<int> m_givenRestrictIds;
    bool m_restructEntity = false;
};

struct FeatureStrokeSelectorRows {
    using Kernel = RefineKernel::FeatureStrokeSelect;
    static constexpr const char* kStep = "feature stroke selection";
};
struct RoadBackShapeProcessoryRows {
    using Kernel = RefineKernel::RoadBackShapeProcessor;
    static constexpr const char* kStep = "road back shapes";
};
struct RoadMeshDensitySelectorRows {
    using Kernel = RefineKernel::RoadMeshDensitySelect;
    static constexpr const char* kStep = "road mesh density selection";
};

using FeatureStrokeSelector = StrokeSelectionOperator<FeatureStrokeSelectorRows>;
using RoadBackShapeProcessory = StrokeSelectionOperator<RoadBackShapeProcessoryRows>;
using RoadMeshDensitySelector = StrokeSelectionOperator<RoadMeshDensitySelectorRows>;

} // namespace RefineOps
} // namespace Vel
