// The topology simplification of CartoOps, shapefile to shapefile, with the
// distance method (3): the US counties (3,107) at 100 m and 1 km and the
// Czech parcels (644) at 1 m. Beside it in the same run: GEOS's
// topology-preserving simplification of every feature by itself, followed
// by a unary union of the results (the overlap check). The target is at
// most twice GEOS's time.
// Counters (of the last iteration, measured outside the timing): overlap,
// the area covered twice (sum of the areas less the union's), and gap, the
// area of holes of the union that the source's union does not have.

#include <CartoOps/simplify/DataTopologySimplify.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// One row of the table that both benchmarks index with state.range(0), so the two run on the same
// file with the same tolerance, given in the units of the layer's coordinates.
struct SimplifyBenchCase {
    const char* folder;
    const char* layer;
    double tolerance;
};

// The registrations at the end pass 0 to 2 as an index with no range check, so a new row also
// needs a wider DenseRange on both.
const SimplifyBenchCase kSimplifyBenchCases[] = {
    {"us-counties", "counties", 100.0}, {"us-counties", "counties", 1000.0}, {"cadastre-cz", "parcely", 1.0}};

std::string simplifyBenchSource(const SimplifyBenchCase& c)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/" + c.folder + "/" + c.layer + ".shp";
}

void simplifyBenchRemoveShapefile(const std::string& path)
{
    // A shapefile is a set of files with one base name: simplified.shp leads to simplified.dbf and
    // so on. remove takes a missing file as no error, which the first iteration relies on.
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".rsi"})
        std::filesystem::remove(std::filesystem::path(path).replace_extension(extension));
}

// The area of the holes of the geometry's polygons.
double simplifyBenchHoleArea(GEOSContextHandle_t h, const GEOSGeometry* geometry)
{
    double total = 0.0;
    // A single polygon counts as a collection of one, so polygons and multipolygons take the same
    // loop.
    for (int i = 0; i < GEOSGetNumGeometries_r(h, geometry); ++i) {
        const GEOSGeometry* polygon = GEOSGetGeometryN_r(h, geometry, i);
        if (GEOSGeomTypeId_r(h, polygon) != GEOS_POLYGON)
            continue;
        for (int k = 0; k < GEOSGetNumInteriorRings_r(h, polygon); ++k) {
            // The ring still belongs to its polygon, while GEOSGeom_createPolygon_r takes over the
            // ring it is given. Hence the clone, which is freed along with the hole.
            GEOSGeometry* ring = GEOSGeom_clone_r(h, GEOSGetInteriorRingN_r(h, polygon, k));
            GEOSGeometry* hole = GEOSGeom_createPolygon_r(h, ring, nullptr, 0);
            double area = 0.0;
            GEOSArea_r(h, hole, &area);
            total += area;
            GEOSGeom_destroy_r(h, hole);
        }
    }
    return total;
}

struct SimplifyBenchCover {
    double overlap = 0.0;
    double gap = 0.0;
};

// Overlap and gap of the polygons against the source's union holes.
SimplifyBenchCover simplifyBenchCover(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& polygons,
                                      double sourceHoles)
{
    SimplifyBenchCover cover;
    double sum = 0.0;
    std::vector<GEOSGeometry*> valid;
    for (GEOSGeometry* polygon : polygons) {
        // Anything but a clear 1 (0 is invalid, 2 an exception) goes through the repair. Both ways
        // give a new geometry, so the caller keeps its polygon.
        GEOSGeometry* repaired = GEOSisValid_r(h, polygon) == 1 ? GEOSGeom_clone_r(h, polygon)
                                                                 : GEOSMakeValid_r(h, polygon);
        if (repaired == nullptr)
            continue;
        double area = 0.0;
        GEOSArea_r(h, repaired, &area);
        sum += area;
        valid.push_back(repaired);
    }
    // The collection takes over the repaired geometries, though not the vector's array, so
    // destroying it below frees them too.
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, valid.data(), static_cast<unsigned>(valid.size()));
    GEOSGeometry* all = GEOSUnaryUnion_r(h, collection);
    if (all != nullptr) {
        double area = 0.0;
        GEOSArea_r(h, all, &area);
        // Two unit squares that share half a square have a sum of 2 and a union of 1.5: an overlap
        // of 0.5. A spot covered three times counts twice.
        cover.overlap = sum - area;
        // Holes smaller than the source's would give a negative difference, which becomes 0.
        cover.gap = std::max(0.0, simplifyBenchHoleArea(h, all) - sourceHoles);
        GEOSGeom_destroy_r(h, all);
    }
    GEOSGeom_destroy_r(h, collection);
    return cover;
}

