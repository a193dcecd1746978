// The entity set operator and the feature matching beside GEOS and OGR, on
// the same shapefiles in the same run, alternating:
//
// - Entity_Ours_* against Entity_Geos_*: operator 0 (matched first-layer
//   features), match style 15 and distance 1: ours reads both layers, indexes
//   the first layer's part points and writes the matched features; the peer
//   reads both layers with OGR, puts GEOSPointOnSurface_r of every first part
//   into a GEOS STRtree, searches the square around each second part's point,
//   runs the same length, area and envelope tests (style 15 has no buffer
//   test) and copies the matched features with OGR.
// - Match_Ours_* against Match_Geos_*: pairs (mode 1) at buffer distance 1
//   written into two outputs, beside an STRtree of the second layer's buffers,
//   an envelope search per first feature, mutual buffer containment and OGR
//   copies of both sides.
// Layers: Liechtenstein's 3,723 buildings against a copy moved by 0.3 m with
// every tenth left out; 200,000 squares (side 8 every 10 units) against the
// same kind of copy.

#include "../common/OgrGeos.h"
#include "../common/ShapefileRuns.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/match/DataEntityOperator.h>
#include <OverlayOps/match/DataMatch.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace BenchShapefiles;

// Runs two matching operations on pairs of shapefiles, once with the OverlayOps classes and once
// with GEOS and OGR. The fixture pairs are built on first use and kept in static locals; a run
// function then takes a pair of paths, reads both layers, matches them, writes its outputs to the
// scratch folder and returns a count. The run template times that whole chain, takes a negative
// count as failure and reports the count as matched, so the two sides can be compared. The peers
// apply kDistance as point search range, length, area and envelope tolerance, and buffer radius.
constexpr double kDistance = 1.0;

// Both fixture functions pass through here before a run starts, so the drivers are registered by
// the time a layer is opened. The scratch folder is created at the first call and lives until the
// program ends.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("entitymatch-bench");
    GDALAllRegister();
    return instance;
}

// Paths of the two layers to match; second is the shifted, thinned copy of first.
struct Pair {
    std::string first;
    std::string second;
};

const Pair& buildings()
{
    // The lambda initialises a static, so the conversions run once and later benchmarks reuse the
    // files.
    static const Pair pair = [] {
        Pair made{folder().path + "/bldg.shp", folder().path + "/moved.shp"};
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings.shp";
        std::system(("ogr2ogr -f 'ESRI Shapefile' '" + made.first + "' '" + source
                     + "' -dialect SQLite -sql \"SELECT rowid AS bid, geometry FROM buildings\" >/dev/null 2>&1")
                        .c_str());
        // The shift of 0.3 on both axes moves a building by about 0.42, less than the matching
        // distance of 1, so a building and its copy stay within tolerance. The modulo drops the
        // rows whose id ends in 0, which leaves buildings without a counterpart.
        std::system(("ogr2ogr -f 'ESRI Shapefile' -nlt POLYGON '" + made.second + "' '" + source
                     + "' -dialect SQLite -sql \"SELECT rowid AS bid, ST_Translate(geometry, 0.3, 0.3, 0) AS "
                       "geometry FROM buildings WHERE rowid % 10 != 0\" >/dev/null 2>&1")
                        .c_str());
        return made;
    }();
    return pair;
}

// Writes a grid of 400 rows by 500 columns, 200,000 squares with 2 units of space between
// neighbours. With leaveOut 20,000 of them are skipped; as 500 is a multiple of 10, these form
// whole columns (0, 10, 20 and so on).
void writeSquares(const std::string& path, double shift, bool leaveOut)
{
    GDALAllRegister();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH out = GDALDatasetCreateLayer(dataset, "squares", nullptr, wkbPolygon, nullptr);
    BenchOgrGeos::addField(out, "bid", OFTInteger);
    for (int r = 0; r < 400; ++r) {
        for (int c = 0; c < 500; ++c) {
            // Numbers run along the rows: row 2, column 3 gives 1003. A skipped square leaves a
            // gap in the numbers, so bid names the same square in both layers.
            const int id = r * 500 + c;
            if (leaveOut && id % 10 == 0)
                continue;
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(out));
            OGR_F_SetFieldInteger(feature, 0, id);
            OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
            const double x = c * 10.0 + shift;
            const double y = r * 10.0 + shift;
            OGR_G_AddPoint_2D(ring, x, y);
            OGR_G_AddPoint_2D(ring, x + 8, y);
            OGR_G_AddPoint_2D(ring, x + 8, y + 8);
            OGR_G_AddPoint_2D(ring, x, y + 8);
            // Repeats the first point, as a polygon ring must be closed.
            OGR_G_AddPoint_2D(ring, x, y);
            OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
            // The Directly calls hand over ownership, ring to polygon and polygon to feature, so
            // destroying the feature frees all three.
            OGR_G_AddGeometryDirectly(polygon, ring);
            OGR_F_SetGeometryDirectly(feature, polygon);
            const OGRErr written = OGR_L_CreateFeature(out, feature);
            (void)written;
            OGR_F_Destroy(feature);
        }
    }
    // Closing finishes the files on disk; the benchmarks open them by path afterwards.
    GDALClose(dataset);
}

