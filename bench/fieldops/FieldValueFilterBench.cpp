// The field value filter beside OGR doing the same job, on the same
// shapefile in the same run, alternating:
//
// - Filter_Ours: FieldValueFilter over open stores, "name" and "osm_id"
//   upper-cased and cut to 0 decimals, into a new shapefile made after the
//   source (created and released inside the timing).
// - Filter_Ogr: one OGR pass (OGR_L_GetNextFeature), the same edit of the
//   two texts in plain C++, each feature written with OGR_L_CreateFeature
//   into a new shapefile of the same fields.
// Layer: Liechtenstein's roads tiled 16 times (44,016 lines).

#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <CartoOps/field/FieldValueFilter.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kFilterTiles = 16;

BenchScratch::Folder& filterFolder()
{
    static BenchScratch::Folder instance("fieldfilter-bench");
    GDALAllRegister();
    return instance;
}

const std::string& filterSource()
{
    static const std::string path = BenchTiles::tiledShapefile(filterFolder().path, "roads", kFilterTiles);
    return path;
}

// The edit both sides make: ASCII letters upper-cased, then a decimal
// point and what follows it cut when the text is digits and points.
std::string filterBenchEdit(std::string text)
{
    bool numeric = !text.empty();
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        numeric = numeric && ((c >= '0' && c <= '9') || c == '.');
    }
    if (numeric) {
        const size_t point = text.find('.');
        if (point != std::string::npos)
            text.erase(point);
    }
    return text;
}

void Filter_Ours(benchmark::State& state)
{
    const std::string source = filterSource();
    const std::string output = filterFolder().path + "/ours.shp";
    long written = 0;
    for (auto _ : state) {
        BenchShapefiles::CopyStores stores(source, output, "ours");
        Vel::StoreCore::DataStore* from = stores.from;
        Vel::StoreCore::DataStore* to = stores.to;
        Vel::CartoKernel::FieldValueFilter op;
        op.addSrcDataStore(from);
        op.addResultDataStore(to);
        op.addChangeField("name");
        op.addChangeField("osm_id");
        op.setChangeCase(0x1);
        op.setFloatNum(0);
        if (!op.process())
            std::abort();
        written = to->GetFeatureCount(true);
    }
    state.counters["features"] = static_cast<double>(written);
}

void Filter_Ogr(benchmark::State& state)
{
    const std::string source = filterSource();
    const std::string output = filterFolder().path + "/ogr.shp";
    long written = 0;
    for (auto _ : state) {
        GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH from = GDALDatasetGetLayer(in, 0);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(from);
        GDALDatasetH out =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), output.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH to = GDALDatasetCreateLayer(out, "ogr", OGR_L_GetSpatialRef(from), OGR_FD_GetGeomType(definition),
            nullptr);
        for (int f = 0; f < OGR_FD_GetFieldCount(definition); ++f)
            OGR_L_CreateField(to, OGR_FD_GetFieldDefn(definition, f), TRUE);
        const int fields[] = {OGR_FD_GetFieldIndex(definition, "name"), OGR_FD_GetFieldIndex(definition, "osm_id")};
        written = 0;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(from)) {
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(to));
            OGR_F_SetFrom(copy, feature, TRUE);
            for (const int field : fields)
                if (OGR_F_IsFieldSetAndNotNull(feature, field))
                    OGR_F_SetFieldString(copy, field, filterBenchEdit(OGR_F_GetFieldAsString(feature, field)).c_str());
            if (OGR_L_CreateFeature(to, copy) != OGRERR_NONE)
                std::abort();
            ++written;
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
        GDALClose(out);
        GDALClose(in);
    }
    state.counters["features"] = static_cast<double>(written);
}

BENCHMARK(Filter_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Filter_Ogr)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Filter_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Filter_Ogr)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
