// The feature match and the third-form area filter of DataOverlayStatics
// beside OGR and GEOS, on the same data in the same run:
//
// - FeatureMatch_Buildings against GeosMatch_Buildings: Liechtenstein's
//   3,723 buildings (with an empty "landuse" field) take the land use of the
//   group of land-use polygons meeting them with the largest summed area
//   (identity field "landuse", area style, intersection association). The
//   peer reads both layers with OGR, builds a GEOS STRtree over the land
//   use, tests each building with a prepared intersects, groups in a map and
//   writes the winner with OGR_L_SetFeature.
// - FeatureMatch_100k_10k against GeosMatch_100k_10k: the same over 100,000
//   generated squares (side 8 every 10 units) and 10,000 generated areas
//   (rectangles of 20 to 60 units at seeded random places, seven kinds).
// - AreaFilter3_Buildings against GeosAreas_Buildings: the shared areas of
//   every building with the land use (spatialIntersectAreaFilter3, minimum
//   0) beside an STRtree, prepared intersects and GEOSIntersection_r areas;
//   both sides start from geometries already read.
//
// Each match runs on a fresh copy of the target, made outside the timing.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using OverlayOps::DataOverlayStatics;

// The grid holds 400 * 250 = 100,000 squares. With a step of 10 it spans 4000 by 2500 units, and
// generated() draws the areas' corners from that same extent, so a change here moves both layers
// together.
constexpr int kColumns = 400;
constexpr int kRows = 250;
constexpr int kAreas = 10000;

BenchScratch::Folder& folder()
{
    // Built on the first call and shared from then on, so the prepared layers and the work copies
    // of every benchmark lie in one folder.
    static BenchScratch::Folder instance("overlaystatics-bench");
    return instance;
}

std::string inFolder(const std::string& name) { return folder().path + "/" + name; }

std::string rectangle(double x0, double y0, double x1, double y1)
{
    // The ring repeats its first corner at the end, as WKT polygons require. It runs
    // counterclockwise when x0 < x1 and y0 < y1. std::to_string writes six decimals, so 8 becomes
    // 8.000000.
    auto n = [](double v) { return std::to_string(v); };
    return "POLYGON((" + n(x0) + " " + n(y0) + "," + n(x1) + " " + n(y0) + "," + n(x1) + " " + n(y1) + "," + n(x0)
        + " " + n(y1) + "," + n(x0) + " " + n(y0) + "))";
}

// A polygon shapefile with a "landuse" text field holding the kinds (empty
// texts when kinds is empty).
void writeLayer(const std::string& path, const std::vector<std::string>& wkts, const std::vector<std::string>& kinds)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "layer", nullptr, wkbPolygon, nullptr);
    BenchOgrGeos::addField(layer, "landuse", OFTString, 40);
    for (std::size_t i = 0; i < wkts.size(); ++i) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        // kinds must be empty or at least as long as wkts, because it is indexed by the same i.
        // When it is empty the field is left unset.
        if (!kinds.empty())
            OGR_F_SetFieldString(feature, 0, kinds[i].c_str());
        OGRGeometryH geometry = nullptr;
        // OGR_G_CreateFromWkt moves the pointer it is given past the text it has parsed, so it
        // gets a local pointer rather than the string's own. The cast only satisfies the
        // signature.
        char* text = const_cast<char*>(wkts[i].c_str());
        OGR_G_CreateFromWkt(&text, nullptr, &geometry);
        // The feature takes ownership of the geometry here, so destroying the feature below also
        // frees the geometry.
        OGR_F_SetGeometryDirectly(feature, geometry);
        const OGRErr written = OGR_L_CreateFeature(layer, feature);
        // OGR_L_CreateFeature leaves the feature with the caller, so it is destroyed before the
        // result is looked at; that way the early exit frees it too.
        OGR_F_Destroy(feature);
        if (written != OGRERR_NONE)
            break;
    }
    // Closing flushes the shapefile to disk. It has to happen before freshCopy copies the files or
    // a store opens them.
    GDALClose(dataset);
}

// Paths of the layer to be filled and the layer that supplies the values. The target must end in a
// four-character extension such as .shp, because freshCopy cuts off exactly that many characters.
struct MatchData {
    std::string target;
    std::string origin;
};

