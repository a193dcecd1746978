// Buffer selection, district clip and district merge beside OGR, GEOS and
// GDAL, on the same generated data in the same run:
//
// - bufferDataStore, store form: 10,000 short lines (seeded random places in
//   4000 x 2500) buffered by 10 select from 1,000,000 seeded random points
//   (Intersects); beside OGR reading both layers, GEOS buffers and a GEOS
//   STRtree query of the points with an intersects test.
// - districtClip, per-district mode: 1,000,000 points, and 100,000 squares
//   (side 8, spacing 10), cut by 100 districts (a 10 x 10 grid of
//   rectangles over most of the extent) into 100 new shapefiles and one for
//   the remainder; beside GDALVectorTranslate with -clipsrc (the library form
//   of ogr2ogr) run once per district.
// - mergeDistrict: a mosaic of 224 x 224 = 50,176 squares dissolved by a
//   class field of 100 values (blocks of 23 x 23 squares) into a new
//   shapefile; beside GDALVectorTranslate with OGR's SQLite dialect
//   (SELECT CLASS, ST_Union(geometry) ... GROUP BY CLASS) into a shapefile.
//
// The data are written once per process in a private folder, removed at
// exit.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <Geometries/Geometry.h>
#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;

// The sizes also stand as text in the benchmark names (1M, 10k, 100, 50k), which do not follow
// when a constant changes.
constexpr int kPoints = 1000000;
constexpr int kSources = 10000;
// In map units, and used by both sides of the buffer selection, so that their "selected" counters
// can be compared.
constexpr double kBufferDistance = 10.0;
// The quadrant segments of GeometryAlgo::buffer, which bufferDataStore uses.
constexpr int kQuadrantSegments = 30;
// The extent the random points and line starts are drawn from. The squares and the districts carry
// this extent as literals of their own (400 columns and 250 rows at spacing 10, margins of 100 and
// 50), so a change here has to be repeated there.
constexpr double kWidth = 4000.0;
constexpr double kHeight = 2500.0;
// Districts along one side; its square, 100, is the number of cuts, and districtClip gets one
// store more than that.
constexpr int kDistrictSide = 10;
constexpr int kMosaicSide = 224;
// 224 squares in blocks of 23 make ten blocks a side, the last only 17 wide (224 - 9 * 23). The
// class formula in mosaic() multiplies the block row by 10, so it needs at most ten blocks a side:
// with 22 here, block column 10 of row 0 would share class 10 with block column 0 of row 1.
constexpr int kClassBlock = 23;

// Built on the first call and kept until the process ends, so the paths handed out by the data
// functions stay valid for all benchmarks.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("district-bench");
    return instance;
}

// WKT of an axis-parallel rectangle, counterclockwise from (x0, y0) when x0 < x1 and y0 < y1. The
// first corner is repeated at the end because a WKT ring must be closed.
std::string rectangle(double x0, double y0, double x1, double y1)
{
    // Six decimals, so both sides of a comparison start from the same rounded coordinates.
    auto n = [](double v) { return std::to_string(v); };
    return "POLYGON((" + n(x0) + " " + n(y0) + "," + n(x1) + " " + n(y0) + "," + n(x1) + " " + n(y1) + "," + n(x0)
        + " " + n(y1) + "," + n(x0) + " " + n(y0) + "))";
}

