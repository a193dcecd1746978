// The buffer clip of Liechtenstein's 3,723 buildings by 10 m buffers of its
// 2,751 roads, from shapefiles to shapefiles, beside two peers in the same
// run, in rounds that alternate which goes first (medians reported):
//
// - ogr2ogr -clipsrc: the inside pieces only, clipped by the buffer union
//   written to a shapefile beforehand (its making is not timed);
// - a GEOS path: OGR reads, GEOSBufferWithStyle_r per road (flat ends),
//   GEOSUnaryUnion_r, an STRtree over the buildings queried with the union,
//   prepared intersects, GEOSIntersection_r and GEOSDifference_r per
//   building met against the union, OGR writes both layers (untouched
//   buildings copied).
//
// The buffer clip with fusion of the 76 waterways, and of 100,000 generated
// lines over the roads' extent (made before the timing), by the 10 m buffers
// of the roads, beside a GEOS path: a buffer per road in an STRtree, per
// line the union of the buffers it meets, intersection and difference, OGR
// writes of both layers. Ours also extends the touching piece ends.
//
// --rounds=N sets the rounds (default 3).

#include "../common/OgrGeos.h"
#include "../common/ShapefileRuns.h"
#include "../common/RoundTiming.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/clip/DataBufferClip.h>
#include <OverlayOps/clip/DataBufferClipFusion.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace BenchShapefiles;
using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;

// Read when a benchmark runs, after main has passed it to the argument handling.
int g_rounds = 3;

// Created on first use and kept until the process ends, so inputs made by one benchmark can be
// reused by the next.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("bufferclip-bench");
    return instance;
}

std::string inFolder(const std::string& name) { return folder().path + "/" + name; }

// Brings a Liechtenstein layer into the scratch folder by way of ogr2ogr and returns its path. A
// copy that is already there is kept, so the roads, which all three benchmarks need, are converted
// once.
std::string copied(const std::string& layer)
{
    const std::string target = inFolder(layer + ".shp");
    // The conversion runs in a shell, hence the single quotes around both paths.
    if (!std::filesystem::exists(target))
        std::system(("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 '" + target + "' '" + VEL_SHARED_DATA_DIR
                     + "/liechtenstein/" + layer + ".shp' >/dev/null 2>&1")
                        .c_str());
    return target;
}

