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
//  - the three interior-point methods over the Liechtenstein buildings and
//    land use beside GEOSPointOnSurface_r and GEOSMaximumInscribedCircle_r
//    (tolerance 0.1 m) of the same polygons; "clearanceM" is the median
//    distance of the points to their polygon's boundary (the circle's
//    radius for GEOS's circle).
//  - densityGeometry at 5 m over the roads beside GEOSDensify_r at 5 m;
//    "vertices" counts the vertices each side wrote or made.
// The timed part of ours is the call alone: the input layers are written
// once per run and the output created before the clock starts.

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/delaunay/DataDelaunayTopo.h>

#include <Geometries/LineString.h>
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

#include <algorithm>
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

// Every layer this program writes lands in this one folder, so a layer's name alone decides its
// path.
std::string scratchFolder() { return BenchScratch::scratchFolder("delaunay-bench"); }

// Processor time of the whole process in milliseconds, summed over its threads; time spent waiting
// for the disk does not count. With tv_sec 2 and tv_nsec 500,000,000 it returns 2000 + 500 = 2500.
// Only differences between two calls are used, and they are divided by 1000 because
// SetIterationTime takes seconds.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e6;
}

// The caller owns the returned schema. The field order matters: CODE is field 0, the index
// inputLayer uses to set its value, and GEOMETRY is field 1. SetGeometryColumn names a column, so
// the field of that name is added first.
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

// Creates an empty shapefile layer, replacing a .shp of the same name left by an earlier
// iteration. Because of that removal a name must not belong to a store that is still open: the
// output names (triangles, axes, interiorPoints, denseRoads) therefore differ from the input
// names, and each output is released before the next iteration creates it again. Callers check the
// result for null.
DataStore* newLayer(const std::string& name, Vel::Geometries::GeometryType type)
{
    // The unique_ptr deletes the schema when this function returns; the creating call below only
    // borrows it.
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
    // The cache is keyed by the name alone, and the polygons are looked at only on the first call
    // for a name. One name must therefore stand for one set of polygons, which is why callers put
    // the copy count or building count into it, as in "buildings8" or "axial1000". The stores stay
    // open until the process ends, so callers must not release them.
    static std::map<std::string, DataStore*> made;
    // A reference into the map: the assignment below fills the cache entry itself, and a new entry
    // starts as null.
    DataStore*& store = made[name];
    if (store != nullptr)
        return store;
    store = newLayer(name, Vel::Geometries::GeometryType_Polygon);
    if (store == nullptr)
        std::abort();
    // Index updating is off for the whole run of inserts and on again once the last polygon is in,
    // before any benchmark reads the layer.
    store->SetUpdateSpatialIndex(false);
    int code = 0;
    for (const OwnedPolygon& polygon : polygons) {
        Feature feature(-1, "", store->GetFeatureSchema());
        // CODE numbers the polygons from 0 in the order of the vector, so a written feature can be
        // traced back to its polygon.
        feature.AddAttribute(0, Vel::StoreCore::Variant(code++));
        // The feature gets a clone because the original stays with the caller's vector, which the
        // GEOS benchmarks convert from as well.
        feature.SetGeometry(polygon->clone(), true);
        // A partly filled layer would make the two sides work on different data, so a failed
        // insert ends the run instead of being reported.
        if (store->InsertFeature(&feature) < 0)
            std::abort();
    }
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return store;
}

