#include <StoreCore/ProviderRegistry.h>

#include <StoreCore/Provider.h>
#include <StoreCore/ProviderCollection.h>
#include <StoreCore/RegistryUtility.h>

#include <vector>

namespace Vel {
namespace StoreCore {

ProviderRegistry::ProviderRegistry()
    : m_providers(new ProviderCollection())
{
    std::vector<Provider*> providers;
    RegistryUtility::GetProviderCollection(providers);
    for (Provider* provider : providers)
        m_providers->Add(provider);
}

ProviderRegistry::~ProviderRegistry() = default;

void ProviderRegistry::CollectionDisposer::operator()(ProviderCollection* providers) const
{
    providers->Dispose();
}

void ProviderRegistry::Dispose()
{
    delete this;
}

const ProviderCollection* ProviderRegistry::GetProviders() const
{
    return m_providers.get();
}

void ProviderRegistry::RegisterProvider(const char* name, const char* displayName, const char* description,
    const char* version, const char* featureDataObjectsVersion, const char* libraryPath, bool managed)
{
    if (name == nullptr || displayName == nullptr || description == nullptr || version == nullptr
        || featureDataObjectsVersion == nullptr || libraryPath == nullptr)
        return;

    RegistryUtility::RegisterProvider(
        name, displayName, description, version, featureDataObjectsVersion, libraryPath, managed);

    int index = m_providers->IndexOf(name);
    if (index >= 0) {
        m_providers->GetItem(index)->Set(
            name, displayName, description, version, featureDataObjectsVersion, libraryPath, managed);
        return;
    }
    m_providers->Add(
        new Provider(name, displayName, description, version, featureDataObjectsVersion, libraryPath, managed));
}

void ProviderRegistry::UnregisterProvider(const char* name)
{
    if (name == nullptr)
        return;
    RegistryUtility::UnregisterProvider(name);
    m_providers->Remove(name);
}

} // namespace StoreCore
} // namespace Vel
