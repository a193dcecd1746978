// DataBufferOverlay beside GEOS, on the same data in the same run, in
// rounds that alternate which side runs first (median of the rounds):
//
// - BM_BuildingsBesideGeos/D: Liechtenstein's 3,723 buildings in one group
//   at D 2, 5 and 10 m (mode 7). The peer reads the buildings with OGR,
//   buffers each by D (mitre joins, limit 2 as the polygon offsets cut
//   them), unites with GEOSUnaryUnion_r, buffers by -D and writes each
//   polygon with OGR.
// - BM_ClassPointsBesideGeos: 100,000 generated points (a jittered grid,
//   10 classes at random) with symbols 1 by 1 at D 0.5 in class mode, the
//   isolate switch off so that every area is written. The peer makes the
//   same symbol squares and runs the same steps class by class.
//
// Counters: oursMs, geosMs, ratio (target at most 2), and the area counts
// of both sides. Each run writes a fresh empty result layer made outside the
// timing. --rounds=N sets the rounds (default 3).

#include "../common/OgrGeos.h"
#include "../common/RoundTiming.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/buffer/DataBufferOverlay.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using BenchRoundTiming::median;
using OverlayOps::DataBufferOverlay;

constexpr double kMitreLimit = 2.0;
constexpr int kPointColumns = 400;
constexpr int kPointRows = 250;
constexpr int kClasses = 10;
constexpr double kPointSpacing = 3.0;
constexpr double kPointJitter = 1.0;
constexpr double kPointSymbol = 1.0;
constexpr double kPointDistance = 0.5;

int g_rounds = 3;

BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("bufferoverlay-bench");
    return instance;
}

std::string inFolder(const std::string& name) { return folder().path + "/" + name; }

void run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        std::abort();
}

// The buildings, and an empty layer of their schema to copy results into.
const std::string& buildings()
{
    static const std::string path = [] {
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings.shp";
        const std::string made = inFolder("bldg.shp");
        run("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 '" + made + "' '" + source
            + "' -dialect SQLite -sql \"SELECT osm_id AS bid, building, geometry FROM buildings\" >/dev/null 2>&1");
        run("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 '" + inFolder("bldgempty.shp") + "' '" + source
            + "' -dialect SQLite -sql \"SELECT osm_id AS bid, building, geometry FROM buildings WHERE 0\""
              " >/dev/null 2>&1");
        return made;
    }();
    return path;
}

// Points with a "cls" text field, and an empty polygon layer of that field.
const std::string& points()
{
    static const std::string path = [] {
        GDALAllRegister();
        const std::string made = inFolder("points.shp");
        GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
        GDALDatasetH dataset = GDALCreate(driver, made.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "points", nullptr, wkbPoint, nullptr);
        BenchOgrGeos::addField(layer, "cls", OFTString, 10);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(-kPointJitter, kPointJitter);
        std::uniform_int_distribution<int> kind(0, kClasses - 1);
        for (int r = 0; r < kPointRows; ++r)
            for (int c = 0; c < kPointColumns; ++c) {
                OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
                OGR_F_SetFieldString(feature, 0, ("c" + std::to_string(kind(random))).c_str());
                OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
                OGR_G_SetPoint_2D(point, 0, c * kPointSpacing + jitter(random), r * kPointSpacing + jitter(random));
                OGR_F_SetGeometryDirectly(feature, point);
                if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
                    std::abort();
                OGR_F_Destroy(feature);
            }
        GDALClose(dataset);
        GDALDatasetH empty = GDALCreate(driver, inFolder("pointsempty.shp").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH polygons = GDALDatasetCreateLayer(empty, "pointsempty", nullptr, wkbPolygon, nullptr);
        BenchOgrGeos::addField(polygons, "cls", OFTString, 10);
        GDALClose(empty);
        return made;
    }();
    return path;
}

// A fresh copy of the empty layer <stem>empty as <stem>out.
std::string freshResult(const std::string& stem)
{
    const std::string from = inFolder(stem + "empty");
    const std::string to = inFolder(stem + "out");
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        std::filesystem::remove(to + extension);
        if (std::filesystem::exists(from + extension))
            std::filesystem::copy_file(from + extension, to + extension);
    }
    return to + ".shp";
}

StoreCore::DataStore* openShapefile(const std::string& path, bool update)
{
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), update, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

struct Side {
    std::vector<double> ms;
    long areas = 0;
};

