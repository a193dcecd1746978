// The store overlay and the buffer-overlay services beside GDAL and GEOS, on
// the same generated data in the same run:
//
// - Geometry form, intersect (type 3): 100,000 squares (side 8, 400 x 250
//   grid of spacing 10) clipped by one district (a 48-gon of radius 1000)
//   into a new shapefile; beside GDALVectorTranslate with -clipsrc (the
//   library form of ogr2ogr) and the same polygon.
// - Store form, erase (type 4): the same squares minus 1,000 covers
//   (rectangles of 40 to 120 units at seeded random places, overlapping one
//   another); beside OGR reading both layers, a GEOS STRtree over the covers,
//   the union of the covers met by each square, the difference, and an OGR
//   write of the pieces.
// - Buffer services: the 10 m buffers of 10,000 buildings (squares of side
//   12 every 20 units): a link between the sources of every overlapping pair
//   (connectNeighbourSources) and the groups of linked buffers
//   (groupConnectedGeometries); beside GEOSNearestPoints_r for each
//   overlapping pair and a union-find. The overlapping pairs are found once,
//   outside the timing, for both, so BufferLinksAndGroups_10k against
//   GeosNearestPointsUnionFind_10k is the like-for-like comparison. The GEOS
//   STRtree search of the pairs is timed on its own, for scale only: adding
//   it to the GEOS side alone would count work that ours is not timed for.
//   Our side's counters carry a digest of the links and groups, so that a
//   change of the services' results shows.
//
// The data are written once per process in a private folder, removed at
// exit.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../../overlay/src/buffer/BufferOverlayServices.h"

#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/neighbour/LinearRingDistance.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using OverlayOps::BufferOverlayServices;

// 400 x 250 cells of 10 units give the 100,000 squares and an extent of 4000 x 2500. The district
// and the covers are placed by that extent, so the literals in districtWkt() have to follow if
// these counts change.
constexpr int kColumns = 400;
constexpr int kRows = 250;
constexpr int kCovers = 1000;
// Buildings per row and per column, not a length: 100 x 100 makes the 10,000.
constexpr int kBuildingSide = 100;
// Neighbouring buildings stand 8 apart (20 - 12), or about 11.3 across a corner, and two buffers
// reach 20, so a building's buffer overlaps those of the up to eight around it. The next ones out
// are 28 away and stay clear.
constexpr double kBufferDistance = 10.0;

// Made on the first call, so the inputs and the outputs of every benchmark share one folder for
// the whole process.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("overlay-bench");
    return instance;
}

// A shapefile is a set of files with one stem. The last four characters are cut off as the
// extension, so the path has to end in ".shp". Removing a file that does not exist is no error,
// which lets the first round run before there is any output.
void removeShapefile(const std::string& shp)
{
    const std::string stem = shp.substr(0, shp.size() - 4);
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".rsi", ".qix"})
        std::filesystem::remove(stem + extension);
}

// The ring runs counter-clockwise from (x0, y0) and repeats that corner at the end, as WKT
// requires for a closed ring. std::to_string keeps six decimals, so the random covers are rounded
// to 1e-6 before either side reads them.
std::string rectangle(double x0, double y0, double x1, double y1)
{
    auto n = [](double v) { return std::to_string(v); };
    return "POLYGON((" + n(x0) + " " + n(y0) + "," + n(x1) + " " + n(y0) + "," + n(x1) + " " + n(y1) + "," + n(x0)
        + " " + n(y1) + "," + n(x0) + " " + n(y0) + "))";
}

// A polygon shapefile with a CODE field, written through OGR.
void writeShapefile(const std::string& path, const std::vector<std::string>& wkts)
{
    // Has to come before the driver lookup. The GDAL benchmarks do not register drivers
    // themselves; they rely on having called squares() first.
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "layer", nullptr, wkbPolygon, nullptr);
    BenchOgrGeos::addField(layer, "CODE", OFTInteger);
    for (std::size_t i = 0; i < wkts.size(); ++i) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        // CODE is the position in the list. For the squares that is r * 400 + c, so row 2, column
        // 5 gets 805.
        OGR_F_SetFieldInteger(feature, 0, static_cast<int>(i));
        OGRGeometryH geometry = nullptr;
        // OGR moves the pointer it is given past the text it has parsed, so it gets a local copy
        // of the pointer; the string itself is not written to.
        char* text = const_cast<char*>(wkts[i].c_str());
        OGR_G_CreateFromWkt(&text, nullptr, &geometry);
        // The feature takes ownership of the geometry here, so destroying the feature below frees
        // both.
        OGR_F_SetGeometryDirectly(feature, geometry);
        const OGRErr written = OGR_L_CreateFeature(layer, feature);
        OGR_F_Destroy(feature);
        if (written != OGRERR_NONE)
            break;
    }
    // Closing flushes the layer to disk; the path is handed to readers only after this.
    GDALClose(dataset);
}

