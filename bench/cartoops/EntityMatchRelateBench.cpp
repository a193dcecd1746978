// The entity match over the Liechtenstein land use (entity) against the
// buildings (need-entity), both tiled side by side (shifted copies):
// buildings intersecting each land use polygon, "name" compared, the
// matches written to a shapefile. Beside it in the same run: an OGR
// baseline of the same work (a spatial filter per land use feature, the
// exact intersection test and the name comparison, the matched buildings
// copied to a new shapefile; the texts compared by the operator's own
// likeness). Target: at most 1.5 times the baseline.
// Argument: the number of tiles. Counter: need-entity features written.

#include <CartoOps/match/DataEntityMatchRelate.h>

#include <OverlayOps/DataStoreImport.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <set>
#include <string>

namespace {

using Vel::CartoKernel::DataEntityMatchRelate;
using Vel::StoreCore::DataStore;

// Both benchmarks write into this one folder, which is why their results carry different names,
// matched.shp and ogr_matched.shp.
std::string matchBenchScratch() { return BenchScratch::scratchFolder("entity-match-bench"); }

// The land use width is passed whichever layer is named. Buildings and land use are thus tiled
// with the same step, and a shifted building copy stays over its own land use copy; with a layer's
// own width the copies would drift apart.
std::string matchBenchLayer(const char* name, int tiles)
{
    return BenchTiles::tiledShapefile(matchBenchScratch(), name, tiles, BenchTiles::liechtensteinWidth("landuse"));
}

// The clock covers the operator's set-up, the match and the release of the result. Opening the
// inputs and creating the result happen while it is paused.
void BM_EntityMatchRelate(benchmark::State& state)
{
    GDALAllRegister();
    const int tiles = static_cast<int>(state.range(0));
    const std::string landusePath = matchBenchLayer("landuse", tiles);
    const std::string buildingsPath = matchBenchLayer("buildings", tiles);
    const std::string target = matchBenchScratch() + "/matched.shp";
    double written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DataStore* landuse = BenchShapefiles::openStore(landusePath);
        DataStore* buildings = BenchShapefiles::openStore(buildingsPath);
        DataStore* matched = BenchShapefiles::createLike(buildings, target);
        state.ResumeTiming();
        DataEntityMatchRelate op;
        op.setDataStore_Entity(landuse);
        op.setDataStore_NeedEntity(buildings);
        op.setOutPutNeedEntityDataStore(matched);
        op.setRelateRule(Vel::StoreCore::SpatialOperations_Intersects);
        op.addEntityFieldName("name");
        op.addNeedEntityFieldName("name");
        // SkipWithError marks the run as failed but does not leave the loop body, so the stores
        // below are still released.
        if (!op.process())
            state.SkipWithError("the match failed");
        // Released with the clock running, so that any writing left to the release is counted, and
        // before the file is opened again for the count.
        BenchShapefiles::release(matched);
        state.PauseTiming();
        BenchShapefiles::release(buildings);
        BenchShapefiles::release(landuse);
        // The count is taken from the finished file through OGR, not from the operator, so it
        // tells what reached the disk. A file that does not open counts as 0.
        GDALDatasetH check = GDALOpenEx(target.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        written = check != nullptr ? static_cast<double>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(check, 0), TRUE)) : 0;
        if (check != nullptr)
            GDALClose(check);
        // The clock must run again here, because the next round starts with PauseTiming, which
        // expects a running timer.
        state.ResumeTiming();
    }
    state.counters["features"] = written;
}

// A nested loop: for each land use polygon the buildings are filtered and tested, and the ids of
// the matches are collected. The buildings are copied in a second pass, once all matches are
// known.
void BM_OgrBaseline(benchmark::State& state)
{
    GDALAllRegister();
    const int tiles = static_cast<int>(state.range(0));
    const std::string landusePath = matchBenchLayer("landuse", tiles);
    const std::string buildingsPath = matchBenchLayer("buildings", tiles);
    const std::string target = matchBenchScratch() + "/ogr_matched.shp";
    double written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchShapefiles::removeShapefile(target);
        state.ResumeTiming();
        GDALDatasetH entityData = GDALOpenEx(landusePath.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        GDALDatasetH needData = GDALOpenEx(buildingsPath.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH entities = GDALDatasetGetLayer(entityData, 0);
        OGRLayerH needs = GDALDatasetGetLayer(needData, 0);
        const int entityName = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(entities), "name");
        const int needName = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(needs), "name");
        // A building that meets several polygons must be written once. If building 12 matches two
        // land use polygons, the second insert changes nothing and the size grows by 1, not 2. The
        // set also gives the ids in ascending order for the copying.
        std::set<GIntBig> kept;
        OGR_L_ResetReading(entities);
        while (OGRFeatureH entity = OGR_L_GetNextFeature(entities)) {
            // Borrowed from the feature, so it is valid until entity is destroyed at the end of
            // this round and must not be freed here.
            OGRGeometryH geometry = OGR_F_GetGeometryRef(entity);
            // Copied into a string, since the text OGR returns belongs to the feature and may not
            // last beyond the next call on it.
            const std::string name = OGR_F_GetFieldAsString(entity, entityName);
            if (geometry != nullptr) {
                // The filter narrows the candidates and may let through buildings whose envelopes
                // merely overlap the polygon's, so the intersection test below still decides.
                OGR_L_SetSpatialFilter(needs, geometry);
                // The scan for the preceding polygon ran to the end of the layer, so reading has
                // to start over.
                OGR_L_ResetReading(needs);
                while (OGRFeatureH need = OGR_L_GetNextFeature(needs)) {
                    OGRGeometryH shape = OGR_F_GetGeometryRef(need);
                    // The tests stop at the first failure, so texts are compared just for
                    // buildings that intersect. A polygon without a name takes every building it
                    // intersects; with a name, a likeness above 0 is enough.
                    if (shape != nullptr && OGR_G_Intersects(geometry, shape)
                        && (name.empty() || Vel::CartoKernel::cacTextMatchRatio(OGR_F_GetFieldAsString(need, needName), name) > 0))
                        kept.insert(OGR_F_GetFID(need));
                    OGR_F_Destroy(need);
                }
            }
            OGR_F_Destroy(entity);
        }
        OGR_L_SetSpatialFilter(needs, nullptr);
        GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), target.c_str(), 0, 0, 0, GDT_Unknown,
            nullptr);
        OGRLayerH outLayer = GDALDatasetCreateLayer(out, "ogr_matched", OGR_L_GetSpatialRef(needs),
            OGR_L_GetGeomType(needs), nullptr);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(needs);
        // The fields must exist before the first copy is created, because a copy takes its shape
        // from the output layer's definition.
        for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
            OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
        for (GIntBig fid : kept) {
            OGRFeatureH need = OGR_L_GetFeature(needs, fid);
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
            // Copies geometry and attributes, so copy and need are destroyed separately. TRUE lets
            // the copy go on when a field does not carry over.
            OGR_F_SetFrom(copy, need, TRUE);
            if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                state.SkipWithError("OGR refused a feature");
            OGR_F_Destroy(copy);
            OGR_F_Destroy(need);
        }
        // Closing writes out what the driver still holds, so it belongs to the timed work.
        GDALClose(out);
        GDALClose(needData);
        GDALClose(entityData);
        written = static_cast<double>(kept.size());
    }
    state.counters["features"] = written;
}

// Both benchmarks run the same fixed number of rounds on the same tiling, which keeps their times
// comparable.
BENCHMARK(BM_EntityMatchRelate)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OgrBaseline)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
