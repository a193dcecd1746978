// The interchange and railway thinning of CartoOps over the Liechtenstein
// roads tiled 73 times (over 200,000 features), shapefile to shapefile: the
// interchange selection with the primary roads as main roads, the *_link
// roads as overpasses and the service roads as auxiliary roads, timed per
// pass, and the railway selection with the roads standing in for tracks;
// beside GEOS noding the same lines (GEOSUnaryUnion) and OGR writing the
// features, in the same run. Target: at most 3 times the GEOS and OGR run.
// Counters: features written, milliseconds per pass.

#include <CartoOps/roadnet/OverpassRoadSelect.h>
#include <CartoOps/roadnet/RailSelect/RailSelect.h>

#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Three benchmarks run over one tiled road shapefile: an interchange selection, a railway
// selection, and a GEOS union with an OGR write as the yardstick. The interchange run needs its
// input split by road class, so the tiled file is first filtered into four shapefiles, which are
// kept for the life of the process. Tiling and splitting happen before the timed loops; opening,
// computing, writing and counting happen inside them. The interchange run also clocks its passes
// one by one and reports them as counters beside the total.
constexpr int kRoadThinningBenchTiles = 73;

std::string roadThinningScratch()
{
    return BenchScratch::scratchFolder("roadthinning-bench");
}

std::string roadThinningRoads()
{
    // Built once, on the first call, with the GDAL drivers registered beforehand. The filtering
    // below opens its source through this function and so relies on that registration too.
    static const std::string path = [] {
        GDALAllRegister();
        return BenchTiles::tiledShapefile(roadThinningScratch(), "roads", kRoadThinningBenchTiles,
                                          BenchTiles::liechtensteinWidth("roads"));
    }();
    return path;
}

// The tiled roads whose highway value meets the condition, made once.
std::string roadThinningKind(const char* name, const char* where)
{
    const std::string path = roadThinningScratch() + "/" + name + ".shp";
    // Paths already produced in this process. The name alone decides the path, so a second call
    // with the same name and another condition would get the first file back; each name must keep
    // one condition.
    static std::vector<std::string> made;
    for (const std::string& done : made)
        if (done == path)
            return path;
    BenchShapefiles::removeShapefile(path);
    GDALDatasetH in = GDALOpenEx(roadThinningRoads().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    // The options take the form of ogr2ogr arguments in a null-terminated list: -where filters the
    // features and -nln names the output layer. The casts are there because the GDAL call takes
    // non-const strings.
    char* argv[] = {const_cast<char*>("-where"), const_cast<char*>(where), const_cast<char*>("-nln"),
                    const_cast<char*>(name), nullptr};
    GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(argv, nullptr);
    int failed = 0;
    // A null destination handle makes GDAL create a new dataset at the path, which is why an older
    // shapefile of that name is removed first.
    GDALDatasetH out = GDALVectorTranslate(path.c_str(), nullptr, 1, &in, options, &failed);
    GDALVectorTranslateOptionsFree(options);
    if (out == nullptr || failed)
        std::abort();
    // Closing the output flushes the shapefile to disk; it has to happen before a store opens the
    // same path.
    GDALClose(out);
    GDALClose(in);
    made.push_back(path);
    return path;
}

double roadThinningCount(DataStore* store)
{
    return static_cast<double>(
        store->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects).size());
}

double roadThinningMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void BM_OverpassRoadSelect(benchmark::State& state)
{
    // Names, conditions, paths, stores and lists share one index: 0 overpass, 1 main, 2 auxiliary,
    // 3 other. The last condition negates the first three, so a road lands in one group only:
    // primary_link matches the first pattern and not the exact test for primary, while residential
    // fails all three and goes to the others.
    const char* names[] = {"ramps", "mains", "service", "others"};
    const char* wheres[] = {"highway LIKE '%_link'", "highway = 'primary'", "highway = 'service'",
                            "highway NOT LIKE '%_link' AND highway <> 'primary' AND highway <> 'service'"};
    std::string paths[4];
    // Splitting ahead of the loop keeps the filtering out of the measured time.
    for (int k = 0; k < 4; ++k)
        paths[k] = roadThinningKind(names[k], wheres[k]);
    double written = 0;
    std::vector<double> ms(7, 0.0);
    for (auto _ : state) {
        DataStore* inputs[4];
        DataStore* outputs[4];
        for (int k = 0; k < 4; ++k) {
            inputs[k] = BenchShapefiles::openStore(paths[k]);
            const std::string outPath = roadThinningScratch() + "/" + names[k] + "Out.shp";
            BenchShapefiles::removeShapefile(outPath);
            outputs[k] = BenchShapefiles::createLike(inputs[k], outPath);
            if (inputs[k] == nullptr || outputs[k] == nullptr)
                std::abort();
        }
        {
            // The operator lives in an inner block so that it is gone before its stores are
            // counted and released.
            Vel::CartoKernel::OverpassRoadSelect op;
            op.addOverpassRoad(inputs[0]);
            op.addMainRoad(inputs[1]);
            op.addAuxiliaryRoad(inputs[2]);
            op.addOtherRoad(inputs[3]);
            op.setFuzzyTolerance(0.001);
            op.setAngleLimit(0.3);
            op.setOverpassLineTorlerence(50);
            op.setIntersectMainLineTolerence(20);
            op.setBrokenArcTorlerence(10);
            op.setParallelDisTolerence(20);
            op.setParallelPercentTolerence(0.8);
            op.setTopoArcLineExtendTolerence(5);
            op.setTopoArcNodeFittingTolerence(1);
            // Each output list holds the one store created from the input of the same index, so
            // every class is written to a file of its own.
            Vel::CartoKernel::OverpassRoadSelect::StoreList lists[4];
            for (int k = 0; k < 4; ++k)
                lists[k].push_back(outputs[k]);
            op.setOutputOverpassRoads(lists[0]);
            op.setOutputMainRoads(lists[1]);
            op.setOutputAuxiliaryRoads(lists[2]);
            op.setOutputOtherRoads(lists[3]);
            // The clock starts after the stores are open and the parameters set, so the six pass
            // times add up to less than the benchmark's total. Each iteration overwrites them,
            // leaving the figures of the last one.
            auto t = std::chrono::steady_clock::now();
            op.dealGeneralLine(true); // builds the topology first
            ms[0] = roadThinningMs(t);
            t = std::chrono::steady_clock::now();
            op.dealOverpassExtendLine();
            ms[1] = roadThinningMs(t);
            t = std::chrono::steady_clock::now();
            // The general pass runs again after the chains were handled, and its time is counted
            // with the crossings in ms[2].
            op.dealGeneralLine(true);
            op.dealIntersectLine();
            ms[2] = roadThinningMs(t);
            t = std::chrono::steady_clock::now();
            op.dealAuxiliaryLine();
            ms[3] = roadThinningMs(t);
            t = std::chrono::steady_clock::now();
            op.dealParallelLine();
            ms[4] = roadThinningMs(t);
            t = std::chrono::steady_clock::now();
            if (!op.output())
                std::abort();
            ms[5] = roadThinningMs(t);
        }
        // Reset in each iteration, so the counter is the sum over the four outputs of one
        // iteration and does not grow with the number of iterations.
        written = 0;
        for (int k = 0; k < 4; ++k) {
            written += roadThinningCount(outputs[k]);
            BenchShapefiles::release(outputs[k]);
            BenchShapefiles::release(inputs[k]);
        }
    }
    state.counters["written"] = written;
    // The labels follow the order of the slots filled above, so a new pass needs its label at the
    // same index.
    const char* passes[] = {"build+clean ms", "chains ms", "crossings ms", "auxiliary ms", "parallel ms",
                            "output ms"};
    for (int i = 0; i < 6; ++i)
        state.counters[passes[i]] = ms[i];
}

void BM_RailSelect(benchmark::State& state)
{
    const std::string roadsPath = roadThinningRoads();
    double written = 0;
    for (auto _ : state) {
        DataStore* roads = BenchShapefiles::openStore(roadsPath);
        const std::string outPath = roadThinningScratch() + "/rails.shp";
        BenchShapefiles::removeShapefile(outPath);
        DataStore* result = BenchShapefiles::createLike(roads, outPath);
        if (roads == nullptr || result == nullptr)
            std::abort();
        {
            Vel::CartoKernel::RailSelect op;
            // No tolerance is set here and no pass is called separately: the outputResult call
            // below is the only step after the input is added.
            op.addRailDataStore(roads);
            if (!op.outputResult(result))
                std::abort();
        }
        written = roadThinningCount(result);
        BenchShapefiles::release(result);
        BenchShapefiles::release(roads);
    }
    state.counters["written"] = written;
}

void BM_GeosUnaryUnionAndOgrWrite(benchmark::State& state)
{
    const std::string roadsPath = roadThinningRoads();
    double written = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH in = GDALOpenEx(roadsPath.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        std::vector<OGRFeatureH> features;
        std::vector<GEOSGeometry*> lines;
        BenchOgrGeos::readFeatures(h, layer, features, lines);
        // The collection takes ownership of the line geometries, though not of the vector's array,
        // so the lines are freed with the collection and must not be destroyed singly.
        GEOSGeometry* linework =
            GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size()));
        // The union returns a new geometry and leaves its input alone, hence two destroy calls.
        GEOSGeometry* noded = GEOSUnaryUnion_r(h, linework);
        GEOSGeom_destroy_r(h, noded);
        GEOSGeom_destroy_r(h, linework);
        const std::string outPath = roadThinningScratch() + "/geos.shp";
        BenchShapefiles::removeShapefile(outPath);
        written = static_cast<double>(BenchOgrGeos::writeFeaturesLike(features, layer, outPath, "geos"));
        GDALClose(in);
        GEOS_finish_r(h);
    }
    state.counters["written"] = written;
}

} // namespace

// Benchmarks run in the order of registration, so in a full run this one triggers the tiling,
// ahead of its own loop. One iteration each means a time is a single run, not an average.
BENCHMARK(BM_GeosUnaryUnionAndOgrWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OverpassRoadSelect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RailSelect)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
