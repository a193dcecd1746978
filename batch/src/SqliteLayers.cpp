#include <TaskRunner/WorkingFiles.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataDriverManager.h>

#include <unistd.h>

namespace Vel {
namespace TaskRunner {

using StoreCore::Connection;
using StoreCore::DataDriverManager;

namespace {

// A shared update connection to the database, or null.
Connection* openDatabase(const std::string& databasePath)
{
    if (databasePath.empty())
        return nullptr;
    char* provider = DataDriverManager::getProvider(StoreCore::DatastoreType_Sqlite);
    const std::string name = provider != nullptr ? provider : "";
    DataDriverManager::freeString(provider);
    if (name.empty())
        return nullptr;
    bool shared = false;
    return DataDriverManager::createConnectionShared(name.c_str(), databasePath.c_str(), true, shared);
}

} // namespace

bool deleteSqliteLayer(const std::string& databasePath, const std::string& layerName)
{
    if (layerName.empty())
        return false;
    Connection* connection = openDatabase(databasePath);
    if (connection == nullptr)
        return false;
    // The provider refuses a layer that does not exist.
    const bool deleted = connection->DeleteDataStore(layerName.c_str());
    DataDriverManager::releaseConnection(connection);
    return deleted;
}

bool renameSqliteLayer(const std::string& databasePath, const std::string& oldName, const std::string& newName)
{
    if (oldName.empty() || newName.empty() || oldName == newName)
        return false;
    Connection* connection = openDatabase(databasePath);
    if (connection == nullptr)
        return false;
    // The layer that is replaced goes aside under a name of its own and is
    // dropped only after the rename: a failed rename never loses it.
    const std::string aside = newName + "_velold" + std::to_string(::getpid());
    const bool setAside = connection->RenameDataStore(newName.c_str(), aside.c_str());
    const bool renamed = connection->RenameDataStore(oldName.c_str(), newName.c_str());
    if (setAside) {
        if (renamed)
            connection->DeleteDataStore(aside.c_str());
        else
            connection->RenameDataStore(aside.c_str(), newName.c_str());
    }
    DataDriverManager::releaseConnection(connection);
    return renamed;
}

} // namespace TaskRunner
} // namespace Vel
