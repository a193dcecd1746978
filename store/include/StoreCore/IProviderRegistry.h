#ifndef VEL_STORECORE_IPROVIDERREGISTRY_H
#define VEL_STORECORE_IPROVIDERREGISTRY_H

#include <StoreCore/IDisposable.h>

namespace Vel {
namespace StoreCore {

class ProviderCollection;

// The registered data providers and their registration.
//
// The order of the virtual operations is part of the binary contract with
// separately built libraries and must not change.
class IProviderRegistry : public IDisposable {
public:
    ~IProviderRegistry() override {}
    void Dispose() override = 0;

    // Owned by the registry; the caller must not dispose it.
    virtual const ProviderCollection* GetProviders() const = 0;

    virtual void RegisterProvider(const char* name, const char* displayName, const char* description,
        const char* version, const char* featureDataObjectsVersion, const char* libraryPath, bool managed)
        = 0;

    virtual void UnregisterProvider(const char* name) = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
