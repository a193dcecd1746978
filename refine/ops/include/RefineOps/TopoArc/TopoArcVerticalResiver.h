#pragma once

// The arc end reviser: every layer read into one topology, the branches of
// the process layers made to leave the restricting layers' through lines
// at right angles within the distance (TopoArcVerticalResive), and the
// layers written back, each feature into the result layer of its own
// source layer.
//
// Layer ids follow the order of addSourceLayer. The restricting layers are
// named by addResLayerID / setResLayerID; the process layers by
// addProcessLayerID, and they are the layers the export writes: without
// any, every layer is written, the restricting ones included.
//
// Every process builds the topology afresh from the layers with the
// reader's settings as the setters left them. Failures answer false with
// the reason in StoreCore::LastError; nothing is printed.

#include <RefineOps/Frame/TopologyOperatorFrame.h>
#include <RefineOps/TopoArc/TopoArcReaderOperator.h>

#include <RefineKernel/ArcRepair/TopoArcVerticalResive.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace RefineOps {

class TopoArcVerticalResiver : private TopoArcReaderOperator {
public:
    TopoArcVerticalResiver();
    ~TopoArcVerticalResiver();
    // The operator owns its reader and kernel: one owner each.
    TopoArcVerticalResiver(const TopoArcVerticalResiver&) = delete;
    TopoArcVerticalResiver& operator=(const TopoArcVerticalResiver&) = delete;

    static TopoArcVerticalResiver* create();
    // Null is fine; clears the pointer.
    static void destroy(TopoArcVerticalResiver*& op);

    // No layers, an empty topology object and the reader's build settings
    // at their defaults; the kernel forgets its restricting layers and the
    // process layer ids are emptied. The distance and the restructure flag
    // stay.
    void reset();

    // A null store is ignored.
    void addSourceLayer(StoreCore::DataStore* store) { m_frame.addSourceLayer(store); }
    using TopoArcReaderOperator::getDataSpatialCheck;
    // The kernel's topology: null before the first process.
    Algorithm::Topology* getTopology() const;
    RefineKernel::TopoArcVerticalResive* getKernel() const { return m_kernel.get(); }

    // ---- Build settings (the reader's) ----------------------------------------

    using TopoArcReaderOperator::setFuzzyTolerance;
    using TopoArcReaderOperator::setIntersectionEpsilon;
    using TopoArcReaderOperator::setRedundancyVertexTolerance;
    using TopoArcReaderOperator::setLinkArcStyle;
    using TopoArcReaderOperator::setMemeoryLinkFIDs;
    using TopoArcReaderOperator::setTopoProcessType;
    using TopoArcReaderOperator::setTesselationMode;
    using TopoArcReaderOperator::setPrecision;

    // ---- Kernel settings ---------------------------------------------------------

    void setDistanceEpsilon(double value) { kernel()->setDistanceEpsilon(value); }
    void addResLayerID(int layerId) { kernel()->addResLayerID(layerId); }
    void setResLayerID(const Algorithm::AlgorithmVectorT<int>& layerIds) { kernel()->setResLayerID(layerIds); }

    // ---- Held by the operator ------------------------------------------------------

    void addProcessLayerID(int layerId) { m_processLayerIds.push_back(layerId); }
    void setRestructEntity(bool value) { m_restructEntity = value; }

    // ---- Running ---------------------------------------------------------------------

    // Builds from the layers and revises the branches. False without a
    // reader or a topology, and when the kernel finds nothing to revise or
    // lacks its restricting layers or distance.
    bool process();

    // Every feature of the process layers (of every layer when none is
    // named) rebuilt into the result layer at its source layer's position.
    bool exportResultData(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results);
    // The same into new shapefiles at the paths, after the schema of the
    // source layer each pairs with; they replace what lies at the paths
    // only once all of them are written.
    bool exportResultData(StoreCore::StoreCoreVectorT<const char*>& resultPaths);

private:
    RefineKernel::TopoArcVerticalResive* kernel();
    TopologyOperatorFrame::ExportSettings exportSettings() const;

    KernelPtr<RefineKernel::TopoArcVerticalResive> m_kernel;
    bool m_restructEntity = true;
    Algorithm::AlgorithmVectorT<int> m_processLayerIds;
};

} // namespace RefineOps
} // namespace Vel
