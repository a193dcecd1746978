// The polygon cutting operators of CartoOps over the Liechtenstein
// buildings tiled 54 times (about 201,000 features) and the roads tiled
// with them, shapefile to shapefile:
// - the buildings cut by 2 m buffers of the roads crossing them, beside
//   GEOS: the road buffers (GEOSBufferWithStyle, flat ends, round joins),
//   an STRtree of them, the union of the buffers near each building and the
//   difference, written through OGR; target at most 1.5 times GEOS;
// - the buildings split by a 2 x 2 grid over each envelope, beside
//   GEOSClipByRect per cell, written through OGR; target at most 2 times
//   GEOS.
// Counters: features written.

#include <CartoOps/polygoncut/PolygonCutWithLineBuffer.h>
#include <CartoOps/polygoncut/PolygonSplitByGridLine.h>

#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// About 201,000 buildings over 54 tiles make some 3,700 in each copy of the town.
constexpr int kPolygonCutBenchTiles = 54;
// Used as the operator's buffer width and as the GEOS buffer distance, so both sides are set from
// the same number.
constexpr double kPolygonCutBenchWidth = 2.0;
// Cells along each side of an envelope. GEOS yields at most one geometry per cell, so a building
// becomes at most 2 x 2 = 4 features.
constexpr int kPolygonCutBenchCells = 2;

// Inputs and results share this folder, so each benchmark writes under a file name of its own:
// cut, peercut, grid and peergrid.
std::string polygonCutBenchScratch()
{
    return BenchScratch::scratchFolder("polygoncut-bench");
}

// Both layers shifted by the wider extent, so that each building tile keeps
// its roads.
std::string polygonCutBenchLayer(const char* name)
{
    // Drivers must be registered before GDAL can open or create a shapefile. The benchmarks call
    // this function before their first GDALOpenEx and so depend on it too; repeated calls do no
    // harm.
    GDALAllRegister();
    // If the buildings were 9,000 m wide and the roads 12,000 m, both layers would move by 12,000
    // m per tile.
    const double shift = std::max(BenchTiles::liechtensteinWidth("buildings"), BenchTiles::liechtensteinWidth("roads"));
    return BenchTiles::tiledShapefile(polygonCutBenchScratch(), name, kPolygonCutBenchTiles, shift);
}

// Must run before the result store is released. The callers do this inside the timed loop, so the
// query is part of our measured time.
double polygonCutBenchCount(DataStore* store)
{
    return static_cast<double>(
        store->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects).size());
}

// The features, their geometries replaced by GEOS results (a feature
// without one dropped), written like the source layer.
long polygonCutBenchWrite(GEOSContextHandle_t h, std::vector<OGRFeatureH>& features,
    std::vector<std::vector<GEOSGeometry*>>& results, OGRLayerH source, const std::string& path)
{
    // features[i] and results[i] belong together, and both are used up here: the features are
    // destroyed and the geometries freed. The results vector still holds the old pointers
    // afterwards, so a caller must not read or free them again.
    std::vector<OGRFeatureH> written;
    for (std::size_t i = 0; i < features.size(); ++i) {
        for (GEOSGeometry* result : results[i]) {
            // The clone carries the attributes of the source feature, so a building in four pieces
            // gives four features with the same attributes.
            OGRFeatureH copy = OGR_F_Clone(features[i]);
            // OGR_F_SetGeometryDirectly takes ownership of the converted OGR geometry. The GEOS
            // original remains ours and is freed two lines below.
            OGR_F_SetGeometryDirectly(copy, BenchOgrGeos::toOgr(h, result));
            written.push_back(copy);
            GEOSGeom_destroy_r(h, result);
        }
        OGR_F_Destroy(features[i]);
    }
    features.clear();
    // A shapefile left by an earlier run would stand in the way of creating the new one.
    BenchShapefiles::removeShapefile(path);
    return BenchOgrGeos::writeFeaturesLike(written, source, path, "peer");
}

