#include <DbStore/SQLiteDBConnection.h>

// The entry the connection manager resolves when it loads this library as
// the SQLite provider: a new, unopened connection owned by the caller.
extern "C" __attribute__((visibility("default"))) Vel::StoreCore::Connection* CreateConnection()
{
    return new Vel::DbStore::SQLiteDBConnection();
}