// Ours: the operator from the origin layer into a fresh result layer.
void timeOurs(const std::string& origin, const std::string& stem, const char* classField, double distance,
              double symbol, Side& side)
{
    const std::string result = freshResult(stem);
    const auto start = BenchRoundTiming::Clock::now();
    StoreCore::DataStore* source = openShapefile(origin, false);
    StoreCore::DataStore* target = openShapefile(result, true);
    if (source == nullptr || target == nullptr)
        std::abort();
    DataBufferOverlay overlay;
    overlay.addOriginDataStore(source, classField);
    overlay.addResultDataStore(target);
    overlay.setBufferDis(distance);
    if (symbol > 0) {
        overlay.setPointSymbolSize(symbol, symbol);
        overlay.setIsolateDataMode(false);
    }
    if (!overlay.mergeBufferOverlay())
        std::abort();
    side.areas = target->GetFeatureCount(true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(target, true);
    side.ms.push_back(BenchRoundTiming::millisecondsSince(start));
}

// The peer: symbol areas by class (points become squares of the symbol),
// mitre buffer, union, negative buffer, each polygon written with OGR.
void timeGeos(const std::string& origin, const std::string& stem, const char* classField, double distance,
              double symbol, Side& side)
{
    GDALAllRegister();
    const std::string result = freshResult(stem);
    const auto start = BenchRoundTiming::Clock::now();
    GEOSContextHandle_t h = GEOS_init_r();
    GDALDatasetH input = GDALOpenEx(origin.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(input, 0);
    const int classKey = classField != nullptr ? OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), classField) : -1;
    std::map<std::string, std::vector<GEOSGeometry*>> groups;
    std::vector<unsigned char> wkb;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        const std::string key = classKey >= 0 ? OGR_F_GetFieldAsString(feature, classKey) : "";
        if (geometry != nullptr) {
            GEOSGeometry* area = nullptr;
            if (symbol > 0) {
                const double x = OGR_G_GetX(geometry, 0);
                const double y = OGR_G_GetY(geometry, 0);
                const double s = symbol / 2;
                GEOSCoordSequence* ring = GEOSCoordSeq_create_r(h, 5, 2);
                const double xs[5] = {x - s, x + s, x + s, x - s, x - s};
                const double ys[5] = {y - s, y - s, y + s, y + s, y - s};
                for (unsigned i = 0; i < 5; ++i)
                    GEOSCoordSeq_setXY_r(h, ring, i, xs[i], ys[i]);
                area = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, ring), nullptr, 0);
            } else {
                area = BenchOgrGeos::fromOgr(h, geometry, wkb);
            }
            GEOSGeometry* grown = GEOSBufferWithStyle_r(h, area, distance, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE,
                                                        kMitreLimit);
            GEOSGeom_destroy_r(h, area);
            groups[key].push_back(grown);
        }
        OGR_F_Destroy(feature);
    }
    GDALClose(input);
    GDALDatasetH output = GDALOpenEx(result.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
    OGRLayerH written = GDALDatasetGetLayer(output, 0);
    long count = 0;
    for (auto& [key, areas] : groups) {
        GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, areas.data(),
                                                               static_cast<unsigned>(areas.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
        GEOSGeom_destroy_r(h, collection);
        GEOSGeometry* shrunk =
            GEOSBufferWithStyle_r(h, united, -distance, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, kMitreLimit);
        GEOSGeom_destroy_r(h, united);
        for (int i = 0; i < GEOSGetNumGeometries_r(h, shrunk); ++i) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(written));
            OGR_F_SetFieldString(feature, 0, key.c_str());
            OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, GEOSGetGeometryN_r(h, shrunk, i)));
            count += OGR_L_CreateFeature(written, feature) == OGRERR_NONE ? 1 : 0;
            OGR_F_Destroy(feature);
        }
        GEOSGeom_destroy_r(h, shrunk);
    }
    GDALClose(output);
    GEOS_finish_r(h);
    side.areas = count;
    side.ms.push_back(BenchRoundTiming::millisecondsSince(start));
}

void report(benchmark::State& state, const Side& ours, const Side& geos)
{
    state.counters["oursMs"] = median(ours.ms);
    state.counters["geosMs"] = median(geos.ms);
    state.counters["ratio"] = median(ours.ms) / median(geos.ms);
    state.counters["oursAreas"] = static_cast<double>(ours.areas);
    state.counters["geosAreas"] = static_cast<double>(geos.areas);
    state.counters["rounds"] = g_rounds;
}

void BM_BuildingsBesideGeos(benchmark::State& state)
{
    const double distance = static_cast<double>(state.range(0));
    const std::string& origin = buildings();
    for (auto _ : state) {
        Side ours;
        Side geos;
        BenchRoundTiming::alternate(
            g_rounds, [&] { timeOurs(origin, "bldg", nullptr, distance, 0.0, ours); },
            [&] { timeGeos(origin, "bldg", nullptr, distance, 0.0, geos); });
        report(state, ours, geos);
    }
}
BENCHMARK(BM_BuildingsBesideGeos)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ClassPointsBesideGeos(benchmark::State& state)
{
    const std::string& origin = points();
    for (auto _ : state) {
        Side ours;
        Side geos;
        BenchRoundTiming::alternate(
            g_rounds, [&] { timeOurs(origin, "points", "cls", kPointDistance, kPointSymbol, ours); },
            [&] { timeGeos(origin, "points", "cls", kPointDistance, kPointSymbol, geos); });
        report(state, ours, geos);
    }
}
BENCHMARK(BM_ClassPointsBesideGeos)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