void BM_PolygonCutWithLineBuffer(benchmark::State& state)
{
    // Tiling the layers happens ahead of the loop and is not timed, whereas opening the stores and
    // writing the result are.
    const std::string buildingsPath = polygonCutBenchLayer("buildings");
    const std::string roadsPath = polygonCutBenchLayer("roads");
    double written = 0;
    for (auto _ : state) {
        DataStore* buildings = BenchShapefiles::openStore(buildingsPath);
        DataStore* roads = BenchShapefiles::openStore(roadsPath);
        DataStore* result = BenchShapefiles::createLike(buildings, polygonCutBenchScratch() + "/cut.shp");
        // A run without its stores would report a meaningless time, so the process ends instead.
        if (buildings == nullptr || roads == nullptr || result == nullptr)
            std::abort();
        {
            // The inner scope destroys the operator, which was given pointers to all three stores,
            // before any of them is released.
            Vel::CartoKernel::PolygonCutWithLineBuffer cut;
            cut.addRoadDataStore(roads);
            cut.setBuildingDataStore(buildings);
            cut.setDstDataStore(result);
            cut.setBufferWidth(kPolygonCutBenchWidth);
            if (!cut.beginCut())
                std::abort();
        }
        written = polygonCutBenchCount(result);
        BenchShapefiles::release(result);
        BenchShapefiles::release(roads);
        BenchShapefiles::release(buildings);
    }
    state.counters["written"] = written;
}

void BM_GeosRoadBufferDifference(benchmark::State& state)
{
    const std::string buildingsPath = polygonCutBenchLayer("buildings");
    const std::string roadsPath = polygonCutBenchLayer("roads");
    double written = 0;
    for (auto _ : state) {
        // A fresh context for each iteration; every GEOS object made below must be freed before
        // GEOS_finish_r closes it.
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH in = GDALOpenEx(buildingsPath.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        std::vector<OGRFeatureH> features;
        std::vector<GEOSGeometry*> buildings;
        // Fills both vectors in step, so index i means the same building in features, buildings
        // and results.
        BenchOgrGeos::readFeatures(h, layer, features, buildings);
        std::vector<GEOSGeometry*> roads = BenchOgrGeos::readGeometries(h, roadsPath);
        std::vector<GEOSGeometry*> buffers;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (GEOSGeometry* road : roads) {
            // 16 segments per quarter circle, flat caps (2), round joins (1). The mitre limit of 5
            // has no effect on round joins. The distance applies to each side, so 2 m gives a band
            // 4 m wide.
            GEOSGeometry* buffer = GEOSBufferWithStyle_r(h, road, kPolygonCutBenchWidth, 16, 2, 1, 5);
            if (buffer != nullptr) {
                buffers.push_back(buffer);
                // The buffer is its own payload, so a query hands back the geometry directly. The
                // tree does not own it, hence the separate buffers vector that frees it later.
                GEOSSTRtree_insert_r(h, tree, buffer, buffer);
            }
        }
        std::vector<std::vector<GEOSGeometry*>> results(buildings.size());
        // A GEOS query callback is a plain function pointer, and only a lambda without captures
        // converts to one. The hits therefore travel through the void pointer to this struct.
        struct Near {
            std::vector<GEOSGeometry*> buffers;
        } near;
        for (std::size_t i = 0; i < buildings.size(); ++i) {
            near.buffers.clear();
            // Hits are judged by envelope alone, so a buffer found here may not touch the
            // building. The difference then removes nothing, and the result is still right.
            GEOSSTRtree_query_r(
                h, tree, buildings[i],
                [](void* item, void* data) {
                    static_cast<Near*>(data)->buffers.push_back(static_cast<GEOSGeometry*>(item));
                },
                &near);
            // No road is near, so the costly overlay is skipped. The building is cloned because
            // polygonCutBenchWrite frees the results and the originals are freed again at the end.
            if (near.buffers.empty()) {
                results[i].push_back(GEOSGeom_clone_r(h, buildings[i]));
                continue;
            }
            // The collection takes ownership of its members, but a buffer is still needed by the
            // tree and by other buildings beside the same road, so copies go in.
            std::vector<GEOSGeometry*> clones;
            for (GEOSGeometry* buffer : near.buffers)
                clones.push_back(GEOSGeom_clone_r(h, buffer));
            GEOSGeometry* collection = GEOSGeom_createCollection_r(
                h, GEOS_GEOMETRYCOLLECTION, clones.data(), static_cast<unsigned>(clones.size()));
            // Merges overlapping buffers, as at a road junction, so that one difference per
            // building is enough.
            GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
            GEOSGeom_destroy_r(h, collection);
            GEOSGeometry* remainder = united != nullptr ? GEOSDifference_r(h, buildings[i], united) : nullptr;
            if (united != nullptr)
                GEOSGeom_destroy_r(h, united);
            // GEOSisEmpty_r returns 1 for empty and 2 on an error, so a geometry that could not be
            // tested is kept. A building wholly inside the buffers leaves an empty remainder and
            // is dropped; one cut in two stays a single multi-part feature.
            if (remainder != nullptr && GEOSisEmpty_r(h, remainder) != 1)
                results[i].push_back(remainder);
            else if (remainder != nullptr)
                GEOSGeom_destroy_r(h, remainder);
        }
        written = static_cast<double>(
            polygonCutBenchWrite(h, features, results, layer, polygonCutBenchScratch() + "/peercut.shp"));
        // The tree goes before the buffers it refers to.
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* geometry : buffers)
            GEOSGeom_destroy_r(h, geometry);
        for (GEOSGeometry* geometry : roads)
            GEOSGeom_destroy_r(h, geometry);
        for (GEOSGeometry* geometry : buildings)
            GEOSGeom_destroy_r(h, geometry);
        // The layer belongs to this dataset and served as the pattern for writing, so the dataset
        // stays open until the result is written.
        GDALClose(in);
        GEOS_finish_r(h);
    }
    state.counters["written"] = written;
}

