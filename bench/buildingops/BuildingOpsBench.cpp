// The building operators over shapefile stores beside GEOS, each pair on the
// same shapes in the same run:
// - mission 55's per-class merge (BuildingProcessor::mergeBuildingClass)
//   over the connected groups of Liechtenstein buildings lying within 2 m
//   of one another, and over 25 shifted copies (5 x 5), beside
//   GEOSConcaveHull (ratio 0.3) of each group's union (the unions are made
//   outside the timed loop);
// - processBuildingSimplify at L = 5 m over the buildings tiled 10 x 10
//   beside GEOSTopologyPreserveSimplify at 5 m;
// - mission 56's merge (BuildingProcessor::mergePolygonClasses) of the land
//   use across gaps of 5 m beside a GEOS closing (buffer 2.5 m, union,
//   buffer -2.5 m).
// The operators read from and write to shapefiles; GEOS works in memory.

#include <CartoOps/building/BuildingProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <Mathematics/Matrix3T.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosPolygon.h"
#include "../common/ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::BuildingProcessor;
using Geometries::Polygon;
using KernelTest::OwnedPolygon;

// Used twice in connectedGroups: half of it grows each envelope, and the whole of it is the limit
// for the exact distance. Both must come from this one value, or the envelope sweep could drop
// pairs that the exact test would accept.
constexpr double kGroupDistance = 2.0;

// One GEOS context, made on first use and shared by the helpers and benchmarks below. It is not
// finished at exit, because the function-level statics that hold GEOS geometries destroy them
// through geos() after main has returned.
GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

// The run's scratch folder, removed at exit.
std::string scratchFolder()
{
    return BenchScratch::scratchFolder("buildingops-bench");
}

// The caller owns the returned clone. The transform works in place on the clone, so the source
// polygon keeps its coordinates and can be shifted again for the next tile.
Polygon* shiftedCopy(const Polygon* p, double dx, double dy)
{
    Polygon* copy = p->clone();
    Algorithm::GeometryAlgorithm::transformGeometry(Mathematics::Matrix3T<double>::Translation(dx, dy), copy);
    return copy;
}

// Each polygon is moved out of the reader, so the result outlives the local layer object. The key
// of each part is dropped and only the reading order remains.
std::vector<OwnedPolygon> readLayer(const char* name)
{
    std::vector<OwnedPolygon> out;
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder(name));
    for (auto& part : layer.polygons())
        out.push_back(std::move(part.second));
    return out;
}

// The polygons shifted into tiles x tiles copies, side by side.
std::vector<OwnedPolygon> tile(const std::vector<OwnedPolygon>& polygons, int tiles)
{
    // The box starts from the first polygon, so the list must hold at least one.
    Geometries::Envelope box = polygons.front()->getEnvelope();
    for (const OwnedPolygon& p : polygons)
        box.expandToInclude(p->getEnvelope());
    std::vector<OwnedPolygon> out;
    // The step is 1.01 box sizes, which leaves a gap of 1 % between copies: a box 10,000 m wide
    // puts copy 2 at 20,200 m, 100 m beyond the end of copy 1. The gap must stay above
    // kGroupDistance, or buildings of different copies would join into one group. With tiles = 1
    // the only shift is 0. The copies are appended whole, one after another, in the order of the
    // source.
    for (int tx = 0; tx < tiles; ++tx)
        for (int ty = 0; ty < tiles; ++ty)
            for (const OwnedPolygon& p : polygons)
                out.emplace_back(shiftedCopy(p.get(), tx * box.getWidth() * 1.01, ty * box.getHeight() * 1.01));
    return out;
}

// Sums the points of the outer ring and of each hole. The same count serves the inputs and the
// operators' results, so input_vertices and vertices can be compared.
long vertexCount(const Polygon* p)
{
    long n = static_cast<long>(p->getExteriorRing()->getPointsCount());
    for (std::uint64_t i = 0; i < p->getInteriorRingsCount(); ++i)
        n += static_cast<long>(p->getInteriorRing(i)->getPointsCount());
    return n;
}

