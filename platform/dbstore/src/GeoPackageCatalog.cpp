/*
 * Keeps the gpkg_ tables of a SQLite database, and two metadata tables beside them, in step with
 * its layers. ensure comes first, because the other methods expect the tables it creates; srsFor
 * then yields the srs_id that addFeatures stores. Spatial indexes take separate steps: createRTree
 * makes an empty index, and createTriggers keeps it current through the ST_ functions of
 * registerFunctions. Names of indexes and triggers derive from table and geometry column, so
 * remove and rename read the old catalogue row before changing it. The state is in the database,
 * and no transaction is opened here, so keeping several steps together depends on one around the
 * call.
 */
#include "GeoPackageCatalog.h"

#include "ColumnType.h"
#include "GeoPackageBlob.h"
#include "LayerMeta.h"
#include "PreparedSql.h"
#include "RTreeBulkLoad.h"
#include "SqlText.h"

#include <RefFrame/ReferenceIdentification.h>

#include <StoreCore/Field.h>
#include <StoreCore/GeometriesStream.h>
#include <StoreCore/SpatialLayerMeta.h>

#include <cstdlib>
#include <cstring>

namespace Vel {
namespace DbStore {

using StoreCore::DataType;

namespace {

// "GPKG" as a big-endian 32-bit number, and version 1.3.0.
const int kApplicationId = 0x47504B47;
// Two digits each for minor and patch: 1 * 10000 + 3 * 100 + 0 = 10300.
const int kUserVersion = 10300;
// Codes of references without an EPSG code start here, as GDAL's do.
const int kFirstOwnSrsId = 100000;

// Stored as the definition of srs_id 4326. ensure binds it as a parameter, so its quotes need no
// escaping in the SQL.
const char kWgs84[] = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
                      "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,"
                      "AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
                      "AXIS[\"Latitude\",NORTH],AXIS[\"Longitude\",EAST],AUTHORITY[\"EPSG\",\"4326\"]]";

// Goes into the definition column of gpkg_extensions for each index that createRTree registers.
const char kRTreeDefinition[] = "http://www.geopackage.org/spec/#extension_rtree";

// Table, column and trigger names cannot be bound as parameters, so every name spliced into SQL
// goes through this.
std::string q(const std::string& name) { return SqlText::quote(name); }

bool exec(sqlite3* db, const std::string& sql, std::string& error) { return LayerMeta::exec(db, sql, &error); }

// For statements that return no rows: anything but SQLITE_DONE counts as a failure, even
// SQLITE_ROW. The message must be fetched at once, before another call on the connection replaces
// it.
bool step(sqlite3* db, PreparedSql& stmt, std::string& error)
{
    if (sqlite3_step(stmt.get()) == SQLITE_DONE)
        return true;
    error = SqlText::errorOf(db);
    return false;
}

void bindText(PreparedSql& stmt, int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text during the call. Callers rely on it when they
    // pass temporaries, such as the "EPSG:" name built in srsFor.
    sqlite3_bind_text(stmt.get(), index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// SQL NULL and empty text both come back as an empty string. The copy is needed because SQLite's
// pointer lasts only until the statement is stepped or finalized.
std::string columnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// ---------------------------------------------------------------- ST_ functions

bool blobEnvelope(sqlite3_value* value, Geometries::Envelope& envelope)
{
    // Numbers, text and NULL have no envelope; only a blob is looked into.
    if (sqlite3_value_type(value) != SQLITE_BLOB)
        return false;
    // The pointer is asked for before the length, so the length belongs to the representation the
    // pointer refers to. A zero-length blob gives a null pointer, which the next test turns away.
    const unsigned char* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(value));
    const int length = sqlite3_value_bytes(value);
    if (bytes == nullptr || length <= 0)
        return false;
    // The two magic bytes choose the decoder, so the ST_ functions work on geometries of both the
    // GeoPackage and the StoreCore form.
    if (GeoPackageBlob::looksLikeBlob(bytes, static_cast<size_t>(length)))
        return GeoPackageBlob::envelope(bytes, static_cast<size_t>(length), envelope);
    return StoreCore::GeometriesStream::GeometryEnvelopeFromWkb(bytes, static_cast<uint64_t>(length), envelope);
}

// NULL gives NULL, as SQL functions usually do. For other values, empty means that no envelope
// could be had, so bytes that are no geometry also give 1 and the triggers keep such rows out of
// the index.
void isEmptyFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    Geometries::Envelope envelope;
    sqlite3_result_int(context, blobEnvelope(values[0], envelope) ? 0 : 1);
}

// Corner picks the bound at compile time and must be 0 to 3: min x, max x, min y, max y, the
// column order of the R-tree. A value without an envelope gives NULL instead of a number.
template <int Corner>
void boundFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    Geometries::Envelope envelope;
    if (!blobEnvelope(values[0], envelope)) {
        sqlite3_result_null(context);
        return;
    }
    const double bounds[4] = {envelope.getMinX(), envelope.getMaxX(), envelope.getMinY(), envelope.getMaxY()};
    sqlite3_result_double(context, bounds[Corner]);
}

// Returns how many columns the primary key has, and 0 also when the query cannot be prepared. With
// a key of several columns, fid ends up as the last one listed; with none it keeps its former
// value. So the name identifies the row on its own only when the result is 1.
int fidColumnOf(sqlite3* db, const std::string& table, std::string& fid)
{
    PreparedSql info;
    if (!info.prepare(db, "SELECT name FROM pragma_table_info(?1) WHERE pk > 0"))
        return 0;
    bindText(info, 1, table);
    int keys = 0;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        fid = columnText(info.get(), 0);
        ++keys;
    }
    return keys;
}

// What RefFrame makes of a reference text: its EPSG code (0 for none) and
// the definition to keep (RefFrame keeps the answers for the process).
struct Identified {
    // 0 sends srsFor down the path for references numbered from kFirstOwnSrsId.
    int code = 0;
    // The word the catalogue stores for a missing definition; read turns it back into an empty
    // string.
    std::string definition = "undefined";
};

// The type only decides how the text is parsed; everything except EPSG and Proj4 is tried as WKT
// or Proj4.
Identified identify(const std::string& text, StoreCore::SpatialReferenceType type)
{
    RefFrame::ReferenceForm form = RefFrame::ReferenceForm::WktOrProj4;
    if (type == StoreCore::SpatialReferenceType_EPSG)
        form = RefFrame::ReferenceForm::Epsg;
    else if (type == StoreCore::SpatialReferenceType_Proj4)
        form = RefFrame::ReferenceForm::Proj4;
    const RefFrame::ReferenceIdentity identity = RefFrame::identifyReference(text, form);
    Identified identified;
    // An EPSG code counts only if the text was read as a whole.
    identified.code = identity.read ? identity.epsgCode : 0;
    // The definition column holds WKT, so the WKT from RefFrame comes first. Without it the
    // original text is kept only if it was given as WKT; a bare code or a Proj4 string is not
    // stored there, and the definition stays "undefined".
    if (identity.read && !identity.wkt.empty())
        identified.definition = identity.wkt;
    else if (type == StoreCore::SpatialReferenceType_Wkt || type == StoreCore::SpatialReferenceType_PrettyWkt
        || type == StoreCore::SpatialReferenceType_ESRI)
        identified.definition = text;
    return identified;
}

} // namespace

