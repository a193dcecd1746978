#include <StoreCore/Provider.h>

namespace Vel {
namespace StoreCore {

namespace {

const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace

Provider::Provider(const char* name, const char* displayName, const char* description, const char* version,
    const char* featureDataObjectsVersion, const char* libraryPath, bool managed)
{
    Set(name, displayName, description, version, featureDataObjectsVersion, libraryPath, managed);
}

Provider::~Provider() {}

void Provider::Dispose()
{
    delete this;
}

void Provider::Set(const char* name, const char* displayName, const char* description, const char* version,
    const char* featureDataObjectsVersion, const char* libraryPath, bool managed)
{
    m_name = orEmpty(name);
    m_displayName = orEmpty(displayName);
    m_description = orEmpty(description);
    m_version = orEmpty(version);
    m_featureDataObjectsVersion = orEmpty(featureDataObjectsVersion);
    m_libraryPath = orEmpty(libraryPath);
    m_managed = managed;
}

const char* Provider::GetName() const
{
    return m_name.c_str();
}

const char* Provider::GetDisplayName() const
{
    return m_displayName.c_str();
}

const char* Provider::GetDescription() const
{
    return m_description.c_str();
}

const char* Provider::GetVersion() const
{
    return m_version.c_str();
}

const char* Provider::GetFeatureDataObjectsVersion() const
{
    return m_featureDataObjectsVersion.c_str();
}

const char* Provider::GetLibraryPath() const
{
    return m_libraryPath.c_str();
}

bool Provider::GetIsManaged() const
{
    return m_managed;
}

} // namespace StoreCore
} // namespace Vel
