#pragma once

namespace Vel {
namespace StoreCore {
class Connection;
class DataStore;
} // namespace StoreCore

namespace OverlayOps {

// The door to opening and releasing stores. Each member hands its arguments
// to the StoreTools service of the same name and gives back its result.
//
// Whoever opened a store releases it, through releaseDataStoreAndConnection.
class DataStoreImport {
public:
    // The named layer opened on an open connection, or null.
    static StoreCore::DataStore* importDataStore(StoreCore::Connection* connection, const char* layerName);
    // Releases the store and, with releaseConnection, its connection; the
    // caller's pointer is null afterwards. Null does nothing.
    static void releaseDataStoreAndConnection(StoreCore::DataStore*& store, bool releaseConnection);

    // Releases a text returned by this class; null is ignored.
    static void freeString(char* text);

    DataStoreImport() = delete;
};

} // namespace OverlayOps
} // namespace Vel
