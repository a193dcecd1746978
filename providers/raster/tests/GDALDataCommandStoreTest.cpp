// The raster store over real and generated rasters: georeference, extent,
// and the three static operations that write rasters.

#include "RasterTestSupport.h"

#include "RasterSupport.h"

#include <StoreCore/LastError.h>

#include <GraphicsKit/Color.h>

#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace RasterStoreTests {
namespace {

using Vel::GraphicsKit::Color;

const char* const kUtm16 = "+proj=utm +zone=16 +datum=WGS84";
const char* const kLongLat = "+proj=longlat +datum=WGS84";

using GDALDataCommandStoreTest = RasterTest;

// Checks one real file through the whole chain of connection, store and band, with numbers known
// for that grid. The tests below use the same file and rely on its size of 403 x 344 and its Int32
// samples.
TEST_F(GDALDataCommandStoreTest, ReadsTheElevationGridsGeoreference)
{
    const std::string file = copyDem("jacksboro.tif");
    SKIP_WITHOUT(file);
    ConnectionPtr connection = open(file);
    ASSERT_EQ(connection->GetConnectionState(), ConnectionState_Open);
    EXPECT_EQ(connection->GetDatastoreType(), DatastoreType_File_GDAL);
    StorePtr store(static_cast<GDALDataCommandStore*>(connection->CreateDataStore()));
    ASSERT_TRUE(store->SetConnectionLyrRef(connection.get(), "dem"));
    EXPECT_STREQ(store->GetLayerName(), "dem");
    EXPECT_EQ(store->GetDataStoreClassType(), DataStoreClassType_Image);
    EXPECT_EQ(store->GetConnection(), connection.get());
    EXPECT_NE(std::string(store->GetSpatialRef()).find("WGS 84"), std::string::npos);
    EXPECT_EQ(store->GetRefFrameType(), SpatialReferenceType_Wkt);
    EXPECT_EQ(store->GetRasterXSize(), 403);
    EXPECT_EQ(store->GetRasterYSize(), 344);
    EXPECT_EQ(store->GetRasterCount(), 1);
    EXPECT_EQ(store->GetAccess(), Access_ReadOnly);
    EXPECT_TRUE(store->GetShared());
    BandPtr band(store->GetRasterBand(1));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->GetRasterDataType(), DataType_Int32);
    int hasNodata = 0;
    // The flag is checked beside the value because it tells a stored nodata value from a default
    // answer.
    EXPECT_EQ(band->GetNoDataValue(&hasNodata), -32768.0);
    EXPECT_TRUE(hasNodata);
    const Vel::Geometries::Envelope extent = store->GetExtent(true);
    // The extent spans the outer pixel edges: 403 columns of 1/1200 degree are 0.3358333 degrees
    // wide, and 344 rows are 0.2866667 high.
    EXPECT_NEAR(extent.getMinX(), -84.41375, 1e-7);
    EXPECT_NEAR(extent.getMinY(), 36.44625, 1e-7);
    EXPECT_NEAR(extent.getMaxX(), -84.0779167, 1e-7);
    EXPECT_NEAR(extent.getMaxY(), 36.7329167, 1e-7);
    // Bands count from 1, so with a single band both 0 and 2 lie outside and must give null.
    EXPECT_EQ(store->GetRasterBand(0), nullptr);
    EXPECT_EQ(store->GetRasterBand(2), nullptr);
}

// Without a geotransform the extent is the raster's size in pixels, starting at 0, 0.
TEST_F(GDALDataCommandStoreTest, ExtentWithoutOrWithUpwardGeotransform)
{
    ConnectionPtr memory(GDALConnection::CreateConnection("MEM", "", 50, 20, 1, DataType_Byte));
    StorePtr store = bind(memory.get());
    Vel::Geometries::Envelope extent = store->GetExtent(false);
    EXPECT_EQ(extent.getMinX(), 0.0);
    EXPECT_EQ(extent.getMinY(), 0.0);
    EXPECT_EQ(extent.getMaxX(), 50.0);
    EXPECT_EQ(extent.getMaxY(), 20.0);

    // Columns run from 100 to 100 + 50 * 2 = 200. The row step is positive here, and the expected
    // rows run from 500 - 20 * 3 = 440 to 500, so the extent uses the size of the step and not its
    // sign.
    double upward[6] = {100.0, 2.0, 0.0, 500.0, 0.0, 3.0};
    store->SetGeoTransform(upward);
    extent = store->GetExtent(false);
    EXPECT_EQ(extent.getMinX(), 100.0);
    EXPECT_EQ(extent.getMaxX(), 200.0);
    EXPECT_EQ(extent.getMinY(), 440.0);
    EXPECT_EQ(extent.getMaxY(), 500.0);
}

