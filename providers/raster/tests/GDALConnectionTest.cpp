// The raster connection: opening, the type read from the connection string,
// cloning, and the static creators.

#include "RasterTestSupport.h"

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/ImageSchema.h>
#include <StoreCore/LastError.h>

#include <cpl_error.h>

namespace RasterStoreTests {
namespace {

// Counts the datasets GDAL holds open in the whole process, so tests compare it with a count taken
// earlier and not with a fixed number. The list itself belongs to GDAL and is not freed.
int openDatasetCount()
{
    GDALDatasetH* datasets = nullptr;
    int count = 0;
    GDALGetOpenDatasets(&datasets, &count);
    return count;
}

using GDALConnectionTest = RasterTest;

// The marks stand in the middle of a real path and partly in upper case, so they must be found
// anywhere in the string and whatever their case. Both "georaster::" and "geor::" lead to the OCI
// type; a path without a mark is a plain file.
TEST_F(GDALConnectionTest, TypeComesFromTheLowerCasedConnectionString)
{
    // Folder names carry the marks, so that GDAL opens a real file each time.
    const struct {
        const char* folder;
        DatastoreType type;
    } cases[] = {
        {"plain", DatastoreType_File_GDAL},
        {"SDE:upper", DatastoreType_SDE_GDAL},
        {"at_georaster::x", DatastoreType_OCI_GDAL},
        {"at_Geor::x", DatastoreType_OCI_GDAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string file = copyDem("jacksboro.tif", std::string(c.folder) + "/dem.tif");
        SKIP_WITHOUT(file);
        ConnectionPtr connection = open(file);
        EXPECT_EQ(connection->GetConnectionState(), ConnectionState_Open);
        EXPECT_EQ(connection->GetDatastoreType(), c.type);
    }
    // A path written with "\" opens as the same file.
    std::string backslashed = path("plain\\dem.tif");
    // Uses the file the first case above put into "plain". The separators are converted for
    // opening, but the connection string must be handed back as it was given.
    ConnectionPtr connection = open(backslashed);
    EXPECT_EQ(connection->GetConnectionState(), ConnectionState_Open);
    EXPECT_STREQ(connection->GetConnectionString(), backslashed.c_str());
}

TEST_F(GDALConnectionTest, EmptyAndMissingSourcesDoNotOpen)
{
    // Taken before the first open, so that the comparison at the end covers the three connections
    // of this test while they are still alive.
    const int before = openDatasetCount();
    // Clears GDAL's last error, so that finding none after the open shows that no failure was
    // raised for the empty string.
    CPLErrorReset();
    ConnectionPtr empty = open("");
    EXPECT_EQ(empty->GetConnectionState(), ConnectionState_Closed);
    EXPECT_EQ(CPLGetLastErrorType(), CE_None) << "GDAL was called for an empty connection string";

    LastError::clear();
    ConnectionPtr missing = open(path("missing.tif"));
    // The states tell two cases apart: Closed means there was nothing to open, Busy means an open
    // was tried and failed. The type stays Unknown after a failure.
    EXPECT_EQ(missing->GetConnectionState(), ConnectionState_Busy);
    EXPECT_EQ(missing->GetDatastoreType(), DatastoreType_Unknown);
    EXPECT_NE(LastError::text().find("missing.tif"), std::string::npos) << LastError::text();
    // A store can be made from a connection that failed, but binding to it is refused and its size
    // reads as 0.
    StorePtr store(missing->CreateDataCommandStore());
    EXPECT_FALSE(store->SetConnectionRef(missing.get()));
    EXPECT_EQ(store->GetRasterXSize(), 0);

    // A GeoTIFF cut short after its header fails the same way and holds nothing.
    const std::string file = copyDem("jacksboro.tif", "cut.tif");
    SKIP_WITHOUT(file);
    // Keeps the first 64 bytes, so the file exists and starts like a TIFF but cannot be opened as
    // a raster.
    std::filesystem::resize_file(file, 64);
    ConnectionPtr cut = open(file);
    EXPECT_EQ(cut->GetConnectionState(), ConnectionState_Busy);
    EXPECT_EQ(openDatasetCount(), before);
}

// Opening a second file through the same connection must release the first. The count therefore
// rises by one and not by two, and the width of 600 shows that the second file is the one held.
TEST_F(GDALConnectionTest, ReopeningClosesTheDatasetHeldBefore)
{
    const std::string first = copyDem("jacksboro.tif");
    const std::string second = copyDem("srtm1.tif");
    SKIP_WITHOUT(first);
    const int before = openDatasetCount();
    ConnectionPtr connection = open(first);
    connection->SetConnectionString(second.c_str());
    ASSERT_EQ(connection->Open(), ConnectionState_Open);
    EXPECT_EQ(openDatasetCount(), before + 1);
    StorePtr store = bind(connection.get());
    EXPECT_EQ(store->GetRasterXSize(), 600);
    // The store goes first so that it does not outlive the dataset that Close releases.
    store.reset();
    connection->Close();
    EXPECT_EQ(connection->GetConnectionState(), ConnectionState_Closed);
    EXPECT_EQ(openDatasetCount(), before);
}

// The copy takes the connection string, the encoding and the update flag. It starts closed, with
// an unknown type and no dataset, until it is opened itself.
TEST_F(GDALConnectionTest, CloneTakesTheSettingsButNeitherTypeNorDataset)
{
    const std::string file = copyDem("jacksboro.tif");
    SKIP_WITHOUT(file);
    ConnectionPtr connection = open(file, true);
    connection->SetEncoding(Encoding_ASCII);
    ConnectionPtr clone(static_cast<GDALConnection*>(connection->Clone()));
    EXPECT_STREQ(clone->GetConnectionString(), file.c_str());
    EXPECT_EQ(clone->GetEncoding(), Encoding_ASCII);
    EXPECT_TRUE(clone->GetAccessUpdate());
    EXPECT_EQ(clone->GetDatastoreType(), DatastoreType_Unknown);
    EXPECT_EQ(clone->GetConnectionState(), ConnectionState_Closed);
    // A store bound to the unopened clone sees no bands, so the clone does not share the dataset
    // that the original still has open.
    EXPECT_EQ(bind(clone.get())->GetRasterCount(), 0);
    EXPECT_EQ(clone->Open(), ConnectionState_Open);
    EXPECT_EQ(bind(clone.get())->GetAccess(), Access_Update);

    // Copying, deleting and renaming are refused by this provider. The checks on the file system
    // make sure that a refusal has not touched the file either.
    EXPECT_FALSE(connection->CopyDataStore(file.c_str(), path("copy.tif").c_str()));
    EXPECT_FALSE(connection->DeleteDataStore(file.c_str()));
    EXPECT_FALSE(connection->RenameDataStore(file.c_str(), path("renamed.tif").c_str()));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(path("copy.tif")));
    EXPECT_EQ(connection->CreateGeneralDataStore(), nullptr);
    EXPECT_EQ(connection->GetFeatureClassSchema(), nullptr);
    EXPECT_FALSE(connection->IsDB());
}

// A connection made by a static creator has a dataset from the start, yet its state is Closed
// because Open was never called. Stores must bind to it all the same.
TEST_F(GDALConnectionTest, StaticCreatorsHoldADatasetWhileClosed)
{
    ConnectionPtr memory(GDALConnection::CreateConnection("MEM", "", 30, 20, 2, DataType_Int16));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetConnectionState(), ConnectionState_Closed);
    StorePtr store = bind(memory.get());
    EXPECT_EQ(store->GetRasterXSize(), 30);
    EXPECT_EQ(store->GetRasterYSize(), 20);
    EXPECT_EQ(store->GetRasterCount(), 2);
    BandPtr band(store->GetRasterBand(2));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->GetRasterDataType(), DataType_Int16);
    band.reset();
    store.reset();