double simplifyBenchSourceHoles(GEOSContextHandle_t h, const std::string& path)
{
    std::vector<GEOSGeometry*> source = BenchOgrGeos::readGeometries(h, path);
    // With 0 given as the source's holes nothing is subtracted, so gap comes back as the whole
    // hole area of the source's own union.
    SimplifyBenchCover none = simplifyBenchCover(h, source, 0.0);
    for (GEOSGeometry* geometry : source)
        GEOSGeom_destroy_r(h, geometry);
    return none.gap;
}

void BM_TopologySimplify(benchmark::State& state)
{
    GDALAllRegister();
    const SimplifyBenchCase& c = kSimplifyBenchCases[state.range(0)];
    const std::string source = simplifyBenchSource(c);
    const std::string target = BenchScratch::scratchFolder("topology-simplify-bench") + "/simplified.shp";
    for (auto _ : state) {
        // Each iteration has to write a new shapefile, so the last one is removed with the clock
        // stopped. Removing it here rather than at the end leaves the final output on disk for the
        // measurement after the loop.
        state.PauseTiming();
        simplifyBenchRemoveShapefile(target);
        state.ResumeTiming();
        DataStore* store = dynamic_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, source.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
        DataStore* result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            Vel::StoreCore::DatastoreType_SHP, target.c_str(), "simplified", store->GetFeatureSchema(), "",
            Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
        {
            // The operation is given pointers to both stores, so the inner block ends its life
            // before they are released.
            Vel::CartoKernel::DataTopologySimplify op;
            op.addSourceDataStore(store);
            op.addOutputDataStore(result);
            op.setSimplifyType(3);
            op.setEpsilon(c.tolerance);
            op.setFuzzyTolerance(0.001);
            // SkipWithError marks the run as failed but does not leave the loop body, so the
            // stores are still released.
            if (!op.process())
                state.SkipWithError("the simplification failed");
        }
        // The clock is running here, so closing both stores is part of the time.
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> written = BenchOgrGeos::readGeometries(h, target);
    const SimplifyBenchCover cover = simplifyBenchCover(h, written, simplifyBenchSourceHoles(h, source));
    for (GEOSGeometry* geometry : written)
        GEOSGeom_destroy_r(h, geometry);
    GEOS_finish_r(h);
    state.counters["features"] = static_cast<double>(written.size());
    state.counters["overlap"] = cover.overlap;
    state.counters["gap"] = cover.gap;
}

void BM_GeosPreserveSimplify(benchmark::State& state)
{
    GDALAllRegister();
    const SimplifyBenchCase& c = kSimplifyBenchCases[state.range(0)];
    const std::string source = simplifyBenchSource(c);
    GEOSContextHandle_t h = GEOS_init_r();
    // Measured once before the loop, as the source does not change.
    const double sourceHoles = simplifyBenchSourceHoles(h, source);
    SimplifyBenchCover cover;
    double features = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> geometries = BenchOgrGeos::readGeometries(h, source);
        std::vector<GEOSGeometry*> simplified;
        // A feature whose simplification returns null is left out, and the features counter then
        // shows fewer than the source has.
        for (GEOSGeometry* geometry : geometries)
            if (GEOSGeometry* result = GEOSTopologyPreserveSimplify_r(h, geometry, c.tolerance))
                simplified.push_back(result);
        GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, simplified.data(),
                                                               static_cast<unsigned>(simplified.size()));
        GEOSGeometry* all = GEOSUnaryUnion_r(h, collection);
        benchmark::DoNotOptimize(all);
        state.PauseTiming();
        // These pointers are borrowed from the collection and must not be freed. The const_cast
        // only fits the parameter type: simplifyBenchCover works on copies.
        std::vector<GEOSGeometry*> parts;
        for (int i = 0; i < GEOSGetNumGeometries_r(h, collection); ++i)
            parts.push_back(const_cast<GEOSGeometry*>(GEOSGetGeometryN_r(h, collection, i)));
        cover = simplifyBenchCover(h, parts, sourceHoles);
        features = static_cast<double>(parts.size());
        state.ResumeTiming();
        if (all != nullptr)
            GEOSGeom_destroy_r(h, all);
        // This frees the simplified features as well, since the collection took them over. The
        // geometries read from the source are separate and go one by one.
        GEOSGeom_destroy_r(h, collection);
        for (GEOSGeometry* geometry : geometries)
            GEOSGeom_destroy_r(h, geometry);
    }
    GEOS_finish_r(h);
    state.counters["features"] = features;
    state.counters["overlap"] = cover.overlap;
    state.counters["gap"] = cover.gap;
}

// 0 the counties at 100 m, 1 the counties at 1 km, 2 the parcels at 1 m.
BENCHMARK(BM_TopologySimplify)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosPreserveSimplify)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
