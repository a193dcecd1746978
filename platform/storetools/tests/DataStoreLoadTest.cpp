/*
 * Opens layers that the support fixture has just created in its folder, by path, by XML
 * description and through the import calls, and checks the store that comes back. The load tests
 * go through one fixture helper that records each opened store in m_stores, while the import tests
 * release their stores themselves. Failing inputs must give null. The import tests also clear
 * LastError before each failing call, so a reason found afterwards belongs to that call.
 */
#include "StoreToolsTestSupport.h"

#include <StoreTools/DataStoreStream.h>

#include <StoreCore/LastError.h>
#include <StoreCore/SpatialDataStore.h>

#include <algorithm>

namespace VelStoreToolsTests {

using StoreTools::DataStoreStream;

class DataStoreLoadTest : public StoreToolsTest {
protected:
    // Both forms go through one library call: a null xml makes path name the layer itself,
    // otherwise path is the folder of the description. The cast turns a null result into null
    // again, and only a store that opened is recorded. The type argument stays DatastoreType_SHP
    // even for the SQLite files below, so the tests also show that it does not stop a database
    // layer from opening.
    DataStore* load(const char* xml, const std::string& path, bool update = false, bool shared = false)
    {
        DataStore* store = dynamic_cast<DataStore*>(DataStoreStream::loadDataStoreFromXML(
            xml, path.c_str(), update, shared, DatastoreType_SHP, Encoding_ASCII));
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }
};

TEST_F(DataStoreLoadTest, OpensDatabaseLayersByPathOrDescription)
{
    DataStore* made = create(DatastoreType_Sqlite, "base.SQLite", "roads");
    ASSERT_NE(made, nullptr);
    fill(made, {1, 2}, {"a", "b"});

    // The semicolon separates the database file from the layer in it, so "base.SQLite;roads" opens
    // the layer roads.
    DataStore* byPath = load(nullptr, m_folder + "/base.SQLite;roads", true, true);
    ASSERT_NE(byPath, nullptr);
    EXPECT_EQ(byPath->GetFeatureCount(true), 2);
    EXPECT_STREQ(byPath->GetLayerName(), "roads");
    EXPECT_TRUE(byPath->GetConnection()->GetAccessUpdate());

    // The connection string is relative and is found through the folder passed as path. With
    // update left at its default of false the connection must be read-only.
    DataStore* described = load("<DataSource><ConnectionString>base.SQLite</ConnectionString>"
                                "<LayerName>roads</LayerName></DataSource>",
        m_folder);
    ASSERT_NE(described, nullptr);
    EXPECT_FALSE(described->GetConnection()->GetAccessUpdate());

    // A layer after it: same schema, in the same database.
    DataStore* copy = StoreTools::DataStoreSetup::createConnectionAndDataStore(
        made, (m_folder + "/base.SQLite").c_str(), "copy", DatastoreType_Sqlite, true, false, nullptr);
    ASSERT_NE(copy, nullptr);
    // This store did not come from the load helper, so it has to be recorded by hand.
    m_stores.push_back(copy);
    EXPECT_EQ(copy->GetFeatureSchema()->GetFieldCount(), made->GetFeatureSchema()->GetFieldCount());

    // Three ways to fail: well-formed XML without a connection string, a tag that is never closed,
    // and text that is no XML.
    for (const char* xml : {"<DataSource><LayerName>roads</LayerName></DataSource>", "<DataSource", "plain text"})
        EXPECT_EQ(load(xml, m_folder), nullptr) << xml;
    // Here the database exists but the layer does not; the next path names no layer and spells the
    // extension in another case.
    EXPECT_EQ(load(nullptr, m_folder + "/base.SQLite;none"), nullptr);
    EXPECT_EQ(load(nullptr, m_folder + "/base.sqlite"), nullptr);
    EXPECT_EQ(load(nullptr, ""), nullptr);
}

TEST_F(DataStoreLoadTest, OpensShapefilesUnderTheirFileTitle)
{
    if (!haveShapefiles())
        GTEST_SKIP() << "the shapefile provider is not built";
    ASSERT_NE(create(DatastoreType_SHP, "pts.shp", "pts"), nullptr);
    DataStore* store = load(nullptr, m_folder + "/pts.shp");
    ASSERT_NE(store, nullptr);
    EXPECT_STREQ(store->GetLayerName(), "pts");
    EXPECT_EQ(load(nullptr, m_folder + "/none.shp"), nullptr);
}

// The path form of the spatial store opening: the layer named, or the one the
// file title names; null with a reason for an empty path, a type no provider
// serves and a file that does not open.
TEST_F(DataStoreLoadTest, ImportsSpatialStoresByPath)
{
    if (!haveShapefiles())
        GTEST_SKIP() << "the shapefile provider is not built";
    ASSERT_NE(create(DatastoreType_SHP, "pts.shp", "pts"), nullptr);
    const std::string file = m_folder + "/pts.shp";
    SpatialDataStore* store = StoreTools::DataStoreImport::importSpatialDataStore(
        file.c_str(), nullptr, DatastoreType_SHP, Encoding_ASCII, false);
    ASSERT_NE(store, nullptr);
    EXPECT_STREQ(store->GetLayerName(), "pts");
    EXPECT_FALSE(store->GetConnection()->GetAccessUpdate());
    // The release takes the pointer by reference and sets it to null, which the next line checks.
    StoreTools::DataStoreImport::releaseSpatialDataStoreAndConnection(store, true);
    EXPECT_EQ(store, nullptr);

    struct Case {
        const char* name;
        std::string path;
        DatastoreType type;
    };
    // The second case reuses the file that opened above, so its type alone makes it fail.
    for (const Case& c : {Case{"empty path", "", DatastoreType_SHP},
             Case{"no provider for the type", file, DatastoreType_Oracle},
             Case{"no such file", m_folder + "/none.shp", DatastoreType_SHP}}) {
        SCOPED_TRACE(c.name);
        LastError::clear();
        EXPECT_EQ(StoreTools::DataStoreImport::importSpatialDataStore(
                      c.path.c_str(), nullptr, c.type, Encoding_ASCII, false),
            nullptr);
        EXPECT_TRUE(LastError::has());
    }
}

// The path form of the feature layer opening, beside the connection form it
// uses: the layer the file title names, writable only with update, a layer
// of the name given, and null with a reason where nothing opens (nothing
// left open then).
TEST_F(DataStoreLoadTest, ImportsFeatureLayersByPath)
{
    if (!haveShapefiles())
        GTEST_SKIP() << "the shapefile provider is not built";
    DataStore* made = create(DatastoreType_SHP, "Sheet.shp", "Sheet");
    ASSERT_NE(made, nullptr);
    fill(made, {1, 2, 3}, {"a", "b", "c"});
    // Written out before the layer is opened again by path.
    const auto written = std::find(m_stores.begin(), m_stores.end(), made);
    ASSERT_NE(written, m_stores.end());
    // The vector's own element is passed, so the release clears that entry and not the local made,
    // which must not be used from here on. The cleared entry is then erased.
    EXPECT_TRUE(StoreTools::DataStoreImport::releaseDataStoreAndConnection(*written, true));
    m_stores.erase(written);

    const std::string file = m_folder + "/Sheet.shp";
    // The read-only pass gives no layer name and relies on the file title; the update pass names
    // the layer. Each pass releases its store before the next one opens the same file.
    for (bool update : {false, true}) {
        DataStore* store = StoreTools::DataStoreImport::importDataStore(
            file.c_str(), update ? "Sheet" : nullptr, DatastoreType_SHP, Encoding_ASCII, update);
        ASSERT_NE(store, nullptr);
        EXPECT_STREQ(store->GetLayerName(), "Sheet");
        EXPECT_EQ(store->GetFeatureCount(true), 3);
        EXPECT_EQ(store->GetConnection()->GetAccessUpdate(), update);
        EXPECT_TRUE(StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true));
    }

    struct Case {
        const char* name;
        std::string path;
        const char* layer;
        DatastoreType type;
    };
    for (const Case& c : {Case{"empty path", "", nullptr, DatastoreType_SHP},
             Case{"null path", "", nullptr, DatastoreType_SHP},
             Case{"no provider for the type", file, nullptr, DatastoreType_Oracle},
             Case{"no such file", m_folder + "/none.shp", nullptr, DatastoreType_SHP},
             Case{"no such folder", m_folder + "/none/Sheet.shp", nullptr, DatastoreType_SHP}}) {
        SCOPED_TRACE(c.name);
        LastError::clear();
        // A std::string cannot hold null, so this case is recognised by its label. If the label
        // changes here or in the table alone, the case silently becomes a second empty path.
        const bool nullPath = std::string(c.name) == "null path";
        EXPECT_EQ(StoreTools::DataStoreImport::importDataStore(
                      nullPath ? nullptr : c.path.c_str(), c.layer, c.type, Encoding_ASCII, false),
            nullptr);
        EXPECT_TRUE(LastError::has());
    }
}

} // namespace VelStoreToolsTests
