// The polygon selection operators of CartoOps over the Liechtenstein
// buildings tiled 54 times (about 201,000 features) and the land use tiled
// with them, shapefile to shapefile:
// - the size selection (area above 100 square metres, one default limit)
//   beside OGR reading the buildings, filtering them by OGR_G_Area and
//   writing the same features; target at most 1.5 times OGR;
// - the buildings counted inside each land use polygon (interior point
//   inside) into a new field, beside a GEOS STRtree of the buildings'
//   points on surface queried with each polygon prepared (contains);
//   target at most 2 times GEOS.
// Counters: features written, buildings counted.

#include <CartoOps/polygonselect/PolygonInnerInfo.h>
#include <CartoOps/polygonselect/PolygonSelect.h>

#include <OverlayOps/DataStoreImport.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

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
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

constexpr int kPolygonSelectBenchTiles = 54;
// The same limit goes to both selections. The OGR side keeps areas strictly above it, so a
// building of exactly 100.0 is dropped there.
constexpr double kPolygonSelectBenchArea = 100.0;

std::string polygonSelectBenchScratch()
{
    return BenchScratch::scratchFolder("polygonselect-bench");
}

// Both layers shifted by the wider extent, so that each land use tile keeps
// its buildings.
double polygonSelectBenchShift()
{
    // With buildings 10 km wide and land use 12 km wide, both layers would step by 12 km, and tile
    // 3 of the buildings would still lie on tile 3 of the land use. Separate steps of 10 and 12 km
    // would already put them 6 km apart at that point.
    return std::max(BenchTiles::liechtensteinWidth("buildings"), BenchTiles::liechtensteinWidth("landuse"));
}

// Registers the GDAL drivers before the tiled file is requested. The benchmarks call this ahead of
// their loops, so building the layers is not timed.
std::string polygonSelectBenchLayer(const char* name)
{
    GDALAllRegister();
    return BenchTiles::tiledShapefile(
        polygonSelectBenchScratch(), name, kPolygonSelectBenchTiles, polygonSelectBenchShift());
}

// Takes the figure from a query on the store itself, not from anything the operator reports.
double polygonSelectBenchCount(DataStore* store)
{
    return static_cast<double>(
        store->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects).size());
}

// Opening the stores, the query for the selection, the writing and the final count all fall inside
// the timed loop. If a store is missing or the selection reports failure, the program ends instead
// of giving a time.
void BM_PolygonSelectByArea(benchmark::State& state)
{
    const std::string buildingsPath = polygonSelectBenchLayer("buildings");
    double written = 0;
    for (auto _ : state) {
        DataStore* buildings = BenchShapefiles::openStore(buildingsPath);
        const std::string outPath = polygonSelectBenchScratch() + "/selected.shp";
        DataStore* result = BenchShapefiles::createLike(buildings, outPath);
        if (buildings == nullptr || result == nullptr)
            std::abort();
        {
            // The block destroys the operator before its two stores are counted and released. The
            // operator is given the features to choose from as a selection, here the result of a
            // query over the whole source store.
            Vel::CartoKernel::PolygonSelect select;
            select.setSourceDataStore(buildings);
            select.setDstDataStore(result);
            select.setSourceSelection(
                buildings->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects));
            select.setMethod(2);
            select.setDefaultLimitArea(kPolygonSelectBenchArea);
            if (!select.selectPolygon(true))
                std::abort();
        }
        written = polygonSelectBenchCount(result);
        BenchShapefiles::release(result);
        BenchShapefiles::release(buildings);
    }
    state.counters["written"] = written;
}

// Reads each feature once and writes it straight on when it passes, so this is close to the least
// work a shapefile to shapefile filter can do with OGR. Features without a geometry are skipped
// before the area is asked for.
void BM_OgrAreaFilterWrite(benchmark::State& state)
{
    const std::string buildingsPath = polygonSelectBenchLayer("buildings");
    double written = 0;
    for (auto _ : state) {
        GDALDatasetH in = GDALOpenEx(buildingsPath.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        const std::string outPath = polygonSelectBenchScratch() + "/ogr.shp";
        BenchShapefiles::removeShapefile(outPath);
        GDALDatasetH out =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), outPath.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH to = BenchOgrGeos::createLayerLike(
            out, "ogr", OGR_L_GetGeomType(layer), layer, OGR_L_GetSpatialRef(layer));
        written = 0;
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            if (geometry != nullptr && OGR_G_Area(geometry) > kPolygonSelectBenchArea) {
                OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(to));
                // SetFrom copies the geometry together with the attributes, so the copy needs no
                // further geometry call. Only features the driver accepted are counted.
                OGR_F_SetFrom(copy, feature, TRUE);
                if (OGR_L_CreateFeature(to, copy) == OGRERR_NONE)
                    ++written;
                OGR_F_Destroy(copy);
            }
            OGR_F_Destroy(feature);
        }
        // The output is closed within the loop so that the cost of finishing the files is part of
        // the time.
        GDALClose(out);
        GDALClose(in);
    }
    state.counters["written"] = written;
}

