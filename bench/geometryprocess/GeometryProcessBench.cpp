// DataGeometryProcess::geometryMulti2Single and polygon2Polyline over a
// shapefile of 100,000 generated multipolygons (three parts each, one with
// a hole) with CODE, NAME and VALUE, beside GDAL doing the same on the same
// layer in the same run: the library forms of
//   ogr2ogr -explodecollections   (one feature per part, attributes copied)
//   ogr2ogr -nlt MULTILINESTRING  (each polygon's rings as a multi-line)
// Each run opens the source, creates a new shapefile and writes every
// result feature. Times are process CPU times. VEL_BENCH_SMALL=1 divides
// the count by ten for a quick run.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/geometry/DataGeometryProcess.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Vel::StoreCore::DataStore;

// Only the first character is looked at, so 1 and 10 both shrink the run, while an unset or empty
// variable or any other start leaves the count as it is.
int scaled(int count)
{
    const char* small = std::getenv("VEL_BENCH_SMALL");
    return small != nullptr && *small == '1' ? count / 10 : count;
}

// Set during program start, so the environment variable must be in place before the process is
// launched. In a small run 100,000 becomes 10,000, and the expected output falls from 300,000 to
// 30,000 features.
const int kFeatures = scaled(100000);
const int kParts = 3;

std::string scratchFolder()
{
    return BenchScratch::scratchFolder("geometryprocess-bench");
}

// Places the vertices counterclockwise at equal angles, and closing the ring repeats the first: 8
// vertices give 9 points. The caller owns the result.
OGRGeometryH ring(double cx, double cy, double r, int vertices)
{
    OGRGeometryH g = OGR_G_CreateGeometry(wkbLinearRing);
    for (int k = 0; k < vertices; ++k) {
        const double angle = 2.0 * M_PI * k / vertices;
        OGR_G_AddPoint_2D(g, cx + r * std::cos(angle), cy + r * std::sin(angle));
    }
    OGR_G_CloseRings(g);
    return g;
}

// The source layer: feature i holds kParts octagons in a row of its cell;
// the first has an octagonal hole.
const std::string& sourceLayer()
{
    // An empty path means the layer has not been built yet; after the first call the stored path
    // is returned at once.
    static std::string path;
    if (!path.empty())
        return path;
    path = scratchFolder() + "/multipolygons.shp";
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown,
                                      nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "multipolygons", nullptr, wkbMultiPolygon, nullptr);
    BenchOgrGeos::addField(layer, "CODE", OFTInteger);
    BenchOgrGeos::addField(layer, "NAME", OFTString, 32);
    BenchOgrGeos::addField(layer, "VALUE", OFTReal, 18, 6);
    // Makes the grid roughly square in cell counts: the root of 100,000 is about 316.2, so there
    // are 317 columns, and 100 in a small run.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(kFeatures))));
    for (int i = 0; i < kFeatures; ++i) {
        // Cells are 40 wide and 10 high. The octagons are centred at 5, 17 and 29 with radius 4,
        // so they cover x from 1 to 33 and y from 1 to 9. Parts lie 4 apart and neither parts nor
        // features touch.
        const double x0 = 40.0 * (i % columns);
        const double y0 = 10.0 * (i / columns);
        OGRGeometryH multi = OGR_G_CreateGeometry(wkbMultiPolygon);
        for (int p = 0; p < kParts; ++p) {
            OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
            // Each Directly call hands ownership upwards, from ring to polygon to multipolygon to
            // feature, so destroying the feature frees the whole tree.
            OGR_G_AddGeometryDirectly(polygon, ring(x0 + 5.0 + 12.0 * p, y0 + 5.0, 4.0, 8));
            // The second ring of a polygon is a hole. It shares the centre of the shell, and its
            // radius of 1.5 keeps it well inside.
            if (p == 0)
                OGR_G_AddGeometryDirectly(polygon, ring(x0 + 5.0, y0 + 5.0, 1.5, 8));
            OGR_G_AddGeometryDirectly(multi, polygon);
        }
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, i);
        OGR_F_SetFieldString(feature, 1, ("parcel " + std::to_string(i)).c_str());
        OGR_F_SetFieldDouble(feature, 2, i / 3.0);
        OGR_F_SetGeometryDirectly(feature, multi);
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(feature);
    }
    // The benchmarks open this file by path, so it has to be flushed and closed first.
    GDALClose(dataset);
    return path;
}

// The callers ask for the path before they read the CPU clock, so preparing the folder is not part
// of the reported time.
std::string freshOutput(const char* name)
{
    return BenchScratch::freshFolder(scratchFolder() + "/out") + "/" + name + ".shp";
}

// Adds up the CPU time of all threads of the process and leaves out time spent waiting, for
// example on the disk. 2 seconds and 500,000,000 nanoseconds give 2500.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e6;
}

// Takes the source and then the result store; both conversions measured here are passed through
// this type.
typedef bool (*Conversion)(DataStore*, DataStore*);