// A shapefile with an integer field of the name, written through OGR.
void writeShapefile(const std::string& path, OGRwkbGeometryType type, const char* field,
                    const std::vector<std::string>& wkts, const std::vector<int>& values)
{
    // Has to come before the driver lookup; repeated calls do no harm. The GDAL benchmarks do not
    // register drivers themselves: they ask for their source file first, and writing it passes
    // through here.
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    // Zero raster size and bands with GDT_Unknown is how GDAL creates a dataset that holds only
    // vector layers.
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "layer", nullptr, type, nullptr);
    OGRFieldDefnH definition = OGR_Fld_Create(field, OFTInteger);
    OGR_L_CreateField(layer, definition, TRUE);
    // The layer has taken its own copy of the definition by now.
    OGR_Fld_Destroy(definition);
    for (std::size_t i = 0; i < wkts.size(); ++i) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        // With no values given the field holds the zero-based position of the geometry. Otherwise
        // values must be at least as long as wkts.
        OGR_F_SetFieldInteger(feature, 0, values.empty() ? static_cast<int>(i) : values[i]);
        OGRGeometryH geometry = nullptr;
        // OGR moves the pointer forward past the text it has parsed, so it gets a local pointer,
        // not the string's own.
        char* text = const_cast<char*>(wkts[i].c_str());
        OGR_G_CreateFromWkt(&text, nullptr, &geometry);
        // The feature takes ownership of the geometry, which is why OGR_F_Destroy is the only
        // release below.
        OGR_F_SetGeometryDirectly(feature, geometry);
        // The result is kept until the feature is destroyed, so leaving the loop on an error does
        // not leak it.
        const OGRErr written = OGR_L_CreateFeature(layer, feature);
        OGR_F_Destroy(feature);
        if (written != OGRERR_NONE)
            break;
    }
    // Closing flushes the shapefile to disk; the data functions return a path only after this, so
    // readers find finished files.
    GDALClose(dataset);
}

const std::string& points()
{
    // The lambda runs on the first call only; later calls just return the path. The fixed seed
    // repeats the same points from run to run.
    static const std::string path = [] {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> x(0, kWidth);
        std::uniform_real_distribution<double> y(0, kHeight);
        std::vector<std::string> wkts;
        wkts.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            // x is drawn in a statement of its own: inside one expression the order of the two
            // draws would be left to the compiler, and the same seed could give other points.
            const double px = x(random);
            wkts.push_back("POINT(" + std::to_string(px) + " " + std::to_string(y(random)) + ")");
        }
        const std::string target = folder().path + "/points.shp";
        writeShapefile(target, wkbPoint, "CODE", wkts, {});
        return target;
    }();
    return path;
}

const std::string& sources()
{
    static const std::string path = [] {
        std::mt19937 random(13);
        std::uniform_real_distribution<double> x(0, kWidth);
        std::uniform_real_distribution<double> y(0, kHeight);
        std::uniform_real_distribution<double> step(-15, 15);
        std::vector<std::string> wkts;
        for (int i = 0; i < kSources; ++i) {
            // Four separate draws in a fixed order. Each end lies within 15 of the start on both
            // axes, so a line is at most about 21.2 long and may reach up to 15 outside the
            // extent.
            const double x0 = x(random);
            const double y0 = y(random);
            const double x1 = x0 + step(random);
            const double y1 = y0 + step(random);
            wkts.push_back("LINESTRING(" + std::to_string(x0) + " " + std::to_string(y0) + "," + std::to_string(x1)
                           + " " + std::to_string(y1) + ")");
        }
        const std::string target = folder().path + "/sources.shp";
        writeShapefile(target, wkbLineString, "CODE", wkts, {});
        return target;
    }();
    return path;
}

const std::string& squares()
{
    static const std::string path = [] {
        std::vector<std::string> wkts;
        // Row by row, each square leaving a gap of 2 to the next: row 0, column 1 covers x 10 to
        // 18 and y 0 to 8.
        for (int r = 0; r < 250; ++r)
            for (int c = 0; c < 400; ++c)
                wkts.push_back(rectangle(c * 10.0, r * 10.0, c * 10.0 + 8, r * 10.0 + 8));
        const std::string target = folder().path + "/squares.shp";
        writeShapefile(target, wkbPolygon, "CODE", wkts, {});
        return target;
    }();
    return path;
}

