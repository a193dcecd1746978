// The building merge and the city blocks over shapefile stores beside GEOS,
// each pair on the same shapes in the same run:
// - the neighbourhood merge (BuildingSelectAndMerge, default relation) over
//   generated rows of touching and separate rectangles beside GEOS: an
//   STRtree, the shares-an-edge-or-overlaps patterns of GEOSRelatePattern
//   over its candidates, and GEOSUnaryUnion of each component;
// - BlockBuilder with the defaults and a building cover of 0.1 over the
//   Liechtenstein roads and 4 x 4 shifted copies beside GEOS noding,
//   GEOSPolygonize, the narrowness test and an STRtree prepared-contains
//   cover filter over the buildings.
// The operators read from and write to shapefiles; GEOS works in memory.
// Counters give the groups and blocks written, which must agree.

#include <CartoOps/building/BlockBuilder.h>
#include <CartoOps/building/BuildingSelectAndMerge.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>

#include "support/ShapeLayerReader.h"

#include "../common/ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <filesystem>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace Vel;

// One context, made on first use, serves every GEOS call here. The cached shapes live on between
// benchmarks, so the context is kept for the whole run.
GEOSContextHandle_t mergeBenchGeos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

std::string mergeBenchFolder()
{
    return BenchScratch::scratchFolder("buildingmerge-bench");
}

struct Box {
    double x0, y0, x1, y1;
};

// Rows of groups of 1 to 4 rectangles 10 x 8 sharing walls, 5 apart.
std::vector<Box> generatedBuildings(long count)
{
    std::vector<Box> boxes;
    const long perRow = 1000;
    for (long i = 0, group = 0; i < count; ++group) {
        // Sizes cycle through 1, 2, 3, 4, so four groups use up ten boxes. A row of 1000 boxes
        // therefore holds exactly 400 groups, no group is split between two rows, and 100000 boxes
        // make 40000 groups.
        const long size = group % 4 + 1;
        for (long k = 0; k < size && i < count; ++k, ++i) {
            const long row = i / perRow;
            // Each new group adds 5 to x, which opens the gap. Box 0 spans 0 to 10, boxes 1 and 2
            // (group 1) span 15 to 25 and 25 to 35, and box 3 (group 2) starts at 40. The values
            // are whole numbers, so the shared wall at 25 has exactly the same coordinate in both
            // boxes. Rows lie 20 apart with boxes 8 high, so they never touch.
            const double x = static_cast<double>((i % perRow) * 10 + group * 5) - static_cast<double>(row) * 1e4;
            boxes.push_back({x, row * 20.0, x + 10, row * 20.0 + 8});
        }
    }
    return boxes;
}

// Goes round counterclockwise from the lower left corner and repeats the first point to close the
// ring. mergeBenchGeosBox lists the corners in the same order, so both sides get the same outline.
Geometries::Polygon* mergeBenchRectangle(const Box& box)
{
    Geometries::LinearRing* ring = Geometries::GeometryFactory::createLinearRing();
    ring->appendPoint(box.x0, box.y0);
    ring->appendPoint(box.x1, box.y0);
    ring->appendPoint(box.x1, box.y1);
    ring->appendPoint(box.x0, box.y1);
    ring->appendPoint(box.x0, box.y0);
    return Geometries::GeometryFactory::createPolygon(ring, true);
}

