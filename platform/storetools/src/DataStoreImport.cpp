#include <StoreTools/DataStoreImport.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/DataStore.h>

namespace Vel {
namespace StoreTools {

StoreCore::DataStore* DataStoreImport::importDataStore(StoreCore::Connection* connection, const char* layerName)
{
    if (connection == nullptr || layerName == nullptr)
        return nullptr;
    return StoreCore::DataDriverManager::createDataStore(connection, layerName);
}

void DataStoreImport::releaseDataStoreAndConnection(StoreCore::DataStore*& store, bool releaseConnection)
{
    if (store == nullptr)
        return;
    StoreCore::Connection* connection = store->GetConnection();
    store->Dispose();
    store = nullptr;
    if (releaseConnection && connection != nullptr)
        StoreCore::DataDriverManager::releaseConnection(connection);
}

} // namespace StoreTools
} // namespace Vel