const MatchData& buildings()
{
    // The lambda runs once per process, so both benchmarks of a pair get identical files. It needs
    // ogr2ogr on the path and a POSIX shell, for the single quotes and /dev/null.
    static const MatchData data = [] {
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/";
        MatchData made{inFolder("bldg.shp"), inFolder("landuse.shp")};
        // The cast gives the target a text field "landuse" of width 40 with no values. Both
        // matchers look the field up by this name, so it has to exist before they run.
        const std::string sql = "SELECT osm_id AS bid, CAST(NULL AS VARCHAR(40)) AS landuse, geometry FROM buildings";
        std::system(("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 '" + made.target + "' '" + source
                     + "buildings.shp' -dialect SQLite -sql \"" + sql + "\" >/dev/null 2>&1")
                        .c_str());
        std::system(("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 '" + made.origin + "' '" + source
                     + "landuse.shp' >/dev/null 2>&1")
                        .c_str());
        return made;
    }();
    return data;
}

const MatchData& generated()
{
    static const MatchData data = [] {
        MatchData made{inFolder("squares.shp"), inFolder("areas.shp")};
        std::vector<std::string> squares;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                squares.push_back(rectangle(c * 10.0, r * 10.0, c * 10.0 + 8, r * 10.0 + 8));
        writeLayer(made.target, squares, {});
        // The fixed seed repeats the same number sequence in every run. Both sides also read the
        // same written file, so they always compare on equal data.
        std::mt19937 random(11);
        std::uniform_real_distribution<double> x(0, kColumns * 10.0);
        std::uniform_real_distribution<double> y(0, kRows * 10.0);
        std::uniform_real_distribution<double> side(20, 60);
        std::vector<std::string> areas;
        std::vector<std::string> kinds;
        for (int i = 0; i < kAreas; ++i) {
            const double x0 = x(random);
            const double y0 = y(random);
            // Only the lower left corner is confined to the grid's extent, so an area may reach up
            // to 60 units past the right or top edge.
            areas.push_back(rectangle(x0, y0, x0 + side(random), y0 + side(random)));
            // Kinds cycle from kind0 to kind6. As 10,000 = 7 * 1428 + 4, kind0 to kind3 get 1429
            // areas each and the other three 1428.
            kinds.push_back("kind" + std::to_string(i % 7));
        }
        writeLayer(made.origin, areas, kinds);
        return made;
    }();
    return data;
}

// A fresh copy of the target shapefile set, named "work".
std::string freshCopy(const std::string& target)
{
    // Drops ".shp", so that the side files can be addressed by the same stem.
    const std::string stem = target.substr(0, target.size() - 4);
    const std::string copy = inFolder("work");
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".rsi", ".qix"}) {
        // The old file goes first because copy_file without options fails on an existing
        // destination. Removing it even when the source has no such file keeps a side file of an
        // earlier run, such as an index, from being paired with the new copy. There is one "work"
        // name, so the previous copy must be closed by now.
        std::filesystem::remove(copy + extension);
        if (std::filesystem::exists(stem + extension))
            std::filesystem::copy_file(stem + extension, copy + extension);
    }
    return copy + ".shp";
}

StoreCore::DataStore* openShapefile(const std::string& path, bool update)
{
    // Yields null when the load returns null or an object that is not a DataStore. The caller owns
    // the result and hands it back through releaseDataStoreAndConnection.
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), update, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

void runOurs(benchmark::State& state, const MatchData& data)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string work = freshCopy(data.target);
        // Opening and releasing the stores count towards the time, just as the peer's opening and
        // closing of its datasets do.
        state.ResumeTiming();
        StoreCore::DataStore* target = openShapefile(work, true);
        StoreCore::DataStore* origin = openShapefile(data.origin, false);
        if (target == nullptr || origin == nullptr) {
            state.SkipWithError("stores do not open");
            return;
        }
        DataOverlayStatics statics;
        statics.addOriginDataStore(origin);
        statics.setTargetDataStore(target);
        statics.addIdentityField("landuse");
        statics.setFeatureMatchStyle(DataOverlayStatics::FeatureMatchType_Area);
        if (!statics.featureMatch())
            state.SkipWithError("feature match failed");
        // The stores are released only after featureMatch has returned, since statics works on
        // them until then.
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(origin, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(target, true);
    }
}