// SQLite ties functions to one connection, so each connection that writes to an indexed layer
// needs this call first. Without it the triggers fail with an unknown function, and the insert or
// update that fired them fails too.
void GeoPackageCatalog::registerFunctions(sqlite3* db)
{
    // Innocuous: the triggers that call them live in the schema, which this
    // library does not trust.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // The same blob always gives the same answer, which is what SQLITE_DETERMINISTIC promises to
    // SQLite.
    sqlite3_create_function(db, "ST_IsEmpty", 1, flags, nullptr, isEmptyFunction, nullptr, nullptr);
    sqlite3_create_function(db, "ST_MinX", 1, flags, nullptr, boundFunction<0>, nullptr, nullptr);
    sqlite3_create_function(db, "ST_MaxX", 1, flags, nullptr, boundFunction<1>, nullptr, nullptr);
    sqlite3_create_function(db, "ST_MinY", 1, flags, nullptr, boundFunction<2>, nullptr, nullptr);
    sqlite3_create_function(db, "ST_MaxY", 1, flags, nullptr, boundFunction<3>, nullptr, nullptr);
}

// gpkg_contents stands for the whole catalogue: ensure creates it together with the other gpkg_
// tables.
bool GeoPackageCatalog::exists(sqlite3* db) { return LayerMeta::tableExists(db, "gpkg_contents"); }

// Both conditions matter: a database that has GeoPackage tables as well as the older metadata
// table counts as a GeoPackage.
bool GeoPackageCatalog::isEarlierLayout(sqlite3* db)
{
    return !exists(db) && LayerMeta::tableExists(db, StoreCore::SpatialLayerMeta::GetFeatureMetaTableName());
}

std::string GeoPackageCatalog::earlierLayoutReason(const std::string& database)
{
    return "the database " + database
        + " has the layout of an earlier version of this system (layer metadata without GeoPackage tables); it "
          "is read only: write the layers into a new database";
}

