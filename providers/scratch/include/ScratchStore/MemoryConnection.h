#ifndef VEL_SCRATCHSTORE_MEMORYCONNECTION_H
#define VEL_SCRATCHSTORE_MEMORYCONNECTION_H

#include <DbStore/SQLiteDBConnection.h>

namespace Vel {
namespace StoreCore {

// A SQLite connection pinned to ":memory:", a private in-memory database
// that lives while the connection is open. Scratch layers made on it are
// MemoryDataStores.
class MemoryConnection : public DbStore::SQLiteDBConnection {
public:
    MemoryConnection();
    ~MemoryConnection() override;

    // Keeps ":memory:" whatever text is given.
    void SetConnectionString(const char* connectionString) override;
    // A new, unopened MemoryConnection with this one's encoding and update
    // flag: another private database.
    Connection* Clone() const override;
    // A new, unbound MemoryDataStore owned by the caller.
    SpatialDataStore* CreateDataStore() override;
    using DbStore::SQLiteDBConnection::CreateDataStore;
    // A new, unbound table store owned by the caller.
    GeneralDataStore* CreateGeneralDataStore() override;
    void Dispose() override;
};

} // namespace StoreCore
} // namespace Vel

#endif
