#include <ScratchStore/MemoryDataStore.h>

namespace Vel {
namespace StoreCore {

namespace {

// The database name under which scratch layers are made; with an open
// connection given, the layer goes into that connection's database.
const char kDatabase[] = "Mem";

} // namespace

MemoryDataStore::MemoryDataStore() {}

MemoryDataStore::MemoryDataStore(Connection* connection, const char* layerName, FeatureSchema* schema,
    const char* spatialRef, SpatialReferenceType spatialRefType)
{
    // Without a connection there is no database to make the layer in (and
    // no file named "Mem" is made instead).
    if (connection != nullptr)
        DbStore::SQLiteDataStore::CreateLayer(kDatabase, layerName, schema, spatialRef, spatialRefType, connection);
    // The name goes first: binding opens the layer it names.
    SetLayerName(layerName);
    SetConnectionRef(connection);
}

MemoryDataStore::MemoryDataStore(Connection* connection, const char* layerName, FeatureSchema* schema)
{
    if (connection != nullptr)
        DbStore::SQLiteGeneralDataStore::CreateLayer(kDatabase, layerName, schema, connection);
    DbStore::SQLiteGeneralDataStore::SetConnectionLyrRef(connection, layerName);
}

MemoryDataStore::~MemoryDataStore() {}

void MemoryDataStore::Dispose() { delete this; }

bool MemoryDataStore::BackupToDatabase(const char*) { return false; }

} // namespace StoreCore
} // namespace Vel