// The dynamic_cast gives null both when the loader returns null and when the object is of another
// type, so callers need one check only.
StoreCore::DataStore* openShapefile(const std::string& path)
{
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

// The rounds reuse the same result names, so the files of the last round are removed before the
// store is created.
StoreCore::DataStore* resultLike(StoreCore::DataStore* source, const std::string& name)
{
    const std::string path = inFolder(name + ".shp");
    removeShapefile(path);
    return OverlayOps::DataStoreSetup::createConnectionAndDataStore(source, path.c_str(), name.c_str(),
                                                                    StoreCore::DatastoreType_SHP, true, false, nullptr);
}

// One timed run from files to files: opening, clipping and closing all count, as they do for the
// peers. Returns false if a store could not be opened or made, or if the operator fails.
bool ours(const std::string& buildings, const std::string& roads)
{
    StoreCore::DataStore* origin = openShapefile(buildings);
    StoreCore::DataStore* clip = openShapefile(roads);
    // The result stores are modelled on the origin, so they are not attempted when it failed to
    // open.
    StoreCore::DataStore* outside = origin != nullptr ? resultLike(origin, "ours-outside") : nullptr;
    StoreCore::DataStore* inside = origin != nullptr ? resultLike(origin, "ours-inside") : nullptr;
    bool done = false;
    if (origin && clip && outside && inside) {
        // The operator lives in this inner scope and is gone before the stores it points to are
        // released.
        OverlayOps::DataBufferClip op;
        op.addOriginDataStore(origin);
        op.addClipDataStore(clip);
        // Pieces outside the buffers go to the plain result store, pieces inside to the intersect
        // store.
        op.addResultDataStore(outside);
        op.addResultDataStoreIntersect(inside);
        // The same 10 m that the GEOS path uses; the ratios mean nothing if the two differ.
        op.setBufferDis(10.0);
        done = op.process();
    }
    // Results are released before their inputs. On a partial failure some of the pointers are null
    // and are skipped.
    for (StoreCore::DataStore* store : {inside, outside, clip, origin}) {
        if (store != nullptr)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
    return done;
}

// Buffers each road and dissolves the buffers into one geometry, which the caller owns. The lines
// are destroyed along the way.
GEOSGeometry* bufferUnion(GEOSContextHandle_t h, const std::string& roads)
{
    std::vector<GEOSGeometry*> lines = BenchOgrGeos::readGeometries(h, roads);
    std::vector<GEOSGeometry*> buffers;
    for (GEOSGeometry* line : lines) {
        // Flat ends stop the buffer at the road's last point: a straight road of 100 m becomes a
        // rectangle of 100 by 20 m. Corners are mitred up to a ratio of 5, so the 8 segments per
        // quarter circle, which shape round corners and ends, matter little here.
        buffers.push_back(GEOSBufferWithStyle_r(h, line, 10.0, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 5.0));
        GEOSGeom_destroy_r(h, line);
    }
    // The collection takes ownership of the buffers. Destroying it below frees them too, so the
    // vector's pointers must not be destroyed again.
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, buffers.data(), static_cast<unsigned>(buffers.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
    GEOSGeom_destroy_r(h, collection);
    return united;
}

// The buffer union as a shapefile, for ogr2ogr -clipsrc.
std::string bufferFile(const std::string& roads)
{
    // Made once for the process. The benchmark calls this before its loop, which keeps the work
    // out of the times.
    const std::string path = inFolder("road-buffers.shp");
    if (std::filesystem::exists(path))
        return path;
    GDALAllRegister();
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* united = bufferUnion(h, roads);
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "road-buffers", nullptr, wkbMultiPolygon, nullptr);
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    // The feature takes over the OGR geometry and frees it in OGR_F_Destroy. The GEOS union
    // remains separate and is destroyed below.
    OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, united));
    if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
        std::fprintf(stderr, "the buffer union was not written\n");
    OGR_F_Destroy(feature);
    // ogr2ogr reads this file from another process, so it has to be completely written before the
    // path is returned.
    GDALClose(dataset);
    GEOSGeom_destroy_r(h, united);
    GEOS_finish_r(h);
    return path;
}

// Runs ogr2ogr as a child process, so its time includes the start of a shell and of the program.
void ogrClip(const std::string& buildings, const std::string& buffers)
{
    const std::string out = inFolder("ogr-inside.shp");
    // Without an overwrite option ogr2ogr refuses an output layer that already exists, so the last
    // round's result is removed first.
    removeShapefile(out);
    std::system(("ogr2ogr -f 'ESRI Shapefile' -clipsrc '" + buffers + "' '" + out + "' '" + buildings
                 + "' >/dev/null 2>&1")
                    .c_str());
}

