#include <DbStore/SQLiteDBConnection.h>

#include <DbStore/SQLiteDataStore.h>
#include <DbStore/SQLiteGeneralDataStore.h>

#include "GeoPackageBlob.h"
#include "GeoPackageCatalog.h"
#include "LayerMeta.h"
#include "TableCatalog.h"
#include "PreparedSql.h"
#include "SQLiteDBMetaData.h"
#include "SQLiteStatement.h"
#include "SqlText.h"
#include "WriteBehindVfs.h"

#include <StoreCore/FeatureClassDef.h>
#include <StoreCore/FeatureClassSchema.h>
#include <StoreCore/FileSync.h>
#include <StoreCore/LastError.h>
#include <StoreCore/LockWait.h>
#include <StoreCore/SpatialLayerMeta.h>
#include <StoreCore/WriteFailures.h>

#include <sqlite3.h>

#include <cmath>

#include <cstring>

namespace Vel {
namespace DbStore {

using namespace StoreCore;

namespace {

const char kProviderPrefix[] = "sqlite:";
const char kMemory[] = ":memory:";

} // namespace

SQLiteDBConnection::SQLiteDBConnection()
    : m_db(nullptr)
    , m_datastoreType(DatastoreType_Sqlite)
    , m_encoding(Encoding_UTF8)
    , m_update(false)
    , m_timeoutSeconds(static_cast<int>(std::ceil(StoreCore::LockWait::seconds())))
    , m_connectionInfo(nullptr)
    , m_implicitTransaction(false)
    , m_explicitTransaction(false)
    , m_openSerial(0)
    , m_trusted(false)
    , m_classSchema(nullptr)
{
}

SQLiteDBConnection::~SQLiteDBConnection()
{
    Close();
    FeatureClassSchema::Destroy(m_classSchema);
}

void SQLiteDBConnection::Dispose() { delete this; }

Connection* SQLiteDBConnection::Clone() const
{
    SQLiteDBConnection* copy = new SQLiteDBConnection();
    copy->SetConnectionString(m_connectionString.c_str());
    copy->SetEncoding(m_encoding);
    copy->SetAccessUpdate(m_update);
    copy->SetDatastoreType(m_datastoreType);
    return copy;
}

const char* SQLiteDBConnection::GetConnectionString() const { return m_connectionString.c_str(); }

void SQLiteDBConnection::SetConnectionString(const char* connectionString)
{
    m_connectionString = connectionString != nullptr ? connectionString : "";
}

DatastoreType SQLiteDBConnection::GetDatastoreType() const { return m_datastoreType; }

void SQLiteDBConnection::SetDatastoreType(DatastoreType type) { m_datastoreType = type; }

Encoding SQLiteDBConnection::GetEncoding() const { return m_encoding; }

void SQLiteDBConnection::SetEncoding(Encoding encoding) { m_encoding = encoding; }

bool SQLiteDBConnection::GetAccessUpdate() const { return m_update; }

void SQLiteDBConnection::SetAccessUpdate(bool update) { m_update = update; }

ConnectionState SQLiteDBConnection::GetConnectionState() const
{
    return m_db != nullptr ? ConnectionState_Open : ConnectionState_Closed;
}

std::string SQLiteDBConnection::DatabasePath() const
{
    std::string path = m_connectionString;
    if (path.compare(0, sizeof(kProviderPrefix) - 1, kProviderPrefix) == 0)
        path = path.substr(sizeof(kProviderPrefix) - 1);
    return path;
}

ConnectionState SQLiteDBConnection::Open()
{
    if (m_db != nullptr)
        return ConnectionState_Open;
    const std::string path = DatabasePath();
    if (path.empty()) {
        m_lastError = "no database named";
        StoreCore::LastError::set("SQLite database", m_lastError);
        return ConnectionState_Closed;
    }
    int flags = m_update ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (path == kMemory)
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
    // A connection is used by one thread at a time: SQLite need not lock
    // its mutex around every call (every column of every row read).
    flags |= SQLITE_OPEN_NOMUTEX;
    // Memory databases keep the default layer: they have no file to write.
    const char* vfs = path == kMemory ? nullptr : WriteBehindVfs::name();
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, vfs) != SQLITE_OK) {
        m_lastError = m_db != nullptr ? SqlText::errorOf(m_db) : "cannot open the database";
        StoreCore::LastError::set("SQLite database " + path, "cannot be opened: " + m_lastError);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return ConnectionState_Closed;
    }
    ConfigureHandle(m_db, m_timeoutSeconds);
    m_trusted = false;
    ++m_openSerial;
    m_lastError.clear();
    return ConnectionState_Open;
}