// The peer: OGR reads, a GEOS STRtree with prepared intersects, groups in a
// map (the group met first wins a tie), OGR writes the winner's value.
void runGeos(benchmark::State& state, const MatchData& data)
{
    GDALAllRegister();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string work = freshCopy(data.target);
        state.ResumeTiming();
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH originSet = GDALOpenEx(data.origin.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH originLayer = GDALDatasetGetLayer(originSet, 0);
        const int originField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(originLayer), "landuse");
        // geometries, kinds and areas run in parallel: one index means the same origin polygon in
        // all three. Features without a geometry are left out of all of them, so the index is not
        // the feature id.
        std::vector<GEOSGeometry*> geometries;
        std::vector<std::string> kinds;
        std::vector<double> areas;
        std::vector<unsigned char> wkb;
        OGR_L_ResetReading(originLayer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(originLayer)) {
            if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature)) {
                geometries.push_back(BenchOgrGeos::fromOgr(h, geometry, wkb));
                // The text returned by OGR lives only as long as the feature, so it is copied into
                // a std::string before OGR_F_Destroy.
                kinds.push_back(OGR_F_GetFieldAsString(feature, originField));
                double area = 0;
                GEOSArea_r(h, geometries.back(), &area);
                areas.push_back(area);
            }
            OGR_F_Destroy(feature);
        }
        GDALClose(originSet);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        // The tree stores the index plus one in place of a pointer, so index 0 does not become a
        // null item. The tree does not own the geometries; they must outlive it.
        for (std::size_t i = 0; i < geometries.size(); ++i)
            GEOSSTRtree_insert_r(h, tree, geometries[i], reinterpret_cast<void*>(i + 1));

        GDALDatasetH targetSet = GDALOpenEx(work.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
        OGRLayerH targetLayer = GDALDatasetGetLayer(targetSet, 0);
        const int targetField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(targetLayer), "landuse");
        long written = 0;
        // Matched features are kept here until the read loop has ended, so no OGR_L_SetFeature
        // runs while OGR_L_GetNextFeature is still walking the same layer. The cost is that all of
        // them are in memory at once.
        std::vector<OGRFeatureH> changed;
        OGR_L_ResetReading(targetLayer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(targetLayer)) {
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            if (geometry == nullptr) {
                OGR_F_Destroy(feature);
                continue;
            }
            GEOSGeometry* query = BenchOgrGeos::fromOgr(h, geometry, wkb);
            std::vector<std::size_t> found;
            // The query compares bounding boxes only, so found holds candidates that still need
            // the exact test below.
            GEOSSTRtree_query_r(h, tree, query,
                [](void* item, void* sink) {
                    // Undoes the offset used at insertion: item 5 stands for index 4.
                    static_cast<std::vector<std::size_t>*>(sink)->push_back(reinterpret_cast<std::size_t>(item) - 1);
                },
                &found);
            // The tree reports hits in no useful order. Sorting restores the order in which the
            // origin was read, which decides which group is met first and so who wins a tie.
            std::sort(found.begin(), found.end());
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, query);
            std::vector<std::string> order;
            std::map<std::string, double> totals;
            for (std::size_t index : found) {
                // The call returns 1 for true, 0 for false and 2 for an exception, so comparing
                // with 1 also passes over candidates whose test failed.
                if (GEOSPreparedIntersects_r(h, prepared, geometries[index]) != 1)
                    continue;
                // emplace reports true only when the key is new, so order lists each kind once, in
                // the order first met. The map alone would give alphabetical order.
                if (totals.emplace(kinds[index], 0.0).second)
                    order.push_back(kinds[index]);
                // Adds the whole area of the origin polygon, not the part shared with the
                // building. A building meeting two "a" polygons of 500 and 300 and one "b" of 700
                // takes "a", with 800 against 700.
                totals[kinds[index]] += areas[index];
            }
            // The prepared geometry refers to query, so it has to be destroyed first.
            GEOSPreparedGeom_destroy_r(h, prepared);
            GEOSGeom_destroy_r(h, query);
            if (!order.empty()) {
                std::string best = order.front();
                // The strict comparison leaves the earlier kind in place on equal totals: with
                // order a, b and 50 each, best stays a.
                for (const std::string& key : order)
                    if (totals[key] > totals[best])
                        best = key;
                OGR_F_SetFieldString(feature, targetField, best.c_str());
                changed.push_back(feature);
            } else {
                OGR_F_Destroy(feature);
            }
        }
        for (OGRFeatureH feature : changed) {
            written += OGR_L_SetFeature(targetLayer, feature) == OGRERR_NONE ? 1 : 0;
            OGR_F_Destroy(feature);
        }
        // Closing writes out what is still buffered, so the cost of writing falls inside the timed
        // part.
        GDALClose(targetSet);
        // The tree goes before the geometries it points to, and the context last, because every
        // destroy call needs it.
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* geometry : geometries)
            GEOSGeom_destroy_r(h, geometry);
        GEOS_finish_r(h);
        state.counters["written"] = static_cast<double>(written);
    }
}

