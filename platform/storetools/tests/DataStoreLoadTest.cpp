#include "StoreToolsTestSupport.h"

#include <StoreTools/DataStoreStream.h>

namespace VelStoreToolsTests {

using StoreTools::DataStoreStream;

class DataStoreLoadTest : public StoreToolsTest {
protected:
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

    DataStore* byPath = load(nullptr, m_folder + "/base.SQLite;roads", true, true);
    ASSERT_NE(byPath, nullptr);
    EXPECT_EQ(byPath->GetFeatureCount(true), 2);
    EXPECT_STREQ(byPath->GetLayerName(), "roads");
    EXPECT_TRUE(byPath->GetConnection()->GetAccessUpdate());

    DataStore* described = load("<DataSource><ConnectionString>base.SQLite</ConnectionString>"
                                "<LayerName>roads</LayerName></DataSource>",
        m_folder);
    ASSERT_NE(described, nullptr);
    EXPECT_FALSE(described->GetConnection()->GetAccessUpdate());

    // A layer after it: same schema, in the same database.
    DataStore* copy = StoreTools::DataStoreSetup::createConnectionAndDataStore(
        made, (m_folder + "/base.SQLite").c_str(), "copy", DatastoreType_Sqlite, true, false, nullptr);
    ASSERT_NE(copy, nullptr);
    m_stores.push_back(copy);
    EXPECT_EQ(copy->GetFeatureSchema()->GetFieldCount(), made->GetFeatureSchema()->GetFieldCount());

    for (const char* xml : {"<DataSource><LayerName>roads</LayerName></DataSource>", "<DataSource", "plain text"})
        EXPECT_EQ(load(xml, m_folder), nullptr) << xml;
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

} // namespace VelStoreToolsTests
