#include <StoreCore/DataStore.h>

namespace Vel {
namespace StoreCore {

Connection* DataStore::GetConnection() const
{
    return nullptr;
}

bool DataStore::SetConnectionRef(Connection*)
{
    return false;
}

DataStoreClassType DataStore::GetDataStoreClassType() const
{
    return DataStoreClassType_Feature;
}

void DataStore::ResetReading() {}

DataStore::~DataStore() {}

void DataStore::Dispose() {}

bool DataStore::SetConnectionLyrRef(Connection*, const char*)
{
    return false;
}

const char* DataStore::GetLayerName() const
{
    return nullptr;
}

void DataStore::SetLayerName(const char*) {}

} // namespace StoreCore
} // namespace Vel
