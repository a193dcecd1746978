#ifndef VEL_DBSTORE_GEOPACKAGECATALOG_H
#define VEL_DBSTORE_GEOPACKAGECATALOG_H

#include <StoreCore/Enumerations.h>

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class Field;
}

namespace DbStore {

// A layer as the GeoPackage tables describe it.
struct GeoPackageLayer {
    std::string geometryColumn;
    std::string typeName;
    bool z = false;
    int srsId = -1;
    // The definition of the layer's reference ("" when undefined).
    std::string definition;
};

// The field of a column as this library declared it, kept beside the
// GeoPackage type of the column (which has fewer kinds).
struct FieldMeta {
    StoreCore::DataType type = StoreCore::DataType_Invalid;
    std::string typeName;
    int length = 0;
    int precision = 0;
};

// The tables that make a SQLite database a GeoPackage 1.3: the header
// (application id "GPKG", user version 10300), gpkg_spatial_ref_sys,
// gpkg_contents, gpkg_geometry_columns and gpkg_extensions, the R-tree
// extension's tables rtree_<table>_<column> with their triggers, and this
// library's own table of declared fields ("FEATURE_FIELD_META"). The layer
// metadata tables of SpatialLayerMeta stay beside them (LayerMeta).
class GeoPackageCatalog {
public:
    static const char* fieldMetaTableName() { return "FEATURE_FIELD_META"; }
    // The features whose geometry is a ring in a layer of another type: a
    // GeoPackage has no ring type, so the ring goes in as a line string and
    // this table tells it apart (F_TABLE_NAME, FID).
    static const char* ringTableName() { return "FEATURE_RING_META"; }

    // Makes the tables and the header when the database has none; false
    // (with the reason) for a database of the earlier layout of this system.
    static bool ensure(sqlite3* db, const std::string& database, std::string& error);
    static bool exists(sqlite3* db);
    // A database that this library wrote before it wrote GeoPackages: the
    // layer metadata table without the GeoPackage tables.
    static bool isEarlierLayout(sqlite3* db);
    static std::string earlierLayoutReason(const std::string& database);

    // The srs_id for a spatial reference text, entered when new: the EPSG
    // code when RefFrame finds one, else a code from 100000 up with the
    // definition; -1 (undefined) for an empty text.
    static bool srsFor(sqlite3* db, const std::string& text, StoreCore::SpatialReferenceType type, int& srsId,
        std::string& error);

    static bool addFeatures(sqlite3* db, const std::string& table, const std::string& geometryColumn,
        Geometries::GeometryType type, bool z, int srsId, std::string& error);
    static bool addAttributes(sqlite3* db, const std::string& table, std::string& error);
    // Forgets a table everywhere (its R-tree included); nothing for a table
    // the catalogue does not hold.
    static bool remove(sqlite3* db, const std::string& table, std::string& error);
    static bool rename(sqlite3* db, const std::string& from, const std::string& to, std::string& error);
    // Drops the R-tree triggers of a layer (none for a layer without them).
    // A table rename rewrites and checks every trigger on the table, and
    // rename makes the layer's triggers again under the new name.
    static bool dropTriggersOf(sqlite3* db, const std::string& table, std::string& error);
    // Registers to as from is registered (rows of every catalogue table).
    static bool copy(sqlite3* db, const std::string& from, const std::string& to, std::string& error);
    static bool read(sqlite3* db, const std::string& table, GeoPackageLayer& layer);
    static bool writeExtent(sqlite3* db, const std::string& table, const Geometries::Envelope& extent);

    // The declared fields.
    static bool writeField(sqlite3* db, const std::string& table, const std::string& column,
        const StoreCore::Field& field, std::string& error);
    static bool readField(sqlite3* db, const std::string& table, const std::string& column, FieldMeta& meta);
    // Forgets the declared field of a column (nothing when none is held).
    static bool forgetField(sqlite3* db, const std::string& table, const std::string& column, std::string& error);
    // The ring features of a layer; entering and forgetting one.
    static bool readRings(sqlite3* db, const std::string& table, std::set<int>& fids);
    static bool markRing(sqlite3* db, const std::string& table, int fid, bool ring, std::string& error);
    // The statement that records one ring (?1 the table, ?2 the feature id)
    // once the ring table exists.
    static const char* ringInsertSql();
    // The same for a number of rings at once: the table ?1, the ids ?2 on.
    static std::string ringInsertSql(size_t rows);
    static bool forgetRings(sqlite3* db, const std::string& table, std::string& error);
    // The column type of a field in a GeoPackage ("MEDIUMINT", "TEXT", ...).
    static std::string columnType(const StoreCore::Field& field);

    // The R-tree extension.
    static std::string rtreeName(const std::string& table, const std::string& column);
    static bool createRTree(sqlite3* db, const std::string& table, const std::string& column, std::string& error);
    static bool dropRTree(sqlite3* db, const std::string& table, const std::string& column, std::string& error);
    // The six triggers that keep the R-tree current on every write made by
    // any program (they need the ST_ functions of registerFunctions).
    static bool createTriggers(sqlite3* db, const std::string& table, const std::string& fidColumn,
        const std::string& column, std::string& error);
    static bool dropTriggers(sqlite3* db, const std::string& table, const std::string& column, std::string& error);

    // ST_IsEmpty, ST_MinX, ST_MaxX, ST_MinY and ST_MaxY over geometry blobs,
    // for the R-tree triggers.
    static void registerFunctions(sqlite3* db);

    GeoPackageCatalog() = delete;
};

} // namespace DbStore
} // namespace Vel

#endif
