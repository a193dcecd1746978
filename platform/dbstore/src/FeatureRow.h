#ifndef VEL_DBSTORE_FEATUREROW_H
#define VEL_DBSTORE_FEATUREROW_H

#include "BoundColumn.h"

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class Feature;
class FeatureSchema;
} // namespace StoreCore

namespace DbStore {

class TextCodec;

// Rows and features of a bound table.
class FeatureRow {
public:
    // A new feature of the store's schema from the current row of stmt,
    // whose result columns are the bound columns listed in selected. A
    // geometry blob that cannot be read leaves the feature without geometry
    // and its reason in badGeometry.
    static StoreCore::Feature* read(sqlite3_stmt* stmt, const std::vector<size_t>& selected,
        const std::vector<BoundColumn>& columns, StoreCore::FeatureSchema* schema, const TextCodec& codec,
        std::string* badGeometry = nullptr);

    // Which bound column each attribute key of a feature's schema writes
    // to. The feature's fields are laid out as a table made from its schema
    // would be, then matched by name (exactly first, then ignoring case), so
    // that a field renamed for case still finds its column. Features of the
    // store's own schema, or of none, map key to key.
    static std::map<int64_t, size_t> mapping(const StoreCore::FeatureSchema* featureSchema,
        const StoreCore::FeatureSchema* storeSchema, const std::vector<BoundColumn>& columns);

    FeatureRow() = delete;
};

} // namespace DbStore
} // namespace Vel

#endif
