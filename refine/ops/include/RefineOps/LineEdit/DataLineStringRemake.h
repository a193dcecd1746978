#pragma once

// Lines drawn beside a standard network remade onto its arcs. A topology
// is built over the standard layers; every feature of operate layer i has
// its lines remade by the remake kernel against it and is written into
// result operate layer i, as the one line the kernel gives, a multi line of
// several, or unchanged when the kernel gives none. The result standard
// layers are held for the callers and never written.
//
// Life cycle: create, the layer adders, the settings, process, destroy.
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace RefineKernel {
class LineStringRemake;
}
namespace RefineOps {

class DataLineStringRemake {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> LayerList;

    DataLineStringRemake();
    ~DataLineStringRemake();
    DataLineStringRemake(const DataLineStringRemake&) = delete;
    DataLineStringRemake& operator=(const DataLineStringRemake&) = delete;

    static DataLineStringRemake* create();
    static void destroy(DataLineStringRemake*& op);

    // Empties the four lists, the kernel and the topology builder.
    void reset();

    // A null store is ignored. A standard layer is also an origin store of
    // the topology.
    void addStandardDataStore(StoreCore::DataStore* store);
    void setStandardDataStores(const LayerList& stores);
    void addOperateDataStore(StoreCore::DataStore* store);
    void setOperateDataStores(const LayerList& stores) { m_operateLayers = stores; }
    void addResStandardDataStore(StoreCore::DataStore* store);
    void setResStandardDataStores(const LayerList& stores) { m_resultStandardLayers = stores; }
    void addResOperateDataStore(StoreCore::DataStore* store);
    void setResOperateDataStores(const LayerList& stores) { m_resultOperateLayers = stores; }

    // Forwarded to the kernel; a buffer distance not above 0 refuses the run.
    void setBufferDis(double value);
    void setChangeTopo(bool value);
    void setProcessMode(char value);
    // Forwarded to the topology builder.
    void setFuzzyTolerance_Source(double value);
    void setIntersectionEpsilon_Source(double value);
    void setRedundancyVertexTolerance_Source(double value);

    bool process();

private:
    bool ensureBuilder();
    bool processLayer(StoreCore::DataStore* operate, StoreCore::DataStore* result);

    LayerList m_standardLayers;
    LayerList m_operateLayers;
    LayerList m_resultStandardLayers;
    LayerList m_resultOperateLayers;
    KernelPtr<OverlayOps::DataSpatialCheck> m_check;
    KernelPtr<RefineKernel::LineStringRemake> m_kernel;
    double m_bufferDistance = 0;
};

} // namespace RefineOps
} // namespace Vel
