#pragma once

// Statistics of the source features each polygon holds, written into the
// polygon: their number, and the sums of their areas and lengths (or of
// reference fields), in fields the operator creates where they are missing.
//
// The stores are borrowed; the polygon stores are also the result stores
// (a field creation may replace a store: getResultDataStores gives the
// stores to use afterwards). The first refused field or update stops the
// run: false, with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PolygonInnerInfo {
public:
    enum ProcessMode : std::uint64_t {
        ProcessMode_Count = 0x1,
        ProcessMode_Area = 0x2,
        ProcessMode_Length = 0x4
    };

    PolygonInnerInfo() = default;
    PolygonInnerInfo(const PolygonInnerInfo&) = default;
    PolygonInnerInfo& operator=(const PolygonInnerInfo&) = default;
    ~PolygonInnerInfo() = default;

    static PolygonInnerInfo* create();
    static void destroy(PolygonInnerInfo*& info);

    // Null stores are ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    void addPolygonDataStore(StoreCore::DataStore* store);
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultDataStores() const { return m_polygons; }
    void addSrsDataStoreSelection(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    void addSrsDataStoreSelection(StoreCore::DataStore* store, const char* where);
    void setProcessMode(std::uint64_t mode) { m_processMode = mode; }
    void setAssociationType(int type) { m_associationType = type; }
    // UTF-8 names; null means empty.
    void setNumberField(const char* name) { m_numberField = name != nullptr ? name : ""; }
    void setAreaField(const char* name) { m_areaField = name != nullptr ? name : ""; }
    void setLengthField(const char* name) { m_lengthField = name != nullptr ? name : ""; }
    void setRefAreaField(const char* name) { m_refAreaField = name != nullptr ? name : ""; }
    void setRefLengthField(const char* name) { m_refLengthField = name != nullptr ? name : ""; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    // Type of a created field: 0 Int32 (width 10), 1 Double (16), other
    // String (64).
    void setFieldType(int type) { m_fieldType = type; }
    void reset();

    bool process();

private:
    StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* store, const Geometries::Geometry* geometry);
    bool processPolygonStore(std::size_t position, int refAreaIndex, int refLengthIndex);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygons;
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>> m_polygonSelections;
    std::uint64_t m_processMode = ProcessMode_Area;
    int m_associationType = 2;
    std::string m_numberField;
    std::string m_areaField;
    std::string m_lengthField;
    std::string m_refAreaField;
    std::string m_refLengthField;
    double m_areaRatio = 0.0;
    double m_lengthRatio = 0.0;
    int m_fieldType = 1;
};

} // namespace CartoKernel
} // namespace Vel
