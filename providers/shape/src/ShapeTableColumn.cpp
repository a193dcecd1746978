/*
 * Maps a field to a dBASE column and changes the columns of an existing table by way of a copy.
 * addTo, removeFrom and alterIn each hand one shapelib edit to rewriteShapeTable, which copies the
 * table, runs the edit, closes the copy and renames it over the original. Until that rename the
 * original is only read, so an earlier failure leaves it as it was.
 */
#include "ShapeTableColumn.h"

#include <StoreCore/Field.h>

#include <shapefil.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

namespace Vel {
namespace StoreCore {

bool ShapeTableColumn::of(const Field& field, ShapeTableColumn& column)
{
    const int length = field.Length();
    const int precision = field.Precision() > 0 ? field.Precision() : 0;
    switch (field.Datatype()) {
    case DataType_Character:
    case DataType_WCharacter:
    case DataType_String:
    case DataType_WString:
    case DataType_CLOB:
        // A length of 0 or less takes the full 254 and a longer one is cut to it: 300 gives 254,
        // 40 stays 40.
        column = {'C', length > 0 ? std::min(length, 254) : 254, 0};
        return true;
    case DataType_Boolean:
        column = {'L', 1, 0};
        return true;
    case DataType_Byte:
    case DataType_Int16:
    case DataType_Int32:
    case DataType_UInt16:
        column = {'N', length > 0 ? std::min(length, 10) : 10, 0};
        return true;
    case DataType_Int64:
    case DataType_UInt32:
    case DataType_UInt64:
        // Twenty characters hold both the lowest Int64 with its sign and the highest UInt64.
        column = {'N', length > 0 ? std::min(length, 20) : 20, 0};
        return true;
    case DataType_Decimal:
    case DataType_Double:
    case DataType_Single:
        // A real field given a width but no decimals still keeps fractions:
        // a column of 0 decimals would keep only the whole part of every
        // value written into it. Ten characters stay for the sign and the
        // whole part (areas to 9,999,999,999), the rest take decimals.
        if (length > 0) {
            const int width = std::min(length, 24);
            // A given precision is cut to leave room for one digit and the point: width 5 with
            // precision 6 gives 3 decimals. Without one, width 24 gives 13 decimals, width 12
            // gives 1, and width 11 or less gives 0.
            const int decimals = precision > 0 ? std::min(precision, std::max(0, width - 2))
                                               : std::min(15, std::max(0, width - 11));
            column = {'N', width, decimals};
        } else {
            column = {'N', 24, precision > 0 ? std::min(precision, 15) : 15};
        }
        return true;
    case DataType_DateTime:
        column = {'D', 8, 0};
        return true;
    default:
        return false;
    }
}

std::string ShapeTableColumn::tablePath(const std::string& shapePath)
{
    // A dot counts only after the last separator: a.b/roads has no extension, so .dbf is added to
    // the whole of it.
    const size_t dot = shapePath.find_last_of('.');
    const size_t slash = shapePath.find_last_of("/\\");
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
        ? shapePath.substr(0, dot)
        : shapePath;
    for (const char* extension : {".dbf", ".DBF", ".Dbf"}) {
        if (std::filesystem::exists(stem + extension))
            return stem + extension;
    }
    return "";
}

namespace {

// The table rewritten through edit on a copy beside it; the copy takes the
// table's place only when edit succeeded and the copy was closed.
bool rewriteShapeTable(const std::string& table, const char* tag, const std::function<bool(DBFHandle)>& edit,
                       std::string& reason)
{
    // shapelib takes the name up to the last "." as the table's stem.
    const std::string copy = table.substr(0, table.size() - 4) + tag + table.substr(table.size() - 4);
    // For roads.dbf and the tag ~add the copy is roads~add.dbf. It lies in the same folder, so the
    // rename below stays within one directory, and a copy left from an earlier run is overwritten.
    std::error_code error;
    std::filesystem::copy_file(table, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        reason = "cannot copy the table to " + copy + " (" + error.message() + ")";
        return false;
    }
    bool edited = false;
    DBFHandle handle = DBFOpen(copy.c_str(), "rb+");
    if (handle != nullptr) {
        edited = edit(handle);
        // Closing writes out what shapelib still holds in memory, so it must come before the
        // rename.
        DBFClose(handle);
    }
    if (!edited)
        reason = handle == nullptr ? "cannot open the copy " + copy : std::string("the table refused the change");
    else {
        std::filesystem::rename(copy, table, error);
        if (error)
            reason = "cannot put the new table in place (" + error.message() + ")";
    }
    if (!edited || error) {
        std::filesystem::remove(copy, error);
        return false;
    }
    return true;
}

} // namespace

bool ShapeTableColumn::addTo(const std::string& table, const char* name, const ShapeTableColumn& column,
                             std::string& reason)
{
    return rewriteShapeTable(table, "~add", [&](DBFHandle handle) {
        // shapelib returns the new column's index here, so 0 is a success and only a negative
        // value a failure.
        return DBFAddNativeFieldType(handle, name, column.type, column.width, column.decimals) >= 0;
    }, reason);
}

bool ShapeTableColumn::removeFrom(const std::string& table, int index, std::string& reason)
{
    return rewriteShapeTable(table, "~del", [&](DBFHandle handle) {
        // The index is checked against the opened copy, so one out of range ends like a refused
        // edit: the copy is removed and the table stays.
        return index >= 0 && index < DBFGetFieldCount(handle) && DBFDeleteField(handle, index) != 0;
    }, reason);
}

bool ShapeTableColumn::alterIn(const std::string& table, int index, const char* name, const ShapeTableColumn& column,
                               std::string& reason)
{
    return rewriteShapeTable(table, "~alt", [&](DBFHandle handle) {
        return index >= 0 && index < DBFGetFieldCount(handle)
            && DBFAlterFieldDefn(handle, index, name, column.type, column.width, column.decimals) != 0;
    }, reason);
}

} // namespace StoreCore
} // namespace Vel
