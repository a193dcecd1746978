/*
 * Keeps one row per layer and one row per spatial reference in two SQLite tables, whose table and
 * column names come from SpatialLayerMeta. Names are quoted into the SQL text while values are
 * bound as parameters. Code that inserts a row makes the tables first; code that reads or deletes
 * takes a missing table as nothing stored. A layer row holds a number from the reference table,
 * which is turned back into text and type on request. No state is kept between calls and no
 * transaction is opened here, so a caller that needs several changes to stand or fall together
 * must open one itself.
 */
#include "LayerMeta.h"

#include "PreparedSql.h"
#include "SqlText.h"

#include <StoreCore/SpatialLayerMeta.h>
#include <StoreCore/TypeMapper.h>

#include <cstdio>
#include <cstdlib>

namespace Vel {
namespace DbStore {

using StoreCore::SpatialLayerMeta;

namespace {

// Table and column names cannot be bound as SQL parameters, so each one is quoted before it is
// joined into a statement.
std::string q(const char* name) { return SqlText::quote(name); }

// The order is min x, min y, max x, max y, which parseExtent relies on. An envelope that is not
// valid gives an empty text, which the writers below store as NULL.
std::string extentText(const Geometries::Envelope& extent)
{
    if (!extent.isValid())
        return "";
    return SqlText::number(extent.getMinX()) + " " + SqlText::number(extent.getMinY()) + " "
        + SqlText::number(extent.getMaxX()) + " " + SqlText::number(extent.getMaxY());
}

// Reads four numbers in the order extentText writes them: "1 2 3 4" gives Envelope(1, 2, 3, 4).
// With "1 2 3" the fourth strtod converts nothing, so end equals cursor and a default envelope
// comes back, not a half-filled one. NULL gives the same default; text after the fourth number is
// ignored.
Geometries::Envelope parseExtent(const char* text)
{
    Geometries::Envelope extent;
    if (text == nullptr)
        return extent;
    double v[4];
    char* cursor = const_cast<char*>(text);
    for (double& value : v) {
        char* end = nullptr;
        value = std::strtod(cursor, &end);
        if (end == cursor)
            return Geometries::Envelope();
        // strtod skips leading white space, so the cursor may rest on the separating space.
        cursor = end;
    }
    return Geometries::Envelope(v[0], v[1], v[2], v[3]);
}

// The pointer from SQLite is good only until the statement is stepped, reset or finalized, so the
// text is copied out here. NULL becomes an empty string, as a std::string must not be built from a
// null pointer.
std::string columnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

// The error pointer may be null when the caller does not need the reason; on success the string is
// left as it was.
bool LayerMeta::exec(sqlite3* db, const std::string& sql, std::string* error)
{
    char* message = nullptr;
    const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (code == SQLITE_OK)
        return true;
    if (error != nullptr)
        *error = SqlText::errorOf(code, message);
    // The message belongs to SQLite's allocator and errorOf reads it, so it is freed only after
    // that. sqlite3_free accepts null.
    sqlite3_free(message);
    return false;
}

// Can be called again at no harm, since existing tables are left as they are, even if their
// columns differ. The column order is binding: write and sridFor insert by position without naming
// columns. The NOCASE key makes "Roads" and "roads" one layer, and lookups by layer name follow
// the same collation.
bool LayerMeta::ensureTables(sqlite3* db, std::string& error)
{
    const std::string layers = "CREATE TABLE IF NOT EXISTS " + q(SpatialLayerMeta::GetFeatureMetaTableName()) + " ("
        + q(SpatialLayerMeta::GetFeatureMetaTableOfLayerNameField()) + " TEXT PRIMARY KEY COLLATE NOCASE, "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfFIDField()) + " TEXT, "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfGeometryField()) + " TEXT, "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfGeometryTypeField()) + " INTEGER, "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfDimensionField()) + " INTEGER, "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfSRIDField()) + " INTEGER, "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfSpatialIdxEnableField()) + " INTEGER, "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfLayerExtentField()) + " TEXT)";
    const std::string references = "CREATE TABLE IF NOT EXISTS " + q(SpatialLayerMeta::GetRefSysTableName()) + " ("
        + q(SpatialLayerMeta::GetRefSysTableOfSRIDField()) + " INTEGER PRIMARY KEY, "
        + q(SpatialLayerMeta::GetRefSysTableOfAuthNameField()) + " TEXT, "
        + q(SpatialLayerMeta::GetRefSysTableOfAuthSRIDField()) + " INTEGER, "
        + q(SpatialLayerMeta::GetRefSysTableOfSRSField()) + " TEXT)";
    return exec(db, layers, &error) && exec(db, references, &error);
}

