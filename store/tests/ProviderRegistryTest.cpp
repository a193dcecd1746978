/*
 * Tests the in-memory provider registry against the file it is loaded from. The registry is
 * obtained from FeatureAccessManager, which hands out one instance until Reset(). Changes go
 * through that instance, and the tests then compare its collection with the file, read either as
 * raw text or through RegistryUtility. The two sides differ on purpose in one point: the
 * collection matches names regardless of case, the file exactly.
 */
#include "ProviderTestFixture.h"

#include <StoreCore/FeatureAccessManager.h>
#include <StoreCore/IProviderRegistry.h>
#include <StoreCore/Provider.h>
#include <StoreCore/ProviderCollection.h>
#include <StoreCore/RegistryUtility.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Vel::StoreCore;
using namespace VelStoreCoreTests;

namespace {

using ProviderRegistryTest = ProviderTestFixture;

// Three entries go in and two come out: "test.a.1.0" equals "Test.A.1.0" but for case and is
// dropped, so "a.so" wins over "other.so" and the SHP entry moves up to index 1.
TEST_F(ProviderRegistryTest, MirrorsTheFileAndKeepsTheFirstOfNamesEqualButForCase)
{
    writeRegistry(entryXml("Test.A.1.0", "a.so") + entryXml("test.a.1.0", "other.so")
        + entryXml("StoreCore.SHP.1.0", "libShapeStore.so"));
    IProviderRegistry* registry = FeatureAccessManager::GetProviderRegistry();
    EXPECT_EQ(FeatureAccessManager::GetProviderRegistry(), registry);

    const ProviderCollection* providers = registry->GetProviders();
    // Ends the test if the count is wrong, because GetItem() throws on an index outside 0 to count
    // - 1.
    ASSERT_EQ(providers->GetCount(), 2);
    EXPECT_STREQ(providers->GetItem(0)->GetLibraryPath(), "a.so");
    EXPECT_STREQ(providers->GetItem(1)->GetName(), "StoreCore.SHP.1.0");
    EXPECT_STREQ(providers->GetItem(1)->GetDisplayName(), "StoreCore.SHP.1.0 display");
    EXPECT_THROW(providers->GetItem(2), std::out_of_range);
    EXPECT_THROW(providers->GetItem(-1), std::out_of_range);

    // The collection ignores case; the file lookup does not.
    EXPECT_TRUE(providers->Contains("storecore.shp.1.0"));
    EXPECT_EQ(providers->IndexOf("STORECORE.SHP.1.0"), 1);
    EXPECT_EQ(providers->IndexOf("Test.B.1.0"), -1);
    EXPECT_EQ(providers->IndexOf(nullptr), -1);
    EXPECT_FALSE(providers->Contains(nullptr));
    std::string path;
    EXPECT_FALSE(RegistryUtility::GetLibraryLocation("storecore.shp.1.0", path));
}

// Memory and file part ways here: the collection takes "new.so" and version 3.0, while the file
// still says "a.so" and 1.0.
TEST_F(ProviderRegistryTest, RegisteringAKnownNameUpdatesOnlyTheMemory)
{
    writeRegistry(entryXml("Test.A.1.0", "a.so"));
    const std::string before = registryText();
    IProviderRegistry* registry = FeatureAccessManager::GetProviderRegistry();

    registry->RegisterProvider("Test.A.1.0", "new display", "new", "3.0", "4.0", "new.so", false);
    EXPECT_EQ(registryText(), before);
    const ProviderCollection* providers = registry->GetProviders();
    ASSERT_EQ(providers->GetCount(), 1);
    EXPECT_STREQ(providers->GetItem(0)->GetLibraryPath(), "new.so");
    EXPECT_STREQ(providers->GetItem(0)->GetVersion(), "3.0");
    EXPECT_FALSE(providers->GetItem(0)->GetIsManaged());

    // Any missing text makes the registration a no-op.
    registry->RegisterProvider("Test.B.1.0", "d", nullptr, "1.0", "1.0", "b.so", true);
    // Missing means null. An empty text is accepted, as the last test shows with its empty
    // description.
    EXPECT_EQ(providers->GetCount(), 1);
    EXPECT_EQ(registryText(), before);
}

TEST_F(ProviderRegistryTest, RegisterAndUnregisterReachTheFileAndTheCollection)
{
    writeRegistry(entryXml("Test.A.1.0", "a.so"));
    IProviderRegistry* registry = FeatureAccessManager::GetProviderRegistry();
    registry->RegisterProvider("Test.B.1.0", "B", "about B", "1.0", "1.0", "b.so", true);
    EXPECT_TRUE(registry->GetProviders()->Contains("Test.B.1.0"));
    std::string path;
    // Asks the file rather than the collection, which proves that the entry was written.
    EXPECT_TRUE(RegistryUtility::GetLibraryLocation("Test.B.1.0", path));
    EXPECT_EQ(path, "b.so");

    registry->UnregisterProvider("test.a.1.0"); // the file keeps "Test.A.1.0": exact names there
    EXPECT_FALSE(registry->GetProviders()->Contains("Test.A.1.0"));
    EXPECT_TRUE(RegistryUtility::GetLibraryLocation("Test.A.1.0", path));

    registry->UnregisterProvider("Test.B.1.0");
    registry->UnregisterProvider(nullptr);
    // Test.A left the collection through its lower-case name and Test.B through its exact one. The
    // null name in between removed nothing.
    EXPECT_EQ(registry->GetProviders()->GetCount(), 0);
    EXPECT_FALSE(RegistryUtility::GetLibraryLocation("Test.B.1.0", path));

    // The registry does not read the file again until it is made anew.
    writeRegistry(entryXml("Test.C.1.0", "c.so"));
    EXPECT_EQ(registry->GetProviders()->GetCount(), 0);
    // Discards the instance, so the registry has to be fetched again instead of using the pointer
    // held above.
    FeatureAccessManager::Reset();
    EXPECT_EQ(FeatureAccessManager::GetProviderRegistry()->GetProviders()->GetCount(), 1);
}

// The fixture only sets the path and creates no file, so this test starts with none. Registering
// still fills the memory, and the file stays absent.
TEST_F(ProviderRegistryTest, WithoutAFileTheRegistryIsEmpty)
{
    IProviderRegistry* registry = FeatureAccessManager::GetProviderRegistry();
    EXPECT_EQ(registry->GetProviders()->GetCount(), 0);
    registry->RegisterProvider("Test.A.1.0", "A", "", "1.0", "1.0", "a.so", true);
    EXPECT_EQ(registry->GetProviders()->GetCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(m_registryPath));
}

} // namespace
