// The terrain-line chain of the contour kernel, one benchmark per step,
// beside gdal_contour drawing the same contours from the DEM (the cost of
// one pass over the data).
//
// Sheets: the 10 m contours (gdal_contour) of a 450 x 450 cell window of
// srtm1.tif (Arg 1) and of a 900 x 450 window over both tiles merged
// (Arg 2), in UTM 33N, written as a shapefile layer with the four frame
// sides last (open contour ends put exactly onto the frame). The setup runs
// connection and orientation once; each step then runs on a fresh kernel
// from the layer the step before it wrote.

#include "../common/ScratchFolder.h"
#include "../common/SrtmSheet.h"

#include <IsolineKernel/kernel/IsolineKernel.h>

#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/RegistryUtility.h>
#include <StoreCore/Variant.h>

#include <Geometries/GeometryFactory.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Point;
using Kernel = IsolineKernel::IsolineKernel;

// A function-local static: the folder is created on first use, shared by all sheets and destroyed
// at process exit, after the benchmarks have run.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("terrain-bench");
    return instance;
}

using BenchSrtmSheet::run;

// The drawn contours with the frame sides as a shapefile with a Real ELEV.
bool makeLayer(const std::string& drawn, const std::string& path, std::size_t& contours)
{
    BenchSrtmSheet::FramedContours framed;
    if (!BenchSrtmSheet::readFramed(drawn, framed))
        return false;
    StoreCore::DataStore* store = BenchSrtmSheet::writeFramed(framed, path);
    if (store == nullptr)
        return false;
    // Set only once the layer has been written. The value ends up in the "contours" counter of the
    // benchmarks.
    contours = framed.lines.size();
    // The result of the release is the result of the function, so a store that fails to close
    // counts as a failed layer. The kernel opens the same path right afterwards and needs it
    // released.
    return StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true);
}

// Names the files of one test sheet. Every step's file is the base plus a suffix, such as
// tiles1_reverse.shp in the scratch folder, so sheets of different size never share a file.
struct Sheet {
    std::string base; // folder/tilesN
    std::string tif;
    std::size_t contours = 0;
    std::string path(const char* suffix) const { return base + suffix; }
};

Sheet* sheet(int tiles)
{
    // Sheets are built once per size and owned through unique_ptr, so the raw pointers handed out
    // stay valid when another size is added to the map.
    static std::map<int, std::unique_ptr<Sheet>> sheets;
    auto found = sheets.find(tiles);
    if (found != sheets.end())
        return found->second.get();
    const std::string dir = folder().path;
    // The provider and the mosaic serve all sizes, so they are prepared before the first sheet
    // only. If the mosaic fails nothing is stored, and the next call tries again.
    if (sheets.empty()) {
        BenchSrtmSheet::registerShapeProvider(dir);
        if (!BenchSrtmSheet::makeUtmMosaic(dir))
            return nullptr;
    }
    auto made = std::make_unique<Sheet>();
    made->base = dir + "/tiles" + std::to_string(tiles);
    made->tif = made->base + ".tif";
    // The window is column offset, row offset, width and height in cells. Both start at column 100
    // and row 150; the wide one runs to column 999 instead of 549.
    const std::string window = tiles == 1 ? "100 150 450 450" : "100 150 900 450";
    Sheet* result = nullptr;
    // The conditions run in order and stop at the first failure, because each command reads the
    // file that the one before it wrote.
    if (run(std::string(VEL_GDAL_TRANSLATE) + " -q -srcwin " + window + " " + dir + "/utm.tif " + made->tif)
        && run(std::string(VEL_GDAL_CONTOUR) + " -q -i 10 -a ELEV " + made->tif + " " + made->path("_drawn.shp"))
        && makeLayer(made->path("_drawn.shp"), made->path("_single.shp"), made->contours)) {
        Kernel kernel;
        // Field name and interval must match the -a ELEV and -i 10 given to gdal_contour above.
        kernel.setElevationFieldName("ELEV");
        kernel.setContourInterval(10.0);
        // Each call reads what an earlier one wrote: single, connect, reverse, valley, connValley,
        // partValley, then result and inserts. The last call also goes back to the oriented
        // contours in _reverse. These files are the fixed inputs of the benchmarks below, so a
        // sheet is usable only if the whole chain succeeds.
        if (kernel.connnectContoursUsingTopo(made->path("_single.shp").c_str(), made->path("_connect.shp").c_str())
            && kernel.adjustContoursOrientation(made->path("_connect.shp").c_str(), made->path("_reverse.shp").c_str())
            && kernel.getValleyLines(made->path("_reverse.shp").c_str(), made->path("_valley.shp").c_str())
            && kernel.connectTerrainLines(made->path("_valley.shp").c_str(), made->path("_connValley.shp").c_str())
            && kernel.selectTerrainLinesDifferent(made->path("_connValley.shp").c_str(),
                                                  made->path("_partValley.shp").c_str())
            && kernel.generalizeContoursDifferent1(made->path("_partValley.shp").c_str(),
                                                   made->path("_reverse.shp").c_str(), made->path("_result.shp").c_str(),
                                                   made->path("_inserts.shp").c_str()))
            result = made.get();
    }
    sheets[tiles] = std::move(made);
    return result;
}

