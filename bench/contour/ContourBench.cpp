// Contours beside GDAL on the same work, in the same process:
//
// - Tracing: GetContourFromDem over srtm1.tif (600 x 600) and over a
//   5000 x 5000 DEM (srtm1.tif resampled bilinearly with GDALWarp) at 20
//   fixed levels, written as a line shapefile, beside GDALContourGenerate
//   with the same levels into a shapefile through OGR.
// - Selection: DataContourSelect of every 100 m (datum 0, open range) over
//   the contours of the large DEM, beside the same selection as an OGR SQL
//   filter ("height % 100 = 0") written by GDALVectorTranslate.
//
// The DEMs are made once per process in a private folder, removed at exit.
// Each benchmark reports the peak resident memory of the process while it
// ran (VmHWM, reset before it through clear_refs).

#include <CartoOps/contour/DataContourSelect.h>
#include <CartoOps/contour/GetContourFromDem.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/SpatialDataStore.h>

#include <benchmark/benchmark.h>

#include "../common/PeakMemory.h"
#include "../common/ScratchFolder.h"
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Vel;

// Used for both sides, so the large DEM has 25,000,000 cells against 360,000 in srtm1.tif, about
// 69 times as many.
constexpr int kLargeSize = 5000;
// levels() builds this many values and traceGdal passes the same constant as the length of that
// array, so the two have to stay in step.
constexpr int kLevelCount = 20;

// The folder is made on the first call and shared from then on; every input and output path here
// is built from it.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("contour-bench");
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

void removeShapefile(const std::string& shp)
{
    // Cuts the last four characters, so the path has to end in a three-letter extension:
    // "/ours.shp" becomes "/ours".
    const std::string stem = shp.substr(0, shp.size() - 4);
    // Removing a file that does not exist is no error, so the first iteration, with no output yet,
    // passes through here as well.
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".rsi"})
        std::filesystem::remove(stem + extension);
}

// srtm1.tif copied, and resampled to the large size, once.
const std::string& smallDem()
{
    // The initialiser runs on the first call only. It also registers the GDAL drivers, which the
    // other functions rely on: each path to a GDAL call passes through smallDem() first, directly
    // or by way of largeDem() and largeContours().
    static const std::string path = [] {
        GDALAllRegister();
        const std::string target = folder().path + "/srtm1.tif";
        std::filesystem::copy_file(std::string(VEL_SHARED_DATA_DIR) + "/dem/srtm1.tif", target);
        return target;
    }();
    return path;
}

const std::string& largeDem()
{
    static const std::string path = [] {
        const std::string target = folder().path + "/large.tif";
        GDALDatasetH source = GDALOpen(smallDem().c_str(), GA_ReadOnly);
        const std::string size = std::to_string(kLargeSize);
        // GDAL reads the options up to the closing nullptr. The size text is held in a named
        // string because the array only points into it.
        const char* arguments[] = {"-ts", size.c_str(), size.c_str(), "-r", "bilinear", "-q", nullptr};
        GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(arguments), nullptr);
        GDALDatasetH result = GDALWarp(target.c_str(), nullptr, 1, &source, options, nullptr);
        GDALWarpAppOptionsFree(options);
        // Closing the result flushes the raster to disk, which has to happen before the path is
        // returned and opened by a tracer.
        GDALClose(result);
        GDALClose(source);
        return target;
    }();
    return path;
}

// 20 levels every 50 m from 100 m: inside the heights of srtm1.tif.
std::vector<double> levels()
{
    // Runs from 100 (i = 0) to 1050 (i = 19) in ascending order. The ten values with even i, 100
    // to 1000, are multiples of 100 and are the ones the selection benchmarks look for.
    std::vector<double> result;
    for (int i = 0; i < kLevelCount; ++i)
        result.push_back(100.0 + 50.0 * i);
    return result;
}

bool traceOurs(const std::string& dem, const std::string& output)
{
    CartoKernel::GetContourFromDem* contour = CartoKernel::GetContourFromDem::create();
    contour->setIsUseCustomContour(true);
    for (double level : levels())
        contour->addCoutourVal(level);
    // The chain stops at the first step that fails, so process() runs only with both the DEM and
    // the output set; the object is destroyed either way.
    bool result = contour->setDemFile(dem.c_str()) && contour->setUpDataStore(output.c_str()) && contour->process();
    CartoKernel::GetContourFromDem::destroy(contour);
    return result;
}

