#ifndef VEL_DBSTORE_SQLITEDBCONNECTION_H
#define VEL_DBSTORE_SQLITEDBCONNECTION_H

#include <StoreCore/DBConnection.h>

#include <cstdint>
#include <string>

struct sqlite3;

namespace Vel {
namespace StoreCore {
class FeatureClassSchema;
}

namespace DbStore {

// A connection to one SQLite database file, or with the connection string
// ":memory:" to a private in-memory database that lives as long as the
// connection is open. A leading "sqlite:" in the connection string is the
// provider prefix, not part of the path.
//
// Open never creates a database file: layers are created through
// CreateDataStore (or the stores' CreateLayer), which do. Every database is
// opened without ATTACH, without extension loading and in defensive mode, so
// that no condition text reaching a store can reach another database.
//
// Writes of the stores run inside one implicit transaction per connection,
// committed when a store starts a new pass (ResetReading), at Flush, Close,
// and before an explicit transaction begins; a reader on the same
// connection always sees them.
class SQLiteDBConnection : public StoreCore::DBConnection {
public:
    SQLiteDBConnection();
    ~SQLiteDBConnection() override;
    // A connection owns its database handle: never copied.
    SQLiteDBConnection(const SQLiteDBConnection&) = delete;
    SQLiteDBConnection& operator=(const SQLiteDBConnection&) = delete;

    // Closes and deletes the connection.
    void Dispose() override;
    // A new, unopened connection with the same connection string, encoding,
    // update flag and data-store type.
    StoreCore::Connection* Clone() const override;

    const char* GetConnectionString() const override;
    void SetConnectionString(const char* connectionString) override;
    StoreCore::DatastoreType GetDatastoreType() const override;
    void SetDatastoreType(StoreCore::DatastoreType type) override;
    // The layers and tables of the open database; owned by the connection,
    // valid until the next call. Null when closed.
    StoreCore::FeatureClassSchema* GetFeatureClassSchema() const override;
    // The code page in which the stores hand out and take texts; the
    // database itself always holds UTF-8. UTF-8 when made.
    StoreCore::Encoding GetEncoding() const override;
    void SetEncoding(StoreCore::Encoding encoding) override;
    bool GetAccessUpdate() const override;
    void SetAccessUpdate(bool update) override;
    StoreCore::ConnectionState GetConnectionState() const override;
    StoreCore::ConnectionState Open() override;
    void Close() override;
    // Commits the writes of the stores.
    void Flush() override;
    bool IsDB() override;

    // Creates a feature layer: in this connection's database when the
    // connection is open and connectionString is empty or its own, otherwise
    // in the database file connectionString names (made when missing).
    bool CreateDataStore(const char* connectionString, const char* layerName, StoreCore::FeatureSchema* schema,
        const char* spatialRef, StoreCore::SpatialReferenceType spatialRefType) override;
    // A new, unbound SQLiteDataStore.
    StoreCore::SpatialDataStore* CreateDataStore() override;
    // A new, unbound SQLiteGeneralDataStore.
    StoreCore::GeneralDataStore* CreateGeneralDataStore() override;
    // Copies a layer or table (rows, metadata row, spatial index) under a new
    // name; false when the target exists.
    bool CopyDataStore(const char* from, const char* to) override;
    // Drops a layer or table with its metadata row and spatial index.
    bool DeleteDataStore(const char* name) override;
    bool RenameDataStore(const char* from, const char* to) override;

    StoreCore::ConnectionInfo* GetConnectionInfo() const override;
    void SetConnectionInfo(StoreCore::ConnectionInfo* info) override;
    // Seconds a statement waits for a database locked by another connection.
    int GetConnectionTimeout() const override;
    void SetConnectionTimeout(int seconds) override;
    bool Ping() override;
    StoreCore::DBMetaData* CreateDBMetaData() override;
    StoreCore::Statement* CreateStatement(const char* sql) override;
    StoreCore::PrepareStatement* CreatePrepareStatement(const char* sql) override;
    // SQLite has no stored procedures: always null.
    StoreCore::CallableStatement* CreateCallableStatement(const char* sql) override;
    // Runs the statements of sql; the rows changed, or -1 on failure.
    int Execute(const char* sql) override;
    bool BeginTransaction() override;
    bool CommitTransaction() override;
    bool RollbackTransaction() override;
    // False begins a transaction that lasts until CommitTransaction or
    // SetAutoCommit(true).
    void SetAutoCommit(bool autoCommit) override;

    // The database handle while open, else null. For the stores of this
    // library.
    sqlite3* Handle() const { return m_db; }
    // Counts the openings, so that stores drop statements prepared on an
    // earlier handle.
    uint64_t OpenSerial() const { return m_openSerial; }
    // The file or ":memory:" the connection string names.
    std::string DatabasePath() const;
    // Starts the implicit write transaction when none is running.
    bool BeginWrite();
    // Commits the implicit write transaction when one is running; false
    // (the transaction rolled back, the reason in GetLastError) when the
    // commit fails.
    bool CommitWrites();
    // Records a failed write that no call can return (in Close, Flush, a
    // store's destructor) in StoreCore::WriteFailures: "SQLite database
    // <path>: <step>: <GetLastError()>".
    void recordWriteFailure(const char* step);
    // The settings every database handle of this library gets: no ATTACH,
    // no extension loading, defensive mode, untrusted schema, busy timeout;
    // on a file that a commit syncs before moving it into place
    // (FileSync::isSyncedAtCommit), a journal in memory and no syncs.
    static void ConfigureHandle(sqlite3* db, int timeoutSeconds);
    // The last SQLite error message of this connection ("" when none).
    const char* GetLastError() const { return m_lastError.c_str(); }
    void SetLastError(const std::string& message) { m_lastError = message; }

private:
    bool exec(const char* sql);
    // Whether the schema is trusted: during the stores' write transactions,
    // so that the GeoPackage R-tree triggers may write their virtual table.
    void trustSchema(bool trusted);

    sqlite3* m_db;
    std::string m_connectionString;
    StoreCore::DatastoreType m_datastoreType;
    StoreCore::Encoding m_encoding;
    bool m_update;
    int m_timeoutSeconds;
    StoreCore::ConnectionInfo* m_connectionInfo;
    bool m_implicitTransaction;
    bool m_explicitTransaction;
    uint64_t m_openSerial;
    bool m_trusted;
    std::string m_lastError;
    mutable StoreCore::FeatureClassSchema* m_classSchema;
};

} // namespace DbStore
} // namespace Vel

#endif
