#ifndef VEL_STORECORE_DATADRIVERMANAGER_H
#define VEL_STORECORE_DATADRIVERMANAGER_H

#include <StoreCore/Enumerations.h>

namespace Vel {
namespace StoreCore {

class Connection;
class DataStore;
class FeatureSchema;
class SpatialDataStore;

// The front through which every library gets connections and stores: maps
// data-store types and connection-string prefixes to provider names, creates
// and opens connections through the provider libraries, shares open
// connections between callers with reference counts, and creates stores on
// connections. Nothing here prints; failures show as null or false.
// Process-wide and not guarded: one thread at a time.
class DataDriverManager {
public:
    // The suffix appended, after a full stop, to every provider name before
    // the lookup; "1.0" at start.
    static const char* getProviderVesion();
    // A null text or one longer than 7 characters is refused.
    static void setProviderVesion(const char* version);

    // A new text with the provider name of the type ("StoreCore.SHP" for
    // DatastoreType_SHP); the empty text for 0 and values outside 1..59.
    // Never null; release it with freeString.
    static char* getProvider(DatastoreType type);

    // Null for a null text or one without ":"; else a new text with the
    // provider name chosen by the text before the first ":" (possibly
    // empty). Release it with freeString.
    static char* getDBProvider(const char* connectionString);

    // Releases a text from getProvider or getDBProvider; null is allowed.
    static void freeString(char* text);

    // An unopened connection of the provider named name + "." + version;
    // null when none can be made. The caller owns it.
    static Connection* createConnection(const char* name);

    // A connection with the connection string and update flag set and
    // opened; null when it cannot be made or does not open.
    static Connection* createConnection(const char* name, const char* connectionString, bool update);

    // As createConnection, but the same provider, connection string and
    // update flag give the same connection object to every caller, one more
    // reference each; `shared` tells whether an existing connection was
    // handed out. A shared connection that cannot be brought back to the
    // open state gives null. Give each one back with releaseConnection.
    static Connection* createConnectionShared(
        const char* name, const char* connectionString, bool update, bool& shared);

    // Gives back one reference; at a count of 0 the connection leaves the
    // shared table and is disposed. False only for null.
    static bool releaseConnection(Connection* connection);

    // A store of the connection bound to the layer; null when the
    // connection does not open or the layer cannot be bound. The caller owns
    // the store and releases it before the connection.
    static SpatialDataStore* createSpatialDataStore(Connection* connection, const char* layerName);

    // As createSpatialDataStore, for feature layers only.
    static DataStore* createDataStore(Connection* connection, const char* layerName);

    // Creates a new, empty layer through the provider.
    static bool createDataStore(const char* providerName, const char* connectionString, const char* layerName,
        FeatureSchema* schema, const char* spatialRef, SpatialReferenceType spatialRefType);
    static bool createDataStore(DatastoreType type, const char* connectionString, const char* layerName,
        FeatureSchema* schema, const char* spatialRef, SpatialReferenceType spatialRefType);

    // Creates a new, empty layer with the provider, schema and spatial
    // reference of an existing store.
    static bool createDataStore(DataStore* templateStore, const char* connectionString, const char* layerName);

private:
    DataDriverManager() = delete;
};

} // namespace StoreCore
} // namespace Vel

#endif