bool traceGdal(const std::string& dem, const std::string& output)
{
    GDALDatasetH source = GDALOpen(dem.c_str(), GA_ReadOnly);
    // Zero width, height and bands with GDT_Unknown is how GDAL is asked for a vector dataset.
    GDALDatasetH target = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), output.c_str(), 0, 0, 0, GDT_Unknown,
        nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(target, "contours", nullptr, wkbLineString, nullptr);
    OGRFieldDefnH id = OGR_Fld_Create("ID", OFTInteger);
    OGRFieldDefnH height = OGR_Fld_Create("height", OFTReal);
    // Creation order fixes the field indices: ID becomes 0 and height 1, the two numbers handed to
    // GDALContourGenerate below. Swapping these lines would put elevations in the ID field.
    OGR_L_CreateField(layer, id, TRUE);
    OGR_L_CreateField(layer, height, TRUE);
    OGR_Fld_Destroy(id);
    OGR_Fld_Destroy(height);
    std::vector<double> fixed = levels();
    // With a fixed level list given, the interval and base (both 0) are not used; FALSE and the 0
    // after it mean that no nodata value is set.
    const CPLErr error = GDALContourGenerate(GDALGetRasterBand(source, 1), 0, 0, kLevelCount, fixed.data(), FALSE,
        0, layer, 0, 1, nullptr, nullptr);
    // Closing the target completes the shapefile, so the cost of writing it falls within the
    // measured time.
    GDALClose(target);
    GDALClose(source);
    return error == CE_None;
}

// The DEM path is an argument, so the copy or resampling behind it is finished before the peak is
// reset and the timed loop starts. Deleting the old output is timed, for both tracers alike.
void runTrace(benchmark::State& state, const std::string& dem, bool ours)
{
    const std::string output = folder().path + (ours ? "/ours.shp" : "/gdal.shp");
    resetPeakMemory();
    for (auto _ : state) {
        removeShapefile(output);
        if (!(ours ? traceOurs(dem, output) : traceGdal(dem, output)))
            state.SkipWithError("tracing failed");
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

void GetContourFromDem_Srtm1(benchmark::State& state) { runTrace(state, smallDem(), true); }
void GDALContourGenerate_Srtm1(benchmark::State& state) { runTrace(state, smallDem(), false); }
void GetContourFromDem_5000(benchmark::State& state) { runTrace(state, largeDem(), true); }
void GDALContourGenerate_5000(benchmark::State& state) { runTrace(state, largeDem(), false); }

// The contours of the large DEM, traced once.
const std::string& largeContours()
{
    static const std::string path = [] {
        const std::string target = folder().path + "/large_contours.shp";
        traceOurs(largeDem(), target);
        return target;
    }();
    return path;
}

void DataContourSelect_5000(benchmark::State& state)
{
    // The first call may trace the large DEM, so it stands ahead of the memory reset and the loop.
    const std::string source = largeContours();
    const std::string output = folder().path + "/selected.shp";
    resetPeakMemory();
    for (auto _ : state) {
        removeShapefile(output);
        // Opening the source, creating the target and releasing both are part of each iteration,
        // matching the open and close calls in OgrSqlFilter_5000.
        StoreCore::SpatialDataStore* opened = OverlayOps::DataStoreImport::importSpatialDataStore(source.c_str(),
            nullptr, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false);
        StoreCore::DataStore* input = dynamic_cast<StoreCore::DataStore*>(opened);
        StoreCore::DataStore* target = OverlayOps::DataStoreSetup::createConnectionAndDataStore(input, output.c_str(),
            "selected", StoreCore::DatastoreType_SHP, true, false, nullptr);
        CartoKernel::DataContourSelect* select = CartoKernel::DataContourSelect::create();
        select->setSourceDataStore(input);
        select->setOutputDataStore(target);
        select->setHeightField("height");
        // Bounds far beyond the traced levels, 100 to 1050, so that the elevation range excludes
        // no contour and the step alone decides.
        select->setMinElevation(-99999999);
        select->setMaxElevation(99999999);
        select->setMode(100);
        if (!select->process())
            state.SkipWithError("selection failed");
        CartoKernel::DataContourSelect::destroy(select);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(target, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(input, true);
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

void OgrSqlFilter_5000(benchmark::State& state)
{
    const std::string source = largeContours();
    const std::string output = folder().path + "/filtered.shp";
    resetPeakMemory();
    for (auto _ : state) {
        removeShapefile(output);
        GDALDatasetH input = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        // A contour at 150 leaves 50 and is dropped, while one at 200 leaves 0 and is kept.
        const char* arguments[] = {"-where", "height % 100 = 0", "-f", "ESRI Shapefile", nullptr};
        GDALVectorTranslateOptions* options
            = GDALVectorTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
        GDALDatasetH result = GDALVectorTranslate(output.c_str(), nullptr, 1, &input, options, nullptr);
        if (result == nullptr)
            state.SkipWithError("ogr2ogr failed");
        GDALVectorTranslateOptionsFree(options);
        // Closing the result finishes the output file, and doing it inside the loop counts that
        // work.
        GDALClose(result);
        GDALClose(input);
    }
    state.counters["peak_MB"] = peakMemoryMB();
}

} // namespace

BENCHMARK(GetContourFromDem_Srtm1)->Unit(benchmark::kMillisecond);
BENCHMARK(GDALContourGenerate_Srtm1)->Unit(benchmark::kMillisecond);
// The runs on the large DEM are held to two iterations; where no count is given, the library picks
// one from the measured time.
BENCHMARK(GetContourFromDem_5000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(GDALContourGenerate_5000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(DataContourSelect_5000)->Unit(benchmark::kMillisecond);
BENCHMARK(OgrSqlFilter_5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
