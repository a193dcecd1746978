#pragma once

// Features of source layers chosen by the polygons that hold them: for each
// polygon the related source feature of the largest or smallest reference
// value (and the runner-up above a share of it) is written to a result
// layer, or every related feature is written with the polygon's FID in the
// reference field. Equal values keep their reading order, so the choice
// does not vary from run to run.
//
// The stores are borrowed. The first insert, update or field creation a
// store refuses stops the run: false, with the reason in
// StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class PolygonInnerSelect {
public:
    // Bits of the process mode.
    enum ProcessMode : std::uint64_t {
        ProcessMode_Largest = 0x1,
        ProcessMode_Smallest = 0x2,
        ProcessMode_MarkPolygonFid = 0x4,   // every related feature, the polygon's FID in the ref field
        ProcessMode_FillPolygon = 0x8,      // the chosen feature's values copied into the polygon
        ProcessMode_LargestTwo = 0x10,      // the largest, and the second above less area ratio of it
        ProcessMode_SmallestTwo = 0x20
    };

    PolygonInnerSelect() = default;
    PolygonInnerSelect(const PolygonInnerSelect&) = default;
    PolygonInnerSelect& operator=(const PolygonInnerSelect&) = default;
    ~PolygonInnerSelect() = default;

    static PolygonInnerSelect* create();
    static void destroy(PolygonInnerSelect*& select);

    // Null stores are ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultDataStores() const { return m_results; }
    void addPolygonDataStore(StoreCore::DataStore* store);
    // Only these polygons of the store are read (an empty entry none).
    void addSrsDataStoreSelection(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    void addSrsDataStoreSelection(StoreCore::DataStore* store, const char* where);
    void setProcessMode(std::uint64_t mode) { m_processMode = mode; }
    // 0 contained, 1 intersecting, 2 interior point inside, 3 and 4 overlap
    // above the area or length ratio; others relate nothing.
    void setAssociationType(int type) { m_associationType = type; }
    void setRefField(const char* name) { m_refField = name != nullptr ? name : ""; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    void setBufferDis(double value) { m_bufferDis = value; }
    void setLessAreaRatio(double value) { m_lessAreaRatio = value; }
    void setRemoveDeplicate(bool value) { m_removeDeplicate = value; }
    void reset();

    bool process();

private:
    StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* store, const Geometries::Geometry* geometry);
    bool insertTargetFeature(StoreCore::DataStore* polygonStore, StoreCore::Feature* polygon,
        StoreCore::Feature* chosen, std::size_t sourcePosition, int chosenFid,
        std::set<std::pair<std::size_t, int>>& written, std::size_t resultCount);
    StoreCore::DataStore* resultFor(std::size_t sourcePosition) const;
    bool prepareRefFields();
    bool selectInPolygon(StoreCore::DataStore* polygonStore, StoreCore::Feature& polygon,
        const Geometries::Geometry* search, int refIndex, std::set<std::pair<std::size_t, int>>& written);
    bool markInPolygon(StoreCore::Feature& polygon, const Geometries::Geometry* search,
        std::set<std::pair<std::size_t, int>>& written);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygons;
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>> m_polygonSelections;
    std::uint64_t m_processMode = ProcessMode_Largest;
    int m_associationType = 2;
    std::string m_refField;
    double m_areaRatio = 0.0;
    double m_lengthRatio = 0.0;
    double m_bufferDis = 0.0;
    double m_lessAreaRatio = 0.5;
    bool m_removeDeplicate = true;
    // Set when a store refused a write: the run stops there.
    bool m_refused = false;
};

} // namespace CartoKernel
} // namespace Vel