// The caller destroys the schema. The position and name of the area field matter elsewhere:
// mergeBenchWrite fills attribute 1, and the merge is told to read "area".
StoreCore::FeatureSchema* mergeBenchSchema(const char* name, Geometries::GeometryType type)
{
    StoreCore::FeatureSchema* schema = StoreCore::FeatureSchema::CreateFeatureSchema(name);
    schema->AddField(0, StoreCore::Field::CreateField("FID", "", StoreCore::DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FID");
    schema->AddField(1, StoreCore::Field::CreateField("area", "", StoreCore::DataType_Double, 16, 3, ""), true);
    schema->AddField(2, StoreCore::Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(type);
    return schema;
}

StoreCore::DataStore* mergeBenchCreate(const std::string& name, StoreCore::FeatureSchema* schema)
{
    // Files left by an earlier iteration are deleted first, so the store starts out empty.
    // Removing a file that does not exist is not an error.
    for (const char* ext : {".shp", ".shx", ".dbf", ".rsi", ".cpg"})
        std::filesystem::remove(mergeBenchFolder() + "/" + name + ext);
    const std::string path = mergeBenchFolder() + "/" + name + ".shp";
    return OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP, path.c_str(),
        name.c_str(), schema, "", StoreCore::SpatialReferenceType_Uknown, true, false);
}

// A shapefile of the geometries (taken over) with their areas.
std::string mergeBenchWrite(const std::string& name, std::vector<Geometries::Geometry*>& geometries,
    Geometries::GeometryType type)
{
    StoreCore::FeatureSchema* schema = mergeBenchSchema(name.c_str(), type);
    StoreCore::DataStore* store = mergeBenchCreate(name, schema);
    StoreCore::FeatureSchema::DestroyFeatureSchema(schema);
    if (store == nullptr)
        std::abort();
    // Index updating is switched off around the bulk insert and on again before the store is
    // released.
    store->SetUpdateSpatialIndex(false);
    for (Geometries::Geometry* geometry : geometries) {
        StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
        feature.AddAttribute(1, StoreCore::Variant(Algorithm::GeometryAlgorithm::cacGeometryArea(geometry)));
        feature.SetGeometry(geometry, true);
        store->InsertFeature(&feature);
    }
    store->SetUpdateSpatialIndex(true);
    // The features have taken the geometries over, so the caller's list is emptied to leave it no
    // pointers it no longer owns. Anything else needed from the shapes, such as a GEOS copy, has
    // to be made before this call.
    geometries.clear();
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    return mergeBenchFolder() + "/" + name + ".shp";
}

StoreCore::DataStore* mergeBenchOpen(const std::string& path)
{
    return OverlayOps::DataStoreImport::importDataStore(path.c_str(), nullptr, StoreCore::DatastoreType_SHP,
        StoreCore::Encoding_UTF8, false);
}

GEOSGeometry* mergeBenchGeosBox(const Box& box)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(mergeBenchGeos(), 5, 2);
    const double xs[] = {box.x0, box.x1, box.x1, box.x0, box.x0};
    const double ys[] = {box.y0, box.y0, box.y1, box.y1, box.y0};
    for (unsigned k = 0; k < 5; ++k)
        GEOSCoordSeq_setXY_r(mergeBenchGeos(), sequence, k, xs[k], ys[k]);
    // The ring takes over the sequence and the polygon takes over the ring, so only the polygon is
    // left to destroy.
    return GEOSGeom_createPolygon_r(mergeBenchGeos(), GEOSGeom_createLinearRing_r(mergeBenchGeos(), sequence),
        nullptr, 0);
}

// Finds the representative of a set and shortens the path on the way by pointing each visited
// entry at its grandparent. With the chain 0 -> 1 -> 2 -> 3, asking for 0 sets parent[0] to 2,
// moves to 2 and returns 3. The parent links must stay free of cycles other than a root pointing
// to itself.
long mergeBenchRoot(std::vector<long>& parent, long i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

struct GeneratedLayer {
    std::string path;
    std::vector<GEOSGeometry*> shapes;
};

// Caches one layer per box count, with an empty path marking one not built yet. The operator and
// GEOS benchmarks of the same count thus share their shapes, and the building cost falls outside
// the timing loops. References into a std::map stay valid when other counts are added.
const GeneratedLayer& generatedLayer(long count)
{
    static std::map<long, GeneratedLayer> made;
    GeneratedLayer& layer = made[count];
    if (layer.path.empty()) {
        const std::vector<Box> boxes = generatedBuildings(count);
        std::vector<Geometries::Geometry*> geometries;
        for (const Box& box : boxes) {
            geometries.push_back(mergeBenchRectangle(box));
            layer.shapes.push_back(mergeBenchGeosBox(box));
        }
        layer.path = mergeBenchWrite("generated" + std::to_string(count), geometries, Geometries::GeometryType_Polygon);
    }
    return layer;
}

void BM_NeighbourhoodMerge(benchmark::State& state)
{
    const GeneratedLayer& layer = generatedLayer(state.range(0));
    long written = 0;
    for (auto _ : state) {
        // Opening the input and creating a fresh output are setup, so the clock stands still until
        // both stores are ready. Reading the feature count afterwards is still timed.
        state.PauseTiming();
        StoreCore::DataStore* input = mergeBenchOpen(layer.path);
        StoreCore::FeatureSchema* schema = mergeBenchSchema("merged", Geometries::GeometryType_Polygon);
        StoreCore::DataStore* output = mergeBenchCreate("merged", schema);
        StoreCore::FeatureSchema::DestroyFeatureSchema(schema);
        state.ResumeTiming();
        CartoKernel::BuildingSelectAndMerge merge;
        merge.setOriginDataStore(input);
        merge.setMergeResultDataStore(output);
        merge.setAreaField("area");
        // Each generated rectangle has an area of 10 x 8 = 80, above this tolerance.
        merge.setMinAreaTolerance(50);
        merge.selectWithAreaAndFloor();
        if (!merge.mergeTopoClose())
            state.SkipWithError("the merge failed");
        written = output->GetFeatureCount(true);
        state.PauseTiming();
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(output, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(input, true);
        state.ResumeTiming();
    }
    state.counters["groups"] = static_cast<double>(written);
}

// The item is an index cast to a pointer, not an address, and is never dereferenced. Index 0
// arrives as a null pointer and is a valid hit.
void mergeBenchCollect(void* item, void* data)
{
    static_cast<std::vector<long>*>(data)->push_back(static_cast<long>(reinterpret_cast<intptr_t>(item)));
}

// Joins the boxes with a union-find: the tree proposes pairs, the relate patterns confirm them,
// and each remaining set is united into one shape. Building the tree is part of the timed work.
void BM_NeighbourhoodMergeGeos(benchmark::State& state)
{
    const GeneratedLayer& layer = generatedLayer(state.range(0));
    GEOSContextHandle_t h = mergeBenchGeos();
    long groups = 0;
    for (auto _ : state) {
        const long n = static_cast<long>(layer.shapes.size());
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (long i = 0; i < n; ++i)
            GEOSSTRtree_insert_r(h, tree, layer.shapes[i], reinterpret_cast<void*>(intptr_t(i)));
        // At the start every box is its own root, that is, a group of one.
        std::vector<long> parent(n);
        std::iota(parent.begin(), parent.end(), 0L);
        std::vector<long> hits;
        for (long i = 0; i < n; ++i) {
            hits.clear();
            GEOSSTRtree_query_r(h, tree, layer.shapes[i], mergeBenchCollect, &hits);
            for (long j : hits) {
                // Two boxes find each other from both sides and each box finds itself, so keeping
                // only j > i tests every pair once.
                if (j <= i)
                    continue;
                // The matrix describes how interior, boundary and exterior of the two shapes meet.
                // Boxes sharing a wall give FF2F11212: the fifth character, boundary against
                // boundary, is 1 for a line, so the first pattern matches. Boxes touching at a
                // corner have a 0 there and do not match. The other three patterns catch an
                // interior that meets the other's interior or boundary.
                char* matrix = GEOSRelate_r(h, layer.shapes[i], layer.shapes[j]);
                const bool neighbours = GEOSRelatePatternMatch_r(h, matrix, "****1****") == 1
                    || GEOSRelatePatternMatch_r(h, matrix, "T********") == 1
                    || GEOSRelatePatternMatch_r(h, matrix, "*T*******") == 1
                    || GEOSRelatePatternMatch_r(h, matrix, "***T*****") == 1;
                // GEOS allocates the matrix string, so it has to be released through GEOS as well.
                GEOSFree_r(h, matrix);
                if (neighbours)
                    parent[mergeBenchRoot(parent, i)] = mergeBenchRoot(parent, j);
            }
        }
        // Grouped by root. The shapes are cloned because each collection takes over its members,
        // while the cached layer must survive for the next run.
        std::map<long, std::vector<GEOSGeometry*>> components;
        for (long i = 0; i < n; ++i)
            components[mergeBenchRoot(parent, i)].push_back(GEOSGeom_clone_r(h, layer.shapes[i]));
        groups = 0;
        for (auto& component : components) {
            GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, component.second.data(),
                static_cast<unsigned>(component.second.size()));
            GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
            // A union that fails returns null and is not counted as a group.
            groups += united != nullptr ? 1 : 0;
            GEOSGeom_destroy_r(h, united);
            GEOSGeom_destroy_r(h, collection);
        }
        GEOSSTRtree_destroy_r(h, tree);
    }
    state.counters["groups"] = static_cast<double>(groups);
}

// The Liechtenstein roads and buildings tiled side x side, shifted by 1.1
// times the roads' extent, as shapefiles and as GEOS geometries.
struct TiledCity {
    // This path also marks the city as built: tiledCity returns early once it is not empty.
    std::string roads;
    std::string buildings;
    std::vector<GEOSGeometry*> roadShapes;
    std::vector<GEOSGeometry*> buildingShapes;
};

// Handles polygons with their holes and treats anything else as a line string, so callers may pass
// only these two types. Only x and y are copied.
GEOSGeometry* mergeBenchGeosOf(const Geometries::Geometry* geometry)
{
    GEOSContextHandle_t h = mergeBenchGeos();
    const auto sequenceOf = [&](const Geometries::LineString* line) {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(line->getPointsCount()), 2);
        for (std::uint64_t k = 0; k < line->getPointsCount(); ++k)
            GEOSCoordSeq_setXY_r(h, sequence, static_cast<unsigned>(k), line->getPoint(k).getX(),
                line->getPoint(k).getY());
        return sequence;
    };
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
        // The polygon takes over the hole rings; the vector only lends its array for the call.
        std::vector<GEOSGeometry*> holes;
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            holes.push_back(GEOSGeom_createLinearRing_r(h, sequenceOf(polygon->getInteriorRing(i))));
        return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, sequenceOf(polygon->getExteriorRing())),
            holes.data(), static_cast<unsigned>(holes.size()));
    }
    return GEOSGeom_createLineString_r(h, sequenceOf(static_cast<const Geometries::LineString*>(geometry)));
}

