// The geometry match index beside GEOS, on the same data in the same run:
// building the index from a shapefile and answering 10,000 query polygons
// (rectangles of 1 to 3 hundredths of the layer's extent at seeded random
// places).
//
// - Match_Delegate_* against Geos_Delegate_*: delegate-point mode with one
//   name field, beside OGR reading the layer, GEOSPointOnSurface_r of every
//   polygon part in a GEOS STRtree and a prepared contains per query.
// - Match_Parts_* against Geos_Parts_*: part mode beside an STRtree of the
//   parts and a prepared intersects per query.
// Layers: Liechtenstein's 3,723 buildings (name field "building") and
// 200,000 generated squares (side 8 every 10 units, seven kinds).

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/match/DataGeometryMatch.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;

// The 500 columns and 400 rows stand 10 units apart with squares of side 8, so the layer spans
// 4,998 by 3,998 units. A query of 1 to 3 hundredths is then roughly 50 to 150 units wide and 40
// to 120 high.
constexpr int kColumns = 500;
constexpr int kRows = 400;
constexpr int kQueries = 10000;

// A static local, so the folder is made at the first call and the files of both layers share one
// path for the whole run.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("geometrymatch-bench");
    return instance;
}

// Lists the four corners counterclockwise and repeats the first, because a WKT ring must end where
// it starts. std::to_string writes six decimals, so coordinates are rounded to a millionth of a
// unit.
std::string rectangle(double x0, double y0, double x1, double y1)
{
    auto n = [](double v) { return std::to_string(v); };
    return "POLYGON((" + n(x0) + " " + n(y0) + "," + n(x1) + " " + n(y0) + "," + n(x1) + " " + n(y1) + "," + n(x0)
        + " " + n(y1) + "," + n(x0) + " " + n(y0) + "))";
}

// The queries are kept as text so that each engine parses its own geometry objects from identical
// coordinates.
struct Layer {
    std::string path;
    // Points at a string literal, so it needs no owner. Only runOurs reads it; the GEOS side works
    // on geometry alone.
    const char* nameField;
    std::vector<std::string> queries; // WKT
};

// Opens the shapefile at layer.path to learn its extent, so the file must be fully written and
// closed before this is called. The fixed seed makes the corner positions repeat from run to run.
void makeQueries(Layer& layer)
{
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(layer.path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGREnvelope extent;
    // The last argument lets OGR scan the layer if the extent is not at hand in the file's header.
    OGR_L_GetExtent(GDALDatasetGetLayer(dataset, 0), &extent, 1);
    GDALClose(dataset);
    const double w = extent.MaxX - extent.MinX;
    const double h = extent.MaxY - extent.MinY;
    std::mt19937 random(23);
    std::uniform_real_distribution<double> x(extent.MinX, extent.MaxX);
    std::uniform_real_distribution<double> y(extent.MinY, extent.MaxY);
    std::uniform_real_distribution<double> side(0.01, 0.03);
    for (int i = 0; i < kQueries; ++i) {
        const double x0 = x(random);
        const double y0 = y(random);
        // The lower left corner lies within the extent, but the far corner may pass the right or
        // top edge by up to 3 percent of the layer's size.
        layer.queries.push_back(rectangle(x0, y0, x0 + side(random) * w, y0 + side(random) * h));
    }
}

// The lambda runs once, at the first call, and later calls return the same layer. The benchmarks
// call this as an argument of runOurs or runGeos, so the export stays outside their timed loops.
const Layer& buildings()
{
    static const Layer layer = [] {
        Layer made{folder().path + "/bldg.shp", "building", {}};
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings.shp";
        // The select narrows the table to the one name field and the geometry. The UTF-8 option
        // agrees with the encoding runOurs opens the file with.
        std::system(("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 '" + made.path + "' '" + source
                     + "' -dialect SQLite -sql \"SELECT building, geometry FROM buildings\" >/dev/null 2>&1")
                        .c_str());
        makeQueries(made);
        return made;
    }();
    return layer;
}

const Layer& generated()
{
    static const Layer layer = [] {
        Layer made{folder().path + "/squares.shp", "kind", {}};
        GDALAllRegister();
        GDALDatasetH dataset =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), made.path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH out = GDALDatasetCreateLayer(dataset, "squares", nullptr, wkbPolygon, nullptr);
        BenchOgrGeos::addField(out, "kind", OFTString, 10);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(out));
                // 500 leaves 3 when divided by 7, so each row starts three kinds further on: row 0
                // with kind0, row 1 with kind3, row 2 with kind6.
                OGR_F_SetFieldString(feature, 0, ("kind" + std::to_string((r * kColumns + c) % 7)).c_str());
                // Side 8 at a pitch of 10 leaves a gap of 2, so neighbouring squares never touch
                // and a square is a part of its own.
                const std::string text = rectangle(c * 10.0, r * 10.0, c * 10.0 + 8, r * 10.0 + 8);
                // OGR moves this pointer past the text it has parsed, so it needs a variable of
                // its own; the characters are not changed.
                char* cursor = const_cast<char*>(text.c_str());
                OGRGeometryH geometry = nullptr;
                OGR_G_CreateFromWkt(&cursor, nullptr, &geometry);
                // The feature takes ownership of the geometry, so destroying the feature below
                // frees both.
                OGR_F_SetGeometryDirectly(feature, geometry);
                const OGRErr written = OGR_L_CreateFeature(out, feature);
                (void)written;
                OGR_F_Destroy(feature);
            }
        }
        // Closing flushes the shapefile to disk; makeQueries opens it again by path straight
        // after.
        GDALClose(dataset);
        makeQueries(made);
        return made;
    }();
    return layer;
}

