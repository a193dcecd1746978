#pragma once

// Mission 168: clusters of nearby exit and entrance points of one name (the
// ramp points of one interchange) replaced by one point each, at the
// cluster's mean position with the attributes of its first point in
// reading order. Two points link when both their x and y differ by at most
// the buffer distance (a square window); chains of links form one cluster
// (single linkage). Points without a name content are written as they are.
//
// Stores are the caller's. Failures answer false with the reason in
// StoreCore::LastError.

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Point;
} // namespace Geometries
namespace OverlayOps {
class DataGeometryMatch;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class ExitEntryMerge {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    // A merged point and the (FID, layer index) of the feature it copies.
    typedef std::pair<Geometries::Point*, std::pair<int, int>> MergedPoint;

    ExitEntryMerge() = default;
    virtual ~ExitEntryMerge() = default;
    ExitEntryMerge(const ExitEntryMerge&) = delete;
    ExitEntryMerge& operator=(const ExitEntryMerge&) = delete;

    static ExitEntryMerge* create();
    static void destroy(ExitEntryMerge*& op);

    // The store lists emptied; selections, names and distance stay.
    void reset();
    // Null passed over.
    void addOriginDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    // Nothing for a null store or an empty list.
    void addFilterSelections(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& fids);
    // Null or empty passed over.
    void addFieldName(const char* name);
    void setBufferDistance(double distance) { m_bufferDistance = distance; }

    // False, writing nothing, without origin or result stores or name
    // fields, or when the points cannot be read; else the writer's verdict.
    bool exportResultData();

private:
    void cacGroupPoints(OverlayOps::DataGeometryMatch& match,
                        const Geometries::GeoVectorT<Geometries::Geometry*>& group,
                        std::vector<MergedPoint>& out) const;

    StoreList m_originStores;
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>> m_filterSelections;
    StoreList m_resultStores;
    std::vector<std::string> m_fieldNames;
    double m_bufferDistance = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