// Makes side x side copies once per side and keeps them. Each shifted shape is turned into its
// GEOS twin straight away, and only then are the lists written, because writing gives the shapes
// away.
const TiledCity& tiledCity(int side)
{
    static std::map<int, TiledCity> made;
    TiledCity& city = made[side];
    if (!city.roads.empty())
        return city;
    KernelTest::ShapeLayerReader roads(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    KernelTest::ShapeLayerReader buildings(KernelTest::sharedDataFolder("liechtenstein"), "buildings");
    std::vector<KernelTest::OwnedGeometry> lines = roads.lines();
    auto polygons = buildings.polygons();
    // Measured over the roads alone but used for the buildings too, so both layers move by the
    // same amount and stay aligned.
    Geometries::Envelope extent;
    for (const auto& line : lines)
        extent.expandToInclude(line->getEnvelope());
    std::vector<Geometries::Geometry*> roadCopies;
    std::vector<Geometries::Geometry*> buildingCopies;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            // The extra tenth leaves a gap between copies: with an extent 100 wide they start at
            // 0, 110 and 220. Roads of neighbouring copies therefore never meet, and no block
            // forms across them.
            const double dx = i * extent.getWidth() * 1.1;
            const double dy = j * extent.getHeight() * 1.1;
            const auto shifted = [&](const Geometries::Geometry* source) {
                Geometries::Geometry* copy = source->clone();
                std::vector<Geometries::LineString*> rings;
                if (copy->getGeometryType() == Geometries::GeometryType_Polygon) {
                    auto* polygon = static_cast<Geometries::Polygon*>(copy);
                    // Holes have to move together with the shell, so all rings are collected
                    // before the points are shifted.
                    rings.push_back(polygon->getExteriorRing());
                    for (std::uint64_t k = 0; k < polygon->getInteriorRingsCount(); ++k)
                        rings.push_back(polygon->getInteriorRing(k));
                } else {
                    rings.push_back(static_cast<Geometries::LineString*>(copy));
                }
                for (Geometries::LineString* ring : rings)
                    for (Geometries::Point& point : ring->getPoints())
                        point = Geometries::Point(point.getX() + dx, point.getY() + dy);
                return copy;
            };
            for (const auto& line : lines) {
                roadCopies.push_back(shifted(line.get()));
                // Converted from the shifted copy and not from the source, so GEOS sees the
                // coordinates that are passed to the writer.
                city.roadShapes.push_back(mergeBenchGeosOf(roadCopies.back()));
            }
            for (const auto& polygon : polygons) {
                buildingCopies.push_back(shifted(polygon.second.get()));
                city.buildingShapes.push_back(mergeBenchGeosOf(buildingCopies.back()));
            }
        }
    }
    city.roads = mergeBenchWrite("roads" + std::to_string(side), roadCopies, Geometries::GeometryType_LineString);
    city.buildings
        = mergeBenchWrite("buildings" + std::to_string(side), buildingCopies, Geometries::GeometryType_Polygon);
    return city;
}