// Returns false with the row untouched when the table, the layer or a usable statement is lacking.
// The column numbers used below follow the order of the SELECT list.
bool LayerMeta::read(sqlite3* db, const std::string& table, LayerMetaRow& row)
{
    if (!tableExists(db, SpatialLayerMeta::GetFeatureMetaTableName()))
        return false;
    PreparedSql stmt;
    const std::string sql = "SELECT " + q(SpatialLayerMeta::GetFeatureMetaTableOfLayerNameField()) + ", "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfFIDField()) + ", "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfGeometryField()) + ", "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfGeometryTypeField()) + ", "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfDimensionField()) + ", "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfSRIDField()) + ", "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfSpatialIdxEnableField()) + ", "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfLayerExtentField()) + " FROM "
        + q(SpatialLayerMeta::GetFeatureMetaTableName()) + " WHERE "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfLayerNameField()) + " = ?1";
    if (!stmt.prepare(db, sql))
        return false;
    sqlite3_bind_text(stmt.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return false;
    // This is the stored spelling, which may differ in case from the name asked for.
    row.table = columnText(stmt.get(), 0);
    row.fidColumn = columnText(stmt.get(), 1);
    row.geometryColumn = columnText(stmt.get(), 2);
    row.geometryType = sqlite3_column_int(stmt.get(), 3);
    row.dimension = sqlite3_column_int(stmt.get(), 4);
    row.srid = sqlite3_column_int(stmt.get(), 5);
    row.indexEnabled = sqlite3_column_int(stmt.get(), 6) != 0;
    row.extent = parseExtent(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 7)));
    return true;
}

// Replaces the whole row of a layer with the same name in any case, so every field must be filled
// in. To change just the extent or the index flag, use writeExtent or writeIndexEnabled, which
// leave the other columns alone.
bool LayerMeta::write(sqlite3* db, const LayerMetaRow& row, std::string& error)
{
    if (!ensureTables(db, error))
        return false;
    PreparedSql stmt;
    const std::string sql = "INSERT OR REPLACE INTO " + q(SpatialLayerMeta::GetFeatureMetaTableName())
        + " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
    if (!stmt.prepare(db, sql, &error))
        return false;
    sqlite3_bind_text(stmt.get(), 1, row.table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt.get(), 2, row.fidColumn.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt.get(), 3, row.geometryColumn.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt.get(), 4, row.geometryType);
    sqlite3_bind_int(stmt.get(), 5, row.dimension);
    sqlite3_bind_int(stmt.get(), 6, row.srid);
    sqlite3_bind_int(stmt.get(), 7, row.indexEnabled ? 1 : 0);
    const std::string extent = extentText(row.extent);
    if (extent.empty())
        sqlite3_bind_null(stmt.get(), 8);
    else
        sqlite3_bind_text(stmt.get(), 8, extent.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
        error = SqlText::errorOf(db);
        return false;
    }
    return true;
}

// True means that the statement ran: an UPDATE that matches no layer also ends in SQLITE_DONE. An
// invalid extent clears the stored one to NULL.
bool LayerMeta::writeExtent(sqlite3* db, const std::string& table, const Geometries::Envelope& extent)
{
    PreparedSql stmt;
    const std::string sql = "UPDATE " + q(SpatialLayerMeta::GetFeatureMetaTableName()) + " SET "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfLayerExtentField()) + " = ?1 WHERE "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfLayerNameField()) + " = ?2";
    if (!stmt.prepare(db, sql))
        return false;
    const std::string text = extentText(extent);
    if (text.empty())
        sqlite3_bind_null(stmt.get(), 1);
    else
        sqlite3_bind_text(stmt.get(), 1, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt.get(), 2, table.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(stmt.get()) == SQLITE_DONE;
}

