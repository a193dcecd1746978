// Label point selection of CartoOps over 100,000 candidate points on a
// jittered 10 m lattice with an empty polygon layer: the grid pass keeps one
// point a 10 m cell and the thinning at 15 m removes up to eight nearest
// neighbours of every point still kept; beside a plain uniform-grid search
// doing the same removals over the same points, in the same run. Targets:
// at most 1.5 times the grid search and under 1 s. Counters: points kept.

#include <CartoOps/point/LabelPtSelect.h>

#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// 316 rows of 316 points make 99,856 candidates. With 10 m spacing and a jitter of up to 2 m on
// each axis, side neighbours lie at most hypot(14, 4) = 14.6 m apart, so they fall within the 15 m
// distance, while points two steps away are at least 16 m off. A point therefore has at most eight
// others in reach, and changing one of these constants can break that.
constexpr int kThinSide = 316;
constexpr double kThinSpacing = 10.0;
constexpr double kThinDistance = 15.0;

std::string thinScratch()
{
    return BenchScratch::scratchFolder("labelthin-bench");
}

// Built on the first call and then shared, so the written shapefile and the plain search start
// from the same points. The fixed seed repeats them from run to run.
const std::vector<std::pair<double, double> >& thinPoints()
{
    static std::vector<std::pair<double, double> > points;
    if (points.empty()) {
        std::mt19937 random(324);
        std::uniform_real_distribution<double> jitter(-2.0, 2.0);
        // Row i, column j lands between 3 and 7 m into its 10 m square: i = 1 gives x from 13 to
        // 17. No square counted from zero holds two points.
        for (int i = 0; i < kThinSide; ++i)
            for (int j = 0; j < kThinSide; ++j)
                points.emplace_back(i * kThinSpacing + 5.0 + jitter(random), j * kThinSpacing + 5.0 + jitter(random));
    }
    return points;
}

// A point shapefile of the candidates and an empty polygon shapefile,
// written once.
std::pair<std::string, std::string> thinInputs()
{
    const std::string points = thinScratch() + "/candidates.shp";
    const std::string polygons = thinScratch() + "/nopolygons.shp";
    // Files already there are returned as they stand, tested only by opening the two .shp files. A
    // change of seed, side or spacing shows up only once they are deleted.
    if (std::ifstream(points).good() && std::ifstream(polygons).good())
        return {points, polygons};
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    for (int kind = 0; kind < 2; ++kind) {
        const std::string& path = kind == 0 ? points : polygons;
        GDALDatasetH out = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        if (out == nullptr)
            std::abort();
        OGRLayerH layer = GDALDatasetCreateLayer(out, kind == 0 ? "candidates" : "nopolygons", nullptr,
                                                 kind == 0 ? wkbPoint : wkbPolygon, nullptr);
        OGRFieldDefnH id = OGR_Fld_Create("id", OFTInteger);
        OGR_L_CreateField(layer, id, TRUE);
        // OGR_L_CreateField copies the definition, so it is freed here.
        OGR_Fld_Destroy(id);
        if (kind == 0) {
            int count = 0;
            for (const auto& p : thinPoints()) {
                OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
                OGR_F_SetFieldInteger(feature, 0, count++);
                OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
                OGR_G_SetPoint_2D(point, 0, p.first, p.second);
                // The feature takes ownership of the point, and OGR_F_Destroy below frees both.
                OGR_F_SetGeometryDirectly(feature, point);
                if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
                    std::abort();
                OGR_F_Destroy(feature);
            }
        }
        // Closing writes out what is still buffered, so it has to come before a store opens the
        // path.
        GDALClose(out);
    }
    return {points, polygons};
}

// The inputs are made before the loop and stay out of the timing. Opening and releasing the two
// stores is timed, whereas the plain search reads its points from memory.
void BM_LabelPtSelectGridAndThinning(benchmark::State& state)
{
    const auto inputs = thinInputs();
    double kept = 0;
    for (auto _ : state) {
        DataStore* points = BenchShapefiles::openStore(inputs.first);
        DataStore* polygons = BenchShapefiles::openStore(inputs.second);
        if (points == nullptr || polygons == nullptr)
            std::abort();
        Vel::CartoKernel::LabelPtSelect* op = Vel::CartoKernel::LabelPtSelect::create();
        // Polygons come before points, and the thinning distance before the cell size. Each pair
        // shares a type, so swapping them would still compile.
        op->Initialize(polygons, points, 0.0, 0.0, kThinDistance, kThinSpacing,
                       Vel::CartoKernel::LabelPtSelectMethod_First);
        op->dealSelect();
        kept = static_cast<double>(op->getResultSelect().size());
        Vel::CartoKernel::LabelPtSelect::destroy(op);
        BenchShapefiles::release(polygons);
        BenchShapefiles::release(points);
    }
    state.counters["kept"] = kept;
}

// The same walk over all the points through a uniform grid of cells as
// wide as the distance.
void BM_PlainGridThinning(benchmark::State& state)
{
    const std::vector<std::pair<double, double> >& points = thinPoints();
    double kept = 0;
    for (auto _ : state) {
        // The grid is rebuilt in each iteration, so its cost counts towards the search.
        std::unordered_map<long long, std::vector<std::size_t> > cells;
        // Distinct cells get distinct keys while y stays far below 1000003. Here cell indexes run
        // from 0 to 210, and cell (2, 3) gets 2000009.
        auto key = [](long long x, long long y) { return x * 1000003LL + y; };
        for (std::size_t i = 0; i < points.size(); ++i)
            cells[key(static_cast<long long>(std::floor(points[i].first / kThinDistance)),
                      static_cast<long long>(std::floor(points[i].second / kThinDistance)))]
                .push_back(i);
        std::vector<bool> removed(points.size(), false);
        std::vector<std::pair<double, std::size_t> > near;
        // The order matters: a point removed earlier is skipped and so removes none of its own
        // neighbours.
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (removed[i])
                continue;
            const long long cx = static_cast<long long>(std::floor(points[i].first / kThinDistance));
            const long long cy = static_cast<long long>(std::floor(points[i].second / kThinDistance));
            near.clear();
            // Cells are as wide as the distance, so a point within 15 m is at most one cell away
            // on each axis and nine cells are enough.
            for (long long dx = -1; dx <= 1; ++dx)
                for (long long dy = -1; dy <= 1; ++dy) {
                    auto cell = cells.find(key(cx + dx, cy + dy));
                    if (cell == cells.end())
                        continue;
                    for (std::size_t j : cell->second) {
                        const double d = std::hypot(points[j].first - points[i].first,
                                                    points[j].second - points[i].second);
                        // Without j != i the point would find itself at distance 0 and be removed.
                        // Neighbours already removed are still listed and use up places among the
                        // eight.
                        if (j != i && d <= kThinDistance)
                            near.emplace_back(d, j);
                    }
                }
            // Pairs sort by distance and then by index, so equal distances are settled the same
            // way in each run.
            std::sort(near.begin(), near.end());
            for (std::size_t k = 0; k < near.size() && k < 8; ++k)
                removed[near[k].second] = true;
        }
        // Counts the false entries, which are the points still kept.
        kept = static_cast<double>(std::count(removed.begin(), removed.end(), false));
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = kept;
}

} // namespace

BENCHMARK(BM_LabelPtSelectGridAndThinning)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainGridThinning)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
