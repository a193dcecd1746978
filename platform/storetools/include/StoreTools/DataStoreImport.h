#ifndef VEL_STORETOOLS_DATASTOREIMPORT_H
#define VEL_STORETOOLS_DATASTOREIMPORT_H

#include <StoreCore/Enumerations.h>

namespace Vel {
namespace StoreCore {
class Connection;
class DataStore;
class SpatialDataStore;
} // namespace StoreCore

namespace StoreTools {

// Opening layers on connections and releasing them.
class DataStoreImport {
public:
    // The named layer opened on the connection (opened first when it is
    // not); null when there is none.
    static StoreCore::DataStore* importDataStore(StoreCore::Connection* connection, const char* layerName);
    // The layer of the store at path opened on a connection of its own
    // through the provider of the store type (the connection form above):
    // the named layer, or without a name the layer named after the file
    // title. With update the store may be written. Null, with the reason in
    // LastError, when no provider serves the type or nothing opens; the
    // caller releases the store with releaseDataStoreAndConnection(store,
    // true).
    static StoreCore::DataStore* importDataStore(const char* path, const char* layerName,
        StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update);
    // Releases the store and, with releaseConnection, gives back its
    // connection (a shared one is disposed with its last user); the pointer
    // is then null. Null does nothing. False when a write failed in the
    // release (a store that saves or a connection that closes its files or
    // commits its writes there; see StoreCore::WriteFailures), with the
    // reason in LastError: the output is then not complete.
    static bool releaseDataStoreAndConnection(StoreCore::DataStore*& store, bool releaseConnection);

    // The store at path opened on a connection of its own through the
    // provider of the store type: the named layer, or without a name the
    // layer named after the file title (for a raster, its image store). With
    // update the store may be written. Null, with the reason in LastError,
    // when no provider serves the type or nothing opens; the caller releases
    // the store with releaseSpatialDataStoreAndConnection.
    static StoreCore::SpatialDataStore* importSpatialDataStore(const char* path, const char* layerName,
        StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update);
    // Releases the store and, with releaseConnection, its connection; the
    // pointer is then null. Null does nothing.
    static void releaseSpatialDataStoreAndConnection(StoreCore::SpatialDataStore*& store, bool releaseConnection);

    DataStoreImport() = delete;
};

} // namespace StoreTools
} // namespace Vel

#endif