// Sets the flag alone; the index table itself is neither made nor dropped here.
bool LayerMeta::writeIndexEnabled(sqlite3* db, const std::string& table, bool enabled)
{
    PreparedSql stmt;
    const std::string sql = "UPDATE " + q(SpatialLayerMeta::GetFeatureMetaTableName()) + " SET "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfSpatialIdxEnableField()) + " = ?1 WHERE "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfLayerNameField()) + " = ?2";
    if (!stmt.prepare(db, sql))
        return false;
    sqlite3_bind_int(stmt.get(), 1, enabled ? 1 : 0);
    sqlite3_bind_text(stmt.get(), 2, table.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(stmt.get()) == SQLITE_DONE;
}

// Succeeds when there is nothing to delete. The layer's reference row and index table stay, as
// other layers may share the reference.
bool LayerMeta::remove(sqlite3* db, const std::string& table, std::string& error)
{
    if (!tableExists(db, SpatialLayerMeta::GetFeatureMetaTableName()))
        return true;
    PreparedSql stmt;
    const std::string sql = "DELETE FROM " + q(SpatialLayerMeta::GetFeatureMetaTableName()) + " WHERE "
        + q(SpatialLayerMeta::GetFeatureMetaTableOfLayerNameField()) + " = ?1";
    if (!stmt.prepare(db, sql, &error))
        return false;
    sqlite3_bind_text(stmt.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt.get()) == SQLITE_DONE)
        return true;
    error = SqlText::errorOf(db);
    return false;
}

