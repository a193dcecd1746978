// Spatial rule checks of DataSpatialRelation beside GEOS, on the same data in
// the same run, in rounds that alternate which side goes first:
//
// - Interior_*: the one-layer rule that lines meet only end to end
//   (lineStr_notIntersOrTouchInterior_lineStr) beside OGR reading the layer,
//   a GEOS STRtree and GEOSRelatePattern_r "FF*F*****" per envelope pair.
// - Dangles_*: lineStr_withoutDangles beside OGR reading the layer,
//   GEOSNode_r of all lines and the end-degree counts of the noded pieces.
// - NoGaps_*: poly_noGaps_poly beside OGR reading the layer,
//   GEOSUnaryUnion_r and a point-in-polygon test (STRtree, prepared
//   contains) of a point inside each hole of the union.
//
// Lines: Liechtenstein's 2,751 roads and 300,000 generated lines (random
// walks of three to six steps); polygons: the 644 Czech parcels and a
// generated mosaic of about 50,000 cells. Both sides open the layer from
// the file in every round. Counters: the medians oursMs and geosMs, their
// ratio (target: at most 1.5) and the sizes of the answers.

#include "../common/Mosaic.h"
#include "../common/OgrGeos.h"
#include "../common/RoundTiming.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/rules/DataSpatialRelation.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using OverlayOps::DataSpatialRelation;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;

// Number of alternating rounds that compare() asks for in one benchmark iteration. The medians are
// taken over these rounds.
int g_rounds = 3;

// One folder for the process, made on first use. The copied and generated layers all lie in it, so
// their file names must differ.
BenchScratch::Folder& rulesFolder()
{
    static BenchScratch::Folder instance("spatialrules-bench");
    return instance;
}

std::string rulesPath(const std::string& name) { return rulesFolder().path + "/" + name; }

// Runs ogr2ogr through the shell to copy a shared layer, so the tool must be on the path. The
// target path is returned whatever the outcome of the command; compare() reports a layer that does
// not open.
std::string copiedLayer(const std::string& folder, const std::string& layer)
{
    const std::string target = rulesPath(layer + ".shp");
    std::system(("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 '" + target + "' '" + std::string(VEL_SHARED_DATA_DIR)
                 + "/" + folder + "/" + layer + ".shp' >/dev/null 2>&1")
                    .c_str());
    return target;
}

const std::string& roads()
{
    // A static initialiser runs once, so the copy is made when the first benchmark asks for the
    // roads and is shared after that.
    static const std::string path = copiedLayer("liechtenstein", "roads");
    return path;
}

const std::string& parcels()
{
    static const std::string path = copiedLayer("cadastre-cz", "parcely");
    return path;
}

const std::string& mosaic()
{
    static const std::string path = [] {
        const std::string stem = rulesPath("mosaic50k");
        // The writer takes a path without extension, and ".shp" is added for the callers, who open
        // the file itself.
        BenchMosaic::writeCachedShapefile(50000, stem);
        return stem + ".shp";
    }();
    return path;
}

// 300,000 random walks of three to six steps of up to 30 units over a
// square of 30,000 units: many cross, touch or dangle.
const std::string& generatedLines()
{
    static const std::string path = [] {
        const std::string target = rulesPath("lines300k.shp");
        // The drivers must be registered before one is looked up by name. This function can run
        // before compare(), because its result is an argument of that call.
        GDALAllRegister();
        GDALDatasetH dataset
            = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), target.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "lines", nullptr, wkbLineString, nullptr);
        BenchOgrGeos::addField(layer, "n", OFTInteger);
        // The seed is fixed, so the numbers behind the walks repeat from run to run.
        std::mt19937 random(23);
        std::uniform_real_distribution<double> start(0, 30000);
        std::uniform_real_distribution<double> step(-30, 30);
        std::uniform_int_distribution<int> steps(3, 6);
        for (int i = 0; i < 300000; ++i) {
            OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
            double x = start(random);
            double y = start(random);
            OGR_G_AddPoint_2D(line, x, y);
            // The number of steps is drawn once, when the loop starts. Three to six steps after
            // the starting point make lines of four to seven points.
            for (int k = steps(random); k > 0; --k) {
                x += step(random);
                y += step(random);
                OGR_G_AddPoint_2D(line, x, y);
            }
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetFieldInteger(feature, 0, i);
            // The feature takes over the line, so destroying the feature frees both and the line
            // must not be destroyed on its own.
            OGR_F_SetGeometryDirectly(feature, line);
            const OGRErr written = OGR_L_CreateFeature(layer, feature);
            OGR_F_Destroy(feature);
            // A failed write ends the generation, and the file keeps the lines written up to then.
            if (written != OGRERR_NONE)
                break;
        }
        // Closing writes out what is still buffered. It has to come before the path is handed out,
        // since both sides open the layer from the file.
        GDALClose(dataset);
        return target;
    }();
    return path;
}