void SQLiteDBConnection::ConfigureHandle(sqlite3* db, int timeoutSeconds)
{
    // Nothing read through a handle may reach another database or load
    // code: no ATTACH, no extensions, no writes to the schema tables.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db, timeoutSeconds * 1000);
    // The GeoPackage R-tree triggers call these.
    GeoPackageCatalog::registerFunctions(db);
    // A new database written whole under a temporary name is synced by the
    // commit that moves it into place, and removed if it never gets there:
    // its rollback journal stays in memory (a rollback still undoes) and its
    // transactions commit without waiting for the disk. Such a file is still
    // empty here, so it also takes 16 KB pages instead of 4 KB: written in
    // one go, a layer set goes to the file in a quarter of the page writes
    // (one system call each); the rows, and so what the database holds, are
    // the same.
    const char* file = sqlite3_db_filename(db, "main");
    if (file != nullptr && *file != '\0' && FileSync::isSyncedAtCommit(file))
        sqlite3_exec(db, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; PRAGMA page_size=16384", nullptr, nullptr,
            nullptr);
}

// Close and Flush return nothing: a commit or close that fails is recorded
// in WriteFailures, so that whoever releases the connection learns that the
// writes are not in the database.
void SQLiteDBConnection::Close()
{
    if (m_db == nullptr)
        return;
    if (!CommitWrites())
        recordWriteFailure("the written features cannot be committed");
    if (m_explicitTransaction && !exec("COMMIT")) {
        recordWriteFailure("the open transaction cannot be committed");
        exec("ROLLBACK");
    }
    m_explicitTransaction = false;
    const int closed = sqlite3_close_v2(m_db);
    if (closed != SQLITE_OK) {
        m_lastError = sqlite3_errstr(closed);
        recordWriteFailure("the database cannot be closed");
    }
    m_db = nullptr;
}

void SQLiteDBConnection::Flush()
{
    if (!CommitWrites())
        recordWriteFailure("the written features cannot be committed");
}

void SQLiteDBConnection::recordWriteFailure(const char* step)
{
    StoreCore::WriteFailures::record("SQLite database " + DatabasePath(), std::string(step) + ": " + m_lastError);
}

bool SQLiteDBConnection::IsDB() { return true; }

bool SQLiteDBConnection::exec(const char* sql)
{
    if (m_db == nullptr)
        return false;
    std::string error;
    if (LayerMeta::exec(m_db, sql, &error))
        return true;
    m_lastError = error;
    return false;
}

bool SQLiteDBConnection::BeginWrite()
{
    if (m_db == nullptr)
        return false;
    // The stores' writes fire the GeoPackage R-tree triggers.
    trustSchema(true);
    if (m_explicitTransaction || m_implicitTransaction || !sqlite3_get_autocommit(m_db))
        return true;
    // The write lock is taken when the transaction starts, waiting for
    // another writer as long as the busy timeout says: a transaction that
    // first reads and then asks for it while another process writes is
    // refused at once, without waiting, since the two could each wait for
    // the other.
    m_implicitTransaction = exec("BEGIN IMMEDIATE");
    return m_implicitTransaction;
}

void SQLiteDBConnection::trustSchema(bool trusted)
{
    // Changing the setting expires every prepared statement: it changes
    // once per write transaction, not once per row.
    if (m_db == nullptr || m_trusted == trusted)
        return;
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, trusted ? 1 : 0, nullptr);
    m_trusted = trusted;
}

bool SQLiteDBConnection::CommitWrites()
{
    if (!m_implicitTransaction)
        return true;
    m_implicitTransaction = false;
    if (!m_explicitTransaction)
        trustSchema(false);
    if (m_db == nullptr || sqlite3_get_autocommit(m_db))
        return true;
    if (exec("COMMIT"))
        return true;
    // SQLite may have rolled the transaction back itself (a full disk does
    // so); the reason of the failed commit is the one kept.
    const std::string reason = m_lastError;
    if (!sqlite3_get_autocommit(m_db))
        exec("ROLLBACK");
    m_lastError = reason;
    return false;
}

bool SQLiteDBConnection::CreateDataStore(const char* connectionString, const char* layerName, FeatureSchema* schema,
    const char* spatialRef, SpatialReferenceType spatialRefType)
{
    const bool own = m_db != nullptr
        && (connectionString == nullptr || *connectionString == '\0' || m_connectionString == connectionString);
    if (own)
        return SQLiteDataStore::CreateLayer(nullptr, layerName, schema, spatialRef, spatialRefType, this);
    return SQLiteDataStore::CreateLayer(connectionString, layerName, schema, spatialRef, spatialRefType, nullptr);
}

SpatialDataStore* SQLiteDBConnection::CreateDataStore() { return new SQLiteDataStore(); }

GeneralDataStore* SQLiteDBConnection::CreateGeneralDataStore() { return new SQLiteGeneralDataStore(); }

bool SQLiteDBConnection::CopyDataStore(const char* from, const char* to)
{
    if (m_db == nullptr || from == nullptr || to == nullptr)
        return false;
    std::string error;
    bool ok = TableCatalog::copyTable(this, from, to, error);
    if (!ok)
        m_lastError = error;
    return ok;
}