// The GEOS peer of ours(): it builds the union, marks the buildings whose boxes meet a part of it,
// tests those exactly, and then cuts or copies each building. The union is made anew on each call
// and so is part of the time, unlike the file prepared for ogr2ogr.
void geosPath(const std::string& buildings, const std::string& roads)
{
    GDALAllRegister();
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* united = bufferUnion(h, roads);
    // The prepared form speeds up many tests against the same geometry. It refers to the union, so
    // it must be destroyed before it.
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, united);
    GDALDatasetH source = GDALOpenEx(buildings.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(source, 0);
    std::vector<OGRFeatureH> features;
    std::vector<GEOSGeometry*> geometries;
    // The two vectors run in step: geometries[i] is the shape of features[i], and the loops below
    // rely on that.
    BenchOgrGeos::readFeatures(h, layer, features, geometries);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    // The tree stores a building's index plus one as its item, so building 0 is not a null
    // pointer. The callback takes the one off again.
    for (size_t i = 0; i < geometries.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, geometries[i], reinterpret_cast<void*>(i + 1));
    // One flag per building. A building found by several parts of the union is marked again
    // without effect, so it is still written only once per layer.
    std::vector<char> met(geometries.size(), 0);
    // Queried part by part, because one box around the whole union would pick nearly every
    // building. A union that is a single polygon counts as one part, itself. The parts belong to
    // the union and are not destroyed here.
    for (int k = 0; k < GEOSGetNumGeometries_r(h, united); ++k) {
        GEOSSTRtree_query_r(h, tree, GEOSGetGeometryN_r(h, united, k),
            [](void* item, void* data) { (*static_cast<std::vector<char>*>(data))[reinterpret_cast<size_t>(item) - 1] = 1; },
            &met);
    }
    // Index 0 is the inside layer and index 1 the outside layer, from the order of the names
    // below. The write calls depend on it.
    std::vector<GDALDatasetH> outputs;
    std::vector<OGRLayerH> layers;
    for (const char* name : {"geos-inside.shp", "geos-outside.shp"}) {
        removeShapefile(inFolder(name));
        outputs.push_back(GDALCreate(GDALGetDriverByName("ESRI Shapefile"), inFolder(name).c_str(), 0, 0, 0,
                                     GDT_Unknown, nullptr));
        layers.push_back(BenchOgrGeos::createLayerLike(outputs.back(), "out", wkbMultiPolygon, layer));
    }
    // Writes a copy of a source feature. With a null geometry the copy keeps the shape taken over
    // by SetFrom; otherwise the piece replaces it while the attributes stay. The GEOS piece
    // remains the caller's to destroy.
    auto write = [&](OGRLayerH to, OGRFeatureH from, const GEOSGeometry* geometry) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(to));
        OGR_F_SetFrom(feature, from, TRUE);
        if (geometry != nullptr)
            OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, geometry));
        if (OGR_L_CreateFeature(to, feature) != OGRERR_NONE)
            std::fprintf(stderr, "a feature was not written\n");
        OGR_F_Destroy(feature);
    };
    for (size_t i = 0; i < geometries.size(); ++i) {
        // The box flag is checked first, so the exact test runs for candidates only. Anything but
        // 1 from GEOS, that is 0 for no or 2 for an exception, takes the copying branch.
        if (!met[i] || GEOSPreparedIntersects_r(h, prepared, geometries[i]) != 1) {
            write(layers[1], features[i], nullptr);
            continue;
        }
        // A building across a buffer's edge yields one record in each layer, both with its
        // attributes. One wholly inside has an empty difference and appears in the inside layer
        // alone.
        GEOSGeometry* in = GEOSIntersection_r(h, geometries[i], united);
        GEOSGeometry* out = GEOSDifference_r(h, geometries[i], united);
        // GEOSisEmpty_r returns 0 only for a geometry with content, so empty pieces and results
        // that could not be made are not written.
        if (in != nullptr && GEOSisEmpty_r(h, in) == 0)
            write(layers[0], features[i], in);
        if (out != nullptr && GEOSisEmpty_r(h, out) == 0)
            write(layers[1], features[i], out);
        GEOSGeom_destroy_r(h, in);
        GEOSGeom_destroy_r(h, out);
    }
    // Closing writes the remaining records and is therefore part of the measured path.
    for (GDALDatasetH output : outputs)
        GDALClose(output);
    // The tree goes before the geometries it was built from, the prepared form before the union,
    // and the GEOS context after every object made with it.
    GEOSSTRtree_destroy_r(h, tree);
    for (OGRFeatureH feature : features)
        OGR_F_Destroy(feature);
    for (GEOSGeometry* g : geometries)
        GEOSGeom_destroy_r(h, g);
    GEOSPreparedGeom_destroy_r(h, prepared);
    GEOSGeom_destroy_r(h, united);
    GDALClose(source);
    GEOS_finish_r(h);
}