// Neighbouring squares stay clear of each other at distance 1: a moved right neighbour starts at
// 10.3, its buffer at 9.3, beyond the square's edge at 8. A square can thus meet its own copy
// alone, and both GEOS runs count 180,000.
const Pair& squares()
{
    static const Pair pair = [] {
        Pair made{folder().path + "/squares.shp", folder().path + "/squares_moved.shp"};
        writeSquares(made.first, 0.0, false);
        writeSquares(made.second, 0.3, true);
        return made;
    }();
    return pair;
}

// ---- Ours --------------------------------------------------------------------

long entityOurs(const Pair& pair)
{
    StoreCore::DataStore* first = openStore(pair.first);
    StoreCore::DataStore* second = openStore(pair.second);
    StoreCore::DataStore* out = createLike(first, folder().path + "/ours_entity.shp");
    // Stays -1, which run reports as a failure, unless the stores open and both processing and
    // output succeed. An empty but successful match gives 0.
    long matched = -1;
    if (first != nullptr && second != nullptr && out != nullptr) {
        OverlayOps::DataEntityOperator op;
        op.setFirstDataStore(first);
        op.addSecondDataStore(second);
        op.setOutputDataStore(out);
        op.setBufferDistance(kDistance);
        // No match style is set here, so the operator's own default applies; the hand-written
        // tests in entityGeos have to stay in line with it.
        op.setEntityOperator(0);
        if (op.process() && op.outPutMatchResult())
            matched = static_cast<long>(op.getMatchResult_First().size());
    }
    // Released on success and failure alike, output first; stores that could not be opened are
    // passed over.
    for (StoreCore::DataStore* store : {out, second, first})
        if (store != nullptr)
            release(store);
    return matched;
}

long matchOurs(const Pair& pair)
{
    StoreCore::DataStore* first = openStore(pair.first);
    StoreCore::DataStore* second = openStore(pair.second);
    StoreCore::DataStore* out0 = createLike(first, folder().path + "/ours_match0.shp");
    StoreCore::DataStore* out1 = createLike(second, folder().path + "/ours_match1.shp");
    long pairs = -1;
    if (first != nullptr && second != nullptr && out0 != nullptr && out1 != nullptr) {
        OverlayOps::DataMatch match;
        match.setFirstDataStore(first);
        match.setSecondDataStore(second);
        // The outputs are added in the order of the inputs they are modelled on, first layer
        // before second.
        match.addOutputDataStore(out0);
        match.addOutputDataStore(out1);
        match.setMatchMode(1);
        match.setBufferDistance(kDistance);
        // The result is taken as a flat list with two entries per pair, so 360,000 entries count
        // as 180,000 pairs.
        if (match.process() && match.outPutMatchResult())
            pairs = static_cast<long>(match.getMatchResult().size() / 2);
    }
    for (StoreCore::DataStore* store : {out1, out0, second, first})
        if (store != nullptr)
            release(store);
    return pairs;
}

// ---- GEOS and OGR -----------------------------------------------------------

// The listed features (positions in the layer's reading), each once, copied
// with OGR into a new shapefile like the layer.
void ogrCopy(const OgrInput& from, std::vector<size_t> positions, const std::string& path)
{
    // std::unique removes only neighbouring repeats, so the sort must come first: 5, 2, 5 becomes
    // 2, 5. The list is passed by value, which leaves the caller's order and count alone.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Further iterations write to the same path, so the previous output is cleared before the
    // driver creates the new one.
    removeShapefile(path);
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH out = BenchOgrGeos::createLayerLike(dataset, "out", wkbPolygon, from.layer);
    for (size_t position : positions) {
        OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(out));
        // TRUE makes the copy forgiving, so a field that can't be carried over does not fail the
        // whole feature.
        OGR_F_SetFrom(copy, from.features[position], TRUE);
        const OGRErr written = OGR_L_CreateFeature(out, copy);
        (void)written;
        OGR_F_Destroy(copy);
    }
    GDALClose(dataset);
}

