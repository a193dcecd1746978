#pragma once

// Mission 169: bridges kept where they lie on other features (the roads)
// over more than a limit length. Road and bridge layers go into one
// topology; a bridge counts through the arcs it shares with another
// feature, all of them: a bridge whose shared arcs are longer together than
// the limit is written as a copy of its feature carrying the shared piece
// (its arcs merged into lines), into the result layer paired with its
// bridge layer. Bridges are written in (layer, FID) order.
//
// Stores are the caller's; the topology builder is owned. Failures answer
// false with the reason in StoreCore::LastError.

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

class BridgeSelect {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    BridgeSelect();
    ~BridgeSelect();
    BridgeSelect(const BridgeSelect&) = delete;
    BridgeSelect& operator=(const BridgeSelect&) = delete;

    static BridgeSelect* create();
    static void destroy(BridgeSelect*& op);

    // Road and bridge layers, for the builder and their lists (null passed
    // over); an arc's layer id is its store's position among both, in the
    // order added.
    void addSrsDataStores(StoreCore::DataStore* store);
    void addSrsBridgeDataStores(StoreCore::DataStore* store);
    // Result j receives the kept bridges of bridge layer j.
    void addTarBridgeDataStores(StoreCore::DataStore* store);
    // Kept for the mission's parameter: the selection of a bridge rests on
    // its own shared arcs alone, whatever bridges lie near it.
    void setBufferDistance(double value) { m_bufferDistance = value; }
    double getBufferDistance() const { return m_bufferDistance; }
    void setLimitLength(double value) { m_limitLength = value; }

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setSplitArcCheckDuplicate(bool value);
    void setPrecision(int value);

    // Process type 31 (no pseudo-node merging), memory link FIDs, link-arc
    // style 7; nothing while a topology is held.
    void buildTopology();
    Algorithm::Topology* getTopology() const;

    // False without bridge or result layers, with fewer result layers than
    // bridge layers, or when a write fails; true otherwise, also when no
    // bridge is long enough.
    bool process();
    // The topology and the builder's stores cleared, the result list
    // emptied; the road and bridge lists stay.
    void reset();

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    StoreList m_roadStores;
    StoreList m_bridgeStores;
    StoreList m_resultStores;
    double m_bufferDistance = 0.0;
    double m_limitLength = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
