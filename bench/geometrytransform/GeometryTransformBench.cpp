// DataGeometryTransform and DataGeometryProcess::bufferGeometry beside GDAL
// on the same generated shapefiles (UTM zone 32N, CODE and NAME), in the
// same run:
// - an offset of (10, 0) over 1,000,000 points and over 100,000 lines of 20
//   vertices, beside GDALVectorTranslate with OGR's SQLite dialect
//   (SELECT ST_Translate(geometry, 10, 0, 0), * FROM t);
// - re-projection of the 1,000,000 points to WGS 84, beside
//   GDALVectorTranslate -t_srs EPSG:4326 (the library form of ogr2ogr);
// - buffers by 5 (8 segments a quadrant) of 100,000 octagons, beside
//   SELECT ST_Buffer(geometry, 5), * FROM t.
// Each run opens the source and writes a new shapefile. Times are process
// CPU times. VEL_BENCH_SMALL=1 divides the counts by ten.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/geometry/DataGeometryProcess.h>
#include <OverlayOps/geometry/DataGeometryTransform.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Integer division, so the small run has 100,000 points, 10,000 lines and 10,000 polygons. Only a
// value that starts with 1 selects it.
int scaled(int count)
{
    const char* small = std::getenv("VEL_BENCH_SMALL");
    return small != nullptr && *small == '1' ? count / 10 : count;
}

// These counts size the generated layers and are also the least number of features each run must
// write. They are fixed at program start, from the environment found then.
const int kPoints = scaled(1000000);
const int kLines = scaled(100000);
const int kPolygons = scaled(100000);

std::string scratchFolder() { return BenchScratch::scratchFolder("geometrytransform-bench"); }

// Process time covers all threads, so work a library spreads over several threads is added up
// rather than hidden by a shorter wall time.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e6;
}

// A shapefile layer "t" in UTM zone 32N with CODE and NAME; make(i) gives
// feature i's geometry.
std::string writeLayer(const std::string& name, OGRwkbGeometryType type, int count,
                       const std::function<OGRGeometryH(int)>& make)
{
    // Each layer gets a folder of its own because the file is called t.shp every time. That name
    // is also the layer name, which the SQL statements rely on when they select from t.
    const std::string folder = BenchScratch::freshFolder(scratchFolder() + "/" + name);
    const std::string path = folder + "/t.shp";
    OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(utm, 32632);
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "t", utm, type, nullptr);
    BenchOgrGeos::addField(layer, "CODE", OFTInteger);
    BenchOgrGeos::addField(layer, "NAME", OFTString, 24);
    for (int i = 0; i < count; ++i) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, i);
        OGR_F_SetFieldString(feature, 1, ("feature " + std::to_string(i)).c_str());
        // The feature takes ownership of the geometry, so make must return a new one for each
        // index.
        OGR_F_SetGeometryDirectly(feature, make(i));
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(feature);
    }
    // Closing flushes the file before its path is returned; the spatial reference is destroyed
    // only after the dataset that was created with it.
    GDALClose(dataset);
    OSRDestroySpatialReference(utm);
    return path;
}

// Seeded places over 40 km x 40 km of the zone.
double placeX(int i) { return 500000.0 + std::fmod(i * 7919.0, 40000.0) + (i % 7) * 0.37; }
// Depends on the index alone, so a feature lies at the same place in every run. For i = 1 the
// remainder is 24,729 and the second term 0.19, which gives 5,224,729.19. The small term gives the
// coordinates decimals.
double placeY(int i) { return 5200000.0 + std::fmod(i * 104729.0, 40000.0) + (i % 11) * 0.19; }

const std::string& pointLayer()
{
    // Built at the first call and kept for the offset and the projection benchmarks, which
    // therefore read the same file.
    static const std::string path = writeLayer("points", wkbPoint, kPoints, [](int i) {
        OGRGeometryH g = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(g, 0, placeX(i), placeY(i));
        return g;
    });
    return path;
}

const std::string& lineLayer()
{
    // Each line starts at its feature's place and runs 95 units in x, 19 steps of 5, while y sways
    // by up to 3 along a sine curve.
    static const std::string path = writeLayer("lines", wkbLineString, kLines, [](int i) {
        OGRGeometryH g = OGR_G_CreateGeometry(wkbLineString);
        for (int k = 0; k < 20; ++k)
            OGR_G_AddPoint_2D(g, placeX(i) + 5.0 * k, placeY(i) + 3.0 * std::sin(k * 0.7));
        return g;
    });
    return path;
}

