#ifndef VEL_DBSTORE_COLUMNLAYOUT_H
#define VEL_DBSTORE_COLUMNLAYOUT_H

#include <StoreCore/Enumerations.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class FeatureSchema;
class Field;
} // namespace StoreCore

namespace DbStore {

// The columns a table gets for a schema: the feature-id column first, the
// attribute fields in key order, the geometry field last. SQLite names ignore
// ASCII letter case, so a name that differs from an earlier one only in case
// gets "_1", "_2", ... appended; the feature-id and geometry columns keep
// theirs. Names are UTF-8 (converted from the schema's encoding).
//
// The same layout of a feature's schema tells which column each of its
// values goes to, so that fields renamed here still find their columns.
class ColumnLayout {
public:
    enum Role { Fid, Attribute, Geometry };

    struct Column {
        std::string name;
        Role role;
        // The schema key, or -1 for a feature-id or geometry column the
        // schema has no field for.
        int64_t key;
        // The schema's field, or null as for key.
        const StoreCore::Field* field;
    };

    // With spatial, a geometry column is made even when the schema has no
    // geometry field.
    static std::vector<Column> ofSchema(const StoreCore::FeatureSchema& schema, bool spatial);
    // The SQL column definitions of a layout, for CREATE TABLE: GeoPackage
    // column types, the geometry column of the type geometryType names.
    static std::string definitions(const std::vector<Column>& columns, const std::string& geometryType);

    ColumnLayout() = delete;
};

} // namespace DbStore
} // namespace Vel

#endif
