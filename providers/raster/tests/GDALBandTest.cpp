// The raster band wrapper: types, overviews, blocks, statistics and
// histograms on GDAL datasets.

#include "RasterTestSupport.h"

#include <StoreCore/LastError.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace RasterStoreTests {
namespace {

using GDALBandTest = RasterTest;

// Creating a dataset goes from DataType to the GDAL type and reading the band's type goes back, so
// each of the seven table entries must survive the round trip.
TEST_F(GDALBandTest, TypesMapBothWays)
{
    const DataType table[] = {DataType_Byte, DataType_Double, DataType_Int16, DataType_Int32, DataType_UInt16,
        DataType_UInt32, DataType_Single};
    for (DataType type : table) {
        SCOPED_TRACE(type);
        ConnectionPtr memory(GDALConnection::CreateConnection("MEM", "", 4, 4, 1, type));
        StorePtr store = bind(memory.get());
        BandPtr band(store->GetRasterBand(1));
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->GetRasterDataType(), type);
    }

    // A Float32 file, and a complex band of an in-memory dataset opened by name.
    ConnectionPtr file(GDALConnection::CreateConnection("GTiff", path("float.tif").c_str(), 4, 4, 1, DataType_Single));
    EXPECT_EQ(BandPtr(bind(file.get())->GetRasterBand(1))->GetRasterDataType(), DataType_Single);
    // A CInt16 sample is a pair of 16-bit values, so 4 x 4 samples take 32 of them. GDAL uses this
    // memory in place, so the vector must outlive the connection; declaring it first ensures that.
    std::vector<int16_t> complexSamples(2 * 4 * 4, 7);
    char name[200];
    std::snprintf(name, sizeof name, "MEM:::DATAPOINTER=%p,PIXELS=4,LINES=4,DATATYPE=CInt16",
        static_cast<void*>(complexSamples.data()));
    ConnectionPtr complex = open(name);
    ASSERT_EQ(complex->GetConnectionState(), ConnectionState_Open) << LastError::text();
    StorePtr store = bind(complex.get());
    BandPtr band(store->GetRasterBand(1));
    EXPECT_EQ(band->GetRasterDataType(), DataType_UserType);
}

// The grid is 600 columns wide, so factors 2 and 4 give overviews of 300 and 150 columns. Overview
// indexes count from 0, while band numbers count from 1.
TEST_F(GDALBandTest, OverviewsWrapTheSameBandAndDisposingLeavesTheDataset)
{
    const std::string file = copyDem("srtm1.tif");
    SKIP_WITHOUT(file);
    ConnectionPtr connection = open(file, true);
    StorePtr store = bind(connection.get());
    int factors[2] = {2, 4};
    int bands[1] = {1};
    ASSERT_TRUE(store->BuildOverviews("NEAREST", 2, factors, 1, bands)) << LastError::text();
    BandPtr band(store->GetRasterBand(1));
    ASSERT_EQ(band->GetOverviewCount(), 2);
    BandPtr overview(band->GetOverview(1));
    // Asking for a single sample lets GDAL pick the most reduced overview, the one at index 1. The
    // two wrappers are separate objects, so the GDAL handles are compared.
    BandPtr sample(band->GetRasterSampleOverview(1));
    ASSERT_NE(overview, nullptr);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(static_cast<GDALBand*>(overview.get())->handle(), static_cast<GDALBand*>(sample.get())->handle());
    EXPECT_EQ(overview->GetXSize(), 150);
    EXPECT_EQ(overview->GetImageDataCommandStore(), store.get());
    // With two overviews the valid indexes are 0 and 1; both sides of that range must answer null.
    EXPECT_EQ(band->GetOverview(2), nullptr);
    EXPECT_EQ(band->GetOverview(-1), nullptr);

    // Deleting the wrappers must not close the GDAL band or dataset behind them: a fresh wrapper
    // still has to report its properties and read samples.
    overview.reset();
    sample.reset();
    band.reset();
    BandPtr again(store->GetRasterBand(1));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetXSize(), 600);
    EXPECT_EQ(again->GetBand(), 1);
    EXPECT_EQ(again->GetAccess(), Access_Update);
    // One full row from the middle of the grid, unscaled. A positive maximum shows that heights
    // were read and the buffer did not just keep its zeros.
    std::vector<int16_t> row(600);
    EXPECT_TRUE(again->RasterIO(ReadWriteFlag_Read, 0, 300, 600, 1, row.data(), 600, 1, DataType_Int16, 0, 0));
    EXPECT_GT(*std::max_element(row.begin(), row.end()), 0);
}