// The argument is the number of shifted copies. The GEOS counterpart takes the same copies, so the
// "buildings" counters of the two match for equal arguments and the times can be compared
// directly.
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
        // The reported time is the one passed to SetIterationTime. Pausing only keeps the creation
        // of the output out of the clocks the benchmark library runs itself.
        state.PauseTiming();
        DataStore* output = newLayer("triangles", Vel::Geometries::GeometryType_Polygon);
        // All iterations share the cached input store, so its reading position is put back to the
        // start before each pass.
        input->ResetReading();
        Vel::StoreCore::StoreCoreVectorT<DataStore*> inputs;
        inputs.push_back(input);
        state.ResumeTiming();
        const double start = cpuMs();
        // Once a call has failed, ok stays false and the short circuit skips the operation in the
        // remaining iterations; the error is reported after the loop.
        ok = ok && output != nullptr
            && Vel::OverlayOps::DataDelaunayTopo::buildDelaunayTiangles(inputs, output, settings, switches,
                                                                       Vel::Geometries::GeometryType_Polygon);
        state.SetIterationTime((cpuMs() - start) / 1000.0);
        // Counted after the time is taken, so it costs the measurement nothing, and before the
        // release, after which output must not be used.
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
    // Converted once before the loop and destroyed after it, so that the clock covers neither the
    // conversion nor the clean-up of the inputs.
    std::vector<GEOSGeometry*> geos;
    for (const OwnedPolygon& polygon : polygons)
        geos.push_back(BenchGeos::polygon(h, polygon.get()));
    int triangles = 0;
    for (auto _ : state) {
        const double start = cpuMs();
        // Reset in each iteration, so the counter holds the triangles of one pass and not the sum
        // of three.
        triangles = 0;
        for (GEOSGeometry* polygon : geos) {
            GEOSGeometry* result = GEOSConstrainedDelaunayTriangulation_r(h, polygon);
            if (result != nullptr) {
                // The result is a collection with one member per triangle, so its member count is
                // the triangle count. A null result adds nothing, and the loop goes on with the
                // next polygon.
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

// The argument is the number of buildings, taken from the front of the tiled copies, so each
// smaller run is a prefix of the larger ones.
void BM_AxialLines_Ours(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    // 27 copies hold 100,521 buildings.
    const std::vector<OwnedPolygon>& tiles = BenchRealPolygons::shiftedCopies("buildings", 27);
    // Clones, since the tiled polygons stay with their own vector. If fewer tiles than count
    // existed the loop would stop early, which is why the time per building is divided by
    // first.size() and not by count.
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
        // Milliseconds to microseconds, then per building: 2500 ms over 10,000 buildings gives
        // 1000 * 2500 / 10,000 = 250. A value that stays level from 1000 to 100,000 buildings
        // means linear growth.
        state.counters["usPerBuilding"] = 1000.0 * ms / static_cast<double>(first.size());
        lines = output != nullptr ? output->GetFeatureCount(true) : 0;
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(output, true);
    }
    if (!ok)
        state.SkipWithError("the axial lines failed");
    state.counters["lines"] = lines;
}

// The buildings and land use in one layer.
const std::vector<OwnedPolygon>& interiorPolygons()
{
    // Filled on the first call and shared by both interior-point benchmarks. The order is fixed,
    // all buildings and then all land use, and medianClearance relies on it when it pairs points
    // with polygons by index.
    static std::vector<OwnedPolygon> all;
    if (all.empty()) {
        for (const char* name : {"buildings", "landuse"})
            for (const OwnedPolygon& polygon : BenchRealPolygons::layer(name))
                all.emplace_back(polygon->clone());
    }
    return all;
}

// Takes its argument by value, so sorting leaves the caller's order alone. For an even count it
// returns the upper of the two middle values and not their mean: {1, 2, 3, 4} gives index 2, the
// value 3. An empty vector gives 0.
double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median distance of the layer's points to the boundaries of the
// polygons, point i belonging to polygon i.
double medianClearance(DataStore* points, const std::vector<OwnedPolygon>& polygons)
{
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<double> distances;
    points->ResetReading();
    size_t i = 0;
    // Each feature read is owned here and destroyed at the end of the pass.
    while (Feature* feature = points->GetNextFeature()) {
        const auto* point = dynamic_cast<const Vel::Geometries::Point*>(feature->GetGeometry());
        if (point != nullptr && i < polygons.size()) {
            GEOSGeometry* polygon = BenchGeos::polygon(h, polygons[i].get());
            // The distance is measured to the boundary because the distance from an inside point
            // to the polygon itself is 0. The boundary includes the rings of holes, so a point
            // close to a courtyard gets a small clearance too.
            GEOSGeometry* rings = GEOSBoundary_r(h, polygon);
            GEOSGeometry* at = GEOSGeom_createPointFromXY_r(h, point->getX(), point->getY());
            double d = 0;
            GEOSDistance_r(h, at, rings, &d);
            distances.push_back(d);
            GEOSGeom_destroy_r(h, at);
            GEOSGeom_destroy_r(h, rings);
            GEOSGeom_destroy_r(h, polygon);
        }
        // Counted for every feature, even one without a point geometry. If feature 2 had none,
        // feature 3 would still be compared with polygon 3.
        ++i;
        Feature::DestroyFeature(feature);
    }
    points->ResetReading();
    return medianOf(distances);
}

// The argument picks the method, 1 to 3, and is used as index method - 1 into the table below, so
// a registered argument has to stay in that range.
void BM_InteriorPoints_Ours(benchmark::State& state)
{
    const int method = static_cast<int>(state.range(0));
    const std::vector<OwnedPolygon>& polygons = interiorPolygons();
    DataStore* input = inputLayer("interior", polygons);
    // The three methods share one signature, so a table of function pointers lets them run through
    // the same timed loop.
    typedef bool (*Operation)(DataStore*, const Vel::StoreCore::StoreCoreVectorT<int>&, DataStore*);
    const Operation operations[3] = {&Vel::OverlayOps::DataDelaunayTopo::extractPolyInteriorPoint,
                                     &Vel::OverlayOps::DataDelaunayTopo::extractPolyInteriorPoint2,
                                     &Vel::OverlayOps::DataDelaunayTopo::extractPolyInteriorPoint3};
    bool ok = true;
    double clearance = 0;
    int points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DataStore* output = newLayer("interiorPoints", Vel::Geometries::GeometryType_Point);
        state.ResumeTiming();
        const double start = cpuMs();
        ok = ok && output != nullptr
            && operations[method - 1](input, Vel::StoreCore::StoreCoreVectorT<int>(), output);
        state.SetIterationTime((cpuMs() - start) / 1000.0);
        points = output != nullptr ? output->GetFeatureCount(true) : 0;
        // Every polygon of the layer is single and gets its point: point i
        // is polygon i's.
        clearance = output != nullptr && points == static_cast<int>(polygons.size())
            ? medianClearance(output, polygons)
            : -1;
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(output, true);
    }
    if (!ok)
        state.SkipWithError("the interior points failed");
    state.counters["points"] = points;
    state.counters["clearanceM"] = clearance;
}

void BM_InteriorPoints_Geos(benchmark::State& state)
{
    // Argument 0 runs the point on surface, any other value the largest inscribed circle.
    const bool circle = state.range(0) != 0;
    const std::vector<OwnedPolygon>& polygons = interiorPolygons();
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> geos;
    for (const OwnedPolygon& polygon : polygons)
        geos.push_back(BenchGeos::polygon(h, polygon.get()));
    std::vector<double> clearances;
    for (auto _ : state) {
        // Keeps the radii of the last iteration only, so the median is not taken over repeated
        // passes.
        clearances.clear();
        const double start = cpuMs();
        for (GEOSGeometry* polygon : geos) {
            GEOSGeometry* result = circle ? GEOSMaximumInscribedCircle_r(h, polygon, 0.1)
                                          : GEOSPointOnSurface_r(h, polygon);
            if (result == nullptr)
                continue;
            if (circle) {
                double radius = 0;
                // GEOS returns the circle as a line from its centre to a point on the boundary, so
                // the length of that line is the radius, which is also the centre's clearance.
                GEOSLength_r(h, result, &radius);
                clearances.push_back(radius);
            }
            GEOSGeom_destroy_r(h, result);
        }
        state.SetIterationTime((cpuMs() - start) / 1000.0);
    }
    // The points were destroyed in the timed loop, so they are computed once more here, where the
    // distance to the boundary does not count towards the time. For the circle the radii are
    // already collected.
    if (!circle) {
        for (GEOSGeometry* polygon : geos) {
            GEOSGeometry* point = GEOSPointOnSurface_r(h, polygon);
            GEOSGeometry* rings = GEOSBoundary_r(h, polygon);
            double d = 0;
            if (point != nullptr && rings != nullptr)
                GEOSDistance_r(h, point, rings, &d);
            clearances.push_back(d);
            GEOSGeom_destroy_r(h, point);
            GEOSGeom_destroy_r(h, rings);
        }
    }
    for (GEOSGeometry* polygon : geos)
        GEOSGeom_destroy_r(h, polygon);
    state.counters["points"] = static_cast<double>(polygons.size());
    state.counters["clearanceM"] = medianOf(clearances);
}

// The road lines of the Liechtenstein layer.
const std::vector<Vel::KernelTest::OwnedGeometry>& roadLines()
{
    // Read once and shared by both densify benchmarks. If the layer cannot be opened the list
    // stays empty, and the next call tries again.
    static std::vector<Vel::KernelTest::OwnedGeometry> lines;
    if (lines.empty()) {
        Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("liechtenstein"), "roads");
        if (reader.isOpen())
            lines = reader.lines();
    }
    return lines;
}

