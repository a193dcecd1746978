#pragma once

// The topology arc classifier: every layer read into one topology, the
// arcs of the process layers sorted into classes (isolated, dangling,
// middle, boundary, bridge, ...) by TopoArcClassify and those of the
// classes asked for that pass their length or area test taken out; the
// remaining features written back, and, when removed-arc layers are given,
// the removed arcs too, each into the removed-arc layer of its source
// layer.
//
// Layer ids follow the order of addSourceLayer. The process layers are the
// layers classified and the layers exported; without any, every arc is
// classified and every layer written.
//
// Life cycle: create, addSourceLayer, the setters, buildTopology,
// processClassify, exportResultData, destroy. Failures answer false with
// the reason in StoreCore::LastError; nothing is printed.

#include <RefineOps/Frame/TopologyOperatorFrame.h>
#include <RefineOps/TopoArc/TopoArcReaderOperator.h>

#include <RefineKernel/ArcRepair/TopoArcClassify.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace RefineOps {

class TopoArcClassifier : private TopoArcReaderOperator {
public:
    TopoArcClassifier();
    ~TopoArcClassifier();
    // The operator owns its reader and kernel: one owner each.
    TopoArcClassifier(const TopoArcClassifier&) = delete;
    TopoArcClassifier& operator=(const TopoArcClassifier&) = delete;

    static TopoArcClassifier* create();
    // Null is fine; clears the pointer.
    static void destroy(TopoArcClassifier*& op);

    // No layers, an empty topology object and the reader's build settings
    // at their defaults; the process layer ids and the removed-arc layers
    // emptied; the kernel forgets its class thresholds and layers and
    // destroys the removed arcs it still lists. The held flags stay.
    void reset();

    // A null store is ignored.
    void addSourceLayer(StoreCore::DataStore* store) { m_frame.addSourceLayer(store); }
    using TopoArcReaderOperator::getDataSpatialCheck;
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    RefineKernel::TopoArcClassify* getKernel() const { return m_kernel.get(); }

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

    // The thresholds of the classes without their own.
    void setLengthEpsilon(double value) { kernel()->setLengthEpsilon(value); }
    void setAreaEpsilon(double value) { kernel()->setAreaEpsilon(value); }
    // The thresholds of one class (a class code, TopoArcClassify::ArcType).
    void setProcessEpsilon(int classCode, double lengthEpsilon, double areaEpsilon);
    // The bit set of the classes to process.
    void setProcessType(int classes) { kernel()->setProcessType(classes); }

    // ---- Held by the operator ------------------------------------------------------

    void addProcessLayerID(int layerId) { m_processLayerIds.push_back(layerId); }
    void setSelectMethod(int method) { m_selectMethod = method; }
    void setIsUnion(bool value) { m_isUnion = value; }
    void setIsRingArea(bool value) { m_isRingArea = value; }
    void setRestructEntity(bool value) { m_restructEntity = value; }
    // Copies the list; empty means the removed arcs are not recorded.
    void setRemoveArcDataStores(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& stores)
    {
        m_removeArcStores = stores;
    }
    // After an export, the handles the builder wrote through (a field
    // insertion may have replaced a store); the caller releases them.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getRemoveArcDataStores() { return m_removeArcStores; }

    // ---- Running ---------------------------------------------------------------------

    // Reads every layer into the topology. False without a reader or a
    // source layer.
    bool buildTopology();
    // Classifies and removes; records the removed arcs when removed-arc
    // layers are given. False, doing nothing, without a topology.
    bool processClassify();
    // The remaining features of the export layers into the result layers,
    // then the removed arcs (cleaned as a topology of their own) into the
    // removed-arc layers. False when either write failed.
    bool exportResultData(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results);

private:
    RefineKernel::TopoArcClassify* kernel();
    bool exportRemovedArcs();

    KernelPtr<RefineKernel::TopoArcClassify> m_kernel;
    bool m_restructEntity = true;
    int m_selectMethod = 0;
    bool m_isUnion = false;
    bool m_isRingArea = true;
    Algorithm::AlgorithmVectorT<int> m_processLayerIds;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_removeArcStores;
};

} // namespace RefineOps
} // namespace Vel