// The 10 x 10 districts over [100, 3900] x [50, 2450].
const std::vector<std::string>& districtWkts()
{
    // Row by row, cells of 380 x 240: row 0, column 1 covers x 480 to 860 and y 50 to 290. The
    // margins leave 8.8 percent of the extent outside, about 88,000 of the random points. District
    // edges fall on multiples of 10, where squares begin, so no square straddles an edge: each
    // district holds 38 x 24 = 912 whole squares, 91,200 in all, and 8,800 lie outside.
    static const std::vector<std::string> wkts = [] {
        std::vector<std::string> out;
        const double w = 3800.0 / kDistrictSide;
        const double h = 2400.0 / kDistrictSide;
        for (int r = 0; r < kDistrictSide; ++r)
            for (int c = 0; c < kDistrictSide; ++c)
                out.push_back(rectangle(100 + c * w, 50 + r * h, 100 + (c + 1) * w, 50 + (r + 1) * h));
        return out;
    }();
    return wkts;
}

const std::string& districts()
{
    static const std::string path = [] {
        const std::string target = folder().path + "/districts.shp";
        // The same texts go to GDAL as -clipsrc, so both sides cut with the same rectangles.
        writeShapefile(target, wkbPolygon, "CODE", districtWkts(), {});
        return target;
    }();
    return path;
}

const std::string& mosaic()
{
    static const std::string path = [] {
        std::vector<std::string> wkts;
        std::vector<int> classes;
        for (int r = 0; r < kMosaicSide; ++r)
            for (int c = 0; c < kMosaicSide; ++c) {
                // Side equals spacing, so neighbours share whole edges and the squares of a class
                // can dissolve into one block.
                wkts.push_back(rectangle(c * 10.0, r * 10.0, c * 10.0 + 10, r * 10.0 + 10));
                // Integer division gives the block: row 30, column 50 is block row 1, block column
                // 2, class 12. The classes run from 0 to 99.
                classes.push_back((r / kClassBlock) * 10 + c / kClassBlock);
            }
        const std::string target = folder().path + "/mosaic.shp";
        writeShapefile(target, wkbPolygon, "CLASS", wkts, classes);
        return target;
    }();
    return path;
}