// Written on the first call and only looked up afterwards. The 8-unit squares in 10-unit cells
// leave gaps of 2, so no two of them touch, and square (r, c) has its lower left corner at (10c,
// 10r).
const std::string& squares()
{
    static const std::string path = [] {
        std::vector<std::string> wkts;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                wkts.push_back(rectangle(c * 10.0, r * 10.0, c * 10.0 + 8, r * 10.0 + 8));
        const std::string target = folder().path + "/squares.shp";
        writeShapefile(target, wkts);
        return target;
    }();
    return path;
}

const std::string& covers()
{
    static const std::string path = [] {
        // The fixed seed gives the same covers in each run of a build, so timings and feature
        // counts can be compared between runs.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(0, kColumns * 10.0);
        std::uniform_real_distribution<double> y(0, kRows * 10.0);
        std::uniform_real_distribution<double> side(40, 120);
        std::vector<std::string> wkts;
        for (int i = 0; i < kCovers; ++i) {
            // Only the lower left corner is drawn from the grid's extent, so a cover may reach up
            // to 120 units past its right or upper edge.
            const double x0 = x(random);
            const double y0 = y(random);
            wkts.push_back(rectangle(x0, y0, x0 + side(random), y0 + side(random)));
        }
        const std::string target = folder().path + "/covers.shp";
        writeShapefile(target, wkts);
        return target;
    }();
    return path;
}

const std::string& districtWkt()
{
    static const std::string wkt = [] {
        std::string text = "POLYGON((";
        // 49 points for 48 corners: i % 48 brings the last angle back to exactly 0, so the closing
        // point has the same text as the first, 3000 1250. Corners are 7.5 degrees apart; i = 12,
        // for instance, gives 2000 2250. The ring lies wholly inside the grid.
        for (int i = 0; i <= 48; ++i) {
            const double a = 2 * M_PI * (i % 48) / 48;
            text += (i > 0 ? "," : "") + std::to_string(2000 + 1000 * std::cos(a)) + " "
                + std::to_string(1250 + 1000 * std::sin(a));
        }
        return text + "))";
    }();
    return wkt;
}

StoreCore::DataStore* openShapefile(const std::string& path)
{
    // The cast yields null both when nothing was loaded and when the result is not a DataStore, so
    // one null test covers both. The caller releases the store.
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

// One overlay call into a new shapefile beside the source.
void runOurs(benchmark::State& state, StoreCore::DataStore* overlay, const Geometries::Geometry* district,
             OverlayOps::OverlayType type, const std::string& output)
{
    // Opening, creating and releasing the stores all happen inside the caller's timed loop, as the
    // GDAL and GEOS counterparts also open and close their datasets in theirs.
    StoreCore::DataStore* source = openShapefile(squares());
    removeShapefile(output);
    StoreCore::DataStore* result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        source, output.c_str(), "result", StoreCore::DatastoreType_SHP, true, false, nullptr);
    if (source == nullptr || result == nullptr) {
        state.SkipWithError("stores do not open");
        return;
    }
    // The overlay store decides the form: when it is given, the district is ignored. Callers pass
    // one of the two and null for the other.
    const bool ok = overlay != nullptr
        ? OverlayOps::DataStoreExtract::overlayDataStore(source, overlay, type, result, nullptr)
        : OverlayOps::DataStoreExtract::overlayDataStore(source, district, type, result, nullptr);
    if (!ok)
        state.SkipWithError("overlay failed");
    // Read while the result store is still open; it is released just below.
    state.counters["features"] = result->GetFeatureCount(true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
}

void OverlayGeometryIntersect_100k(benchmark::State& state)
{
    // Called for its side effect: the input is written here, before the loop, and not within the
    // first timed round.
    squares();
    // Parsed once and only lent to runOurs, so it has to outlive the loop and is destroyed after
    // it.
    Geometries::Geometry* district = GeosBridge::GeometryAlgo::geometryFromWKT(districtWkt().c_str());
    for (auto _ : state)
        runOurs(state, nullptr, district, OverlayOps::OverlayType_Intersect, folder().path + "/ours-clip.shp");
    Geometries::GeometryFactory::destoryGeometry(district);
}

void GdalClip_100k(benchmark::State& state)
{
    squares();
    const std::string output = folder().path + "/gdal-clip.shp";
    for (auto _ : state) {
        removeShapefile(output);
        GDALDatasetH input = GDALOpenEx(squares().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        // The list has to end in a null pointer. The district's text belongs to a static string,
        // so the pointer stays valid while the options are parsed.
        const char* arguments[] = {"-clipsrc", districtWkt().c_str(), "-f", "ESRI Shapefile", nullptr};
        GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
        GDALDatasetH result = GDALVectorTranslate(output.c_str(), nullptr, 1, &input, options, nullptr);
        if (result == nullptr)
            state.SkipWithError("ogr2ogr failed");
        else
            state.counters["features"] = static_cast<double>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(result, 0), 1));
        GDALVectorTranslateOptionsFree(options);
        // Closing the result writes out what is still buffered, so it belongs to the timed work.
        GDALClose(result);
        GDALClose(input);
    }
}

