// The overlay clip and the scattered selection beside GEOS and OGR, on the
// same shapefiles in the same run, alternating:
//
// - Clip_Ours_* against Clip_Geos_* and Clip_Erase_*: origin polygons with
//   the clip polygons cut out, the clip polygons appended. The GEOS peer
//   reads both layers with OGR, puts the clip polygons in an STRtree, cuts
//   each origin polygon by the union of the clip polygons meeting it and
//   writes cut, kept and clip features with OGR; the OGR peer runs
//   OGR_L_Erase into a new layer and appends the clip polygons.
// - Scatter_Ours_* against Scatter_Geos_*: polygons cut by the lines, edge
//   slivers below the area and the area share (filter type 3) to the thin
//   layer, the rest united into the wide layer. The GEOS peer nodes the
//   lines meeting each polygon with its outline (GEOSNode_r), polygonizes,
//   keeps the faces inside the polygon, takes a face sharing a stretch of
//   the outline as an edge piece, unites and writes with OGR.
// Layers: Liechtenstein's 3,723 buildings under its 16 residential
// land-use polygons; 100,000 generated squares under 1,000 clip squares;
// the 180 land-use polygons and a 20,000-cell mosaic cut by roads (the
// Liechtenstein roads; 60 generated lines across the mosaic).

#include "../common/OgrGeos.h"
#include "../common/ShapefileRuns.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/clip/DataOverlayClip.h>
#include <OverlayOps/clip/DataPolygonScatterSel.h>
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
using namespace BenchShapefiles;

// The static folder is made at the first call and then shared by all runs. The input paths are
// built through this function, so the GDAL drivers are registered before a dataset is opened or
// created; repeating GDALAllRegister on later calls does no harm.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("overlayclip-bench");
    GDALAllRegister();
    return instance;
}

std::string shared(const char* layer)
{
    // Copies are remembered by layer name, so ogr2ogr runs once per layer and process: "landuse"
    // serves both the clip and the scatter inputs from one file.
    static std::map<std::string, std::string> copies;
    auto found = copies.find(layer);
    if (found != copies.end())
        return found->second;
    const std::string to = folder().path + "/" + layer + ".shp";
    std::system(("ogr2ogr -f 'ESRI Shapefile' '" + to + "' '" + std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/"
                 + layer + ".shp' >/dev/null 2>&1")
                    .c_str());
    return copies[layer] = to;
}

// The caller owns the returned line. Here it goes straight to the add callback of generated, which
// hands it on to a feature.
OGRGeometryH segment(double x0, double y0, double x1, double y1)
{
    OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
    OGR_G_AddPoint_2D(line, x0, y0);
    OGR_G_AddPoint_2D(line, x1, y1);
    return line;
}

// Writes a new shapefile by calling fill with an adder; each call of the adder stores one geometry
// as one feature and takes that geometry over. The file is created anew on each call, which is why
// the callers keep the returned path in a static.
template <class Fill>
std::string generated(const char* name, OGRwkbGeometryType type, Fill fill)
{
    const std::string path = folder().path + "/" + name + ".shp";
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, nullptr, type, nullptr);
    BenchOgrGeos::addField(layer, "id", OFTInteger);
    int id = 0;
    // The adder captures layer and id by reference, so fill may use it only while it runs and must
    // not keep it. The ids count up from 0 in the order of the calls.
    fill([&](OGRGeometryH geometry) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, id++);
        // The feature takes ownership of the geometry here, so destroying the feature below frees
        // both.
        OGR_F_SetGeometryDirectly(feature, geometry);
        const OGRErr written = OGR_L_CreateFeature(layer, feature);
        (void)written;
        OGR_F_Destroy(feature);
    });
    // Closing writes out what is still buffered; the path is of use to readers only after this.
    GDALClose(dataset);
    return path;
}

// 100,000 squares of 8 m on a 10 m grid.
const std::string& squares100k()
{
    // 250 rows of 400 squares make the 100,000. With 8 m sides on a 10 m step there is a 2 m gap
    // between neighbours, so no two squares touch.
    static const std::string path = generated("squares", wkbPolygon, [](auto add) {
        for (int r = 0; r < 250; ++r)
            for (int c = 0; c < 400; ++c)
                add(square(c * 10.0, r * 10.0, 8));
    });
    return path;
}

