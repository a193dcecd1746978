// The settlement weighting of mission 186 over the Liechtenstein land use
// (every polygon a candidate) weighed by the roads and buildings, each
// layer tiled kSettlementBenchTiles times side by side, store to store
// through the shapefile provider; beside it in the same run the same
// counts made with GEOS (50 m buffers, an STRtree per weighted layer,
// prepared intersects), the same weights and pick, and the kept features
// written through OGR. Target: at most 1.5 times the GEOS run with equal
// picks (counters "kept" and "fidsum").
//
// The point-group facade store to store over 1,000,000 generated points
// (ratio 0.5, no outline length limit) beside the kernel's simplification
// alone on the same coordinates. Target: at most 1.3 times the kernel.

#include <CartoKernel/point/PointGroupSimplifier.h>
#include <CartoOps/settlement/PointGroupSimplify.h>
#include <CartoOps/settlement/SettlementSelect.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

const int kSettlementBenchTiles = 100;
// Entries mirrored across the diagonal are reciprocals, such as 5 and 0.2, or 3 and 1/3, so
// changing one means changing its counterpart. Both settlement runs use this matrix, which gives
// them the same weights.
const double kSettlementBenchMatrix[9] = {1, 3, 5, 1.0 / 3, 1, 3, 0.2, 1.0 / 3, 1};
const int kGroupBenchCount = 1000000;

std::string settlementBenchScratch() { return BenchScratch::scratchFolder("settlement-select-bench"); }

// The three tiled layers, shifted by the roads' width so that they keep
// meeting.
struct SettlementBenchLayers {
    std::string landuse;
    std::string roads;
    std::string buildings;
};

// The tiled layers are prepared on the first call, with a filled landuse path as the sign that
// they exist. The benchmarks call it ahead of their loops, which keeps the tiling out of the
// timing.
const SettlementBenchLayers& settlementBenchLayers()
{
    static SettlementBenchLayers layers;
    if (layers.landuse.empty()) {
        GDALAllRegister();
        const double shift = BenchTiles::liechtensteinWidth("roads");
        layers.landuse = BenchTiles::tiledShapefile(settlementBenchScratch(), "landuse", kSettlementBenchTiles, shift);
        layers.roads = BenchTiles::tiledShapefile(settlementBenchScratch(), "roads", kSettlementBenchTiles, shift);
        layers.buildings =
            BenchTiles::tiledShapefile(settlementBenchScratch(), "buildings", kSettlementBenchTiles, shift);
    }
    return layers;
}

