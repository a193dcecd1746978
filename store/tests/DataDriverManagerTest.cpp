/*
 * Exercises the driver manager against real provider libraries that are listed in a registry file
 * written for each test. The tests follow a connection from name lookup and library loading
 * through sharing, reopening and release, and then the stores made on it. Plain connections are
 * ended with Dispose, shared ones with one Release for each request. The provider version, the
 * loaded libraries and the table of shared connections outlive a single call, so the order of
 * steps within a test matters.
 */
#include "ProviderTestFixture.h"

#include <StoreCore/Connection.h>
#include <StoreCore/DBConnection.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureAccessManager.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/IConnectionsManager.h>
#include <StoreCore/LibraryModule.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace Vel::StoreCore;
using namespace VelStoreCoreTests;

namespace {

// Returns text to the library that allocated it, also when an assertion leaves the test early.
struct TextDeleter {
    void operator()(char* text) const { DataDriverManager::freeString(text); }
};
using Text = std::unique_ptr<char, TextDeleter>;

// Building a std::string from null is undefined. The marker also keeps a null result apart from an
// empty one in comparisons.
std::string orNull(const char* text)
{
    return text != nullptr ? text : "(null)";
}

// The test providers (see tests/plugin/) open a connection whose string is
// an existing folder; a layer is a file "<folder>/<layer>.layer".
class DataDriverManagerTest : public ProviderTestFixture {
protected:
    // The base class comes first because m_folder is used right after it. Names are registered
    // with their version suffix, while the tests ask without it. Test.Later points to a file that
    // does not exist yet, and Test.NoEntry to a library that is no provider.
    void SetUp() override
    {
        ProviderTestFixture::SetUp();
        m_data = m_folder + "/data";
        std::filesystem::create_directory(m_data);
        // The copy lies in m_folder under a bare file name, which lets Test.Relative be registered
        // without a directory.
        std::filesystem::copy_file(VEL_TEST_PROVIDER_PATH, m_folder + "/libCopy.so");
        writeRegistry(entryXml("Test.A.1.0", VEL_TEST_PROVIDER_PATH) + entryXml("Test.B.1.0", VEL_TEST_PROVIDER_PATH)
            + entryXml("StoreCore.SHP.1.0", VEL_TEST_PROVIDER_PATH) + entryXml("Test.DB.1.0", VEL_TEST_DB_PROVIDER_PATH)
            + entryXml("Test.Relative.1.0", "libCopy.so") + entryXml("Test.V.2.5", VEL_TEST_PROVIDER_PATH)
            + entryXml("Test.Later.1.0", m_folder + "/later/libLater.so")
            + entryXml("Test.NoEntry.1.0", LibraryModule::GetModulePath()));
    }

    void TearDown() override
    {
        // The version outlives a test. Left at "1234567", it would make the next test look for
        // names such as "Test.A.1234567", which are not registered.
        DataDriverManager::setProviderVesion("1.0");
        ProviderTestFixture::TearDown();
    }

    void writeLayer(const std::string& name) { writeText(m_data + "/" + name + ".layer", ""); }

    // The folder that serves as connection string. Removing or renaming it makes the next open
    // fail.
    std::string m_data;
};

TEST_F(DataDriverManagerTest, ProviderNamesOfDataStoreTypes)
{
    // The cases sit at the ends of the ranges, such as 1 and 17 or 18 and 21, where a shifted
    // limit would show. Numbers outside give an empty name.
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {60, ""},
        {-1, ""},
        {1, "StoreCore.FDO"},
        {17, "StoreCore.FDO"},
        {18, "StoreCore.OGR"},
        {21, "StoreCore.OGR"},
        {22, "StoreCore.GDAL"},
        {24, "StoreCore.GDAL"},
        {25, "StoreCore.SHP"},
        {26, "StoreCore.Sqlite"},
        {39, "StoreCore.PostGIS"},
        {47, "StoreCore.MapSever_Velmor"},
        {48, "StoreCore.FeatureSever_Velmor"},
        {59, "StoreCore.PointCloud"},
    };
    for (const auto& c : cases) {
        Text name(DataDriverManager::getProvider(static_cast<DatastoreType>(c.first)));
        // Unknown types must return an empty text and not null, so null is ruled out before the
        // comparison.
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name.get(), c.second) << c.first;
    }
}