// Runs one step per iteration on a fresh kernel.
template <typename Step>
void runStep(benchmark::State& state, Step step)
{
    // Fetched before the loop, so a sheet that has to be built first does not add to the measured
    // time.
    Sheet* s = sheet(static_cast<int>(state.range(0)));
    if (s == nullptr) {
        state.SkipWithError("no contour sheet");
        return;
    }
    for (auto _ : state) {
        // A new kernel per iteration keeps state from one run out of the next. Its construction
        // and the two settings are timed along with the step.
        Kernel kernel;
        kernel.setElevationFieldName("ELEV");
        kernel.setContourInterval(10.0);
        // The error text comes from the same kernel that failed. Returning here ends the run
        // without setting the counter.
        if (!step(kernel, *s)) {
            state.SkipWithError(kernel.getLastError().c_str());
            return;
        }
    }
    state.counters["contours"] = static_cast<double>(s->contours);
}

void BM_GdalContour(benchmark::State& state)
{
    Sheet* s = sheet(static_cast<int>(state.range(0)));
    if (s == nullptr) {
        state.SkipWithError("no contour sheet");
        return;
    }
    for (auto _ : state) {
        // Clears the four shapefile parts left by the previous iteration, so that gdal_contour
        // starts each time without an existing output. On the first pass there is nothing to
        // delete, which std::filesystem::remove accepts without an error.
        std::filesystem::remove(s->path("_ref.shp"));
        std::filesystem::remove(s->path("_ref.shx"));
        std::filesystem::remove(s->path("_ref.dbf"));
        std::filesystem::remove(s->path("_ref.prj"));
        if (!run(std::string(VEL_GDAL_CONTOUR) + " -q -i 10 -a ELEV " + s->tif + " " + s->path("_ref.shp"))) {
            state.SkipWithError("gdal_contour failed");
            return;
        }
    }
    state.counters["contours"] = static_cast<double>(s->contours);
}

// Writes to _valleyB instead of _valley, because _valley is the input of BM_ConnectTerrainLines
// and has to stay as the setup left it. The other steps keep their output apart in the same way.
void BM_ValleyLines(benchmark::State& state)
{
    runStep(state, [](Kernel& k, const Sheet& s) {
        return k.getValleyLines(s.path("_reverse.shp").c_str(), s.path("_valleyB.shp").c_str());
    });
}

// Reads the setup's _valley, not the output of BM_ValleyLines, so this step can be run alone with
// a filter.
void BM_ConnectTerrainLines(benchmark::State& state)
{
    runStep(state, [](Kernel& k, const Sheet& s) {
        return k.connectTerrainLines(s.path("_valley.shp").c_str(), s.path("_connValleyB.shp").c_str());
    });
}

void BM_SelectTerrainLines(benchmark::State& state)
{
    runStep(state, [](Kernel& k, const Sheet& s) {
        return k.selectTerrainLinesDifferent(s.path("_connValley.shp").c_str(), s.path("_partValleyB.shp").c_str());
    });
}

// Times generalizeContoursDifferent, which writes one layer. The setup uses
// generalizeContoursDifferent1 instead, since BM_PossibleProblems also needs the inserts layer.
void BM_GeneralizeContours(benchmark::State& state)
{
    runStep(state, [](Kernel& k, const Sheet& s) {
        return k.generalizeContoursDifferent(s.path("_partValley.shp").c_str(), s.path("_reverse.shp").c_str(),
                                             s.path("_generalizedB.shp").c_str());
    });
}

// Takes the oriented contours, the generalized result and the inserts, all three left by the
// setup.
void BM_PossibleProblems(benchmark::State& state)
{
    runStep(state, [](Kernel& k, const Sheet& s) {
        return k.popUpPossibleProblems(s.path("_reverse.shp").c_str(), s.path("_result.shp").c_str(),
                                       s.path("_inserts.shp").c_str(), s.path("_problemsB.shp").c_str());
    });
}

} // namespace

// The argument is the tile count passed to sheet(): 1 for the 450 x 450 window, 2 for the 900 x
// 450 one.
BENCHMARK(BM_GdalContour)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValleyLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectTerrainLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectTerrainLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneralizeContours)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PossibleProblems)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
