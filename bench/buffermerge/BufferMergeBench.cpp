// The iterative merge and the spatial readjustment beside GEOS paths doing
// the same jobs, in the same run, in rounds that alternate which goes first
// (medians reported):
//
// - BM_MergeParcels, BM_MergeMosaic50k: DataIterateBufferMerge with an area
//   threshold (100 m2 over the 644 Czech parcels; 2,000 m2 over a generated
//   mosaic of about 50k polygons, Mosaic.h) from shapefile to shapefile.
//   The peer reads with OGR, keeps the pieces in a set ordered by area and
//   their edge neighbours (relate "****1****" or meeting interiors) in a
//   map, unites the smallest piece at or under the threshold with its
//   smallest neighbour until none is left, and writes with OGR.
// - BM_ReadjustLandUse, BM_Readjust100k: DataSpatialReadjust of
//   Liechtenstein's land use under its buildings, and of 100k generated
//   rectangles in two stores of 50k. The peer reads with OGR, takes the
//   pieces in rank order (store, then area descending) and cuts each by the
//   union of its outranking neighbours (STRtree, prepared intersects,
//   GEOSUnaryUnion_r, GEOSDifference_r), and writes with OGR.
//
// --rounds=N sets the rounds (default 3).

#include "../common/Mosaic.h"
#include "../common/OgrGeos.h"
#include "../common/RoundTiming.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/buffer/DataIterateBufferMerge.h>
#include <OverlayOps/buffer/DataSpatialReadjust.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;

// Read by compare when a benchmark runs and passed to runBenchmarks in main. It lives at namespace
// scope because the registered benchmark functions take nothing but a State.
int g_rounds = 3;

// Built on first use and shared by the whole run, so that inputs copied or generated for one
// benchmark are still there for the next caller asking for the same name.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("buffermerge-bench");
    return instance;
}

std::string inFolder(const std::string& name) { return folder().path + "/" + name; }

// Cuts the last four characters off the path to get the stem, so the path must end in ".shp":
// "a/x.shp" gives "a/x", and then "a/x.dbf" and the other sidecars are removed with it.
void removeShapefile(const std::string& path)
{
    const std::string stem = path.substr(0, path.size() - 4);
    // std::filesystem::remove returns false for a file that is not there instead of throwing, so a
    // shapefile with only some of these sidecars, or none at all, is fine.
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix", ".rsi"})
        std::filesystem::remove(stem + extension);
}

// Converts the source once and then goes by the presence of the target, so a later call with the
// same name gets the first copy even if it gives another source. Needs ogr2ogr on the PATH. The
// copy is written in UTF-8 because openShapefile reads with Encoding_UTF8.
std::string copied(const std::string& source, const std::string& name)
{
    const std::string target = inFolder(name + ".shp");
    if (!std::filesystem::exists(target))
        std::system(("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 '" + target + "' '" + source + "' >/dev/null 2>&1")
                        .c_str());
    return target;
}

std::string parcels()
{
    return copied(std::string(VEL_SHARED_DATA_DIR) + "/cadastre-cz/parcely.shp", "parcels");
}

std::string mosaic()
{
    // Kept without extension since the writer is given the bare path; ".shp" is added for the
    // existence check and for the caller.
    const std::string path = inFolder("mosaic");
    GDALAllRegister();
    if (!std::filesystem::exists(path + ".shp"))
        BenchMosaic::writeCachedShapefile(50000, path);
    return path + ".shp";
}

// Writes the corners counterclockwise from the lower left and repeats the first one, since a WKT
// ring must be closed. With (0, 0, 2, 1) the ring runs 0 0, 2 0, 2 1, 0 1, 0 0, each number with
// six decimals.
std::string rectangle(double x0, double y0, double x1, double y1)
{
    // Coordinates here stay below 2,315, thus at most 11 characters each; ten of them with the
    // separators and the keyword take about 130 characters.
    char text[256];
    std::snprintf(text, sizeof text, "POLYGON((%.6f %.6f,%.6f %.6f,%.6f %.6f,%.6f %.6f,%.6f %.6f))", x0, y0, x1, y0, x1,
                  y1, x0, y1, x0, y0);
    return text;
}

