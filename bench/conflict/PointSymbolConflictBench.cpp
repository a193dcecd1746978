// The point symbol solver and the point-polygon solver against themselves
// at growing sizes: no packaged library resolves symbol conflicts.
//
// Input: the interior points of the Liechtenstein buildings (OGR point on
// surface) in two point layers (residential and house buildings, and the
// others) and the land-use polygons, and 2, 4 and 8 copies of them side by
// side (each shifted east by the buildings' width), made once through OGR.
// Symbols of 2 mm at 1:25,000, remove radius 3 mm. Timed: the whole run of
// each solver ("run_s": labels, kernel and export; or process). "resolved"
// counts the overlapping pairs of visible symbol boxes before minus after
// (point symbols), or the moved points (point and polygon);
// "resolved_per_s" per second of the run.
// Target: 8 copies in at most 10 times the run time of one, each solver.

#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"
#include "Conflict/ConflictTestSupport.h"

#include <RefineOps/Conflict/PointConflictSolver.h>
#include <RefineOps/Conflict/PointPolygonConflictSolver.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/FeatureSchema.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Vel::RefineOps::PointConflictSolver;
using Vel::RefineOps::PointPolygonConflictSolver;
using Vel::StoreCore::DataStore;
using Clock = std::chrono::steady_clock;

// 2 mm on a 1:25,000 map is 2.0 * 25000 * 0.001 = 50 ground units, and the 3 mm radius is 75. This
// is the full side of the symbol: setSymbolSize takes it whole, while the overlap count and the
// point-polygon solver are given half of it, 25.
const double kPointBenchSide = 2.0 * 25000 * 0.001;
const double kPointBenchRadius = 3.0 * 25000 * 0.001;

std::string pointBenchScratch()
{
    return BenchScratch::scratchFolder("pointconflict-bench");
}

