/*
 * Opens a layer of a store, as a plain or a spatial data store, and releases it again together
 * with its connection if asked. The calls that take a path first open a connection through the
 * provider of the store type and set its encoding, then create the store on it. If the layer
 * cannot be created they release that connection, so a null result leaves the caller nothing to
 * clean up. After a success the connection is reached through the store, which is why the release
 * calls fetch it before they dispose of the store.
 */
#include <StoreTools/DataStoreImport.h>

#include "StorePathTitle.h"

#include <StoreCore/Connection.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreCore/SpatialDataStore.h>
#include <StoreCore/WriteFailures.h>

#include <string>

namespace Vel {
namespace StoreTools {

// Null arguments give null without a reason in LastError. The connection stays the caller's, also
// on failure.
StoreCore::DataStore* DataStoreImport::importDataStore(StoreCore::Connection* connection, const char* layerName)
{
    if (connection == nullptr || layerName == nullptr)
        return nullptr;
    return StoreCore::DataDriverManager::createDataStore(connection, layerName);
}

// Pass false for releaseConnection when other stores still use the connection. The caller's
// pointer is set to null, so a second call does nothing and gives true.
bool DataStoreImport::releaseDataStoreAndConnection(StoreCore::DataStore*& store, bool releaseConnection)
{
    if (store == nullptr)
        return true;
    // Taken before Dispose so that writes failing during the release show up as a difference: 3
    // before and 4 after gives false.
    const unsigned long long failures = StoreCore::WriteFailures::total();
    StoreCore::Connection* connection = store->GetConnection();
    store->Dispose();
    store = nullptr;
    if (releaseConnection && connection != nullptr)
        StoreCore::DataDriverManager::releaseConnection(connection);
    return StoreCore::WriteFailures::total() == failures;
}

namespace {

// A connection of its own to the store at path through the provider of the
// type, with the encoding set; null with the reason in LastError.
StoreCore::Connection* openOwnConnection(const char* path, StoreCore::DatastoreType type,
    StoreCore::Encoding encoding, bool update)
{
    if (path == nullptr || *path == '\0') {
        StoreCore::LastError::set("store", "no path given");
        return nullptr;
    }
    char* provider = StoreCore::DataDriverManager::getProvider(type);
    // Copied before the provider text is freed; null becomes an empty name, as a std::string
    // cannot be built from null.
    const std::string name = provider != nullptr ? provider : "";
    StoreCore::DataDriverManager::freeString(provider);
    if (name.empty()) {
        StoreCore::LastError::set(std::string("store ") + path,
            "no provider serves the store type " + std::to_string(static_cast<int>(type)));
        return nullptr;
    }
    StoreCore::Connection* connection = StoreCore::DataDriverManager::createConnection(name.c_str(), path, update);
    if (connection == nullptr) {
        // Keeps a more exact reason if one was already left.
        StoreCore::LastError::setIfNone(std::string("store ") + path, "cannot be opened");
        return nullptr;
    }
    connection->SetEncoding(encoding);
    return connection;
}

} // namespace

StoreCore::DataStore* DataStoreImport::importDataStore(const char* path, const char* layerName,
    StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update)
{
    StoreCore::Connection* connection = openOwnConnection(path, type, encoding, update);
    if (connection == nullptr)
        return nullptr;
    // Without a layer name the layer is the one named after the path, which openOwnConnection has
    // already refused if null.
    const std::string layer = layerName != nullptr && *layerName != '\0' ? layerName : storeFileTitle(path);
    StoreCore::DataStore* store = importDataStore(connection, layer.c_str());
    if (store == nullptr) {
        StoreCore::LastError::setIfNone(std::string("store ") + path, "holds no layer " + layer);
        // No store refers to the connection here, so this is the last chance to release it.
        StoreCore::DataDriverManager::releaseConnection(connection);
    }
    return store;
}

StoreCore::SpatialDataStore* DataStoreImport::importSpatialDataStore(const char* path, const char* layerName,
    StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update)
{
    StoreCore::Connection* connection = openOwnConnection(path, type, encoding, update);
    if (connection == nullptr)
        return nullptr;
    const std::string layer = layerName != nullptr && *layerName != '\0' ? layerName : storeFileTitle(path);
    StoreCore::SpatialDataStore* store = StoreCore::DataDriverManager::createSpatialDataStore(connection,
        layer.c_str());
    if (store == nullptr) {
        StoreCore::LastError::setIfNone(std::string("store ") + path, "holds no layer " + layer);
        StoreCore::DataDriverManager::releaseConnection(connection);
    }
    return store;
}

// Gives no result, so unlike releaseDataStoreAndConnection it does not tell the caller about
// failed writes.
void DataStoreImport::releaseSpatialDataStoreAndConnection(StoreCore::SpatialDataStore*& store,
    bool releaseConnection)
{
    if (store == nullptr)
        return;
    StoreCore::Connection* connection = store->GetConnection();
    store->Dispose();
    store = nullptr;
    if (releaseConnection && connection != nullptr)
        StoreCore::DataDriverManager::releaseConnection(connection);
}

} // namespace StoreTools
} // namespace Vel
