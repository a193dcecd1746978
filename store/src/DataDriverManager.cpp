#include <StoreCore/DataDriverManager.h>
#include <StoreCore/OpenRecovery.h>
#include <StoreCore/DatabasePath.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DBConnection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureAccessManager.h>
#include <StoreCore/IConnectionsManager.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>

namespace Vel {
namespace StoreCore {

namespace {

const size_t kMaxVersionLength = 7;
char g_providerVersion[kMaxVersionLength + 1] = "1.0";

// A shared connection is found by provider, connection string and update
// flag: the same file opened through two providers gives two connections.
struct SharedKey {
    std::string provider;
    std::string connectionString;
    bool update;

    bool operator<(const SharedKey& other) const
    {
        return std::tie(provider, connectionString, update)
            < std::tie(other.provider, other.connectionString, other.update);
    }
};

using SharedTable = std::map<SharedKey, Connection*>;

// On the heap and dropped when it empties, so that it is never touched after
// the library's static objects are gone.
SharedTable* g_sharedConnections = nullptr;

SharedTable& sharedConnections()
{
    if (g_sharedConnections == nullptr)
        g_sharedConnections = new SharedTable();
    return *g_sharedConnections;
}

Connection* findShared(const SharedKey& key)
{
    if (g_sharedConnections == nullptr)
        return nullptr;
    auto it = g_sharedConnections->find(key);
    return it != g_sharedConnections->end() ? it->second : nullptr;
}

// Forgets the connection in the shared table. The entry is found by the
// connection itself, not by a key rebuilt from its current connection
// string, which the provider or a caller may have changed since.
void forgetShared(Connection* connection)
{
    if (g_sharedConnections == nullptr)
        return;
    for (auto it = g_sharedConnections->begin(); it != g_sharedConnections->end(); ++it) {
        if (it->second == connection) {
            g_sharedConnections->erase(it);
            break;
        }
    }
    if (g_sharedConnections->empty()) {
        delete g_sharedConnections;
        g_sharedConnections = nullptr;
    }
}

char* copyText(const char* text)
{
    size_t length = strlen(text);
    char* copy = new char[length + 1];
    memcpy(copy, text, length + 1);
    return copy;
}

const char* providerOfType(int type)
{
    // Types 26 to 59, one provider each.
    static const char* const kNames[] = {
        "StoreCore.Sqlite", "StoreCore.Oracle", "StoreCore.DB2", "StoreCore.MySQL", "StoreCore.PostgreSQL",
        "StoreCore.Sybase", "StoreCore.Informix", "StoreCore.SQLServer", "StoreCore.BeyonDB", "StoreCore.MongoDB",
        "StoreCore.ODBC", "StoreCore.SqliteSpatial", "StoreCore.OracleSpatial", "StoreCore.PostGIS",
        "StoreCore.SQLServerSpatial", "StoreCore.BeyonDBSpatial", "StoreCore.SDE", "StoreCore.WFS", "StoreCore.WMS",
        "StoreCore.WMTS", "StoreCore.WMTS_Local", "StoreCore.MapSever_Velmor", "StoreCore.FeatureSever_Velmor",
        "StoreCore.FME", "StoreCore.FDE", "StoreCore.SpatioTextual", "StoreCore.DXF", "StoreCore.DWG",
        "StoreCore.VLGDB", "StoreCore.EsriGDB", "StoreCore.TrueCloud", "StoreCore.Cassandra", "StoreCore.EsriPGeo",
        "StoreCore.PointCloud",
    };
    if (type >= 1 && type <= 17)
        return "StoreCore.FDO";
    if (type >= 18 && type <= 21)
        return "StoreCore.OGR";
    if (type >= 22 && type <= 24)
        return "StoreCore.GDAL";
    if (type == 25)
        return "StoreCore.SHP";
    if (type >= 26 && type <= 59)
        return kNames[type - 26];
    return "";
}

const char* providerOfPrefix(const std::string& prefix)
{
    static const char* const kPrefixes[][2] = {
        {"sqlite", "StoreCore.Sqlite"},
        {"oracle", "StoreCore.Oracle"},
        {"db2", "StoreCore.DB2"},
        {"mysql", "StoreCore.MySQL"},
        {"postgresql", "StoreCore.PostgreSQL"},
        {"sybase", "StoreCore.Sybase"},
        {"informix", "StoreCore.Informix"},
        {"sqlserver", "StoreCore.SQLServer"},
        {"odbc", "StoreCore.ODBC"},
        {"sqlitespatial", "StoreCore.SqliteSpatial"},
        {"oraclespatial", "StoreCore.OracleSpatial"},
        {"postgis", "StoreCore.PostGIS"},
        {"sqlserverspatial", "StoreCore.SQLServerSpatial"},
        {"sde", "StoreCore.SDE"},
        {"wms", "StoreCore.WMS"},
        {"wfs", "StoreCore.WFS"},
        {"featureServer_velmor", "StoreCore.FeatureServer_Velmor"},
        {"vlgdb", "StoreCore.VLGDB"},
        {"esrigdb", "StoreCore.EsriGDB"},
        {"truecloud", "StoreCore.TrueCloud"},
        {"cassandra", "StoreCore.Cassandra"},
        {"esripgeo", "StoreCore.EsriPGeo"},
        {"pointcloud", "StoreCore.PointCloud"},
    };
    for (const auto& entry : kPrefixes) {
        if (prefix == entry[0])
            return entry[1];
    }
    return nullptr;
}

// Opens the connection once more when it is not open (after a ping for a
// database connection); true when it ends up open.
bool ensureOpen(Connection* connection)
{
    if (connection->IsDB() && !static_cast<DBConnection*>(connection)->Ping())
        connection->Open();
    if (connection->GetConnectionState() != ConnectionState_Open)
        connection->Open();
    return connection->GetConnectionState() == ConnectionState_Open;
}

} // namespace

const char* DataDriverManager::getProviderVesion()
{
    return g_providerVersion;
}

void DataDriverManager::setProviderVesion(const char* version)
{
    if (version == nullptr)
        return;
    size_t length = strlen(version);
    if (length > kMaxVersionLength)
        return;
    memcpy(g_providerVersion, version, length + 1);
}

char* DataDriverManager::getProvider(DatastoreType type)
{
    return copyText(providerOfType(static_cast<int>(type)));
}

char* DataDriverManager::getDBProvider(const char* connectionString)
{
    if (connectionString == nullptr)
        return nullptr;
    const char* colon = strchr(connectionString, ':');
    if (colon == nullptr)
        return nullptr;
    if (const char* provider = providerOfPrefix(std::string(connectionString, colon)))
        return copyText(provider);

    // No known prefix, as for a Windows path whose drive letter precedes the
    // colon: a SQLite file is still recognised by its extension.
    if (DatabasePath::isSqlite(connectionString))
        return copyText("StoreCore.Sqlite");
    return copyText("");
}

void DataDriverManager::freeString(char* text)
{
    delete[] text;
}

Connection* DataDriverManager::createConnection(const char* name)
{
    if (name == nullptr)
        return nullptr;
    FeatureAccessManager::GetProviderRegistry();
    IConnectionsManager* manager = FeatureAccessManager::GetConnectionManager();
    std::string versioned = std::string(name) + "." + g_providerVersion;
    return manager->CreateConnection(versioned.c_str());
}

Connection* DataDriverManager::createConnection(const char* name, const char* connectionString, bool update)
{
    Connection* connection = createConnection(name);
    if (connection == nullptr)
        return nullptr;
    connection->SetConnectionString(connectionString);
    connection->SetAccessUpdate(update);
    OpenRecovery::run(connectionString);
    if (connection->Open() == ConnectionState_Open)
        return connection;
    connection->Dispose();
    return nullptr;
}

Connection* DataDriverManager::createConnectionShared(
    const char* name, const char* connectionString, bool update, bool& shared)
{
    shared = false;
    if (name == nullptr)
        return nullptr;
    SharedKey key{name, connectionString != nullptr ? connectionString : "", update};

    Connection* connection = findShared(key);
    if (connection == nullptr) {
        connection = createConnection(name, connectionString, update);
        if (connection != nullptr)
            sharedConnections()[key] = connection;
        return connection;
    }

    // A connection that cannot be opened again is not handed out as if it
    // were usable; its present holders still own their references.
    if (!ensureOpen(connection))
        return nullptr;
    connection->Reference();
    shared = true;
    return connection;
}

bool DataDriverManager::releaseConnection(Connection* connection)
{
    if (connection == nullptr)
        return false;
    if (connection->Dereference() == 0) {
        forgetShared(connection);
        connection->Dispose();
    }
    return true;
}

SpatialDataStore* DataDriverManager::createSpatialDataStore(Connection* connection, const char* layerName)
{
    if (connection == nullptr || !ensureOpen(connection))
        return nullptr;
    SpatialDataStore* store = connection->CreateDataStore();
    if (store == nullptr)
        return nullptr;
    if (store->SetConnectionLyrRef(connection, layerName))
        return store;
    store->Dispose();
    return nullptr;
}

DataStore* DataDriverManager::createDataStore(Connection* connection, const char* layerName)
{
    if (connection == nullptr || !ensureOpen(connection))
        return nullptr;
    SpatialDataStore* store = connection->CreateDataStore();
    if (store == nullptr)
        return nullptr;
    if (store->GetDataStoreClassType() != DataStoreClassType_Feature) {
        store->Dispose();
        return nullptr;
    }
    DataStore* dataStore = static_cast<DataStore*>(store);
    if (dataStore->SetConnectionLyrRef(connection, layerName))
        return dataStore;
    dataStore->Dispose();
    return nullptr;
}

bool DataDriverManager::createDataStore(const char* providerName, const char* connectionString,
    const char* layerName, FeatureSchema* schema, const char* spatialRef, SpatialReferenceType spatialRefType)
{
    Connection* connection = createConnection(providerName);
    if (connection == nullptr)
        return false;
    bool created = connection->CreateDataStore(connectionString, layerName, schema, spatialRef, spatialRefType);
    connection->Dispose();
    return created;
}

bool DataDriverManager::createDataStore(DatastoreType type, const char* connectionString, const char* layerName,
    FeatureSchema* schema, const char* spatialRef, SpatialReferenceType spatialRefType)
{
    char* providerName = getProvider(type);
    bool created = createDataStore(
        static_cast<const char*>(providerName), connectionString, layerName, schema, spatialRef, spatialRefType);
    freeString(providerName);
    return created;
}

bool DataDriverManager::createDataStore(
    DataStore* templateStore, const char* connectionString, const char* layerName)
{
    if (templateStore == nullptr)
        return false;
    Connection* templateConnection = templateStore->GetConnection();
    if (templateConnection == nullptr)
        return false;
    GeneralDataStore* table = templateStore;
    return createDataStore(templateConnection->GetDatastoreType(), connectionString, layerName,
        table->GetFeatureSchema(), templateStore->GetSpatialRef(), templateStore->GetRefFrameType());
}

} // namespace StoreCore
} // namespace Vel
