#ifndef VEL_STORETOOLS_DATASTOREMERGE_H
#define VEL_STORETOOLS_DATASTOREMERGE_H

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace StoreTools {

// Writes every feature of several source stores into one target store, the
// sources in list order and each source's features by ascending id. Values
// are matched by field name (fields the target lacks are dropped), texts
// converted between the encodings of the two stores, geometries copied. The
// stores stay the caller's: the merge neither opens nor releases any.
class DataStoreMerge {
public:
    // A new merge object on the heap, or null; destroy gives it back.
    static DataStoreMerge* create();
    // Deletes a merge made by create and sets the pointer to null; null is
    // left alone.
    static void destroy(DataStoreMerge*& merge);

    DataStoreMerge() = default;
    DataStoreMerge(const DataStoreMerge&) = delete;
    DataStoreMerge& operator=(const DataStoreMerge&) = delete;

    // The stores whose features are written; null entries are skipped.
    void setSourceDataStore(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources);
    // The store written into (the name keeps its historical spelling).
    void setTargertDataStore(StoreCore::DataStore* target);

    // Writes the features. False when there is no target, or a feature or
    // the target's final save failed; the reason is in StoreCore::LastError
    // and in error(). The features written before a failure stay written.
    bool beginMerge();

    // The reason of the last failed merge; empty otherwise.
    const std::string& error() const { return m_error; }
    // Features written by the last merge.
    long long writtenCount() const { return m_written; }

private:
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::DataStore* m_target = nullptr;
    std::string m_error;
    long long m_written = 0;
};

} // namespace StoreTools
} // namespace Vel

#endif