// Gives 0 for null and for any geometry that is not a single LineString, since the cast then
// yields null.
size_t vertexCount(const Vel::Geometries::Geometry* geometry)
{
    const auto* line = dynamic_cast<const Vel::Geometries::LineString*>(geometry);
    return line != nullptr ? line->getPointsCount() : 0;
}

void BM_DensifyRoads_Ours(benchmark::State& state)
{
    // Static, so the road layer is written once and reused if the benchmark function is entered
    // again. Unlike inputLayer this one leaves CODE unset.
    static DataStore* input = nullptr;
    if (input == nullptr) {
        input = newLayer("roadLines", Vel::Geometries::GeometryType_LineString);
        if (input == nullptr)
            std::abort();
        input->SetUpdateSpatialIndex(false);
        for (const Vel::KernelTest::OwnedGeometry& line : roadLines()) {
            Feature feature(-1, "", input->GetFeatureSchema());
            feature.SetGeometry(line->clone(), true);
            if (input->InsertFeature(&feature) < 0)
                std::abort();
        }
        input->SetUpdateSpatialIndex(true);
        input->ResetReading();
    }
    bool ok = true;
    size_t vertices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DataStore* output = newLayer("denseRoads", Vel::Geometries::GeometryType_LineString);
        state.ResumeTiming();
        const double start = cpuMs();
        ok = ok && output != nullptr
            && Vel::OverlayOps::DataDelaunayTopo::densityGeometry(input, Vel::StoreCore::StoreCoreVectorT<int>(),
                                                                  output, 5.0);
        state.SetIterationTime((cpuMs() - start) / 1000.0);
        // The output is read back to count its vertices after the time is taken; starting from 0
        // keeps the count to one iteration.
        vertices = 0;
        if (output != nullptr) {
            output->ResetReading();
            while (Feature* feature = output->GetNextFeature()) {
                vertices += vertexCount(feature->GetGeometry());
                Feature::DestroyFeature(feature);
            }
        }
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(output, true);
    }
    if (!ok)
        state.SkipWithError("the densification failed");
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["roads"] = static_cast<double>(roadLines().size());
}