void BM_SettlementSelect(benchmark::State& state)
{
    const SettlementBenchLayers& layers = settlementBenchLayers();
    const std::string target = settlementBenchScratch() + "/kept.shp";
    double kept = 0;
    double fidsum = 0;
    for (auto _ : state) {
        // The stores are opened and released inside the timed loop, just as the GEOS run reads its
        // layers and closes its output inside its own.
        Vel::StoreCore::DataStore* landuse = BenchShapefiles::openStore(layers.landuse);
        Vel::StoreCore::DataStore* roads = BenchShapefiles::openStore(layers.roads);
        Vel::StoreCore::DataStore* buildings = BenchShapefiles::openStore(layers.buildings);
        Vel::StoreCore::DataStore* result = BenchShapefiles::createLike(landuse, target);
        Vel::CartoKernel::SettlementSelect op;
        op.addSrcDataStore(landuse);
        op.addResultLayer(result);
        op.addLayer(roads, 1.0, 2);
        op.addLayer(buildings, 1.0, 4);
        op.setEigen(kSettlementBenchMatrix, 9);
        // The GEOS run derives the number of features to keep from the same two scales, so both
        // places have to change together.
        op.setScale(10000, 50000);
        if (!op.process())
            state.SkipWithError("the settlement selection failed");
        // The count has to be read while the result is still open, since the next line releases
        // it.
        kept = static_cast<double>(result->GetFeatureCount(true));
        BenchShapefiles::release(result);
        BenchShapefiles::release(buildings);
        BenchShapefiles::release(roads);
        BenchShapefiles::release(landuse);
    }
    // The kept source FIDs, read back by their position in the source.
    GDALDatasetH check = GDALOpenEx(target.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    GDALDatasetH source = GDALOpenEx(layers.landuse.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (check != nullptr && source != nullptr) {
        OGRLayerH keptLayer = GDALDatasetGetLayer(check, 0);
        OGRLayerH all = GDALDatasetGetLayer(source, 0);
        // Features get new FIDs in the output, so the kept ones are recognised by their geometry,
        // written as text. This happens after the loop and is not timed.
        std::vector<std::string> wkts;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(keptLayer)) {
            char* text = nullptr;
            OGR_G_ExportToWkt(OGR_F_GetGeometryRef(feature), &text);
            wkts.emplace_back(text);
            CPLFree(text);
            OGR_F_Destroy(feature);
        }
        // The binary search below requires this order.
        std::sort(wkts.begin(), wkts.end());
        while (OGRFeatureH feature = OGR_L_GetNextFeature(all)) {
            char* text = nullptr;
            OGR_G_ExportToWkt(OGR_F_GetGeometryRef(feature), &text);
            // The FID added is that of the source feature, which makes the sum comparable with the
            // one BM_GeosSettlementCounts builds directly from its picks.
            if (std::binary_search(wkts.begin(), wkts.end(), std::string(text)))
                fidsum += static_cast<double>(OGR_F_GetFID(feature));
            CPLFree(text);
            OGR_F_Destroy(feature);
        }
    }
    if (check != nullptr)
        GDALClose(check);
    if (source != nullptr)
        GDALClose(source);
    state.counters["kept"] = kept;
    state.counters["fidsum"] = fidsum;
}

void BM_GeosSettlementCounts(benchmark::State& state)
{
    const SettlementBenchLayers& layers = settlementBenchLayers();
    const std::string target = settlementBenchScratch() + "/geos_kept.shp";
    Vel::CartoKernel::SettlementSelect weights;
    weights.setEigen(kSettlementBenchMatrix, 9);
    // The weights come from SettlementSelect itself, so a difference in the picks cannot stem from
    // a second way of deriving them. They are computed once, outside the timing.
    const std::vector<double> w = weights.getCriteriaWeights();
    double kept = 0;
    double fidsum = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        BenchShapefiles::OgrInput landuse(h, layers.landuse);
        // One total per land use geometry, kept across both weighted layers: 3 roads and 4
        // buildings meeting the zone give 7.
        std::vector<double> nearby(landuse.geometries.size(), 0.0);
        for (const std::string& path : {layers.roads, layers.buildings}) {
            BenchShapefiles::OgrInput weighted(h, path);
            GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
            // The item is the geometry itself, so a query hands back what the exact test needs.
            // The tree merely refers to it, and weighted must therefore stay alive until the tree
            // is destroyed.
            for (GEOSGeometry* g : weighted.geometries)
                GEOSSTRtree_insert_r(h, tree, g, g);
            for (std::size_t i = 0; i < landuse.geometries.size(); ++i) {
                GEOSGeometry* zone = GEOSBuffer_r(h, landuse.geometries[i], 50.0, 30);
                struct Hits {
                    std::vector<GEOSGeometry*> found;
                } hits;
                GEOSSTRtree_query_r(
                    h, tree, zone,
                    [](void* item, void* data) { static_cast<Hits*>(data)->found.push_back(static_cast<GEOSGeometry*>(item)); },
                    &hits);
                // Here the zone is prepared, because one zone is tested against many candidates
                // and the preparation pays off over all of them.
                const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, zone);
                for (GEOSGeometry* hit : hits.found)
                    if (GEOSPreparedIntersects_r(h, prepared, hit) == 1)
                        nearby[i] += 1.0;
                // The prepared form refers to the zone, so it goes first.
                GEOSPreparedGeom_destroy_r(h, prepared);
                GEOSGeom_destroy_r(h, zone);
            }
            GEOSSTRtree_destroy_r(h, tree);
            weighted.release(h);
        }
        std::vector<std::pair<double, std::size_t>> order;
        for (std::size_t i = 0; i < landuse.geometries.size(); ++i) {
            double area = 0.0;
            GEOSArea_r(h, landuse.geometries[i], &area);
            // The score is stored negated, so that ascending order puts the highest first: scores
            // 5 and 8 become -5 and -8, and -8 leads. Equal scores fall back on the index, so the
            // earlier feature wins.
            order.emplace_back(-(w[0] * nearby[i] + w[1] * area), i);
        }
        std::stable_sort(order.begin(), order.end());
        // The share kept is the square root of the scale ratio, about 0.447 here, and the cast
        // drops the fraction: 1,000 features would give 447.
        const int count =
            static_cast<int>(std::sqrt(10000.0 / 50000.0) * static_cast<double>(OGR_L_GetFeatureCount(landuse.layer, TRUE)));
        std::vector<std::size_t> chosen;
        // The count comes from the layer and the order from the geometries, so the second bound
        // guards against asking for more entries than there are.
        for (int i = 0; i < count && i < static_cast<int>(order.size()); ++i)
            chosen.push_back(order[static_cast<std::size_t>(i)].second);
        // Back from score order to source order, so the features are written in the order in which
        // they were read.
        std::sort(chosen.begin(), chosen.end());
        BenchShapefiles::removeShapefile(target);
        GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), target.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH outLayer = GDALDatasetCreateLayer(out, "geos_kept", nullptr, wkbPolygon, nullptr);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(landuse.layer);
        // SetFrom matches fields by name, so the output needs the source fields before the first
        // feature is copied.
        for (int f = 0; f < OGR_FD_GetFieldCount(definition); ++f)
            OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, f), TRUE);
        // Reset in each iteration, so the counters describe one run however often the loop
        // repeats.
        kept = 0;
        fidsum = 0;
        for (std::size_t i : chosen) {
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
            OGR_F_SetFrom(copy, landuse.features[i], TRUE);
            // A feature enters the count and the FID sum just when its write succeeds, so both
            // describe what is in the file.
            if (OGR_L_CreateFeature(outLayer, copy) == OGRERR_NONE) {
                ++kept;
                fidsum += static_cast<double>(OGR_F_GetFID(landuse.features[i]));
            }
            OGR_F_Destroy(copy);
        }
        GDALClose(out);
        // Features and geometries are released while the context they were made with still exists;
        // finishing it has to come last.
        landuse.release(h);
        GEOS_finish_r(h);
    }
    state.counters["kept"] = kept;
    state.counters["fidsum"] = fidsum;
}

