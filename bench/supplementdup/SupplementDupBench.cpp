// The supplement and the duplicate removal beside GEOS and OGR, on the same
// shapefiles in the same run, alternating:
//
// - Supplement_Ours_* against Supplement_Geos_*: the missing features and
//   uncovered line pieces written; the peer indexes the source in a GEOS
//   STRtree, searches the square around each supplement part's middle
//   point, takes GEOSDifference_r of a partly missing line with the union of
//   the source lines met, and writes with OGR.
// - Duplicates_Ours_* against Duplicates_Geos_* (an STRtree of the parts'
//   points, GEOSEqualsExact_r with the earlier parts, OGR write) and Duplicates_Sqlite_*
//   (ogr2ogr -dialect SQLite grouping the features by their geometry).
// Layers: Liechtenstein's roads against a copy with every tenth left out and
// every twentieth shortened by its last segment; 200,000 generated lines the
// same way; the buildings beside a copy of them; 200,000 generated squares
// of which every tenth repeats an earlier one.

#include "../common/OgrGeos.h"
#include "../common/ShapefileRuns.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/match/DataDuplicateRemove.h>
#include <OverlayOps/match/DataSupplement.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace BenchShapefiles;

// In layer units. It is half the side of the search square in supplementGeos and the buffer width
// given to DataSupplement, so both sides search with the same distance. The peer also uses it as
// the length difference up to which a line counts as covered.
constexpr double kWidth = 1.0;

// The folder is made on the first call and kept until the program ends. Paths for new files are
// built through this call, so GDAL's drivers are registered before writeLayer or OgrOutput asks
// for one by name; registering them again changes nothing.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("supplementdup-bench");
    GDALAllRegister();
    return instance;
}

// The line goes through the shell: callers put paths in single quotes and the SQL in double
// quotes, so single quotes inside the SQL arrive unchanged. Output is dropped so that it does not
// mix with the benchmark report.
void run(const std::string& command) { std::system((command + " >/dev/null 2>&1").c_str()); }

struct Pair {
    std::string source;     // or the first input
    std::string supplement; // or the second input ("" for one)
    std::string merged;     // duplicates: every input in one layer
};

// OGR names a shapefile's layer after the file's stem, which is why the SQL below can select from
// roads and buildings.
std::string sharedPath(const char* layer)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layer + ".shp";
}

// The supplement is the full road layer and the source is the reduced one, so what was taken out
// of the source is what the operators should find. The static makes both files once, and later
// benchmarks reuse them.
const Pair& roads()
{
    static const Pair pair = [] {
        Pair made{folder().path + "/source.shp", folder().path + "/roads.shp", ""};
        run("ogr2ogr -f 'ESRI Shapefile' '" + made.supplement + "' '" + sharedPath("roads")
            + "' -dialect SQLite -sql \"SELECT rowid AS rid, osm_id, geometry FROM roads\"");
        // Rows 1, 11, 21 and so on are left out; rows 5, 25, 45 and so on lose their last point.
        // ST_RemovePoint counts from 0, so a line of 5 points drops index 4. Lines of two points
        // stay whole, since one point makes no line.
        run("ogr2ogr -f 'ESRI Shapefile' -nlt LINESTRING '" + made.source + "' '" + sharedPath("roads")
            + "' -dialect SQLite -sql \"SELECT rowid AS rid, osm_id, CASE WHEN rowid % 20 = 5 AND "
              "ST_NPoints(geometry) >= 3 THEN ST_RemovePoint(geometry, ST_NPoints(geometry) - 1) ELSE geometry END "
              "AS geometry FROM roads WHERE rowid % 10 != 1\"");
        return made;
    }();
    return pair;
}

// Fill receives an add(id, geometry) callback and calls it once per feature, so a generator never
// holds the whole layer in memory. Each geometry passed to add is owned by the feature from then
// on, and the caller must not destroy it.
template <class Fill>
void writeLayer(const std::string& path, OGRwkbGeometryType type, Fill fill)
{
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "layer", nullptr, type, nullptr);
    BenchOgrGeos::addField(layer, "rid", OFTInteger);
    fill([&](int id, OGRGeometryH geometry) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, id);
        OGR_F_SetGeometryDirectly(feature, geometry);
        const OGRErr written = OGR_L_CreateFeature(layer, feature);
        (void)written;
        OGR_F_Destroy(feature);
    });
    // Closing writes the pending data and headers; the file can be opened by the operators only
    // after this.
    GDALClose(dataset);
}