// Safe to call repeatedly in the sense that an existing catalogue is kept, and only the field
// metadata table is added if absent. That case covers GeoPackages written by other programs, which
// lack this table. The ring table is left to markRing.
bool GeoPackageCatalog::ensure(sqlite3* db, const std::string& database, std::string& error)
{
    if (exists(db)) {
        if (!LayerMeta::tableExists(db, fieldMetaTableName())
            && !exec(db,
                "CREATE TABLE " + q(fieldMetaTableName())
                    + " (F_TABLE_NAME TEXT NOT NULL, F_FIELD_NAME TEXT NOT NULL, TYPE TEXT NOT NULL, LENGTH "
                      "INTEGER, PRECISION INTEGER, PRIMARY KEY (F_TABLE_NAME, F_FIELD_NAME)) WITHOUT ROWID",
                error))
            return false;
        return true;
    }
    // Tested before anything is created: once gpkg_contents existed, isEarlierLayout would answer
    // false and the refusal could no longer happen.
    if (isEarlierLayout(db)) {
        error = earlierLayoutReason(database);
        return false;
    }
    // The reference systems are created first because the tables after them refer to them by
    // foreign key. The rows -1 and 0 stand for undefined cartesian and undefined geographic
    // coordinates; srsFor hands out -1 for a layer without a reference.
    const std::string sql = "PRAGMA application_id = " + std::to_string(kApplicationId) + ";"
        + "PRAGMA user_version = " + std::to_string(kUserVersion) + ";"
        + "CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY, "
          "organization TEXT NOT NULL, organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, "
          "description TEXT);"
          "CREATE TABLE gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, "
          "identifier TEXT UNIQUE, description TEXT DEFAULT '', last_change DATETIME NOT NULL DEFAULT "
          "(strftime('%Y-%m-%dT%H:%M:%fZ','now')), min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, "
          "srs_id INTEGER, CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));"
          "CREATE TABLE gpkg_geometry_columns (table_name TEXT NOT NULL, column_name TEXT NOT NULL, "
          "geometry_type_name TEXT NOT NULL, srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL, "
          "CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name), CONSTRAINT uk_gc_table_name UNIQUE "
          "(table_name), CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name), "
          "CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));"
          "CREATE TABLE gpkg_extensions (table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL, "
          "definition TEXT NOT NULL, scope TEXT NOT NULL, CONSTRAINT ge_tce UNIQUE (table_name, column_name, "
          "extension_name));"
          // GDAL's own switch: with it, GDAL lists only the tables of
          // gpkg_contents as layers, not the metadata tables of this library.
          "INSERT INTO gpkg_extensions VALUES (NULL, NULL, 'gdal_aspatial', "
          "'http://gdal.org/geopackage_aspatial.html', 'read-write');"
          "INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined', "
          "'undefined cartesian coordinate reference system');"
          "INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', "
          "'undefined geographic coordinate reference system');";
    if (!exec(db, sql, error))
        return false;
    PreparedSql wgs84;
    if (!wgs84.prepare(db,
            "INSERT INTO gpkg_spatial_ref_sys VALUES ('WGS 84 geodetic', 4326, 'EPSG', 4326, ?1, "
            "'longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid')",
            &error))
        return false;
    bindText(wgs84, 1, kWgs84);
    if (!step(db, wgs84, error))
        return false;
    // Second pass: gpkg_contents now exists, so the call takes the first branch, creates the field
    // metadata table and goes no deeper.
    return ensure(db, database, error);
}

// Finds the row for a reference or adds one, so layers with the same reference share a srs_id.
// Text identified as EPSG 4326 finds the row made by ensure and gives 4326. In a new database, the
// first reference without a code gets 100000 and the next different one 100001.
bool GeoPackageCatalog::srsFor(sqlite3* db, const std::string& text, StoreCore::SpatialReferenceType type,
    int& srsId, std::string& error)
{
    // Empty text is no error: it means the undefined cartesian row, and the database is not
    // touched.
    srsId = -1;
    if (text.empty())
        return true;
    const Identified identified = identify(text, type);
    const int code = identified.code;
    const std::string& definition = identified.definition;

    PreparedSql find;
    // A code is matched by srs_id alone, so an existing row is reused even if its definition is
    // worded differently.
    if (code > 0) {
        if (!find.prepare(db, "SELECT srs_id FROM gpkg_spatial_ref_sys WHERE srs_id = ?1", &error))
            return false;
        sqlite3_bind_int(find.get(), 1, code);
    } else {
        // Without a code the definition is what identifies the reference. The lower bound keeps
        // the search away from rows -1 and 0, whose definition is "undefined" too, and from EPSG
        // rows below it.
        if (!find.prepare(db,
                "SELECT srs_id FROM gpkg_spatial_ref_sys WHERE srs_id >= ?1 AND definition = ?2 ORDER BY srs_id",
                &error))
            return false;
        sqlite3_bind_int(find.get(), 1, kFirstOwnSrsId);
        bindText(find, 2, definition);
    }
    if (sqlite3_step(find.get()) == SQLITE_ROW) {
        srsId = sqlite3_column_int(find.get(), 0);
        return true;
    }
    int id = code;
    if (code <= 0) {
        PreparedSql next;
        // The inner max is the aggregate over the table, the outer one the two-argument function.
        // With 4326 as the highest id this is max(4327, 100000) = 100000; once 100000 is taken it
        // is max(100001, 100000) = 100001.
        if (!next.prepare(db, "SELECT max(coalesce(max(srs_id), 0) + 1, ?1) FROM gpkg_spatial_ref_sys", &error))
            return false;
        sqlite3_bind_int(next.get(), 1, kFirstOwnSrsId);
        if (sqlite3_step(next.get()) != SQLITE_ROW) {
            error = SqlText::errorOf(db);
            return false;
        }
        id = sqlite3_column_int(next.get(), 0);
    }
    PreparedSql insert;
    if (!insert.prepare(db, "INSERT INTO gpkg_spatial_ref_sys VALUES (?1, ?2, ?3, ?4, ?5, NULL)", &error))
        return false;
    // For an EPSG reference, srs_id and organization_coordsys_id are both the code. An own
    // reference repeats its assigned id in both and names no organization.
    bindText(insert, 1, code > 0 ? "EPSG:" + std::to_string(code) : "Reference " + std::to_string(id));
    sqlite3_bind_int(insert.get(), 2, id);
    bindText(insert, 3, code > 0 ? "EPSG" : "NONE");
    sqlite3_bind_int(insert.get(), 4, id);
    bindText(insert, 5, definition);
    if (!step(db, insert, error))
        return false;
    srsId = id;
    return true;
}

