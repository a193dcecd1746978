// The valley growth from the summits (IsolineKernel::resValley) on the 10 m
// contours (gdal_contour) of a 450 x 450 cell window of srtm1.tif and of a
// 900 x 450 window over both tiles merged, in UTM 33N, each a shapefile layer
// with the four frame sides last. Each iteration runs on a new kernel, so the
// contour group is read and its neighbour tree built every time; the
// counters give the expansions, the levels, the segments and the time per
// level (ms).

#include "../common/ScratchFolder.h"
#include "../common/SrtmSheet.h"

#include <IsolineKernel/kernel/IsolineKernel.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace Vel;

struct Sheet : BenchSrtmSheet::FramedContours {
    std::size_t vertices = 0;
    StoreCore::DataStore* store = nullptr;
};

BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("valley-growth-bench");
    return instance;
}

// Sheet 1: one tile; sheet 2: both tiles.
Sheet* sheet(int tiles)
{
    static std::map<int, std::unique_ptr<Sheet>> sheets;
    auto found = sheets.find(tiles);
    if (found != sheets.end())
        return found->second.get();
    const std::string dir = folder().path;
    if (sheets.empty()) {
        BenchSrtmSheet::registerShapeProvider(dir);
        if (!BenchSrtmSheet::makeUtmMosaic(dir))
            return nullptr;
    }
    const std::string name = "tiles" + std::to_string(tiles);
    const std::string window = tiles == 1 ? "100 150 450 450" : "100 150 900 450";
    Sheet* result = nullptr;
    if (BenchSrtmSheet::run(std::string(VEL_GDAL_TRANSLATE) + " -q -srcwin " + window + " " + dir + "/utm.tif " +
                            dir + "/" + name + ".tif") &&
        BenchSrtmSheet::run(std::string(VEL_GDAL_CONTOUR) + " -q -i 10 -a ELEV " + dir + "/" + name + ".tif " + dir +
                            "/" + name + "_drawn.shp")) {
        auto made = std::make_unique<Sheet>();
        if (BenchSrtmSheet::readFramed(dir + "/" + name + "_drawn.shp", *made)) {
            for (const auto& line : made->lines)
                made->vertices += line.size();
            made->store = BenchSrtmSheet::writeFramed(*made, dir + "/" + name + ".shp");
            if (made->store != nullptr) {
                made->store->GetExtent(true);
                made->store->ResetReading();
                result = made.get();
            }
        }
        sheets[tiles] = std::move(made);
    }
    return result;
}

void BM_ResValley(benchmark::State& state)
{
    Sheet* s = sheet(static_cast<int>(state.range(0)));
    if (s == nullptr) {
        state.SkipWithError("no contour sheet");
        return;
    }
    const double pi = std::acos(-1.0);
    std::size_t expansions = 0, levels = 0, segments = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        IsolineKernel::IsolineKernel kernel;
        auto result = kernel.resValley(s->store, "ELEV", 10.0, 1.0, 1.0, 1.0, 10.0, 2.5, 20.0, pi);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        expansions = result.size();
        levels = 0;
        segments = 0;
        for (auto& expansion : result) {
            levels += expansion.size();
            for (auto& level : expansion) {
                segments += level.size();
                for (Geometries::LineString* segment : level)
                    Geometries::GeometryFactory::destoryGeometry(segment);
            }
        }
    }
    state.counters["contours"] = static_cast<double>(s->lines.size());
    state.counters["vertices"] = static_cast<double>(s->vertices);
    state.counters["expansions"] = static_cast<double>(expansions);
    state.counters["levels"] = static_cast<double>(levels);
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["ms_per_level"] =
        levels > 0 ? 1000.0 * seconds / static_cast<double>(state.iterations()) / static_cast<double>(levels) : 0.0;
}

} // namespace

BENCHMARK(BM_ResValley)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
