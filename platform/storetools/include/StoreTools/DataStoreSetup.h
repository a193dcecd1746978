#ifndef VEL_STORETOOLS_DATASTORESETUP_H
#define VEL_STORETOOLS_DATASTORESETUP_H

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace StoreCore {
class DataStore;
class FeatureSchema;
} // namespace StoreCore

namespace StoreTools {

// Making stores and filling them from others.
class DataStoreSetup {
public:
    // Creates a layer of the store type at path (a shapefile path, a SQLite
    // database file) with the schema and spatial reference, opens a
    // connection to it (shared with other callers when shared is set; the
    // connection's encoding becomes the schema's) and binds a store to it.
    // The caller releases both with DataStoreImport::
    // releaseDataStoreAndConnection(store, true). Null on failure, with
    // nothing left open.
    static StoreCore::DataStore* createConnectionAndDataStore(StoreCore::DatastoreType type, const char* path,
        const char* layerName, StoreCore::FeatureSchema* schema, const char* spatialRef,
        StoreCore::SpatialReferenceType spatialRefType, bool update, bool shared);
    // The same call; kept for the callers that use this name.
    static StoreCore::DataStore* createConnectionAndDataStore2(StoreCore::DatastoreType type, const char* path,
        const char* layerName, StoreCore::FeatureSchema* schema, const char* spatialRef,
        StoreCore::SpatialReferenceType spatialRefType, bool update, bool shared);

    // A new layer after a template store: its schema (or the given one) and
    // its spatial reference, the other arguments as in the form above.
    static StoreCore::DataStore* createConnectionAndDataStore(StoreCore::DataStore* templateStore,
        const char* path, const char* layerName, StoreCore::DatastoreType type, bool update, bool shared,
        StoreCore::FeatureSchema* schema);

    // Creates count new layers after the template (as the form above) on
    // connections of the type, beside the template: for a database type the
    // template's own database when it is one of that type, else a file in
    // the template's folder ("<name>.shp", "<name>.sqlite"). The layers are
    // named "<layerName>_1" to "<layerName>_<count>" (one layer: the name
    // itself); a name that already names a layer or file there is passed
    // over for the next number, so nothing existing is replaced. Each store
    // made is appended to out; the first that cannot be made ends the call
    // (the reason in StoreCore::LastError). Nothing for a null template, an
    // empty name or a count below 1.
    static void createConnectionAndDataStores(StoreCore::DataStore* templateStore, const char* layerName,
        StoreCore::DatastoreType type, int count, StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& out,
        bool update, bool shared, StoreCore::FeatureSchema* schema);

    // Copies the listed features of source into target as new features
    // (their values matched by field name, texts converted between the two
    // encodings, geometries copied), blockSize at a time, with the target's
    // index updated once at the end. False when a store is missing, a
    // block could not be written or the final save failed (the reason in
    // StoreCore::LastError).
    static bool convertDataStore(StoreCore::DataStore* source, const StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* target, uint64_t blockSize);
    // The same for every feature of source. True for a source without
    // features (nothing to copy).
    static bool convertDataStore(StoreCore::DataStore* source, StoreCore::DataStore* target, uint64_t blockSize);

    // True when the store's coordinates are longitudes and latitudes: by its
    // spatial reference (a geographic WKT, a PROJ "longlat", an EPSG code of
    // a geographic system), or, when it has none that tells, by an extent
    // within [-180, 180] x [-90, 90].
    static bool isDataStoreGeographic(StoreCore::DataStore* store);

    DataStoreSetup() = delete;
};

} // namespace StoreTools
} // namespace Vel

#endif