void BM_BlockBuilder(benchmark::State& state)
{
    const TiledCity& city = tiledCity(static_cast<int>(state.range(0)));
    long written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StoreCore::DataStore* roads = mergeBenchOpen(city.roads);
        StoreCore::DataStore* buildings = mergeBenchOpen(city.buildings);
        StoreCore::FeatureSchema* schema = mergeBenchSchema("blocks", Geometries::GeometryType_Polygon);
        StoreCore::DataStore* output = mergeBenchCreate("blocks", schema);
        StoreCore::FeatureSchema::DestroyFeatureSchema(schema);
        state.ResumeTiming();
        {
            // The inner scope destroys the builder while the stores are still open, and counts its
            // destruction in the measured time.
            CartoKernel::BlockBuilder builder;
            builder.addRoadLayer(roads);
            builder.setBuildingLayer(buildings);
            // The same cover limit that the GEOS variant applies to covered / area.
            builder.setBuildingFilterEpsilon(0.1);
            builder.setResultLayer(output);
            builder.dealFilter();
            builder.exportResultPolygon();
        }
        written = output->GetFeatureCount(true);
        state.PauseTiming();
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(output, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(buildings, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(roads, true);
        state.ResumeTiming();
    }
    state.counters["blocks"] = static_cast<double>(written);
}

// Nodes the roads, polygonizes them and filters the faces by narrowness and building cover.
// Everything, including cloning the roads and indexing the buildings, is repeated and timed in
// each iteration.
void BM_BlockBuilderGeos(benchmark::State& state)
{
    const TiledCity& city = tiledCity(static_cast<int>(state.range(0)));
    GEOSContextHandle_t h = mergeBenchGeos();
    long written = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> lines;
        for (const GEOSGeometry* road : city.roadShapes)
            lines.push_back(GEOSGeom_clone_r(h, road));
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(),
            static_cast<unsigned>(lines.size()));
        // Polygonizing joins lines only at their end points, so roads that cross must first be
        // split at the crossing. Neither step takes over its input, which is why all three
        // geometries are destroyed below.
        GEOSGeometry* noded = GEOSNode_r(h, all);
        const GEOSGeometry* nodedList[] = {noded};
        GEOSGeometry* faces = GEOSPolygonize_r(h, nodedList, 1);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (size_t i = 0; i < city.buildingShapes.size(); ++i)
            GEOSSTRtree_insert_r(h, tree, city.buildingShapes[i], reinterpret_cast<void*>(intptr_t(i)));
        written = 0;
        std::vector<long> hits;
        for (int f = 0; f < GEOSGetNumGeometries_r(h, faces); ++f) {
            const GEOSGeometry* face = GEOSGetGeometryN_r(h, faces, f);
            // The shell is the face without its holes, so area, perimeter and containment all
            // ignore them. The exterior ring belongs to the face and has to be cloned for the new
            // polygon.
            GEOSGeometry* shell = GEOSGeom_createPolygon_r(h,
                GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, face)), nullptr, 0);
            double area = 0.0;
            double perimeter = 0.0;
            GEOSArea_r(h, shell, &area);
            GEOSLength_r(h, shell, &perimeter);
            // Compares the square of a quarter of the perimeter with the area. A square gives 1; a
            // strip of 10 x 290 gives 150 * 150 / 2900 = 7.76 and passes, while 10 x 300 gives 155
            // * 155 / 3000 = 8.01 and is dropped. Testing the area first avoids a division by
            // zero.
            if (area > 0 && (perimeter / 4) * (perimeter / 4) / area <= 8) {
                // Preparing the shell pays off when many buildings are tested against it. It
                // refers to the shell, so it is destroyed first.
                const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, shell);
                hits.clear();
                GEOSSTRtree_query_r(h, tree, shell, mergeBenchCollect, &hits);
                double covered = 0.0;
                for (long i : hits) {
                    // Only 1 means contained; GEOS returns 2 on an error, which counts as outside.
                    // A building that crosses the block's edge adds nothing to the cover.
                    if (GEOSPreparedContains_r(h, prepared, city.buildingShapes[i]) == 1) {
                        double part = 0.0;
                        GEOSArea_r(h, city.buildingShapes[i], &part);
                        covered += part;
                    }
                }
                GEOSPreparedGeom_destroy_r(h, prepared);
                // Buildings of 60 and 50 in a block of 1000 give 0.11 and the block counts; the 60
                // alone gives 0.06 and it does not.
                written += covered / area >= 0.1 ? 1 : 0;
            }
            GEOSGeom_destroy_r(h, shell);
        }
        GEOSSTRtree_destroy_r(h, tree);
        GEOSGeom_destroy_r(h, faces);
        GEOSGeom_destroy_r(h, noded);
        GEOSGeom_destroy_r(h, all);
    }
    state.counters["blocks"] = static_cast<double>(written);
}

} // namespace

// The argument is the number of boxes; both merge benchmarks use the same two values and so the
// same cached layers.
BENCHMARK(BM_NeighbourhoodMerge)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NeighbourhoodMergeGeos)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
// The argument is the side of the tiling, so 1 stands for a single copy and 4 for 16 copies.
BENCHMARK(BM_BlockBuilder)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BlockBuilderGeos)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