// Null when the load yields nothing or something other than a DataStore, so callers test it. They
// also release the store, through releaseDataStoreAndConnection.
StoreCore::DataStore* openShapefile(const std::string& path)
{
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

// A fresh folder for the outputs of one run.
std::string outputFolder(const std::string& name)
{
    return BenchScratch::freshFolder(folder().path + "/" + name);
}

void BufferSelectStore_1M_10k(benchmark::State& state)
{
    // Asking for the paths before the loop writes the files outside the timed part. Each benchmark
    // does this for its own inputs, so any of them can be run alone with a filter.
    points();
    sources();
    for (auto _ : state) {
        // Opening is inside the timed loop on purpose of comparison: the peer reads both layers
        // inside its loop too.
        StoreCore::DataStore* store = openShapefile(points());
        StoreCore::DataStore* buffers = openShapefile(sources());
        if (store == nullptr || buffers == nullptr) {
            state.SkipWithError("stores do not open");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        StoreCore::StoreCoreVectorT<int> ids = OverlayOps::DataStoreExtract::bufferDataStore(
            store, buffers, kBufferDistance, StoreCore::SpatialOperations_Intersects, false);
        state.counters["selected"] = static_cast<double>(ids.size());
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(buffers, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
}

void GeosBufferStrtree_1M_10k(benchmark::State& state)
{
    points();
    sources();
    GEOSContextHandle_t context = GEOS_init_r();
    for (auto _ : state) {
        std::vector<GEOSGeometry*> pointGeometries = BenchOgrGeos::readGeometries(context, points());
        GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
        // The tree keeps the position of a point as its item, cast to a pointer that is never
        // followed. All inserts come before the first query, since an STRtree takes no more items
        // once it has been queried.
        for (std::size_t i = 0; i < pointGeometries.size(); ++i)
            GEOSSTRtree_insert_r(context, tree, pointGeometries[i], reinterpret_cast<void*>(i));
        std::vector<GEOSGeometry*> lines = BenchOgrGeos::readGeometries(context, sources());
        // GEOS calls back through a plain function pointer, so the lambda below cannot capture
        // anything; this struct carries what it needs through the void pointer.
        struct Query {
            GEOSContextHandle_t context;
            const GEOSPreparedGeometry* buffer;
            const std::vector<GEOSGeometry*>* points;
            std::set<std::size_t>* found;
        };
        // One set for all lines: a point near several of them is counted once.
        std::set<std::size_t> found;
        for (GEOSGeometry* line : lines) {
            GEOSGeometry* buffer = GEOSBuffer_r(context, line, kBufferDistance, kQuadrantSegments);
            // The prepared geometry refers to the buffer without owning it, so the buffer has to
            // live longer; it is destroyed second below.
            Query query{context, GEOSPrepare_r(context, buffer), &pointGeometries, &found};
            GEOSSTRtree_query_r(
                context, tree, buffer,
                [](void* item, void* data) {
                    auto* q = static_cast<Query*>(data);
                    const std::size_t index = reinterpret_cast<std::size_t>(item);
                    // The tree compares bounding boxes only. For a line from (0, 0) to (10, 0) the
                    // box of the buffer reaches (20, 10) and so includes (19, 9), but that point
                    // is about 12.7 from the line and fails here. The test is against 1 because
                    // GEOS returns 2 on an error.
                    if (GEOSPreparedIntersects_r(q->context, q->buffer, (*q->points)[index]) == 1)
                        q->found->insert(index);
                },
                &query);
            GEOSPreparedGeom_destroy_r(context, query.buffer);
            GEOSGeom_destroy_r(context, buffer);
        }
        state.counters["selected"] = static_cast<double>(found.size());
        GEOSSTRtree_destroy_r(context, tree);
        for (GEOSGeometry* g : lines)
            GEOSGeom_destroy_r(context, g);
        for (GEOSGeometry* g : pointGeometries)
            GEOSGeom_destroy_r(context, g);
    }
    GEOS_finish_r(context);
}

// One per-district clip into 100 new shapefiles and one for the remainder.
void runDistrictClip(benchmark::State& state, const std::string& source)
{
    // Opening, creating the outputs, clipping, counting and closing all happen inside the timed
    // loop of the callers, as they do in runGdalClip.
    const std::string out = outputFolder("ours");
    StoreCore::DataStore* store = openShapefile(source);
    StoreCore::DataStore* cuts = openShapefile(districts());
    if (store == nullptr || cuts == nullptr) {
        state.SkipWithError("stores do not open");
        return;
    }
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> results;
    // The <= gives 101 stores, cut0 to cut100: one per district and one more for the remainder.
    for (int i = 0; i <= kDistrictSide * kDistrictSide; ++i) {
        const std::string name = "cut" + std::to_string(i);
        results.push_back(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            store, (out + "/" + name + ".shp").c_str(), name.c_str(), StoreCore::DatastoreType_SHP, true, false,
            nullptr));
    }
    // A failure is only recorded, so the stores are still released below.
    if (!OverlayOps::DataStoreExtract::districtClip(store, cuts, results, false))
        state.SkipWithError("district clip failed");
    double written = 0;
    for (StoreCore::DataStore*& result : results) {
        // Counted before the release. The sum takes in the remainder store, so this counter is not
        // directly comparable with the one of runGdalClip, which writes no remainder.
        written += result != nullptr ? result->GetFeatureCount(true) : 0;
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    }
    state.counters["features"] = written;
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(cuts, true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
}

// ogr2ogr -clipsrc once per district.
void runGdalClip(benchmark::State& state, const std::string& source)
{
    const std::string out = outputFolder("gdal");
    double written = 0;
    // Opened once and shared by all the runs; each run goes over the same source layer again.
    GDALDatasetH input = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    for (std::size_t i = 0; i < districtWkts().size(); ++i) {
        const std::string output = out + "/cut" + std::to_string(i) + ".shp";
        // GDAL expects a list ending in a null pointer. -clipsrc takes WKT directly, and the texts
        // live in a static vector, so the pointers stay valid.
        const char* arguments[] = {"-clipsrc", districtWkts()[i].c_str(), "-f", "ESRI Shapefile", nullptr};
        GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
        GDALDatasetH result = GDALVectorTranslate(output.c_str(), nullptr, 1, &input, options, nullptr);
        if (result == nullptr)
            state.SkipWithError("ogr2ogr failed");
        else
            written += static_cast<double>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(result, 0), 1));
        GDALVectorTranslateOptionsFree(options);
        // Closing flushes the output, so the cost of writing it falls within the measured time.
        GDALClose(result);
    }
    GDALClose(input);
    state.counters["features"] = written;
}

void DistrictClipPoints_1M_100(benchmark::State& state)
{
    points();
    districts();
    for (auto _ : state)
        runDistrictClip(state, points());
}

void GdalClipPoints_1M_100(benchmark::State& state)
{
    // No call to districts() is needed here: the clip takes the WKT, not the shapefile.
    points();
    for (auto _ : state)
        runGdalClip(state, points());
}

void DistrictClipSquares_100k_100(benchmark::State& state)
{
    squares();
    districts();
    for (auto _ : state)
        runDistrictClip(state, squares());
}

void GdalClipSquares_100k_100(benchmark::State& state)
{
    squares();
    for (auto _ : state)
        runGdalClip(state, squares());
}

void MergeDistrictMosaic_50k(benchmark::State& state)
{
    mosaic();
    for (auto _ : state) {
        const std::string out = outputFolder("ours-merge");
        StoreCore::DataStore* store = openShapefile(mosaic());
        // A store that did not open gives a null result, and the test below then stops before
        // mergeDistrict is called.
        StoreCore::DataStore* result = store != nullptr
            ? OverlayOps::DataStoreSetup::createConnectionAndDataStore(store, (out + "/merged.shp").c_str(), "merged",
                                                                       StoreCore::DatastoreType_SHP, true, false,
                                                                       nullptr)
            : nullptr;
        // CLASS is the field mosaic() writes. With one feature per class the counter would read
        // 100, the same as for the GROUP BY of the peer.
        if (result == nullptr || !OverlayOps::DataStoreExtract::mergeDistrict(store, "CLASS", result))
            state.SkipWithError("merge failed");
        else
            state.counters["features"] = result->GetFeatureCount(true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
}

void OgrSqliteUnion_50k(benchmark::State& state)
{
    mosaic();
    for (auto _ : state) {
        const std::string output = outputFolder("ogr-merge") + "/merged.shp";
        GDALDatasetH input = GDALOpenEx(mosaic().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        // The table name in the SQL is the layer name, which OGR takes from the base name of
        // mosaic.shp; renaming that file means changing the query. ST_Union comes from SpatiaLite,
        // so GDAL has to be built with it.
        const char* arguments[] = {"-dialect", "SQLITE", "-sql",
                                   "SELECT CLASS, ST_Union(geometry) AS geometry FROM mosaic GROUP BY CLASS", "-f",
                                   "ESRI Shapefile", nullptr};
        GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
        GDALDatasetH result = GDALVectorTranslate(output.c_str(), nullptr, 1, &input, options, nullptr);
        if (result == nullptr)
            state.SkipWithError("ogr2ogr failed");
        else
            state.counters["features"] = static_cast<double>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(result, 0), 1));
        GDALVectorTranslateOptionsFree(options);
        // The result is closed before its input, and within the loop, so flushing the merged
        // shapefile is timed.
        GDALClose(result);
        GDALClose(input);
    }
}

} // namespace

// One iteration each, since a single pass is long and writes its own output. They are registered
// in pairs, ours and then its peer.
BENCHMARK(BufferSelectStore_1M_10k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GeosBufferStrtree_1M_10k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DistrictClipPoints_1M_100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GdalClipPoints_1M_100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DistrictClipSquares_100k_100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GdalClipSquares_100k_100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MergeDistrictMosaic_50k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OgrSqliteUnion_50k)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
