// The county data merge (CityMergeRunner::exportDataResult) beside GDAL
// appending the same county shapefiles into one shapefile per layer.
//
// The county folders are made once, in a private temporary folder: 10
// counties, each with a point, a line and a polygon layer of
// VEL_CITYMERGE_FEATURES features (100,000 unless the environment says
// otherwise) and three attribute fields.

#include "../common/ScratchFolder.h"

#include <TaskRunner/CityMergeRunner.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>
#include <cpl_string.h>
#include <ogr_srs_api.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sets both the number of folders made and the number read back by the GDAL benchmark, and enters
// the item counts. The folder names have two digits, county00 to county09.
constexpr int kCounties = 10;
// The position is the layer number: it must agree with the types array in writeCounty and the
// branches of makeGeometry. The loop bound there and the factor 3LL in the item counts stand for
// this length.
const char* const kLayers[] = {"points", "lines", "polygons"};

int featuresPerLayer()
{
    // An unset, non-numeric, zero or negative value gives 100000, while atoi reads "250k" as 250.
    // The item counts call this again, so the variable must not change after the folders are made.
    const char* text = std::getenv("VEL_CITYMERGE_FEATURES");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 100000;
}

// The caller owns the result. The shapes reach at most 5 units from (x, y), which keeps them
// within the 10-unit grid step of writeCounty.
OGRGeometryH makeGeometry(int layer, double x, double y)
{
    if (layer == 0) {
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, x, y);
        return point;
    }
    if (layer == 1) {
        OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
        OGR_G_AddPoint_2D(line, x, y);
        OGR_G_AddPoint_2D(line, x + 3, y + 1);
        OGR_G_AddPoint_2D(line, x + 5, y + 4);
        return line;
    }
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    OGR_G_AddPoint_2D(ring, x, y);
    OGR_G_AddPoint_2D(ring, x + 4, y);
    OGR_G_AddPoint_2D(ring, x + 4, y + 4);
    OGR_G_AddPoint_2D(ring, x, y + 4);
    // A polygon ring has to end on its first point.
    OGR_G_AddPoint_2D(ring, x, y);
    OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
    // The polygon takes over the ring, so the ring is not destroyed here.
    OGR_G_AddGeometryDirectly(polygon, ring);
    return polygon;
}

void writeCounty(const std::string& folder, int county, int count)
{
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    const OGRwkbGeometryType types[] = {wkbPoint, wkbLineString, wkbPolygon};
    for (int layer = 0; layer < 3; ++layer) {
        const std::string path = folder + "/" + kLayers[layer] + ".shp";
        GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        // The list is ours, and creating the layer does not take it over, hence the CSLDestroy
        // after the call.
        char** options = CSLSetNameValue(nullptr, "ENCODING", "UTF-8");
        OGRLayerH out = GDALDatasetCreateLayer(dataset, kLayers[layer], nullptr, types[layer], options);
        CSLDestroy(options);
        OGRFieldDefnH id = OGR_Fld_Create("ID", OFTInteger);
        OGRFieldDefnH name = OGR_Fld_Create("NAME", OFTString);
        OGR_Fld_SetWidth(name, 20);
        OGRFieldDefnH value = OGR_Fld_Create("VALUE", OFTReal);
        OGR_Fld_SetWidth(value, 16);
        OGR_Fld_SetPrecision(value, 4);
        // The order of this list fixes the field indexes 0, 1 and 2 used below. The layer copies
        // each definition, so ours can be destroyed at once.
        for (OGRFieldDefnH field : {id, name, value}) {
            OGR_L_CreateField(out, field, TRUE);
            OGR_Fld_Destroy(field);
        }
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(out);
        for (int i = 0; i < count; ++i) {
            OGRFeatureH feature = OGR_F_Create(definition);
            OGR_F_SetFieldInteger(feature, 0, i);
            OGR_F_SetFieldString(feature, 1, ("c" + std::to_string(county) + "_" + std::to_string(i)).c_str());
            OGR_F_SetFieldDouble(feature, 2, i * 0.25);
            // A row holds 1000 features, 10 units apart, and the integer division picks the row.
            // Feature 1500 of county 3 lands at x = 3000 + 5000 = 8000 and y = 10.
            const double x = 1000.0 * county + (i % 1000) * 10.0;
            const double y = (i / 1000) * 10.0;
            // The feature takes over the geometry, and OGR_F_Destroy frees both.
            OGR_F_SetGeometryDirectly(feature, makeGeometry(layer, x, y));
            if (OGR_L_CreateFeature(out, feature) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(feature);
        }
        // Closing writes out what the driver still holds, so the benchmarks find complete files.
        GDALClose(dataset);
    }
}

struct Counties {
    BenchScratch::Folder folder{"vel-citymerge"};
    // An alias for the path inside folder, so folder must stay declared before it: members are
    // initialised in the order of declaration.
    const std::string& root = folder.path;
    std::string city;
    Counties()
    {
        GDALAllRegister();
        // With an empty path the city folder would become /city, at the root of the file system.
        if (root.empty())
            std::abort();
        city = root + "/city";
        fs::create_directory(city);
        const int count = featuresPerLayer();
        for (int county = 0; county < kCounties; ++county) {
            char name[16];
            std::snprintf(name, sizeof(name), "county%02d", county);
            fs::create_directory(city + "/" + name);
            writeCounty(city + "/" + name, county, count);
        }
    }
};

const Counties& counties()
{
    // Built on the first call and shared by both benchmarks after that. Both call it ahead of
    // their timed loop, so making the files is not in the figures.
    static Counties made;
    return made;
}

void BM_CityMergeRunner(benchmark::State& state)
{
    const Counties& data = counties();
    const std::string out = data.root + "/vel";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        Vel::TaskRunner::CityMergeRunner runner;
        runner.setSrcFilePath(data.city.c_str());
        runner.setDstFilePath(out.c_str());
        runner.setLcaName("none");
        if (!runner.exportDataResult() || !runner.error().empty())
            state.SkipWithError(runner.error().c_str());
    }
    // With the defaults one iteration counts 3 x 10 x 100,000 = 3,000,000 features. BM_GdalAppend
    // uses the same product, so the two rates can be compared.
    state.SetItemsProcessed(state.iterations() * 3LL * kCounties * featuresPerLayer());
}