TEST_F(DataDriverManagerTest, ProviderNamesOfConnectionStrings)
{
    // Two kinds of failure are told apart: a text without a colon gives null, while one with a
    // colon but no known key or extension gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"sqlite:/data/roads.db", "StoreCore.Sqlite"},
        {"SQLITE:/data/roads.db", ""}, // keys are compared exactly
        {"sqlitespatial:a", "StoreCore.SqliteSpatial"},
        {"postgis:host=db", "StoreCore.PostGIS"},
        {"featureServer_velmor:x", "StoreCore.FeatureServer_Velmor"},
        {"C:\\data\\roads.sqlite", "StoreCore.Sqlite"}, // drive letter, then the extension decides
        {"C:\\data\\roads.shp", ""},
        {".sqlite:x", ""}, // the extension must not start the text
        {"roads.sqlite", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Text name(DataDriverManager::getDBProvider(c.first));
        EXPECT_EQ(orNull(name.get()), orNull(c.second)) << orNull(c.first);
    }
    // Null must be accepted, since getDBProvider can return it.
    DataDriverManager::freeString(nullptr);
}

TEST_F(DataDriverManagerTest, ProviderVersion)
{
    EXPECT_STREQ(DataDriverManager::getProviderVesion(), "1.0");
    // Eight characters are refused and leave the version as it was, and so does null. The seven
    // characters set at the end of the test are accepted.
    DataDriverManager::setProviderVesion("12345678");
    DataDriverManager::setProviderVesion(nullptr);
    EXPECT_STREQ(DataDriverManager::getProviderVesion(), "1.0");

    // The version is the suffix of the name the connection manager is asked
    // for: only "Test.V.2.5" is registered.
    EXPECT_EQ(DataDriverManager::createConnection("Test.V"), nullptr);
    // The same short name now resolves to "Test.V.2.5", so the version is applied at each request
    // and not fixed at the first one.
    DataDriverManager::setProviderVesion("2.5");
    EXPECT_STREQ(DataDriverManager::getProviderVesion(), "2.5");
    Connection* connection = DataDriverManager::createConnection("Test.V");
    ASSERT_NE(connection, nullptr);
    connection->Dispose();
    DataDriverManager::setProviderVesion("1234567");
    EXPECT_STREQ(DataDriverManager::getProviderVesion(), "1234567");
}

TEST_F(DataDriverManagerTest, CreateConnectionLoadsTheRegisteredLibrary)
{
    // Without a connection string the connection is only created. It is still closed, and the
    // caller holds its one reference.
    Connection* unopened = DataDriverManager::createConnection("Test.A");
    ASSERT_NE(unopened, nullptr);
    EXPECT_EQ(unopened->GetConnectionState(), ConnectionState_Closed);
    EXPECT_EQ(unopened->GetRefCount(), 1);
    unopened->Dispose();

    Connection* opened = DataDriverManager::createConnection("Test.A", m_data.c_str(), true);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetConnectionState(), ConnectionState_Open);
    EXPECT_STREQ(opened->GetConnectionString(), m_data.c_str());
    // The third argument of createConnection arrives as the update flag of the connection.
    EXPECT_TRUE(opened->GetAccessUpdate());
    opened->Dispose();

    // A relative library path is found beside the registry file.
    Connection* relative = DataDriverManager::createConnection("Test.Relative", m_data.c_str(), false);
    ASSERT_NE(relative, nullptr);
    relative->Dispose();

    // A connection that does not open is disposed and not handed out.
    EXPECT_EQ(DataDriverManager::createConnection("Test.A", (m_folder + "/none").c_str(), false), nullptr);
    // A missing name ends in null at the front as well as in the connection manager behind it.
    EXPECT_EQ(DataDriverManager::createConnection(nullptr), nullptr);
    EXPECT_EQ(FeatureAccessManager::GetConnectionManager()->CreateConnection(""), nullptr);
    EXPECT_EQ(FeatureAccessManager::GetConnectionManager()->CreateConnection(nullptr), nullptr);
}