// Unlike the selection, this operator adds its count field to the land use, so each iteration
// works on a fresh copy. The counter is the sum of that field over the polygons; a building found
// inside two overlapping polygons adds 2.
void BM_PolygonInnerInfoCount(benchmark::State& state)
{
    const std::string buildingsPath = polygonSelectBenchLayer("buildings");
    const std::string landusePath = polygonSelectBenchLayer("landuse");
    double counted = 0;
    for (auto _ : state) {
        // Making the copy is preparation and is kept off the clock; opening the buildings comes
        // after the clock resumes and is timed.
        state.PauseTiming();
        DataStore* landuse =
            BenchShapefiles::openUpdatableCopy(landusePath, polygonSelectBenchScratch() + "/counted.shp");
        state.ResumeTiming();
        DataStore* buildings = BenchShapefiles::openStore(buildingsPath);
        if (buildings == nullptr || landuse == nullptr)
            std::abort();
        DataStore* result = nullptr;
        {
            Vel::CartoKernel::PolygonInnerInfo info;
            info.addSrcDataStore(buildings);
            info.addPolygonDataStore(landuse);
            info.setProcessMode(Vel::CartoKernel::PolygonInnerInfo::ProcessMode_Count);
            info.setNumberField("NUM");
            info.setFieldType(0);
            if (!info.process())
                std::abort();
            // The result store is fetched after process() has succeeded, and the pointer is kept
            // outside the block because the sum and the release come after the operator is gone.
            result = info.getResultDataStores()[0];
        }
        counted = BenchShapefiles::fieldSum(result, "NUM");
        BenchShapefiles::release(result);
        BenchShapefiles::release(buildings);
    }
    state.counters["counted"] = counted;
}

// Reading both shapefiles is timed here. The outcome is just a total: this pass writes no field
// and no file, which should be kept in mind when its time is set beside the one above.
void BM_GeosStrtreeContainsCount(benchmark::State& state)
{
    const std::string buildingsPath = polygonSelectBenchLayer("buildings");
    const std::string landusePath = polygonSelectBenchLayer("landuse");
    double counted = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        std::vector<GEOSGeometry*> buildings = BenchOgrGeos::readGeometries(h, buildingsPath);
        std::vector<GEOSGeometry*> landuse = BenchOgrGeos::readGeometries(h, landusePath);
        std::vector<GEOSGeometry*> points;
        points.reserve(buildings.size());
        // Each building is replaced by one point on its surface, so a building that crosses a
        // border counts for the polygon holding that point and not for both neighbours. A building
        // for which GEOS returns no point is left out.
        for (GEOSGeometry* building : buildings)
            if (GEOSGeometry* point = GEOSPointOnSurface_r(h, building))
                points.push_back(point);
        counted = static_cast<double>(BenchOgrGeos::preparedStrtreeCount(h, points, landuse, false));
        // The points are new geometries, separate from the buildings, so all three lists have to
        // be freed, and before the context is finished.
        for (GEOSGeometry* geometry : points)
            GEOSGeom_destroy_r(h, geometry);
        for (GEOSGeometry* geometry : buildings)
            GEOSGeom_destroy_r(h, geometry);
        for (GEOSGeometry* geometry : landuse)
            GEOSGeom_destroy_r(h, geometry);
        GEOS_finish_r(h);
    }
    state.counters["counted"] = counted;
}

} // namespace

// One iteration each, since a single pass already handles the whole tiled layer. Operator and
// baseline are registered in turn so that each pair runs together.
BENCHMARK(BM_PolygonSelectByArea)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OgrAreaFilterWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PolygonInnerInfoCount)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosStrtreeContainsCount)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