// 1,000,000 points in clusters and a thin background over a 10 km square,
// written once per run.
std::string groupBenchSource()
{
    const std::string path = settlementBenchScratch() + "/group.shp";
    if (std::filesystem::exists(path))
        return path;
    GDALAllRegister();
    GDALDatasetH data = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(data, "group", nullptr, wkbPoint, nullptr);
    OGRFieldDefnH kind = OGR_Fld_Create("kind", OFTInteger);
    OGR_L_CreateField(layer, kind, TRUE);
    OGR_Fld_Destroy(kind);
    std::mt19937 random(115);
    std::uniform_real_distribution<double> across(0.0, 10000.0);
    for (int i = 0; i < kGroupBenchCount; ++i) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        // The value cycles through 0 to 6 with the position, so point 9 gets 2.
        OGR_F_SetFieldInteger(feature, 0, i % 7);
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        // Both coordinates are drawn evenly over the square. Each point-group benchmark reads them
        // back from this file, so the two work on identical input.
        OGR_G_SetPoint_2D(point, 0, across(random), across(random));
        OGR_F_SetGeometryDirectly(feature, point);
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(feature);
    }
    GDALClose(data);
    return path;
}

void BM_PointGroupFacade(benchmark::State& state)
{
    const std::string source = groupBenchSource();
    const std::string target = settlementBenchScratch() + "/group_kept.shp";
    double kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vel::StoreCore::DataStore* points = BenchShapefiles::openStore(source);
        Vel::StoreCore::DataStore* result = BenchShapefiles::createLike(points, target);
        state.ResumeTiming();
        Vel::StoreCore::StoreCoreVectorT<int> fids;
        // The ratio and the limit are repeated in BM_PointGroupKernel and must stay equal there,
        // or the two times no longer describe the same task.
        if (!Vel::CartoKernel::PointGroupSimplify::simplify(points, fids, result, 0.5, 3.4028234663852886e38))
            state.SkipWithError("the point-group simplification failed");
        kept = static_cast<double>(result->GetFeatureCount(true));
        // Releasing the result is timed, so work done on closing the output counts towards the
        // facade, while opening the stores and releasing the source do not.
        BenchShapefiles::release(result);
        state.PauseTiming();
        BenchShapefiles::release(points);
        state.ResumeTiming();
    }
    state.counters["kept"] = kept;
}

// Measures the simplification alone: the coordinates are read into memory before the loop, in file
// order, so the gap to BM_PointGroupFacade shows the cost of going through the stores.
void BM_PointGroupKernel(benchmark::State& state)
{
    const std::string source = groupBenchSource();
    Vel::Geometries::GeoVectorT<Vel::Geometries::Point> coordinates;
    GDALDatasetH data = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(data, 0);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH g = OGR_F_GetGeometryRef(feature);
        coordinates.push_back(Vel::Geometries::Point(OGR_G_GetX(g, 0), OGR_G_GetY(g, 0)));
        OGR_F_Destroy(feature);
    }
    GDALClose(data);
    double kept = 0;
    // Each pass starts from the same coordinates, and the size of the returned set is the number
    // kept, to be held against the feature count of the facade.
    for (auto _ : state)
        kept = static_cast<double>(
            Vel::CartoKernel::PointGroupSimplifier::simplify(coordinates, 0.5, 3.4028234663852886e38).size());
    state.counters["kept"] = kept;
}

} // namespace

// Benchmarks run in the order of registration, so each operator is followed by the run it is
// measured against. A single iteration limits the time spent on layers of this size.
BENCHMARK(BM_SettlementSelect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosSettlementCounts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PointGroupFacade)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PointGroupKernel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
