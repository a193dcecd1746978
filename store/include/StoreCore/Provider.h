#ifndef VEL_STORECORE_PROVIDER_H
#define VEL_STORECORE_PROVIDER_H

#include <StoreCore/IDisposable.h>

#include <string>

namespace Vel {
namespace StoreCore {

class ProviderCollection;
class ProviderRegistry;
class RegistryUtility;

// One registered data provider: a provider name with its version suffix
// ("StoreCore.SHP.1.0") and the library that implements it. Made by the
// registry; released with Dispose or by the collection that holds it.
//
// The order of the virtual operations is part of the binary contract with
// separately built libraries and must not change.
class Provider : public IDisposable {
protected:
    ~Provider() override;

public:
    void Dispose() override;

protected:
    // Replaces all seven fields; null texts are stored as empty texts.
    virtual void Set(const char* name, const char* displayName, const char* description, const char* version,
        const char* featureDataObjectsVersion, const char* libraryPath, bool managed);

public:
    // Never null.
    virtual const char* GetName() const;
    virtual const char* GetDisplayName() const;
    virtual const char* GetDescription() const;
    virtual const char* GetVersion() const;
    virtual const char* GetFeatureDataObjectsVersion() const;
    virtual const char* GetLibraryPath() const;
    virtual bool GetIsManaged() const;

    Provider(const Provider&) = default;
    Provider& operator=(const Provider&) = default;

protected:
    Provider(const char* name, const char* displayName, const char* description, const char* version,
        const char* featureDataObjectsVersion, const char* libraryPath, bool managed);

private:
    friend class ProviderCollection;
    friend class ProviderRegistry;
    friend class RegistryUtility;

    std::string m_name;
    std::string m_displayName;
    std::string m_description;
    std::string m_version;
    std::string m_featureDataObjectsVersion;
    std::string m_libraryPath;
    bool m_managed = true;
};

} // namespace StoreCore
} // namespace Vel

#endif