// A store that was never bound has to answer with zero, null or false and must not pass the call
// on to GDAL. SetGeoTransform and FlushCache return nothing, so for them it is enough that they
// come back.
TEST_F(GDALDataCommandStoreTest, WithoutDatasetTheForwardersAnswerNothing)
{
    StorePtr store(new GDALDataCommandStore());
    int bands[1] = {1};
    unsigned char buffer[4] = {};
    double transform[6] = {};
    EXPECT_FALSE(store->SetConnectionRef(nullptr));
    EXPECT_EQ(store->GetRasterXSize(), 0);
    EXPECT_EQ(store->GetRasterCount(), 0);
    EXPECT_EQ(store->GetRasterBand(1), nullptr);
    EXPECT_EQ(store->GetProjectionRef(), nullptr);
    EXPECT_FALSE(store->GetGeoTransform(transform));
    EXPECT_FALSE(store->AddBand(DataType_Byte, nullptr));
    EXPECT_FALSE(store->RasterIO(ReadWriteFlag_Read, 0, 0, 2, 2, buffer, 2, 2, DataType_Byte, 1, bands, 0, 0, 0));
    EXPECT_FALSE(store->BuildOverviews("NEAREST", 1, bands, 1, bands));
    EXPECT_EQ(store->GetShared(), 0);
    store->SetGeoTransform(transform);
    store->FlushCache();
    const Vel::Geometries::Envelope extent = store->GetExtent(true);
    EXPECT_FALSE(extent.isValid());
}

// A 3 x 2 image: the first row of the colour array is the bottom row.
const Color kImage[6] = {
    Color(10, 20, 30), Color(0, 1, 2, 3), Color(255, 0, 128),  // bottom row, middle pixel empty
    Color(40, 50, 60), Color(70, 80, 90), Color(100, 110, 120), // top row
};

// Each case pairs a file name with the expected driver, sample type and nodata value. A name
// ending in ".png" is still written as HFA. "image.tif" occurs twice, with an unsigned and a
// signed 16-bit type, whose nodata values are the largest and the smallest number of the type.
TEST_F(GDALDataCommandStoreTest, CreateImageWritesTheColoursUpsideDown)
{
    const std::string wkt = SRS_WKT_WGS84_LAT_LONG;
    const struct {
        const char* name;
        const char* driver;
        DataType type;
        double nodata;
    } cases[] = {
        {"image.tif", "GTiff", DataType_UInt16, 65535.0},
        {"image.img", "HFA", DataType_Byte, 0.0},
        {"image.png", "HFA", DataType_Single, -1.5},
        {"image.tif", "GTiff", DataType_Int16, -32768.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.type));
        const std::string file = path(c.name);
        // 500 and 900 are the left and top edges, 30 and 40 the full width and height. Over 3
        // columns and 2 rows this makes pixels of 10 by 20, as the geotransform checked below
        // shows; its row step is negative because rows run downwards.
        ASSERT_TRUE(GDALDataCommandStore::createImage(
            kImage, 3, 2, 3, 500.0, 900.0, 30.0, 40.0, file.c_str(), wkt.c_str(), c.type, c.nodata))
            << LastError::text();
        DatasetPtr written = openWithGdal(file);
        ASSERT_NE(written, nullptr);
        EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(written.get())), c.driver);
        EXPECT_EQ(GDALGetRasterDataType(GDALGetRasterBand(written.get(), 1)), RasterSupport::gdalType(c.type));
        double g[6];
        ASSERT_EQ(GDALGetGeoTransform(written.get(), g), CE_None);
        EXPECT_EQ(std::vector<double>(g, g + 6), (std::vector<double>{500.0, 10.0, 0.0, 900.0, 0.0, -20.0}));
        EXPECT_NE(std::string(GDALGetProjectionRef(written.get())).find("WGS 84"), std::string::npos);
        const double n = c.nodata;
        // One line per band, red, green and blue, with the top row first as GDAL stores it, so the
        // second half of kImage comes first. The empty pixel must be the nodata value in the three
        // bands and not 1, 2 or 3.
        const std::vector<std::vector<double>> expected = {
            {40, 70, 100, 10, n, 255},
            {50, 80, 110, 20, n, 0},
            {60, 90, 120, 30, n, 128},
        };
        for (int band = 1; band <= 3; ++band) {
            EXPECT_EQ(readBand(written.get(), band), expected[band - 1]) << "band " << band;
            // For the Byte case the nodata value is 0, which could also be a default answer; the
            // flag shows that it was really set.
            int hasNodata = 0;
            EXPECT_EQ(GDALGetRasterNoDataValue(GDALGetRasterBand(written.get(), band), &hasNodata), n);
            EXPECT_TRUE(hasNodata);
        }
        // Closes the dataset before its file is removed. The last case uses the name of the first
        // again, and the check at the end needs an empty folder.
        written.reset();
        std::filesystem::remove(file);
    }
    EXPECT_FALSE(GDALDataCommandStore::createImage(
        nullptr, 3, 2, 3, 0, 0, 1, 1, path("none.tif").c_str(), "", DataType_Byte, 0));
    EXPECT_FALSE(GDALDataCommandStore::createImage(kImage, 3, 2, 3, 0, 0, 1, 1, nullptr, "", DataType_Byte, 0));
    // DataType_String has no counterpart in the table of gdalType, so there is no band type to
    // create the file with.
    EXPECT_FALSE(GDALDataCommandStore::createImage(
        kImage, 3, 2, 3, 0, 0, 1, 1, path("none.tif").c_str(), "", DataType_String, 0));
    EXPECT_FALSE(std::filesystem::exists(path("none.tif")));
    EXPECT_TRUE(std::filesystem::is_empty(m_folder)) << "a private staging folder was left behind";
}