// Two segments of about 4.47 each, 8.94 together. The shortened line ends at the bend (x + 4, y +
// 2), which is also the middle of the full line, so the search square around that middle still
// meets it and the length difference of 4.47 exceeds kWidth.
OGRGeometryH bentLine(double x, double y, bool shortened)
{
    OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
    OGR_G_AddPoint_2D(line, x, y);
    OGR_G_AddPoint_2D(line, x + 4, y + 2);
    if (!shortened)
        OGR_G_AddPoint_2D(line, x + 8, y);
    return line;
}

// Lines stand 10 apart in rows of 500 and are 8 wide, so a square of half side 1 around one middle
// point reaches no neighbour. Of the 200,000 lines, 20,000 are missing from the source and 10,000
// are shortened, which gives 30,000 features in the peer's result.
const Pair& lines()
{
    static const Pair pair = [] {
        Pair made{folder().path + "/lines_source.shp", folder().path + "/lines.shp", ""};
        writeLayer(made.supplement, wkbLineString, [](auto add) {
            for (int i = 0; i < 200000; ++i)
                add(i, bentLine((i % 500) * 10.0, (i / 500) * 10.0, false));
        });
        writeLayer(made.source, wkbLineString, [](auto add) {
            for (int i = 0; i < 200000; ++i)
                if (i % 10 != 1)
                    add(i, bentLine((i % 500) * 10.0, (i / 500) * 10.0, i % 20 == 5));
        });
        return made;
    }();
    return pair;
}

// Both inputs come from the same query, so their geometries match vertex by vertex. The merged
// layer exists for the SQLite run, which reads a single layer, while the other two runs read the
// inputs separately.
const Pair& buildings()
{
    static const Pair pair = [] {
        Pair made{folder().path + "/bldg.shp", folder().path + "/bldgcopy.shp", folder().path + "/bldgboth.shp"};
        const std::string sql = " -dialect SQLite -sql \"SELECT rowid AS rid, geometry FROM buildings\"";
        run("ogr2ogr -f 'ESRI Shapefile' '" + made.source + "' '" + sharedPath("buildings") + "'" + sql);
        run("ogr2ogr -f 'ESRI Shapefile' '" + made.supplement + "' '" + sharedPath("buildings") + "'" + sql);
        run("ogr2ogr -f 'ESRI Shapefile' '" + made.merged + "' '" + made.source + "'");
        // Without -nln the appended features would go to a layer named after bldgcopy instead of
        // the one already in the file.
        run("ogr2ogr -f 'ESRI Shapefile' -append '" + made.merged + "' '" + made.supplement + "' -nln bldgboth");
        return made;
    }();
    return pair;
}

// The ring closes on its first point. The polygon takes the ring over, so the caller owns just the
// polygon.
OGRGeometryH squareAt(double x, double y)
{
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    OGR_G_AddPoint_2D(ring, x, y);
    OGR_G_AddPoint_2D(ring, x + 8, y);
    OGR_G_AddPoint_2D(ring, x + 8, y + 8);
    OGR_G_AddPoint_2D(ring, x, y + 8);
    OGR_G_AddPoint_2D(ring, x, y);
    OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
    OGR_G_AddGeometryDirectly(polygon, ring);
    return polygon;
}

// Square 9 is drawn at cell 2, square 19 at cell 12, and so on: the repeated cell always lies in
// the same group of ten and was written before. That leaves 180,000 distinct squares. One file
// serves as source and merged layer, and the empty supplement means there is no second input.
const Pair& repeats()
{
    static const Pair pair = [] {
        Pair made{folder().path + "/repeats.shp", "", folder().path + "/repeats.shp"};
        writeLayer(made.source, wkbPolygon, [](auto add) {
            for (int i = 0; i < 200000; ++i) {
                const int cell = i % 10 == 9 ? i - 7 : i; // every tenth repeats an earlier square
                add(i, squareAt((cell % 500) * 10.0, (cell / 500) * 10.0));
            }
        });
        return made;
    }();
    return pair;
}