void OverlayStoreErase_100k_1k(benchmark::State& state)
{
    squares();
    covers();
    for (auto _ : state) {
        // The covers are opened anew in each round, so reading them counts, as it does on the GEOS
        // side. runOurs does not release this store; that is done here after the call.
        StoreCore::DataStore* overlay = openShapefile(covers());
        runOurs(state, overlay, nullptr, OverlayOps::OverlayType_Erase, folder().path + "/ours-erase.shp");
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(overlay, true);
    }
}

void GeosStoreErase_100k_1k(benchmark::State& state)
{
    squares();
    covers();
    const std::string output = folder().path + "/geos-erase.shp";
    // One context serves all rounds. Every geometry and tree made with it is destroyed before
    // GEOS_finish_r at the end.
    GEOSContextHandle_t context = GEOS_init_r();
    for (auto _ : state) {
        removeShapefile(output);
        std::vector<GEOSGeometry*> coverGeometries = BenchOgrGeos::readGeometries(context, covers());
        GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
        // The cover is passed twice: first for its envelope, then as the item the query hands
        // back. The tree stores only the pointer, so the covers have to live as long as it does.
        for (GEOSGeometry* cover : coverGeometries)
            GEOSSTRtree_insert_r(context, tree, cover, cover);
        GDALDatasetH input = GDALOpenEx(squares().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(input, 0);
        GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), output.c_str(), 0, 0, 0, GDT_Unknown,
                                      nullptr);
        OGRLayerH outLayer = GDALDatasetCreateLayer(out, "erase", nullptr, wkbPolygon, nullptr);
        BenchOgrGeos::addField(outLayer, "CODE", OFTInteger);
        std::vector<unsigned char> wkb;
        // Kept outside the feature loop and cleared for each square, so its memory is reused.
        std::vector<GEOSGeometry*> met;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            GEOSGeometry* square = BenchOgrGeos::fromOgr(context, OGR_F_GetGeometryRef(feature), wkb);
            // GEOS takes a plain function pointer as callback, so the lambda cannot capture
            // anything; what it needs travels through the void pointer in this struct.
            struct Query {
                GEOSContextHandle_t context;
                GEOSGeometry* square;
                std::vector<GEOSGeometry*>* met;
            } query{context, square, &met};
            met.clear();
            GEOSSTRtree_query_r(
                context, tree, square,
                [](void* item, void* data) {
                    auto* q = static_cast<Query*>(data);
                    // The tree compares envelopes only, so the exact test decides. GEOS predicates
                    // return 2 on an exception, hence the comparison with 1 instead of a plain
                    // truth test.
                    if (GEOSIntersects_r(q->context, static_cast<GEOSGeometry*>(item), q->square) == 1)
                        q->met->push_back(static_cast<GEOSGeometry*>(item));
                },
                &query);
            if (!met.empty()) {
                // A collection takes ownership of its members. With the covers themselves in it,
                // destroying the collection would free geometries that the tree and later squares
                // still use.
                std::vector<GEOSGeometry*> clones;
                for (GEOSGeometry* cover : met)
                    clones.push_back(GEOSGeom_clone_r(context, cover));
                GEOSGeometry* collection = GEOSGeom_createCollection_r(context, GEOS_GEOMETRYCOLLECTION, clones.data(),
                                                                       static_cast<unsigned>(clones.size()));
                // Covers overlap one another; merging them first means that one difference is
                // enough for each square.
                GEOSGeometry* cover = GEOSUnaryUnion_r(context, collection);
                GEOSGeometry* piece = GEOSDifference_r(context, square, cover);
                // A square wholly under its covers leaves an empty piece, and no feature is
                // written for it.
                if (piece != nullptr && GEOSisEmpty_r(context, piece) == 0) {
                    OGRGeometryH written = BenchOgrGeos::toOgr(context, piece);
                    OGRFeatureH outFeature = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
                    // The piece keeps the CODE of the square it came from.
                    OGR_F_SetFieldInteger(outFeature, 0, OGR_F_GetFieldAsInteger(feature, 0));
                    OGR_F_SetGeometryDirectly(outFeature, written);
                    if (OGR_L_CreateFeature(outLayer, outFeature) != OGRERR_NONE)
                        state.SkipWithError("OGR write failed");
                    OGR_F_Destroy(outFeature);
                }
                if (piece != nullptr)
                    GEOSGeom_destroy_r(context, piece);
                GEOSGeom_destroy_r(context, cover);
                GEOSGeom_destroy_r(context, collection);
            }
            GEOSGeom_destroy_r(context, square);
            OGR_F_Destroy(feature);
        }
        state.counters["features"] = static_cast<double>(OGR_L_GetFeatureCount(outLayer, 1));
        GDALClose(out);
        GDALClose(input);
        // The tree goes before the covers, since it holds pointers to them.
        GEOSSTRtree_destroy_r(context, tree);
        for (GEOSGeometry* cover : coverGeometries)
            GEOSGeom_destroy_r(context, cover);
    }
    GEOS_finish_r(context);
}