// Reads the 200 x 100 window at column 100, row 40 into targets of 100 x 50, which halves the
// resolution. The same work is done from a connection and from a store, and both targets must
// agree in georeference, samples, nodata value and statistics.
TEST_F(GDALDataCommandStoreTest, FillBlockRasterResamplesTheWindowThroughBothSources)
{
    const std::string file = copyDem("jacksboro.tif");
    SKIP_WITHOUT(file);
    ConnectionPtr source = open(file);
    StorePtr sourceStore = bind(source.get());
    ConnectionPtr direct(GDALConnection::CreateConnection("MEM", "", 100, 50, 1, DataType_Int32));
    ConnectionPtr throughStore(GDALConnection::CreateConnection("MEM", "", 100, 50, 1, DataType_Int32));
    ASSERT_TRUE(GDALDataCommandStore::fillBolckRaster(
        source.get(), direct.get(), 100, 40, 200, 100, 100, 50, DataType_Int32, -9999.0, 1, nullptr, nullptr));
    // The cast selects the overload that takes a store as its source.
    ASSERT_TRUE(GDALDataCommandStore::fillBolckRaster(static_cast<ImageDataCommandStore*>(sourceStore.get()),
        throughStore.get(), 100, 40, 200, 100, 100, 50, DataType_Int32, -9999.0, 1, nullptr, nullptr));

    StorePtr a = bind(direct.get());
    StorePtr b = bind(throughStore.get());
    double s[6], t[6], u[6];
    ASSERT_TRUE(sourceStore->GetGeoTransform(s));
    ASSERT_TRUE(a->GetGeoTransform(t));
    ASSERT_TRUE(b->GetGeoTransform(u));
    // The origin moves by 100 source columns and 40 source rows, and each target pixel covers two
    // source pixels in both directions.
    EXPECT_DOUBLE_EQ(t[0], s[0] + 100 * s[1]);
    EXPECT_DOUBLE_EQ(t[1], 2 * s[1]);
    EXPECT_DOUBLE_EQ(t[3], s[3] + 40 * s[5]);
    EXPECT_DOUBLE_EQ(t[5], 2 * s[5]);
    EXPECT_EQ(std::vector<double>(t, t + 6), std::vector<double>(u, u + 6));
    EXPECT_STREQ(a->GetProjectionRef(), sourceStore->GetProjectionRef());
    EXPECT_STREQ(b->GetProjectionRef(), sourceStore->GetProjectionRef());

    // Nearest sampling at half size takes the sample under each target pixel's
    // centre: the second of every pair of the window.
    DatasetPtr original = openWithGdal(file);
    // The expected samples are read through a separate GDAL dataset, independent of the provider's
    // own reading.
    std::vector<int> window(200 * 100);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(original.get(), 1), GF_Read, 100, 40, 200, 100, window.data(), 200, 100,
                  GDT_Int32, 0, 0),
        CE_None);
    std::vector<int> expected(100 * 50);
    // The centre of target column 0 lies at 1.0 in source columns, which falls on sample 1. In
    // general column c takes 2c + 1 and rows work alike: row 3, column 5 takes window[7 * 200 +
    // 11].
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 100; ++column)
            expected[row * 100 + column] = window[(2 * row + 1) * 200 + 2 * column + 1];
    for (GDALDataCommandStore* target : {a.get(), b.get()}) {
        std::vector<int> pixels(100 * 50);
        int bands[1] = {1};
        ASSERT_TRUE(target->RasterIO(
            ReadWriteFlag_Read, 0, 0, 100, 50, pixels.data(), 100, 50, DataType_Int32, 1, bands, 0, 0, 0));
        EXPECT_EQ(pixels, expected);
        BandPtr band(target->GetRasterBand(1));
        int hasNodata = 0;
        EXPECT_EQ(band->GetNoDataValue(&hasNodata), -9999.0);
        EXPECT_TRUE(hasNodata);
    }
    // Both carry the source's statistics.
    BandPtr sourceBand(sourceStore->GetRasterBand(1));
    double expectedStatistics[4] = {};
    // Approximation and computing are both allowed here, so the source yields statistics even if
    // none are stored.
    ASSERT_TRUE(sourceBand->GetStatistics(1, 1, &expectedStatistics[0], &expectedStatistics[1],
        &expectedStatistics[2], &expectedStatistics[3]));
    for (GDALDataCommandStore* target : {a.get(), b.get()}) {
        BandPtr band(target->GetRasterBand(1));
        double statistics[4] = {};
        // Force is off, so this succeeds only if fillBolckRaster has stored statistics in the
        // target; they are not computed from the resampled window.
        ASSERT_TRUE(band->GetStatistics(0, 0, &statistics[0], &statistics[1], &statistics[2], &statistics[3]));
        EXPECT_EQ(std::vector<double>(statistics, statistics + 4),
            std::vector<double>(expectedStatistics, expectedStatistics + 4));
    }

    // A band the source lacks is a failed transfer, not a success.
    LastError::clear();
    // The target has two bands but the source has one. The first band could be copied, yet the
    // call must fail, and the reason must name the band that is missing.
    ConnectionPtr twoBands(GDALConnection::CreateConnection("MEM", "", 100, 50, 2, DataType_Int32));
    EXPECT_FALSE(GDALDataCommandStore::fillBolckRaster(
        source.get(), twoBands.get(), 0, 0, 200, 100, 100, 50, DataType_Int32, 0.0, 2, nullptr, nullptr));
    EXPECT_NE(LastError::text().find("band 2"), std::string::npos) << LastError::text();
    EXPECT_FALSE(GDALDataCommandStore::fillBolckRaster(static_cast<ImageDataCommandStore*>(sourceStore.get()),
        twoBands.get(), 0, 0, 200, 100, 100, 50, DataType_Int32, 0.0, 2, nullptr, nullptr));
    // A window outside the source fails to read.
    EXPECT_FALSE(GDALDataCommandStore::fillBolckRaster(
        source.get(), direct.get(), 400, 0, 200, 100, 100, 50, DataType_Int32, 0.0, 1, nullptr, nullptr));
    // Columns 400 to 600 run past the 403 of the source. Both overloads have to refuse such a
    // window and not fill the rest with nodata.
    EXPECT_FALSE(GDALDataCommandStore::fillBolckRaster(static_cast<ImageDataCommandStore*>(sourceStore.get()),
        direct.get(), 400, 0, 200, 100, 100, 50, DataType_Int32, 0.0, 1, nullptr, nullptr));
    // A bare nullptr would fit both overloads; the cast picks the one for connections.
    EXPECT_FALSE(GDALDataCommandStore::fillBolckRaster(static_cast<GDALConnection*>(nullptr), direct.get(), 0, 0,
        2, 2, 1, 1, DataType_Int32, 0.0, 1, nullptr, nullptr));
}

