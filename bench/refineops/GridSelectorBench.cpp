// The grid point selector (mission 89: 100 m cells, rate 0.1) over the
// Liechtenstein buildings' points tiled 100 times (shifted copies, about
// 372,000 points, in a GeoPackage), beside, in the same run, a plain
// baseline: OGR reading the same layer and keeping the first q points of
// each hashed cell. The selector's time includes writing what it keeps to a
// shapefile; the target is at most 3 times the baseline.

#include "../common/ScratchFolder.h"
#include "../common/TiledBuildingPoints.h"

#include <RefineOps/PointSelect/DataGridSelector/DataGridSelector.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Reports the failed step and the library's last error on stderr, then ends the process. Callers
// rely on it not returning.
[[noreturn]] void gridBenchFail(const char* step)
{
    std::fprintf(stderr, "%s: %s\n", step, Vel::StoreCore::LastError::text().c_str());
    std::abort();
}

// Both sides use these two values: the selector through its setters, the baseline in its cell
// arithmetic and its quota.
constexpr double kGridBenchCell = 100.0;
constexpr double kGridBenchRate = 0.1;

// The input points and the selector's output folder both live below this one folder.
std::string gridBenchFolder()
{
    return BenchScratch::scratchFolder("gridselect-bench");
}

// The representative points of the tiled buildings, made once.
std::string gridBenchPoints()
{
    return BenchBuildingPoints::tiledBuildingPoints(gridBenchFolder());
}

// The clock runs only around select(). Opening, creating, counting and releasing happen while it
// is paused.
void BM_GridSelector(benchmark::State& state)
{
    const std::string input = gridBenchPoints();
    long kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Requested anew in each iteration because kept.shp is created under the same name every
        // time.
        const std::string folder = BenchScratch::freshFolder(gridBenchFolder() + "/ours");
        DataStore* source = static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (input + ";points").c_str(), false, false, Vel::StoreCore::DatastoreType_Sqlite,
            Vel::StoreCore::Encoding_UTF8));
        if (source == nullptr)
            gridBenchFail("opening the points");
        DataStore* output = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            source, (folder + "/kept.shp").c_str(), "kept", Vel::StoreCore::DatastoreType_SHP, true, false, nullptr);
        if (output == nullptr)
            gridBenchFail("creating the output");
        // The selector is set up completely, with cell size, rate and both layers, before the
        // clock resumes.
        auto* selector = Vel::RefineOps::DataGridSelector::create();
        selector->setGridSize(kGridBenchCell);
        selector->setSelRate(kGridBenchRate);
        selector->setSourceLayer(source);
        selector->setOutputLayer(output);
        state.ResumeTiming();
        if (!selector->select())
            gridBenchFail("selecting");
        state.PauseTiming();
        // Counted while the output store is still open; the releases follow.
        kept = output->GetFeatureCount(true);
        // The selector holds the layers it was given, so it is destroyed before they are released.
        Vel::RefineOps::DataGridSelector::destroy(selector);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(output, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
        // Pausing at the top of the next iteration needs a running clock.
        state.ResumeTiming();
    }
    state.counters["kept"] = static_cast<double>(kept);
}

// The whole body is timed, including opening and closing the dataset. The chosen ids stay in
// memory and no output is written.
void BM_OgrHashedCells(benchmark::State& state)
{
    const std::string input = gridBenchPoints();
    long kept = 0;
    for (auto _ : state) {
        GDALDatasetH in = GDALOpenEx(input.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayerByName(in, "points");
        OGREnvelope extent;
        OGR_L_GetExtent(layer, &extent, TRUE);
        const long long count = OGR_L_GetFeatureCount(layer, TRUE);
        // The number of cells is rounded to the nearest whole number: a width of 1240 gives 12
        // columns. A width of 40 would round to 0, and the lower limit of 1 keeps the division for
        // the quota from having a zero divisor.
        const long long columns = std::max(1LL, std::llround((extent.MaxX - extent.MinX) / kGridBenchCell));
        const long long rows = std::max(1LL, std::llround((extent.MaxY - extent.MinY) / kGridBenchCell));
        // Points allowed per cell, with both fractions cut off. For 372,000 points the rate leaves
        // 37,200; over 10,000 cells that is 3 each, and over 40,000 cells it would be 0, which is
        // raised to 1. Empty cells count in the divisor too.
        const long long quota = std::max(1LL, static_cast<long long>(count * kGridBenchRate) / (columns * rows));
        // Entries appear when a cell receives its first point, so empty cells take no memory.
        std::unordered_map<long long, long long> cells;
        std::vector<long long> fids;
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
                // The extent's minimum is subtracted first, so the offsets are not negative and
                // the cast rounds down. A point 250 from the left edge falls into column 2.
                const long long i = static_cast<long long>((OGR_G_GetX(g, 0) - extent.MinX) / kGridBenchCell);
                const long long j = static_cast<long long>((OGR_G_GetY(g, 0) - extent.MinY) / kGridBenchCell);
                // A new entry starts at 0 and the old value is compared. With a quota of 3 the
                // counts 0, 1 and 2 pass and the fourth point is refused, so reading order decides
                // which points stay. The counter rises for refused points as well.
                if (cells[i * rows + j]++ < quota)
                    fids.push_back(OGR_F_GetFID(feature));
            }
            OGR_F_Destroy(feature);
        }
        kept = static_cast<long>(fids.size());
        // Keeps the collected ids from being optimised away, as only their number is used.
        benchmark::DoNotOptimize(fids.data());
        GDALClose(in);
    }
    state.counters["kept"] = static_cast<double>(kept);
}

} // namespace

// Both sides run the same fixed number of iterations, so their mean times rest on equal samples.
BENCHMARK(BM_GridSelector)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OgrHashedCells)->Unit(benchmark::kMillisecond)->Iterations(3);

// A main of its own is needed so that GDAL's drivers are registered before the benchmarks open
// anything.
int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