const std::string& polygonLayer()
{
    // Octagons with a radius of 6 round the feature's place. Closing adds a ninth point equal to
    // the first, and the polygon takes ownership of the ring.
    static const std::string path = writeLayer("polygons", wkbPolygon, kPolygons, [](int i) {
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (int k = 0; k < 8; ++k) {
            const double angle = 2.0 * M_PI * k / 8;
            OGR_G_AddPoint_2D(ring, placeX(i) + 6.0 * std::cos(angle), placeY(i) + 6.0 * std::sin(angle));
        }
        OGR_G_CloseRings(ring);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(polygon, ring);
        return polygon;
    });
    return path;
}

std::string freshOutput(const char* name)
{
    return BenchScratch::freshFolder(scratchFolder() + "/out") + "/" + name + ".shp";
}

// Opens the source, makes a new shapefile after it (with the spatial
// reference given as WKT, or the source's) and runs work on the two.
void runOurs(benchmark::State& state, const std::string& source, long expected, const char* reference,
             const std::function<bool(DataStore*, DataStore*)>& work)
{
    long written = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshOutput("ours");
        state.ResumeTiming();
        const double start = cpuMs();
        DataStore* input = static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, source.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
        // Stays null if the source does not open, which then counts as a failed run with nothing
        // written.
        DataStore* result = nullptr;
        if (input != nullptr && reference == nullptr)
            result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
                input, path.c_str(), "ours", Vel::StoreCore::DatastoreType_SHP, true, false, nullptr);
        else if (input != nullptr)
            result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
                Vel::StoreCore::DatastoreType_SHP, path.c_str(), "ours", input->GetFeatureSchema(), reference,
                Vel::StoreCore::SpatialReferenceType_Wkt, true, false);
        // work is called only with both stores present. A failure is remembered across iterations,
        // so a later success cannot hide it.
        ok = ok && result != nullptr && work(input, result);
        written = result != nullptr ? result->GetFeatureCount(true) : 0;
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(input, true);
        // Taken after both stores are released, so closing the output belongs to the measured
        // time.
        state.SetIterationTime((cpuMs() - start) / 1000.0);
    }
    // Fewer features than expected is an error, more is accepted. The stored error text is added
    // to the message to tell why a run failed.
    if (!ok || written < expected)
        state.SkipWithError(("the run did not write every feature: " + Vel::StoreCore::LastError::text()).c_str());
    state.counters["written"] = static_cast<double>(written);
}

// The argument list is taken by value, so the options added here do not reach the caller's list,
// and kTranslate can be used for several benchmarks.
void runGdal(benchmark::State& state, const std::string& source, long expected, std::vector<const char*> arguments)
{
    long written = 0;
    arguments.push_back("-f");
    arguments.push_back("ESRI Shapefile");
    // GDAL reads the options up to a null pointer. The projection run, for instance, ends up with
    // -t_srs, EPSG:4326, -f, ESRI Shapefile and the null.
    arguments.push_back(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshOutput("gdal");
        state.ResumeTiming();
        const double start = cpuMs();
        GDALDatasetH input = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        // Parsed anew in each iteration, because the options are freed again before it ends.
        GDALVectorTranslateOptions* options =
            GDALVectorTranslateOptionsNew(const_cast<char**>(arguments.data()), nullptr);
        // Given a path and no destination dataset, GDAL creates the output itself. It returns null
        // on failure, which the next line turns into a count of zero.
        GDALDatasetH output = GDALVectorTranslate(path.c_str(), nullptr, 1, &input, options, nullptr);
        written = output != nullptr ? static_cast<long>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(output, 0), 1)) : 0;
        GDALVectorTranslateOptionsFree(options);
        // Closing the output flushes the shapefile, and this is done before the clock is read, as
        // in runOurs.
        GDALClose(output);
        GDALClose(input);
        state.SetIterationTime((cpuMs() - start) / 1000.0);
    }
    if (written < expected)
        state.SkipWithError("GDAL did not write every feature");
    state.counters["written"] = static_cast<double>(written);
}

// Sets the x offset alone and chooses no process mode, unlike the projection benchmark. The two
// stores are registered before process is called.
bool offsetBy10(DataStore* input, DataStore* result)
{
    Vel::OverlayOps::DataGeometryTransform transform;
    transform.addOriginDataStore(input);
    transform.addResultDataStore(result);
    transform.setOffsetX(10);
    return transform.process();
}