#ifdef VEL_GDALWARP
// Built only when VEL_GDALWARP names the gdalwarp program. The program runs with the same
// references, nodata value and resampling, and the two files must agree sample by sample.
TEST_F(GDALDataCommandStoreTest, FullWarpMatchesGdalwarp)
{
    const std::string file = copyDem("jacksboro.tif");
    SKIP_WITHOUT(file);
    const std::string ours = path("ours.tif");
    ASSERT_TRUE(GDALDataCommandStore::warpImage(file.c_str(), kLongLat, ours.c_str(), kUtm16, 65535.0, false))
        << LastError::text();
    const std::string theirs = path("theirs.tif");
    // The references contain blanks, so they are quoted to reach the program as one argument each,
    // as fullWarp passes them.
    const std::string command = std::string(VEL_GDALWARP) + " -q -s_srs '" + kLongLat + "' -t_srs '" + kUtm16
        + "' -dstnodata 65535 -r bilinear '" + file + "' '" + theirs + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    DatasetPtr a = openWithGdal(ours);
    DatasetPtr b = openWithGdal(theirs);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(a.get())), "GTiff");
    int hasNodata = 0;
    // The Int32 samples can hold 65535, so the value must be stored exactly as it was passed.
    EXPECT_EQ(GDALGetRasterNoDataValue(GDALGetRasterBand(a.get(), 1), &hasNodata), 65535.0);
    EXPECT_TRUE(hasNodata);
    EXPECT_EQ(GDALGetRasterXSize(a.get()), GDALGetRasterXSize(b.get()));
    EXPECT_EQ(GDALGetRasterYSize(a.get()), GDALGetRasterYSize(b.get()));
    EXPECT_STREQ(GDALGetProjectionRef(a.get()), GDALGetProjectionRef(b.get()));
    EXPECT_EQ(readBand(a.get()), readBand(b.get()));
}
#endif

