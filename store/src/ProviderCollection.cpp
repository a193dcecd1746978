#include <StoreCore/ProviderCollection.h>

#include <StoreCore/Provider.h>

#include <stdexcept>
#include <strings.h>

namespace Vel {
namespace StoreCore {

ProviderCollection::ProviderCollection() {}

ProviderCollection::~ProviderCollection()
{
    for (Provider* provider : m_providers)
        provider->Dispose();
    m_providers.clear();
}

void ProviderCollection::Dispose()
{
    delete this;
}

void ProviderCollection::Add(Provider* provider)
{
    if (provider == nullptr)
        return;
    if (Contains(provider->GetName())) {
        provider->Dispose();
        return;
    }
    m_providers.push_back(provider);
}

void ProviderCollection::Remove(const char* name)
{
    int index = IndexOf(name);
    if (index < 0)
        return;
    Provider* provider = m_providers[static_cast<size_t>(index)];
    m_providers.erase(m_providers.begin() + index);
    provider->Dispose();
}

int ProviderCollection::GetCount() const
{
    return static_cast<int>(m_providers.size());
}

Provider* ProviderCollection::GetItem(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_providers.size())
        throw std::out_of_range("ProviderCollection::GetItem: index out of range");
    return m_providers[static_cast<size_t>(index)];
}

bool ProviderCollection::Contains(const char* name) const
{
    return IndexOf(name) >= 0;
}

int ProviderCollection::IndexOf(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < m_providers.size(); ++i) {
        if (strcasecmp(m_providers[i]->GetName(), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace StoreCore
} // namespace Vel