// 50k rectangles of 6 to 14 units at seeded places over a square of side
// 2,300; the second store is drawn with another seed.
std::string rectangles(unsigned seed, const std::string& name)
{
    const std::string path = inFolder(name + ".shp");
    if (std::filesystem::exists(path))
        return path;
    GDALAllRegister();
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name.c_str(), nullptr, wkbPolygon, nullptr);
    BenchOgrGeos::addField(layer, "CODE", OFTInteger);
    // A fixed seed makes the same sequence of draws on each run, so timings of separate runs are
    // taken over the same rectangles.
    std::mt19937 random(seed);
    // This places the lower left corner, so a rectangle may reach past the square by up to its own
    // side, to about 2,314.
    std::uniform_real_distribution<double> place(0, 2300);
    std::uniform_real_distribution<double> side(6, 14);
    for (int i = 0; i < 50000; ++i) {
        const double x = place(random);
        const double y = place(random);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, i);
        const std::string text = rectangle(x, y, x + side(random), y + side(random));
        // OGR_G_CreateFromWkt moves the pointer it is given forward as it parses, so it gets a
        // separate cursor; the text itself is left as it was.
        char* cursor = const_cast<char*>(text.c_str());
        OGRGeometryH geometry = nullptr;
        OGR_G_CreateFromWkt(&cursor, nullptr, &geometry);
        // The feature takes ownership of the geometry here, so OGR_F_Destroy below frees both and
        // the geometry must not be destroyed on its own.
        OGR_F_SetGeometryDirectly(feature, geometry);
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::fprintf(stderr, "a feature was not written\n");
        OGR_F_Destroy(feature);
    }
    // Closing flushes the layer to disk, which has to happen before either side opens the path.
    GDALClose(dataset);
    return path;
}