// Covers the simple warp, then refused arguments, then a failing warp onto the file just written.
// The order matters, since the last part needs "simple.tif" to exist already.
TEST_F(GDALDataCommandStoreTest, SimpleWarpWritesAGeoTiffInTheTargetReference)
{
    const std::string file = copyDem("jacksboro.tif");
    SKIP_WITHOUT(file);
    const std::string target = path("simple.tif");
    ASSERT_TRUE(GDALDataCommandStore::warpImage(file.c_str(), kLongLat, target.c_str(), kUtm16, 0.0, true))
        << LastError::text();
    DatasetPtr warped = openWithGdal(target);
    ASSERT_NE(warped, nullptr);
    EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(warped.get())), "GTiff");
    EXPECT_NE(std::string(GDALGetProjectionRef(warped.get())).find("UTM zone 16N"), std::string::npos);
    double g[6];
    ASSERT_EQ(GDALGetGeoTransform(warped.get(), g), CE_None);
    // Jacksboro lies near 36.6 N, 84.2 W: easting about 750 km in zone 16.
    EXPECT_NEAR(g[0], 730000.0, 30000.0);
    // The northern edge at about 36.7 N lies roughly 4070 km north of the equator. The tolerance
    // of 30 km leaves GDAL free to choose the exact grid, while a result in degrees or with
    // swapped axes would still fail.
    EXPECT_NEAR(g[3], 4068000.0, 30000.0);
    // GDAL's simple warper moves 8-bit samples: the heights (300 m and more)
    // arrive clamped to 255 in a band of the source's type.
    EXPECT_EQ(GDALGetRasterDataType(GDALGetRasterBand(warped.get(), 1)), GDT_Int32);
    const std::vector<double> samples = readBand(warped.get());
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 255.0);
    // The source's nodata value of -32768 must not come through as a negative height. Target
    // pixels that no source pixel reaches stay 0.
    EXPECT_GE(*std::min_element(samples.begin(), samples.end()), 0.0);

    // A missing source path and a missing target reference are refused, one with the full and one
    // with the simple warp, because the check comes before the choice between them.
    EXPECT_FALSE(GDALDataCommandStore::warpImage(nullptr, kLongLat, target.c_str(), kUtm16, 0.0, false));
    EXPECT_FALSE(GDALDataCommandStore::warpImage(file.c_str(), kLongLat, target.c_str(), nullptr, 0.0, true));
    // A failed warp leaves the file written before in place.
    LastError::clear();
    // The target reference cannot be read, so the warp fails while it still works on the staged
    // file. No commit follows, and the raster from the first part must still open.
    EXPECT_FALSE(GDALDataCommandStore::warpImage(file.c_str(), kLongLat, target.c_str(), "+proj=nonsense", 0.0, false));
    EXPECT_TRUE(LastError::has());
    EXPECT_NE(openWithGdal(target), nullptr);
}

} // namespace
} // namespace RasterStoreTests
