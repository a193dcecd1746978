#pragma once

// Mission 158: gaps cut into roads at overpasses. At every topology node
// that lies within 0.5 of an overpass point and joins a road of a layer with
// the break flag to a road of a layer without it, each break-layer arc is
// shortened at the node by half a road width: the greatest width of the
// through layers meeting there, or the operator's road width when none of
// them has one. An arc shorter than that half width is removed. All cuts go
// into the topology in one removal and one insertion, and the roads are
// rebuilt from their arcs into the paired result layers; with nothing cut
// they are written unchanged.
//
// Stores are the caller's; the topology builder is owned. Failures answer
// false with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <memory>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class BreakOverpassRoad {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    BreakOverpassRoad();
    virtual ~BreakOverpassRoad();
    BreakOverpassRoad(const BreakOverpassRoad&) = delete;
    BreakOverpassRoad& operator=(const BreakOverpassRoad&) = delete;

    static BreakOverpassRoad* create();
    static void destroy(BreakOverpassRoad*& op);

    // A road layer for the builder and the road list, with its break flag
    // and road width (ground units); a store given again keeps its first
    // values. Null passed over.
    void addOriginDataStore(StoreCore::DataStore* store, bool breakRoads, double roadWidth);
    void addOriginDataStorePoint(StoreCore::DataStore* store);
    void addResultDataStoreLine(StoreCore::DataStore* store);
    // The width used at crossings whose through layers have none.
    void setRoadWidth(double width) { m_roadWidth = width; }
    double getRoadWidth() const { return m_roadWidth; }

    void setFuzzyTolerance(double value);
    double getFuzzyTolerance() const;
    void setIntersectionEpsilon(double value);
    double getIntersectionEpsilon() const;
    void setRedundancyVertexTolerance(double value);
    double getRedundancyVertexTolerance() const;
    void setSplitArcCheckDuplicate(bool value);
    void setPrecision(int value);

    // Process type 63, memory link FIDs, link-arc style 7; nothing while a
    // topology is held.
    void buildTopology();
    Algorithm::Topology* getTopology() const;
    void reset();

    // False, writing nothing, without result, road or point layers or with
    // fewer result layers than road layers; false when the topology refuses
    // the cut arcs; else the arc builder's verdict.
    bool exportResultData();

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    StoreList m_pointStores;
    StoreList m_roadStores;
    StoreList m_resultStores;
    std::map<StoreCore::DataStore*, bool> m_breakFlags;
    std::map<StoreCore::DataStore*, double> m_roadWidths;
    double m_roadWidth = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
