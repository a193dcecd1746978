#ifndef VEL_SCRATCHSTORE_MEMORYDATASTORE_H
#define VEL_SCRATCHSTORE_MEMORYDATASTORE_H

#include <DbStore/SQLiteDataStore.h>

namespace Vel {
namespace StoreCore {

// A scratch layer in the in-memory database of a MemoryConnection: DbStore's
// SQLite feature layer, made in the database named "Mem". Reading, writing
// and querying are SQLiteDataStore's.
class MemoryDataStore : public DbStore::SQLiteDataStore {
public:
    // An unbound store.
    MemoryDataStore();
    // Creates the feature layer on the (open) connection and binds to it.
    // The store is made and bound whether or not the layer could be
    // created; later calls report what DbStore reports.
    MemoryDataStore(Connection* connection, const char* layerName, FeatureSchema* schema, const char* spatialRef,
        SpatialReferenceType spatialRefType);
    // Creates a table without geometry on the connection and binds to it
    // through the table view.
    MemoryDataStore(Connection* connection, const char* layerName, FeatureSchema* schema);
    ~MemoryDataStore() override;

    void Dispose() override;
    // Scratch layers are not backed up: false, and nothing is written.
    bool BackupToDatabase(const char* path);
};

} // namespace StoreCore
} // namespace Vel

#endif