    // An unknown driver gives no connection at all, whereas a creation that fails in a known
    // driver gives a connection whose store reports size 0.
    EXPECT_EQ(GDALConnection::CreateConnection("NoSuchDriver", "", 4, 4, 1, DataType_Byte), nullptr);
    // A type outside the table makes the creation fail: a connection without a dataset.
    ConnectionPtr failed(GDALConnection::CreateConnection("MEM", "", 4, 4, 1, DataType_Int64));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(bind(failed.get())->GetRasterXSize(), 0);

    const std::string file = copyDem("jacksboro.tif");
    SKIP_WITHOUT(file);
    ConnectionPtr source = open(file);
    const std::string wkt = bind(source.get())->GetSpatialRef();
    // A null source, a null reference and a source without a dataset each give null and not an
    // empty connection.
    EXPECT_EQ(GDALConnection::CreateConnectionWarpedVRT(nullptr, wkt.c_str(), wkt.c_str()), nullptr);
    EXPECT_EQ(GDALConnection::CreateConnectionWarpedVRT(source.get(), nullptr, wkt.c_str()), nullptr);
    EXPECT_EQ(GDALConnection::CreateConnectionWarpedVRT(failed.get(), wkt.c_str(), wkt.c_str()), nullptr);
    // With the same reference on both sides the warped view keeps the 403 columns of the source.
    ConnectionPtr warped(GDALConnection::CreateConnectionWarpedVRT(source.get(), wkt.c_str(), wkt.c_str()));
    ASSERT_NE(warped, nullptr);
    EXPECT_EQ(bind(warped.get())->GetRasterXSize(), 403);
}

