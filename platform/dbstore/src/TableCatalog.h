#ifndef VEL_DBSTORE_TABLECATALOG_H
#define VEL_DBSTORE_TABLECATALOG_H

#include <StoreCore/Enumerations.h>

#include <sqlite3.h>

#include <string>

namespace Vel {
namespace StoreCore {
class Connection;
class FeatureSchema;
} // namespace StoreCore

namespace DbStore {

class SQLiteDBConnection;

// Making, dropping, renaming and copying the tables of layers, each in one
// transaction (a savepoint inside the connection's pending writes).
class TableCatalog {
public:
    // Creates a table for the schema; a feature layer (spatial) also gets
    // its metadata row, its spatial reference entry and its index table. An
    // existing table of that name is replaced. In connection's database
    // when connection is not null (it must be an open SQLite connection),
    // else in the database file database names (made when missing).
    static bool createTable(StoreCore::Connection* connection, const char* database, const char* name,
        const StoreCore::FeatureSchema* schema, bool spatial, const char* spatialRef,
        StoreCore::SpatialReferenceType spatialRefType, std::string& error);

    static bool dropTable(sqlite3* db, const std::string& name, std::string& error);
    static bool renameTable(sqlite3* db, const std::string& from, const std::string& to, std::string& error);
    static bool copyTable(SQLiteDBConnection* connection, const std::string& from, const std::string& to,
        std::string& error);

    // The metadata tables and the index tables of layers.
    static bool isHelperTable(sqlite3* db, const std::string& name);

private:
    static bool createTableIn(StoreCore::Connection* connection, const char* database, const char* name,
        const StoreCore::FeatureSchema* schema, bool spatial, const char* spatialRef,
        StoreCore::SpatialReferenceType spatialRefType, std::string& error);

public:

    TableCatalog() = delete;
};

} // namespace DbStore
} // namespace Vel

#endif