// Registers an existing or coming feature table; the table itself is not created here. srsId must
// have a row in gpkg_spatial_ref_sys, as srsFor provides, because both inserted rows refer to it.
// The extent stays NULL until writeExtent.
bool GeoPackageCatalog::addFeatures(sqlite3* db, const std::string& table, const std::string& geometryColumn,
    Geometries::GeometryType type, bool z, int srsId, std::string& error)
{
    PreparedSql contents;
    PreparedSql columns;
    // Both statements are prepared before either runs, so a failure to prepare leaves no
    // half-registered layer. The constant 0 is the m column: geometries here carry no M values.
    if (!contents.prepare(db,
            "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES (?1, 'features', ?1, ?2)",
            &error)
        || !columns.prepare(db, "INSERT INTO gpkg_geometry_columns VALUES (?1, ?2, ?3, ?4, ?5, 0)", &error))
        return false;
    bindText(contents, 1, table);
    sqlite3_bind_int(contents.get(), 2, srsId);
    bindText(columns, 1, table);
    bindText(columns, 2, geometryColumn);
    bindText(columns, 3, GeoPackageBlob::typeName(type));
    sqlite3_bind_int(columns.get(), 4, srsId);
    sqlite3_bind_int(columns.get(), 5, z ? 1 : 0);
    // The contents row goes first because the geometry column row refers to it by foreign key.
    return step(db, contents, error) && step(db, columns, error);
}

// A table registered this way has no gpkg_geometry_columns row, so read returns false for it.
// Callers such as remove and rename take that as "not spatial", not as an error.
bool GeoPackageCatalog::addAttributes(sqlite3* db, const std::string& table, std::string& error)
{
    PreparedSql contents;
    if (!contents.prepare(db,
            "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES (?1, 'attributes', ?1)", &error))
        return false;
    bindText(contents, 1, table);
    return step(db, contents, error);
}

namespace {

// Runs each statement with ?1 bound to table and ?2 to other (when given)
// over the catalogue rows of one layer; the ring table is passed over while
// the database has none.
bool forCatalogRows(sqlite3* db, std::initializer_list<const char*> statements, const std::string& table,
    const std::string& other, std::string& error)
{
    for (const char* sql : statements) {
        // The test looks at the SQL text, so a statement on the ring table must spell its name
        // exactly like this. Preparing it without the table would fail and stop the whole run.
        if (std::strstr(sql, "FEATURE_RING_META") != nullptr && !LayerMeta::tableExists(db, GeoPackageCatalog::ringTableName()))
            continue;
        PreparedSql stmt;
        if (!stmt.prepare(db, sql, &error))
            return false;
        bindText(stmt, 1, table);
        // The statements of remove have no ?2, and they pass an empty string here.
        if (!other.empty())
            bindText(stmt, 2, other);
        // The first failure ends the run; changes by earlier statements are not undone here.
        if (!step(db, stmt, error))
            return false;
    }
    return true;
}

} // namespace

// Clears the index and the catalogue rows but does not drop the feature table. Without a catalogue
// there is nothing to clear, which counts as success.
bool GeoPackageCatalog::remove(sqlite3* db, const std::string& table, std::string& error)
{
    if (!exists(db))
        return true;
    GeoPackageLayer layer;
    // The index goes first because its name needs the geometry column, known only from the row
    // deleted below.
    if (read(db, table, layer) && !dropRTree(db, table, layer.geometryColumn, error))
        return false;
    // Geometry columns are deleted before contents, since they refer to it; with foreign keys
    // enforced the reverse order would be refused.
    return forCatalogRows(db,
        {"DELETE FROM gpkg_extensions WHERE table_name = ?1 COLLATE NOCASE",
            "DELETE FROM gpkg_geometry_columns WHERE table_name = ?1 COLLATE NOCASE",
            "DELETE FROM gpkg_contents WHERE table_name = ?1 COLLATE NOCASE",
            "DELETE FROM FEATURE_FIELD_META WHERE F_TABLE_NAME = ?1 COLLATE NOCASE",
            "DELETE FROM FEATURE_RING_META WHERE F_TABLE_NAME = ?1 COLLATE NOCASE"},
        table, std::string(), error);
}