// Returns the number of features written, or -1 when the operator fails, which measure turns into
// an error.
long supplementOurs(const Pair& pair)
{
    StoreCore::DataStore* source = openStore(pair.source);
    StoreCore::DataStore* supplement = openStore(pair.supplement);
    StoreCore::DataStore* out = createLike(supplement, folder().path + "/ours_supplement.shp");
    // The result takes its layout from the supplement, because its features are the ones written.
    long written = -1;
    {
        // The inner block ends the operator's life before the stores it was given are released.
        OverlayOps::DataSupplement op;
        op.addSourceLayer(source);
        op.addSupplementLayer(supplement);
        op.setResultLayer(out);
        op.setBufferWidth(kWidth);
        if (op.process())
            written = out->GetFeatureCount(true);
    }
    release(out);
    release(supplement);
    release(source);
    return written;
}

// Same order as supplementOurs: the operator goes first, then the stores. The count is read while
// the output store is still open.
long duplicatesOurs(const Pair& pair)
{
    StoreCore::DataStore* first = openStore(pair.source);
    StoreCore::DataStore* second = pair.supplement.empty() ? nullptr : openStore(pair.supplement);
    StoreCore::DataStore* out = createLike(first, folder().path + "/ours_duplicates.shp");
    long written = -1;
    {
        OverlayOps::DataDuplicateRemove op;
        op.addDataStore(first);
        op.addDataStore(second);
        op.addOutputDataStore(out);
        if (op.process())
            written = out->GetFeatureCount(true);
    }
    release(out);
    if (second != nullptr)
        release(second);
    release(first);
    return written;
}

// Output side of the GEOS peers: a shapefile with the fields and geometry type of an input layer.
// The destructor closes it, so the callers keep it in an inner block and the writing to disk falls
// inside the timed run.
struct OgrOutput {
    GDALDatasetH dataset;
    OGRLayerH layer;
    long count = 0;

    OgrOutput(const std::string& path, const OgrInput& like)
    {
        // Benchmarks repeat, so the result of the previous iteration has to go before the same
        // path is created again.
        removeShapefile(path);
        dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        layer = BenchOgrGeos::createLayerLike(dataset, "out", OGR_L_GetGeomType(like.layer), like.layer);
    }
    ~OgrOutput() { GDALClose(dataset); }
    // With a null geometry the feature keeps the geometry of its source; otherwise the given one
    // replaces it and is owned by the copy, so the caller must not free it.
    void write(OGRFeatureH source, OGRGeometryH geometry)
    {
        OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFrom(copy, source, TRUE);
        if (geometry != nullptr)
            OGR_F_SetGeometryDirectly(copy, geometry);
        const OGRErr written = OGR_L_CreateFeature(layer, copy);
        (void)written;
        OGR_F_Destroy(copy);
        ++count;
    }
};

// Callback for the STRtree query: item is the geometry pointer stored at insertion, data the
// vector to fill.
void collect(void* item, void* data) { static_cast<std::vector<GEOSGeometry*>*>(data)->push_back(static_cast<GEOSGeometry*>(item)); }

