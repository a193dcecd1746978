// The raster provider as the connection manager loads it from the generated
// "dataproviders.xml".

#include "RasterTestSupport.h"

#include <StoreCore/DataDriverManager.h>
#include <StoreCore/FeatureAccessManager.h>

#include <cstdlib>

namespace RasterStoreTests {
namespace {

using RasterRegistryTest = RasterTest;

// Looks up the provider registered for GDAL files, creates a connection from its name and checks
// that it is a closed GDALConnection. Where VEL_GDAL_TRANSLATE is defined, it also reads a pixel
// window through a store and compares it with the same window cut out by that command.
TEST_F(RasterRegistryTest, TheRegistryLoadsTheProvider)
{
    char* name = DataDriverManager::getProvider(DatastoreType_File_GDAL);
    EXPECT_STREQ(name, "StoreCore.GDAL");
    DataDriverManager::freeString(name);

    Connection* loaded = DataDriverManager::createConnection("StoreCore.GDAL");
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(dynamic_cast<GDALConnection*>(loaded), nullptr);
    EXPECT_EQ(loaded->GetConnectionState(), ConnectionState_Closed);
    loaded->Dispose();

#ifdef VEL_GDAL_TRANSLATE
    const std::string file = copyDem("srtm1.tif");
    SKIP_WITHOUT(file);
    Connection* connection = DataDriverManager::createConnection("StoreCore.GDAL", file.c_str(), false);
    ASSERT_NE(connection, nullptr);
    SpatialDataStore* spatial = DataDriverManager::createSpatialDataStore(connection, "srtm1");
    ASSERT_NE(spatial, nullptr);
    auto* store = dynamic_cast<ImageDataCommandStore*>(spatial);
    ASSERT_NE(store, nullptr);
    std::vector<int16_t> window(120 * 80);
    int bands[1] = {1};
    // Reads columns 200 to 319 and rows 310 to 389. The buffer is also 120 by 80, so samples map
    // one to one and nothing is resampled.
    ASSERT_TRUE(store->RasterIO(
        ReadWriteFlag_Read, 200, 310, 120, 80, window.data(), 120, 80, DataType_Int16, 1, bands, 0, 0, 0));
    spatial->Dispose();
    connection->Dispose();

    const std::string cut = path("cut.tif");
    // The four -srcwin numbers must match the offsets and size given to RasterIO above.
    const std::string command =
        std::string(VEL_GDAL_TRANSLATE) + " -q -srcwin 200 310 120 80 '" + file + "' '" + cut + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    DatasetPtr translated = openWithGdal(cut);
    ASSERT_NE(translated, nullptr);
    const std::vector<double> expected = readBand(translated.get());
    // Every int16_t fits a double exactly, so plain equality is enough.
    EXPECT_EQ(std::vector<double>(window.begin(), window.end()), expected);
#endif
}

} // namespace
} // namespace RasterStoreTests
