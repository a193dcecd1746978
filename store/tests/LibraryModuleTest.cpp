/*
 * Checks where the StoreCore library finds itself on disk and that a readable provider registry
 * lies in the same folder. Both tests work on the built files, not on a temporary folder.
 */
#include <StoreCore/LibraryModule.h>
#include <StoreCore/Provider.h>
#include <StoreCore/RegistryUtility.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Vel::StoreCore;

namespace {

TEST(LibraryModuleTest, KnowsTheLibraryFileAndItsFolder)
{
    std::string path = LibraryModule::GetModulePath();
    std::string folder = LibraryModule::GetModuleFolder();
    // Stops the test here on an empty folder, since back() below needs at least one character.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    // The folder must be an exact prefix of the path, so that cutting it off leaves the bare file
    // name.
    EXPECT_EQ(path.compare(0, folder.size(), folder), 0);
    EXPECT_EQ(path.substr(folder.size()), "libStoreCore.so");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(LibraryModuleTest, TheBuildPlacesAValidRegistryBesideTheLibrary)
{
    // Drops a path that an earlier test in this process may have set.
    RegistryUtility::SetFileName(nullptr);
    std::string registry = std::string(LibraryModule::GetModuleFolder()) + "dataproviders.xml";
    ASSERT_TRUE(std::filesystem::is_regular_file(registry));

    // The file parses (nothing printed), and whatever it lists names a
    // library that exists, relative to the library folder.
    testing::internal::CaptureStdout();
    std::vector<Provider*> providers;
    RegistryUtility::GetProviderCollection(providers);
    // Pushes out text still held in the stdio buffer, which the capture would otherwise miss.
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (Provider* provider : providers) {
        EXPECT_TRUE(std::filesystem::exists(RegistryUtility::ResolveLibraryPath(provider->GetLibraryPath())))
            << provider->GetName();
        provider->Dispose();
    }
}

} // namespace
