#include <StoreTools/DataStoreImport.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/WriteFailures.h>

namespace Vel {
namespace StoreTools {

StoreCore::DataStore* DataStoreImport::importDataStore(StoreCore::Connection* connection, const char* layerName)
{
    if (connection == nullptr || layerName == nullptr)
        return nullptr;
    return StoreCore::DataDriverManager::createDataStore(connection, layerName);
}

bool DataStoreImport::releaseDataStoreAndConnection(StoreCore::DataStore*& store, bool releaseConnection)
{
    if (store == nullptr)
        return true;
    const unsigned long long failures = StoreCore::WriteFailures::total();
    StoreCore::Connection* connection = store->GetConnection();
    store->Dispose();
    store = nullptr;
    if (releaseConnection && connection != nullptr)
        StoreCore::DataDriverManager::releaseConnection(connection);
    return StoreCore::WriteFailures::total() == failures;
}

} // namespace StoreTools
} // namespace Vel