// 1,000 clip squares of 25 m scattered over the squares.
const std::string& clips1k()
{
    static const std::string path = generated("clips", wkbPolygon, [](auto add) {
        std::mt19937 random(11);
        // The ranges end one clip side short of the 4000 m by 2500 m grid: 4000 - 25 = 3975 and
        // 2500 - 25 = 2475. Clip squares may overlap one another, so one origin square can meet
        // several of them.
        std::uniform_real_distribution<double> x(0, 3975);
        std::uniform_real_distribution<double> y(0, 2475);
        for (int i = 0; i < 1000; ++i)
            add(square(x(random), y(random), 25));
    });
    return path;
}

// 20,022 cells of 10 m and 60 lines across them.
const std::string& mosaic20k()
{
    // 141 rows of 142 cells give 20,022. The side equals the grid step, so neighbouring cells
    // share their edges and the mosaic covers 1420 m by 1410 m without gaps.
    static const std::string path = generated("mosaic", wkbPolygon, [](auto add) {
        for (int r = 0; r < 141; ++r)
            for (int c = 0; c < 142; ++c)
                add(square(c * 10.0, r * 10.0, 10));
    });
    return path;
}

// Each pass adds one steep and one flat line, both running past the mosaic at either end (-5 to
// 1425 upwards, -5 to 1430 across), so they cut right through the outer cells. They drift by 50 m
// and 40 m on the way, so the cuts fall at changing places in the cells and leave pieces of many
// sizes, slivers among them.
const std::string& mosaicLines()
{
    static const std::string path = generated("mosaiclines", wkbLineString, [](auto add) {
        for (int i = 0; i < 30; ++i) {
            add(segment(i * 47.0 + 3.3, -5, i * 47.0 + 53.3, 1425));
            add(segment(-5, i * 47.0 + 2.7, 1430, i * 47.0 + 42.7));
        }
    });
    return path;
}

// One clip task, given unchanged to each of the three contenders. The strings are shapefile paths;
// where is not owned and must outlive the run, which a string literal does.
struct ClipInput {
    std::string origin;
    std::string clip;
    const char* where; // the clip selection; null: every clip polygon
};

// Returns the number of features in the result, or -1 when a store does not open, the result
// cannot be made or the operation fails; measure turns the -1 into a benchmark error.
long clipOurs(const ClipInput& in)
{
    StoreCore::DataStore* origin = openStore(in.origin);
    StoreCore::DataStore* clip = openStore(in.clip);
    // The result takes its layout from the origin store, so it can only be made once the origin is
    // open.
    StoreCore::DataStore* out = origin != nullptr ? createLike(origin, folder().path + "/ours_clip.shp") : nullptr;
    long written = -1;
    if (out != nullptr && clip != nullptr) {
        OverlayOps::DataOverlayClip op;
        op.addOriginDataStore(origin);
        op.addClipDataStore(clip);
        op.addResultDataStore(out);
        if (in.where != nullptr)
            op.addClipSelections(clip, in.where);
        op.setClip(true);
        if (op.process())
            written = out->GetFeatureCount(true);
    }
    // The result is released first and the origin it was modelled on last. Any of the three may be
    // null after a failed opening, and the feature count has been read by now.
    for (StoreCore::DataStore* store : {out, clip, origin})
        if (store != nullptr)
            release(store);
    return written;
}

// Query callback of the STRtree. The items are not real pointers but indexes plus one, so that
// index 0 does not become a null item: geometry 0 is inserted as 1 and comes back here as 0.
void collect(void* item, void* data) { static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1); }

// A copy of the feature into the layer, with the geometry when given.
void ogrCopy(GEOSContextHandle_t h, OGRLayerH out, OGRFeatureH feature, const GEOSGeometry* geometry)
{
    OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(out));
    // SetFrom copies the attributes and the geometry as well, so passing a null geometry to this
    // function keeps the shape of the source feature.
    OGR_F_SetFrom(copy, feature, TRUE);
    if (geometry != nullptr)
        OGR_F_SetGeometryDirectly(copy, BenchOgrGeos::toOgr(h, geometry));
    const OGRErr written = OGR_L_CreateFeature(out, copy);
    (void)written;
    OGR_F_Destroy(copy);
}

