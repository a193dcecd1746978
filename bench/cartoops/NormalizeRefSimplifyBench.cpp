// Two CartoOps operators beside GEOS in the same run, shapefile to
// shapefile:
// - the geometry normalisation of the US counties (3,107) with redundant
//   vertices, holes on the outline and ring orientation (bits 0x004, 0x001,
//   0x080), beside GEOSMakeValid and GEOSNormalize (its orientation) of
//   every feature read through OGR;
// - the in-polygon line simplification of the Liechtenstein waterways
//   inside the land use at 10 m, beside GEOSTopologyPreserveSimplify of
//   every waterway.
// The targets are at most 1.5 times GEOS's time.

#include <CartoOps/normalize/DataGeometryNormalize.h>
#include <CartoOps/simplify/DataLineSimplifyRefPolygon.h>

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

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// VEL_SHARED_DATA_DIR has to be defined by the build as the path of the shared data folder.
std::string normalizeBenchData(const char* folder, const char* layer)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/" + folder + "/" + layer + ".shp";
}

// A shapefile is a group of files with one base name, so a leftover .dbf or .shx has to go along
// with the .shp. Removing a file that does not exist is no error, which covers the first round;
// other failures throw.
void normalizeBenchRemoveShapefile(const std::string& path)
{
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".rsi"})
        std::filesystem::remove(std::filesystem::path(path).replace_extension(extension));
}

// The cast gives null when the loader returns null or an object of another type.
DataStore* normalizeBenchOpen(const std::string& path)
{
    return dynamic_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

// Takes the schema from like, which must be a valid, open store.
DataStore* normalizeBenchCreate(const std::string& path, const char* name, DataStore* like)
{
    return Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(Vel::StoreCore::DatastoreType_SHP,
        path.c_str(), name, like->GetFeatureSchema(), "", Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
}

// Deleting the old result is the one step kept off the clock. Opening, creating, normalising and
// releasing are all measured.
void BM_GeometryNormalize(benchmark::State& state)
{
    GDALAllRegister();
    const std::string source = normalizeBenchData("us-counties", "counties");
    const std::string target = BenchScratch::scratchFolder("geometry-normalize-bench") + "/normalized.shp";
    for (auto _ : state) {
        state.PauseTiming();
        // Each round creates the target anew, so the files of the round before must be gone first.
        normalizeBenchRemoveShapefile(target);
        state.ResumeTiming();
        DataStore* store = normalizeBenchOpen(source);
        DataStore* result = normalizeBenchCreate(target, "normalized", store);
        Vel::CartoKernel::DataGeometryNormalize op;
        op.setSourceDataStore(store);
        op.setDstDataStore(result);
        // The three bits combine to 0x085.
        op.setGeometryNormalizeType(0x004 | 0x001 | 0x080);
        // The run is marked as failed, yet the body goes on, so both stores are still released.
        if (!op.process())
            state.SkipWithError("the normalisation failed");
        // The release is timed too, so writing put off until then is not missed.
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
}

// The time covers reading the counties and the two GEOS calls; no shapefile is written. One
// context serves all rounds.
void BM_GeosMakeValidNormalize(benchmark::State& state)
{
    GDALAllRegister();
    const std::string source = normalizeBenchData("us-counties", "counties");
    GEOSContextHandle_t h = GEOS_init_r();
    for (auto _ : state) {
        // Read again in each round, because the loop below destroys the geometries it has used.
        std::vector<GEOSGeometry*> geometries = BenchOgrGeos::readGeometries(h, source);
        for (GEOSGeometry* geometry : geometries) {
            // Returns a new geometry, or null on failure, and leaves the input to be destroyed
            // separately. A county that fails is passed over.
            GEOSGeometry* valid = GEOSMakeValid_r(h, geometry);
            if (valid != nullptr) {
                // Works in place on the repaired copy.
                GEOSNormalize_r(h, valid);
                // Marks the result as used, so the compiler cannot drop the work as having no
                // effect.
                benchmark::DoNotOptimize(valid);
                GEOSGeom_destroy_r(h, valid);
            }
            GEOSGeom_destroy_r(h, geometry);
        }
    }
    GEOS_finish_r(h);
}

void BM_LineSimplifyRefPolygon(benchmark::State& state)
{
    GDALAllRegister();
    const std::string lines = normalizeBenchData("liechtenstein", "waterways");
    const std::string polygons = normalizeBenchData("liechtenstein", "landuse");
    const std::string target = BenchScratch::scratchFolder("ref-polygon-bench") + "/simplified.shp";
    for (auto _ : state) {
        state.PauseTiming();
        normalizeBenchRemoveShapefile(target);
        state.ResumeTiming();
        DataStore* source = normalizeBenchOpen(lines);
        DataStore* reference = normalizeBenchOpen(polygons);
        DataStore* result = normalizeBenchCreate(target, "simplified", source);
        {
            // The block makes sure the operator is gone before the three stores it works on are
            // released.
            Vel::CartoKernel::DataLineSimplifyRefPolygon op;
            op.addSrcLineDataStore(source);
            op.addPolygonDataStore(reference);
            op.addResLineDataStore(result);
            // The same 10 is given to GEOS in the counterpart below, in the units of the layer's
            // coordinates.
            op.setSimplifyEpsilon(10);
            op.setSimplifyMode(0x01);
            if (!op.process())
                state.SkipWithError("the simplification failed");
        }
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(reference, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    }
}

// Each waterway is simplified by itself, without the land use polygons the operator takes into
// account, and the result is discarded unwritten.
void BM_GeosPreserveSimplifyWaterways(benchmark::State& state)
{
    GDALAllRegister();
    const std::string lines = normalizeBenchData("liechtenstein", "waterways");
    GEOSContextHandle_t h = GEOS_init_r();
    for (auto _ : state) {
        std::vector<GEOSGeometry*> geometries = BenchOgrGeos::readGeometries(h, lines);
        for (GEOSGeometry* geometry : geometries) {
            GEOSGeometry* simplified = GEOSTopologyPreserveSimplify_r(h, geometry, 10.0);
            benchmark::DoNotOptimize(simplified);
            // A failed call returns null and leaves nothing to free; the input is destroyed in
            // either case.
            if (simplified != nullptr)
                GEOSGeom_destroy_r(h, simplified);
            GEOSGeom_destroy_r(h, geometry);
        }
    }
    GEOS_finish_r(h);
}

// No number of rounds is set, so the library repeats each benchmark until its time is long enough
// to measure. The bodies must therefore be repeatable, which is why the operators' targets are
// deleted in every round.
BENCHMARK(BM_GeometryNormalize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosMakeValidNormalize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineSimplifyRefPolygon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosPreserveSimplifyWaterways)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