TEST_F(GDALBandTest, BlocksStatisticsAndHistogramsRoundTrip)
{
    ConnectionPtr memory(GDALConnection::CreateConnection("MEM", "", 8, 4, 1, DataType_Int16));
    StorePtr store = bind(memory.get());
    BandPtr band(store->GetRasterBand(1));
    int blockX = 0, blockY = 0;
    band->GetBlockSize(&blockX, &blockY);
    // The block buffers below hold 8 values, so the test stops here if a block is not exactly one
    // row.
    ASSERT_EQ(blockX, 8);
    ASSERT_EQ(blockY, 1);

    // Fill goes through GDAL's block cache, ReadBlock and WriteBlock of an
    // in-memory band straight to its memory: FlushCache must write the dirty
    // blocks out before the blocks are read directly.
    band->Fill(5.0, 0.0);
    band->FlushCache();
    const std::vector<int16_t> written = {1, 2, 3, 4, 5, 6, 7, 8};
    // Replaces row 2 by 1 to 8 while rows 0, 1 and 3 keep the fill value 5; the statistics and the
    // histogram below rest on this mix.
    EXPECT_TRUE(band->WriteBlock(0, 2, const_cast<int16_t*>(written.data())));
    std::vector<int16_t> read(8);
    EXPECT_TRUE(band->ReadBlock(0, 2, read.data()));
    EXPECT_EQ(read, written);
    EXPECT_TRUE(band->ReadBlock(0, 0, read.data()));
    EXPECT_EQ(read, std::vector<int16_t>(8, 5));
    LastError::clear();
    // The band has block rows 0 to 3. Reading row 9 must return false and also leave a reason,
    // which the clear above makes certain is a new one.
    EXPECT_FALSE(band->ReadBlock(0, 9, read.data()));
    EXPECT_TRUE(LastError::has());

    double min = 0, max = 0, mean = 0, stdDev = 0;
    band->ComputeStatistics(0, &min, &max, &mean, &stdDev);
    EXPECT_EQ(min, 1.0);
    EXPECT_EQ(max, 8.0);
    // Three rows of 5 sum to 120 and the row 1 to 8 to 36, so the mean is 156 / 32 = 4.875.
    EXPECT_DOUBLE_EQ(mean, (24 * 5 + 36) / 32.0);
    double minMax[2] = {};
    band->ComputeRasterMinMax(0, minMax);
    EXPECT_EQ(minMax[0], 1.0);
    EXPECT_EQ(minMax[1], 8.0);
    // These values differ from the computed ones on purpose. Reading them back with force off
    // shows that the stored statistics are returned and not worked out anew.
    band->SetStatistics(-1.0, 100.0, 50.0, 3.0);
    EXPECT_TRUE(band->GetStatistics(0, 0, &min, &max, &mean, &stdDev));
    EXPECT_EQ(min, -1.0);
    EXPECT_EQ(max, 100.0);
    EXPECT_EQ(stdDev, 3.0);

    int histogram[8] = {};
    // Eight buckets from 0.5 to 8.5 are 1 wide and centred on the whole numbers. The value 5
    // occurs 24 times in the filled rows and once in row 2, hence 25.
    ASSERT_TRUE(band->GetHistogram(0.5, 8.5, 8, histogram, 0, 0));
    EXPECT_EQ(std::vector<int>(histogram, histogram + 8), (std::vector<int>{1, 1, 1, 1, 25, 1, 1, 1}));
    // The negative count is expected back as 0, and 2000000000, close to the largest 32-bit int,
    // must come back unchanged.
    int stored[3] = {7, -2, 2000000000};
    band->SetDefaultHistogram(0.0, 3.0, 3, stored);
    double low = 0, high = 0;
    int buckets = 0;
    int* back = nullptr;
    ASSERT_TRUE(band->GetDefaultHistogram(&low, &high, &buckets, &back, 0));
    ASSERT_EQ(buckets, 3);
    EXPECT_EQ(std::vector<int>(back, back + 3), (std::vector<int>{7, 0, 2000000000}));
    EXPECT_EQ(high, 3.0);
    // The array returned by GetDefaultHistogram belongs to the caller and is released with free.
    std::free(back);

    band->SetNoDataValue(-7.0);
    band->SetOffset(2.0);
    band->SetScale(0.5);
    band->SetUnitType("m");
    int ok = 0;
    EXPECT_EQ(band->GetNoDataValue(&ok), -7.0);
    EXPECT_EQ(band->GetOffset(&ok), 2.0);
    EXPECT_EQ(band->GetScale(&ok), 0.5);
    EXPECT_STREQ(band->GetUnitType(), "m");
    EXPECT_EQ(band->HasArbitraryOverviews(), 0);
}

} // namespace
} // namespace RasterStoreTests
