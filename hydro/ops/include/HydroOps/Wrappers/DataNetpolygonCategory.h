#pragma once

// The arcs of a river net sorted into a network result and a tree result
// by the net-polygon category kernel; each result is rebuilt from its arcs
// into its own layers (network layers, tree layers), source i into layer i.

#include <HydroOps/Wrappers/RiverTopologyWrapper.h>

namespace Vel {
namespace HydroKernel {
class NetpolygonCategory;
}

namespace HydroOps {

class DataNetpolygonCategory {
public:
    DataNetpolygonCategory();
    virtual ~DataNetpolygonCategory();
    DataNetpolygonCategory(const DataNetpolygonCategory&) = delete;
    DataNetpolygonCategory& operator=(const DataNetpolygonCategory&) = delete;

    static DataNetpolygonCategory* create();
    static void destroy(DataNetpolygonCategory*& object);
    virtual DataNetpolygonCategory* clone() const;
    virtual void dispose();

    void addSourceLayer(StoreCore::DataStore* store) { m_core.addSource(store); }
    // Null is ignored.
    void addNetworkLayer(StoreCore::DataStore* store);
    void addTreeLayer(StoreCore::DataStore* store);

    void setFuzzyTolerance(double value) { m_core.builder().setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_core.builder().setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_core.builder().setRedundancyVertexTolerance(value); }
    void setMemeoryLinkFIDs(bool value) { m_core.settings().memoryLinkFIDs = value; }
    void setLinkArcStyle(unsigned char value) { m_core.settings().linkArcStyle = value; }
    void setTopoProcessType(int value) { m_core.settings().topoProcessType = value; }
    void setAreaEpsilon(double value);
    void setArcsEpsilon(int value);

    void buildTopology();
    void processNetpolygonCategory();
    // The network result into the network layers, then the tree result into
    // the tree layers; a kind without layers is not written. False, with
    // the reason, when a writing failed.
    bool exportResultData();

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_core.builder().get(); }
    HydroKernel::NetpolygonCategory* getKernel() const { return m_core.kernel(); }
    const StoredTopologySettings& getStoredSettings() { return m_core.settings(); }

private:
    RiverTopologyWrapper<HydroKernel::NetpolygonCategory> m_core;
    StoreList m_networkLayers;
    StoreList m_treeLayers;
};

} // namespace HydroOps
} // namespace Vel