// The star carries CODE and NAME along with the moved geometry. ST_Translate comes from
// SpatiaLite, so GDAL must be built with it for this statement to run.
const std::vector<const char*> kTranslate = {"-dialect", "SQLite", "-sql",
                                              "SELECT ST_Translate(geometry, 10, 0, 0), * FROM t"};

// The layer function is evaluated as an argument, so a missing layer is generated before runGdal
// or runOurs starts its loop.
void BM_Offset_Points_Gdal(benchmark::State& state) { runGdal(state, pointLayer(), kPoints, kTranslate); }
void BM_Offset_Points_Ours(benchmark::State& state) { runOurs(state, pointLayer(), kPoints, nullptr, offsetBy10); }
void BM_Offset_Lines_Gdal(benchmark::State& state) { runGdal(state, lineLayer(), kLines, kTranslate); }
void BM_Offset_Lines_Ours(benchmark::State& state) { runOurs(state, lineLayer(), kLines, nullptr, offsetBy10); }

void BM_Project_Points_Gdal(benchmark::State& state)
{
    // No SQL is needed here: the target reference alone makes GDAL transform each geometry, and
    // the attributes are copied as they are.
    runGdal(state, pointLayer(), kPoints, {"-t_srs", "EPSG:4326"});
}

// WGS 84 as the WKT a shapefile's .prj holds.
const std::string& wgs84Wkt()
{
    static std::string text;
    // The text is built at the first call that finds it empty and then kept.
    if (text.empty()) {
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84, 4326);
        // Changes the names and layout to the ESRI form of WKT, so it has to come before the
        // export.
        OSRMorphToESRI(wgs84);
        char* wkt = nullptr;
        OSRExportToWkt(wgs84, &wkt);
        // The text is copied because GDAL allocated the buffer, which is freed with CPLFree just
        // below. The test is needed since a std::string cannot be assigned from a null pointer.
        text = wkt != nullptr ? wkt : "";
        CPLFree(wkt);
        OSRDestroySpatialReference(wgs84);
    }
    return text;
}

void BM_Project_Points_Ours(benchmark::State& state)
{
    // The string behind this pointer is static, so it remains valid for the whole run. A reference
    // that is not null makes runOurs create the result with this WKT instead of the source's
    // reference.
    runOurs(state, pointLayer(), kPoints, wgs84Wkt().c_str(), [](DataStore* input, DataStore* result) {
        Vel::OverlayOps::DataGeometryTransform transform;
        transform.addOriginDataStore(input);
        transform.addResultDataStore(result);
        // The result store is passed a second time as the one that supplies the target projection;
        // it was created with the WGS 84 text.
        transform.setPrjDataStore(result);
        transform.setProcessMode(Vel::OverlayOps::DataGeometryTransform::kModeProject);
        return transform.process();
    });
}

void BM_Buffer_Polygons_Gdal(benchmark::State& state)
{
    runGdal(state, polygonLayer(), kPolygons,
            {"-dialect", "SQLite", "-sql", "SELECT ST_Buffer(geometry, 5), * FROM t"});
}

void BM_Buffer_Polygons_Ours(benchmark::State& state)
{
    runOurs(state, polygonLayer(), kPolygons, nullptr, [](DataStore* input, DataStore* result) {
        // The selection is left empty, and the run still expects a feature for every polygon in
        // the layer.
        Vel::OverlayOps::DataGeometryProcess::IdList selection;
        // The last two arguments are the distance and the segments in a quarter circle; 8 segments
        // turn a corner in steps of 11.25 degrees.
        return Vel::OverlayOps::DataGeometryProcess::bufferGeometry(input, selection, result, 5.0, 8);
    });
}

} // namespace

// The GDAL run comes directly before its counterpart on the same layer. Manual time makes the
// report use the CPU times set in the loops, with two passes for each.
BENCHMARK(BM_Offset_Points_Gdal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Offset_Points_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Offset_Lines_Gdal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Offset_Lines_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Project_Points_Gdal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Project_Points_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Buffer_Polygons_Gdal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Buffer_Polygons_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// Registers the GDAL drivers before any benchmark starts, since writeLayer and runGdal depend on
// them and do not register them.
int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