long supplementGeos(const Pair& pair)
{
    GEOSContextHandle_t h = GEOS_init_r();
    OgrInput source(h, pair.source);
    OgrInput supplement(h, pair.supplement);
    // The tree stores pointers to the source geometries, both as boxes and as items, so the source
    // must stay alive until the tree is destroyed.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (GEOSGeometry* g : source.geometries)
        GEOSSTRtree_insert_r(h, tree, g, g);
    long written = 0;
    {
        OgrOutput out(folder().path + "/geos_supplement.shp", supplement);
        std::vector<GEOSGeometry*> found;
        for (size_t f = 0; f < supplement.geometries.size(); ++f) {
            const GEOSGeometry* whole = supplement.geometries[f];
            for (int p = 0; p < GEOSGetNumGeometries_r(h, whole); ++p) {
                // The part is borrowed from the whole geometry and must not be destroyed.
                const GEOSGeometry* part = GEOSGetGeometryN_r(h, whole, p);
                // Interpolation along the length works for lines; for a polygon a point guaranteed
                // to lie on its surface is taken instead.
                GEOSGeometry* middle = GEOSGeomTypeId_r(h, part) == GEOS_POLYGON ? GEOSPointOnSurface_r(h, part)
                                                                                 : GEOSInterpolateNormalized_r(h, part, 0.5);
                double x = 0, y = 0;
                GEOSGeomGetX_r(h, middle, &x);
                GEOSGeomGetY_r(h, middle, &y);
                GEOSGeom_destroy_r(h, middle);
                GEOSGeometry* square = GEOSGeom_createRectangle_r(h, x - kWidth, y - kWidth, x + kWidth, y + kWidth);
                found.clear();
                GEOSSTRtree_query_r(h, tree, square, collect, &found);
                // The tree compares bounding boxes alone, so its hits are tested against the
                // square itself.
                std::vector<GEOSGeometry*> meeting;
                for (GEOSGeometry* s : found)
                    if (GEOSIntersects_r(h, square, s) == 1)
                        meeting.push_back(s);
                GEOSGeom_destroy_r(h, square);
                if (meeting.empty()) {
                    out.write(supplement.features[f], BenchOgrGeos::toOgr(h, part));
                    continue;
                }
                // A polygon that meets any source geometry counts as present; partial coverage is
                // worked out for lines only.
                if (GEOSGeomTypeId_r(h, part) != GEOS_LINESTRING)
                    continue;
                double partLength = 0, firstLength = 0;
                GEOSLength_r(h, part, &partLength);
                GEOSLength_r(h, meeting[0], &firstLength);
                // Just the first hit is compared. A full line of 8.94 against its shortened form
                // of 4.47 differs by 4.47 and goes on; an unchanged line differs by 0 and stops
                // here.
                if (!(std::fabs(partLength - firstLength) > kWidth))
                    continue;
                // The collection takes ownership of its members, so it gets clones; the originals
                // still belong to the source and the tree.
                std::vector<GEOSGeometry*> clones;
                for (GEOSGeometry* s : meeting)
                    clones.push_back(GEOSGeom_clone_r(h, s));
                GEOSGeometry* collection =
                    GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, clones.data(), static_cast<unsigned>(clones.size()));
                GEOSGeometry* covered = GEOSUnaryUnion_r(h, collection);
                GEOSGeometry* rest = GEOSDifference_r(h, part, covered);
                if (rest != nullptr && GEOSisEmpty_r(h, rest) == 0)
                    out.write(supplement.features[f], BenchOgrGeos::toOgr(h, rest));
                if (rest != nullptr)
                    GEOSGeom_destroy_r(h, rest);
                GEOSGeom_destroy_r(h, covered);
                GEOSGeom_destroy_r(h, collection);
            }
        }
        written = out.count;
    }
    // The tree goes before the geometries it points to, and the context last, since every release
    // needs it.
    GEOSSTRtree_destroy_r(h, tree);
    source.release(h);
    supplement.release(h);
    GEOS_finish_r(h);
    return written;
}

long duplicatesGeos(const Pair& pair)
{
    // A GEOS STRtree takes no inserts after its first query: the points of
    // every part go in first, and a part repeats when it equals an earlier
    // part exactly (an earlier repeat equals an earlier kept part in turn).
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<OgrInput*> inputs;
    inputs.push_back(new OgrInput(h, pair.source));
    if (!pair.supplement.empty())
        inputs.push_back(new OgrInput(h, pair.supplement));
    // The geometry is borrowed from its input; the point is owned here and freed after the tree.
    struct Part {
        const GEOSGeometry* geometry;
        GEOSGeometry* point;
    };
    std::vector<Part> parts;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (OgrInput* input : inputs)
        for (const GEOSGeometry* whole : input->geometries)
            for (int p = 0; p < GEOSGetNumGeometries_r(h, whole); ++p) {
                const GEOSGeometry* part = GEOSGetGeometryN_r(h, whole, p);
                parts.push_back({part, GEOSPointOnSurface_r(h, part)});
            }
    // Items are indices into parts, raised by one so that none is a null pointer; the query
    // callback takes the one off again.
    for (size_t i = 0; i < parts.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, parts[i].point, reinterpret_cast<void*>(i + 1));
    long written = 0;
    {
        OgrOutput out(folder().path + "/geos_duplicates.shp", *inputs[0]);
        std::vector<size_t> found;
        // Runs through parts in the order they were collected: input, feature, part. The loops
        // below must keep that order, or a geometry would be compared under another part's index.
        size_t at = 0;
        for (OgrInput* input : inputs) {
            for (size_t f = 0; f < input->geometries.size(); ++f) {
                // A feature is written whole as soon as one of its parts is new, so a multipart
                // feature can carry repeated parts along.
                bool anyNew = false;
                for (int p = 0; p < GEOSGetNumGeometries_r(h, input->geometries[f]); ++p, ++at) {
                    found.clear();
                    GEOSSTRtree_query_r(h, tree, parts[at].point,
                        [](void* item, void* data) {
                            static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1);
                        },
                        &found);
                    bool repeated = false;
                    // The query also returns the part itself, which j < at rules out. For repeated
                    // square 9 the hits are 2 and 9, and 2 settles it. With tolerance 0 the
                    // vertices must match in order, so the same ring started at another corner
                    // counts as different.
                    for (size_t j : found)
                        repeated = repeated || (j < at && GEOSEqualsExact_r(h, parts[at].geometry, parts[j].geometry, 0) == 1);
                    anyNew = anyNew || !repeated;
                }
                if (anyNew)
                    out.write(input->features[f], nullptr);
            }
        }
        written = out.count;
    }
    GEOSSTRtree_destroy_r(h, tree);
    for (Part& part : parts)
        GEOSGeom_destroy_r(h, part.point);
    for (OgrInput* input : inputs) {
        input->release(h);
        delete input;
    }
    GEOS_finish_r(h);
    return written;
}