// Returns null when nothing was loaded or when what was loaded is not a DataStore; callers must
// check before use.
StoreCore::DataStore* openShapefile(const std::string& path)
{
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

// Deletes the result of the round before, so that each round creates its output from nothing
// instead of meeting an existing file.
StoreCore::DataStore* resultLike(StoreCore::DataStore* source, const std::string& path, const char* name)
{
    removeShapefile(path);
    return OverlayOps::DataStoreSetup::createConnectionAndDataStore(source, path.c_str(), name,
                                                                    StoreCore::DatastoreType_SHP, true, false, nullptr);
}

// Accepts null, which lets callers release every store at the end without tracking how far the
// opening got.
void release(StoreCore::DataStore*& store)
{
    if (store != nullptr)
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
}

// ---- Ours -------------------------------------------------------------------

bool oursMerge(const std::string& source, double areaEpsilon, size_t& written)
{
    // Opening, creating and releasing the stores all happen inside this function and so count
    // towards the measured time, as reading and writing do for the peer.
    StoreCore::DataStore* input = openShapefile(source);
    StoreCore::DataStore* output = input != nullptr ? resultLike(input, inFolder("ours-merged.shp"), "ours-merged") : nullptr;
    bool done = false;
    if (input != nullptr && output != nullptr) {
        OverlayOps::DataIterateBufferMerge op;
        op.addDataStore(input);
        op.addOutputDataStore(output);
        op.setAreaEpsilon(areaEpsilon);
        done = op.process();
        // Read while op is still in scope. If a store failed to open, written keeps the value the
        // caller passed in.
        written = op.pieces().size();
    }
    // The operation has already gone out of scope with its block, so it no longer exists when its
    // stores are released. The output goes first, as it was created from the input.
    release(output);
    release(input);
    return done;
}

bool oursReadjust(const std::vector<std::string>& sources, size_t& written)
{
    std::vector<StoreCore::DataStore*> inputs;
    std::vector<StoreCore::DataStore*> outputs;
    bool opened = true;
    // Carries on after a failed open and pushes a null instead, so both vectors end up with one
    // entry per source and the release loop can index them without a check.
    for (size_t i = 0; i < sources.size(); ++i) {
        inputs.push_back(openShapefile(sources[i]));
        const std::string name = "ours-readjusted" + std::to_string(i);
        outputs.push_back(inputs.back() != nullptr ? resultLike(inputs.back(), inFolder(name + ".shp"), name.c_str())
                                                   : nullptr);
        opened = opened && inputs.back() != nullptr && outputs.back() != nullptr;
    }
    bool done = false;
    if (opened) {
        OverlayOps::DataSpatialReadjust op;
        // Inputs and outputs are added in step, output i belonging to input i. The order of
        // sources matters, because earlier stores outrank later ones.
        for (size_t i = 0; i < sources.size(); ++i) {
            op.addDataStore(inputs[i]);
            op.addOutputDataStore(outputs[i]);
        }
        done = op.process();
        written = op.written().size();
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        release(outputs[i]);
        release(inputs[i]);
    }
    return done;
}

// ---- The GEOS peers ---------------------------------------------------------

struct PeerLayer {
    GDALDatasetH dataset = nullptr;
    OGRLayerH layer = nullptr;
    // Owned, and freed by peerClose. Entry i goes with geometries[i]: the peers use a geometry's
    // index to find the feature whose attributes are written.
    std::vector<OGRFeatureH> features;
    std::vector<GEOSGeometry*> geometries;
};

// The dataset stays open after reading because the layer handle belongs to it, and peerWrite still
// takes the field layout and spatial reference from that layer.
PeerLayer peerRead(GEOSContextHandle_t h, const std::string& path)
{
    GDALAllRegister();
    PeerLayer read;
    read.dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    read.layer = GDALDatasetGetLayer(read.dataset, 0);
    BenchOgrGeos::readFeatures(h, read.layer, read.features, read.geometries);
    return read;
}

// Features go before the dataset, whose layer holds their definition. The geometries need the
// context they were read with, so this must run before GEOS_finish_r.
void peerClose(GEOSContextHandle_t h, PeerLayer& read)
{
    for (OGRFeatureH feature : read.features)
        OGR_F_Destroy(feature);
    for (GEOSGeometry* g : read.geometries)
        GEOSGeom_destroy_r(h, g);
    GDALClose(read.dataset);
}

// Writes (source feature, geometry) pairs as copies of the features.
void peerWrite(GEOSContextHandle_t h, const PeerLayer& source, const std::string& path,
               const std::vector<std::pair<size_t, const GEOSGeometry*> >& pieces)
{
    removeShapefile(path);
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = BenchOgrGeos::createLayerLike(dataset, "peer", wkbPolygon, source.layer,
                                                    OGR_L_GetSpatialRef(source.layer));
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (const auto& piece : pieces) {
        OGRFeatureH feature = OGR_F_Create(definition);
        // OGR_F_SetFrom copies the source geometry along with the attributes, so the piece's own
        // geometry has to be set after it; the other way round the original shape would overwrite
        // the merged or cut one.
        OGR_F_SetFrom(feature, source.features[piece.first], TRUE);
        OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, piece.second));
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::fprintf(stderr, "a feature was not written\n");
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
}

// Looks at two places of the DE-9IM matrix: the fifth (boundary with boundary) being a line, or
// the first (interior with interior) being non-empty. Two unit squares sharing a side give
// FF2F11212 and match; sharing just a corner gives FF2F01212, with a point in fifth place, and
// they do not.
bool peerEdgeNeighbours(GEOSContextHandle_t h, const GEOSGeometry* a, const GEOSGeometry* b)
{
    char* matrix = GEOSRelate_r(h, a, b);
    // A relate that failed inside GEOS counts as not being neighbours, so the pair will not be
    // merged directly.
    if (matrix == nullptr)
        return false;
    const bool related = GEOSRelatePatternMatch_r(h, matrix, "****1****") == 1
        || GEOSRelatePatternMatch_r(h, matrix, "T********") == 1;
    GEOSFree_r(h, matrix);
    return related;
}

