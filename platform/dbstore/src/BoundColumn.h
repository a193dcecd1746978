#ifndef VEL_DBSTORE_BOUNDCOLUMN_H
#define VEL_DBSTORE_BOUNDCOLUMN_H

#include "ColumnLayout.h"

#include <StoreCore/Enumerations.h>

#include <cstdint>
#include <string>

namespace Vel {
namespace DbStore {

// A column of a bound table and the key of its field in the store's schema.
struct BoundColumn {
    std::string name;
    StoreCore::DataType type;
    int64_t key;
    ColumnLayout::Role role;
    // As declared: the type name without sizes, length, precision, NOT NULL.
    std::string typeName;
    int length;
    int precision;
    bool notNull;
};

} // namespace DbStore
} // namespace Vel

#endif
