#pragma once

#include <StoreCore/Enumerations.h>

namespace Vel {
namespace StoreCore {
class Connection;
class DataStore;
class SpatialDataStore;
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
    // The layer of the store at path on a connection of its own through the
    // provider of the type (the named layer, or the one named after the file
    // title), writable with update; null, with the reason in LastError, when
    // nothing opens. Released with releaseDataStoreAndConnection(store, true).
    static StoreCore::DataStore* importDataStore(const char* path, const char* layerName,
                                                 StoreCore::DatastoreType type, StoreCore::Encoding encoding,
                                                 bool update);
    // Releases the store and, with releaseConnection, its connection; the
    // caller's pointer is null afterwards. Null does nothing. False when a
    // write failed in the release (the reason in LastError): a store whose
    // last save or close failed is not a complete output.
    static bool releaseDataStoreAndConnection(StoreCore::DataStore*& store, bool releaseConnection);

    // The store at path through the provider of the type (the named layer,
    // or the one named after the file title), writable with update; null,
    // with the reason in LastError, when nothing opens. A DEM opens as
    // DatastoreType_File_GDAL and comes back as its image store.
    static StoreCore::SpatialDataStore* importSpatialDataStore(const char* path, const char* layerName,
                                                               StoreCore::DatastoreType type,
                                                               StoreCore::Encoding encoding, bool update);
    // Releases a store opened by importSpatialDataStore and, with
    // releaseConnection, its connection; the pointer is null afterwards.
    static void releaseSpatialDataStoreAndConnection(StoreCore::SpatialDataStore*& store, bool releaseConnection);

    // Opens the store that the XML text of a store element describes,
    // resolved against the base path, or without a text the store that the
    // path names ("<database>.sqlite;<layer>" for a SQLite layer); null when
    // nothing opens.
    static StoreCore::SpatialDataStore* loadDataStoreFromXML(const char* xml, const char* path, bool update,
                                                             bool shared, StoreCore::DatastoreType type,
                                                             StoreCore::Encoding encoding);

    // Releases a text returned by this class; null is ignored.
    static void freeString(char* text);

    DataStoreImport() = delete;
};

} // namespace OverlayOps
} // namespace Vel
