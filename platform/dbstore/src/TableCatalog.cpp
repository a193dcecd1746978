#include "TableCatalog.h"
#include "WriteBehindVfs.h"

#include "ColumnLayout.h"
#include "GeoPackageBlob.h"
#include "GeoPackageCatalog.h"
#include "LayerMeta.h"
#include "PreparedSql.h"
#include "SqlText.h"

#include <DbStore/SQLiteDBConnection.h>

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/SpatialLayerMeta.h>

namespace Vel {
namespace DbStore {

using StoreCore::SpatialLayerMeta;

namespace {

std::string q(const std::string& name) { return SqlText::quote(name); }

// Runs body inside a savepoint: all of it takes effect, or none. Outside a
// transaction the write lock is taken first (BEGIN IMMEDIATE), waiting for
// another writer: a savepoint alone starts a transaction that reads first,
// and one that then asks to write while another process writes is refused
// at once instead of waiting.
template <class Body>
bool inSavepoint(sqlite3* db, std::string& error, Body body)
{
    const bool own = sqlite3_get_autocommit(db) != 0;
    if (own && !LayerMeta::exec(db, "BEGIN IMMEDIATE", &error))
        return false;
    if (!LayerMeta::exec(db, "SAVEPOINT vel_catalog", &error)) {
        if (own)
            LayerMeta::exec(db, "ROLLBACK");
        return false;
    }
    if (body()) {
        if (LayerMeta::exec(db, "RELEASE vel_catalog", &error) && (!own || LayerMeta::exec(db, "COMMIT", &error)))
            return true;
    }
    if (sqlite3_get_autocommit(db) == 0) {
        LayerMeta::exec(db, "ROLLBACK TO vel_catalog");
        LayerMeta::exec(db, "RELEASE vel_catalog");
        if (own)
            LayerMeta::exec(db, "ROLLBACK");
    }
    return false;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && SqlText::equalNoCase(text.substr(0, prefix.size()), prefix);
}

bool reservedName(sqlite3* db, const std::string& name)
{
    return SqlText::equalNoCase(name, SpatialLayerMeta::GetFeatureMetaTableName())
        || SqlText::equalNoCase(name, SpatialLayerMeta::GetRefSysTableName()) || startsWithNoCase(name, "sqlite_")
        || TableCatalog::isHelperTable(db, name);
}

bool makeTable(sqlite3* db, const std::string& database, const std::string& name,
    const StoreCore::FeatureSchema& schema, bool spatial, const std::string& spatialRef,
    StoreCore::SpatialReferenceType spatialRefType, std::string& error)
{
    if (!GeoPackageCatalog::ensure(db, database, error))
        return false;
    if (LayerMeta::tableExists(db, name) && !TableCatalog::dropTable(db, name, error))
        return false;
    const std::vector<ColumnLayout::Column> columns = ColumnLayout::ofSchema(schema, spatial);
    const Geometries::GeometryType type = schema.GetGeomType();
    if (!LayerMeta::exec(db,
            "CREATE TABLE " + q(name) + " ("
                + ColumnLayout::definitions(columns, spatial ? GeoPackageBlob::typeName(type) : "BLOB") + ")",
            &error))
        return false;
    // The fields as declared, beside the fewer kinds of GeoPackage columns.
    for (const ColumnLayout::Column& column : columns) {
        if (column.field != nullptr && column.role != ColumnLayout::Fid
            && !(spatial && column.role == ColumnLayout::Geometry)
            && !GeoPackageCatalog::writeField(db, name, column.name, *column.field, error))
            return false;
    }
    if (!spatial)
        return GeoPackageCatalog::addAttributes(db, name, error);
    int srsId = -1;
    if (!GeoPackageCatalog::srsFor(db, spatialRef, spatialRefType, srsId, error))
        return false;
    const int srid = LayerMeta::sridFor(db, spatialRef, spatialRefType);
    if (srid < 0) {
        error = "the spatial reference could not be kept";
        return false;
    }
    LayerMetaRow row;
    row.table = name;
    row.fidColumn = columns.front().name;
    row.geometryColumn = columns.back().name;
    row.geometryType = static_cast<int>(type);
    row.dimension = schema.GetHasElevation() || GeoPackageBlob::typeHasZ(type) ? 3 : 2;
    row.srid = srid;
    row.indexEnabled = true;
    return LayerMeta::write(db, row, error)
        && GeoPackageCatalog::addFeatures(db, name, row.geometryColumn, type, row.dimension == 3, srsId, error)
        && GeoPackageCatalog::createRTree(db, name, row.geometryColumn, error)
        && GeoPackageCatalog::createTriggers(db, name, row.fidColumn, row.geometryColumn, error);
}

} // namespace

bool TableCatalog::createTableIn(StoreCore::Connection* connection, const char* database, const char* name,
    const StoreCore::FeatureSchema* schema, bool spatial, const char* spatialRef,
    StoreCore::SpatialReferenceType spatialRefType, std::string& error)
{
    if (name == nullptr || *name == '\0' || schema == nullptr) {
        error = "a layer needs a name and a schema";
        return false;
    }
    const std::string reference = spatialRef != nullptr ? spatialRef : "";
    std::string databaseName = database != nullptr ? database : "";
    auto create = [&](sqlite3* db) {
        if (reservedName(db, name)) {
            error = std::string("the name ") + name + " is kept for the layers' metadata";
            return false;
        }
        return inSavepoint(db, error,
            [&]() { return makeTable(db, databaseName, name, *schema, spatial, reference, spatialRefType, error); });
    };
    if (connection != nullptr) {
        SQLiteDBConnection* sqlite = dynamic_cast<SQLiteDBConnection*>(connection);
        if (sqlite == nullptr || sqlite->Handle() == nullptr) {
            error = "the connection is no open SQLite connection";
            return false;
        }
        databaseName = sqlite->DatabasePath();
        return create(sqlite->Handle());
    }
    SQLiteDBConnection file;
    file.SetConnectionString(database);
    const std::string path = file.DatabasePath();
    if (path.empty()) {
        error = "no database named";
        return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            WriteBehindVfs::name())
        != SQLITE_OK) {
        error = db != nullptr ? SqlText::errorOf(db) : "cannot open the database";
        sqlite3_close_v2(db);
        return false;
    }
    SQLiteDBConnection::ConfigureHandle(db, file.GetConnectionTimeout());
    const bool created = create(db);
    sqlite3_close_v2(db);
    return created;
}

bool TableCatalog::createTable(StoreCore::Connection* connection, const char* database, const char* name,
    const StoreCore::FeatureSchema* schema, bool spatial, const char* spatialRef,
    StoreCore::SpatialReferenceType spatialRefType, std::string& error)
{
    if (createTableIn(connection, database, name, schema, spatial, spatialRef, spatialRefType, error))
        return true;
    // The stores' CreateLayer return only true or false: the reason is left
    // for the caller's report.
    const SQLiteDBConnection* sqlite = dynamic_cast<const SQLiteDBConnection*>(connection);
    const std::string path = sqlite != nullptr ? sqlite->DatabasePath() : (database != nullptr ? database : "");
    StoreCore::LastError::set("SQLite layer " + path + ";" + (name != nullptr ? name : ""), "cannot be created: " + error);
    return false;
}

bool TableCatalog::dropTable(sqlite3* db, const std::string& name, std::string& error)
{
    if (GeoPackageCatalog::isEarlierLayout(db)) {
        error = GeoPackageCatalog::earlierLayoutReason(sqlite3_db_filename(db, "main"));
        return false;
    }
    return inSavepoint(db, error, [&]() {
        // Its triggers go with the table; the R-tree goes with the catalogue.
        if (!GeoPackageCatalog::remove(db, name, error) || !LayerMeta::exec(db, "DROP TABLE " + q(name), &error)
            || !LayerMeta::exec(db, "DROP TABLE IF EXISTS " + q(LayerMeta::indexTableName(name)), &error))
            return false;
        return LayerMeta::remove(db, name, error);
    });
}

bool TableCatalog::renameTable(sqlite3* db, const std::string& from, const std::string& to, std::string& error)
{
    if (!LayerMeta::tableExists(db, from) || to.empty() || LayerMeta::tableExists(db, to) || reservedName(db, to)) {
        error = "cannot rename " + from + " to " + to;
        return false;
    }
    if (GeoPackageCatalog::isEarlierLayout(db)) {
        error = GeoPackageCatalog::earlierLayoutReason(sqlite3_db_filename(db, "main"));
        return false;
    }
    return inSavepoint(db, error, [&]() {
        if (!GeoPackageCatalog::dropTriggersOf(db, from, error)
            || !LayerMeta::exec(db, "ALTER TABLE " + q(from) + " RENAME TO " + q(to), &error)
            || !GeoPackageCatalog::rename(db, from, to, error))
            return false;
        LayerMetaRow row;
        if (LayerMeta::read(db, from, row)) {
            if (!LayerMeta::remove(db, from, error))
                return false;
            row.table = to;
            return LayerMeta::write(db, row, error);
        }
        return true;
    });
}

bool TableCatalog::copyTable(SQLiteDBConnection* connection, const std::string& from, const std::string& to,
    std::string& error)
{
    sqlite3* db = connection->Handle();
    if (!LayerMeta::tableExists(db, from) || to.empty() || LayerMeta::tableExists(db, to) || reservedName(db, to)) {
        error = "cannot copy " + from + " to " + to;
        return false;
    }
    if (GeoPackageCatalog::isEarlierLayout(db)) {
        error = GeoPackageCatalog::earlierLayoutReason(connection->DatabasePath());
        return false;
    }
    PreparedSql info;
    if (!info.prepare(db, "SELECT name, type, pk FROM pragma_table_info(?1)", &error))
        return false;
    sqlite3_bind_text(info.get(), 1, from.c_str(), -1, SQLITE_TRANSIENT);
    std::string definitions;
    int keyColumns = 0;
    std::string keyName;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        const unsigned char* type = sqlite3_column_text(info.get(), 1);
        std::string definition = q(name) + " " + (type != nullptr ? reinterpret_cast<const char*>(type) : "");
        if (sqlite3_column_int(info.get(), 2) > 0) {
            ++keyColumns;
            keyName = name;
            definition += " PRIMARY KEY";
        }
        definitions += (definitions.empty() ? "" : ", ") + definition;
    }
    if (keyColumns > 1) {
        error = "tables with a key of several columns are not copied";
        return false;
    }
    return inSavepoint(db, error, [&]() {
        if (!LayerMeta::exec(db, "CREATE TABLE " + q(to) + " (" + definitions + ")", &error)
            || !LayerMeta::exec(db, "INSERT INTO " + q(to) + " SELECT * FROM " + q(from), &error)
            || !GeoPackageCatalog::copy(db, from, to, error))
            return false;
        GeoPackageLayer layer;
        if (GeoPackageCatalog::read(db, from, layer)
            && LayerMeta::tableExists(db, GeoPackageCatalog::rtreeName(from, layer.geometryColumn))) {
            if (!GeoPackageCatalog::createRTree(db, to, layer.geometryColumn, error)
                || !LayerMeta::exec(db,
                    "INSERT INTO " + q(GeoPackageCatalog::rtreeName(to, layer.geometryColumn)) + " SELECT * FROM "
                        + q(GeoPackageCatalog::rtreeName(from, layer.geometryColumn)),
                    &error)
                || !GeoPackageCatalog::createTriggers(db, to, keyName, layer.geometryColumn, error))
                return false;
        }
        LayerMetaRow row;
        if (!LayerMeta::read(db, from, row))
            return true;
        row.table = to;
        return LayerMeta::write(db, row, error);
    });
}

