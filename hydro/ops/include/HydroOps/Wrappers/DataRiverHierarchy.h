#pragma once

// The river hierarchy (levels 0 to 3, false single arcs removed) over one
// topology of the source layers, always built with topo process type 63;
// the last source layer is rebuilt entity by entity into the dst layer.

#include <HydroOps/Wrappers/RiverTopologyWrapper.h>

namespace Vel {
namespace HydroKernel {
class RiverHierarchy;
}

namespace HydroOps {

class DataRiverHierarchy {
public:
    DataRiverHierarchy();
    virtual ~DataRiverHierarchy();
    DataRiverHierarchy(const DataRiverHierarchy&) = delete;
    DataRiverHierarchy& operator=(const DataRiverHierarchy&) = delete;

    static DataRiverHierarchy* create();
    static void destroy(DataRiverHierarchy*& object);
    virtual DataRiverHierarchy* clone() const;
    virtual void dispose();

    // Every source layer goes to the builder (the first makes it); the last
    // one given is the one written.
    void addSourceLayer(StoreCore::DataStore* store) { m_core.addSource(store); }
    void addDstLayer(StoreCore::DataStore* store) { m_dst = store; }

    void setFuzzyTolerance(double value) { m_core.builder().setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_core.builder().setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_core.builder().setRedundancyVertexTolerance(value); }
    void setMemeoryLinkFIDs(bool value) { m_core.settings().memoryLinkFIDs = value; }
    void setLinkArcStyle(unsigned char value) { m_core.settings().linkArcStyle = value; }
    void setAngleEpsilon(double value);
    void setLengthEpsilon(double value);

    void buildTopology();
    void processHierarchy();
    // False, with the reason, without a topology or when the writing failed.
    bool exportResultData();

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_core.builder().get(); }
    Algorithm::Topology* getResultTopology() const;
    StoreCore::DataStore* getDstLayer() const { return m_dst; }
    HydroKernel::RiverHierarchy* getKernel() const { return m_core.kernel(); }
    const StoredTopologySettings& getStoredSettings() { return m_core.settings(); }

private:
    RiverTopologyWrapper<HydroKernel::RiverHierarchy> m_core;
    StoreCore::DataStore* m_dst = nullptr;
};

} // namespace HydroOps
} // namespace Vel