// ---- Buffer services -------------------------------------------------------

struct Buildings {
    // Declared first so that it is initialised before anything in the constructor uses it.
    // Sources, buffers, neighbours and ours share one index, r * 100 + c.
    GEOSContextHandle_t context = GEOS_init_r();
    std::vector<GEOSGeometry*> sources;
    std::vector<GEOSGeometry*> buffers;
    std::vector<std::pair<std::size_t, std::size_t>> pairs; // overlapping buffers, i < j
    std::vector<std::vector<std::size_t>> neighbours;
    std::vector<Geometries::Geometry*> ours;

    Buildings()
    {
        for (int r = 0; r < kBuildingSide; ++r)
            for (int c = 0; c < kBuildingSide; ++c) {
                const std::string wkt = rectangle(c * 20.0, r * 20.0, c * 20.0 + 12, r * 20.0 + 12);
                GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
                sources.push_back(GEOSWKTReader_read_r(context, reader, wkt.c_str()));
                GEOSWKTReader_destroy_r(context, reader);
                // Eight segments per quarter circle round the corners. The buffers serve only to
                // find the pairs; links are measured between the sources.
                buffers.push_back(GEOSBuffer_r(context, sources.back(), kBufferDistance, 8));
                ours.push_back(GeosBridge::GeometryAlgo::geometryFromWKT(wkt.c_str()));
            }
        pairs = overlappingPairs(context, buffers);
        neighbours.resize(buffers.size());
        // Each pair is entered on both sides: building 0 gets 1, 100 and 101 as neighbours, and
        // each of these gets 0. Our service is called per building with its full list, while the
        // GEOS side walks the pairs once.
        for (const auto& pair : pairs) {
            neighbours[pair.first].push_back(pair.second);
            neighbours[pair.second].push_back(pair.first);
        }
    }
    // Each geometry is freed by the library that made it, and the context goes last because the
    // GEOS calls need it.
    ~Buildings()
    {
        for (GEOSGeometry* g : sources)
            GEOSGeom_destroy_r(context, g);
        for (GEOSGeometry* g : buffers)
            GEOSGeom_destroy_r(context, g);
        for (Geometries::Geometry* g : ours)
            Geometries::GeometryFactory::destoryGeometry(g);
        GEOS_finish_r(context);
    }

