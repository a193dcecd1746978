#include <StoreCore/ConnectionManager.h>

#include <StoreCore/RegistryUtility.h>

#include <dlfcn.h>
#include <map>
#include <string>

namespace Vel {
namespace StoreCore {

namespace {

using CreateConnectionFunction = Connection* (*)();

// Provider name -> library handle; a null handle records a failed load. Kept
// on the heap and released with the manager, so that unloading StoreCore
// never walks a table that static destruction has already torn down.
std::map<std::string, void*>* g_moduleCache = nullptr;

std::map<std::string, void*>& moduleCache()
{
    if (g_moduleCache == nullptr)
        g_moduleCache = new std::map<std::string, void*>();
    return *g_moduleCache;
}

std::string libraryPathOf(const char* name)
{
    std::string registered;
    if (RegistryUtility::GetLibraryLocation(name, registered))
        return RegistryUtility::ResolveLibraryPath(registered);
    // Not registered: the name itself is the library file name, found by the
    // loader's ordinary search (which includes this library's RUNPATH).
    std::string path(name);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

void* loadLibrary(const std::string& path)
{
    // An empty path would make dlopen hand back the main program.
    if (path.empty())
        return nullptr;
    // Providers stay mapped once loaded: they register state with libraries
    // that outlive them (SQLite keeps a provider's file-system layer in its
    // own list), and an unmapped provider would leave those entries pointing
    // into nothing. Freeing a provider forgets its handle only.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

} // namespace

ConnectionManager::ConnectionManager() {}

ConnectionManager::~ConnectionManager()
{
    if (g_moduleCache == nullptr)
        return;
    for (auto& entry : *g_moduleCache) {
        if (entry.second != nullptr)
            dlclose(entry.second);
    }
    delete g_moduleCache;
    g_moduleCache = nullptr;
}

void ConnectionManager::Dispose()
{
    delete this;
}

Connection* ConnectionManager::CreateConnection(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;

    std::map<std::string, void*>& cache = moduleCache();
    void* handle;
    auto cached = cache.find(name);
    if (cached != cache.end()) {
        handle = cached->second;
    } else {
        handle = loadLibrary(libraryPathOf(name));
        cache[name] = handle;
    }
    if (handle == nullptr)
        return nullptr;

    void* symbol = dlsym(handle, "CreateConnection");
    if (symbol == nullptr)
        return nullptr;
    return reinterpret_cast<CreateConnectionFunction>(symbol)();
}

void ConnectionManager::FreeLibrary(const char* name)
{
    if (name == nullptr || g_moduleCache == nullptr)
        return;
    auto cached = g_moduleCache->find(name);
    if (cached == g_moduleCache->end())
        return;
    if (cached->second != nullptr)
        dlclose(cached->second);
    g_moduleCache->erase(cached);
}

} // namespace StoreCore
} // namespace Vel
