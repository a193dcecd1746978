#pragma once

// The dangling-arc hooker: line, polygon and reference layers read into one
// topology, the arc hook kernel run on it (it extends, fits, links and
// deletes dangling line ends as the bits of its mode style say), and every
// feature rebuilt into the result layer of its own source layer.
//
// Layer ids are the order of all addLineLayer, addPolygonLayer and
// addRefLayer calls together; the id adders tell the kernel which of them
// are lines to hook, polygons and references. Almost every setter goes to
// the kernel at once; the build settings go to the reader, the four shared
// tolerances and the link-arc style to both.
//
// Every process imports the stored topology (when the import connection
// string names one) or builds from the layers again. The kernel's answer is
// process's answer; a refusal leaves its reason in StoreCore::LastError.
// The export writes even after a failed process: the features as the
// topology holds them.

#include <RefineOps/Frame/TopologyOperatorFrame.h>
#include <RefineOps/TopoArc/TopoArcReaderOperator.h>

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace RefineOps {

class TopoArcHooker : private TopoArcReaderOperator {
public:
    TopoArcHooker();
    ~TopoArcHooker();
    // The operator owns its reader and kernel: one owner each.
    TopoArcHooker(const TopoArcHooker&) = delete;
    TopoArcHooker& operator=(const TopoArcHooker&) = delete;

    static TopoArcHooker* create();
    // Null is fine; clears the pointer.
    static void destroy(TopoArcHooker*& op);

    // No layers, an empty topology object and the reader's build settings
    // at their defaults; the kernel forgets its layer ids. The kernel's
    // parameters and the restructure flag stay.
    void reset();

    // ---- Layers ---------------------------------------------------------------

    // The next origin store (null is ignored); the three are one adder.
    void addLineLayer(StoreCore::DataStore* store) { m_frame.addSourceLayer(store); }
    void addPolygonLayer(StoreCore::DataStore* store) { m_frame.addSourceLayer(store); }
    void addRefLayer(StoreCore::DataStore* store) { m_frame.addSourceLayer(store); }
    void addLineLayerID(int layerId) { kernel()->addLineLayerID(layerId); }
    void addPolygonLayerID(int layerId) { kernel()->addPolygonLayerID(layerId); }
    void addRefLayerID(int layerId) { kernel()->addRefLayerID(layerId); }
    void setLineLayerID(const Algorithm::AlgorithmVectorT<int>& layerIds);
    void setPolygonLayerID(const Algorithm::AlgorithmVectorT<int>& layerIds);
    void setRefLayerID(const Algorithm::AlgorithmVectorT<int>& layerIds);

    // ---- Build settings (the reader's) ----------------------------------------

    using TopoArcReaderOperator::setMemeoryLinkFIDs;
    using TopoArcReaderOperator::setTopoProcessType;
    using TopoArcReaderOperator::setImportTopoConnectionString;
    using TopoArcReaderOperator::setExportTopoConnectionString;

    // ---- Reader and kernel ----------------------------------------------------

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setLinkArcStyle(unsigned char style);

    // ---- Held by the operator ---------------------------------------------------

    void setRestructEntity(bool value) { m_restructEntity = value; }

    // ---- Kernel settings (angles in radians) ------------------------------------

    void setDistanceEpsilon(double value) { kernel()->setDistanceEpsilon(value); }
    void setLargeDistanceEpsilon(double value) { kernel()->setLargeDistanceEpsilon(value); }
    void setFittingNodeEpsilon(double value) { kernel()->setFittingNodeEpsilon(value); }
    void setFittingNodeLargeEpsilon(double value) { kernel()->setFittingNodeLargeEpsilon(value); }
    void setFittingNodeLargeAngleEpsilon(double value) { kernel()->setFittingNodeLargeAngleEpsilon(value); }
    void setDangleArcLength(double value) { kernel()->setDangleArcLength(value); }
    void setDangleArcSmallAngle(double value) { kernel()->setDangleArcSmallAngle(value); }
    void setDelDistanceEpsilon(double value) { kernel()->setDelDistanceEpsilon(value); }
    void setTCrossAngleEpsilon(double value) { kernel()->setTCrossAngleEpsilon(value); }
    void setTCrossDistanceEpsilon(double value) { kernel()->setTCrossDistanceEpsilon(value); }
    void setCornerArcDistanceEpsilon(double value) { kernel()->setCornerArcDistanceEpsilon(value); }
    void setCornerArcDistRate(double value) { kernel()->setCornerArcDistRate(value); }
    void setStaggerDistance(double value) { kernel()->setStaggerDistance(value); }
    void setSimplifyEpsilon(double value) { kernel()->setSimplifyEpsilon(value); }
    void setBreakAngleEpsilon(double value) { kernel()->setBreakAngleEpsilon(value); }
    void setBendRatio(double value) { kernel()->setBendRatio(value); }
    void setHitRatio(double value) { kernel()->setHitRatio(value); }
    void setScaleEpsilon(double value) { kernel()->setScaleEpsilon(value); }
    void setAngleEpsilon(double value) { kernel()->setAngleEpsilon(value); }
    void setNodeLinkDistance(double value) { kernel()->setNodeLinkDistance(value); }
    void setNodeLinkAngleEpsilon(double value) { kernel()->setNodeLinkAngleEpsilon(value); }
    void setBendStyle(unsigned char value) { kernel()->setBendStyle(value); }
    void setTCrossStyle(unsigned char value) { kernel()->setTCrossStyle(value); }
    void setCrossArc(bool value) { kernel()->setCrossArc(value); }
    void setCrossPolygon(bool value) { kernel()->setCrossPolygon(value); }
    void setToPolygonModeStyle(unsigned char value) { kernel()->setToPolygonModeStyle(value); }
    void setExtendStyle(std::uint64_t value) { kernel()->setExtendStyle(value); }
    void setModeStyle(std::uint64_t value) { kernel()->setModeStyle(value); }

    // ---- Running ------------------------------------------------------------------

    using TopoArcReaderOperator::getDataSpatialCheck;
    // The kernel's topology: null before the first process.
    Algorithm::Topology* getTopology() const;
    RefineKernel::TopoArcHook* getKernel() const { return m_kernel.get(); }

    // Imports or builds the topology afresh and runs the kernel. False
    // without a reader or a topology, or when the kernel refuses (no line
    // layer id, no arc), with the reason in StoreCore::LastError.
    bool process();

    // Writes the topology to the export connection string (when one is
    // set), then every feature rebuilt into the result layer at its source
    // layer's position. No error layers.
    bool exportResultData(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results);
    // The same into new shapefiles at the paths, after the schema of the
    // source layer each pairs with; they replace what lies at the paths
    // only once all of them are written.
    bool exportResultData(StoreCore::StoreCoreVectorT<const char*>& resultPaths);

private:
    RefineKernel::TopoArcHook* kernel();
    TopologyOperatorFrame::ExportSettings exportSettings() const;

    KernelPtr<RefineKernel::TopoArcHook> m_kernel;
    bool m_restructEntity = true;
};

} // namespace RefineOps
} // namespace Vel