// Tiled copies of a layer: "residential" and "others" are the building
// points, "landuse" the polygons. Made once.
std::string pointBenchLayer(const std::string& name, int tiles)
{
    // The key, such as "residential4", serves both as cache key and as file name. The cache lasts
    // for the whole process, so BM_PointPolygon reuses the point layers that BM_PointSymbols has
    // already made for the same number of tiles.
    static std::map<std::string, std::string> made;
    const std::string key = name + std::to_string(tiles);
    const auto found = made.find(key);
    if (found != made.end())
        return found->second;
    // Any name other than "landuse" reads the buildings and yields points.
    const bool points = name != "landuse";
    const std::string source =
        std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + (points ? "buildings" : "landuse") + ".shp";
    const std::string path = pointBenchScratch() + "/" + key + ".shp";
    GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (in == nullptr)
        std::abort();
    OGRLayerH layer = GDALDatasetGetLayer(in, 0);
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH outLayer = GDALDatasetCreateLayer(out, key.c_str(), OGR_L_GetSpatialRef(layer),
                                                points ? wkbPoint : wkbMultiPolygon, nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
    const int building = OGR_FD_GetFieldIndex(definition, "building");
    // The land use is shifted by the buildings' width too, not by its own, so that in each tile
    // the polygons stay under the points that belong to them. Tile 0 is not moved; tile 3 moves by
    // three widths.
    const double shift = BenchTiles::liechtensteinWidth("buildings");
    for (int tile = 0; tile < tiles; ++tile) {
        // The source is read through once per tile, so the read cursor must go back to the start;
        // without this the second tile would get no features.
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            bool wanted = true;
            if (points) {
                // A missing field gives an empty kind, which counts as not residential. Comparing
                // the two truth values puts each building in exactly one of the two layers:
                // "house" goes to "residential", while "garage" or an empty kind goes to "others".
                const std::string kind = building >= 0 ? OGR_F_GetFieldAsString(feature, building) : "";
                wanted = (kind == "residential" || kind == "house") == (name == "residential");
            }
            // The geometry still belongs to the feature, so it is neither changed nor freed here.
            OGRGeometryH g = OGR_F_GetGeometryRef(feature);
            if (!wanted || g == nullptr) {
                OGR_F_Destroy(feature);
                continue;
            }
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
            OGR_F_SetFrom(copy, feature, TRUE);
            // OGR_G_PointOnSurface returns a new geometry, but OGR_G_ForceToMultiPolygon consumes
            // its argument, hence the clone. Either way placed is owned here until it is handed to
            // the copy. A null result means that the feature is left out of the output.
            OGRGeometryH placed = points ? OGR_G_PointOnSurface(g) : OGR_G_ForceToMultiPolygon(OGR_G_Clone(g));
            if (placed != nullptr) {
                // Shift every vertex of every part.
                std::vector<OGRGeometryH> stack{placed};
                // A multipolygon holds polygons, and these hold rings; only rings and plain points
                // report vertices. The stack walks down to them, so one loop serves both kinds of
                // layer. The parts are borrowed from placed and must not be destroyed.
                while (!stack.empty()) {
                    OGRGeometryH part = stack.back();
                    stack.pop_back();
                    for (int k = 0; k < OGR_G_GetGeometryCount(part); ++k)
                        stack.push_back(OGR_G_GetGeometryRef(part, k));
                    for (int p = 0; p < OGR_G_GetPointCount(part); ++p)
                        OGR_G_SetPoint_2D(part, p, OGR_G_GetX(part, p) + tile * shift, OGR_G_GetY(part, p));
                }
                // The copy takes ownership of placed and drops the geometry it got from
                // OGR_F_SetFrom, so destroying the copy below frees everything.
                OGR_F_SetGeometryDirectly(copy, placed);
                if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                    std::abort();
            }
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
    }
    // Closing writes the shapefile out, so it has to happen before the path is cached and returned
    // to callers that open it.
    GDALClose(out);
    GDALClose(in);
    made[key] = path;
    return path;
}

// Clears the list after releasing, so that no freed pointer stays behind. The caller's other
// lists, such as visible, hold the same pointers and must not be released as well.
void pointBenchRelease(std::vector<DataStore*>& stores)
{
    for (DataStore* store : stores)
        BenchShapefiles::release(store);
    stores.clear();
}

DataStore* pointBenchOutput(DataStore* templateStore, const std::string& name)
{
    return BenchShapefiles::createLike(templateStore, pointBenchScratch() + "/" + name + ".shp");
}

double pointBenchSeconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PointSymbols(benchmark::State& state)
{
    GDALAllRegister();
    const int tiles = static_cast<int>(state.range(0));
    const std::string layers[2] = {pointBenchLayer("residential", tiles), pointBenchLayer("others", tiles)};
    double seconds = 0;
    std::size_t before = 0, after = 0, points = 0;
    int run = 0;
    for (auto _ : state) {
        // Each layer adds three stores in a fixed order: source, visible, hidden. The sources are
        // therefore at 0 and 3, which the count after the run relies on with stores[3 * n]; a
        // further store per layer would break that index.
        std::vector<DataStore*> stores;
        PointConflictSolver* solver = PointConflictSolver::create();
        std::vector<DataStore*> visible;
        for (int n = 0; n < 2; ++n) {
            DataStore* source = BenchShapefiles::openStore(layers[n]);
            stores.push_back(source);
            visible.push_back(pointBenchOutput(source, "visible" + std::to_string(n) + "_" + std::to_string(run)));
            stores.push_back(visible.back());
            stores.push_back(pointBenchOutput(source, "hidden" + std::to_string(n) + "_" + std::to_string(run)));
            solver->addSourceLayer(source);
            solver->addVisibleOutputLayer(visible.back());
            solver->addInvisibleOutputLayer(stores.back());
            solver->setPrior(source, n);
            solver->setSymbolSize(source, kPointBenchSide, kPointBenchSide);
            solver->setRemoveRadius(source, kPointBenchRadius);
        }
        // The run number goes into the output names, so a second iteration would write
        // "visible0_1" instead of meeting "visible0_0" again.
        ++run;
        // Opening, creating and counting stay outside this clock. The benchmark's own time column
        // includes them, so run_s is the figure to compare.
        const Clock::time_point start = Clock::now();
        if (!solver->buildPointLabel())
            std::abort();
        solver->dealProcess();
        if (!solver->exportResultData())
            std::abort();
        seconds += pointBenchSeconds(start);
        // Rows of both layers are pooled before counting, so a residential symbol that overlaps
        // one of the others counts as well.
        std::vector<ConflictTestSupport::ConflictRow> in, shown;
        for (int n = 0; n < 2; ++n) {
            const auto a = ConflictTestSupport::conflictRowsOf(stores[3 * n], {});
            const auto b = ConflictTestSupport::conflictRowsOf(visible[n], {});
            in.insert(in.end(), a.begin(), a.end());
            shown.insert(shown.end(), b.begin(), b.end());
        }
        points = in.size();
        before = ConflictTestSupport::conflictBoxOverlaps(in, kPointBenchSide / 2, kPointBenchSide / 2);
        after = ConflictTestSupport::conflictBoxOverlaps(shown, kPointBenchSide / 2, kPointBenchSide / 2);
        // The solver was given pointers to the stores, so it goes first and the stores after it.
        PointConflictSolver::destroy(solver);
        pointBenchRelease(stores);
    }
    const double n = static_cast<double>(state.iterations());
    // The counts are unsigned: with 10 before and 12 after, a plain subtraction would wrap to a
    // huge number, so the result is held at 0.
    const double resolved = static_cast<double>(before > after ? before - after : 0);
    state.counters["tiles"] = tiles;
    state.counters["points"] = static_cast<double>(points);
    // The mean over the iterations, whereas the counts come from the last one. With 600 pairs
    // resolved and two runs of 3 s each, the rate is 600 / (6 / 2) = 200 per second.
    state.counters["run_s"] = seconds / n;
    state.counters["before"] = static_cast<double>(before);
    state.counters["after"] = static_cast<double>(after);
    state.counters["resolved"] = resolved;
    state.counters["resolved_per_s"] = seconds > 0 ? resolved / (seconds / n) : 0;
}
// The argument is the number of tiles; run_s at 8 divided by run_s at 1 gives the growth that the
// target limits.
BENCHMARK(BM_PointSymbols)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PointPolygon(benchmark::State& state)
{
    GDALAllRegister();
    const int tiles = static_cast<int>(state.range(0));
    const std::string layers[2] = {pointBenchLayer("residential", tiles), pointBenchLayer("others", tiles)};
    const std::string landuse = pointBenchLayer("landuse", tiles);
    double seconds = 0;
    std::size_t moved = 0;
    int run = 0;
    for (auto _ : state) {
        std::vector<DataStore*> stores;
        PointPolygonConflictSolver* solver = PointPolygonConflictSolver::create();
        for (int n = 0; n < 2; ++n) {
            DataStore* source = BenchShapefiles::openStore(layers[n]);
            stores.push_back(source);
            // Half sides are passed here, 25 each way, and the same values go to the two unify
            // setters below.
            solver->addPointSymbol(source, kPointBenchSide / 2, kPointBenchSide / 2);
            solver->addSourcePointLayer(source);
            stores.push_back(pointBenchOutput(source, "result" + std::to_string(n) + "_" + std::to_string(run)));
            solver->addResultLayer(stores.back());
        }
        ++run;
        // The land use comes last in stores, after source and result of both point layers, and is
        // released with them.
        stores.push_back(BenchShapefiles::openStore(landuse));
        solver->addRestrictPolygonLayer(stores.back());
        solver->setUnifyPointSymbolX(kPointBenchSide / 2);
        solver->setUnifyPointSymbolY(kPointBenchSide / 2);
        // The count after the run reads this same field, so the two names must stay equal.
        solver->setFlagField("FlagID");
        const Clock::time_point start = Clock::now();
        if (!solver->process())
            std::abort();
        seconds += pointBenchSeconds(start);
        PointPolygonConflictSolver::StoreList results;
        solver->getDstDataStore(results);
        // Reset in each iteration, so moved describes the last run while seconds adds up over all
        // of them. A point counts when its flag reads exactly "1".
        moved = 0;
        for (DataStore* result : results)
            for (const auto& row : ConflictTestSupport::conflictRowsOf(result, {"FlagID"}))
                moved += row.texts[0] == "1" ? 1 : 0;
        PointPolygonConflictSolver::destroy(solver);
        pointBenchRelease(stores);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tiles"] = tiles;
    state.counters["run_s"] = seconds / n;
    state.counters["resolved"] = static_cast<double>(moved);
    state.counters["resolved_per_s"] = seconds > 0 ? static_cast<double>(moved) / (seconds / n) : 0;
}
BENCHMARK(BM_PointPolygon)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