void BM_PolygonSplitByGridLine(benchmark::State& state)
{
    const std::string buildingsPath = polygonCutBenchLayer("buildings");
    double written = 0;
    for (auto _ : state) {
        DataStore* buildings = BenchShapefiles::openStore(buildingsPath);
        DataStore* result = BenchShapefiles::createLike(buildings, polygonCutBenchScratch() + "/grid.shp");
        if (buildings == nullptr || result == nullptr)
            std::abort();
        {
            // As in the line-buffer cut, the scope ends the operator's life before its stores are
            // released.
            Vel::CartoKernel::PolygonSplitByGridLine split;
            split.addSourceDataStore(buildings);
            split.addDstDataStore(result);
            split.setHorize(kPolygonCutBenchCells);
            split.setVertical(kPolygonCutBenchCells);
            if (!split.process())
                std::abort();
        }
        written = polygonCutBenchCount(result);
        BenchShapefiles::release(result);
        BenchShapefiles::release(buildings);
    }
    state.counters["written"] = written;
}

void BM_GeosClipByRectGrid(benchmark::State& state)
{
    const std::string buildingsPath = polygonCutBenchLayer("buildings");
    double written = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH in = GDALOpenEx(buildingsPath.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        std::vector<OGRFeatureH> features;
        std::vector<GEOSGeometry*> buildings;
        BenchOgrGeos::readFeatures(h, layer, features, buildings);
        std::vector<std::vector<GEOSGeometry*>> results(buildings.size());
        for (std::size_t i = 0; i < buildings.size(); ++i) {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            GEOSGeom_getXMin_r(h, buildings[i], &x0);
            GEOSGeom_getYMin_r(h, buildings[i], &y0);
            GEOSGeom_getXMax_r(h, buildings[i], &x1);
            GEOSGeom_getYMax_r(h, buildings[i], &y1);
            // An envelope from x 100 to 120 gives dx = 10 and columns 100 to 110 and 110 to 120.
            // The right edge of one column and the left edge of the next come from the same
            // product, so no gap opens between them.
            const double dx = (x1 - x0) / kPolygonCutBenchCells;
            const double dy = (y1 - y0) / kPolygonCutBenchCells;
            for (int r = 0; r < kPolygonCutBenchCells; ++r) {
                for (int c = 0; c < kPolygonCutBenchCells; ++c) {
                    GEOSGeometry* piece = GEOSClipByRect_r(
                        h, buildings[i], x0 + c * dx, y0 + r * dy, x0 + (c + 1) * dx, y0 + (r + 1) * dy);
                    // Null means that the clip failed; the cell is skipped and the other cells of
                    // the building still count.
                    if (piece == nullptr)
                        continue;
                    double area = 0.0;
                    GEOSArea_r(h, piece, &area);
                    // Drops cells the building does not reach and those it touches only in a point
                    // or line: an L-shaped building may fill three of its four cells. The area
                    // starts at 0, so a failed measurement drops the piece too.
                    if (area > 0.0)
                        results[i].push_back(piece);
                    else
                        GEOSGeom_destroy_r(h, piece);
                }
            }
        }
        written = static_cast<double>(
            polygonCutBenchWrite(h, features, results, layer, polygonCutBenchScratch() + "/peergrid.shp"));
        for (GEOSGeometry* geometry : buildings)
            GEOSGeom_destroy_r(h, geometry);
        GDALClose(in);
        GEOS_finish_r(h);
    }
    state.counters["written"] = written;
}

} // namespace

// Benchmarks run in the order of registration, so each operator is followed by its GEOS
// counterpart. One iteration is one complete run from file to file.
BENCHMARK(BM_PolygonCutWithLineBuffer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosRoadBufferDifference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PolygonSplitByGridLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosClipByRectGrid)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