StoreCore::DataStore* openRulesLayer(const std::string& path)
{
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

// A rule returns the size of its answer. The store or the geometries stay with compare(), which
// frees them after the call, so a rule must not destroy or give away what it gets.
typedef std::function<size_t(StoreCore::DataStore*)> OurRule;
typedef std::function<size_t(GEOSContextHandle_t, std::vector<GEOSGeometry*>&)> GeosRule;

// Alternating rounds of our rule over the store and the GEOS peer over the
// layer read by OGR.
void compare(benchmark::State& state, const std::string& path, const OurRule& ours, const GeosRule& peer)
{
    // Registered ahead of the loop, so that it does not weigh on the first round.
    GDALAllRegister();
    std::vector<double> oursMs;
    std::vector<double> geosMs;
    size_t ourAnswer = 0;
    size_t geosAnswer = 0;
    bool failed = false;
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                const auto start = BenchRoundTiming::Clock::now();
                StoreCore::DataStore* store = openRulesLayer(path);
                // A round that cannot open the layer leaves no time behind and sets a flag, which
                // turns into the benchmark's error after the loop.
                if (store == nullptr) {
                    failed = true;
                    return;
                }
                ourAnswer = ours(store);
                // Releasing the store is part of the measured time, just as the other side frees
                // its geometries and its context before it stops the clock.
                OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
                oursMs.push_back(millisecondsSince(start));
            },
            [&] {
                const auto start = BenchRoundTiming::Clock::now();
                // Each round has its own context. The geometries belong to it and are destroyed
                // before it is finished.
                GEOSContextHandle_t h = GEOS_init_r();
                std::vector<GEOSGeometry*> geometries = BenchOgrGeos::readGeometries(h, path);
                geosAnswer = peer(h, geometries);
                for (GEOSGeometry* geometry : geometries)
                    GEOSGeom_destroy_r(h, geometry);
                GEOS_finish_r(h);
                geosMs.push_back(millisecondsSince(start));
            });
    }
    if (failed)
        state.SkipWithError("the layer does not open");
    state.counters["oursMs"] = median(oursMs);
    state.counters["geosMs"] = median(geosMs);
    // Medians of 120 ms for ours and 100 ms for GEOS give 1.2. A single slow round moves a median
    // little.
    state.counters["ratio"] = median(oursMs) / median(geosMs);
    // The answers are those of the last round. They are put side by side and not checked against
    // each other, so a difference does not fail the benchmark.
    state.counters["ours"] = static_cast<double>(ourAnswer);
    state.counters["geos"] = static_cast<double>(geosAnswer);
}

// ---- Peers ---------------------------------------------------------------------

GEOSSTRtree* treeOf(GEOSContextHandle_t h, std::vector<GEOSGeometry*>& geometries, std::vector<size_t>& positions)
{
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    // Resized before the first insertion, because the tree keeps the addresses of the elements.
    // The vector must not grow or go away while the tree is in use, and the geometries must
    // outlive it too.
    positions.resize(geometries.size());
    for (size_t i = 0; i < geometries.size(); ++i) {
        positions[i] = i;
        GEOSSTRtree_insert_r(h, tree, geometries[i], &positions[i]);
    }
    return tree;
}

// Called by GEOS for each item found: the item is an address inside the positions vector and the
// sink is the caller's list of hits.
void collectHits(void* item, void* sink) { static_cast<std::vector<size_t>*>(sink)->push_back(*static_cast<size_t*>(item)); }