void BM_DensifyRoads_Geos(benchmark::State& state)
{
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> geos;
    for (const Vel::KernelTest::OwnedGeometry& line : roadLines()) {
        // Only LineStrings are converted, so the "roads" counter below is the number of lines
        // actually densified here.
        if (const auto* l = dynamic_cast<const Vel::Geometries::LineString*>(line.get()))
            geos.push_back(BenchGeos::line(h, l));
    }
    size_t vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        const double start = cpuMs();
        for (GEOSGeometry* line : geos) {
            // GEOS splits each segment into equal parts no longer than the tolerance: a 12 m
            // segment becomes three parts of 4 m, which adds two vertices, while a 4 m segment
            // stays as it is.
            GEOSGeometry* dense = GEOSDensify_r(h, line, 5.0);
            if (dense != nullptr) {
                vertices += static_cast<size_t>(GEOSGetNumCoordinates_r(h, dense));
                GEOSGeom_destroy_r(h, dense);
            }
        }
        state.SetIterationTime((cpuMs() - start) / 1000.0);
    }
    for (GEOSGeometry* line : geos)
        GEOSGeom_destroy_r(h, line);
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["roads"] = static_cast<double>(geos.size());
}

} // namespace

// UseManualTime makes the library report the processor time from SetIterationTime, and Iterations
// fixes the number of passes instead of letting the library choose it. The arguments must be the
// same as in the next line for the two sides to be comparable.
BENCHMARK(BM_BuildingTriangles_Geos)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BuildingTriangles_Ours)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
// No GEOS peer here: the three sizes are compared with each other through "usPerBuilding", from a
// single pass each.
BENCHMARK(BM_AxialLines_Ours)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The arguments differ in meaning between these two lines: 0 and 1 choose the GEOS function, 1 to
// 3 the method of DataDelaunayTopo.
BENCHMARK(BM_InteriorPoints_Geos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_InteriorPoints_Ours)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DensifyRoads_Geos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DensifyRoads_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

BENCHMARK_MAIN();
