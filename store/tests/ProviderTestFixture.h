#ifndef VEL_STORECORE_TESTS_PROVIDERTESTFIXTURE_H
#define VEL_STORECORE_TESTS_PROVIDERTESTFIXTURE_H

// A private folder with a registry file of its own for each test. The
// registry path and the process-wide managers are reset before and after
// every test, so that no loaded library or registry outlives it.

#include <StoreCore/FeatureAccessManager.h>
#include <StoreCore/RegistryUtility.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace VelStoreCoreTests {

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A registry entry in the layout the registry writes.
inline std::string entryXml(const std::string& name, const std::string& libraryPath,
    const std::string& managed = "true")
{
    return "\t<FeatureProvider>\n\t\t<Name>" + name + "</Name>\n\t\t<DisplayName>" + name
        + " display</DisplayName>\n\t\t<Description>about " + name + "</Description>\n\t\t<Managed>" + managed
        + "</Managed>\n\t\t<Version>1.0</Version>\n\t\t<FeatureDataObjectsVersion>2.0</FeatureDataObjectsVersion>\n"
          "\t\t<LibraryPath>"
        + libraryPath + "</LibraryPath>\n\t</FeatureProvider>\n";
}

inline std::string registryXml(const std::string& entries)
{
    return "<FeatureProviderRegistry>\n" + entries + "</FeatureProviderRegistry>\n";
}

class ProviderTestFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary folder honours TMPDIR: the tests load libraries
        // copied there, which a noexec /tmp would refuse.
        std::string pattern = (std::filesystem::temp_directory_path() / "storecore-registry-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
        m_registryPath = m_folder + "/dataproviders.xml";
        Vel::StoreCore::FeatureAccessManager::Reset();
        Vel::StoreCore::RegistryUtility::SetFileName(m_registryPath.c_str());
    }

    void TearDown() override
    {
        Vel::StoreCore::FeatureAccessManager::Reset();
        Vel::StoreCore::RegistryUtility::SetFileName(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    void writeRegistry(const std::string& entries) { writeText(m_registryPath, registryXml(entries)); }

    std::string registryText() const { return readText(m_registryPath); }

    std::string m_folder;
    std::string m_registryPath;
};

} // namespace VelStoreCoreTests

#endif
