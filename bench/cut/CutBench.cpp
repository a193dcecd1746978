// DataPolylineMosaic beside GEOS, on the same data in the same run, in
// rounds that alternate which side runs first (median of the rounds):
// Liechtenstein's land use cut by its roads (BM_PolylineMosaicBesideGeos/1)
// and 8 copies of both side by side (/8). The peer reads both layers with
// OGR, finds the roads meeting each polygon with an STRtree and prepared
// intersects, nodes the polygon's boundary with them (GEOSNode_r),
// polygonizes, keeps the faces whose interior point lies in the polygon and
// writes each with OGR; a polygon no road meets is written as it is.
//
// Counters: oursMs, geosMs, ratio (target at most 1), the pieces and their
// total area on both sides. --rounds=N sets the rounds (default 3).

#include "../common/OgrGeos.h"
#include "../common/RoundTiming.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/cut/DataPolylineMosaic.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using BenchRoundTiming::median;

// Times two ways of cutting polygons by lines and reports their output side by side. The benchmark
// body first has tiled build the inputs and an empty template layer in a scratch folder, then the
// rounds call timeOurs and timeGeos. Both write to the same result path, so each resets it through
// freshResult before starting its clock and tallies it after stopping, before the other side
// replaces it. Making the land use with tiled has to come before the first freshResult, because
// that call creates the template.
constexpr double kTileStep = 12000.0; // wider than the data's extent

// Read inside the benchmark body, so a value set while main starts the run still takes effect.
int g_rounds = 3;

// The folder is created on first use and lives until the program ends, so layers made for one
// argument stay available to the next.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("cut-bench");
    return instance;
}

std::string inFolder(const std::string& name) { return folder().path + "/" + name; }

void run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        std::abort();
}

// <name><copies>.shp: the layer and copies - 1 shifted copies beside it.
std::string tiled(const std::string& name, const std::string& sql, int copies)
{
    // The copy count is part of the file name, so the inputs for 1 and for 8 copies exist together
    // as landuse1.shp and landuse8.shp.
    const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + name + ".shp";
    const std::string made = inFolder(name + std::to_string(copies) + ".shp");
    if (std::filesystem::exists(made))
        return made;
    // Copy i is shifted east by i steps: with 8 copies the shifts run from 0 to 7 * 12000 = 84000.
    // The step has to exceed the extent, or neighbouring copies would overlap and roads of one
    // would cut polygons of another.
    for (int i = 0; i < copies; ++i) {
        const std::string select = "SELECT " + sql + ", ST_Translate(geometry, " + std::to_string(i * kTileStep)
            + ", 0, 0) AS geometry FROM " + name;
        // The first pass creates the layer and the later ones append to it. A failing command
        // aborts the program, so no timing is taken on partly built input.
        run("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 " + std::string(i > 0 ? "-append " : "") + "-nln "
            + name + std::to_string(copies) + " '" + made + "' '" + source + "' -dialect SQLite -sql \"" + select
            + "\" >/dev/null 2>&1");
    }
    // The result layers start as empty copies of the land use.
    if (name == "landuse" && !std::filesystem::exists(inFolder("cutempty.shp")))
        run("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 '" + inFolder("cutempty.shp") + "' '" + source
            + "' -dialect SQLite -sql \"SELECT " + sql + ", geometry FROM " + name + " WHERE 0\" >/dev/null 2>&1");
    return made;
}

// Puts the result layer back to the empty template, so every run starts with the same fields and
// no features. It is called before the clock starts, which keeps the file copying out of the
// times.
std::string freshResult()
{
    const std::string from = inFolder("cutempty");
    const std::string to = inFolder("cutout");
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        // The old file goes first because copy_file without an overwrite option fails on an
        // existing target. Removing it even when the template lacks that extension keeps a sidecar
        // of an earlier run from staying behind.
        std::filesystem::remove(to + extension);
        if (std::filesystem::exists(from + extension))
            std::filesystem::copy_file(from + extension, to + extension);
    }
    return to + ".shp";
}

