#pragma once

// Mission 245: features chosen by the values of a main and a sub field.
// Every single part of every source feature becomes a record; the records
// are ranked (source layer, main value, sub value; ascending, or descending
// with mode bit 0x02; ties keep their reading order) and, with a buffer
// distance above 0, thinned so that no two kept records lie closer than it:
// the better-ranked one wins. Points exclude each other when their windows
// (the point grown by the distance on every side) overlap, other
// geometries when their buffers intersect. Mode bits 0x04 and 0x08 instead
// keep, layer by layer, the record with the largest (0x04) and the
// smallest (0x08) values. Kept parts are written one feature each, with the
// attributes of their feature, into the result of their source (result i
// for source i; the last result for sources beyond the list; the only one
// when there is one). Values are read from the attribute's text; a missing
// field, an empty text or one that does not start with a number is a
// missing value, ranked after every value in both directions and chosen by
// 0x04 or 0x08 only when no record of the layer has a value. Field names
// are UTF-8, looked up in each layer's code page.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class MultiFieldValueFilter {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    static constexpr std::uint8_t kModeDescending = 0x02;
    static constexpr std::uint8_t kModeLargest = 0x04;
    static constexpr std::uint8_t kModeSmallest = 0x08;

    MultiFieldValueFilter() = default;
    MultiFieldValueFilter(const MultiFieldValueFilter&) = delete;
    MultiFieldValueFilter& operator=(const MultiFieldValueFilter&) = delete;

    static MultiFieldValueFilter* create();
    // Null is fine; clears the pointer.
    static void destroy(MultiFieldValueFilter*& op);

    void addOriginDataStore(StoreCore::DataStore* store) { m_sources.push_back(store); }
    void addResultDataStore(StoreCore::DataStore* store) { m_results.push_back(store); }
    // A null name counts as empty.
    void setMainFieldName(const char* name);
    void setSubFieldName(const char* name);
    void setBufferDistance(double distance) { m_bufferDistance = distance; }
    void setProcessMode(std::uint8_t mode) { m_processMode = mode; }
    void reset();
    StoreList& getResultDataStores() { return m_results; }

    // False, with the reason in StoreCore::LastError, for a missing source
    // or result list or a write the result refused.
    bool process();

    // One single part of a source feature; the geometry is owned by the run.
    struct SortFieldValueInfo;

private:
    bool processMinMax();
    bool collectRecords(int sourceIndex, std::vector<SortFieldValueInfo>& records, int& geometryType);
    bool exportResult(const std::vector<const SortFieldValueInfo*>& records);

    StoreList m_sources;
    StoreList m_results;
    std::string m_mainField;
    std::string m_subField;
    double m_bufferDistance = 0.0;
    std::uint8_t m_processMode = 1;
};

} // namespace CartoKernel
} // namespace Vel