// Counts the lines that take part in at least one forbidden contact. A line that crosses three
// others, which touch nothing else, gives 4 and not 3, since both lines of a failing pair are
// marked.
size_t geosInterior(GEOSContextHandle_t h, std::vector<GEOSGeometry*>& lines)
{
    std::vector<size_t> positions;
    GEOSSTRtree* tree = treeOf(h, lines, positions);
    std::vector<char> failing(lines.size(), 0);
    std::vector<size_t> hits;
    for (size_t i = 0; i < lines.size(); ++i) {
        hits.clear();
        GEOSSTRtree_query_r(h, tree, lines[i], collectHits, &hits);
        for (size_t k : hits) {
            // The query also returns the line itself and finds each pair from both sides; k > i
            // leaves each pair once. The pattern forbids interior with interior, interior with
            // boundary and boundary with interior. Two lines sharing an end point pass, while an
            // end in the middle of another line fails.
            if (k > i && GEOSRelatePattern_r(h, lines[i], lines[k], "FF*F*****") != 1)
                failing[i] = failing[k] = 1;
        }
    }
    GEOSSTRtree_destroy_r(h, tree);
    size_t count = 0;
    for (char f : failing)
        count += static_cast<size_t>(f);
    return count;
}

// Counts dangling pieces after noding, not dangling input lines. Two lines that cross in an X
// become four pieces with one free end each and give 4.
size_t geosDangles(GEOSContextHandle_t h, std::vector<GEOSGeometry*>& lines)
{
    std::vector<GEOSGeometry*> copies;
    // The collection takes ownership of its members, so it gets clones; the originals stay with
    // compare(), which destroys them.
    for (GEOSGeometry* line : lines)
        copies.push_back(GEOSGeom_clone_r(h, line));
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, copies.data(),
                                                    static_cast<unsigned>(copies.size()));
    // Noding cuts the lines where they meet. An end that lies in the middle of another line so
    // becomes a shared node and no longer looks free.
    GEOSGeometry* noded = GEOSNode_r(h, all);
    GEOSGeom_destroy_r(h, all);
    if (noded == nullptr)
        return 0;
    // Keyed by exact coordinates, with no tolerance: ends count as joined when both numbers are
    // equal.
    std::map<std::pair<double, double>, int> degree;
    std::vector<std::pair<std::pair<double, double>, std::pair<double, double> > > ends;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, noded); ++i) {
        const GEOSGeometry* piece = GEOSGetGeometryN_r(h, noded, i);
        const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, piece);
        unsigned int size = 0;
        GEOSCoordSeq_getSize_r(h, sequence, &size);
        if (size < 2)
            continue;
        double x0, y0, x1, y1;
        GEOSCoordSeq_getXY_r(h, sequence, 0, &x0, &y0);
        GEOSCoordSeq_getXY_r(h, sequence, size - 1, &x1, &y1);
        // A closed piece adds two to the same node, so a lone ring has degree 2 and does not
        // dangle.
        ++degree[{x0, y0}];
        ++degree[{x1, y1}];
        ends.push_back({{x0, y0}, {x1, y1}});
    }
    size_t dangling = 0;
    // A second pass, because a degree is final once all pieces are counted. The condition holds
    // when one end or both have degree 1, and a piece adds one in either case.
    for (const auto& end : ends)
        dangling += (degree[end.first] == 1) != (degree[end.second] == 1) || (degree[end.first] == 1 && degree[end.second] == 1);
    GEOSGeom_destroy_r(h, noded);
    return dangling;
}

