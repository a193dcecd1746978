#pragma once

// Mission 156: the free tails of dangling roads cut back at anchor points
// (points of a point layer within the buffer distance of the road, such as
// the places a road leads to). A dangling road whose stretch beyond the
// anchor nearest the network is shorter than the limit length loses that
// stretch; with the isolate flag an isolated road carrying one anchor loses
// its shorter side when that is shorter than the limit. All cuts go into
// the topology in one removal and one insertion, and the roads are rebuilt
// from their arcs into the paired result layers.
//
// Stores are the caller's; the topology builder is owned. Failures answer
// false with the reason in StoreCore::LastError; nothing is printed.

#include <StoreCore/StoreCoreVectorT.h>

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

class DeleteSuspendRoad {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    DeleteSuspendRoad();
    virtual ~DeleteSuspendRoad();
    DeleteSuspendRoad(const DeleteSuspendRoad&) = delete;
    DeleteSuspendRoad& operator=(const DeleteSuspendRoad&) = delete;

    static DeleteSuspendRoad* create();
    // Null is fine; clears the pointer.
    static void destroy(DeleteSuspendRoad*& op);

    // A road layer, for the builder and the road list (null passed over).
    void addOriginDataStore(StoreCore::DataStore* store);
    void addOriginDataStorePoint(StoreCore::DataStore* store);
    void addResultDataStoreLine(StoreCore::DataStore* store);

    void setFuzzyTolerance(double value);
    double getFuzzyTolerance() const;
    void setIntersectionEpsilon(double value);
    double getIntersectionEpsilon() const;
    void setRedundancyVertexTolerance(double value);
    double getRedundancyVertexTolerance() const;
    void setSplitArcCheckDuplicate(bool value);
    void setPrecision(int value);

    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setLimitLength(double value) { m_limitLength = value; }
    // Isolated roads are left alone unless this is set.
    void setDealIsolateArc(bool value) { m_dealIsolateArc = value; }

    // Process type 63, memory link FIDs, link-arc style 7; nothing while a
    // topology is held.
    void buildTopology();
    Algorithm::Topology* getTopology() const;
    // The builder's topology and stores cleared, the result list emptied.
    void reset();

    // False, writing nothing, without point, road or result layers or with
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
    double m_bufferDistance = 0.0;
    double m_limitLength = 0.0;
    bool m_dealIsolateArc = false;
};

} // namespace CartoKernel
} // namespace Vel
