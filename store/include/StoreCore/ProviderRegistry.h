#pragma once

#include <StoreCore/IProviderRegistry.h>

#include <memory>

namespace Vel {
namespace StoreCore {

class FeatureAccessManager;

// The provider registry of the process: the entries of "dataproviders.xml"
// as read when the registry was made, plus the registrations made through
// it. It does not read the file again. Made by FeatureAccessManager.
class ProviderRegistry : public IProviderRegistry {
protected:
    ~ProviderRegistry() override;

public:
    void Dispose() override;
    const ProviderCollection* GetProviders() const override;

    // Does nothing unless all six texts are given. Adds the entry to the
    // file (an entry of the same name there is left as it is) and to the
    // collection, where an existing provider of that name takes the new
    // values.
    void RegisterProvider(const char* name, const char* displayName, const char* description,
        const char* version, const char* featureDataObjectsVersion, const char* libraryPath,
        bool managed) override;

    // Removes the entry from the file and from the collection; null is
    // ignored.
    void UnregisterProvider(const char* name) override;

protected:
    // Reads the file; of entries whose names differ only in letter case the
    // first is kept.
    ProviderRegistry();

private:
    friend class FeatureAccessManager;

    ProviderRegistry(const ProviderRegistry&) = delete;
    ProviderRegistry& operator=(const ProviderRegistry&) = delete;

    // ProviderCollection::Dispose.
    struct CollectionDisposer {
        void operator()(ProviderCollection* providers) const;
    };
    std::unique_ptr<ProviderCollection, CollectionDisposer> m_providers;
};

} // namespace StoreCore
} // namespace Vel
