#pragma once

// The tributaries that touch the main river, kept by the touching river
// kernel, which builds a new topology of its result; the last source layer
// is rebuilt from that topology by name id into the dst layer.

#include <HydroOps/Wrappers/RiverTopologyWrapper.h>

namespace Vel {
namespace HydroKernel {
class TouchMainRive;
}

namespace HydroOps {

class DataTouchRiver {
public:
    DataTouchRiver();
    virtual ~DataTouchRiver();
    DataTouchRiver(const DataTouchRiver&) = delete;
    DataTouchRiver& operator=(const DataTouchRiver&) = delete;

    static DataTouchRiver* create();
    static void destroy(DataTouchRiver*& object);
    virtual DataTouchRiver* clone() const;
    virtual void dispose();

    void addSourceLayer(StoreCore::DataStore* store) { m_core.addSource(store); }
    void addDstLayer(StoreCore::DataStore* store) { m_dst = store; }

    void setFuzzyTolerance(double value) { m_core.builder().setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_core.builder().setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_core.builder().setRedundancyVertexTolerance(value); }
    void setMemeoryLinkFIDs(bool value) { m_core.settings().memoryLinkFIDs = value; }
    void setLinkArcStyle(unsigned char value) { m_core.settings().linkArcStyle = value; }
    void setTopoProcessType(int value) { m_core.settings().topoProcessType = value; }
    // The text is copied.
    void setTopoField(const char* name) { m_core.setTopoField(name); }
    void setVoidNameIDs(Algorithm::AlgorithmVectorT<int>& ids);
    void setAngleEpsilon(double value);
    void setLengthEpsilon(double value);

    void buildTopology();
    void process();
    // False, with the reason, without a result topology or when the writing
    // failed.
    bool exportResultData();

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_core.builder().get(); }
    HydroKernel::TouchMainRive* getKernel() const { return m_core.kernel(); }
    const StoredTopologySettings& getStoredSettings() { return m_core.settings(); }

private:
    RiverTopologyWrapper<HydroKernel::TouchMainRive> m_core;
    StoreCore::DataStore* m_dst = nullptr;
};

} // namespace HydroOps
} // namespace Vel
