// The memory provider as the connection manager loads it, and its classes.

#include <ScratchStore/MemoryConnection.h>
#include <ScratchStore/MemoryDataStore.h>

#include <StoreCore/DataDriverManager.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureAccessManager.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/RegistryUtility.h>
#include <StoreCore/Variant.h>

#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace Vel;
using namespace Vel::StoreCore;

// Writes the registry that names the memory provider's library, loads the provider through
// DataDriverManager and takes a point layer from creation to query. A second test builds the
// provider's classes directly, without the registry. Both use this schema of an id, a name and a
// point geometry, which the caller owns and which must outlive the features made from it.
FeatureSchema* pointSchema()
{
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("scratch");
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    // The tests address NAME by its index 1, in AddAttribute and in Attributemap, so the order of
    // the fields matters.
    schema->AddField(1, Field::CreateField("NAME", "", DataType_String, 20, 0, ""), true);
    schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(Geometries::GeometryType_Point);
    return schema;
}

// Gives each test its own folder and registry, and points the process-wide registry name at it for
// the length of the test.
class MemoryProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "scratch-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the registry name is set.
        std::ofstream(m_folder + "/dataproviders.xml")
            << "<FeatureProviderRegistry>\n\t<FeatureProvider>\n\t\t<Name>StoreCore.Memory.1.0</Name>\n"
               "\t\t<LibraryPath>" VEL_SCRATCHSTORE_PATH "</LibraryPath>\n\t</FeatureProvider>\n"
               "</FeatureProviderRegistry>\n";
        FeatureAccessManager::Reset();
        RegistryUtility::SetFileName((m_folder + "/dataproviders.xml").c_str());
    }
    void TearDown() override
    {
        // The registry name is cleared before the folder goes, so it does not keep pointing at a
        // deleted file.
        FeatureAccessManager::Reset();
        RegistryUtility::SetFileName(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    std::string m_folder;
};

TEST_F(MemoryProviderTest, LayerWrittenThroughTheLoadedProviderReadsBack)
{
    const std::string file = m_folder + "/file.sqlite";
    // The registry says "StoreCore.Memory.1.0", while the lookup leaves the version out. The file
    // path is passed on purpose: the connection must replace it with ":memory:".
    Connection* connection = DataDriverManager::createConnection("StoreCore.Memory", file.c_str(), true);
    ASSERT_NE(connection, nullptr);
    EXPECT_STREQ(connection->GetConnectionString(), ":memory:");
    EXPECT_TRUE(connection->IsDB());

    std::unique_ptr<FeatureSchema> schema(pointSchema());
    ASSERT_TRUE(connection->CreateDataStore(nullptr, "roads", schema.get(), "", SpatialReferenceType_Uknown));
    DataStore* store = DataDriverManager::createDataStore(connection, "roads");
    ASSERT_NE(store, nullptr);
    // Stores ids 0, 5 and 10 at points (0,0), (1,1) and (2,2). Only id 5 is named "two", which the
    // read and the query below depend on.
    for (int i = 0; i < 3; ++i) {
        Feature feature(i * 5, "", schema.get());
        feature.AddAttribute(1, Variant(i == 1 ? "two" : "other"));
        feature.SetGeometry(Geometries::GeometryFactory::createPoint(i, i), true);
        EXPECT_EQ(store->InsertFeature(&feature), i * 5);
    }
    store->ResetReading();
    EXPECT_EQ(store->GetFeatureCount(true), 3);
    Feature* read = store->GetFeature(5);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->Attributemap().at(1).toString(), "two");
    ASSERT_NE(read->GetGeometry(), nullptr);
    EXPECT_EQ(read->GetGeometry()->getEnvelope().getMinX(), 1.0);
    Feature::DestroyFeature(read);
    // With a null geometry only the attribute condition selects, leaving ids 0 and 10. The
    // comparison also checks their order.
    StoreCoreVectorT<int> found = store->CriteriaQuery("NAME = 'other'", nullptr, SpatialOperations_Intersects);
    EXPECT_EQ(std::vector<int>(found.begin(), found.end()), (std::vector<int>{0, 10}));

    store->Dispose();
    connection->Dispose();
    // The path given at the start must not have produced a file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(MemoryConnectionTest, StaysInMemoryAndMakesScratchLayers)
{
    MemoryConnection* connection = new MemoryConnection();
    connection->SetConnectionString("/tmp/some.sqlite");
    EXPECT_STREQ(connection->GetConnectionString(), ":memory:");
    connection->SetEncoding(Encoding_ASCII);
    connection->SetAccessUpdate(true);
    // Deleting the clone through the base pointer matches Dispose, which is just "delete this"
    // here.
    std::unique_ptr<Connection> clone(connection->Clone());
    EXPECT_STREQ(clone->GetConnectionString(), ":memory:");
    EXPECT_EQ(clone->GetEncoding(), Encoding_ASCII);
    EXPECT_EQ(clone->GetConnectionState(), ConnectionState_Closed);
    ASSERT_EQ(connection->Open(), ConnectionState_Open);

    std::unique_ptr<FeatureSchema> schema(pointSchema());
    // The connection has to be open by now, because this constructor creates the layer at once and
    // then binds to it.
    MemoryDataStore* layer = new MemoryDataStore(connection, "pts", schema.get(), "", SpatialReferenceType_Uknown);
    EXPECT_EQ(layer->GetConnection(), connection);
    // The id -1 is not kept: the first row of the new layer comes back as 1.
    Feature feature(-1, "", schema.get());
    feature.SetGeometry(Geometries::GeometryFactory::createPoint(3, 4), true);
    EXPECT_EQ(layer->InsertFeature(&feature), 1);
    EXPECT_FALSE(layer->BackupToDatabase("/tmp/backup.sqlite"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/backup.sqlite"));

    MemoryDataStore* table = new MemoryDataStore(connection, "tbl", schema.get());
    // This constructor binds through the table view, so the name is read through that base class.
    EXPECT_STREQ(static_cast<DbStore::SQLiteGeneralDataStore*>(table)->GetLayerName(), "tbl");
    EXPECT_EQ(table->GetFeatureCount(true), 0);
    SpatialDataStore* made = connection->CreateDataStore();
    EXPECT_NE(dynamic_cast<MemoryDataStore*>(made), nullptr);
    made->Dispose();

    // A store without a connection is made, unbound.
    MemoryDataStore unbound(nullptr, "none", schema.get(), "", SpatialReferenceType_Uknown);
    // A null connection makes the constructor skip creating the layer, so no file called "Mem"
    // appears in the working directory.
    EXPECT_EQ(unbound.GetConnection(), nullptr);
    EXPECT_FALSE(std::filesystem::exists("Mem"));

    // Both stores refer to the connection, so they are disposed of before it.
    layer->Dispose();
    table->Dispose();
    connection->Dispose();
}

} // namespace
