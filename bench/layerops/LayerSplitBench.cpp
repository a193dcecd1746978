// The split of a layer into one layer per class beside OGR doing the same
// job, on the same shapefile in the same run, alternating:
//
// - Split_Ours: LayerExtract::layeredLayer by path on "landuse", the layer
//   name kept, features without a geometry dropped: the classes found, each
//   class written into a staged shapefile beside the input, all moved into
//   place at the end.
// - Split_Ogr: one OGR pass over the input, each feature with a class and a
//   geometry appended to the shapefile of its class, made on first use.
// Layer: Liechtenstein's land use tiled 32 times (5,760 polygons, 18
// classes).

#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"

#include <CartoOps/layer/LayerExtract.h>

#include <benchmark/benchmark.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr int kSplitTiles = 32;

BenchScratch::Folder& splitFolder()
{
    static BenchScratch::Folder instance("layersplit-bench");
    GDALAllRegister();
    return instance;
}

const std::string& splitSource()
{
    static const std::string path = BenchTiles::tiledShapefile(splitFolder().path, "landuse", kSplitTiles);
    return path;
}

long splitLayersIn(const std::string& folder)
{
    long layers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".shp")
            ++layers;
    return layers;
}

void Split_Ours(benchmark::State& state)
{
    const std::string source = splitSource();
    for (auto _ : state) {
        if (!Vel::CartoKernel::LayerExtract::layeredLayer(source.c_str(), "landuse", true, true))
            std::abort();
    }
    // The input is in the folder too.
    state.counters["layers"] = static_cast<double>(splitLayersIn(splitFolder().path) - 1);
}

void Split_Ogr(benchmark::State& state)
{
    const std::string source = splitSource();
    const std::string folder = splitFolder().path + "/ogr";
    long layers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        state.ResumeTiming();
        GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH from = GDALDatasetGetLayer(in, 0);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(from);
        const int index = OGR_FD_GetFieldIndex(definition, "landuse");
        std::map<std::string, GDALDatasetH> outputs;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(from)) {
            const char* value = OGR_F_IsFieldSetAndNotNull(feature, index) ? OGR_F_GetFieldAsString(feature, index) : "";
            if (*value != '\0' && OGR_F_GetGeometryRef(feature) != nullptr) {
                GDALDatasetH& out = outputs[value];
                if (out == nullptr) {
                    const std::string name = std::string("landuse_") + value;
                    out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), (folder + "/" + name + ".shp").c_str(), 0,
                        0, 0, GDT_Unknown, nullptr);
                    OGRLayerH layer = GDALDatasetCreateLayer(out, name.c_str(), OGR_L_GetSpatialRef(from),
                        OGR_FD_GetGeomType(definition), nullptr);
                    for (int f = 0; f < OGR_FD_GetFieldCount(definition); ++f)
                        OGR_L_CreateField(layer, OGR_FD_GetFieldDefn(definition, f), TRUE);
                }
                OGRLayerH layer = GDALDatasetGetLayer(out, 0);
                OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(layer));
                OGR_F_SetFrom(copy, feature, TRUE);
                if (OGR_L_CreateFeature(layer, copy) != OGRERR_NONE)
                    std::abort();
                OGR_F_Destroy(copy);
            }
            OGR_F_Destroy(feature);
        }
        for (auto& entry : outputs)
            GDALClose(entry.second);
        GDALClose(in);
        layers = static_cast<long>(outputs.size());
    }
    state.counters["layers"] = static_cast<double>(layers);
}

BENCHMARK(Split_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Split_Ogr)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Split_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Split_Ogr)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
