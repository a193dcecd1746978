#ifndef VEL_STORETOOLS_STOREREAD_H
#define VEL_STORETOOLS_STOREREAD_H

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
class FeatureSchema;
} // namespace StoreCore

namespace StoreTools {

// Reads chosen fields of listed features by id, in blocks, with every other
// field ignored meanwhile; the schema's ignore flags are restored after.
class StoreRead {
public:
    // keys: the schema keys to read; withGeometry: read the geometry too.
    // visit gets each feature read; it stays StoreRead's.
    static void read(StoreCore::DataStore* store, const std::vector<int>& ids, const std::vector<uint64_t>& keys,
        bool withGeometry, const std::function<void(const StoreCore::Feature&)>& visit);

    // Every feature id of the store, ascending.
    static std::vector<int> allIds(StoreCore::DataStore* store);
    static std::vector<int> sorted(const StoreCore::StoreCoreVectorT<int>& ids);

    StoreRead() = delete;
};

} // namespace StoreTools
} // namespace Vel

#endif
