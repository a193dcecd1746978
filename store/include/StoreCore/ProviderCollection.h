#pragma once

#include <StoreCore/IDisposable.h>

#include <memory>
#include <vector>

namespace Vel {
namespace StoreCore {

class Provider;
class ProviderRegistry;

// Ordered list of providers, owned by the collection. Provider names are
// unique without regard to letter case.
//
// The order of the virtual operations is part of the binary contract with
// separately built libraries and must not change.
class ProviderCollection : public IDisposable {
protected:
    ~ProviderCollection() override;

public:
    // Deletes the collection and with it its providers.
    void Dispose() override;

protected:
    // Ignores null. A provider whose name is already held (without regard
    // to case) is released instead of being kept; otherwise the collection
    // takes it over.
    virtual void Add(Provider* provider);

    // Disposes and removes the first provider of that name (without regard
    // to case); null and unknown names do nothing.
    virtual void Remove(const char* name);

public:
    virtual int GetCount() const;

    // Throws std::out_of_range unless 0 <= index < GetCount().
    virtual Provider* GetItem(int index) const;

    virtual bool Contains(const char* name) const;

    // -1 for null or no match.
    virtual int IndexOf(const char* name) const;

protected:
    ProviderCollection();

private:
    friend class ProviderRegistry;

    ProviderCollection(const ProviderCollection&) = delete;
    ProviderCollection& operator=(const ProviderCollection&) = delete;

    // Provider::Dispose.
    struct ProviderDisposer {
        void operator()(Provider* provider) const;
    };
    std::vector<std::unique_ptr<Provider, ProviderDisposer>> m_providers;
};

} // namespace StoreCore
} // namespace Vel
