// The hut adjustment of mission 105 over the Liechtenstein buildings split
// into buildings and huts (under 30 square metres), and over 8 tiled
// copies, beside, in the same run, a GEOS baseline: OGR reads both layers,
// an STRtree holds the buildings, each hut is differenced by the buildings
// it meets, and OGR writes the huts and the buildings. Target: the
// operator at most 2 times the baseline.

#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"

#include <RefineOps/PolygonAnalysis/DataPolygonAdjuster.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Root for the tiled input, the split shapefiles and the output folders of both benchmarks.
std::string hutScratch() { return BenchScratch::scratchFolder("hutadjust-bench"); }

// The buildings of at least 30 square metres and the huts below, as two
// shapefiles made once from the tiled buildings.
std::pair<std::string, std::string> hutInputsOf(int tiles)
{
    // Remembers the paths per number of tiles for the life of the process. Both benchmarks ask for
    // 1 and 8 tiles, so the second one reuses the files the first one made. The map has no lock,
    // so calls must come from one thread.
    static std::map<int, std::pair<std::string, std::string>> made;
    auto found = made.find(tiles);
    if (found != made.end())
        return found->second;
    const std::string tiled = BenchTiles::tiledShapefile(hutScratch(), "buildings", tiles);
    const std::string stem = hutScratch() + "/split" + std::to_string(tiles);
    GDALDatasetH in = GDALOpenEx(tiled.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (in == nullptr)
        std::abort();
    OGRLayerH layer = GDALDatasetGetLayer(in, 0);
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    std::pair<std::string, std::string> paths(stem + "_houses.shp", stem + "_huts.shp");
    GDALDatasetH houses = GDALCreate(driver, paths.first.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    GDALDatasetH huts = GDALCreate(driver, paths.second.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH houseLayer = GDALDatasetCreateLayer(houses, "houses", OGR_L_GetSpatialRef(layer), wkbPolygon, nullptr);
    OGRLayerH hutLayer = GDALDatasetCreateLayer(huts, "huts", OGR_L_GetSpatialRef(layer), wkbPolygon, nullptr);
    // Both layers get all fields of the source in the same order. The baseline depends on this
    // when it creates both of its outputs from the building layer's definition.
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i) {
        OGR_L_CreateField(houseLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
        OGR_L_CreateField(hutLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
    }
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH g = OGR_F_GetGeometryRef(feature);
        // Strictly below 30 is a hut: 29.9 goes to the huts and exactly 30 to the buildings. A
        // feature without a geometry also goes to the buildings, and the null test must come first
        // because the area is taken from the geometry.
        OGRLayerH target = g != nullptr && OGR_G_Area(g) < 30 ? hutLayer : houseLayer;
        OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(target));
        // The copy is built on the target layer's definition and filled from the source feature;
        // both are owned here and destroyed after the write.
        OGR_F_SetFrom(copy, feature, TRUE);
        if (OGR_L_CreateFeature(target, copy) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(copy);
        OGR_F_Destroy(feature);
    }
    // Closing writes out what is still buffered, so both shapefiles are complete before their
    // paths are handed to a reader.
    GDALClose(houses);
    GDALClose(huts);
    GDALClose(in);
    // The paths are recorded only now, after the files have been written and closed.
    return made[tiles] = paths;
}

DataStore* hutOpen(const std::string& path)
{
    return static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

// Makes an empty shapefile store with the schema, spatial reference and frame type of the
// template, which must be an open store.
DataStore* hutCreateLike(DataStore* templateStore, const std::string& path, const char* name)
{
    return Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        Vel::StoreCore::DatastoreType_SHP, path.c_str(), name, templateStore->GetFeatureSchema(),
        templateStore->GetSpatialRef(), templateStore->GetRefFrameType(), true, false);
}

// Times the operator together with opening the inputs, creating the outputs and releasing all four
// stores, since nothing is paused. The argument is the number of tiles.
void BM_HutAdjuster(benchmark::State& state)
{
    // Done before the loop, so that splitting the buildings stays out of the time.
    const auto inputs = hutInputsOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::string folder = BenchScratch::freshFolder(hutScratch() + "/op");
        DataStore* houses = hutOpen(inputs.first);
        DataStore* huts = hutOpen(inputs.second);
        DataStore* resHouses = hutCreateLike(houses, folder + "/houses.shp", "houses");
        DataStore* resHuts = hutCreateLike(huts, folder + "/huts.shp", "huts");
        if (houses == nullptr || huts == nullptr || resHouses == nullptr || resHuts == nullptr)
            std::abort();
        {
            // The inner block ends the operator's life before the stores it points to are released
            // below.
            Vel::RefineOps::DataPolygonAdjuster op;
            op.setBuildingLayer(houses);
            op.setResBuildingLayer(resHouses);
            op.addHutLayer(huts);
            op.addResHutLayer(resHuts);
            op.process();
            // Failure is read from the library's last error after the run.
            if (Vel::StoreCore::LastError::has())
                state.SkipWithError(Vel::StoreCore::LastError::text().c_str());
        }
        // The results are released before the inputs they were modelled on.
        for (DataStore* store : {resHuts, resHouses, huts, houses})
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
}

// OGR geometries to GEOS through WKB.
GEOSGeometry* hutToGeos(GEOSContextHandle_t context, OGRGeometryH g)
{
    std::vector<unsigned char> wkb(static_cast<std::size_t>(OGR_G_WkbSize(g)));
    OGR_G_ExportToWkb(g, wkbNDR, wkb.data());
    return GEOSGeomFromWKB_buf_r(context, wkb.data(), wkb.size());
}

// The buffer is allocated by GEOS and has to be freed by GEOS, once OGR has built its own geometry
// from it. The result carries no spatial reference and belongs to the caller.
OGRGeometryH hutToOgr(GEOSContextHandle_t context, const GEOSGeometry* g)
{
    std::size_t size = 0;
    unsigned char* wkb = GEOSGeomToWKB_buf_r(context, g, &size);
    OGRGeometryH out = nullptr;
    OGR_G_CreateFromWkb(wkb, nullptr, &out, static_cast<int>(size));
    GEOSFree_r(context, wkb);
    return out;
}

// Reads all buildings into the tree while copying them to the output, then cuts the huts one at a
// time. Like the operator's benchmark it has no pauses, so input, output and clean-up are timed.
void BM_GeosBaseline(benchmark::State& state)
{
    const auto inputs = hutInputsOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::string folder = BenchScratch::freshFolder(hutScratch() + "/geos");
        GEOSContextHandle_t context = GEOS_init_r();
        GDALDatasetH housesIn = GDALOpenEx(inputs.first.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        GDALDatasetH hutsIn = GDALOpenEx(inputs.second.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH houseLayer = GDALDatasetGetLayer(housesIn, 0);
        OGRLayerH hutLayer = GDALDatasetGetLayer(hutsIn, 0);
        GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
        GDALDatasetH housesOut = GDALCreate(driver, (folder + "/houses.shp").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        GDALDatasetH hutsOut = GDALCreate(driver, (folder + "/huts.shp").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH houseOut = GDALDatasetCreateLayer(housesOut, "houses", OGR_L_GetSpatialRef(houseLayer), wkbPolygon, nullptr);
        // Cutting a building out of a hut can leave several separate parts, so this layer is not
        // declared as plain polygons like the building layer.
        OGRLayerH hutOut = GDALDatasetCreateLayer(hutsOut, "huts", OGR_L_GetSpatialRef(hutLayer), wkbUnknown, nullptr);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(houseLayer);
        for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i) {
            OGR_L_CreateField(houseOut, OGR_FD_GetFieldDefn(definition, i), TRUE);
            OGR_L_CreateField(hutOut, OGR_FD_GetFieldDefn(definition, i), TRUE);
        }
        // This vector owns the building geometries. The tree only refers to them, so they must
        // outlive it.
        std::vector<GEOSGeometry*> buildings;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
        // One pass serves two purposes: each building with a geometry enters the tree, and every
        // feature is written to the output unchanged. The tree must be complete before the first
        // hut is queried, because an STRtree takes no insertions after a query.
        while (OGRFeatureH feature = OGR_L_GetNextFeature(houseLayer)) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
                buildings.push_back(hutToGeos(context, g));
                GEOSSTRtree_insert_r(context, tree, buildings.back(), buildings.back());
            }
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(houseOut));
            OGR_F_SetFrom(copy, feature, TRUE);
            if (OGR_L_CreateFeature(houseOut, copy) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
        while (OGRFeatureH feature = OGR_L_GetNextFeature(hutLayer)) {
            OGRGeometryH g = OGR_F_GetGeometryRef(feature);
            if (g != nullptr) {
                GEOSGeometry* hut = hutToGeos(context, g);
                std::vector<GEOSGeometry*> met;
                // The query compares envelopes, so what it collects are candidates. The callback
                // cannot capture anything, being a plain C function pointer, and receives the
                // vector through its last argument.
                GEOSSTRtree_query_r(
                    context, tree, hut,
                    [](void* item, void* data) { static_cast<std::vector<GEOSGeometry*>*>(data)->push_back(static_cast<GEOSGeometry*>(item)); },
                    &met);
                // The hut shrinks from step to step, and the next building is tested against what
                // is left. A hut of 20 square metres that loses 5 to one building and 3 of the
                // remainder to another ends at 12.
                for (GEOSGeometry* building : met) {
                    // The predicate returns 1 for true, 0 for false and 2 for an error, so
                    // comparing with 1 skips a failed test as well as a miss.
                    if (GEOSIntersects_r(context, hut, building) != 1)
                        continue;
                    GEOSGeometry* rest = GEOSDifference_r(context, hut, building);
                    // The difference is a new geometry, so the old hut is destroyed before the
                    // variable takes the new one. On failure the result is null and the hut stays
                    // as it was.
                    if (rest != nullptr) {
                        GEOSGeom_destroy_r(context, hut);
                        hut = rest;
                    }
                }
                // A hut wholly covered by buildings has nothing left and is not written. An error
                // code of 2 also leaves it out.
                if (GEOSisEmpty_r(context, hut) == 0) {
                    OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(hutOut));
                    // SetFrom brings over the attributes along with the uncut geometry, so the cut
                    // one must be set afterwards. The feature takes ownership of it, which is why
                    // it is not destroyed separately.
                    OGR_F_SetFrom(copy, feature, TRUE);
                    OGR_F_SetGeometryDirectly(copy, hutToOgr(context, hut));
                    if (OGR_L_CreateFeature(hutOut, copy) != OGRERR_NONE)
                        std::abort();
                    OGR_F_Destroy(copy);
                }
                GEOSGeom_destroy_r(context, hut);
            }
            OGR_F_Destroy(feature);
        }
        // The tree goes before the geometries it refers to, and the context goes last because both
        // clean-ups still need it.
        GEOSSTRtree_destroy_r(context, tree);
        for (GEOSGeometry* g : buildings)
            GEOSGeom_destroy_r(context, g);
        // Closing the outputs finishes the files, so the cost of writing falls inside the timed
        // iteration.
        GDALClose(housesOut);
        GDALClose(hutsOut);
        GDALClose(housesIn);
        GDALClose(hutsIn);
        GEOS_finish_r(context);
    }
}

} // namespace

// Both sides run with 1 and 8 tiles, so the ratio can be compared at two input sizes.
BENCHMARK(BM_HutAdjuster)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeosBaseline)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

// Registers the drivers first, because the preparation of the inputs already looks up the
// shapefile driver.
int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