TEST_F(DataDriverManagerTest, AFailedLoadIsRememberedUntilItsLibraryIsFreed)
{
    // This first attempt fails because the file is missing, and the failure is recorded under the
    // full name.
    EXPECT_EQ(DataDriverManager::createConnection("Test.Later"), nullptr);
    std::filesystem::create_directory(m_folder + "/later");
    std::filesystem::copy_file(VEL_TEST_PROVIDER_PATH, m_folder + "/later/libLater.so");
    // The library exists now, yet the recorded failure still answers.
    EXPECT_EQ(DataDriverManager::createConnection("Test.Later"), nullptr);

    // The connection manager takes the full name with its version, unlike createConnection.
    // Freeing drops the record, and the next request loads the library.
    FeatureAccessManager::GetConnectionManager()->FreeLibrary("Test.Later.1.0");
    Connection* connection = DataDriverManager::createConnection("Test.Later");
    ASSERT_NE(connection, nullptr);
    connection->Dispose();

    // A library without "CreateConnection", and a name that is neither
    // registered nor a library file.
    EXPECT_EQ(DataDriverManager::createConnection("Test.NoEntry"), nullptr);
    EXPECT_EQ(DataDriverManager::createConnection("Test.Unknown"), nullptr);
    // Freeing must be harmless for a name whose load failed, a name not asked for before, and
    // null.
    FeatureAccessManager::GetConnectionManager()->FreeLibrary("Test.Unknown.1.0");
    FeatureAccessManager::GetConnectionManager()->FreeLibrary("Test.Never.1.0");
    FeatureAccessManager::GetConnectionManager()->FreeLibrary(nullptr);
}

TEST_F(DataDriverManagerTest, SharedConnectionsAreCountedAndReleasedAfterTheLastRelease)
{
    // Starts as true, so that the false expected below must come from the call.
    bool shared = true;
    Connection* first = DataDriverManager::createConnectionShared("Test.A", m_data.c_str(), false, shared);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(shared);
    // The same provider, string and update flag give back the same object with one more reference.
    Connection* second = DataDriverManager::createConnectionShared("Test.A", m_data.c_str(), false, shared);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(shared);
    EXPECT_EQ(first->GetRefCount(), 2);

    // Another update flag, or another provider, is another connection.
    Connection* writer = DataDriverManager::createConnectionShared("Test.A", m_data.c_str(), true, shared);
    EXPECT_FALSE(shared);
    EXPECT_NE(writer, first);
    Connection* otherProvider = DataDriverManager::createConnectionShared("Test.B", m_data.c_str(), false, shared);
    EXPECT_FALSE(shared);
    EXPECT_NE(otherProvider, first);

    // releaseConnection and Release have the same effect on a shared connection, so the test mixes
    // them. Four requests were made above, and four releases follow.
    EXPECT_TRUE(DataDriverManager::releaseConnection(second));
    EXPECT_EQ(first->GetRefCount(), 1);
    // This was the last reference, so first and second are both dangling from here on.
    EXPECT_TRUE(first->Release());
    EXPECT_TRUE(writer->Release());
    EXPECT_TRUE(DataDriverManager::releaseConnection(otherProvider));

    // Released at a count of 0 and forgotten: the next request is new.
    Connection* again = DataDriverManager::createConnectionShared("Test.A", m_data.c_str(), false, shared);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(shared);
    EXPECT_EQ(again->GetRefCount(), 1);
    again->Release();

    // A connection that fails to open gives null and is not reported as shared.
    EXPECT_EQ(DataDriverManager::createConnectionShared("Test.A", (m_folder + "/none").c_str(), false, shared),
        nullptr);
    EXPECT_FALSE(shared);
}

