#include <ScratchStore/MemoryConnection.h>

#include <ScratchStore/MemoryDataStore.h>

#include <DbStore/SQLiteGeneralDataStore.h>

namespace Vel {
namespace StoreCore {

namespace {

const char kMemory[] = ":memory:";

} // namespace

MemoryConnection::MemoryConnection() { DbStore::SQLiteDBConnection::SetConnectionString(kMemory); }

MemoryConnection::~MemoryConnection() {}

void MemoryConnection::SetConnectionString(const char*) { DbStore::SQLiteDBConnection::SetConnectionString(kMemory); }

Connection* MemoryConnection::Clone() const
{
    MemoryConnection* copy = new MemoryConnection();
    copy->SetConnectionString(GetConnectionString());
    copy->SetEncoding(GetEncoding());
    copy->SetAccessUpdate(GetAccessUpdate());
    return copy;
}

SpatialDataStore* MemoryConnection::CreateDataStore() { return new MemoryDataStore(); }

GeneralDataStore* MemoryConnection::CreateGeneralDataStore() { return new DbStore::SQLiteGeneralDataStore(); }

void MemoryConnection::Dispose() { delete this; }

} // namespace StoreCore
} // namespace Vel

// The entry the connection manager resolves when it loads this library: a
// new, unopened MemoryConnection owned by the caller.
extern "C" __attribute__((visibility("default"))) Vel::StoreCore::Connection* CreateConnection()
{
    return new Vel::StoreCore::MemoryConnection();
}
