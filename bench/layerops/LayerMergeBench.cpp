// The layer merge with the duplicate test beside GEOS and OGR, on the same
// shapefiles in the same run, alternating:
//
// - Merge_Ours: LayerFusion::dataMerge by path, every source feature, the
//   duplicate test on: the target is opened for update, each source feature
//   is looked for among the target features that contain it and left out
//   when one has exactly its vertices.
// - Merge_Geos: the target read with OGR into a GEOS STRtree, each source
//   geometry's envelope searched, candidates tested with GEOSContains_r and
//   GEOSEqualsExact_r (tolerance 0), and the features that find no copy
//   appended with OGR.
// Layers: Liechtenstein's 3,723 buildings tiled 8 times (29,784 polygons),
// merged into a fresh copy of themselves, so every feature is a duplicate.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"

#include <CartoOps/layer/LayerFusion.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kMergeTiles = 8;

BenchScratch::Folder& mergeFolder()
{
    static BenchScratch::Folder instance("layermerge-bench");
    GDALAllRegister();
    return instance;
}

const std::string& mergeSource()
{
    static const std::string path = BenchTiles::tiledShapefile(mergeFolder().path, "buildings", kMergeTiles);
    return path;
}

// A fresh copy of the tiled buildings to merge into.
std::string mergeTarget(const char* name)
{
    const std::string target = mergeFolder().path + "/" + name + ".shp";
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".rsi", ".qix"})
        std::filesystem::remove(std::filesystem::path(target).replace_extension(ext));
    if (BenchOgrGeos::copyShapefile(mergeSource(), target, name) <= 0)
        std::abort();
    return target;
}

void Merge_Ours(benchmark::State& state)
{
    const std::string source = mergeSource();
    long appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string target = mergeTarget("ours");
        state.ResumeTiming();
        if (!Vel::CartoKernel::LayerFusion::dataMerge(target.c_str(), source.c_str(),
                Vel::CartoKernel::LayerFusion::FidList(), true))
            std::abort();
        state.PauseTiming();
        GDALDatasetH check = GDALOpenEx(target.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        appended = static_cast<long>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(check, 0), TRUE));
        GDALClose(check);
        state.ResumeTiming();
    }
    state.counters["features"] = static_cast<double>(appended);
}

void Merge_Geos(benchmark::State& state)
{
    const std::string source = mergeSource();
    GEOSContextHandle_t h = GEOS_init_r();
    long appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string target = mergeTarget("geos");
        state.ResumeTiming();
        GDALDatasetH out = GDALOpenEx(target.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
        OGRLayerH to = GDALDatasetGetLayer(out, 0);
        std::vector<GEOSGeometry*> existing;
        std::vector<OGRFeatureH> ignored;
        BenchOgrGeos::readFeatures(h, to, ignored, existing);
        for (OGRFeatureH f : ignored)
            OGR_F_Destroy(f);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (GEOSGeometry* g : existing)
            GEOSSTRtree_insert_r(h, tree, g, g);
        GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH from = GDALDatasetGetLayer(in, 0);
        std::vector<unsigned char> wkb;
        OGR_L_ResetReading(from);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(from)) {
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            if (geometry != nullptr) {
                GEOSGeometry* g = BenchOgrGeos::fromOgr(h, geometry, wkb);
                struct Probe {
                    GEOSContextHandle_t h;
                    const GEOSGeometry* g;
                    bool found;
                } probe{h, g, false};
                GEOSGeometry* box = GEOSEnvelope_r(h, g);
                GEOSSTRtree_query_r(h, tree, box,
                    [](void* item, void* data) {
                        auto* p = static_cast<Probe*>(data);
                        const auto* candidate = static_cast<const GEOSGeometry*>(item);
                        if (!p->found && GEOSContains_r(p->h, candidate, p->g) == 1
                            && GEOSEqualsExact_r(p->h, candidate, p->g, 0.0) == 1)
                            p->found = true;
                    },
                    &probe);
                GEOSGeom_destroy_r(h, box);
                if (!probe.found) {
                    OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(to));
                    OGR_F_SetFrom(copy, feature, TRUE);
                    if (OGR_L_CreateFeature(to, copy) != OGRERR_NONE)
                        std::abort();
                    OGR_F_Destroy(copy);
                }
                GEOSGeom_destroy_r(h, g);
            }
            OGR_F_Destroy(feature);
        }
        GDALClose(in);
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* g : existing)
            GEOSGeom_destroy_r(h, g);
        appended = static_cast<long>(OGR_L_GetFeatureCount(to, TRUE));
        GDALClose(out);
    }
    GEOS_finish_r(h);
    state.counters["features"] = static_cast<double>(appended);
}

BENCHMARK(Merge_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Merge_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