TEST_F(DataDriverManagerTest, ReleaseFindsASharedConnectionWhoseStringChanged)
{
    bool shared = false;
    Connection* connection = DataDriverManager::createConnectionShared("Test.A", m_data.c_str(), false, shared);
    ASSERT_NE(connection, nullptr);
    // The connection was stored under its old string. Release has to find it all the same, or the
    // table would keep a pointer to a deleted object.
    connection->SetConnectionString((m_folder + "/elsewhere").c_str());
    connection->Release();

    // The table no longer holds the disposed connection.
    Connection* fresh = DataDriverManager::createConnectionShared("Test.A", m_data.c_str(), false, shared);
    ASSERT_NE(fresh, nullptr);
    // A new object may get the address of the deleted one, so the flag and the count are checked
    // and not the pointer.
    EXPECT_FALSE(shared);
    EXPECT_EQ(fresh->GetRefCount(), 1);
    fresh->Release();
}

TEST_F(DataDriverManagerTest, ASharedConnectionThatCannotReopenIsNotHandedOut)
{
    bool shared = false;
    Connection* connection = DataDriverManager::createConnectionShared("Test.A", m_data.c_str(), false, shared);
    ASSERT_NE(connection, nullptr);
    // Closed but not released, so the connection stays in the table. With its folder gone, the
    // next request cannot open it again.
    connection->Close();
    std::filesystem::remove_all(m_data);

    EXPECT_EQ(DataDriverManager::createConnectionShared("Test.A", m_data.c_str(), false, shared), nullptr);
    EXPECT_FALSE(shared);
    // The failed request must not leave a reference behind. The first holder keeps its own, and
    // the entry survives.
    EXPECT_EQ(connection->GetRefCount(), 1);

    // Once the source is back, the same connection is reopened and shared.
    std::filesystem::create_directory(m_data);
    // The original pointer comes back open and now has two references, hence the two releases at
    // the end.
    EXPECT_EQ(DataDriverManager::createConnectionShared("Test.A", m_data.c_str(), false, shared), connection);
    EXPECT_TRUE(shared);
    EXPECT_EQ(connection->GetConnectionState(), ConnectionState_Open);
    connection->Release();
    connection->Release();
}

TEST_F(DataDriverManagerTest, ASharedDatabaseConnectionIsReopenedWhenItsPingFails)
{
    bool shared = false;
    Connection* connection = DataDriverManager::createConnectionShared("Test.DB", m_data.c_str(), false, shared);
    ASSERT_NE(connection, nullptr);
    // The cast below is valid only for a database connection, so this has to stop the test if it
    // fails.
    ASSERT_TRUE(connection->IsDB());
    DBConnection* database = static_cast<DBConnection*>(connection);
    // The test provider reports the number of Open calls as its timeout.
    EXPECT_EQ(database->GetConnectionTimeout(), 1);

    EXPECT_EQ(DataDriverManager::createConnectionShared("Test.DB", m_data.c_str(), false, shared), connection);
    // The ping succeeded, so the connection was handed out without another Open.
    EXPECT_EQ(database->GetConnectionTimeout(), 1);

    // The presence of this file makes the test provider's ping fail, although the connection still
    // counts as open.
    writeText(m_data + "/ping-fails", "");
    EXPECT_EQ(DataDriverManager::createConnectionShared("Test.DB", m_data.c_str(), false, shared), connection);
    EXPECT_TRUE(shared);
    // One more Open on the same object, so earlier holders keep a valid pointer.
    EXPECT_EQ(database->GetConnectionTimeout(), 2);
    // Three requests were made, and reopening did not reset the count.
    EXPECT_EQ(connection->GetRefCount(), 3);
    for (int i = 0; i < 3; ++i)
        connection->Release();
}