// Pieces are known by their index in a vector that only grows: a union is appended, and the two
// pieces it came from stay behind with a null geometry. With threshold 100 and areas 40, 70 and
// 500 in a row, 40 joins 70 to make 110; the smallest is now above 100, so the loop ends and two
// pieces are written.
size_t peerMerge(const std::string& source, double areaEpsilon)
{
    GEOSContextHandle_t h = GEOS_init_r();
    PeerLayer read = peerRead(h, source);
    struct Piece {
        GEOSGeometry* geometry;
        // Index of the feature whose attributes the piece will carry into the output.
        size_t source;
        double area;
        // Kept symmetric: if n is listed here, this piece is listed at n. The merge loop relies on
        // it to replace old ids by new ones.
        std::set<size_t> neighbours;
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i < read.geometries.size(); ++i) {
        double area = 0.0;
        GEOSArea_r(h, read.geometries[i], &area);
        // Cloned because pieces are freed one by one as they merge, while the geometries that were
        // read are freed by peerClose.
        pieces.push_back({GEOSGeom_clone_r(h, read.geometries[i]), i, area, {}});
    }
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    // The tree stores the index itself cast to a pointer, so there is nothing behind the item to
    // free, and the query callback casts it back.
    for (size_t i = 0; i < pieces.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, pieces[i].geometry, reinterpret_cast<void*>(i));
    std::vector<size_t> found;
    for (size_t i = 0; i < pieces.size(); ++i) {
        found.clear();
        GEOSSTRtree_query_r(h, tree, pieces[i].geometry,
            [](void* item, void* data) { static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item)); },
            &found);
        for (size_t j : found) {
            // The query goes by envelopes and also returns the piece itself. Taking only j > i
            // drops that hit and runs the costly relate once per pair, after which both sides are
            // recorded.
            if (j > i && peerEdgeNeighbours(h, pieces[i].geometry, pieces[j].geometry)) {
                pieces[i].neighbours.insert(j);
                pieces[j].neighbours.insert(i);
            }
        }
    }
    GEOSSTRtree_destroy_r(h, tree);
    // The index in the key keeps pieces of equal area apart and makes the lower index go first. A
    // piece's area is not changed once it is in the set, so its exact key can be rebuilt to erase
    // it.
    std::set<std::pair<double, size_t> > order;
    for (size_t i = 0; i < pieces.size(); ++i)
        order.insert({pieces[i].area, i});
    while (!order.empty()) {
        // A copy, not a reference, since the element is erased before its index is used.
        const auto first = *order.begin();
        // The set is sorted by area, so once the smallest is above the threshold all the rest are
        // too. An area equal to the threshold is still merged.
        if (first.first > areaEpsilon)
            break;
        order.erase(order.begin());
        Piece& piece = pieces[first.second];
        // An isolated piece leaves the queue but keeps its geometry, so it is still written. By
        // the symmetry of the neighbour sets no other piece can pick it later.
        if (piece.neighbours.empty())
            continue;
        // The set is walked in ascending order and the comparison is strict, so among neighbours
        // of equal area the lowest index wins.
        size_t best = *piece.neighbours.begin();
        for (size_t n : piece.neighbours) {
            if (pieces[n].area < pieces[best].area)
                best = n;
        }
        Piece& other = pieces[best];
        // The neighbour is about to vanish into the union and must leave the queue as well, or its
        // freed geometry would come up again as the smallest piece.
        order.erase({other.area, best});
        // The union takes its attributes from the larger of the two pieces, and from the piece
        // being merged away if the areas are equal. After several merges the comparison is with
        // the area grown so far, not with that of the original feature.
        Piece united{GEOSUnion_r(h, piece.geometry, other.geometry),
                     other.area > piece.area ? other.source : piece.source, 0.0, {}};
        GEOSArea_r(h, united.geometry, &united.area);
        // The index the union will get from push_back below. It is handed to the neighbours
        // beforehand, so nothing else may be appended in between.
        const size_t id = pieces.size();
        // Rewires the neighbours of both pieces to the union. A piece that touched both is met
        // twice, but the sets keep a single entry for it; the two merged pieces skip each other,
        // so the union does not become its own neighbour.
        for (size_t from : {first.second, best}) {
            for (size_t n : pieces[from].neighbours) {
                if (n == first.second || n == best)
                    continue;
                united.neighbours.insert(n);
                pieces[n].neighbours.erase(from);
                pieces[n].neighbours.insert(id);
            }
            GEOSGeom_destroy_r(h, pieces[from].geometry);
            pieces[from].geometry = nullptr;
            pieces[from].neighbours.clear();
        }
        // May reallocate the vector, which invalidates the references piece and other; they must
        // not be used from here on.
        pieces.push_back(std::move(united));
        order.insert({pieces[id].area, id});
    }
    // Borrows the geometries, so the pieces may be destroyed only after peerWrite.
    std::vector<std::pair<size_t, const GEOSGeometry*> > written;
    for (const Piece& piece : pieces) {
        if (piece.geometry != nullptr)
            written.push_back({piece.source, piece.geometry});
    }
    peerWrite(h, read, inFolder("peer-merged.shp"), written);
    // Pieces that were merged hold null here, for which the destroy call does nothing.
    for (Piece& piece : pieces)
        GEOSGeom_destroy_r(h, piece.geometry);
    peerClose(h, read);
    GEOS_finish_r(h);
    return written.size();
}