// Parses the queries before the loop, then times the whole job in each iteration: opening the
// store, building the index, searching with every query and releasing.
void runOurs(benchmark::State& state, const Layer& layer, bool delegatePoints)
{
    std::vector<Geometries::Geometry*> queries;
    for (const std::string& text : layer.queries)
        queries.push_back(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()));
    long hits = 0;
    for (auto _ : state) {
        auto* store = dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, layer.path.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
        if (store == nullptr) {
            // The break leaves the loop but not the function, so the queries are still freed
            // below.
            state.SkipWithError("store does not open");
            break;
        }
        // Declared inside the loop, so no iteration can reuse an index built by an earlier one.
        OverlayOps::DataGeometryMatch match;
        match.setUseDelegatePoint(delegatePoints);
        match.addSourceLayer(store);
        match.addNameField(layer.nameField);
        match.buildGeometryTree();
        // Starts again from zero in each iteration, so the counter reports one pass over the
        // queries and not the sum of all passes.
        hits = 0;
        Geometries::GeoVectorT<Geometries::Geometry*> found;
        for (Geometries::Geometry* query : queries)
            if (match.searchGeometry(query, found))
                hits += static_cast<long>(found.size());
        // The index is reset while the store it was built from is still open; the store is
        // released only afterwards.
        match.reset();
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
    // The GEOS twin reports a counter of the same name, so the two results can be compared as well
    // as the times.
    state.counters["hits"] = static_cast<double>(hits);
    for (Geometries::Geometry* query : queries)
        Geometries::GeometryFactory::destoryGeometry(query);
}

void runGeos(benchmark::State& state, const Layer& layer, bool delegatePoints)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    std::vector<GEOSGeometry*> queries;
    for (const std::string& text : layer.queries)
        queries.push_back(GEOSWKTReader_read_r(h, reader, text.c_str()));
    long hits = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> geometries = BenchOgrGeos::readGeometries(h, layer.path);
        std::vector<GEOSGeometry*> keys;
        std::vector<GEOSGeometry*> owned;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (GEOSGeometry* geometry : geometries) {
            // GEOS counts a single polygon as one part and returns the polygon itself for part 0,
            // so this loop handles polygons and multipolygons alike.
            for (int part = 0; part < GEOSGetNumGeometries_r(h, geometry); ++part) {
                const GEOSGeometry* single = GEOSGetGeometryN_r(h, geometry, part);
                // In part mode the key is borrowed from its parent geometry and must not be
                // destroyed by itself. A point on the surface is a new object, so it is noted in
                // owned.
                GEOSGeometry* key = delegatePoints ? GEOSPointOnSurface_r(h, single) : const_cast<GEOSGeometry*>(single);
                if (delegatePoints)
                    owned.push_back(key);
                keys.push_back(key);
                // The key gives the box and is also the item handed back. The tree stores only the
                // pointer, so the keys have to outlive it.
                GEOSSTRtree_insert_r(h, tree, key, key);
            }
        }
        hits = 0;
        std::vector<const GEOSGeometry*> candidates;
        for (GEOSGeometry* query : queries) {
            candidates.clear();
            // Returns the items whose boxes meet the query's box, which still need an exact test.
            // GEOS packs the tree at the first query, so that cost falls within the search. The
            // callback is a plain C function pointer and cannot capture, hence the vector passed
            // as user data.
            GEOSSTRtree_query_r(h, tree, query,
                [](void* item, void* data) {
                    static_cast<std::vector<const GEOSGeometry*>*>(data)->push_back(
                        static_cast<const GEOSGeometry*>(item));
                },
                &candidates);
            // One query is tested against many candidates, which repays preparing it once.
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, query);
            // The predicates return 1 for true, 0 for false and 2 for an error, so comparing with
            // 1 keeps errors out of the hits. Contains does not count a point lying exactly on the
            // query's boundary.
            for (const GEOSGeometry* candidate : candidates)
                if ((delegatePoints ? GEOSPreparedContains_r(h, prepared, candidate)
                                    : GEOSPreparedIntersects_r(h, prepared, candidate)) == 1)
                    ++hits;
            GEOSPreparedGeom_destroy_r(h, prepared);
        }
        // The tree goes first because it points at the keys, then the points made here, then the
        // source geometries that own the borrowed parts.
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* key : owned)
            GEOSGeom_destroy_r(h, key);
        for (GEOSGeometry* geometry : geometries)
            GEOSGeom_destroy_r(h, geometry);
    }
    state.counters["hits"] = static_cast<double>(hits);
    for (GEOSGeometry* query : queries)
        GEOSGeom_destroy_r(h, query);
    // The context goes last, since every other destroy call needs its handle.
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

void Match_Delegate_Buildings(benchmark::State& state) { runOurs(state, buildings(), true); }
void Geos_Delegate_Buildings(benchmark::State& state) { runGeos(state, buildings(), true); }
void Match_Parts_Buildings(benchmark::State& state) { runOurs(state, buildings(), false); }
void Geos_Parts_Buildings(benchmark::State& state) { runGeos(state, buildings(), false); }
void Match_Delegate_200k(benchmark::State& state) { runOurs(state, generated(), true); }
void Geos_Delegate_200k(benchmark::State& state) { runGeos(state, generated(), true); }
void Match_Parts_200k(benchmark::State& state) { runOurs(state, generated(), false); }
void Geos_Parts_200k(benchmark::State& state) { runGeos(state, generated(), false); }

} // namespace

// Each index benchmark is registered directly before its GEOS twin on the same layer and mode. The
// iteration count is fixed, so both do an equal number of passes.
BENCHMARK(Match_Delegate_Buildings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Geos_Delegate_Buildings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Match_Parts_Buildings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Geos_Parts_Buildings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Match_Delegate_200k)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Geos_Delegate_200k)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Match_Parts_200k)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Geos_Parts_200k)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
