#pragma once

// The store walk shared by the store-to-store geometry operations: the
// feature ids to read (a selection, or every feature of the source), the
// result store's index upkeep off while writing, block reading, and the
// upkeep back on with ResetReading at the end. Also the small write helpers
// those operations share.

#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace OverlayOps {
namespace GeometryStoreWalk {

typedef StoreCore::StoreCoreVectorT<StoreCore::Feature*> FeatureBlock;
// Converts one block. The features stay the reader's unless the converter
// destroys them itself and empties the block.
typedef std::function<void(FeatureBlock& block)> BlockConverter;

// "<operation>: <what> <layer name>".
std::string storeLabel(const char* what, const StoreCore::DataStore* store);

// Every feature id of the store (no condition, no geometry).
StoreCore::StoreCoreVectorT<int> allFeatureIds(StoreCore::DataStore* store);

// Counts the features a store refused; an operation that saw a refusal
// reports it after its walk.
class WriteLog {
public:
    explicit WriteLog(const char* operation) : m_operation(operation) {}
    // The one-feature write, with feature id -1 set first.
    void insert(StoreCore::DataStore* store, StoreCore::Feature* feature);
    // The list write; every feature gets feature id -1 first.
    void insert(StoreCore::DataStore* store, FeatureBlock& features);
    // True when nothing was refused; otherwise the reason is set.
    bool finish(const StoreCore::DataStore* store) const;

private:
    const char* m_operation;
    int m_refused = 0;
};

// The walk. selection null: every feature of the source. An empty
// selection is filled with every feature id. False (with the reason) for a
// null store or nothing to read; the result store is then not touched.
// extra, when given, gets the same index upkeep as the result store.
bool run(const char* operation, StoreCore::DataStore* source, StoreCore::DataStore* result,
         StoreCore::StoreCoreVectorT<int>* selection, const BlockConverter& convert,
         StoreCore::DataStore* extra = nullptr);

} // namespace GeometryStoreWalk
} // namespace OverlayOps
} // namespace Vel