// Cuts every piece by the present shapes of those that outrank it. Because pieces are taken in
// rank order, those shapes are already final: with A over B over C, B is cut by A first, and C
// then by A and by what is left of B.
size_t peerReadjust(const std::vector<std::string>& sources)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<PeerLayer> layers;
    struct Piece {
        size_t layer;
        size_t source;
        double area;
        GEOSGeometry* shape; // the present shape, owned
    };
    std::vector<Piece> pieces;
    // The position in sources becomes the layer number and so the first part of the rank.
    for (size_t l = 0; l < sources.size(); ++l) {
        layers.push_back(peerRead(h, sources[l]));
        for (size_t i = 0; i < layers[l].geometries.size(); ++i) {
            double area = 0.0;
            GEOSArea_r(h, layers[l].geometries[i], &area);
            pieces.push_back({l, i, area, GEOSGeom_clone_r(h, layers[l].geometries[i])});
        }
    }
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (size_t i = 0; i < pieces.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, pieces[i].shape, reinterpret_cast<void*>(i));
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Lower layer first, then larger area, then lower index, which leaves no ties and makes the
    // order repeatable. An area of 5 in layer 0 comes before 90 in layer 1, and that before 20 in
    // layer 1.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (pieces[a].layer != pieces[b].layer)
            return pieces[a].layer < pieces[b].layer;
        if (pieces[a].area != pieces[b].area)
            return pieces[a].area > pieces[b].area;
        return a < b;
    });
    // The inverse of order, so that two pieces can be compared directly: order {2, 0, 1} gives
    // rank {1, 2, 0}, where a smaller number outranks a larger one.
    std::vector<size_t> rank(pieces.size());
    for (size_t k = 0; k < order.size(); ++k)
        rank[order[k]] = k;
    // One list per source, since each layer goes to its own file. The geometries are borrowed from
    // pieces, and within a list they stand in rank order, largest original area first.
    std::vector<std::vector<std::pair<size_t, const GEOSGeometry*> > > written(sources.size());
    std::vector<size_t> found;
    for (size_t p : order) {
        found.clear();
        GEOSSTRtree_query_r(h, tree, layers[pieces[p].layer].geometries[pieces[p].source],
            [](void* item, void* data) { static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item)); },
            &found);
        // Prepared once because the same shape is tested against many candidates. It refers to the
        // shape, so it must be destroyed before the shape is replaced below.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, pieces[p].shape);
        std::vector<GEOSGeometry*> above;
        for (size_t n : found) {
            // Intersects also holds for shapes that merely touch, so edge neighbours enter the
            // union too, though they cover nothing of this piece's interior. Cloning is needed
            // because the collection takes ownership of its members while pieces keeps the
            // originals.
            if (n != p && rank[n] < rank[p] && GEOSPreparedIntersects_r(h, prepared, pieces[n].shape) == 1)
                above.push_back(GEOSGeom_clone_r(h, pieces[n].shape));
        }
        GEOSPreparedGeom_destroy_r(h, prepared);
        if (!above.empty()) {
            GEOSGeometry* collection =
                GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, above.data(), static_cast<unsigned>(above.size()));
            GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
            GEOSGeometry* cut = GEOSDifference_r(h, pieces[p].shape, united);
            // Destroying the collection frees the clones in above as well; the vector then holds
            // dangling pointers and is not read again. The old shape goes last, being an operand
            // of the difference.
            GEOSGeom_destroy_r(h, united);
            GEOSGeom_destroy_r(h, collection);
            GEOSGeom_destroy_r(h, pieces[p].shape);
            pieces[p].shape = cut;
        }
        // A piece wholly covered by its superiors is left empty, and is neither written nor
        // counted.
        if (pieces[p].shape != nullptr && GEOSisEmpty_r(h, pieces[p].shape) == 0)
            written[pieces[p].layer].push_back({pieces[p].source, pieces[p].shape});
    }
    GEOSSTRtree_destroy_r(h, tree);
    size_t count = 0;
    for (size_t l = 0; l < sources.size(); ++l) {
        peerWrite(h, layers[l], inFolder("peer-readjusted" + std::to_string(l) + ".shp"), written[l]);
        count += written[l].size();
    }
    for (Piece& piece : pieces)
        GEOSGeom_destroy_r(h, piece.shape);
    for (PeerLayer& layer : layers)
        peerClose(h, layer);
    GEOS_finish_r(h);
    return count;
}

