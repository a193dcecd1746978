// The raster provider beside GDAL on the same work, in the same process:
//
// - Window copy: fillBolckRaster of a whole 10000 x 10000 Int16 GeoTIFF into a
//   2500 x 2500 GeoTIFF (nearest sampling, the source's statistics copied),
//   beside GDALTranslate with "-outsize 25% 25%" of the same file.
// - Warp: warpImage in its full mode (bilinear, a nodata value) from
//   longitude/latitude to UTM, beside GDALWarp with the same options.
//
// The raster (200 MB) is generated once per process in a private folder and
// removed at exit. Every iteration opens the source anew, so that GDAL's
// block cache starts empty each time for both sides; the file itself stays
// in the system's page cache. Untimed runs come first, so that neither side
// pays for the process's first heap pages or a cold page cache. Each
// benchmark reports the peak resident memory of the process while it ran
// (VmHWM, reset before it through clear_refs).

#include <RasterStore/GDALConnection.h>
#include <RasterStore/GDALDataCommandStore.h>

#include <benchmark/benchmark.h>

#include "../common/PeakMemory.h"
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Vel::StoreCore;

constexpr int kSize = 10000;
constexpr int kOutSize = kSize / 4;
// Untimed runs before the copies; a warp runs long enough to need none.
constexpr int kCopyWarmUpRuns = 2;
constexpr int kWarpWarmUpRuns = 0;
const char* const kLongLat = "+proj=longlat +datum=WGS84";
const char* const kUtm32 = "+proj=utm +zone=32 +datum=WGS84";
constexpr double kNodata = -32768.0;
const char* const kNodataText = "-32768";

class Fixture {
public:
    Fixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "rasterbench-XXXXXX").string();
        if (mkdtemp(&pattern[0]) == nullptr)
            std::abort();
        m_folder = pattern;
        m_source = m_folder + "/source.tif";
        GDALConnection::initialGDAL();
        GDALDatasetH dataset
            = GDALCreate(GDALGetDriverByName("GTiff"), m_source.c_str(), kSize, kSize, 1, GDT_Int16, nullptr);
        double transform[6] = {8.0, 1.0 / kSize, 0.0, 47.0, 0.0, -1.0 / kSize};
        GDALSetGeoTransform(dataset, transform);
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRSetFromUserInput(srs, "EPSG:4326");
        char* wkt = nullptr;
        OSRExportToWkt(srs, &wkt);
        GDALSetProjection(dataset, wkt);
        CPLFree(wkt);
        OSRDestroySpatialReference(srs);
        GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
        GDALSetRasterNoDataValue(band, kNodata);
        // Rolling terrain between about 100 and 1900 m.
        std::vector<int16_t> row(kSize);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                row[x] = static_cast<int16_t>(1000.0 + 600.0 * std::sin(x * 0.0031) * std::cos(y * 0.0023)
                    + 300.0 * std::sin((x + 2 * y) * 0.011));
            if (GDALRasterIO(band, GF_Write, 0, y, kSize, 1, row.data(), kSize, 1, GDT_Int16, 0, 0) != CE_None)
                std::abort();
        }
        GDALClose(dataset);
        // Written back now, not while the first benchmark runs.
        const int descriptor = ::open(m_source.c_str(), O_RDONLY);
        if (descriptor >= 0) {
            ::fsync(descriptor);
            ::close(descriptor);
        }
    }
    ~Fixture() { std::filesystem::remove_all(m_folder); }

    const std::string& source() const { return m_source; }
    std::string output(const std::string& name) const { return m_folder + "/" + name; }

private:
    std::string m_folder;
    std::string m_source;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void resetPeakMemory()
{
    BenchPeakMemory::reset();
}

double peakMemoryMB()
{
    return BenchPeakMemory::peakMB();
}

void removeOutput(const std::string& path)
{
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".aux.xml");
}

// Warm-up runs, then the timed ones; run returns false on failure.
void measure(benchmark::State& state, int warmUpRuns, const std::function<bool()>& run)
{
    fixture();
    for (int i = 0; i < warmUpRuns; ++i) {
        if (!run()) {
            state.SkipWithError("the run failed");
            return;
        }
    }
    resetPeakMemory();
    for (auto _ : state) {
        if (!run()) {
            state.SkipWithError("the run failed");
            break;
        }
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

void BM_FillBlockRaster(benchmark::State& state)
{
    measure(state, kCopyWarmUpRuns, [] {
        const std::string target = fixture().output("fill.tif");
        removeOutput(target);
        std::unique_ptr<GDALConnection> source(GDALConnection::CreateConnection());
        source->SetConnectionString(fixture().source().c_str());
        if (source->Open() != ConnectionState_Open)
            return false;
        std::unique_ptr<GDALConnection> output(
            GDALConnection::CreateConnection("GTiff", target.c_str(), kOutSize, kOutSize, 1, DataType_Int16));
        return GDALDataCommandStore::fillBolckRaster(source.get(), output.get(), 0, 0, kSize, kSize, kOutSize,
            kOutSize, DataType_Int16, kNodata, 1, nullptr, nullptr);
    });
}

void BM_GdalTranslateQuarter(benchmark::State& state)
{
    measure(state, kCopyWarmUpRuns, [] {
        const std::string target = fixture().output("translate.tif");
        removeOutput(target);
        GDALDatasetH source = GDALOpen(fixture().source().c_str(), GA_ReadOnly);
        const char* arguments[] = {"-outsize", "25%", "25%", "-of", "GTiff", nullptr};
        GDALTranslateOptions* options = GDALTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
        GDALDatasetH output = GDALTranslate(target.c_str(), source, options, nullptr);
        GDALTranslateOptionsFree(options);
        if (output)
            GDALClose(output);
        GDALClose(source);
        return output != nullptr;
    });
}

void BM_WarpImageFull(benchmark::State& state)
{
    measure(state, kWarpWarmUpRuns, [] {
        const std::string target = fixture().output("warp.tif");
        removeOutput(target);
        return GDALDataCommandStore::warpImage(
            fixture().source().c_str(), kLongLat, target.c_str(), kUtm32, kNodata, false);
    });
}

void BM_GdalWarp(benchmark::State& state)
{
    measure(state, kWarpWarmUpRuns, [] {
        const std::string target = fixture().output("gdalwarp.tif");
        removeOutput(target);
        GDALDatasetH source = GDALOpenEx(
            fixture().source().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        const char* arguments[] = {"-s_srs", kLongLat, "-t_srs", kUtm32, "-dstnodata", kNodataText, "-r",
            "bilinear", "-of", "GTiff", nullptr};
        GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(arguments), nullptr);
        GDALWarpAppOptionsSetQuiet(options, TRUE);
        GDALDatasetH output = GDALWarp(target.c_str(), nullptr, 1, &source, options, nullptr);
        GDALWarpAppOptionsFree(options);
        if (output)
            GDALClose(output);
        GDALClose(source);
        return output != nullptr;
    });
}

BENCHMARK(BM_FillBlockRaster)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GdalTranslateQuarter)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WarpImageFull)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GdalWarp)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
