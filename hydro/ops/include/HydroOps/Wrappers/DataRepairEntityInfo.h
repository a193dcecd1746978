#pragma once

// River arcs given one name identity where they have none or several: the
// entity repair kernel over one topology of the source layers, written back
// by name id through the arc builder, source i into dst i.

#include <HydroOps/Wrappers/RiverTopologyWrapper.h>

namespace Vel {
namespace HydroKernel {
class RepairEntityInfo;
}

namespace HydroOps {

class DataRepairEntityInfo {
public:
    DataRepairEntityInfo();
    virtual ~DataRepairEntityInfo();
    DataRepairEntityInfo(const DataRepairEntityInfo&) = delete;
    DataRepairEntityInfo& operator=(const DataRepairEntityInfo&) = delete;

    static DataRepairEntityInfo* create();
    static void destroy(DataRepairEntityInfo*& object);
    virtual DataRepairEntityInfo* clone() const;
    virtual void dispose();

    // The first source layer makes the builder; null is passed on (the
    // builder skips it when reading).
    void addSourceLayer(StoreCore::DataStore* store) { m_core.addSource(store); }
    // Appended, null included.
    void addDstLayer(StoreCore::DataStore* store) { m_dst.push_back(store); }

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

    void buildTopology();
    void process();
    // False, with the reason, without a topology or when the writing failed.
    bool exportResult();

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_core.builder().get(); }
    StoreList& getResultDataStores() { return m_dst; }
    HydroKernel::RepairEntityInfo* getKernel() const { return m_core.kernel(); }
    const StoredTopologySettings& getStoredSettings() { return m_core.settings(); }

private:
    RiverTopologyWrapper<HydroKernel::RepairEntityInfo> m_core;
    StoreList m_dst;
};

} // namespace HydroOps
} // namespace Vel