// Inputs and the buffer file are prepared before the loop. The single iteration contains all
// rounds, so the library's own time is their sum and the figures to compare are the counters.
void BM_BuildingsByRoadBuffers(benchmark::State& state)
{
    const std::string buildings = copied("buildings");
    const std::string roads = copied("roads");
    const std::string buffers = bufferFile(roads);
    for (auto _ : state) {
        std::vector<double> oursMs, ogrMs, geosMs;
        bool failed = false;
        auto runOurs = [&] {
            const Clock::time_point start = Clock::now();
            // The call stands first so that it runs in each round. With the operands swapped, one
            // failure would skip the later runs and leave times of nothing in the median.
            failed = !ours(buildings, roads) || failed;
            oursMs.push_back(millisecondsSince(start));
        };
        // The two peers form one side of the alternation and run one after the other, each on its
        // own clock reading.
        auto runPeers = [&] {
            Clock::time_point start = Clock::now();
            ogrClip(buildings, buffers);
            ogrMs.push_back(millisecondsSince(start));
            start = Clock::now();
            geosPath(buildings, roads);
            geosMs.push_back(millisecondsSince(start));
        };
        BenchRoundTiming::alternate(g_rounds, runOurs, runPeers);
        if (failed)
            state.SkipWithError(StoreCore::LastError::text().c_str());
        state.counters["oursMs"] = median(oursMs);
        state.counters["ogrClipMs"] = median(ogrMs);
        state.counters["geosMs"] = median(geosMs);
        // Below 1 means the operator was faster: medians of 300 ms and 600 ms give 0.5.
        state.counters["ratioGeos"] = median(oursMs) / median(geosMs);
        state.counters["ratioOgr"] = median(oursMs) / median(ogrMs);
        state.counters["rounds"] = g_rounds;
    }
}

