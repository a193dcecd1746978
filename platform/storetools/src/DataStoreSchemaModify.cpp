#include <StoreTools/DataStoreSchemaModify.h>

#include <DbStore/SQLiteGeneralDataStore.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>

#include <shapefil.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace Vel {
namespace StoreTools {

using StoreCore::DataStore;
using StoreCore::Field;

namespace {

struct DbfColumn {
    char type;
    int width;
    int decimals;
};

// The dBASE column of a field; false for kinds a table cannot hold.
bool dbfColumn(const Field& field, DbfColumn& column)
{
    const int length = field.Length();
    const int precision = field.Precision() > 0 ? field.Precision() : 0;
    switch (field.Datatype()) {
    case StoreCore::DataType_Character:
    case StoreCore::DataType_WCharacter:
    case StoreCore::DataType_String:
    case StoreCore::DataType_WString:
    case StoreCore::DataType_CLOB:
        column = {'C', length > 0 ? std::min(length, 254) : 254, 0};
        return true;
    case StoreCore::DataType_Boolean:
        column = {'L', 1, 0};
        return true;
    case StoreCore::DataType_Byte:
    case StoreCore::DataType_Int16:
    case StoreCore::DataType_Int32:
    case StoreCore::DataType_UInt16:
        column = {'N', length > 0 ? std::min(length, 10) : 10, 0};
        return true;
    case StoreCore::DataType_Int64:
    case StoreCore::DataType_UInt32:
    case StoreCore::DataType_UInt64:
        column = {'N', length > 0 ? std::min(length, 20) : 20, 0};
        return true;
    case StoreCore::DataType_Decimal:
    case StoreCore::DataType_Double:
    case StoreCore::DataType_Single:
        if (length > 0)
            column = {'N', std::min(length, 24), std::min(precision, std::max(0, std::min(length, 24) - 2))};
        else
            column = {'N', 24, precision > 0 ? std::min(precision, 15) : 15};
        return true;
    case StoreCore::DataType_DateTime:
        column = {'D', 8, 0};
        return true;
    default:
        return false;
    }
}

// The ".dbf" beside a ".shp", in the letter case the set uses.
std::string tablePath(const std::string& shapePath)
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

// Adds the column to a copy of the table, which then takes the table's
// place; the table is untouched when any step fails.
bool addTableColumn(const std::string& table, const Field& field, const DbfColumn& column)
{
    // shapelib takes the name up to the last "." as the table's stem.
    const std::string copy = table.substr(0, table.size() - 4) + "~add" + table.substr(table.size() - 4);
    std::error_code error;
    std::filesystem::copy_file(table, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return false;
    bool added = false;
    DBFHandle handle = DBFOpen(copy.c_str(), "rb+");
    if (handle != nullptr) {
        added = DBFAddNativeFieldType(handle, field.Name(), column.type, column.width, column.decimals) >= 0;
        DBFClose(handle);
    }
    if (added)
        std::filesystem::rename(copy, table, error);
    if (!added || error) {
        std::filesystem::remove(copy, error);
        return false;
    }
    return true;
}

bool addShapefileField(DataStore* store, const Field& field)
{
    StoreCore::Connection* connection = store->GetConnection();
    DbfColumn column;
    if (connection == nullptr || !dbfColumn(field, column))
        return false;
    const std::string table = tablePath(connection->GetConnectionString());
    if (table.empty())
        return false;
    const std::string layer = store->GetLayerName() != nullptr ? store->GetLayerName() : "";
    // Pending writes reach the files first; the files are closed while the
    // table is replaced, then the layer is bound again.
    store->ResetReading();
    connection->Flush();
    connection->Close();
    const bool added = addTableColumn(table, field, column);
    if (connection->Open() != StoreCore::ConnectionState_Open) {
        StoreCore::LastError::addContext(std::string(connection->GetConnectionString())
            + ": cannot be opened again after adding a field");
        return false;
    }
    return store->SetConnectionLyrRef(connection, layer.c_str()) && added;
}

} // namespace

bool DataStoreSchemaModify::dataInsertField(DataStore*& store, Field* field)
{
    if (store == nullptr || field == nullptr || field->Name()[0] == '\0' || store->GetFeatureSchema() == nullptr)
        return false;
    if (store->GetFeatureSchema()->GetFieldIndex(field->Name()) >= 0)
        return false;
    if (DbStore::SQLiteGeneralDataStore* table = dynamic_cast<DbStore::SQLiteGeneralDataStore*>(store))
        return table->AddField(field);
    StoreCore::Connection* connection = store->GetConnection();
    if (connection != nullptr && connection->GetDatastoreType() == StoreCore::DatastoreType_SHP)
        return addShapefileField(store, *field);
    return false;
}

} // namespace StoreTools
} // namespace Vel
