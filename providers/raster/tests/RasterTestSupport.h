#ifndef VEL_RASTERSTORE_TESTS_RASTERTESTSUPPORT_H
#define VEL_RASTERSTORE_TESTS_RASTERTESTSUPPORT_H

// Fixtures of the raster provider's tests: a private folder per test, the
// shared elevation grids copied into it, and GDAL itself to check what the
// provider wrote.

#include <RasterStore/GDALBand.h>
#include <RasterStore/GDALConnection.h>
#include <RasterStore/GDALDataCommandStore.h>

#include <gdal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace RasterStoreTests {

using namespace Vel::StoreCore;

inline std::string sharedDem(const std::string& name)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/dem/" + name;
}

struct ConnectionDisposer {
    void operator()(Connection* connection) const { connection->Dispose(); }
};
using ConnectionPtr = std::unique_ptr<GDALConnection, ConnectionDisposer>;

struct StoreDisposer {
    void operator()(GDALDataCommandStore* store) const { store->Dispose(); }
};
using StorePtr = std::unique_ptr<GDALDataCommandStore, StoreDisposer>;

struct BandDisposer {
    void operator()(RasterBand* band) const { band->Dispose(); }
};
using BandPtr = std::unique_ptr<RasterBand, BandDisposer>;

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(dataset); }
};
// A dataset opened with GDAL itself, not shared with the provider's.
using DatasetPtr = std::unique_ptr<void, DatasetCloser>;

inline DatasetPtr openWithGdal(const std::string& path)
{
    GDALConnection::initialGDAL();
    return DatasetPtr(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

// Every sample of band 1 of a dataset, as doubles.
inline std::vector<double> readBand(GDALDatasetH dataset, int band = 1)
{
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    std::vector<double> samples(static_cast<size_t>(width) * height);
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, band), GF_Read, 0, 0, width, height, samples.data(), width,
                  height, GDT_Float64, 0, 0),
        CE_None);
    return samples;
}

// A private folder per test, removed afterwards.
class RasterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "raster-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string path(const std::string& name) const { return m_folder + "/" + name; }

    // A copy of a shared elevation grid in the private folder; skips the test
    // when the shared data is missing.
    std::string copyDem(const std::string& name, const std::string& as = "")
    {
        const std::string source = sharedDem(name);
        if (!std::filesystem::exists(source))
            return std::string();
        const std::string target = path(as.empty() ? name : as);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        std::filesystem::copy_file(source, target);
        return target;
    }

    static ConnectionPtr open(const std::string& connectionString, bool update = false)
    {
        ConnectionPtr connection(GDALConnection::CreateConnection());
        connection->SetConnectionString(connectionString.c_str());
        connection->SetAccessUpdate(update);
        connection->Open();
        return connection;
    }

    static StorePtr bind(GDALConnection* connection)
    {
        StorePtr store(connection->CreateDataCommandStore());
        store->SetConnectionRef(connection);
        return store;
    }

    std::string m_folder;
};

#define SKIP_WITHOUT(path)                                                                                          \
    if ((path).empty())                                                                                              \
    GTEST_SKIP() << "shared data missing"

} // namespace RasterStoreTests

#endif