// Updates the catalogue side of a renamed layer. An indexed feature table must already bear the
// new name when this is called, because the key column is looked up under it.
bool GeoPackageCatalog::rename(sqlite3* db, const std::string& from, const std::string& to, std::string& error)
{
    if (!exists(db))
        return true;
    GeoPackageLayer layer;
    // Read under the old name, before the updates below leave no row to find under it.
    const bool spatial = read(db, from, layer);
    const bool indexed = spatial && LayerMeta::tableExists(db, rtreeName(from, layer.geometryColumn));
    // Trigger names and bodies contain the old index name, so they have to be dropped and made
    // anew rather than kept.
    if (indexed && !dropTriggers(db, from, layer.geometryColumn, error))
        return false;
    if (!forCatalogRows(db,
            {"UPDATE gpkg_contents SET table_name = ?2, identifier = ?2 WHERE table_name = ?1 COLLATE NOCASE",
                "UPDATE gpkg_geometry_columns SET table_name = ?2 WHERE table_name = ?1 COLLATE NOCASE",
                "UPDATE gpkg_extensions SET table_name = ?2 WHERE table_name = ?1 COLLATE NOCASE",
                "UPDATE FEATURE_FIELD_META SET F_TABLE_NAME = ?2 WHERE F_TABLE_NAME = ?1 COLLATE NOCASE",
                "UPDATE FEATURE_RING_META SET F_TABLE_NAME = ?2 WHERE F_TABLE_NAME = ?1 COLLATE NOCASE"},
            from, to, error))
        return false;
    if (!indexed)
        return true;
    // The key column is needed only to write the new triggers, so a layer without an index returns
    // before this.
    std::string fid;
    fidColumnOf(db, to, fid);
    // The index moves first, so the new triggers refer to a table that exists. Its contents are
    // carried over by the move; the triggers would only catch later changes.
    return RTreeBulkLoad::move(db, rtreeName(from, layer.geometryColumn), rtreeName(to, layer.geometryColumn), error)
        && createTriggers(db, to, fid, layer.geometryColumn, error);
}

// Leaves the index table and its gpkg_extensions row in place, so until createTriggers runs again,
// writes to the layer do not reach the index. An attribute table or a database without a catalogue
// has nothing to drop and gives true.
bool GeoPackageCatalog::dropTriggersOf(sqlite3* db, const std::string& table, std::string& error)
{
    GeoPackageLayer layer;
    if (!exists(db) || !read(db, table, layer))
        return true;
    return dropTriggers(db, table, layer.geometryColumn, error);
}

// Copies catalogue rows only, and the new name must not yet be in gpkg_contents. gpkg_extensions
// is left out on purpose of content: the copy has no R-tree until createRTree makes one, so no row
// may claim it. last_change takes its default, the present time.
bool GeoPackageCatalog::copy(sqlite3* db, const std::string& from, const std::string& to, std::string& error)
{
    if (!exists(db))
        return true;
    return forCatalogRows(db,
            {"INSERT INTO gpkg_contents (table_name, data_type, identifier, description, min_x, min_y, max_x, max_y, "
         "srs_id) SELECT ?2, data_type, ?2, description, min_x, min_y, max_x, max_y, srs_id FROM gpkg_contents "
         "WHERE table_name = ?1 COLLATE NOCASE",
            "INSERT INTO gpkg_geometry_columns SELECT ?2, column_name, geometry_type_name, srs_id, z, m FROM "
            "gpkg_geometry_columns WHERE table_name = ?1 COLLATE NOCASE",
            "INSERT INTO FEATURE_FIELD_META SELECT ?2, F_FIELD_NAME, TYPE, LENGTH, PRECISION FROM "
            "FEATURE_FIELD_META WHERE F_TABLE_NAME = ?1 COLLATE NOCASE",
            "INSERT INTO FEATURE_RING_META SELECT ?2, FID FROM FEATURE_RING_META WHERE F_TABLE_NAME = ?1 COLLATE "
            "NOCASE"},
            from, to, error);
}

// False means no spatial layer of that name, or that the query failed, and layer is then
// unchanged. The left join keeps a layer whose srs_id has no reference row; its definition simply
// comes back empty.
bool GeoPackageCatalog::read(sqlite3* db, const std::string& table, GeoPackageLayer& layer)
{
    if (!exists(db))
        return false;
    PreparedSql stmt;
    if (!stmt.prepare(db,
            "SELECT g.column_name, g.geometry_type_name, g.z, g.srs_id, s.definition FROM gpkg_geometry_columns g "
            "LEFT JOIN gpkg_spatial_ref_sys s ON s.srs_id = g.srs_id WHERE g.table_name = ?1 COLLATE NOCASE"))
        return false;
    bindText(stmt, 1, table);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return false;
    layer.geometryColumn = columnText(stmt.get(), 0);
    layer.typeName = columnText(stmt.get(), 1);
    layer.z = sqlite3_column_int(stmt.get(), 2) != 0;
    layer.srsId = sqlite3_column_int(stmt.get(), 3);
    layer.definition = columnText(stmt.get(), 4);
    // Empty is how callers see a layer without a reference, matching the empty text that srsFor
    // accepts.
    if (layer.definition == "undefined")
        layer.definition.clear();
    return true;
}

