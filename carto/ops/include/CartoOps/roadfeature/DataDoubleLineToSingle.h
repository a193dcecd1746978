#pragma once

// Mission 184: double lines converted between one feature holding a
// two-member multi-line and two separate line features.
// - Split mode: member 0 of each multi-line of at least two members goes to
//   the up layer and member 1 to the down layer (swapped with 0x4), each as
//   a copy of the feature; members beyond the second are not written.
// - Merge mode (0x8): line j of a line layer is joined with line j of its
//   partner layer into one two-member multi-line, pairing by reading order.
//   Lines without a partner are written too, as one-member multi-lines, so
//   that no line is lost.
//
// Stores are the caller's. Failures answer false with the reason in
// StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DataDoubleLineToSingle {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    static constexpr uint64_t kWriteUp = 0x1;
    static constexpr uint64_t kWriteDown = 0x2;
    static constexpr uint64_t kSwapMembers = 0x4;
    static constexpr uint64_t kMergeMode = 0x8;

    DataDoubleLineToSingle() = default;
    DataDoubleLineToSingle(const DataDoubleLineToSingle&) = delete;
    DataDoubleLineToSingle& operator=(const DataDoubleLineToSingle&) = delete;

    static DataDoubleLineToSingle* create();
    static void destroy(DataDoubleLineToSingle*& op);

    // Null passed over.
    void addLineDataStore(StoreCore::DataStore* store);
    void addUpDataStore(StoreCore::DataStore* store);
    void addDownDataStore(StoreCore::DataStore* store);
    void addOtherLineDataStore(StoreCore::DataStore* store);
    void addMergeDataStore(StoreCore::DataStore* store);
    void setProcessMode(uint64_t mode) { m_processMode = mode; }
    void reset();

    // Split mode, or merge mode with 0x8. False, writing nothing, for
    // missing or mismatched store lists; false when an insert is refused.
    bool process();

private:
    bool splitLines();
    bool mergeLines();

    StoreList m_lineStores;
    StoreList m_upStores;
    StoreList m_downStores;
    StoreList m_otherLineStores;
    StoreList m_mergeStores;
    uint64_t m_processMode = kWriteUp;
};

} // namespace CartoKernel
} // namespace Vel