struct Envelope {
    double x0, y0, x1, y1;
};

Envelope envelopeOf(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    // Zeroed first because the getters' return codes are not looked at; one that fails leaves 0 in
    // its field.
    Envelope e{};
    GEOSGeom_getXMin_r(h, g, &e.x0);
    GEOSGeom_getYMin_r(h, g, &e.y0);
    GEOSGeom_getXMax_r(h, g, &e.x1);
    GEOSGeom_getYMax_r(h, g, &e.y1);
    return e;
}

// The trees store position + 1 so that position 0 does not become a null item; this takes the 1
// off again. Inserts into a tree queried with collect must keep that offset.
void collect(void* item, void* data) { static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1); }

long entityGeos(const Pair& pair)
{
    GEOSContextHandle_t h = GEOS_init_r();
    OgrInput first(h, pair.first);
    OgrInput second(h, pair.second);
    std::vector<const GEOSGeometry*> parts;
    // Leads from a part back to its feature: if feature 5 has two parts, both entries hold 5. It
    // grows in step with parts and points.
    std::vector<size_t> partOwner;
    std::vector<GEOSGeometry*> points;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (size_t i = 0; i < first.geometries.size(); ++i) {
        for (int p = 0; p < GEOSGetNumGeometries_r(h, first.geometries[i]); ++p) {
            // The part is borrowed from its parent geometry, so it is not destroyed here and first
            // must stay alive while parts is used. The points, in contrast, are owned by this
            // function.
            const GEOSGeometry* part = GEOSGetGeometryN_r(h, first.geometries[i], p);
            points.push_back(GEOSPointOnSurface_r(h, part));
            parts.push_back(part);
            partOwner.push_back(i);
            // Taken after the push_back, the size is the new part's position + 1, as collect
            // expects.
            GEOSSTRtree_insert_r(h, tree, points.back(), reinterpret_cast<void*>(parts.size()));
        }
    }
    std::vector<size_t> matched;
    std::vector<size_t> candidates;
    for (const GEOSGeometry* g : second.geometries) {
        // Measured once on the whole second geometry and then compared with single parts of the
        // first layer.
        double gLength = 0, gArea = 0;
        GEOSLength_r(h, g, &gLength);
        GEOSArea_r(h, g, &gArea);
        const Envelope ge = envelopeOf(h, g);
        bool found = false;
        // The found flag ends the search over the remaining parts, so a second feature adds at
        // most one match.
        for (int p = 0; p < GEOSGetNumGeometries_r(h, g) && !found; ++p) {
            GEOSGeometry* point = GEOSPointOnSurface_r(h, GEOSGetGeometryN_r(h, g, p));
            double x = 0, y = 0;
            GEOSGeomGetX_r(h, point, &x);
            GEOSGeomGetY_r(h, point, &y);
            GEOSGeom_destroy_r(h, point);
            // For a moved square with its point at (4.3, 4.3) this spans 3.3 to 5.3 on both axes
            // and finds the original's point at (4, 4), while the next one at (14, 4) stays
            // outside.
            GEOSGeometry* square = GEOSGeom_createRectangle_r(h, x - kDistance, y - kDistance, x + kDistance, y + kDistance);
            candidates.clear();
            GEOSSTRtree_query_r(h, tree, square, collect, &candidates);
            GEOSGeom_destroy_r(h, square);
            // Tree results come in no promised order; sorting makes the lowest position win when
            // several candidates pass.
            std::sort(candidates.begin(), candidates.end());
            for (size_t c : candidates) {
                const GEOSGeometry* part = parts[c];
                double length = 0, area = 0;
                GEOSLength_r(h, part, &length);
                GEOSArea_r(h, part, &area);
                const Envelope pe = envelopeOf(h, part);
                // Differences of exactly the limit still pass here, while the envelope test below
                // is strict. Areas of 64 and 65.5 differ by more than 1 x 1 and are rejected.
                if (std::fabs(length - gLength) > kDistance || std::fabs(area - gArea) > kDistance * kDistance)
                    continue;
                if (!(std::fabs(pe.x0 - ge.x0) < kDistance && std::fabs(pe.y0 - ge.y0) < kDistance
                        && std::fabs(pe.x1 - ge.x1) < kDistance && std::fabs(pe.y1 - ge.y1) < kDistance))
                    continue;
                matched.push_back(partOwner[c]);
                found = true;
                break;
            }
        }
    }
    ogrCopy(first, matched, folder().path + "/geos_entity.shp");
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* point : points)
        GEOSGeom_destroy_r(h, point);
    first.release(h);
    second.release(h);
    GEOS_finish_r(h);
    // Counts matches, not records written: a first feature matched by two second features counts
    // twice but is copied once.
    return static_cast<long>(matched.size());
}