// Returns a new geometry that the caller must destroy; the inputs stay untouched and owned by the
// caller.
GEOSGeometry* uniteClones(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& geometries)
{
    // A GEOS collection takes over its members, so it is built from clones. Destroying the
    // collection below frees them, while the originals can still be used and freed elsewhere.
    std::vector<GEOSGeometry*> copies;
    for (GEOSGeometry* geometry : geometries)
        copies.push_back(GEOSGeom_clone_r(h, geometry));
    GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, copies.data(),
        static_cast<unsigned>(copies.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
    GEOSGeom_destroy_r(h, collection);
    return united;
}

// Returns cut features plus untouched ones plus clip polygons. An origin polygon that is wholly
// covered adds nothing to the count.
long clipGeos(const ClipInput& in)
{
    GEOSContextHandle_t h = GEOS_init_r();
    OgrInput origin(h, in.origin);
    OgrInput clip(h, in.clip, in.where);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    // prepared runs parallel to clip.geometries, so an index delivered by the tree is valid in
    // both. A prepared geometry refers to its source, so it has to be destroyed before clip is
    // released.
    std::vector<const GEOSPreparedGeometry*> prepared;
    for (size_t i = 0; i < clip.geometries.size(); ++i) {
        GEOSSTRtree_insert_r(h, tree, clip.geometries[i], reinterpret_cast<void*>(i + 1));
        prepared.push_back(GEOSPrepare_r(h, clip.geometries[i]));
    }
    const std::string path = folder().path + "/geos_clip.shp";
    removeShapefile(path);
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH out = BenchOgrGeos::createLayerLike(dataset, "out", wkbPolygon, origin.layer);
    long written = 0;
    // Polygons that meet no clip polygon are only noted here and written after the loop, so the
    // cut features come first in the output.
    std::vector<size_t> kept;
    std::vector<size_t> candidates;
    std::vector<GEOSGeometry*> meeting;
    for (size_t i = 0; i < origin.geometries.size(); ++i) {
        candidates.clear();
        meeting.clear();
        // The tree compares envelopes only. The prepared test that follows drops candidates whose
        // boxes overlap but whose shapes do not meet.
        GEOSSTRtree_query_r(h, tree, origin.geometries[i], collect, &candidates);
        for (size_t j : candidates)
            if (GEOSPreparedIntersects_r(h, prepared[j], origin.geometries[i]) == 1)
                meeting.push_back(clip.geometries[j]);
        if (meeting.empty()) {
            kept.push_back(i);
            continue;
        }
        // A single clip polygon needs no union. It is cloned all the same, so that area is owned
        // in both cases and can be destroyed in one way below.
        GEOSGeometry* area = meeting.size() == 1 ? GEOSGeom_clone_r(h, meeting[0]) : uniteClones(h, meeting);
        GEOSGeometry* left = GEOSDifference_r(h, origin.geometries[i], area);
        // An empty difference means the clip polygons cover the whole origin polygon, so no
        // feature is written. Polygons that merely touch a clip polygon also pass the intersects
        // test and come out here with their full area.
        if (left != nullptr && GEOSisEmpty_r(h, left) == 0) {
            ogrCopy(h, out, origin.features[i], left);
            ++written;
        }
        GEOSGeom_destroy_r(h, left);
        GEOSGeom_destroy_r(h, area);
    }
    for (size_t i : kept)
        ogrCopy(h, out, origin.features[i], nullptr);
    for (OGRFeatureH feature : clip.features)
        ogrCopy(h, out, feature, nullptr);
    written += static_cast<long>(kept.size() + clip.features.size());
    // Closing flushes the output and is part of the measured work. After it the order of clean-up
    // matters: prepared geometries go before the geometries they refer to, and the context goes
    // last because every call needs it.
    GDALClose(dataset);
    for (const GEOSPreparedGeometry* p : prepared)
        GEOSPreparedGeom_destroy_r(h, p);
    GEOSSTRtree_destroy_r(h, tree);
    clip.release(h);
    origin.release(h);
    GEOS_finish_r(h);
    return written;
}

long clipErase(const ClipInput& in)
{
    GDALDatasetH origin = GDALOpenEx(in.origin.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    GDALDatasetH clip = GDALOpenEx(in.clip.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH originLayer = GDALDatasetGetLayer(origin, 0);
    OGRLayerH clipLayer = GDALDatasetGetLayer(clip, 0);
    if (in.where != nullptr)
        OGR_L_SetAttributeFilter(clipLayer, in.where);
    const std::string path = folder().path + "/erase_clip.shp";
    removeShapefile(path);
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH out = BenchOgrGeos::createLayerLike(dataset, "out", wkbPolygon, originLayer);
    long written = -1;
    if (OGR_L_Erase(originLayer, clipLayer, out, nullptr, nullptr, nullptr) == OGRERR_NONE) {
        // The erase has read through the clip layer, so reading must start again from the first
        // feature before the polygons are appended.
        OGR_L_ResetReading(clipLayer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(clipLayer)) {
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(out));
            OGR_F_SetFrom(copy, feature, TRUE);
            const OGRErr inserted = OGR_L_CreateFeature(out, copy);
            (void)inserted;
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
        // The count is taken from the layer, so it covers the erased and the appended features; it
        // has to be read before the dataset is closed.
        written = static_cast<long>(OGR_L_GetFeatureCount(out, TRUE));
    }
    GDALClose(dataset);
    GDALClose(clip);
    GDALClose(origin);
    return written;
}

// Both limits are upper bounds: areaEpsilon is an area in square map units, areaRatio a share of
// the source polygon's area. In scatterGeos a piece has to lie below both to count as small.
struct ScatterInput {
    std::string polygons;
    std::string lines;
    double areaEpsilon;
    double areaRatio;
};

// Returns the wide and the thin features together, or -1 when a store is missing or the operation
// fails. Both results are modelled on the polygon store.
long scatterOurs(const ScatterInput& in)
{
    StoreCore::DataStore* polygons = openStore(in.polygons);
    StoreCore::DataStore* lines = openStore(in.lines);
    StoreCore::DataStore* wide = polygons != nullptr ? createLike(polygons, folder().path + "/ours_wide.shp") : nullptr;
    StoreCore::DataStore* thin = polygons != nullptr ? createLike(polygons, folder().path + "/ours_thin.shp") : nullptr;
    long written = -1;
    if (wide != nullptr && thin != nullptr && lines != nullptr) {
        OverlayOps::DataPolygonScatterSel op;
        op.addOriginDataStore(polygons);
        op.addLineDataStore(lines);
        op.addWideDataStore(wide);
        op.addThinDataStore(thin);
        op.setFilterType(3);
        op.setMethod(0);
        op.setAreaEpsilon(in.areaEpsilon);
        op.setAreaRatio(in.areaRatio);
        if (op.processAndExport())
            written = wide->GetFeatureCount(true) + thin->GetFeatureCount(true);
    }
    for (StoreCore::DataStore* store : {thin, wide, lines, polygons})
        if (store != nullptr)
            release(store);
    return written;
}

// Writes the pieces (taken over) as copies of the feature: united when
// there are several, each part of the union.
long writePieces(GEOSContextHandle_t h, OGRLayerH out, OGRFeatureH feature, std::vector<GEOSGeometry*>& pieces)
{
    // No pieces means no feature, which is usual for the thin layer when a polygon has no small
    // edge piece.
    if (pieces.empty())
        return 0;
    long written = 0;
    if (pieces.size() == 1) {
        ogrCopy(h, out, feature, pieces[0]);
        written = 1;
    } else {
        // Pieces that share an edge fuse, while pieces that lie apart stay separate parts. Three
        // faces of which two are neighbours thus give two features. The parts are borrowed from
        // united, so they must be copied before it is destroyed.
        GEOSGeometry* united = uniteClones(h, pieces);
        const int parts = GEOSGetNumGeometries_r(h, united);
        for (int p = 0; p < parts; ++p)
            ogrCopy(h, out, feature, GEOSGetGeometryN_r(h, united, p));
        written = parts;
        GEOSGeom_destroy_r(h, united);
    }
    for (GEOSGeometry* piece : pieces)
        GEOSGeom_destroy_r(h, piece);
    // The emptied vector is used again for the next polygon; without this its freed pieces would
    // be written a second time.
    pieces.clear();
    return written;
}

// Each polygon is split into faces by the lines meeting it; the faces are sorted into wide and
// thin pieces, and each group is united and written with the polygon's attributes. Returns the
// number of features in both layers.
long scatterGeos(const ScatterInput& in)
{
    GEOSContextHandle_t h = GEOS_init_r();
    OgrInput polygons(h, in.polygons);
    std::vector<GEOSGeometry*> lines = BenchOgrGeos::readGeometries(h, in.lines);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (size_t i = 0; i < lines.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, lines[i], reinterpret_cast<void*>(i + 1));
    const std::string widePath = folder().path + "/geos_wide.shp";
    const std::string thinPath = folder().path + "/geos_thin.shp";
    removeShapefile(widePath);
    removeShapefile(thinPath);
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH wideSet = GDALCreate(driver, widePath.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    GDALDatasetH thinSet = GDALCreate(driver, thinPath.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH wide = BenchOgrGeos::createLayerLike(wideSet, "wide", wkbPolygon, polygons.layer);
    OGRLayerH thin = BenchOgrGeos::createLayerLike(thinSet, "thin", wkbPolygon, polygons.layer);
    long written = 0;
    std::vector<size_t> candidates;
    std::vector<GEOSGeometry*> widePieces;
    std::vector<GEOSGeometry*> thinPieces;
    for (size_t i = 0; i < polygons.geometries.size(); ++i) {
        const GEOSGeometry* polygon = polygons.geometries[i];
        candidates.clear();
        GEOSSTRtree_query_r(h, tree, polygon, collect, &candidates);
        // The polygon is the prepared side here because it is tested many times: against each
        // candidate line and then against a point of each face.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, polygon);
        std::vector<GEOSGeometry*> meeting;
        for (size_t j : candidates)
            if (GEOSPreparedIntersects_r(h, prepared, lines[j]) == 1)
                meeting.push_back(GEOSGeom_clone_r(h, lines[j]));
        // A polygon that no line meets goes whole to the wide layer, with no test of its area.
        if (meeting.empty()) {
            ogrCopy(h, wide, polygons.features[i], nullptr);
            ++written;
            GEOSPreparedGeom_destroy_r(h, prepared);
            continue;
        }
        GEOSGeometry* outline = GEOSBoundary_r(h, polygon);
        // The collection takes over everything in meeting, the lines included, and so needs its
        // own clone of the outline; the original is used again in the edge test below.
        meeting.push_back(GEOSGeom_clone_r(h, outline));
        GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, meeting.data(),
            static_cast<unsigned>(meeting.size()));
        // Polygonizing needs lines that meet only at their ends. Noding splits the cutting lines
        // and the outline wherever they cross, and line ends that close no ring then give no face.
        GEOSGeometry* noded = GEOSNode_r(h, collection);
        GEOSGeometry* faces = GEOSPolygonize_r(h, &noded, 1);
        double whole = 0;
        GEOSArea_r(h, polygon, &whole);
        const int count = faces != nullptr ? GEOSGetNumGeometries_r(h, faces) : 0;
        for (int f = 0; f < count; ++f) {
            const GEOSGeometry* face = GEOSGetGeometryN_r(h, faces, f);
            double area = 0;
            GEOSArea_r(h, face, &area);
            // Written as a negated comparison so that an area that is not a number is skipped
            // along with zero.
            if (!(area > 0))
                continue;
            // Lines can enclose faces outside the polygon or in one of its holes, and these must
            // be dropped. A point on the surface lies within its face even when the face is
            // concave, where a centroid could fall outside.
            GEOSGeometry* inner = GEOSPointOnSurface_r(h, face);
            const bool inside = inner != nullptr && GEOSPreparedContains_r(h, prepared, inner) == 1;
            GEOSGeom_destroy_r(h, inner);
            if (!inside)
                continue;
            // An edge piece shares a stretch of the outline.
            const bool onEdge = GEOSRelatePattern_r(h, face, outline, "***1*****") == 1;
            // The pattern above asks for a shared length, so a face touching the outline at one
            // point is no edge piece. With limits 5000 and 0.05, an edge piece of 4,000 is thin in
            // a polygon of 200,000 (share 0.02) but wide in one of 50,000 (share 0.08).
            const bool small = area < in.areaEpsilon && area / whole < in.areaRatio;
            (onEdge && small ? thinPieces : widePieces).push_back(GEOSGeom_clone_r(h, face));
        }
        // Both calls empty their vector, so each polygon starts with no pieces and faces of
        // different polygons are never united.
        written += writePieces(h, wide, polygons.features[i], widePieces);
        written += writePieces(h, thin, polygons.features[i], thinPieces);
        GEOSGeom_destroy_r(h, faces);
        GEOSGeom_destroy_r(h, noded);
        GEOSGeom_destroy_r(h, collection);
        GEOSGeom_destroy_r(h, outline);
        GEOSPreparedGeom_destroy_r(h, prepared);
    }
    GDALClose(thinSet);
    GDALClose(wideSet);
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(h, line);
    polygons.release(h);
    GEOS_finish_r(h);
    return written;
}

// The layers are made before the timing starts.
template <class Input, class Run>
void measure(benchmark::State& state, const Input& input, Run run)
{
    // Keeps the result of the last iteration only; it becomes the written counter, by which the
    // contenders' outputs can be compared. A negative value marks the run as failed.
    long count = 0;
    for (auto _ : state)
        count = run(input);
    if (count < 0)
        state.SkipWithError("the run failed");
    state.counters["written"] = static_cast<double>(count);
}

// The selection is an attribute filter applied to the clip layer alone; the buildings are all
// used.
ClipInput buildingsUnderResidential()
{
    return {shared("buildings"), shared("landuse"), "landuse = 'residential'"};
}
ClipInput squaresUnderClips() { return {squares100k(), clips1k(), nullptr}; }
ScatterInput landuseByRoads() { return {shared("landuse"), shared("roads"), 5000, 0.05}; }
// A mosaic cell has an area of 100, so both limits meet at the same size: 20 is exactly 0.2 of a
// cell. For the land-use polygons above they coincide only at an area of 100,000.
ScatterInput mosaicByLines() { return {mosaic20k(), mosaicLines(), 20, 0.2}; }

void Clip_Ours_Buildings(benchmark::State& s) { measure(s, buildingsUnderResidential(), clipOurs); }
void Clip_Geos_Buildings(benchmark::State& s) { measure(s, buildingsUnderResidential(), clipGeos); }
void Clip_Erase_Buildings(benchmark::State& s) { measure(s, buildingsUnderResidential(), clipErase); }
void Clip_Ours_Squares100k(benchmark::State& s) { measure(s, squaresUnderClips(), clipOurs); }
void Clip_Geos_Squares100k(benchmark::State& s) { measure(s, squaresUnderClips(), clipGeos); }
void Clip_Erase_Squares100k(benchmark::State& s) { measure(s, squaresUnderClips(), clipErase); }
void Scatter_Ours_Landuse(benchmark::State& s) { measure(s, landuseByRoads(), scatterOurs); }
void Scatter_Geos_Landuse(benchmark::State& s) { measure(s, landuseByRoads(), scatterGeos); }
void Scatter_Ours_Mosaic20k(benchmark::State& s) { measure(s, mosaicByLines(), scatterOurs); }
void Scatter_Geos_Mosaic20k(benchmark::State& s) { measure(s, mosaicByLines(), scatterGeos); }

} // namespace

// The iteration count is fixed, so the library does not pick its own: three passes for the
// Liechtenstein layers and one for the large generated ones.
BENCHMARK(Clip_Ours_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Clip_Geos_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Clip_Erase_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Clip_Ours_Squares100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Clip_Geos_Squares100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Clip_Erase_Squares100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Scatter_Ours_Landuse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Scatter_Geos_Landuse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Scatter_Ours_Mosaic20k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Scatter_Geos_Mosaic20k)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
