#pragma once

// The holes of polygon layers, in one of two modes. Mode 1 copies each
// source layer into the destination of its index with every hole of at
// most the hole area epsilon filled that no check feature meets (a hole a
// check feature touches stays open); with an epsilon not above 0 the layers
// are copied unchanged. Mode 2 writes into the destination of each check
// layer, once each and in FID order, the check features that the
// association type relates to a hole of at least the epsilon (every hole
// when the epsilon is not above 0). Stores are borrowed; the lists are the
// operator's own copies. A refused insert or copy fails the call with the
// reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <utility>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class PolygonHoleFiller {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    PolygonHoleFiller() = default;
    PolygonHoleFiller(const PolygonHoleFiller&) = default;
    PolygonHoleFiller& operator=(const PolygonHoleFiller&) = default;
    ~PolygonHoleFiller() = default;

    static PolygonHoleFiller* create();
    static void destroy(PolygonHoleFiller*& filler);

    void setSrsDataStores(const StoreList& stores) { m_sources = stores; }
    void setCheckDataStores(const StoreList& stores) { m_checks = stores; }
    void setDstDataStores(const StoreList& stores) { m_destinations = stores; }
    // Null stores are ignored.
    void addSrsDataStores(StoreCore::DataStore* store);
    void addCheckDataStores(StoreCore::DataStore* store);
    void addDstDataStores(StoreCore::DataStore* store);
    void setHoleAreaEpsilon(double value) { m_holeAreaEpsilon = value; }
    // 1 fill holes, 2 select hole contents; unset, 0 (refused).
    void setProcessMode(std::uint64_t mode) { m_processMode = mode; }
    // Mode 2: 0 contained, 1 intersecting, 2 point in hole, 3 and 4 area or
    // length share; unset, -1 (nothing selected).
    void setAssociationType(int type) { m_associationType = type; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    // Forgets the three store lists.
    void reset();

    bool process();

private:
    bool processMode1();
    bool processMode2();
    // (check store index, FID) of the check features meeting the polygon.
    StoreCore::StoreCoreVectorT<std::pair<int, int>> searchCheckGeos(const Geometries::Polygon* polygon) const;
    StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry) const;
    // The source feature's geometry with its small empty holes filled; null
    // when it has no polygon.
    Geometries::Geometry* filledGeometry(const Geometries::Geometry* geometry) const;

    StoreList m_sources;
    StoreList m_checks;
    StoreList m_destinations;
    double m_holeAreaEpsilon = 0.0;
    std::uint64_t m_processMode = 0;
    int m_associationType = -1;
    double m_areaRatio = 0.0;
    double m_lengthRatio = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
