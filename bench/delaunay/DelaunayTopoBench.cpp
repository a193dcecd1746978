// DataDelaunayTopo over shapefile layers:
//  - buildDelaunayTiangles per feature (default flag false, inside flag
//    true, triangles written) over the Liechtenstein buildings and over 8
//    shifted copies, beside GEOSConstrainedDelaunayTriangulation_r of the
//    same polygons in the same run (GEOS reads and writes nothing: the
//    polygons are converted before the clock starts). "triangles" counts
//    what each side made.
//  - extractAxialSkeletonLines (width 40) over the first 10^3, 10^4 and
//    10^5 buildings of a tiled copy grid; "usPerBuilding" is the time per
//    building, for the growth from 10^3 to 10^5.
// The timed part of ours is the call alone: the input layers are written
// once per run and the output created before the clock starts.

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/delaunay/DataDelaunayTopo.h>

#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include "../common/GeosPolygon.h"
#include "../common/RealPolygons.h"
#include "../common/ScratchFolder.h"
#include "../common/TiledPolygons.h"

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::KernelTest::OwnedPolygon;
using Vel::StoreCore::DataStore;
using Vel::StoreCore::Feature;
using Vel::StoreCore::FeatureSchema;

std::string scratchFolder() { return BenchScratch::scratchFolder("delaunay-bench"); }

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e6;
}

FeatureSchema* benchSchema(Vel::Geometries::GeometryType type)
{
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("");
    schema->AddField(0, Vel::StoreCore::Field::CreateField("CODE", "", Vel::StoreCore::DataType_Int32, 10, 0, ""),
                     true);
    schema->AddField(1, Vel::StoreCore::Field::CreateField("GEOMETRY", "", Vel::StoreCore::DataType_Geometry, 10, 0,
                                                           ""),
                     true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(type);
    return schema;
}

DataStore* newLayer(const std::string& name, Vel::Geometries::GeometryType type)
{
    std::unique_ptr<FeatureSchema> schema(benchSchema(type));
    const std::string path = scratchFolder() + "/" + name + ".shp";
    std::filesystem::remove(path);
    return Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        Vel::StoreCore::DatastoreType_SHP, path.c_str(), name.c_str(), schema.get(), "",
        Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
}

// The polygons written once into a layer of their own, kept open.
DataStore* inputLayer(const std::string& name, const std::vector<OwnedPolygon>& polygons)
{
    static std::map<std::string, DataStore*> made;
    DataStore*& store = made[name];
    if (store != nullptr)
        return store;
    store = newLayer(name, Vel::Geometries::GeometryType_Polygon);
    if (store == nullptr)
        std::abort();
    store->SetUpdateSpatialIndex(false);
    int code = 0;
    for (const OwnedPolygon& polygon : polygons) {
        Feature feature(-1, "", store->GetFeatureSchema());
        feature.AddAttribute(0, Vel::StoreCore::Variant(code++));
        feature.SetGeometry(polygon->clone(), true);
        if (store->InsertFeature(&feature) < 0)
            std::abort();
    }
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return store;
}

void BM_BuildingTriangles_Ours(benchmark::State& state)
{
    const int copies = static_cast<int>(state.range(0));
    const std::vector<OwnedPolygon>& polygons = BenchRealPolygons::shiftedCopies("buildings", copies);
    DataStore* input = inputLayer("buildings" + std::to_string(copies), polygons);
    Vel::StoreCore::StoreCoreVectorT<double> settings;
    for (double v : {0.0, 0.0, -1.0})
        settings.push_back(v);
    Vel::StoreCore::StoreCoreVectorT<char> switches;
    for (char v : {0, 1, 1})
        switches.push_back(v);
    int triangles = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        DataStore* output = newLayer("triangles", Vel::Geometries::GeometryType_Polygon);
        input->ResetReading();
        Vel::StoreCore::StoreCoreVectorT<DataStore*> inputs;
        inputs.push_back(input);
        state.ResumeTiming();
        const double start = cpuMs();
        ok = ok && output != nullptr
            && Vel::OverlayOps::DataDelaunayTopo::buildDelaunayTiangles(inputs, output, settings, switches,
                                                                       Vel::Geometries::GeometryType_Polygon);
        state.SetIterationTime((cpuMs() - start) / 1000.0);
        triangles = output != nullptr ? output->GetFeatureCount(true) : 0;
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(output, true);
    }
    if (!ok)
        state.SkipWithError("the triangulation failed");
    state.counters["triangles"] = triangles;
    state.counters["buildings"] = static_cast<double>(polygons.size());
}

void BM_BuildingTriangles_Geos(benchmark::State& state)
{
    const int copies = static_cast<int>(state.range(0));
    const std::vector<OwnedPolygon>& polygons = BenchRealPolygons::shiftedCopies("buildings", copies);
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> geos;
    for (const OwnedPolygon& polygon : polygons)
        geos.push_back(BenchGeos::polygon(h, polygon.get()));
    int triangles = 0;
    for (auto _ : state) {
        const double start = cpuMs();
        triangles = 0;
        for (GEOSGeometry* polygon : geos) {
            GEOSGeometry* result = GEOSConstrainedDelaunayTriangulation_r(h, polygon);
            if (result != nullptr) {
                triangles += GEOSGetNumGeometries_r(h, result);
                GEOSGeom_destroy_r(h, result);
            }
        }
        state.SetIterationTime((cpuMs() - start) / 1000.0);
    }
    for (GEOSGeometry* polygon : geos)
        GEOSGeom_destroy_r(h, polygon);
    state.counters["triangles"] = triangles;
    state.counters["buildings"] = static_cast<double>(polygons.size());
}

void BM_AxialLines_Ours(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    // 27 copies hold 100,521 buildings.
    const std::vector<OwnedPolygon>& tiles = BenchRealPolygons::shiftedCopies("buildings", 27);
    std::vector<OwnedPolygon> first;
    for (size_t i = 0; i < count && i < tiles.size(); ++i)
        first.emplace_back(tiles[i]->clone());
    DataStore* input = inputLayer("axial" + std::to_string(count), first);
    int lines = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        DataStore* output = newLayer("axes", Vel::Geometries::GeometryType_LineString);
        state.ResumeTiming();
        const double start = cpuMs();
        ok = ok && output != nullptr
            && Vel::OverlayOps::DataDelaunayTopo::extractAxialSkeletonLines(
                   input, Vel::StoreCore::StoreCoreVectorT<int>(), output, 40);
        const double ms = cpuMs() - start;
        state.SetIterationTime(ms / 1000.0);
        state.counters["usPerBuilding"] = 1000.0 * ms / static_cast<double>(first.size());
        lines = output != nullptr ? output->GetFeatureCount(true) : 0;
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(output, true);
    }
    if (!ok)
        state.SkipWithError("the axial lines failed");
    state.counters["lines"] = lines;
}

} // namespace

BENCHMARK(BM_BuildingTriangles_Geos)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BuildingTriangles_Ours)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_AxialLines_Ours)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK_MAIN();