long matchGeos(const Pair& pair)
{
    GEOSContextHandle_t h = GEOS_init_r();
    OgrInput first(h, pair.first);
    OgrInput second(h, pair.second);
    std::vector<GEOSGeometry*> buffers;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (size_t i = 0; i < second.geometries.size(); ++i) {
        // The second layer is buffered up front, since the tree needs the widened envelopes; a
        // plain envelope of a first feature then finds whatever lies within the distance.
        buffers.push_back(GEOSBuffer_r(h, second.geometries[i], kDistance, 8));
        GEOSSTRtree_insert_r(h, tree, buffers.back(), reinterpret_cast<void*>(i + 1));
    }
    std::vector<size_t> firsts;
    std::vector<size_t> seconds;
    std::vector<size_t> candidates;
    for (size_t i = 0; i < first.geometries.size(); ++i) {
        const GEOSGeometry* g = first.geometries[i];
        GEOSGeometry* envelope = GEOSEnvelope_r(h, g);
        candidates.clear();
        GEOSSTRtree_query_r(h, tree, envelope, collect, &candidates);
        GEOSGeom_destroy_r(h, envelope);
        std::sort(candidates.begin(), candidates.end());
        GEOSGeometry* buffer = nullptr;
        for (size_t c : candidates) {
            // Buffering is costly, so it waits for a first candidate. The 20,000 squares without a
            // copy never need it.
            if (buffer == nullptr)
                buffer = GEOSBuffer_r(h, g, kDistance, 8);
            // Containment must hold both ways, or size would not matter: the buffer of a 20-unit
            // square contains an 8-unit square inside it, but not the reverse.
            if (GEOSContains_r(h, buffer, second.geometries[c]) == 1 && GEOSContains_r(h, buffers[c], g) == 1) {
                firsts.push_back(i);
                seconds.push_back(c);
                // A first feature takes its lowest passing candidate and stops. A second feature
                // may still serve several firsts, and ogrCopy then writes it once.
                break;
            }
        }
        if (buffer != nullptr)
            GEOSGeom_destroy_r(h, buffer);
    }
    ogrCopy(first, firsts, folder().path + "/geos_match0.shp");
    ogrCopy(second, seconds, folder().path + "/geos_match1.shp");
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* buffer : buffers)
        GEOSGeom_destroy_r(h, buffer);
    first.release(h);
    second.release(h);
    GEOS_finish_r(h);
    return static_cast<long>(firsts.size());
}

// The run function is a template argument, so one loop serves all four. Reading, matching, writing
// and cleanup all fall inside the timing.
template <long (*Run)(const Pair&)>
void run(benchmark::State& state, const Pair& pair)
{
    // Overwritten by each iteration, so the counter shows the last one.
    long count = 0;
    for (auto _ : state)
        count = Run(pair);
    if (count < 0)
        state.SkipWithError("the run failed");
    state.counters["matched"] = static_cast<double>(count);
}

// The fixture is an argument, built before run enters its timed loop, so making the files is not
// measured.
void Entity_Ours_Buildings(benchmark::State& state) { run<entityOurs>(state, buildings()); }
void Entity_Geos_Buildings(benchmark::State& state) { run<entityGeos>(state, buildings()); }
void Match_Ours_Buildings(benchmark::State& state) { run<matchOurs>(state, buildings()); }
void Match_Geos_Buildings(benchmark::State& state) { run<matchGeos>(state, buildings()); }
void Entity_Ours_200k(benchmark::State& state) { run<entityOurs>(state, squares()); }
void Entity_Geos_200k(benchmark::State& state) { run<entityGeos>(state, squares()); }
void Match_Ours_200k(benchmark::State& state) { run<matchOurs>(state, squares()); }
void Match_Geos_200k(benchmark::State& state) { run<matchGeos>(state, squares()); }

} // namespace

// Registration order is the default running order, so each operation is followed directly by its
// peer on the same data.
BENCHMARK(Entity_Ours_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Entity_Geos_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Match_Ours_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Match_Geos_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Entity_Ours_200k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Entity_Geos_200k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Match_Ours_200k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Match_Geos_200k)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
