#pragma once

// Island arcs and single arcs of a river net deleted by the river net
// kernel, which the writing runs; the last source layer is rebuilt entity
// by entity into the dst layer.

#include <HydroOps/Wrappers/RiverTopologyWrapper.h>

namespace Vel {
namespace HydroKernel {
class RiverNetDeal;
}

namespace HydroOps {

class DataRiverNetDeal {
public:
    DataRiverNetDeal();
    virtual ~DataRiverNetDeal();
    DataRiverNetDeal(const DataRiverNetDeal&) = delete;
    DataRiverNetDeal& operator=(const DataRiverNetDeal&) = delete;

    static DataRiverNetDeal* create();
    static void destroy(DataRiverNetDeal*& object);
    virtual DataRiverNetDeal* clone() const;
    virtual void dispose();

    void addSourceLayer(StoreCore::DataStore* store) { m_core.addSource(store); }
    void addDstLayer(StoreCore::DataStore* store) { m_dst = store; }

    void setFuzzyTolerance(double value) { m_core.builder().setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_core.builder().setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_core.builder().setRedundancyVertexTolerance(value); }
    void setMemeoryLinkFIDs(bool value) { m_core.settings().memoryLinkFIDs = value; }
    void setLinkArcStyle(unsigned char value) { m_core.settings().linkArcStyle = value; }
    void setTopoProcessType(int value) { m_core.settings().topoProcessType = value; }
    void setLengthEpsilon(double value);
    void setAreaEpsilon(double value);

    void buildTopology();
    // Runs the kernel over the built topology (each call again), then
    // writes. False, with the reason, without a topology or when the
    // writing failed.
    bool exportResultData();

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_core.builder().get(); }
    HydroKernel::RiverNetDeal* getKernel() const { return m_core.kernel(); }
    const StoredTopologySettings& getStoredSettings() { return m_core.settings(); }

private:
    RiverTopologyWrapper<HydroKernel::RiverNetDeal> m_core;
    StoreCore::DataStore* m_dst = nullptr;
};

} // namespace HydroOps
} // namespace Vel