// Also stamps last_change. A table without a contents row is no failure: the update then changes
// nothing and still ends with SQLITE_DONE.
bool GeoPackageCatalog::writeExtent(sqlite3* db, const std::string& table, const Geometries::Envelope& extent)
{
    if (!exists(db))
        return true;
    PreparedSql stmt;
    if (!stmt.prepare(db,
            "UPDATE gpkg_contents SET min_x = ?1, min_y = ?2, max_x = ?3, max_y = ?4, last_change = "
            "strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE table_name = ?5 COLLATE NOCASE"))
        return false;
    // Parameters left unbound are NULL in SQLite, so an invalid extent, as of an empty layer,
    // clears the stored bounds.
    if (extent.isValid()) {
        sqlite3_bind_double(stmt.get(), 1, extent.getMinX());
        sqlite3_bind_double(stmt.get(), 2, extent.getMinY());
        sqlite3_bind_double(stmt.get(), 3, extent.getMaxX());
        sqlite3_bind_double(stmt.get(), 4, extent.getMaxY());
    }
    bindText(stmt, 5, table);
    return sqlite3_step(stmt.get()) == SQLITE_DONE;
}

// Keeps what the SQL column type cannot express. Int32 and UInt16 both become MEDIUMINT in
// columnType, for example, and only the type name stored here tells them apart. Writing the same
// field again replaces its row.
bool GeoPackageCatalog::writeField(sqlite3* db, const std::string& table, const std::string& column,
    const StoreCore::Field& field, std::string& error)
{
    PreparedSql stmt;
    if (!stmt.prepare(db, "INSERT OR REPLACE INTO FEATURE_FIELD_META VALUES (?1, ?2, ?3, ?4, ?5)", &error))
        return false;
    bindText(stmt, 1, table);
    bindText(stmt, 2, column);
    bindText(stmt, 3, ColumnType::baseName(field.Datatype()));
    // 0 stands for no length or precision, so negative values are stored as 0 as well.
    sqlite3_bind_int(stmt.get(), 4, field.Length() > 0 ? field.Length() : 0);
    sqlite3_bind_int(stmt.get(), 5, field.Precision() > 0 ? field.Precision() : 0);
    return step(db, stmt, error);
}

// False means there is no record for the column, as in tables made by other programs, and meta is
// then unchanged.
bool GeoPackageCatalog::readField(sqlite3* db, const std::string& table, const std::string& column, FieldMeta& meta)
{
    PreparedSql stmt;
    if (!stmt.prepare(db,
            "SELECT TYPE, LENGTH, PRECISION FROM FEATURE_FIELD_META WHERE F_TABLE_NAME = ?1 COLLATE NOCASE AND "
            "F_FIELD_NAME = ?2 COLLATE NOCASE"))
        return false;
    bindText(stmt, 1, table);
    bindText(stmt, 2, column);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return false;
    // parse demands these two, but the values are dropped: length and precision have columns of
    // their own, read below.
    int length = 0;
    int precision = 0;
    meta.type = ColumnType::parse(columnText(stmt.get(), 0), length, precision, meta.typeName);
    meta.length = sqlite3_column_int(stmt.get(), 1);
    meta.precision = sqlite3_column_int(stmt.get(), 2);
    return true;
}

// A missing metadata table means there is nothing to forget, and so does a missing row; both give
// true.
bool GeoPackageCatalog::forgetField(sqlite3* db, const std::string& table, const std::string& column,
    std::string& error)
{
    if (!LayerMeta::tableExists(db, fieldMetaTableName()))
        return true;
    PreparedSql stmt;
    if (!stmt.prepare(db,
            "DELETE FROM FEATURE_FIELD_META WHERE F_TABLE_NAME = ?1 COLLATE NOCASE AND F_FIELD_NAME = ?2 COLLATE NOCASE",
            &error))
        return false;
    bindText(stmt, 1, table);
    bindText(stmt, 2, column);
    return step(db, stmt, error);
}

// Fills fids with the features whose line is to be read as a ring, a difference the stored
// LINESTRING does not show. The set is emptied first, and stays empty when no ring table exists,
// which is the normal state and no error.
bool GeoPackageCatalog::readRings(sqlite3* db, const std::string& table, std::set<int>& fids)
{
    fids.clear();
    if (!LayerMeta::tableExists(db, ringTableName()))
        return true;
    PreparedSql stmt;
    if (!stmt.prepare(db, "SELECT FID FROM FEATURE_RING_META WHERE F_TABLE_NAME = ?1 COLLATE NOCASE"))
        return false;
    bindText(stmt, 1, table);
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
        fids.insert(sqlite3_column_int(stmt.get(), 0));
    return true;
}