// What ogr2ogr -append does, layer by layer: the first county's file gives
// the target's fields, every county's features are appended.
void BM_GdalAppend(benchmark::State& state)
{
    const Counties& data = counties();
    const std::string out = data.root + "/gdal";
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        // The shapefiles are created directly in this folder, so it has to exist before the clock
        // starts again.
        fs::create_directory(out);
        state.ResumeTiming();
        for (const char* layer : kLayers) {
            GDALDatasetH target = nullptr;
            OGRLayerH targetLayer = nullptr;
            for (int county = 0; county < kCounties; ++county) {
                char name[16];
                std::snprintf(name, sizeof(name), "county%02d", county);
                const std::string path = data.city + "/" + name + "/" + layer + ".shp";
                GDALDatasetH source = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
                OGRLayerH sourceLayer = GDALDatasetGetLayer(source, 0);
                // A null target marks the first county of the layer. It stays open over the later
                // counties, which only add features to it.
                if (target == nullptr) {
                    target = GDALCreate(driver, (out + "/" + layer + ".shp").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
                    char** options = CSLSetNameValue(nullptr, "ENCODING", "UTF-8");
                    targetLayer = GDALDatasetCreateLayer(target, layer, OGR_L_GetSpatialRef(sourceLayer),
                        OGR_L_GetGeomType(sourceLayer), options);
                    CSLDestroy(options);
                    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(sourceLayer);
                    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
                        OGR_L_CreateField(targetLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
                }
                OGRFeatureDefnH targetDefinition = OGR_L_GetLayerDefn(targetLayer);
                OGR_L_ResetReading(sourceLayer);
                while (OGRFeatureH feature = OGR_L_GetNextFeature(sourceLayer)) {
                    // The copy is made from the target's definition, and OGR_F_SetFrom matches the
                    // fields by name. It carries no feature id over, so the driver appends instead
                    // of meeting the ids 0, 1, 2 of each county again.
                    OGRFeatureH copy = OGR_F_Create(targetDefinition);
                    OGR_F_SetFrom(copy, feature, TRUE);
                    if (OGR_L_CreateFeature(targetLayer, copy) != OGRERR_NONE)
                        state.SkipWithError("GDAL write failed");
                    OGR_F_Destroy(copy);
                    OGR_F_Destroy(feature);
                }
                GDALClose(source);
            }
            // Closed with the clock running, so the last writes to disk are counted.
            GDALClose(target);
        }
    }
    state.SetItemsProcessed(state.iterations() * 3LL * kCounties * featuresPerLayer());
}

// A fixed count of three keeps the library from choosing its own number of these long iterations.
BENCHMARK(BM_CityMergeRunner)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GdalAppend)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
