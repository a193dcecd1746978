#pragma once

// Buildings and the huts beside them made free of overlaps: each building,
// in the building layer's reading order, is adjusted with every hut it
// meets by the polygon adjuster kernel. A hut met by several buildings is
// adjusted against each in turn in its adjusted form and written once, in
// its final form; a hut removed by one building is seen by no later one.
// Huts that meet no building are copied when their area reaches the
// remain-area epsilon.
//
// Result hut layers pair with the hut layers by position and receive the
// adjusted huts, then the isolated huts, each by ascending id. Every
// building is written: one whose adjustment gives nothing keeps its own
// geometry. Every write takes FID -1 and the values by field name.
//
// Constructed directly (the batch runner keeps it on the stack). process
// answers nothing: a refused write stops the run with the reason in
// StoreCore::LastError; missing or mismatched layers do nothing.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <vector>

namespace Vel {
namespace RefineKernel {
class PolygonAdjuster;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataPolygonAdjuster {
public:
    DataPolygonAdjuster();
    ~DataPolygonAdjuster();
    DataPolygonAdjuster(const DataPolygonAdjuster&) = delete;
    DataPolygonAdjuster& operator=(const DataPolygonAdjuster&) = delete;

    void setBuildingLayer(StoreCore::DataStore* store) { m_building = store; }
    void setResBuildingLayer(StoreCore::DataStore* store) { m_resBuilding = store; }
    void addHutLayer(StoreCore::DataStore* store) { m_huts.push_back(store); }
    void addResHutLayer(StoreCore::DataStore* store) { m_resHuts.push_back(store); }

    void setIntersectAreaEpsilon(double value);
    // Also the least area of a copied isolated hut.
    void setRemainAreaEpsilon(double value);
    void setOffsetEpsilon(double value);
    void setShrinkEpsilon(double value);
    void setFilterHutInRing(bool value);
    void setCrossProcess(bool value);

    // Runs the adjustment. LastError is cleared first and holds the reason
    // afterwards when a write was refused.
    void process();
    // Resets the kernel and forgets every layer; the parameters stay.
    void reset();

private:
    struct Run;
    bool processAll(Run& run);
    bool processUpdateGeos(Run& run);
    bool processIsolateHut();

    StoreCore::DataStore* m_building = nullptr;
    StoreCore::DataStore* m_resBuilding = nullptr;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_huts;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resHuts;
    std::vector<StoreCore::StoreCoreVectorT<int>> m_isolatedHuts;
    KernelPtr<RefineKernel::PolygonAdjuster> m_kernel;
};

} // namespace RefineOps
} // namespace Vel
