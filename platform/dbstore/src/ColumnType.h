#ifndef VEL_DBSTORE_COLUMNTYPE_H
#define VEL_DBSTORE_COLUMNTYPE_H

#include <StoreCore/Enumerations.h>

#include <string>

namespace Vel {
namespace StoreCore {
class Field;
}

namespace DbStore {

// The declared SQL type of a column tells the field's DataType, length and
// precision, so that a table reads back into the schema it was made from:
// "INT32(10)", "VARCHAR(20)", "DOUBLE(12,2)", "GEOMETRY". Each name gets the
// SQLite affinity its values need (names with INT are integers, CHAR texts,
// DOUBLE and FLOAT reals). Types of tables made elsewhere are read by that
// affinity.
class ColumnType {
public:
    static std::string declare(const StoreCore::Field& field);
    // The type name without length and precision ("VARCHAR").
    static std::string baseName(StoreCore::DataType type);
    // Reads a declared type; length and precision are 0 when not given.
    static StoreCore::DataType parse(const std::string& declared, int& length, int& precision,
        std::string& baseName);

    ColumnType() = delete;
};

} // namespace DbStore
} // namespace Vel

#endif