    // Static and free of members, so that the constructor can use it for the data and
    // GeosStrtreeOverlappingPairs_10k can time the same search again.
    static std::vector<std::pair<std::size_t, std::size_t>> overlappingPairs(GEOSContextHandle_t context,
                                                                             const std::vector<GEOSGeometry*>& buffers)
    {
        GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
        // The tree stores addresses of these elements, so the vector has its full size from the
        // start and must not grow afterwards.
        std::vector<std::size_t> keys(buffers.size());
        std::iota(keys.begin(), keys.end(), 0);
        for (std::size_t i = 0; i < buffers.size(); ++i)
            GEOSSTRtree_insert_r(context, tree, buffers[i], &keys[i]);
        struct Query {
            GEOSContextHandle_t context;
            const std::vector<GEOSGeometry*>* buffers;
            std::size_t self;
            std::vector<std::pair<std::size_t, std::size_t>>* pairs;
        };
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (std::size_t i = 0; i < buffers.size(); ++i) {
            Query query{context, &buffers, i, &pairs};
            GEOSSTRtree_query_r(
                context, tree, buffers[i],
                [](void* item, void* data) {
                    auto* q = static_cast<Query*>(data);
                    const std::size_t j = *static_cast<std::size_t*>(item);
                    // A query also finds the buffer itself and meets each pair from both ends.
                    // Keeping only j > self leaves every pair once, and testing it first spares
                    // the costlier exact test.
                    if (j > q->self
                        && GEOSIntersects_r(q->context, (*q->buffers)[q->self], (*q->buffers)[j]) == 1)
                        q->pairs->emplace_back(q->self, j);
                },
                &query);
        }
        GEOSSTRtree_destroy_r(context, tree);
        return pairs;
    }
};

// Built on the first call. The benchmarks call it ahead of their loops, so building it is never
// timed, and they only read the data.
Buildings& buildings()
{
    static Buildings instance;
    return instance;
}

// A digest of the links (their pairs and vertices, in map order) and the
// groups, so that a change of the services shows in the counters.
std::uint64_t digest(const BufferOverlayServices::LinkMap& links, const BufferOverlayServices::Groups& groups)
{
    std::uint64_t h = 1469598103934665603u;
    // Each step depends on all values before it, so order matters as well as content. Overflow of
    // the unsigned product wraps, which is well defined.
    const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211u; };
    for (const auto& link : links) {
        mix(link.first.first);
        mix(link.first.second);
        for (const Geometries::Point& p : link.second->getPoints()) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            const double px = p.getX();
            const double py = p.getY();
            // The bits of the coordinate are mixed, not a rounded value, so even a change in the
            // last place of a double enters the digest.
            std::memcpy(&x, &px, sizeof x);
            std::memcpy(&y, &py, sizeof y);
            mix(x);
            mix(y);
        }
    }
    for (const auto& group : groups) {
        // The size marks where a group ends: {1,2},{3} mixes 2,1,2,1,3 while {1},{2,3} mixes
        // 1,1,2,2,3. Without it both would mix 1,2,3.
        mix(group.size());
        for (std::size_t key : group)
            mix(key);
    }
    return h;
}

void BufferLinksAndGroups_10k(benchmark::State& state)
{
    Buildings& data = buildings();
    // Holds borrowed pointers under the same indices as the neighbour lists; filled once, outside
    // the timing.
    BufferOverlayServices::SourceMap sources;
    for (std::size_t i = 0; i < data.ours.size(); ++i)
        sources[i] = data.ours[i];
    for (auto _ : state) {
        // The distance objects and the links are made anew in each round, so no round starts from
        // an earlier one's state.
        CartoKernel::LineStringDistance lines;
        CartoKernel::LinearRingDistance rings;
        // Two buffers can meet only where their sources are at most 2 x 10 = 20 apart.
        rings.setBufferDis(2 * kBufferDistance);
        BufferOverlayServices::LinkMap links;
        for (std::size_t i = 0; i < data.ours.size(); ++i)
            BufferOverlayServices::connectNeighbourSources(i, data.neighbours[i], sources, lines, rings, links, 1.0,
                                                           1e-12);
        // The adjacency from the links, which come in key order: each
        // buffer's set (itself and its linked buffers) is built from an
        // ascending list and every entry is made at the end.
        BufferOverlayServices::AdjacencyMap adjacency;
        // This iterator is never reset: keys and i both ascend, so the inner loop takes the links
        // that start at i and stops at the first one of a later building. All the sets are thus
        // built in a single pass over the map.
        auto link = links.begin();
        std::vector<std::size_t> members;
        for (std::size_t i = 0; i < data.ours.size(); ++i) {
            members.assign(1, i);
            for (; link != links.end() && link->first.first == i; ++link)
                members.push_back(link->first.second);
            // i stands at the front and may be larger than its neighbours: 101 comes before 0, 1
            // and 2. Sorting restores the ascending order from which a set is built in linear
            // time.
            std::sort(members.begin(), members.end());
            // Keys arrive in ascending order, so the end is the right hint. A building without
            // links still gets an entry, holding just itself.
            adjacency.emplace_hint(adjacency.end(), i, std::set<std::size_t>(members.begin(), members.end()));
        }
        BufferOverlayServices::Groups groups;
        BufferOverlayServices::groupConnectedGeometries(adjacency, groups);
        // A pair is linked from both of its buildings, so half the entries is the number
        // comparable with the GEOS side's count.
        state.counters["links"] = static_cast<double>(links.size() / 2);
        state.counters["groups"] = static_cast<double>(groups.size());
        state.PauseTiming();
        // Counters are doubles, which cannot hold every 64-bit integer exactly; the remainder is
        // small enough to be kept exactly.
        state.counters["digest"] = static_cast<double>(digest(links, groups) % 1000000007u);
        state.ResumeTiming();
        // Freeing the links is timed, as destroying the lines is on the GEOS side.
        BufferOverlayServices::releaseLinks(links);
    }
}

