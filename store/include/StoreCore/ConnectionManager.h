#ifndef VEL_STORECORE_CONNECTIONMANAGER_H
#define VEL_STORECORE_CONNECTIONMANAGER_H

#include <StoreCore/IConnectionsManager.h>

namespace Vel {
namespace StoreCore {

class FeatureAccessManager;

// Loads provider libraries on demand and calls their exported
// "CreateConnection". Loaded libraries, and failed loads, are kept in a
// process-wide cache by provider name until FreeLibrary of that name or the
// destruction of the manager, which unloads every cached library.
class ConnectionManager : public IConnectionsManager {
protected:
    ~ConnectionManager() override;

public:
    void Dispose() override;

    // Null for a null or empty name, a library that cannot be loaded (the
    // failure is remembered: the load is not tried again), a library without
    // "CreateConnection", or a null result of that function. The library
    // path comes from the registry (relative paths are taken relative to the
    // registry's folder); an unregistered name is tried as a library file
    // name. The connection belongs to the caller.
    Connection* CreateConnection(const char* name) override;

    void FreeLibrary(const char* name) override;

protected:
    ConnectionManager();

private:
    friend class FeatureAccessManager;

    ConnectionManager(const ConnectionManager&) = delete;
    ConnectionManager& operator=(const ConnectionManager&) = delete;
};

} // namespace StoreCore
} // namespace Vel

#endif
