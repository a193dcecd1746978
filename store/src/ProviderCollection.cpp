#include <StoreCore/ProviderCollection.h>

#include <StoreCore/Provider.h>

#include <stdexcept>
#include <strings.h>

namespace Vel {
namespace StoreCore {

ProviderCollection::ProviderCollection() {}

ProviderCollection::~ProviderCollection() = default;

void ProviderCollection::ProviderDisposer::operator()(Provider* provider) const
{
    provider->Dispose();
}

void ProviderCollection::Dispose()
{
    delete this;
}

void ProviderCollection::Add(Provider* provider)
{
    std::unique_ptr<Provider, ProviderDisposer> owned(provider);
    if (!owned || Contains(owned->GetName()))
        return;
    m_providers.push_back(std::move(owned));
}

void ProviderCollection::Remove(const char* name)
{
    int index = IndexOf(name);
    if (index < 0)
        return;
    m_providers.erase(m_providers.begin() + index);
}

int ProviderCollection::GetCount() const
{
    return static_cast<int>(m_providers.size());
}

Provider* ProviderCollection::GetItem(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_providers.size())
        throw std::out_of_range("ProviderCollection::GetItem: index out of range");
    return m_providers[static_cast<size_t>(index)].get();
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
