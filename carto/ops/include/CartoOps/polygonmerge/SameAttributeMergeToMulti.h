#pragma once

// Features of equal attribute values merged into one feature (the union of
// their geometries, a multipart geometry where the parts stay apart), or
// every polygon feature given a shape measure of its parts: the share of
// its largest part in its area, or each part's perimeter against the
// square root of its area.
//
// The stores are borrowed; an output may be replaced when a field is added
// to it, so the list is handed back by getResDataStores.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class SameAttributeMergeToMulti {
public:
    // Process mode bits; the first set one (in this order) decides.
    static constexpr std::uint64_t kMergeEqualValues = 1;
    static constexpr std::uint64_t kLargestPartRatio = 2;
    static constexpr std::uint64_t kPerimeterAreaRatio = 4;

    SameAttributeMergeToMulti() = default;
    SameAttributeMergeToMulti(const SameAttributeMergeToMulti&) = default;
    SameAttributeMergeToMulti& operator=(const SameAttributeMergeToMulti&) = default;
    ~SameAttributeMergeToMulti() = default;

    static SameAttributeMergeToMulti* create();
    static void destroy(SameAttributeMergeToMulti*& merge);

    // Null stores and empty names are ignored.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addDstDataStore(StoreCore::DataStore* store);
    void addField(const char* name);
    void setProcessMode(std::uint64_t mode) { m_processMode = mode; }
    // Merge mode: holes of ring area at most this are dropped from merged
    // polygonal results.
    void setRemoveIslandAreaEpsilon(double area) { m_holeArea = area; }
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResDataStores() { return m_outputs; }

    // Source i writes to output i when there are two or more outputs (the
    // last one for sources beyond them), else to the only output. False
    // without sources or outputs.
    bool process();

private:
    bool mergeEqualValues(StoreCore::DataStore* source, StoreCore::DataStore* output);
    bool writeRatios(StoreCore::DataStore* source, StoreCore::DataStore*& output, bool perPart);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    std::uint64_t m_processMode = kMergeEqualValues;
    double m_holeArea = 0;
    std::vector<std::string> m_fields;
};

} // namespace CartoKernel
} // namespace Vel