// Here type is the geometry type of the result layer and expected the number of features a
// complete conversion must write.
void runOurs(benchmark::State& state, Conversion convert, Vel::Geometries::GeometryType type, long expected)
{
    const std::string source = sourceLayer();
    long written = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshOutput("ours");
        state.ResumeTiming();
        const double start = cpuMs();
        DataStore* input = static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, source.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
        // The clone lets the geometry type change while the source keeps its own schema. It is
        // freed at the end of the iteration, after both stores are released.
        std::unique_ptr<Vel::StoreCore::FeatureSchema> schema(input->GetFeatureSchema()->Clone());
        schema->SetGeomType(type);
        DataStore* result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            input, path.c_str(), "ours", Vel::StoreCore::DatastoreType_SHP, true, false, schema.get());
        // Once false, ok stays false, so a failure in one iteration is still reported after the
        // loop. The short circuit also keeps convert from being called without a result store.
        ok = ok && result != nullptr && convert(input, result);
        written = result != nullptr ? result->GetFeatureCount(true) : 0;
        // Releasing comes before the clock is read again, so work left until the stores close is
        // counted.
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(input, true);
        // The benchmark library expects seconds, while cpuMs gives milliseconds.
        state.SetIterationTime((cpuMs() - start) / 1000.0);
    }
    if (!ok || written != expected)
        state.SkipWithError("the conversion did not write every feature");
    state.counters["written"] = static_cast<double>(written);
}

// The OGR loop: every source feature becomes the features make() lists.
template <class Make> void runOgr(benchmark::State& state, OGRwkbGeometryType type, long expected, Make make)
{
    const std::string source = sourceLayer();
    long written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshOutput("ogr");
        state.ResumeTiming();
        const double start = cpuMs();
        GDALDatasetH input = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH inLayer = GDALDatasetGetLayer(input, 0);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(inLayer);
        GDALDatasetH output =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH outLayer = GDALDatasetCreateLayer(output, "ogr", OGR_L_GetSpatialRef(inLayer), type, nullptr);
        // The last argument allows the driver to adjust a field it cannot store exactly as
        // defined.
        for (int f = 0; f < OGR_FD_GetFieldCount(definition); ++f)
            OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, f), TRUE);
        OGRFeatureDefnH outDefinition = OGR_L_GetLayerDefn(outLayer);
        OGR_L_ResetReading(inLayer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(inLayer)) {
            // make decides how many features come out by calling the writer once for each
            // geometry. The writer takes ownership of what it is given.
            make(feature, [&](OGRGeometryH geometry) {
                OGRFeatureH copy = OGR_F_Create(outDefinition);
                // Copies the attributes and also the source geometry, which the next call
                // replaces; the order of the two must stay.
                OGR_F_SetFrom(copy, feature, TRUE);
                OGR_F_SetGeometryDirectly(copy, geometry);
                if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                    std::abort();
                OGR_F_Destroy(copy);
            });
            OGR_F_Destroy(feature);
        }
        // Counted while the output is open, since the layer handle ends with its dataset.
        written = static_cast<long>(OGR_L_GetFeatureCount(outLayer, TRUE));
        GDALClose(output);
        GDALClose(input);
        state.SetIterationTime((cpuMs() - start) / 1000.0);
    }
    if (written != expected)
        state.SkipWithError("OGR did not write every feature");
    state.counters["written"] = static_cast<double>(written);
}

void BM_Multi2Single_Ogr(benchmark::State& state)
{
    // -explodecollections: one feature per member, each a clone.
    runOgr(state, wkbPolygon, static_cast<long>(kFeatures) * kParts, [](OGRFeatureH feature, auto write) {
        OGRGeometryH g = OGR_F_GetGeometryRef(feature);
        // Relies on the source features being multipolygons: the children of a plain polygon would
        // be its rings. The parts belong to the feature, so a clone is handed to the writer.
        for (int i = 0; g != nullptr && i < OGR_G_GetGeometryCount(g); ++i)
            write(OGR_G_Clone(OGR_G_GetGeometryRef(g, i)));
    });
}

void BM_Multi2Single_Ours(benchmark::State& state)
{
    runOurs(state, Vel::OverlayOps::DataGeometryProcess::geometryMulti2Single, Vel::Geometries::GeometryType_Polygon,
            static_cast<long>(kFeatures) * kParts);
}

void BM_Polygon2Polyline_Ogr(benchmark::State& state)
{
    // -explodecollections -nlt MULTILINESTRING: each polygon's rings as one
    // multi-line, the same output as polygon2Polyline.
    runOgr(state, wkbMultiLineString, static_cast<long>(kFeatures) * kParts, [](OGRFeatureH feature, auto write) {
        // Forcing the type consumes the clone and returns the geometry that the writer takes over,
        // so nothing is left to free. The first part of a feature has a hole and gives two lines;
        // the other two parts give one each.
        OGRGeometryH g = OGR_F_GetGeometryRef(feature);
        for (int i = 0; g != nullptr && i < OGR_G_GetGeometryCount(g); ++i)
            write(OGR_G_ForceToMultiLineString(OGR_G_Clone(OGR_G_GetGeometryRef(g, i))));
    });
}

void BM_Polygon2Polyline_Ours(benchmark::State& state)
{
    runOurs(state, Vel::OverlayOps::DataGeometryProcess::polygon2Polyline,
            Vel::Geometries::GeometryType_MultiLineString, static_cast<long>(kFeatures) * kParts);
}

} // namespace

// With manual time the report uses what SetIterationTime was given, so the figures are CPU times
// and the same for both sides.
BENCHMARK(BM_Multi2Single_Ogr)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Multi2Single_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Polygon2Polyline_Ogr)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Polygon2Polyline_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The drivers are registered before any benchmark runs, because sourceLayer and runOgr look them
// up without registering them.
int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