// In these four functions the data argument is evaluated before the timing loop starts, so
// preparing the layers is not measured.
void FeatureMatch_Buildings(benchmark::State& state) { runOurs(state, buildings()); }
void GeosMatch_Buildings(benchmark::State& state) { runGeos(state, buildings()); }
void FeatureMatch_100k_10k(benchmark::State& state) { runOurs(state, generated()); }
void GeosMatch_100k_10k(benchmark::State& state) { runGeos(state, generated()); }

// The buildings as our geometries, read once.
const std::vector<Geometries::Geometry*>& buildingGeometries()
{
    static const std::vector<Geometries::Geometry*> list = [] {
        std::vector<Geometries::Geometry*> out;
        // Reads the prepared target itself, which the matches leave unchanged because they write
        // only to the "work" copy.
        StoreCore::DataStore* store = openShapefile(buildings().target, false);
        OverlayOps::readBlocks(store, nullptr, [&](int, StoreCore::Feature& feature) {
            // Cloned so that the geometry outlives both the feature and the store, which is
            // released below. The clones stay for the rest of the process and are shared by
            // repeated calls.
            out.push_back(feature.GetGeometry()->clone());
            return true;
        });
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        return out;
    }();
    return list;
}

void AreaFilter3_Buildings(benchmark::State& state)
{
    const std::vector<Geometries::Geometry*>& queries = buildingGeometries();
    StoreCore::DataStore* landuse = openShapefile(buildings().origin, false);
    double total = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter shows the sum of one pass whatever the number of
        // iterations.
        total = 0;
        for (const Geometries::Geometry* query : queries) {
            StoreCore::StoreCoreVectorT<double> measures;
            DataOverlayStatics::spatialIntersectAreaFilter3(landuse, query, measures, 0.0, false, false);
            for (double measure : measures)
                total += measure;
        }
    }
    state.counters["sharedArea"] = total;
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(landuse, true);
}

void GeosAreas_Buildings(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> queries = BenchOgrGeos::readGeometries(h, buildings().target);
    std::vector<GEOSGeometry*> areas = BenchOgrGeos::readGeometries(h, buildings().origin);
    double total = 0;
    for (auto _ : state) {
        total = 0;
        // The tree is rebuilt in each iteration, so its construction is part of the measured time,
        // while reading the geometries is not.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (std::size_t i = 0; i < areas.size(); ++i)
            GEOSSTRtree_insert_r(h, tree, areas[i], reinterpret_cast<void*>(i + 1));
        for (GEOSGeometry* query : queries) {
            std::vector<std::size_t> found;
            GEOSSTRtree_query_r(h, tree, query,
                [](void* item, void* sink) {
                    static_cast<std::vector<std::size_t>*>(sink)->push_back(reinterpret_cast<std::size_t>(item) - 1);
                },
                &found);
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, query);
            // The hits are not sorted here, since a sum does not depend on which polygon comes
            // first, apart from rounding.
            for (std::size_t index : found) {
                if (GEOSPreparedIntersects_r(h, prepared, areas[index]) != 1)
                    continue;
                GEOSGeometry* part = GEOSIntersection_r(h, query, areas[index]);
                double area = 0;
                // GEOSIntersection_r returns null on failure, and the pair then adds 0. Polygons
                // that merely touch pass the intersects test but share only points or lines, so
                // they add 0 as well.
                if (part != nullptr)
                    GEOSArea_r(h, part, &area);
                GEOSGeom_destroy_r(h, part);
                total += area;
            }
            GEOSPreparedGeom_destroy_r(h, prepared);
        }
        GEOSSTRtree_destroy_r(h, tree);
    }
    // Has the same name as the counter in AreaFilter3_Buildings, so the two sums can be compared
    // in the report.
    state.counters["sharedArea"] = total;
    for (GEOSGeometry* geometry : queries)
        GEOSGeom_destroy_r(h, geometry);
    for (GEOSGeometry* geometry : areas)
        GEOSGeom_destroy_r(h, geometry);
    GEOS_finish_r(h);
}

} // namespace

// The fixed counts replace the library's own choice of iterations, so both sides of a pair do the
// same number of runs. The large generated match runs once.
BENCHMARK(FeatureMatch_Buildings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GeosMatch_Buildings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FeatureMatch_100k_10k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GeosMatch_100k_10k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(AreaFilter3_Buildings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GeosAreas_Buildings)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
