#ifndef VEL_DBSTORE_LAYERMETA_H
#define VEL_DBSTORE_LAYERMETA_H

#include <StoreCore/Enumerations.h>

#include <Geometries/Envelope.h>

#include <sqlite3.h>

#include <string>

namespace Vel {
namespace DbStore {

// One row of "FEATURE_LAYER_META" (names of SpatialLayerMeta).
struct LayerMetaRow {
    std::string table;
    std::string fidColumn;
    std::string geometryColumn;
    int geometryType = 0;
    int dimension = 2;
    int srid = 0;
    bool indexEnabled = true;
    // Invalid when the layer has no extent yet.
    Geometries::Envelope extent;
};

// The metadata tables of a database: the layer table "FEATURE_LAYER_META"
// (one row per feature layer), the reference table "SPATIAL_REF_SYS_DMP"
// (one row per spatial reference text, AUTH_NAME holding the name of its
// SpatialReferenceType) and the spatial index tables "IX_<layer>".
class LayerMeta {
public:
    static bool ensureTables(sqlite3* db, std::string& error);
    // False when the layer has no row (or the table is missing).
    static bool read(sqlite3* db, const std::string& table, LayerMetaRow& row);
    static bool write(sqlite3* db, const LayerMetaRow& row, std::string& error);
    static bool writeExtent(sqlite3* db, const std::string& table, const Geometries::Envelope& extent);
    static bool writeIndexEnabled(sqlite3* db, const std::string& table, bool enabled);
    // False (with the SQLite message in error) when the row cannot be deleted.
    static bool remove(sqlite3* db, const std::string& table, std::string& error);

    // The SRID under which text is kept, entered when new; 0 for an empty
    // text, -1 on failure.
    static int sridFor(sqlite3* db, const std::string& text, StoreCore::SpatialReferenceType type);
    static bool reference(sqlite3* db, int srid, std::string& text, StoreCore::SpatialReferenceType& type);

    static std::string indexTableName(const std::string& table);
    // An R*Tree table when SQLite has the module, else a plain table of the
    // same columns; the queries read both alike.
    static bool createIndexTable(sqlite3* db, const std::string& table, std::string& error);

    static bool tableExists(sqlite3* db, const std::string& name);
    // Runs one statement of this library's own SQL.
    static bool exec(sqlite3* db, const std::string& sql, std::string* error = nullptr);

    LayerMeta() = delete;
};

} // namespace DbStore
} // namespace Vel

#endif
