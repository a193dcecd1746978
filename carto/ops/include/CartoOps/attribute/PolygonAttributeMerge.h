#pragma once

// Gives each polygon a value derived from the source features associated
// with it: the reference field's value of every source stands for a
// registered bit code, the codes of a polygon's sources are combined by OR,
// and the value registered for the combined code is written into the
// polygon's reference field. Every polygon read is then appended once to a
// result layer (polygon store i to result i when there are two or more,
// the last past the end; else to the only one), changed or not.
// Association types: 0 contained, 1 intersecting, 2 the point-in-polygon
// filter, 3 and 4 the area- or length-ratio overlap filter.
//
// The reference field (UTF-8) is looked up in each layer's own schema. The
// stores are borrowed. The first refused insert stops the run: false, with
// the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class PolygonAttributeMerge {
public:
    PolygonAttributeMerge() = default;
    PolygonAttributeMerge(const PolygonAttributeMerge&) = default;
    PolygonAttributeMerge& operator=(const PolygonAttributeMerge&) = default;
    ~PolygonAttributeMerge() = default;

    static PolygonAttributeMerge* create();
    static void destroy(PolygonAttributeMerge*& merge);

    // Null stores are ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    void addPolygonDataStore(StoreCore::DataStore* store);
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultDataStores() const { return m_results; }
    void addSrsDataStoreSelection(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    void addSrsDataStoreSelection(StoreCore::DataStore* store, const char* where);
    void setAssociationType(int type) { m_associationType = type; }
    void setRefField(const char* name) { m_refField = name != nullptr ? name : ""; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    // Registers the value for the code, and the code for the value; an
    // empty value is ignored and a registered code or value keeps its entry.
    void addAttributeValueMap(std::uint64_t code, const char* value);
    // Empties the store lists, the selections and the code maps.
    void reset();

    bool process();

private:
    std::uint64_t combinedCode(const StoreCore::Feature& polygon) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygons;
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>> m_selections;
    int m_associationType = 2;
    std::string m_refField;
    double m_areaRatio = 0.0;
    double m_lengthRatio = 0.0;
    std::map<std::string, std::uint64_t> m_valueCodes;
    std::map<std::uint64_t, std::string> m_codeValues;
};

} // namespace CartoKernel
} // namespace Vel