// Without the ring table, unmarking returns true at once, since nothing can be marked; marking
// creates the table and goes on, or returns false if that fails. With the table, ring chooses
// between insert and delete.
bool GeoPackageCatalog::markRing(sqlite3* db, const std::string& table, int fid, bool ring, std::string& error)
{
    // Made with the first ring: most databases never hold one.
    if (!LayerMeta::tableExists(db, ringTableName())
        && (!ring
            || !exec(db,
                "CREATE TABLE " + q(ringTableName())
                    + " (F_TABLE_NAME TEXT NOT NULL, FID INTEGER NOT NULL, PRIMARY KEY (F_TABLE_NAME, FID)) WITHOUT "
                      "ROWID",
                error)))
        return !ring;
    PreparedSql stmt;
    if (!stmt.prepare(db,
            ring ? ringInsertSql()
                 : "DELETE FROM FEATURE_RING_META WHERE F_TABLE_NAME = ?1 COLLATE NOCASE AND FID = ?2",
            &error))
        return false;
    // Both statements take the table as ?1 and the feature id as ?2, so the binding is shared.
    bindText(stmt, 1, table);
    sqlite3_bind_int(stmt.get(), 2, fid);
    return step(db, stmt, error);
}

// OR IGNORE makes marking a feature twice harmless: the pair of table and id is the primary key.
const char* GeoPackageCatalog::ringInsertSql() { return "INSERT OR IGNORE INTO FEATURE_RING_META VALUES (?1, ?2)"; }

// Marks many features in one statement. The table stays ?1 throughout and the ids follow from ?2,
// so 3 rows give (?1, ?2), (?1, ?3), (?1, ?4) and need 4 bindings. 0 rows gives the same text as
// 1, and SQLite's limit on parameters bounds the count.
std::string GeoPackageCatalog::ringInsertSql(size_t rows)
{
    std::string sql = ringInsertSql();
    for (size_t row = 1; row < rows; ++row)
        sql += ", (?1, ?" + std::to_string(row + 2) + ")";
    return sql;
}

bool GeoPackageCatalog::forgetRings(sqlite3* db, const std::string& table, std::string& error)
{
    if (!LayerMeta::tableExists(db, ringTableName()))
        return true;
    PreparedSql stmt;
    if (!stmt.prepare(db, "DELETE FROM FEATURE_RING_META WHERE F_TABLE_NAME = ?1 COLLATE NOCASE", &error))
        return false;
    bindText(stmt, 1, table);
    return step(db, stmt, error);
}

// Picks a GeoPackage type whose range holds the values. Its integers are signed, so unsigned types
// move up a size: a Byte of 200 does not fit TINYINT and takes SMALLINT, and a UInt16 of 65535
// takes MEDIUMINT. The exact type is recorded by writeField.
std::string GeoPackageCatalog::columnType(const StoreCore::Field& field)
{
    switch (field.Datatype()) {
    case StoreCore::DataType_Character:
        return "TINYINT";
    case StoreCore::DataType_Boolean:
        return "BOOLEAN";
    case StoreCore::DataType_Byte:
    case StoreCore::DataType_Int16:
        return "SMALLINT";
    case StoreCore::DataType_WCharacter:
    case StoreCore::DataType_UInt16:
    case StoreCore::DataType_Int32:
        return "MEDIUMINT";
    // INTEGER is the widest there is, with 64 signed bits, so UInt64 shares it although it has no
    // larger type to move to.
    case StoreCore::DataType_Int64:
    case StoreCore::DataType_UInt32:
    case StoreCore::DataType_UInt64:
        return "INTEGER";
    case StoreCore::DataType_Single:
        return "FLOAT";
    case StoreCore::DataType_Decimal:
    case StoreCore::DataType_Double:
        return "DOUBLE";
    case StoreCore::DataType_DateTime:
        return "DATETIME";
    case StoreCore::DataType_BLOB:
    case StoreCore::DataType_Geometry:
        return "BLOB";
    // Strings and every type not named above are stored as text.
    default:
        return "TEXT";
    }
}

// Table "roads" with column "geom" gives rtree_roads_geom, the name the GeoPackage extension
// prescribes, by which other programs find the index. The result is unquoted; it must pass through
// q before it goes into SQL.
std::string GeoPackageCatalog::rtreeName(const std::string& table, const std::string& column)
{
    return "rtree_" + table + "_" + column;
}

// The index starts empty and nothing feeds it yet: rows already in the table have to be loaded,
// and later ones need createTriggers. The extension row announces the index to other readers;
// "write-only" tells them that they can read the layer without knowing it.
bool GeoPackageCatalog::createRTree(sqlite3* db, const std::string& table, const std::string& column,
    std::string& error)
{
    PreparedSql extension;
    if (!exec(db, "CREATE VIRTUAL TABLE " + q(rtreeName(table, column)) + " USING rtree(id, minx, maxx, miny, maxy)",
            error)
        || !extension.prepare(db, "INSERT OR REPLACE INTO gpkg_extensions VALUES (?1, ?2, 'gpkg_rtree_index', ?3, "
                                  "'write-only')",
            &error))
        return false;
    bindText(extension, 1, table);
    bindText(extension, 2, column);
    bindText(extension, 3, kRTreeDefinition);
    return step(db, extension, error);
}

