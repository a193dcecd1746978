#pragma once

// Every polygon of the origin layers split by width into a wide and a thin
// part by the width-split kernel, the parts written into the wide and thin
// layers of the origin's position (one feature a single polygon, the
// source's values by field name). Origin layer i writes into position i;
// positions beyond the shortest non-empty output list are not processed.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>
#include <RefineOps/PolygonSplit/PolygonSplitLayers.h>

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace CartoKernel {
class PolygonWidthSplit;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class PolygonWidthSpliter {
public:
    static PolygonWidthSpliter* create();
    static void destroy(PolygonWidthSpliter*& op);

    PolygonWidthSpliter();
    ~PolygonWidthSpliter();
    PolygonWidthSpliter(const PolygonWidthSpliter&) = delete;
    PolygonWidthSpliter& operator=(const PolygonWidthSpliter&) = delete;

    // Empties the layer lists and selections and resets the kernel; the
    // parameters stay.
    void reset();

    void addOriginDataStore(StoreCore::DataStore* store) { m_layers.addOrigin(store); }
    void addWideDataStore(StoreCore::DataStore* store) { m_layers.addWide(store); }
    void addThinDataStore(StoreCore::DataStore* store) { m_layers.addThin(store); }
    void addOriginDataStoreFilter(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
    {
        m_layers.addOriginFilter(store, fids);
    }
    void addOriginDataStoreFilter(StoreCore::DataStore* store, const char* where)
    {
        m_layers.addOriginFilter(store, where);
    }

    void setWidthEpsilon(double value);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setFilterLengthScale(double value);
    void setFilterAreaScale(double value);
    void setSharpAngleEpsilon(double value);
    void setSharpAngleDistanceScale(double value);
    void setTesselationMode(bool value);

    bool process();

private:
    PolygonSplitLayers m_layers;
    KernelPtr<CartoKernel::PolygonWidthSplit> m_kernel;
};

} // namespace RefineOps
} // namespace Vel
