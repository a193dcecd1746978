// The road network operators of CartoOps over the Liechtenstein roads tiled
// 73 times (over 200,000 features), shapefile to shapefile: the selection
// with dangle and back-bone thinning (build, selection, export) and the
// thinning by mesh count, beside GEOS noding the same lines
// (GEOSUnaryUnion), polygonizing them (GEOSPolygonize) and OGR writing the
// features, in the same run. Target: at most 2 times the GEOS and OGR run.
// Counters: features written.

#include <CartoOps/roadnet/RoadNetSimplify.h>
#include <CartoOps/roadnet/RoadSimplify.h>

#include <CartoKernel/network/RoadNetSimplifyPara.h>

#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/GeosLinework.h"
#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Three benchmarks read the same tiled road shapefile and each writes a shapefile of its own into
// one scratch folder, so that their times can be set side by side. Two drive the road operators
// through DataStore objects; the third works on GEOS and OGR handles. The tiled input is built on
// first use and its path kept for the rest of the process. Opening, computing and writing lie
// inside the timed loops, while the tiling lies before them.
constexpr int kRoadNetBenchTiles = 73;

std::string roadNetBenchScratch()
{
    return BenchScratch::scratchFolder("roadnet-bench");
}

std::string roadNetBenchRoads()
{
    // The initializer of a function-local static runs once, on the first call, so the drivers are
    // registered before the first tiling and later calls only return the path. The benchmark that
    // happens to run first waits for the tiling ahead of its loop, outside the measured time.
    static const std::string path = [] {
        GDALAllRegister();
        return BenchTiles::tiledShapefile(roadNetBenchScratch(), "roads", kRoadNetBenchTiles,
                                          BenchTiles::liechtensteinWidth("roads"));
    }();
    return path;
}

// Counts by running a query and taking the size of its result. The two operator benchmarks call
// this inside the timed loop, so the query is part of their time.
double roadNetBenchCount(DataStore* store)
{
    return static_cast<double>(
        store->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects).size());
}

void BM_RoadNetSelection(benchmark::State& state)
{
    const std::string roadsPath = roadNetBenchRoads();
    double written = 0;
    for (auto _ : state) {
        DataStore* roads = BenchShapefiles::openStore(roadsPath);
        const std::string outPath = roadNetBenchScratch() + "/selected.shp";
        BenchShapefiles::removeShapefile(outPath);
        DataStore* result = BenchShapefiles::createLike(roads, outPath);
        if (roads == nullptr || result == nullptr)
            std::abort();
        {
            // The inner block ends the operator's life before the stores it was given are released
            // further down.
            Vel::CartoKernel::RoadNetSimplify op;
            op.addRoadDataStore(roads);
            op.setFuzzyTolerance(0.001);
            Vel::CartoKernel::RoadNetSimplifyPara* record = Vel::CartoKernel::RoadNetSimplifyPara::create();
            record->setDangle(true);
            record->setDangleTolerance(50);
            record->setBackBone(true);
            record->setBackBoneTolerance(200);
            op.addRoadNetSimplifyPara(record, true);
            // The tolerance and the parameter record are set before the topology is built, the
            // selection works on that topology, and the export comes last.
            op.buildRoadTopology();
            op.dealRoadNetSelection();
            Vel::CartoKernel::RoadNetSimplify::StoreList results;
            results.push_back(result);
            if (!op.exportResultRoadData(results))
                std::abort();
        }
        written = roadNetBenchCount(result);
        BenchShapefiles::release(result);
        BenchShapefiles::release(roads);
    }
    state.counters["written"] = written;
}

void BM_RoadSimplifyByCount(benchmark::State& state)
{
    const std::string roadsPath = roadNetBenchRoads();
    double written = 0;
    for (auto _ : state) {
        DataStore* roads = BenchShapefiles::openStore(roadsPath);
        const std::string outPath = roadNetBenchScratch() + "/bycount.shp";
        BenchShapefiles::removeShapefile(outPath);
        DataStore* result = BenchShapefiles::createLike(roads, outPath);
        if (roads == nullptr || result == nullptr)
            std::abort();
        Vel::CartoKernel::RoadSimplify::StoreList in;
        in.push_back(roads);
        Vel::CartoKernel::RoadSimplify::StoreList out;
        out.push_back(result);
        // One static call takes the input and output lists and does the whole thinning, so this
        // benchmark has no separate steps to time. A false result ends the process, and no figure
        // is reported for a failed run.
        if (!Vel::CartoKernel::RoadSimplify::roadNetworkSimplifyByCount(in, out, 1000, {}, "", 0.001, 5000, 100,
                                                                        true))
            std::abort();
        written = roadNetBenchCount(result);
        BenchShapefiles::release(result);
        BenchShapefiles::release(roads);
    }
    state.counters["written"] = written;
}

void BM_GeosNodingAndOgrWrite(benchmark::State& state)
{
    const std::string roadsPath = roadNetBenchRoads();
    double written = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH in = GDALOpenEx(roadsPath.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        std::vector<OGRFeatureH> features;
        std::vector<GEOSGeometry*> lines;
        BenchOgrGeos::readFeatures(h, layer, features, lines);
        // The faces are destroyed unused: the work is done for its time alone.
        GEOSGeometry* faces = BenchGeosLinework::polygonize(h, lines);
        GEOSGeom_destroy_r(h, faces);
        const std::string outPath = roadNetBenchScratch() + "/geos.shp";
        BenchShapefiles::removeShapefile(outPath);
        // The source layer serves as the model for the output and belongs to the open dataset, so
        // the dataset may be closed only after this write.
        written = static_cast<double>(BenchOgrGeos::writeFeaturesLike(features, layer, outPath, "geos"));
        GDALClose(in);
        GEOS_finish_r(h);
    }
    state.counters["written"] = written;
}

} // namespace

BENCHMARK(BM_RoadNetSelection)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RoadSimplifyByCount)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosNodingAndOgrWrite)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
