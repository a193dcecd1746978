#pragma once

// Roads adjusted against the buildings beside them, one work area (a
// feature of the tool layer) at a time. The buildings and roads meeting an
// area go to the road-building adjustment kernel; a road met by an earlier
// area goes in the form that area left it in, and the last result stands.
// A road the kernel drops is left out (an earlier area's result stays);
// roads no area meets are copied unchanged. Everything goes to the result
// road layer.
//
// Held by value: no create or destroy. process answers false with the
// reason in StoreCore::LastError for a missing layer, a result layer that
// cannot be updated or a refused write. The operator owns its kernel and is
// not copied.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace Geometries {
class Geometry;
}
namespace RefineKernel {
class RoadBuildingAdjust;
}
namespace RefineOps {

class DataRoadBuildAdjuster {
public:
    DataRoadBuildAdjuster();
    ~DataRoadBuildAdjuster();
    DataRoadBuildAdjuster(const DataRoadBuildAdjuster&) = delete;
    DataRoadBuildAdjuster& operator=(const DataRoadBuildAdjuster&) = delete;

    // Forgets the four layers and resets the kernel.
    void reset();

    void setBuildingLayer(StoreCore::DataStore* store) { m_buildingLayer = store; }
    void setRoadLayer(StoreCore::DataStore* store) { m_roadLayer = store; }
    void setResRoadLayer(StoreCore::DataStore* store) { m_resultLayer = store; }
    void setToolLayer(StoreCore::DataStore* store) { m_toolLayer = store; }
    // Forwarded to the kernel.
    void setBufferDis(double value);
    void setFilterDistance(double value);

    bool process();

private:
    struct GeometryOwner {
        void operator()(Geometries::Geometry* geometry) const;
    };
    typedef std::map<int, std::unique_ptr<Geometries::Geometry, GeometryOwner>> AdjustedRoads;

    bool checkLayers() const;
    // One work area; false only for a failed read.
    bool processArea(const Geometries::Geometry* area, AdjustedRoads& adjusted, std::set<int>& dropped,
                     std::set<int>& touched);
    // Hands the kernel the features of the FIDs, as buildings (polygon
    // parts) or roads (line parts); every road part added records its FID
    // in order.
    void addDataToProcessor(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids, bool buildings,
                            std::vector<int>& roadOfPosition);
    bool processUpdateGeos(AdjustedRoads& adjusted);
    bool processIsolateRoad(const StoreCore::StoreCoreVectorT<int>& fids);
    // The roads of the FIDs into the result, in blocks: with their adjusted
    // geometries (given over) or unchanged.
    bool writeRoads(const StoreCore::StoreCoreVectorT<int>& fids, AdjustedRoads* adjusted, const char* what);

    StoreCore::DataStore* m_buildingLayer = nullptr;
    StoreCore::DataStore* m_roadLayer = nullptr;
    StoreCore::DataStore* m_resultLayer = nullptr;
    StoreCore::DataStore* m_toolLayer = nullptr;
    KernelPtr<RefineKernel::RoadBuildingAdjust> m_kernel;
};

} // namespace RefineOps
} // namespace Vel