bool SQLiteDBConnection::DeleteDataStore(const char* name)
{
    if (m_db == nullptr || name == nullptr || !LayerMeta::tableExists(m_db, name))
        return false;
    std::string error;
    bool ok = TableCatalog::dropTable(m_db, name, error);
    if (!ok)
        m_lastError = error;
    return ok;
}

bool SQLiteDBConnection::RenameDataStore(const char* from, const char* to)
{
    if (m_db == nullptr || from == nullptr || to == nullptr)
        return false;
    std::string error;
    bool ok = TableCatalog::renameTable(m_db, from, to, error);
    if (!ok)
        m_lastError = error;
    return ok;
}

FeatureClassSchema* SQLiteDBConnection::GetFeatureClassSchema() const
{
    FeatureClassSchema::Destroy(m_classSchema);
    m_classSchema = nullptr;
    if (m_db == nullptr)
        return nullptr;
    m_classSchema = FeatureClassSchema::Create();
    PreparedSql stmt;
    if (!stmt.prepare(m_db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
        return m_classSchema;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        if (TableCatalog::isHelperTable(m_db, name))
            continue;
        LayerMetaRow row;
        GeoPackageLayer layer;
        FeatureClassDef* def = FeatureClassDef::Create();
        def->SetName(name.c_str());
        if (LayerMeta::read(m_db, name, row)) {
            def->SetType(row.geometryType);
            def->SetDataStoreSchemaType(DataStoreSchemaType_Feature);
        } else if (GeoPackageCatalog::read(m_db, name, layer)) {
            // A layer another program wrote into a GeoPackage.
            def->SetType(GeoPackageBlob::typeOfName(layer.typeName, layer.z));
            def->SetDataStoreSchemaType(DataStoreSchemaType_Feature);
        } else {
            def->SetDataStoreSchemaType(DataStoreSchemaType_Table);
        }
        m_classSchema->AddClass(def);
    }
    return m_classSchema;
}

ConnectionInfo* SQLiteDBConnection::GetConnectionInfo() const { return m_connectionInfo; }

void SQLiteDBConnection::SetConnectionInfo(ConnectionInfo* info) { m_connectionInfo = info; }

int SQLiteDBConnection::GetConnectionTimeout() const { return m_timeoutSeconds; }

void SQLiteDBConnection::SetConnectionTimeout(int seconds)
{
    m_timeoutSeconds = seconds > 0 ? seconds : 0;
    if (m_db != nullptr)
        sqlite3_busy_timeout(m_db, m_timeoutSeconds * 1000);
}

bool SQLiteDBConnection::Ping()
{
    return m_db != nullptr && sqlite3_exec(m_db, "SELECT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
}

DBMetaData* SQLiteDBConnection::CreateDBMetaData()
{
    return m_db != nullptr ? new SQLiteDBMetaData(this) : nullptr;
}

Statement* SQLiteDBConnection::CreateStatement(const char* sql)
{
    return m_db != nullptr ? new SQLiteStatement(this, sql) : nullptr;
}

PrepareStatement* SQLiteDBConnection::CreatePrepareStatement(const char* sql)
{
    return m_db != nullptr ? new SQLiteStatement(this, sql) : nullptr;
}

CallableStatement* SQLiteDBConnection::CreateCallableStatement(const char*) { return nullptr; }

int SQLiteDBConnection::Execute(const char* sql)
{
    if (m_db == nullptr || sql == nullptr)
        return -1;
    const int before = sqlite3_total_changes(m_db);
    const TrustedSchemaScope trust(m_db);
    if (!exec(sql))
        return -1;
    return sqlite3_total_changes(m_db) - before;
}

bool SQLiteDBConnection::BeginTransaction()
{
    if (m_db == nullptr || m_explicitTransaction)
        return false;
    CommitWrites();
    m_explicitTransaction = exec("BEGIN IMMEDIATE");
    return m_explicitTransaction;
}

bool SQLiteDBConnection::CommitTransaction()
{
    if (m_db == nullptr || !m_explicitTransaction)
        return false;
    m_explicitTransaction = false;
    trustSchema(false);
    if (exec("COMMIT"))
        return true;
    // SQLite may have rolled back by itself (a full disk); otherwise the
    // transaction is rolled back here, so that nothing half-written stays
    // pending on the connection.
    const std::string reason = m_lastError;
    if (!sqlite3_get_autocommit(m_db))
        exec("ROLLBACK");
    m_lastError = reason;
    StoreCore::LastError::set("SQLite database " + DatabasePath(), "the transaction cannot be committed: " + reason);
    return false;
}

bool SQLiteDBConnection::RollbackTransaction()
{
    if (m_db == nullptr || !m_explicitTransaction)
        return false;
    m_explicitTransaction = false;
    trustSchema(false);
    return exec("ROLLBACK");
}

void SQLiteDBConnection::SetAutoCommit(bool autoCommit)
{
    if (autoCommit)
        CommitTransaction();
    else if (!m_explicitTransaction)
        BeginTransaction();
}

} // namespace DbStore
} // namespace Vel