// Compares whole features, not parts, by the bytes of their geometry. The row order by smallest
// rowid keeps the features in input order.
long duplicatesSqlite(const Pair& pair)
{
    const std::string out = folder().path + "/sqlite_duplicates.shp";
    removeShapefile(out);
    const std::string layer = std::filesystem::path(pair.merged).stem().string();
    run("ogr2ogr -f 'ESRI Shapefile' '" + out + "' '" + pair.merged + "' -dialect SQLite -sql \"SELECT * FROM '"
        + layer + "' GROUP BY ST_AsBinary(geometry) ORDER BY MIN(rowid)\"");
    GDALDatasetH dataset = GDALOpenEx(out.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    // The count is read back from the written file; a file that cannot be opened gives -1.
    const long count = dataset != nullptr ? static_cast<long>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(dataset, 0), 1)) : -1;
    if (dataset != nullptr)
        GDALClose(dataset);
    return count;
}

// The layers are made before the timing starts.
template <class Run>
void measure(benchmark::State& state, const Pair& (*layers)(), Run runOnce)
{
    // The first benchmark to use a layer pays for making it, outside the timed loop.
    const Pair& pair = layers();
    long count = 0;
    for (auto _ : state)
        count = runOnce(pair);
    // The count of the last iteration stands for the run, and it lets the results of the competing
    // methods be compared beside their times.
    if (count < 0)
        state.SkipWithError("the run failed");
    state.counters["written"] = static_cast<double>(count);
}

void Supplement_Ours_Roads(benchmark::State& s) { measure(s, roads, supplementOurs); }
void Supplement_Geos_Roads(benchmark::State& s) { measure(s, roads, supplementGeos); }
void Supplement_Ours_Lines200k(benchmark::State& s) { measure(s, lines, supplementOurs); }
void Supplement_Geos_Lines200k(benchmark::State& s) { measure(s, lines, supplementGeos); }
void Duplicates_Ours_Buildings(benchmark::State& s) { measure(s, buildings, duplicatesOurs); }
void Duplicates_Geos_Buildings(benchmark::State& s) { measure(s, buildings, duplicatesGeos); }
void Duplicates_Sqlite_Buildings(benchmark::State& s) { measure(s, buildings, duplicatesSqlite); }
void Duplicates_Ours_Repeats200k(benchmark::State& s) { measure(s, repeats, duplicatesOurs); }
void Duplicates_Geos_Repeats200k(benchmark::State& s) { measure(s, repeats, duplicatesGeos); }
void Duplicates_Sqlite_Repeats200k(benchmark::State& s) { measure(s, repeats, duplicatesSqlite); }

} // namespace

// Each method writes to its own file name, so the runs do not overwrite each other's results. The
// generated layers run once, the real ones three times.
BENCHMARK(Supplement_Ours_Roads)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Supplement_Geos_Roads)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Supplement_Ours_Lines200k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Supplement_Geos_Lines200k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Duplicates_Ours_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Duplicates_Geos_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Duplicates_Sqlite_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Duplicates_Ours_Repeats200k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Duplicates_Geos_Repeats200k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Duplicates_Sqlite_Repeats200k)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