// Counts the holes in the union of the polygons that no input polygon fills. Eight cells around a
// missing middle cell unite to one polygon with one hole, which gives 1.
size_t geosGaps(GEOSContextHandle_t h, std::vector<GEOSGeometry*>& polygons)
{
    std::vector<GEOSGeometry*> copies;
    for (GEOSGeometry* polygon : polygons)
        copies.push_back(GEOSGeom_clone_r(h, polygon));
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, copies.data(),
                                                    static_cast<unsigned>(copies.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(h, all);
    GEOSGeom_destroy_r(h, all);
    if (united == nullptr)
        return 0;
    std::vector<size_t> positions;
    GEOSSTRtree* tree = treeOf(h, polygons, positions);
    size_t gaps = 0;
    std::vector<size_t> hits;
    // A single polygon counts as a collection of one for these calls, so the loop serves both a
    // polygon and a multipolygon.
    for (int p = 0; p < GEOSGetNumGeometries_r(h, united); ++p) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, united, p);
        for (int r = 0; r < GEOSGetNumInteriorRings_r(h, part); ++r) {
            // The ring belongs to the union, while the new polygon takes over the ring it is
            // given, so it gets a clone. Destroying the hole frees that clone.
            GEOSGeometry* ring = GEOSGeom_clone_r(h, GEOSGetInteriorRingN_r(h, part, r));
            GEOSGeometry* hole = GEOSGeom_createPolygon_r(h, ring, nullptr, 0);
            GEOSGeometry* inside = GEOSPointOnSurface_r(h, hole);
            hits.clear();
            // The tree compares boxes only: the box of an L-shaped neighbour can cover a hole that
            // the neighbour does not fill. The containment test below decides.
            GEOSSTRtree_query_r(h, tree, inside, collectHits, &hits);
            bool filled = false;
            for (size_t k : hits) {
                const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, polygons[k]);
                filled = GEOSPreparedContains_r(h, prepared, inside) == 1;
                GEOSPreparedGeom_destroy_r(h, prepared);
                // One polygon that contains the point settles the matter. The prepared form is
                // already freed here, so leaving the loop loses nothing.
                if (filled)
                    break;
            }
            gaps += filled ? 0 : 1;
            GEOSGeom_destroy_r(h, inside);
            GEOSGeom_destroy_r(h, hole);
        }
    }
    // The tree goes before compare() destroys the polygons it refers to.
    GEOSSTRtree_destroy_r(h, tree);
    GEOSGeom_destroy_r(h, united);
    return gaps;
}

// ---- Ours -----------------------------------------------------------------------

size_t ourInterior(StoreCore::DataStore* store)
{
    // Starts as null, so that freeing it is harmless if the rule sets no message. The text is not
    // looked at; what counts is the size of the answer.
    char* error = nullptr;
    const size_t n = DataSpatialRelation::lineStr_notIntersOrTouchInterior_lineStr(error, store).size();
    std::free(error);
    return n;
}

size_t ourDangles(StoreCore::DataStore* store)
{
    char* error = nullptr;
    // The size is taken from the temporary result within the statement, so the answer itself is
    // freed inside the measured time.
    const size_t n = DataSpatialRelation::lineStr_withoutDangles(error, store).size();
    std::free(error);
    return n;
}

size_t ourGaps(StoreCore::DataStore* store)
{
    char* error = nullptr;
    // The answer here is in the rule's own units; the GEOS peer counts holes.
    const size_t n = DataSpatialRelation::poly_noGaps_poly(error, store).size();
    std::free(error);
    return n;
}

// The path is an argument, so a layer is copied or generated before compare() starts its clock.
// Both rules of a line go to the same file.
void Interior_Roads(benchmark::State& state) { compare(state, roads(), ourInterior, geosInterior); }
void Interior_300k(benchmark::State& state) { compare(state, generatedLines(), ourInterior, geosInterior); }
void Dangles_Roads(benchmark::State& state) { compare(state, roads(), ourDangles, geosDangles); }
void Dangles_300k(benchmark::State& state) { compare(state, generatedLines(), ourDangles, geosDangles); }
void NoGaps_Parcels(benchmark::State& state) { compare(state, parcels(), ourGaps, geosGaps); }
void NoGaps_Mosaic50k(benchmark::State& state) { compare(state, mosaic(), ourGaps, geosGaps); }

} // namespace

// One iteration, because compare() repeats the measurement itself in its rounds; more iterations
// would add further rounds to the same medians.
BENCHMARK(Interior_Roads)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Interior_300k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Dangles_Roads)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Dangles_300k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NoGaps_Parcels)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NoGaps_Mosaic50k)->Unit(benchmark::kMillisecond)->Iterations(1);

// Takes the place of the library's own main, so that the number of rounds goes along with the
// command line.
int main(int argc, char** argv) { return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds); }