// Finds or enters a reference and returns its number in this table: 0 for an empty text, -1 on
// failure. Both lie in the range that reference refuses.
int LayerMeta::sridFor(sqlite3* db, const std::string& text, StoreCore::SpatialReferenceType type)
{
    if (text.empty())
        return 0;
    std::string error;
    if (!ensureTables(db, error))
        return -1;
    char* typeName = StoreCore::TypeMapper::SpatialReferenceType2String(type);
    const std::string authority = typeName != nullptr ? typeName : "";
    StoreCore::TypeMapper::freeString(typeName);

    const std::string table = q(SpatialLayerMeta::GetRefSysTableName());
    PreparedSql find;
    // Text and authority name must both match, so the same text under two types gets two rows.
    if (!find.prepare(db, "SELECT " + q(SpatialLayerMeta::GetRefSysTableOfSRIDField()) + " FROM " + table + " WHERE "
                + q(SpatialLayerMeta::GetRefSysTableOfSRSField()) + " = ?1 AND "
                + q(SpatialLayerMeta::GetRefSysTableOfAuthNameField()) + " = ?2"))
        return -1;
    sqlite3_bind_text(find.get(), 1, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(find.get(), 2, authority.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(find.get()) == SQLITE_ROW)
        return sqlite3_column_int(find.get(), 0);

    // max over an empty table is NULL, which coalesce turns into 0, so the first number is 1. With
    // 1, 2 and 7 present the next is 8; gaps are not filled.
    PreparedSql next;
    if (!next.prepare(db, "SELECT coalesce(max(" + q(SpatialLayerMeta::GetRefSysTableOfSRIDField()) + "), 0) + 1 FROM "
                + table))
        return -1;
    if (sqlite3_step(next.get()) != SQLITE_ROW)
        return -1;
    const int srid = sqlite3_column_int(next.get(), 0);
    // An EPSG reference keeps its code as the authority's number.
    int authoritySrid = srid;
    // For "EPSG:4326" the prefix is skipped and strtol reads 4326 up to the end of the text; a
    // bare "4326" works too. "EPSG:" has no digits and "EPSG:4326x" has a remainder, so both keep
    // the table's own number.
    if (type == StoreCore::SpatialReferenceType_EPSG) {
        char* end = nullptr;
        const char* digits = text.c_str();
        if (text.compare(0, 5, "EPSG:") == 0)
            digits += 5;
        long code = std::strtol(digits, &end, 10);
        if (end != digits && *end == '\0')
            authoritySrid = static_cast<int>(code);
    }
    PreparedSql insert;
    if (!insert.prepare(db, "INSERT INTO " + table + " VALUES (?1, ?2, ?3, ?4)"))
        return -1;
    sqlite3_bind_int(insert.get(), 1, srid);
    sqlite3_bind_text(insert.get(), 2, authority.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert.get(), 3, authoritySrid);
    sqlite3_bind_text(insert.get(), 4, text.c_str(), -1, SQLITE_TRANSIENT);
    // The caller gets the table's number, not the authority's: "EPSG:4326" entered in an empty
    // table returns 1.
    return sqlite3_step(insert.get()) == SQLITE_DONE ? srid : -1;
}

// The way back from sridFor. Text and type are set only when a row is found.
bool LayerMeta::reference(sqlite3* db, int srid, std::string& text, StoreCore::SpatialReferenceType& type)
{
    if (srid <= 0 || !tableExists(db, SpatialLayerMeta::GetRefSysTableName()))
        return false;
    PreparedSql stmt;
    if (!stmt.prepare(db, "SELECT " + q(SpatialLayerMeta::GetRefSysTableOfAuthNameField()) + ", "
                + q(SpatialLayerMeta::GetRefSysTableOfSRSField()) + " FROM " + q(SpatialLayerMeta::GetRefSysTableName())
                + " WHERE " + q(SpatialLayerMeta::GetRefSysTableOfSRIDField()) + " = ?1"))
        return false;
    sqlite3_bind_int(stmt.get(), 1, srid);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return false;
    bool known = false;
    const std::string authority = columnText(stmt.get(), 0);
    type = StoreCore::TypeMapper::String2SpatialReferenceType(authority.c_str(), known);
    // An authority name that TypeMapper does not know is treated as a WKT definition.
    if (!known)
        type = StoreCore::SpatialReferenceType_Wkt;
    text = columnText(stmt.get(), 1);
    return true;
}

// The name is returned unquoted, so it must be quoted as a whole before it goes into SQL.
std::string LayerMeta::indexTableName(const std::string& table)
{
    return std::string(SpatialLayerMeta::GetSpatialIdxTablePreName()) + table
        + SpatialLayerMeta::GetSpatialIdxTableExtName();
}

// An R-tree needs the id first and then min and max in pairs per axis, unlike the order in
// extentText. Without IF NOT EXISTS, a table already there under this name makes both attempts
// fail.
bool LayerMeta::createIndexTable(sqlite3* db, const std::string& table, std::string& error)
{
    const std::string name = q(indexTableName(table).c_str());
    const std::string columns = q(SpatialLayerMeta::GetSpatialIdxTableOfFIDField()) + ", "
        + q(SpatialLayerMeta::GetSpatialIdxTableOfXMinField()) + ", "
        + q(SpatialLayerMeta::GetSpatialIdxTableOfXMaxField()) + ", "
        + q(SpatialLayerMeta::GetSpatialIdxTableOfYMinField()) + ", "
        + q(SpatialLayerMeta::GetSpatialIdxTableOfYMaxField());
    // No error is collected, because a failure here, such as SQLite built without the rtree
    // module, leads on to an ordinary table with the same column names. The R-tree holds 32-bit
    // floats rounded outwards, while the ordinary table holds full doubles.
    if (exec(db, "CREATE VIRTUAL TABLE " + name + " USING rtree(" + columns + ")"))
        return true;
    const std::string plain = "CREATE TABLE " + name + " (" + q(SpatialLayerMeta::GetSpatialIdxTableOfFIDField())
        + " INTEGER PRIMARY KEY, " + q(SpatialLayerMeta::GetSpatialIdxTableOfXMinField()) + " REAL, "
        + q(SpatialLayerMeta::GetSpatialIdxTableOfXMaxField()) + " REAL, "
        + q(SpatialLayerMeta::GetSpatialIdxTableOfYMinField()) + " REAL, "
        + q(SpatialLayerMeta::GetSpatialIdxTableOfYMaxField()) + " REAL)";
    return exec(db, plain, &error);
}

// Compares without case because SQLite treats table names that way, while sqlite_master keeps the
// spelling used at creation. Virtual tables are listed as type 'table', so an R-tree is found as
// well. A statement that cannot be prepared also reads as absent.
bool LayerMeta::tableExists(sqlite3* db, const std::string& name)
{
    PreparedSql stmt;
    if (!stmt.prepare(db, "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE"))
        return false;
    sqlite3_bind_text(stmt.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

} // namespace DbStore
} // namespace Vel
