#include "ShapeTableColumn.h"

#include <StoreCore/Field.h>

#include <shapefil.h>

#include <algorithm>
#include <filesystem>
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
        column = {'N', length > 0 ? std::min(length, 20) : 20, 0};
        return true;
    case DataType_Decimal:
    case DataType_Double:
    case DataType_Single:
        if (length > 0)
            column = {'N', std::min(length, 24), std::min(precision, std::max(0, std::min(length, 24) - 2))};
        else
            column = {'N', 24, precision > 0 ? std::min(precision, 15) : 15};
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

bool ShapeTableColumn::addTo(const std::string& table, const char* name, const ShapeTableColumn& column,
                             std::string& reason)
{
    // shapelib takes the name up to the last "." as the table's stem.
    const std::string copy = table.substr(0, table.size() - 4) + "~add" + table.substr(table.size() - 4);
    std::error_code error;
    std::filesystem::copy_file(table, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        reason = "cannot copy the table to " + copy + " (" + error.message() + ")";
        return false;
    }
    bool added = false;
    DBFHandle handle = DBFOpen(copy.c_str(), "rb+");
    if (handle != nullptr) {
        added = DBFAddNativeFieldType(handle, name, column.type, column.width, column.decimals) >= 0;
        DBFClose(handle);
    }
    if (!added)
        reason = handle == nullptr ? "cannot open the copy " + copy : std::string("the table refused the column");
    else {
        std::filesystem::rename(copy, table, error);
        if (error)
            reason = "cannot put the new table in place (" + error.message() + ")";
    }
    if (!added || error) {
        std::filesystem::remove(copy, error);
        return false;
    }
    return true;
}

} // namespace StoreCore
} // namespace Vel
