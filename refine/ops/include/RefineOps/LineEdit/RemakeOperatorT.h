#pragma once

// Features of operate layers remade onto the arcs of a topology built over
// standard layers: DataLineStringRemake hands the remake kernel the lines
// of each feature, DataPointRemake its points. Operate layer i is read from
// its start and written into result operate layer i; the result standard
// layers are held for the callers and never written.
//
// Life cycle: create, the layer adders, the settings, process, destroy.
// Failures answer false with the reason in StoreCore::LastError. The
// operators own their topology builder and kernel and are not copied.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace Geometries {
class Geometry;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace RefineOps {

template <class Kernel>
class RemakeOperatorT {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> LayerList;

    RemakeOperatorT(const RemakeOperatorT&) = delete;
    RemakeOperatorT& operator=(const RemakeOperatorT&) = delete;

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

protected:
    RemakeOperatorT();
    ~RemakeOperatorT();

private:
    bool ensureBuilder();
    bool processLayer(StoreCore::DataStore* operate, StoreCore::DataStore* result);
    // The geometry the feature is written with (the caller owns it), or
    // null when it is not written.
    Geometries::Geometry* remadeGeometry(const StoreCore::Feature& feature);

    LayerList m_standardLayers;
    LayerList m_operateLayers;
    LayerList m_resultStandardLayers;
    LayerList m_resultOperateLayers;
    KernelPtr<OverlayOps::DataSpatialCheck> m_check;
    KernelPtr<Kernel> m_kernel;
    double m_bufferDistance = 0;
};

} // namespace RefineOps
} // namespace Vel
