// Sorted selections and entity naming over shapefiles beside GDAL and GEOS
// on the same records.
//
// Shapefiles are written once with shapelib into a temporary folder; each
// iteration works on fresh copies (copying is not timed).
// - sortSelections by field, numeric: a layer of 1,000,000 points with an
//   integer field V; DataStoreEdit orders the ids of every feature by V.
//   GDAL: ExecuteSQL "SELECT FID FROM sortv ORDER BY V" read to its end.
// - dataEntity, whole stores: 100,000 entity squares (side 10) and 10,000
//   source squares (side 150) scattered over 20,000 x 20,000; every entity
//   that intersects a source gets S_<source id> in NAME. GEOS: an STRtree of
//   the entities, a prepared intersects test per candidate of each source
//   (sources by ascending id, the last one winning), then the names written
//   back through OGR with OGR_L_SetFeature.
// The time of ours is the operation on layers already open; open_s is what
// opening them took (the shapefile provider builds its spatial index then).

#include "../common/ScratchFolder.h"
#include "../common/ShapeWorkCopy.h"

#include <OverlayOps/edit/DataStoreEdit.h>

#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <benchmark/benchmark.h>
#include <shapefil.h>

#ifdef VEL_BENCH_GDAL
#include "../common/OgrGeos.h"

#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::StoreCore;

// Times two edits on shapefile layers, ordering feature ids by an integer field and naming
// entities after the sources they meet, and, when VEL_BENCH_GDAL is defined, the same work through
// GDAL, OGR and GEOS. The layer functions write a fixture unless its .shp exists and return the
// path without extension; the benchmarks copy those files with the clock paused and work on the
// copy. The DataStoreEdit benchmarks open their layers before the clock resumes and report that
// time as open_s, whereas the peers open inside the timed part, so open_s matters when the totals
// are compared.
constexpr int kSortRecords = 1000000;
constexpr int kEntities = 100000;
constexpr int kSources = 10000;
constexpr double kExtent = 20000.0;

std::filesystem::path folder()
{
    return BenchScratch::scratchFolder("entitysortbench");
}

