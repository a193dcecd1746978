#ifndef VEL_STORECORE_ICONNECTIONSMANAGER_H
#define VEL_STORECORE_ICONNECTIONSMANAGER_H

#include <StoreCore/IDisposable.h>

namespace Vel {
namespace StoreCore {

class Connection;

// Loads provider libraries and asks them for connections.
//
// The order of the virtual operations is part of the binary contract with
// separately built libraries and must not change.
class IConnectionsManager : public IDisposable {
public:
    ~IConnectionsManager() override {}
    void Dispose() override = 0;

    // A new, unopened connection of the provider registered under `name`
    // (a provider name with its version suffix); null when none can be made.
    virtual Connection* CreateConnection(const char* name) = 0;

    // Unloads the library loaded under `name` and forgets it, so that the
    // next request loads it again (also after a failed load).
    virtual void FreeLibrary(const char* name) = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