TEST_F(DataDriverManagerTest, StoresThroughTheFront)
{
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("roads");
    // The schema stays with the caller, who destroys it after the call. The provider writes what
    // it received into the layer file, which is then compared.
    EXPECT_TRUE(DataDriverManager::createDataStore("Test.A", m_data.c_str(), "roads", schema, "EPSG:4326",
        SpatialReferenceType_EPSG));
    FeatureSchema::DestroyFeatureSchema(schema);
    EXPECT_EQ(readText(m_data + "/roads.layer"), "schema=roads\nspatialRef=EPSG:4326\ntype=5\n");

    Connection* connection = DataDriverManager::createConnection("Test.A", m_data.c_str(), false);
    ASSERT_NE(connection, nullptr);
    DataStore* store = DataDriverManager::createDataStore(connection, "roads");
    ASSERT_NE(store, nullptr);

    // One store seen through both of its interfaces.
    SpatialDataStore* spatial = store;
    // The conversions to the two base classes may give different addresses, so each call is made
    // through both to show that they reach one object.
    GeneralDataStore* table = store;
    EXPECT_EQ(spatial->GetConnection(), connection);
    EXPECT_EQ(table->GetConnection(), connection);
    EXPECT_STREQ(spatial->GetLayerName(), "roads");
    EXPECT_STREQ(table->GetLayerName(), "roads");
    EXPECT_EQ(spatial->GetDataStoreClassType(), DataStoreClassType_Feature);
    EXPECT_EQ(table->GetDataStoreClassType(), DataStoreClassType_Feature);

    // A new layer with the type, schema and spatial reference of the store.
    EXPECT_TRUE(DataDriverManager::createDataStore(store, m_data.c_str(), "roads copy"));
    EXPECT_EQ(readText(m_data + "/roads copy.layer"), "schema=roads\nspatialRef=EPSG:4326\ntype=5\n");
    // The cast picks the overload, as a bare nullptr would fit both pointer types.
    EXPECT_FALSE(DataDriverManager::createDataStore(static_cast<DataStore*>(nullptr), m_data.c_str(), "x"));
    // Disposing a store leaves its connection usable, as the calls below rely on.
    store->Dispose();

    SpatialDataStore* spatialStore = DataDriverManager::createSpatialDataStore(connection, "roads copy");
    ASSERT_NE(spatialStore, nullptr);
    EXPECT_STREQ(spatialStore->GetLayerName(), "roads copy");
    spatialStore->Dispose();

    // A layer that does not exist gives null through either function, and the connection remains
    // usable.
    EXPECT_EQ(DataDriverManager::createDataStore(connection, "missing"), nullptr);
    EXPECT_EQ(DataDriverManager::createSpatialDataStore(connection, "missing"), nullptr);
    EXPECT_EQ(DataDriverManager::createDataStore(static_cast<Connection*>(nullptr), "roads"), nullptr);

    // A closed connection is opened again first; one that cannot be opened
    // gives no store.
    connection->Close();
    // The caller does not call Open here: createDataStore does it for the closed connection.
    store = DataDriverManager::createDataStore(connection, "roads");
    ASSERT_NE(store, nullptr);
    store->Dispose();
    connection->Close();
    // Renaming the folder takes away the connection string's target, so this time the reopening
    // fails.
    std::filesystem::rename(m_data, m_folder + "/moved");
    EXPECT_EQ(DataDriverManager::createDataStore(connection, "roads"), nullptr);
    // Even after a failed reopening the caller still owns the connection and has to dispose it.
    connection->Dispose();
}

TEST_F(DataDriverManagerTest, CreateDataStoreByType)
{
    // One schema serves all three calls, since none of them takes it over.
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("rivers");
    // DatastoreType_SHP asks for "StoreCore.SHP.1.0", here the test provider.
    EXPECT_TRUE(DataDriverManager::createDataStore(DatastoreType_SHP, m_data.c_str(), "rivers", schema, "",
        SpatialReferenceType_Wkt));
    EXPECT_EQ(readText(m_data + "/rivers.layer"), "schema=rivers\nspatialRef=\ntype=1\n");
    // The registry has no entry for the Sqlite provider, so the call fails before any layer is
    // written.
    EXPECT_FALSE(DataDriverManager::createDataStore(DatastoreType_Sqlite, m_data.c_str(), "rivers", schema, "",
        SpatialReferenceType_Wkt));
    // The provider is registered here, so it is the null schema that makes the call fail.
    EXPECT_FALSE(DataDriverManager::createDataStore("Test.A", m_data.c_str(), "rivers", nullptr, "",
        SpatialReferenceType_Wkt));
    FeatureSchema::DestroyFeatureSchema(schema);
}

} // namespace