std::string sortLayer()
{
    const std::string stem = (folder() / "sortv").string();
    // The .shp alone decides on reuse: after a change to the record count, the seed or a range,
    // files already under this stem have to be removed to get the new data.
    if (std::filesystem::exists(stem + ".shp"))
        return stem;
    SHPHandle shp = SHPCreate((stem + ".shp").c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate((stem + ".dbf").c_str());
    if (shp == nullptr || dbf == nullptr)
        std::abort();
    // Width 10 without decimals holds the largest value drawn below, 100000000, which has nine
    // digits.
    DBFAddField(dbf, "V", FTInteger, 10, 0);
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> position(0.0, kExtent);
    // A million draws from about a hundred million values give roughly 5,000 pairs of equal V
    // (10^12 / 2 / 10^8), so the ordering has ties to deal with.
    std::uniform_int_distribution<int> value(0, 100000000);
    for (int i = 0; i < kSortRecords; ++i) {
        // x and y are drawn in separate statements because the evaluation order of function
        // arguments is unspecified; this way the fixed seed gives the same sequence of points.
        double x = position(random);
        double y = position(random);
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        // The index -1 appends the shape and returns its new id. Using that id as the DBF record
        // number keeps geometry and attribute on the same row.
        const int id = SHPWriteObject(shp, -1, point);
        SHPDestroyObject(point);
        DBFWriteIntegerAttribute(dbf, id, 0, value(random));
    }
    // Closing completes the headers of both files, so it has to happen before a work copy is taken
    // from them.
    SHPClose(shp);
    DBFClose(dbf);
    return stem;
}

// count squares of the side scattered over the extent, with a text field.
std::string squareLayer(const char* name, int count, double side, const char* field, unsigned seed)
{
    // The stem depends on the name alone, not on count, side, field or seed, so two differently
    // shaped layers need different names.
    const std::string stem = (folder() / name).string();
    if (std::filesystem::exists(stem + ".shp"))
        return stem;
    SHPHandle shp = SHPCreate((stem + ".shp").c_str(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate((stem + ".dbf").c_str());
    if (shp == nullptr || dbf == nullptr)
        std::abort();
    DBFAddField(dbf, field, FTString, 32, 0);
    std::mt19937_64 random(seed);
    // The lower left corner stops one side short of the extent, which keeps whole squares inside
    // it: up to 19,990 for side 10 and up to 19,850 for side 150.
    std::uniform_real_distribution<double> position(0.0, kExtent - side);
    for (int i = 0; i < count; ++i) {
        const double x0 = position(random);
        const double y0 = position(random);
        // Clockwise, as shapefile outer rings are.
        double xs[] = {x0, x0, x0 + side, x0 + side, x0};
        // Paired with xs, a square of side 10 at the origin runs (0,0), (0,10), (10,10), (10,0),
        // (0,0); the fifth point repeats the first to close the ring.
        double ys[] = {y0, y0 + side, y0 + side, y0, y0};
        SHPObject* square = SHPCreateSimpleObject(SHPT_POLYGON, 5, xs, ys, nullptr);
        const int id = SHPWriteObject(shp, -1, square);
        SHPDestroyObject(square);
        // A starting value that differs from the S_ names, so renamed records can be told from
        // untouched ones.
        DBFWriteStringAttribute(dbf, id, 0, "old");
    }
    SHPClose(shp);
    DBFClose(dbf);
    return stem;
}

std::string entityLayer()
{
    return squareLayer("entity", kEntities, 10.0, "NAME", 11);
}

// A source meets an entity with a chance of about (150 + 10)² / 20,000², which over 10,000 sources
// makes 0.64 sources per entity. Many entities therefore have none and some have several, so the
// rule for choosing among sources matters.
std::string sourceLayer()
{
    return squareLayer("source", kSources, 150.0, "LABEL", 29);
}

void BM_DataStoreEditSortSelectionsNumeric(benchmark::State& state)
{
    const std::string stem = sortLayer();
    double openSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {stem}, "ours");
        // The opening is measured with its own clock because the benchmark's timer is paused here.
        const auto opening = std::chrono::steady_clock::now();
        BenchShapes::OpenLayer layer((work / "sortv.shp").string(), "sortv");
        openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
        // Null filters select the whole layer. The ids are collected before the clock resumes, and
        // sortSelections then reorders this same vector.
        StoreCoreVectorT<int> all = layer.store->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects);
        state.ResumeTiming();
        // Besides the return value, the selection must still hold all 1,000,000 ids. SkipWithError
        // does not leave the loop by itself, hence the break.
        if (!OverlayOps::DataStoreEdit::sortSelections(layer.store, all, "V", true, false, true) ||
            all.size() != static_cast<size_t>(kSortRecords)) {
            state.SkipWithError("sortSelections failed");
            break;
        }
    }
    state.counters["records"] = kSortRecords;
    state.counters["open_s"] = openSeconds;
}
// One fixed iteration keeps the library from repeating the costly copy and open to reach its
// minimum time.
BENCHMARK(BM_DataStoreEditSortSelectionsNumeric)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DataStoreEditEntityWholeStores(benchmark::State& state)
{
    const std::string entity = entityLayer();
    const std::string source = sourceLayer();
    double openSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // The edit writes into NAME, so it runs on a copy and the fixture keeps its starting
        // values for the peer benchmark.
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {entity, source}, "ours");
        const auto opening = std::chrono::steady_clock::now();
        BenchShapes::OpenLayer entities((work / "entity.shp").string(), "entity");
        BenchShapes::OpenLayer sources((work / "source.shp").string(), "source");
        openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
        state.ResumeTiming();
        DataStore* entityStore = entities.store;
        if (!OverlayOps::DataStoreEdit::dataEntity(entityStore, "NAME", sources.store, "S", 0)) {
            state.SkipWithError("dataEntity failed");
            break;
        }
    }
    state.counters["entities"] = kEntities;
    state.counters["sources"] = kSources;
    state.counters["open_s"] = openSeconds;
}
BENCHMARK(BM_DataStoreEditEntityWholeStores)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef VEL_BENCH_GDAL
void BM_GdalOrderByFid(benchmark::State& state)
{
    const std::string stem = sortLayer();
    // Drivers must be registered before GDALOpenEx can recognise a shapefile; repeating the call
    // in another benchmark does no harm.
    GDALAllRegister();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {stem}, "gdal");
        state.ResumeTiming();
        GDALDatasetH dataset = GDALOpenEx((work / "sortv.shp").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        if (dataset == nullptr) {
            state.SkipWithError("GDALOpenEx failed");
            break;
        }
        OGRLayerH result = GDALDatasetExecuteSQL(dataset, "SELECT FID FROM sortv ORDER BY V", nullptr, nullptr);
        // A null result leaves rows at 0, so a failed query and an incomplete one both end in the
        // row count test below.
        size_t rows = 0;
        if (result != nullptr) {
            while (OGRFeatureH feature = OGR_L_GetNextFeature(result)) {
                // Keeps the compiler from dropping the read of the id, whose value is not used
                // otherwise.
                benchmark::DoNotOptimize(OGR_F_GetFID(feature));
                OGR_F_Destroy(feature);
                ++rows;
            }
            // The result set belongs to the dataset and has to be released before the dataset is
            // closed.
            GDALDatasetReleaseResultSet(dataset, result);
        }
        GDALClose(dataset);
        if (rows != static_cast<size_t>(kSortRecords)) {
            state.SkipWithError("the ordered query failed");
            break;
        }
    }
    state.counters["records"] = kSortRecords;
}
BENCHMARK(BM_GdalOrderByFid)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reads all entities into an STRtree, collects one source per entity in a map, then writes the
// names back in a separate pass, so an entity met by several sources is written once.
void BM_GeosStrtreeJoinNamesThroughOgr(benchmark::State& state)
{
    const std::string entity = entityLayer();
    const std::string source = sourceLayer();
    GDALAllRegister();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {entity, source}, "gdal");
        state.ResumeTiming();
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH entities =
            GDALOpenEx((work / "entity.shp").c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
        GDALDatasetH sources = GDALOpenEx((work / "source.shp").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        if (entities == nullptr || sources == nullptr) {
            state.SkipWithError("GDALOpenEx failed");
            break;
        }
        OGRLayerH entityLayerH = GDALDatasetGetLayer(entities, 0);
        OGRLayerH sourceLayerH = GDALDatasetGetLayer(sources, 0);
        std::vector<unsigned char> wkb;
        std::vector<GEOSGeometry*> geometries;
        std::vector<long long> fids;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        OGR_L_ResetReading(entityLayerH);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(entityLayerH)) {
            geometries.push_back(BenchOgrGeos::fromOgr(h, OGR_F_GetGeometryRef(feature), wkb));
            fids.push_back(OGR_F_GetFID(feature));
            OGR_F_Destroy(feature);
        }
        // The tree is built at its first query and takes no inserts after that, so the entities go
        // in first. The items are positions, which lead to both the geometry and the fid.
        for (size_t i = 0; i < geometries.size(); ++i)
            GEOSSTRtree_insert_r(h, tree, geometries[i], reinterpret_cast<void*>(i));
        // A later source overwrites an earlier one: an entity met by sources 3 and 7 ends as S_7.
        // The map's order also makes the write-back run by ascending entity fid.
        std::map<long long, long long> names; // entity fid -> source fid
        // The GEOS callback is a plain function pointer and its lambda can't capture, so what it
        // needs travels through the user data pointer.
        struct Query {
            GEOSContextHandle_t h;
            const GEOSPreparedGeometry* prepared;
            const std::vector<GEOSGeometry*>* geometries;
            std::vector<size_t> hits;
        };
        OGR_L_ResetReading(sourceLayerH);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(sourceLayerH)) {
            GEOSGeometry* geometry = BenchOgrGeos::fromOgr(h, OGR_F_GetGeometryRef(feature), wkb);
            // Preparing the source once pays off over its many candidates. The prepared form
            // refers to geometry, so it is destroyed before geometry below.
            Query query{h, GEOSPrepare_r(h, geometry), &geometries, {}};
            GEOSSTRtree_query_r(
                h, tree, geometry,
                [](void* item, void* data) {
                    auto* q = static_cast<Query*>(data);
                    const size_t index = reinterpret_cast<size_t>(item);
                    // The tree compares envelopes only, so this exact test decides. GEOS returns 2
                    // on an exception, which the comparison with 1 treats as no hit.
                    if (GEOSPreparedIntersects_r(q->h, q->prepared, (*q->geometries)[index]) == 1)
                        q->hits.push_back(index);
                },
                &query);
            for (size_t index : query.hits)
                names[fids[index]] = OGR_F_GetFID(feature);
            GEOSPreparedGeom_destroy_r(h, query.prepared);
            GEOSGeom_destroy_r(h, geometry);
            OGR_F_Destroy(feature);
        }
        const int nameField = OGR_L_FindFieldIndex(entityLayerH, "NAME", 1);
        for (const auto& name : names) {
            // OGR_L_GetFeature hands over a feature that the caller must destroy, unlike the
            // layer-owned definition.
            OGRFeatureH feature = OGR_L_GetFeature(entityLayerH, name.first);
            if (feature == nullptr)
                continue;
            OGR_F_SetFieldString(feature, nameField, ("S_" + std::to_string(name.second)).c_str());
            if (OGR_L_SetFeature(entityLayerH, feature) != OGRERR_NONE)
                state.SkipWithError("OGR_L_SetFeature failed");
            OGR_F_Destroy(feature);
        }
        // The tree refers to the entity geometries without owning them, so it goes first; the
        // context goes last because the _r calls need it.
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* geometry : geometries)
            GEOSGeom_destroy_r(h, geometry);
        GDALClose(sources);
        // Closing the updated dataset flushes pending changes to disk, so it is part of the timed
        // work.
        GDALClose(entities);
        GEOS_finish_r(h);
        state.counters["named"] = static_cast<double>(names.size());
    }
    state.counters["entities"] = kEntities;
    state.counters["sources"] = kSources;
}
BENCHMARK(BM_GeosStrtreeJoinNamesThroughOgr)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace

BENCHMARK_MAIN();