// The roles are named differently from ours(): the lines to be cut are the fusion store and the
// roads to be buffered are the origin store. Swapping them would clip the roads by the lines.
bool oursFusion(const std::string& lines, const std::string& roads)
{
    StoreCore::DataStore* fusion = openShapefile(lines);
    StoreCore::DataStore* origin = openShapefile(roads);
    // The results are modelled on the lines, since the pieces of the lines are what gets written.
    StoreCore::DataStore* outside = fusion != nullptr ? resultLike(fusion, "fusion-outside") : nullptr;
    StoreCore::DataStore* inside = fusion != nullptr ? resultLike(fusion, "fusion-inside") : nullptr;
    bool done = false;
    if (origin && fusion && outside && inside) {
        // As in ours(), the operator's scope ends before its stores are released.
        OverlayOps::DataBufferClipFusion op;
        op.addOriginDataStore(origin);
        op.addFusionDataStore(fusion);
        op.addResultDataStore(outside);
        op.addResultDataStoreIntersect(inside);
        op.setBufferDis(10.0);
        done = op.process();
    }
    for (StoreCore::DataStore* store : {inside, outside, origin, fusion}) {
        if (store != nullptr)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
    return done;
}

// The GEOS peer of the fusion. It does not build one union of all roads but keeps a buffer per
// road in the tree and unites, for each line, just the buffers that line meets.
void geosFusion(const std::string& lines, const std::string& roads)
{
    GDALAllRegister();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> roadLines = BenchOgrGeos::readGeometries(h, roads);
    std::vector<GEOSGeometry*> buffers;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (GEOSGeometry* line : roadLines) {
        buffers.push_back(GEOSBufferWithStyle_r(h, line, 10.0, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 5.0));
        // The item is the buffer itself, so a query returns geometries directly. The tree holds
        // bare pointers, and the buffers must live until it is destroyed.
        GEOSSTRtree_insert_r(h, tree, buffers.back(), buffers.back());
        GEOSGeom_destroy_r(h, line);
    }
    GDALDatasetH source = GDALOpenEx(lines.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(source, 0);
    std::vector<OGRFeatureH> features;
    std::vector<GEOSGeometry*> geometries;
    BenchOgrGeos::readFeatures(h, layer, features, geometries);
    std::vector<GDALDatasetH> outputs;
    std::vector<OGRLayerH> layers;
    // Inside first and outside second, which fixes the indices 0 and 1 used with layers below.
    for (const char* name : {"geos-fusion-inside.shp", "geos-fusion-outside.shp"}) {
        removeShapefile(inFolder(name));
        outputs.push_back(GDALCreate(GDALGetDriverByName("ESRI Shapefile"), inFolder(name).c_str(), 0, 0, 0,
                                     GDT_Unknown, nullptr));
        layers.push_back(BenchOgrGeos::createLayerLike(outputs.back(), "out", wkbMultiLineString, layer));
    }
    auto write = [&](OGRLayerH to, OGRFeatureH from, const GEOSGeometry* geometry) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(to));
        OGR_F_SetFrom(feature, from, TRUE);
        if (geometry != nullptr)
            OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, geometry));
        if (OGR_L_CreateFeature(to, feature) != OGRERR_NONE)
            std::fprintf(stderr, "a feature was not written\n");
        OGR_F_Destroy(feature);
    };
    // Holds borrowed pointers from the tree and is reused from line to line, so it must be cleared
    // before each query.
    std::vector<GEOSGeometry*> met;
    for (size_t i = 0; i < geometries.size(); ++i) {
        met.clear();
        // The tree compares boxes only. A diagonal line can share a box with a buffer it does not
        // touch, which is why an exact test follows.
        GEOSSTRtree_query_r(h, tree, geometries[i],
            [](void* item, void* data) {
                static_cast<std::vector<GEOSGeometry*>*>(data)->push_back(static_cast<GEOSGeometry*>(item));
            },
            &met);
        std::vector<GEOSGeometry*> meeting;
        for (GEOSGeometry* buffer : met) {
            // Cloned because the collection below takes ownership of its members. Passing the
            // originals would free buffers that the tree and later lines still use.
            if (GEOSIntersects_r(h, buffer, geometries[i]) == 1)
                meeting.push_back(GEOSGeom_clone_r(h, buffer));
        }
        // A line that meets no buffer is copied whole to the outside layer, and no union is made
        // from an empty list.
        if (meeting.empty()) {
            write(layers[1], features[i], nullptr);
            continue;
        }
        GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, meeting.data(),
                                                               static_cast<unsigned>(meeting.size()));
        // Uniting first removes overlaps, so a stretch of line lying in two buffers at once
        // appears once in the inside result.
        GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
        GEOSGeom_destroy_r(h, collection);
        GEOSGeometry* in = GEOSIntersection_r(h, geometries[i], united);
        GEOSGeometry* out = GEOSDifference_r(h, geometries[i], united);
        if (in != nullptr && GEOSisEmpty_r(h, in) == 0)
            write(layers[0], features[i], in);
        if (out != nullptr && GEOSisEmpty_r(h, out) == 0)
            write(layers[1], features[i], out);
        GEOSGeom_destroy_r(h, in);
        GEOSGeom_destroy_r(h, out);
        // The union belongs to this one line, so it is freed in each pass together with the
        // pieces.
        GEOSGeom_destroy_r(h, united);
    }
    for (GDALDatasetH output : outputs)
        GDALClose(output);
    // The tree is destroyed before the buffers, whose pointers it holds.
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* b : buffers)
        GEOSGeom_destroy_r(h, b);
    for (OGRFeatureH feature : features)
        OGR_F_Destroy(feature);
    for (GEOSGeometry* g : geometries)
        GEOSGeom_destroy_r(h, g);
    GDALClose(source);
    GEOS_finish_r(h);
}

