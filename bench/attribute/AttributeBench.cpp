// The count of related features of CartoOps over the Liechtenstein
// buildings tiled 54 times (about 201,000 features) and the land use tiled
// with them, shapefile to shapefile: the buildings intersecting each land
// use polygon counted into a new field of a copy of the land use, beside a
// GEOS STRtree of the buildings queried with each polygon prepared
// (intersects). Target: at most 2 times GEOS. Counter: buildings counted.

#include <CartoOps/attribute/GeometrySptialInfo.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>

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

constexpr int kAttributeBenchTiles = 54;

std::string attributeBenchScratch()
{
    return BenchScratch::scratchFolder("attribute-bench");
}

// Both layers shifted by the wider extent, so that each land use tile keeps
// its buildings.
std::string attributeBenchLayer(const char* name)
{
    GDALAllRegister();
    const double shift =
        std::max(BenchTiles::liechtensteinWidth("buildings"), BenchTiles::liechtensteinWidth("landuse"));
    return BenchTiles::tiledShapefile(attributeBenchScratch(), name, kAttributeBenchTiles, shift);
}

void BM_GeometrySptialInfoCount(benchmark::State& state)
{
    const std::string buildingsPath = attributeBenchLayer("buildings");
    const std::string landusePath = attributeBenchLayer("landuse");
    double counted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DataStore* landuse = BenchShapefiles::openUpdatableCopy(landusePath, attributeBenchScratch() + "/counted.shp");
        state.ResumeTiming();
        DataStore* buildings = BenchShapefiles::openStore(buildingsPath);
        if (buildings == nullptr || landuse == nullptr)
            std::abort();
        DataStore* result = nullptr;
        {
            Vel::CartoKernel::GeometrySptialInfo info;
            info.addSrcDataStore(buildings);
            info.addPolygonDataStore(landuse);
            info.setAssociationType(1);
            info.setNumberField("NUM");
            info.setFieldType(0);
            if (!info.process())
                std::abort();
            result = info.getResultDataStores()[0];
        }
        counted = BenchShapefiles::fieldSum(result, "NUM");
        BenchShapefiles::release(result);
        BenchShapefiles::release(buildings);
    }
    state.counters["counted"] = counted;
}

void BM_GeosStrtreeIntersectsCount(benchmark::State& state)
{
    const std::string buildingsPath = attributeBenchLayer("buildings");
    const std::string landusePath = attributeBenchLayer("landuse");
    double counted = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        std::vector<GEOSGeometry*> buildings = BenchOgrGeos::readGeometries(h, buildingsPath);
        std::vector<GEOSGeometry*> landuse = BenchOgrGeos::readGeometries(h, landusePath);
        counted = static_cast<double>(BenchOgrGeos::preparedStrtreeCount(h, buildings, landuse, true));
        for (GEOSGeometry* geometry : buildings)
            GEOSGeom_destroy_r(h, geometry);
        for (GEOSGeometry* geometry : landuse)
            GEOSGeom_destroy_r(h, geometry);
        GEOS_finish_r(h);
    }
    state.counters["counted"] = counted;
}

} // namespace

BENCHMARK(BM_GeometrySptialInfoCount)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosStrtreeIntersectsCount)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