// Does no harm to a layer without an index, since each step accepts that there is nothing to
// remove.
bool GeoPackageCatalog::dropRTree(sqlite3* db, const std::string& table, const std::string& column,
    std::string& error)
{
    PreparedSql extension;
    // Triggers go before the table they write to. If they outlived it, the next insert into the
    // layer would fail on the missing index.
    if (!dropTriggers(db, table, column, error)
        || !exec(db, "DROP TABLE IF EXISTS " + q(rtreeName(table, column)), error)
        || !extension.prepare(db,
            "DELETE FROM gpkg_extensions WHERE table_name = ?1 COLLATE NOCASE AND column_name = ?2 COLLATE NOCASE "
            "AND extension_name = 'gpkg_rtree_index'",
            &error))
        return false;
    bindText(extension, 1, table);
    bindText(extension, 2, column);
    return step(db, extension, error);
}

// Covers changes from now on, not rows already present. fidColumn must name the integer key of the
// table, because its value becomes the id in the R-tree.
bool GeoPackageCatalog::createTriggers(sqlite3* db, const std::string& table, const std::string& fidColumn,
    const std::string& column, std::string& error)
{
    const std::string rtree = rtreeName(table, column);
    const std::string t = q(table);
    const std::string c = q(column);
    const std::string i = q(fidColumn);
    const std::string r = q(rtree);
    // The suffix is added before quoting, so it ends up inside the quoted name.
    auto name = [&](const char* suffix) { return q(rtree + suffix); };
    // OR REPLACE lets the same statement serve new rows and changed geometries. The bounds follow
    // the R-tree's column order, not that of gpkg_contents, which has both minima first.
    const std::string insertNew = "INSERT OR REPLACE INTO " + r + " VALUES (NEW." + i + ", ST_MinX(NEW." + c
        + "), ST_MaxX(NEW." + c + "), ST_MinY(NEW." + c + "), ST_MaxY(NEW." + c + "));";
    // The update triggers split by whether the id changed and whether the new geometry is usable.
    // Same id: _update1 replaces the entry, _update2 removes it. Changed id, say 5 to 9: _update3
    // deletes 5 and inserts 9, while _update4, for a NULL or empty geometry, deletes both. The
    // first two fire only when the geometry column is assigned; the others watch every column, as
    // the id can change alone.
    const std::string sql = "CREATE TRIGGER " + name("_insert") + " AFTER INSERT ON " + t + " WHEN (NEW." + c
        + " NOT NULL AND NOT ST_IsEmpty(NEW." + c + ")) BEGIN " + insertNew + " END;"
        + "CREATE TRIGGER " + name("_update1") + " AFTER UPDATE OF " + c + " ON " + t + " WHEN OLD." + i + " = NEW."
        + i + " AND (NEW." + c + " NOTNULL AND NOT ST_IsEmpty(NEW." + c + ")) BEGIN " + insertNew + " END;"
        + "CREATE TRIGGER " + name("_update2") + " AFTER UPDATE OF " + c + " ON " + t + " WHEN OLD." + i + " = NEW."
        + i + " AND (NEW." + c + " ISNULL OR ST_IsEmpty(NEW." + c + ")) BEGIN DELETE FROM " + r + " WHERE id = OLD."
        + i + "; END;"
        + "CREATE TRIGGER " + name("_update3") + " AFTER UPDATE ON " + t + " WHEN OLD." + i + " != NEW." + i
        + " AND (NEW." + c + " NOTNULL AND NOT ST_IsEmpty(NEW." + c + ")) BEGIN DELETE FROM " + r
        + " WHERE id = OLD." + i + "; " + insertNew + " END;"
        + "CREATE TRIGGER " + name("_update4") + " AFTER UPDATE ON " + t + " WHEN OLD." + i + " != NEW." + i
        + " AND (NEW." + c + " ISNULL OR ST_IsEmpty(NEW." + c + ")) BEGIN DELETE FROM " + r + " WHERE id IN (OLD."
        + i + ", NEW." + i + "); END;"
        + "CREATE TRIGGER " + name("_delete") + " AFTER DELETE ON " + t + " WHEN OLD." + c
        + " NOT NULL BEGIN DELETE FROM " + r + " WHERE id = OLD." + i + "; END;";
    return exec(db, sql, error);
}

// The suffixes must match those in createTriggers: one missing here would survive, and creating
// the triggers again would fail on its name. IF EXISTS allows for layers with some or none of
// them.
bool GeoPackageCatalog::dropTriggers(sqlite3* db, const std::string& table, const std::string& column,
    std::string& error)
{
    const std::string rtree = rtreeName(table, column);
    std::string sql;
    for (const char* suffix : {"_insert", "_update1", "_update2", "_update3", "_update4", "_delete"})
        sql += "DROP TRIGGER IF EXISTS " + q(rtree + suffix) + ";";
    return exec(db, sql, error);
}

} // namespace DbStore
} // namespace Vel