bool TableCatalog::isHelperTable(sqlite3* db, const std::string& name)
{
    if (startsWithNoCase(name, "gpkg_") || SqlText::equalNoCase(name, GeoPackageCatalog::fieldMetaTableName())
        || SqlText::equalNoCase(name, GeoPackageCatalog::ringTableName()))
        return true;
    if (startsWithNoCase(name, "rtree_") && GeoPackageCatalog::exists(db)) {
        // An R-tree of a layer, or one of the tables it keeps its nodes in.
        for (const char* suffix : {"", "_node", "_rowid", "_parent"}) {
            PreparedSql find;
            if (!find.prepare(db,
                    "SELECT 1 FROM gpkg_extensions WHERE extension_name = 'gpkg_rtree_index' AND lower(?1) = "
                    "lower('rtree_' || table_name || '_' || column_name || ?2)"))
                break;
            sqlite3_bind_text(find.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(find.get(), 2, suffix, -1, SQLITE_STATIC);
            if (sqlite3_step(find.get()) == SQLITE_ROW)
                return true;
        }
    }
    if (SqlText::equalNoCase(name, SpatialLayerMeta::GetFeatureMetaTableName())
        || SqlText::equalNoCase(name, SpatialLayerMeta::GetRefSysTableName()) || startsWithNoCase(name, "sqlite_"))
        return true;
    const std::string prefix = SpatialLayerMeta::GetSpatialIdxTablePreName();
    if (!startsWithNoCase(name, prefix))
        return false;
    std::string layer = name.substr(prefix.size());
    LayerMetaRow row;
    if (LayerMeta::read(db, layer, row))
        return true;
    // The tables an R*Tree keeps its nodes in.
    for (const char* suffix : {"_node", "_rowid", "_parent"}) {
        const std::string tail = suffix;
        if (layer.size() > tail.size() && SqlText::equalNoCase(layer.substr(layer.size() - tail.size()), tail)
            && LayerMeta::read(db, layer.substr(0, layer.size() - tail.size()), row))
            return true;
    }
    return false;
}

} // namespace DbStore
} // namespace Vel
