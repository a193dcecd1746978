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
// --rounds=N sets the rounds (default 3).

#include "../common/OgrGeos.h"
#include "../common/RoundTiming.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/clip/DataBufferClip.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;

int g_rounds = 3;

BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("bufferclip-bench");
    return instance;
}

std::string inFolder(const std::string& name) { return folder().path + "/" + name; }

void removeShapefile(const std::string& path)
{
    const std::string stem = path.substr(0, path.size() - 4);
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix", ".rsi"})
        std::filesystem::remove(stem + extension);
}

std::string copied(const std::string& layer)
{
    const std::string target = inFolder(layer + ".shp");
    if (!std::filesystem::exists(target))
        std::system(("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 '" + target + "' '" + VEL_SHARED_DATA_DIR
                     + "/liechtenstein/" + layer + ".shp' >/dev/null 2>&1")
                        .c_str());
    return target;
}

StoreCore::DataStore* openShapefile(const std::string& path)
{
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

StoreCore::DataStore* resultLike(StoreCore::DataStore* source, const std::string& name)
{
    const std::string path = inFolder(name + ".shp");
    removeShapefile(path);
    return OverlayOps::DataStoreSetup::createConnectionAndDataStore(source, path.c_str(), name.c_str(),
                                                                    StoreCore::DatastoreType_SHP, true, false, nullptr);
}

bool ours(const std::string& buildings, const std::string& roads)
{
    StoreCore::DataStore* origin = openShapefile(buildings);
    StoreCore::DataStore* clip = openShapefile(roads);
    StoreCore::DataStore* outside = origin != nullptr ? resultLike(origin, "ours-outside") : nullptr;
    StoreCore::DataStore* inside = origin != nullptr ? resultLike(origin, "ours-inside") : nullptr;
    bool done = false;
    if (origin && clip && outside && inside) {
        OverlayOps::DataBufferClip op;
        op.addOriginDataStore(origin);
        op.addClipDataStore(clip);
        op.addResultDataStore(outside);
        op.addResultDataStoreIntersect(inside);
        op.setBufferDis(10.0);
        done = op.process();
    }
    for (StoreCore::DataStore* store : {inside, outside, clip, origin}) {
        if (store != nullptr)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
    return done;
}

GEOSGeometry* bufferUnion(GEOSContextHandle_t h, const std::string& roads)
{
    std::vector<GEOSGeometry*> lines = BenchOgrGeos::readGeometries(h, roads);
    std::vector<GEOSGeometry*> buffers;
    for (GEOSGeometry* line : lines) {
        buffers.push_back(GEOSBufferWithStyle_r(h, line, 10.0, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 5.0));
        GEOSGeom_destroy_r(h, line);
    }
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, buffers.data(), static_cast<unsigned>(buffers.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
    GEOSGeom_destroy_r(h, collection);
    return united;
}

// The buffer union as a shapefile, for ogr2ogr -clipsrc.
std::string bufferFile(const std::string& roads)
{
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
    OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, united));
    if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
        std::fprintf(stderr, "the buffer union was not written\n");
    OGR_F_Destroy(feature);
    GDALClose(dataset);
    GEOSGeom_destroy_r(h, united);
    GEOS_finish_r(h);
    return path;
}

void ogrClip(const std::string& buildings, const std::string& buffers)
{
    const std::string out = inFolder("ogr-inside.shp");
    removeShapefile(out);
    std::system(("ogr2ogr -f 'ESRI Shapefile' -clipsrc '" + buffers + "' '" + out + "' '" + buildings
                 + "' >/dev/null 2>&1")
                    .c_str());
}

void geosPath(const std::string& buildings, const std::string& roads)
{
    GDALAllRegister();
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* united = bufferUnion(h, roads);
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, united);
    GDALDatasetH source = GDALOpenEx(buildings.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(source, 0);
    std::vector<OGRFeatureH> features;
    std::vector<GEOSGeometry*> geometries;
    BenchOgrGeos::readFeatures(h, layer, features, geometries);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (size_t i = 0; i < geometries.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, geometries[i], reinterpret_cast<void*>(i + 1));
    std::vector<char> met(geometries.size(), 0);
    for (int k = 0; k < GEOSGetNumGeometries_r(h, united); ++k) {
        GEOSSTRtree_query_r(h, tree, GEOSGetGeometryN_r(h, united, k),
            [](void* item, void* data) { (*static_cast<std::vector<char>*>(data))[reinterpret_cast<size_t>(item) - 1] = 1; },
            &met);
    }
    std::vector<GDALDatasetH> outputs;
    std::vector<OGRLayerH> layers;
    for (const char* name : {"geos-inside.shp", "geos-outside.shp"}) {
        removeShapefile(inFolder(name));
        outputs.push_back(GDALCreate(GDALGetDriverByName("ESRI Shapefile"), inFolder(name).c_str(), 0, 0, 0,
                                     GDT_Unknown, nullptr));
        layers.push_back(BenchOgrGeos::createLayerLike(outputs.back(), "out", wkbMultiPolygon, layer));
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
    for (size_t i = 0; i < geometries.size(); ++i) {
        if (!met[i] || GEOSPreparedIntersects_r(h, prepared, geometries[i]) != 1) {
            write(layers[1], features[i], nullptr);
            continue;
        }
        GEOSGeometry* in = GEOSIntersection_r(h, geometries[i], united);
        GEOSGeometry* out = GEOSDifference_r(h, geometries[i], united);
        if (in != nullptr && GEOSisEmpty_r(h, in) == 0)
            write(layers[0], features[i], in);
        if (out != nullptr && GEOSisEmpty_r(h, out) == 0)
            write(layers[1], features[i], out);
        GEOSGeom_destroy_r(h, in);
        GEOSGeom_destroy_r(h, out);
    }
    for (GDALDatasetH output : outputs)
        GDALClose(output);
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
            failed = !ours(buildings, roads) || failed;
            oursMs.push_back(millisecondsSince(start));
        };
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
        state.counters["ratioGeos"] = median(oursMs) / median(geosMs);
        state.counters["ratioOgr"] = median(oursMs) / median(ogrMs);
        state.counters["rounds"] = g_rounds;
    }
}

} // namespace

BENCHMARK(BM_BuildingsByRoadBuffers)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