// The driver follows from the extension, and the comparison is case-sensitive: ".tif" gives
// GeoTIFF, while ".TIF" falls to HFA like other extensions. The results are read back through GDAL
// itself, so an error shared by the provider's writing and reading cannot hide.
TEST_F(GDALConnectionTest, CreateDataStoreWritesTheImageSchemasRaster)
{
    const struct {
        const char* name;
        const char* driver;
    } cases[] = {{"made.tif", "GTiff"}, {"made.img", "HFA"}, {"made.TIF", "HFA"}};
    ConnectionPtr connection(GDALConnection::CreateConnection());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema("raster"));
        schema->SetImageSchema(ImageSchema::CreateImageSchema(2, DataType_UInt16, 40, 30), true);
        ASSERT_TRUE(connection->CreateDataStore(path(c.name).c_str(), "", schema.get(), "", SpatialReferenceType_Wkt));
        DatasetPtr written = openWithGdal(path(c.name));
        ASSERT_NE(written, nullptr);
        EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(written.get())), c.driver);
        EXPECT_EQ(GDALGetRasterXSize(written.get()), 40);
        EXPECT_EQ(GDALGetRasterYSize(written.get()), 30);
        EXPECT_EQ(GDALGetRasterCount(written.get()), 2);
        EXPECT_EQ(GDALGetRasterDataType(GDALGetRasterBand(written.get(), 1)), GDT_UInt16);
    }
    std::unique_ptr<FeatureSchema> plain(FeatureSchema::CreateFeatureSchema("plain"));
    // A schema without an image schema gives no raster to create, and a null path is refused as
    // well; neither may leave a file.
    EXPECT_FALSE(connection->CreateDataStore(path("no.tif").c_str(), "", plain.get(), "", SpatialReferenceType_Wkt));
    EXPECT_FALSE(connection->CreateDataStore(nullptr, "", plain.get(), "", SpatialReferenceType_Wkt));
    EXPECT_FALSE(std::filesystem::exists(path("no.tif")));
    // Nothing but the written files is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 3);
}

} // namespace
} // namespace RasterStoreTests