// ---- The runs ---------------------------------------------------------------

template <class Ours, class Peer>
void compare(benchmark::State& state, Ours ours, Peer peer)
{
    // Each iteration runs all the rounds and does its own timing, so the figures to read are the
    // counters, not the time the library reports for the iteration.
    for (auto _ : state) {
        std::vector<double> oursMs, peerMs;
        // Overwritten in each round, so the counters show the piece counts of the last one.
        size_t oursCount = 0, peerCount = 0;
        bool failed = false;
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                const Clock::time_point start = Clock::now();
                // The call stands left of the || so that it runs in every round; with the operands
                // swapped, one failure would skip all later runs and leave their times
                // meaningless.
                failed = !ours(oursCount) || failed;
                oursMs.push_back(millisecondsSince(start));
            },
            [&] {
                const Clock::time_point start = Clock::now();
                peerCount = peer();
                peerMs.push_back(millisecondsSince(start));
            });
        if (failed)
            state.SkipWithError(StoreCore::LastError::text().c_str());
        state.counters["oursMs"] = median(oursMs);
        state.counters["peerMs"] = median(peerMs);
        // Below 1 our side is quicker: medians of 200 ms against 400 ms give 0.5.
        state.counters["ratio"] = median(oursMs) / median(peerMs);
        state.counters["oursPieces"] = static_cast<double>(oursCount);
        state.counters["peerPieces"] = static_cast<double>(peerCount);
        state.counters["rounds"] = g_rounds;
    }
}

void BM_MergeParcels(benchmark::State& state)
{
    // Prepared before compare starts its clocks, so copying the data does not count for either
    // side.
    const std::string source = parcels();
    compare(state, [&](size_t& n) { return oursMerge(source, 100.0, n); }, [&] { return peerMerge(source, 100.0); });
}

void BM_MergeMosaic50k(benchmark::State& state)
{
    const std::string source = mosaic();
    compare(state, [&](size_t& n) { return oursMerge(source, 2000.0, n); }, [&] { return peerMerge(source, 2000.0); });
}

void BM_ReadjustLandUse(benchmark::State& state)
{
    const std::string root = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/";
    // Buildings come first and therefore outrank the land use, which is cut away under them.
    const std::vector<std::string> sources{copied(root + "buildings.shp", "buildings"),
                                           copied(root + "landuse.shp", "landuse")};
    compare(state, [&](size_t& n) { return oursReadjust(sources, n); }, [&] { return peerReadjust(sources); });
}

void BM_Readjust100k(benchmark::State& state)
{
    // The name doubles as the cache key, so each seed needs a name of its own; with a shared name
    // the second call would return the first file.
    const std::vector<std::string> sources{rectangles(3u, "rects0"), rectangles(5u, "rects1")};
    compare(state, [&](size_t& n) { return oursReadjust(sources, n); }, [&] { return peerReadjust(sources); });
}

} // namespace

// One iteration is enough for each benchmark, as the repetition is done by the rounds inside
// compare; without the fixed count the library would choose how often to repeat them all.
BENCHMARK(BM_MergeParcels)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MergeMosaic50k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadjustLandUse)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Readjust100k)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
