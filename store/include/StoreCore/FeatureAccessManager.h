#ifndef VEL_STORECORE_FEATUREACCESSMANAGER_H
#define VEL_STORECORE_FEATUREACCESSMANAGER_H

namespace Vel {
namespace StoreCore {

class ConnectionManager;
class IConnectionsManager;
class IProviderRegistry;
class ProviderRegistry;

// Holds the two process-wide singletons of the provider machinery. They are
// made on first request and released by Reset or when the StoreCore library
// is unloaded. Not guarded: one thread at a time.
class FeatureAccessManager {
public:
    static IConnectionsManager* GetConnectionManager();

    // Made from "dataproviders.xml" on first request.
    static IProviderRegistry* GetProviderRegistry();

    // Disposes the connection manager (which unloads the provider libraries)
    // and then the registry; the next request makes new ones. Connections
    // and stores made by provider libraries must all be released before.
    static void Reset();

private:
    FeatureAccessManager() = delete;

    static ConnectionManager* m_connectionManager;
    static ProviderRegistry* m_providerRegistry;
};

} // namespace StoreCore
} // namespace Vel

#endif