// Gives null when the load returns nothing or something that is not a DataStore; timeOurs checks
// for that before using the stores.
StoreCore::DataStore* openShapefile(const std::string& path, bool update)
{
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), update, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

// What one side collects over the rounds: ms gains an entry per round, while pieces and area are
// overwritten and so describe the last round.
struct Side {
    std::vector<double> ms;
    long pieces = 0;
    double area = 0.0;
};

// Pieces and total area of the written layer (outside the timing).
void tally(const std::string& path, Side& side)
{
    // A context of its own, since timeGeos has already finished the one it worked with and
    // timeOurs has none.
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> pieces = BenchOgrGeos::readGeometries(h, path);
    side.pieces = static_cast<long>(pieces.size());
    side.area = 0.0;
    for (GEOSGeometry* piece : pieces) {
        double area = 0.0;
        GEOSArea_r(h, piece, &area);
        side.area += area;
        GEOSGeom_destroy_r(h, piece);
    }
    GEOS_finish_r(h);
}

void timeOurs(const std::string& landuse, const std::string& roads, Side& side)
{
    const std::string result = freshResult();
    // The clock covers opening the three stores, the cut and the release of the stores, to match
    // the GEOS side, which also opens, reads, writes and closes its files while timed.
    const auto start = BenchRoundTiming::Clock::now();
    StoreCore::DataStore* origin = openShapefile(landuse, false);
    StoreCore::DataStore* mosaic = openShapefile(roads, false);
    StoreCore::DataStore* target = openShapefile(result, true);
    if (origin == nullptr || mosaic == nullptr || target == nullptr)
        std::abort();
    OverlayOps::DataPolylineMosaic cut;
    cut.addOriginDataStore(origin);
    cut.addMosaicDataStore(mosaic);
    cut.addResultDataStore(target);
    if (!cut.process())
        std::abort();
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(origin, true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(mosaic, true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(target, true);
    side.ms.push_back(BenchRoundTiming::millisecondsSince(start));
    tally(result, side);
}

void timeGeos(const std::string& landuse, const std::string& roads, Side& side)
{
    // Driver registration stays outside the clock, but has to precede the first OGR read.
    GDALAllRegister();
    const std::string result = freshResult();
    const auto start = BenchRoundTiming::Clock::now();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines = BenchOgrGeos::readGeometries(h, roads);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (std::size_t i = 0; i < lines.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, lines[i], reinterpret_cast<void*>(i + 1));
    GDALDatasetH input = GDALOpenEx(landuse.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(input, 0);
    GDALDatasetH output = GDALOpenEx(result.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
    OGRLayerH written = GDALDatasetGetLayer(output, 0);
    std::vector<unsigned char> wkb;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (geometry == nullptr) {
            OGR_F_Destroy(feature);
            continue;
        }
        GEOSGeometry* polygon = BenchOgrGeos::fromOgr(h, geometry, wkb);
        std::vector<std::size_t> found;
        // The tree compares bounding boxes only, so found may hold roads that merely pass near the
        // polygon. The prepared test below drops them.
        GEOSSTRtree_query_r(h, tree, polygon,
            [](void* item, void* sink) {
                static_cast<std::vector<std::size_t>*>(sink)->push_back(reinterpret_cast<std::size_t>(item) - 1);
            },
            &found);
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, polygon);
        std::vector<GEOSGeometry*> cutters;
        // The predicate returns 2 on an exception, hence the comparison with 1. The chosen roads
        // are cloned because the collection built from them takes ownership, while the originals
        // are needed for later polygons.
        for (std::size_t index : found)
            if (GEOSPreparedIntersects_r(h, prepared, lines[index]) == 1)
                cutters.push_back(GEOSGeom_clone_r(h, lines[index]));
        std::vector<GEOSGeometry*> faces;
        if (cutters.empty()) {
            faces.push_back(GEOSGeom_clone_r(h, polygon));
        } else {
            // With the boundary among the lines, noding splits it where roads cross, and no face
            // can lie partly inside the polygon. A square crossed by one road gives two faces;
            // road ends that close no ring give none.
            cutters.push_back(GEOSBoundary_r(h, polygon));
            GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, cutters.data(),
                                                            static_cast<unsigned>(cutters.size()));
            GEOSGeometry* noded = GEOSNode_r(h, all);
            GEOSGeom_destroy_r(h, all);
            const GEOSGeometry* members[] = {noded};
            GEOSGeometry* polygonized = GEOSPolygonize_r(h, members, 1);
            GEOSGeom_destroy_r(h, noded);
            for (int i = 0; polygonized != nullptr && i < GEOSGetNumGeometries_r(h, polygonized); ++i) {
                const GEOSGeometry* face = GEOSGetGeometryN_r(h, polygonized, i);
                // One interior point is enough to decide for the whole face. A hole of the
                // polygon, or an area enclosed by roads outside it, also comes out as a face, and
                // its point fails the test.
                GEOSGeometry* inside = GEOSPointOnSurface_r(h, face);
                if (inside != nullptr && GEOSPreparedContains_r(h, prepared, inside) == 1)
                    faces.push_back(GEOSGeom_clone_r(h, face));
                GEOSGeom_destroy_r(h, inside);
            }
            GEOSGeom_destroy_r(h, polygonized);
        }
        // The prepared geometry refers to the polygon, so it is destroyed first.
        GEOSPreparedGeom_destroy_r(h, prepared);
        GEOSGeom_destroy_r(h, polygon);
        for (GEOSGeometry* face : faces) {
            // The clone brings the source's attributes along, which fits because the result layer
            // was made with the same selected fields. Its FID is cleared since several pieces may
            // come from one feature and each needs its own.
            OGRFeatureH piece = OGR_F_Clone(feature);
            OGR_F_SetFID(piece, OGRNullFID);
            OGR_F_SetGeometryDirectly(piece, BenchOgrGeos::toOgr(h, face));
            if (OGR_L_CreateFeature(written, piece) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(piece);
            GEOSGeom_destroy_r(h, face);
        }
        OGR_F_Destroy(feature);
    }
    // Closing writes out what the driver still buffers, so it belongs in the measured time and
    // must happen before tally reads the file.
    GDALClose(output);
    GDALClose(input);
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(h, line);
    GEOS_finish_r(h);
    side.ms.push_back(BenchRoundTiming::millisecondsSince(start));
    tally(result, side);
}

// One benchmark iteration holds all the rounds, so the time the framework prints covers both sides
// and the tallies; the counters carry the comparison.
void BM_PolylineMosaicBesideGeos(benchmark::State& state)
{
    const int copies = static_cast<int>(state.range(0));
    const std::string landuse = tiled("landuse", "osm_id, landuse", copies);
    const std::string roads = tiled("roads", "osm_id", copies);
    for (auto _ : state) {
        Side ours;
        Side geos;
        BenchRoundTiming::alternate(
            g_rounds, [&] { timeOurs(landuse, roads, ours); }, [&] { timeGeos(landuse, roads, geos); });
        state.counters["oursMs"] = median(ours.ms);
        state.counters["geosMs"] = median(geos.ms);
        // A ratio of medians, not a median of ratios: with 90, 100, 110 ms against 200, 100, 110
        // ms it is 100 / 110, about 0.91, although the middle per-round ratio is 1.
        state.counters["ratio"] = median(ours.ms) / median(geos.ms);
        state.counters["oursPieces"] = static_cast<double>(ours.pieces);
        state.counters["geosPieces"] = static_cast<double>(geos.pieces);
        state.counters["oursArea"] = ours.area;
        state.counters["geosArea"] = geos.area;
        state.counters["rounds"] = g_rounds;
    }
}
BENCHMARK(BM_PolylineMosaicBesideGeos)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