// A polygon shapefile with one text field "cls" holding the given texts.
std::string writeLayer(const std::string& name, const std::vector<OwnedPolygon>& polygons,
    const std::vector<std::string>& classes)
{
    StoreCore::FeatureSchema* schema = StoreCore::FeatureSchema::CreateFeatureSchema(name.c_str());
    // The field positions matter: cls sits at index 1, and the insert loop below sets it by that
    // number.
    schema->AddField(0, StoreCore::Field::CreateField("FID", "", StoreCore::DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FID");
    schema->AddField(1, StoreCore::Field::CreateField("cls", "", StoreCore::DataType_String, 24, 0, ""), true);
    schema->AddField(2, StoreCore::Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(Geometries::GeometryType_Polygon);
    const std::string path = scratchFolder() + "/" + name + ".shp";
    StoreCore::DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP,
        path.c_str(), name.c_str(), schema, "", StoreCore::SpatialReferenceType_Uknown, true, false);
    // The local schema is freed before the null test, so both outcomes release it. From here on
    // the features take their schema from the store.
    StoreCore::FeatureSchema::DestroyFeatureSchema(schema);
    // An empty path marks a store that could not be created. The benchmarks notice an unusable
    // layer by the null result of openLayer.
    if (store == nullptr)
        return std::string();
    // The insertion order is a contract: the group lists hold positions in this vector and are
    // later passed to the operators as FIDs. Sorting or skipping polygons here would make the
    // groups point at other shapes.
    for (size_t i = 0; i < polygons.size(); ++i) {
        StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
        // A list shorter than the polygons leaves the remaining texts empty. The building layers
        // pass an empty list, so each of their features gets an empty cls.
        feature.AddAttribute(1, StoreCore::Variant(i < classes.size() ? classes[i].c_str() : ""));
        // The feature gets a clone because the vector still owns its polygon and the caller may go
        // on using it.
        feature.SetGeometry(polygons[i]->clone(), true);
        store->InsertFeature(&feature);
    }
    // The store is closed before the path is returned, since the benchmarks open the layer again
    // by that path.
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    return path;
}

// Returns null when loading fails or yields an object that is not a DataStore, so callers test the
// result before use. A store that was opened is handed back through release().
StoreCore::DataStore* openLayer(const std::string& path)
{
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(nullptr,
        path.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

// An empty result layer after the input's schema; replaced on every call.
StoreCore::DataStore* resultLayer(StoreCore::DataStore* input, const std::string& name)
{
    const std::string path = scratchFolder() + "/" + name + ".shp";
    // The files of an earlier pass are removed one by one so that the new store starts empty.
    // Removing a file that does not exist is no error, which covers the first pass.
    for (const char* ext : {".shp", ".shx", ".dbf", ".rsi"})
        std::filesystem::remove(scratchFolder() + "/" + name + ext);
    return OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP, path.c_str(),
        name.c_str(), input->GetFeatureSchema(), "", StoreCore::SpatialReferenceType_Uknown, true, false);
}

void release(StoreCore::DataStore* store)
{
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
}

// Follows parents up to the entry that is its own parent and shortens the path on the way by
// pointing each visited entry at its grandparent. With the chain 0 to 1 to 2 to 3, a search from 0
// sets parent[0] to 2, moves to 2, then to 3, and returns 3; the next search from 0 skips entry 1.
size_t findRoot(std::vector<size_t>& parent, size_t i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

// The groups of buildings within kGroupDistance of one another, as lists of
// positions, through GEOS distances over an envelope sweep.
std::vector<std::vector<int>> connectedGroups(const std::vector<OwnedPolygon>& polygons,
    const std::vector<GEOSGeometry*>& shapes)
{
    const size_t n = polygons.size();
    std::vector<Geometries::Envelope> boxes;
    for (const OwnedPolygon& p : polygons) {
        Geometries::Envelope box = p->getEnvelope();
        // Half the distance on each side is enough for a pair. Boxes spanning 0 to 10 and 11.5 to
        // 20 grow to -1 to 11 and 10.5 to 21 and overlap, while a second box starting at 13 grows
        // to start at 12 and is passed over.
        box.expandBy(kGroupDistance / 2.0);
        boxes.push_back(box);
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Sorting by the left edge is what allows the inner loop to stop early: once a box starts to
    // the right of box i, all later ones do too.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].getMinX() < boxes[b].getMinX(); });
    std::vector<size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    for (size_t a = 0; a < n; ++a) {
        const size_t i = order[a];
        for (size_t b = a + 1; b < n && boxes[order[b]].getMinX() <= boxes[i].getMaxX(); ++b) {
            const size_t j = order[b];
            double distance = 0.0;
            // The envelope test comes first because it is far cheaper than the exact distance.
            // GEOS returns 1 on success, so a pair whose distance could not be computed is left
            // unlinked.
            if (boxes[i].intersect(boxes[j]) && GEOSDistance_r(geos(), shapes[i], shapes[j], &distance) == 1
                && distance <= kGroupDistance)
                parent[findRoot(parent, i)] = findRoot(parent, j);
        }
    }
    // Linking is transitive: if A and B are 1.5 m apart, and B and C as well, all three form one
    // group even when A and C are 10 m apart. Each building lands in exactly one group, possibly
    // alone, and the positions within a group ascend.
    std::map<size_t, std::vector<int>> byRoot;
    for (size_t i = 0; i < n; ++i)
        byRoot[findRoot(parent, i)].push_back(static_cast<int>(i));
    std::vector<std::vector<int>> groups;
    for (auto& group : byRoot)
        groups.push_back(std::move(group.second));
    return groups;
}

// One grouping input: the buildings (tiles x tiles copies), their shapefile,
// the groups and each group's union in GEOS.
struct GroupedBuildings {
    explicit GroupedBuildings(int tiles)
    {
        polygons = tile(readLayer("liechtenstein/buildings"), tiles);
        std::vector<GEOSGeometry*> shapes;
        for (const OwnedPolygon& p : polygons) {
            // shapes runs parallel to polygons, so one position addresses the same building in
            // both, in the groups and in the shapefile.
            shapes.push_back(BenchGeos::polygon(geos(), p.get()));
            vertices += vertexCount(p.get());
        }
        groups = connectedGroups(polygons, shapes);
        // Shapefile FIDs count from 0 in writing order.
        path = writeLayer("grouped" + std::to_string(tiles), polygons, {});
        for (const std::vector<int>& group : groups) {
            std::vector<GEOSGeometry*> members;
            // The members are cloned because the collection takes ownership of what it is given,
            // while the originals are still destroyed one by one at the end of the constructor.
            for (int i : group)
                members.push_back(GEOSGeom_clone_r(geos(), shapes[i]));
            GEOSGeometry* collection = GEOSGeom_createCollection_r(geos(), GEOS_MULTIPOLYGON, members.data(),
                static_cast<unsigned>(members.size()));
            unions.push_back(GEOSUnaryUnion_r(geos(), collection));
            // Pushed together with the union so that singles, unions and groups share one index.
            singles.push_back(group.size() == 1);
            GEOSGeom_destroy_r(geos(), collection);
        }
        for (GEOSGeometry* shape : shapes)
            GEOSGeom_destroy_r(geos(), shape);
    }
    // Instances live in the static map of grouped(), so this runs at program exit and relies on
    // the GEOS context still being there.
    ~GroupedBuildings()
    {
        for (GEOSGeometry* u : unions)
            GEOSGeom_destroy_r(geos(), u);
    }
    // The struct owns raw GEOS pointers. A copy would hold the same pointers, and both destructors
    // would free them.
    GroupedBuildings(const GroupedBuildings&) = delete;
    GroupedBuildings& operator=(const GroupedBuildings&) = delete;

    std::vector<OwnedPolygon> polygons;
    // Each inner list holds positions in polygons, which serve as FIDs in the shapefile at path.
    std::vector<std::vector<int>> groups;
    // Owned here, one per group in the order of groups. The benchmark only reads them.
    std::vector<GEOSGeometry*> unions;
    std::vector<bool> singles;
    std::string path;
    // Counted over the separate buildings, before any union.
    long vertices = 0;
};

GroupedBuildings& grouped(int tiles)
{
    // One input is kept per tile count, so both merge benchmarks work on the same groups and the
    // costly preparation happens once. The returned reference stays valid while further tile
    // counts are added, as each object is held by its own pointer.
    static std::map<int, std::unique_ptr<GroupedBuildings>> made;
    std::unique_ptr<GroupedBuildings>& entry = made[tiles];
    if (!entry)
        entry.reset(new GroupedBuildings(tiles));
    return *entry;
}

long layerVertices(StoreCore::DataStore* store, long* features)
{
    long vertices = 0;
    *features = 0;
    // Reading is reset first so that the count covers the layer from its first feature, whatever
    // was read or written before.
    store->ResetReading();
    while (StoreCore::Feature* feature = store->GetNextFeature()) {
        // Each feature counts, even one without a geometry or with a geometry that is neither
        // polygon nor multipolygon; such a feature adds no vertices.
        ++*features;
        const Geometries::Geometry* g = feature->GetGeometry();
        if (g != nullptr && g->getGeometryType() == Geometries::GeometryType_Polygon)
            vertices += vertexCount(static_cast<const Polygon*>(g));
        else if (g != nullptr && g->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const auto* members = static_cast<const Geometries::MultiPolygon*>(g);
            for (std::uint64_t i = 0; i < members->getCount(); ++i)
                vertices += vertexCount(members->getPolygon(i));
        }
        // The features handed out by GetNextFeature are freed here, one per round, so a large
        // layer is not held in memory as a whole.
        StoreCore::Feature::DestroyFeature(feature);
    }
    return vertices;
}

// Mission 55's per-class merge over every group, store to store.
void BM_Mission55ClassMerge(benchmark::State& state)
{
    // Fetched before the timed loop, so that building the groups and unions is not measured.
    GroupedBuildings& input = grouped(static_cast<int>(state.range(0)));
    StoreCore::DataStore* source = openLayer(input.path);
    if (source == nullptr) {
        state.SkipWithError("no input layer");
        return;
    }
    long features = 0, vertices = 0;
    for (auto _ : state) {
        // Creating the result store is part of the measured time, as the comparison is store to
        // store.
        StoreCore::DataStore* result = resultLayer(source, "outlines");
        // Spatial index updates are switched off while the groups are written and on again after
        // the last one. The second switch stands before PauseTiming, so whatever it costs is
        // measured too.
        result->SetUpdateSpatialIndex(false);
        for (const std::vector<int>& group : input.groups)
            BuildingProcessor::mergeBuildingClass(source, group, 0.0, 0.0, result);
        result->SetUpdateSpatialIndex(true);
        // Counting the vertices and closing the result happen with the timer stopped; they are
        // bookkeeping of the benchmark. The result has to be read before release() ends its life.
        state.PauseTiming();
        vertices = layerVertices(result, &features);
        release(result);
        state.ResumeTiming();
    }
    release(source);
    state.counters["groups"] = static_cast<double>(input.groups.size());
    state.counters["input_vertices"] = static_cast<double>(input.vertices);
    state.counters["features"] = static_cast<double>(features);
    state.counters["vertices"] = static_cast<double>(vertices);
}

// GEOS: the concave hull (ratio 0.3) of each group's union; a group of one
// building is taken as it is, as mission 55 takes it.
void BM_GeosConcaveHullOfGroups(benchmark::State& state)
{
    GroupedBuildings& input = grouped(static_cast<int>(state.range(0)));
    long vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (size_t i = 0; i < input.unions.size(); ++i) {
            // Singles are cloned, not used directly, so that the destroy call below suits both
            // cases and the shared unions survive for further passes. The last argument, 0, asks
            // for hulls without holes.
            GEOSGeometry* hull = input.singles[i] ? GEOSGeom_clone_r(geos(), input.unions[i])
                                                  : GEOSConcaveHull_r(geos(), input.unions[i], 0.3, 0);
            vertices += GEOSGetNumCoordinates_r(geos(), hull);
            GEOSGeom_destroy_r(geos(), hull);
        }
    }
    state.counters["groups"] = static_cast<double>(input.groups.size());
    state.counters["input_vertices"] = static_cast<double>(input.vertices);
    state.counters["features"] = static_cast<double>(input.unions.size());
    state.counters["vertices"] = static_cast<double>(vertices);
}

// The argument is the number of tiles per side, so 5 means 25 copies. Both benchmarks need the
// same arguments to be compared on the same input. One iteration is fixed, so each reported time
// is that of a single pass.
BENCHMARK(BM_Mission55ClassMerge)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosConcaveHullOfGroups)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

// The buildings tiled 10 x 10, as a shapefile and in GEOS.
struct TiledBuildings {
    TiledBuildings()
    {
        // The polygons are local: once the shapefile is written, only the GEOS shapes and the path
        // are kept.
        std::vector<OwnedPolygon> polygons = tile(readLayer("liechtenstein/buildings"), 10);
        for (const OwnedPolygon& p : polygons) {
            shapes.push_back(BenchGeos::polygon(geos(), p.get()));
            vertices += vertexCount(p.get());
        }
        path = writeLayer("tiled", polygons, {});
    }
    ~TiledBuildings()
    {
        for (GEOSGeometry* shape : shapes)
            GEOSGeom_destroy_r(geos(), shape);
    }
    std::vector<GEOSGeometry*> shapes;
    std::string path;
    long vertices = 0;
};

TiledBuildings& tiled()
{
    // Built on the first call and kept until exit, so both simplify benchmarks use the same
    // shapes.
    static TiledBuildings made;
    return made;
}

// Mission 62's operation: L = 10000 x 0.0005 = 5 m, store to store.
void BM_Mission62BuildingSimplify(benchmark::State& state)
{
    StoreCore::DataStore* source = openLayer(tiled().path);
    if (source == nullptr) {
        state.SkipWithError("no input layer");
        return;
    }
    long features = 0, vertices = 0;
    // Declared outside the loop because kept_source is reported from it after the loop has ended.
    CartoKernel::BuildingSimplifyCounts counts;
    for (auto _ : state) {
        StoreCore::DataStore* result = resultLayer(source, "simplified");
        BuildingProcessor::processBuildingSimplify(source, result, 10000, 0.0005, 0, false, false, false, &counts);
        state.PauseTiming();
        vertices = layerVertices(result, &features);
        release(result);
        state.ResumeTiming();
    }
    release(source);
    state.counters["input_vertices"] = static_cast<double>(tiled().vertices);
    state.counters["features"] = static_cast<double>(features);
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["kept_source"] = static_cast<double>(counts.keptSource);
}

void BM_GeosTopologyPreserveSimplify(benchmark::State& state)
{
    long vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (GEOSGeometry* shape : tiled().shapes) {
            // The tolerance of 5.0 matches the L = 5 m of the operator above. Each building is
            // simplified on its own, without regard to its neighbours, and gives one result, so
            // the features counter is simply the number of shapes.
            GEOSGeometry* simplified = GEOSTopologyPreserveSimplify_r(geos(), shape, 5.0);
            vertices += GEOSGetNumCoordinates_r(geos(), simplified);
            GEOSGeom_destroy_r(geos(), simplified);
        }
    }
    state.counters["input_vertices"] = static_cast<double>(tiled().vertices);
    state.counters["features"] = static_cast<double>(tiled().shapes.size());
    state.counters["vertices"] = static_cast<double>(vertices);
}

BENCHMARK(BM_Mission62BuildingSimplify)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosTopologyPreserveSimplify)->Unit(benchmark::kMillisecond)->Iterations(1);

// The Liechtenstein land use (one polygon per part), as a shapefile and in
// GEOS. The parts are dealt into eight classes; every polygon of every class
// goes into the one merge, so the classes only group the FIDs.
struct LandUse {
    LandUse()
    {
        std::vector<OwnedPolygon> polygons;
        std::vector<std::string> classes;
        KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein/landuse"));
        for (auto& part : layer.polygons()) {
            // The GEOS shape and the vertex count must be taken before the polygon is moved into
            // the vector at the end of this loop body; afterwards part.second is empty.
            shapes.push_back(BenchGeos::polygon(geos(), part.second.get()));
            vertices += vertexCount(part.second.get());
            // The class comes from the key of the part, modulo 8: key 13 gives c5.
            classes.push_back("c" + std::to_string(part.first % 8));
            polygons.push_back(std::move(part.second));
        }
        path = writeLayer("landuse", polygons, classes);
        std::map<std::string, std::vector<int>> byClass;
        // The position i doubles as the FID, since writeLayer inserts in this order. If the keys
        // run from 0 to 9, c0 receives positions 0 and 8, c1 receives 1 and 9, and the other
        // classes one each.
        for (size_t i = 0; i < classes.size(); ++i)
            byClass[classes[i]].push_back(static_cast<int>(i));
        for (auto& entry : byClass)
            groups.push_back(entry.second);
    }
    ~LandUse()
    {
        for (GEOSGeometry* shape : shapes)
            GEOSGeom_destroy_r(geos(), shape);
    }
    std::vector<GEOSGeometry*> shapes;
    // FIDs in the shapefile, one list per class in the order of the class texts.
    std::vector<std::vector<int>> groups;
    std::string path;
    long vertices = 0;
};

LandUse& landUse()
{
    static LandUse made;
    return made;
}

void BM_Mission56PolygonMerge(benchmark::State& state)
{
    StoreCore::DataStore* source = openLayer(landUse().path);
    if (source == nullptr) {
        state.SkipWithError("no input layer");
        return;
    }
    CartoKernel::PolygonClassMergeOptions options;
    // The full gap width is given here, while the GEOS closing uses half of it, 2.5 m, because
    // there both sides of a gap grow. The two values must change together.
    options.distanceFilterEpsilon = 5.0;
    long features = 0, vertices = 0;
    for (auto _ : state) {
        StoreCore::DataStore* result = resultLayer(source, "merged");
        BuildingProcessor::mergePolygonClasses(source, landUse().groups, options, result);
        state.PauseTiming();
        vertices = layerVertices(result, &features);
        release(result);
        state.ResumeTiming();
    }
    release(source);
    state.counters["input_vertices"] = static_cast<double>(landUse().vertices);
    state.counters["features"] = static_cast<double>(features);
    state.counters["vertices"] = static_cast<double>(vertices);
}

void BM_GeosClosing(benchmark::State& state)
{
    long vertices = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> grown;
        // Two facing edges 4 m apart overlap by 1 m after growing by 2.5 m each, and the later
        // shrinking leaves the gap between them filled. Edges 6 m apart are still 1 m apart after
        // growing and end up where they were.
        for (GEOSGeometry* shape : landUse().shapes)
            grown.push_back(GEOSBuffer_r(geos(), shape, 2.5, 8));
        // The collection takes over the grown polygons, so destroying it frees them all and they
        // must not be destroyed singly. The shared land use shapes are only read.
        GEOSGeometry* collection = GEOSGeom_createCollection_r(geos(), GEOS_MULTIPOLYGON, grown.data(),
            static_cast<unsigned>(grown.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(geos(), collection);
        GEOSGeometry* closed = GEOSBuffer_r(geos(), united, -2.5, 8);
        vertices = GEOSGetNumCoordinates_r(geos(), closed);
        GEOSGeom_destroy_r(geos(), closed);
        GEOSGeom_destroy_r(geos(), united);
        GEOSGeom_destroy_r(geos(), collection);
    }
    state.counters["input_vertices"] = static_cast<double>(landUse().vertices);
    // The closing gives one geometry, however many separate parts it has, so this figure is not a
    // count of merged polygons.
    state.counters["features"] = 1;
    state.counters["vertices"] = static_cast<double>(vertices);
}

BENCHMARK(BM_Mission56PolygonMerge)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosClosing)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