// Finds the representative of i's group and shortens the path on the way by pointing each visited
// entry at its grandparent. With 3 -> 2 -> 1 -> 0, a search from 3 sets parent[3] to 1, moves
// there and then reaches 0.
std::size_t findRoot(std::vector<std::size_t>& parent, std::size_t i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

void GeosNearestPointsUnionFind_10k(benchmark::State& state)
{
    Buildings& data = buildings();
    GEOSContextHandle_t context = data.context;
    for (auto _ : state) {
        std::vector<std::size_t> parent(data.sources.size());
        std::iota(parent.begin(), parent.end(), 0);
        std::vector<GEOSGeometry*> lines;
        for (const auto& pair : data.pairs) {
            GEOSCoordSequence* nearest = GEOSNearestPoints_r(context, data.sources[pair.first],
                                                             data.sources[pair.second]);
            if (nearest == nullptr)
                continue;
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            GEOSCoordSeq_getXY_r(context, nearest, 0, &x0, &y0);
            GEOSCoordSeq_getXY_r(context, nearest, 1, &x1, &y1);
            // Sources that touch or overlap have no gap to draw a line across. On the other path
            // the new line string takes over the sequence, so only the else branch has to destroy
            // it.
            if (std::hypot(x1 - x0, y1 - y0) > 0) {
                lines.push_back(GEOSGeom_createLineString_r(context, nearest));
                const std::size_t a = findRoot(parent, pair.first);
                const std::size_t b = findRoot(parent, pair.second);
                // The larger root is hung under the smaller, so parents never have a higher index
                // than their children, no cycle can form, and a group's root is its smallest
                // member.
                if (a != b)
                    parent[std::max(a, b)] = std::min(a, b);
            } else {
                GEOSCoordSeq_destroy_r(context, nearest);
            }
        }
        std::size_t groups = 0;
        // Each group has exactly one entry that is its own root, so counting those counts the
        // groups.
        for (std::size_t i = 0; i < parent.size(); ++i)
            groups += findRoot(parent, i) == i ? 1 : 0;
        state.counters["links"] = static_cast<double>(lines.size());
        state.counters["groups"] = static_cast<double>(groups);
        for (GEOSGeometry* line : lines)
            GEOSGeom_destroy_r(context, line);
    }
}

void GeosStrtreeOverlappingPairs_10k(benchmark::State& state)
{
    Buildings& data = buildings();
    // The tree is built again in each round, so the time covers both building and searching it.
    for (auto _ : state)
        state.counters["pairs"] = static_cast<double>(Buildings::overlappingPairs(data.context, data.buffers).size());
}

} // namespace

// The iteration counts are fixed, so the library does not choose them by running time, and both
// sides of a comparison run equally many rounds.
BENCHMARK(OverlayGeometryIntersect_100k)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(GdalClip_100k)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(OverlayStoreErase_100k_1k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GeosStoreErase_100k_1k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BufferLinksAndGroups_10k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(GeosNearestPointsUnionFind_10k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(GeosStrtreeOverlappingPairs_10k)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