// 100,000 straight lines of 20 to 200 m in random directions over the
// roads' extent (a fixed sequence), as a shapefile.
std::string generatedLines(const std::string& roads)
{
    // Written once for the process; a later call returns the existing file.
    const std::string path = inFolder("generated-lines.shp");
    if (std::filesystem::exists(path))
        return path;
    GDALAllRegister();
    GDALDatasetH roadData = GDALOpenEx(roads.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGREnvelope extent;
    if (OGR_L_GetExtent(GDALDatasetGetLayer(roadData, 0), &extent, TRUE) != OGRERR_NONE)
        std::fprintf(stderr, "the roads have no extent\n");
    GDALClose(roadData);
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "generated-lines", nullptr, wkbLineString, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("lid", OFTInteger);
    if (OGR_L_CreateField(layer, field, TRUE) != OGRERR_NONE)
        std::fprintf(stderr, "the line id field was not made\n");
    OGR_Fld_Destroy(field);
    // A fixed start value makes the sequence, and with it the generated layer, the same in each
    // process.
    unsigned long long state = 236;
    auto next = [&state] {
        // The product wraps modulo 2^64, which is well defined for unsigned integers. The shift
        // keeps the upper 53 bits, as many as a double holds exactly, and dividing by 2^53 gives a
        // value from 0 up to but not including 1.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    if (OGR_L_StartTransaction(layer) != OGRERR_NONE)
        std::fprintf(stderr, "no transaction for the generated lines\n");
    for (int k = 0; k < 100000; ++k) {
        // Each line takes four draws in the order x, y, angle, length. Changing the order or
        // adding a draw changes every later line. The start lies within the roads' extent, but the
        // far end may reach beyond it.
        const double x = extent.MinX + next() * (extent.MaxX - extent.MinX);
        const double y = extent.MinY + next() * (extent.MaxY - extent.MinY);
        const double angle = next() * 6.283185307179586;
        // The draw is scaled to lengths from 20 up to just under 200: a draw of 0.5 gives 110.
        const double length = 20.0 + next() * 180.0;
        OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
        // Start, midpoint and end lie on one straight line, so each line has two segments without
        // a bend.
        OGR_G_AddPoint_2D(line, x, y);
        OGR_G_AddPoint_2D(line, x + length * 0.5 * std::cos(angle), y + length * 0.5 * std::sin(angle));
        OGR_G_AddPoint_2D(line, x + length * std::cos(angle), y + length * std::sin(angle));
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, k);
        // The feature owns the line from here on, so destroying the feature frees both.
        OGR_F_SetGeometryDirectly(feature, line);
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::fprintf(stderr, "a generated line was not written\n");
        OGR_F_Destroy(feature);
    }
    if (OGR_L_CommitTransaction(layer) != OGRERR_NONE)
        std::fprintf(stderr, "the generated lines were not committed\n");
    // The file is complete only after the close, and both sides of the comparison open it by path.
    GDALClose(dataset);
    return path;
}

// Shared by both line benchmarks. All rounds run inside one iteration, and the medians go into the
// counters.
void fusionRounds(benchmark::State& state, const std::string& lines, const std::string& roads)
{
    for (auto _ : state) {
        std::vector<double> oursMs, geosMs;
        bool failed = false;
        auto runOurs = [&] {
            const Clock::time_point start = Clock::now();
            // The run comes before the earlier result in the expression, so a failure in one round
            // does not stop the next from being timed.
            failed = !oursFusion(lines, roads) || failed;
            oursMs.push_back(millisecondsSince(start));
        };
        auto runPeer = [&] {
            const Clock::time_point start = Clock::now();
            geosFusion(lines, roads);
            geosMs.push_back(millisecondsSince(start));
        };
        BenchRoundTiming::alternate(g_rounds, runOurs, runPeer);
        // The message is whatever the store library recorded last, read after all rounds are over.
        if (failed)
            state.SkipWithError(StoreCore::LastError::text().c_str());
        state.counters["oursMs"] = median(oursMs);
        state.counters["geosMs"] = median(geosMs);
        state.counters["ratioGeos"] = median(oursMs) / median(geosMs);
        state.counters["rounds"] = g_rounds;
    }
}

void BM_WaterwaysByRoadBuffers(benchmark::State& state)
{
    const std::string roads = copied("roads");
    // The waterways are converted while the argument is evaluated, before the first clock reading.
    fusionRounds(state, copied("waterways"), roads);
}

void BM_GeneratedLinesByRoadBuffers(benchmark::State& state)
{
    // The roads must exist first, because the generated lines take their extent from them.
    const std::string roads = copied("roads");
    fusionRounds(state, generatedLines(roads), roads);
}

} // namespace

// One iteration is enough because the repetition happens in the rounds; a higher count would
// multiply them and overwrite the counters.
BENCHMARK(BM_BuildingsByRoadBuffers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WaterwaysByRoadBuffers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeneratedLinesByRoadBuffers)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
