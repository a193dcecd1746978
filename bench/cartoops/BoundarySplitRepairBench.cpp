// The boundary split repair over the Liechtenstein land use (source), roads
// (splitter) and municipality outlines (boundary), each tiled side by side
// (shifted copies), shapefile to shapefile: timed as the build, the two
// passes (pre-repair and repair) and the export. Beside it in the same run:
// the landed DataSpatialCheck build of the same three layers, and OGR
// writing the land use layer to a new shapefile. Target: the two passes at
// most the build's time.
// Argument: the number of tiles. Counters: arcs of the topology, features
// written, and the seconds of the build, the passes and the export.

#include <CartoOps/boundary/DataBoundarySplitRepair.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using Vel::CartoKernel::DataBoundarySplitRepair;
using Vel::StoreCore::DataStore;

// Roads follow the outlines within a metre or so.
const double kRepairBenchFuzzy = 1.0;

std::string repairBenchScratch()
{
    return BenchScratch::scratchFolder("boundary-split-repair-bench");
}

// The tiled municipality outlines as lines, written once.
std::string repairBenchOutlines(int tiles)
{
    static std::map<int, std::string> made;
    auto found = made.find(tiles);
    if (found != made.end())
        return found->second;
    const std::string admin = BenchTiles::tiledShapefile(repairBenchScratch(), "admin", tiles,
                                                         BenchTiles::liechtensteinWidth("landuse"));
    const std::string path = repairBenchScratch() + "/outlines" + std::to_string(tiles) + ".shp";
    GDALDatasetH in = GDALOpenEx(admin.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (in == nullptr)
        std::abort();
    OGRLayerH layer = GDALDatasetGetLayer(in, 0);
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH lines = GDALDatasetCreateLayer(out, ("outlines" + std::to_string(tiles)).c_str(),
                                             OGR_L_GetSpatialRef(layer), wkbLineString, nullptr);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH boundary = OGR_G_Boundary(OGR_F_GetGeometryRef(feature));
        const int parts = OGR_G_GetGeometryCount(boundary);
        for (int k = 0; k < (parts > 0 ? parts : 1); ++k) {
            OGRFeatureH line = OGR_F_Create(OGR_L_GetLayerDefn(lines));
            OGR_F_SetGeometry(line, parts > 0 ? OGR_G_GetGeometryRef(boundary, k) : boundary);
            if (OGR_L_CreateFeature(lines, line) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(line);
        }
        OGR_G_DestroyGeometry(boundary);
        OGR_F_Destroy(feature);
    }
    GDALClose(out);
    GDALClose(in);
    return made[tiles] = path;
}

// The three layers of a tiling, open, and the result layer.
struct RepairBenchLayers {
    explicit RepairBenchLayers(int tiles)
    {
        GDALAllRegister();
        const std::string folder = repairBenchScratch();
        const double width = BenchTiles::liechtensteinWidth("landuse");
        landuse = BenchShapefiles::openStore(BenchTiles::tiledShapefile(folder, "landuse", tiles, width));
        roads = BenchShapefiles::openStore(BenchTiles::tiledShapefile(folder, "roads", tiles, width));
        outlines = BenchShapefiles::openStore(repairBenchOutlines(tiles));
        if (landuse == nullptr || roads == nullptr || outlines == nullptr)
            std::abort();
        resultPath = folder + "/repaired.shp";
        result = BenchShapefiles::createLike(landuse, resultPath);
        if (result == nullptr)
            std::abort();
    }
    ~RepairBenchLayers()
    {
        for (DataStore* store : {result, outlines, roads, landuse})
            BenchShapefiles::release(store);
    }
    RepairBenchLayers(const RepairBenchLayers&) = delete;
    RepairBenchLayers& operator=(const RepairBenchLayers&) = delete;

    void configure(DataBoundarySplitRepair& op) const
    {
        op.addSourceLayer(landuse);
        op.addSpiltLayer(roads);
        op.addBoundaryLayer(outlines);
        op.addResultLayer(result);
        op.setFuzzyTolerance(kRepairBenchFuzzy);
    }

    DataStore* landuse = nullptr;
    DataStore* roads = nullptr;
    DataStore* outlines = nullptr;
    DataStore* result = nullptr;
    std::string resultPath;
};

// One round: the build, the two passes and the export, each phase's time
// a counter (seconds) beside the round's.
void BM_RepairPhases(benchmark::State& state)
{
    typedef std::chrono::steady_clock Clock;
    const int tiles = static_cast<int>(state.range(0));
    double arcs = 0;
    double written = 0;
    double build = 0;
    double passes = 0;
    double exported = 0;
    auto seconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto layers = std::make_unique<RepairBenchLayers>(tiles);
        auto op = std::make_unique<DataBoundarySplitRepair>();
        layers->configure(*op);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        op->buildTopology();
        const Clock::time_point built = Clock::now();
        if (op->getResultTopology() == nullptr) {
            state.SkipWithError("no topology");
            break;
        }
        op->splitRepair();
        const Clock::time_point repaired = Clock::now();
        arcs = static_cast<double>(op->getResultTopology()->getTopoArcsSize());
        if (!op->exportResultData())
            state.SkipWithError("the export failed");
        const Clock::time_point done = Clock::now();
        build = seconds(start, built);
        passes = seconds(built, repaired);
        exported = seconds(repaired, done);
        state.PauseTiming();
        written = static_cast<double>(layers->result->GetFeatureCount(true));
        op.reset();
        layers.reset();
        state.ResumeTiming();
    }
    state.counters["arcs"] = arcs;
    state.counters["features"] = written;
    state.counters["build_s"] = build;
    state.counters["passes_s"] = passes;
    state.counters["export_s"] = exported;
}

void BM_LandedBuild(benchmark::State& state)
{
    const int tiles = static_cast<int>(state.range(0));
    double arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto layers = std::make_unique<RepairBenchLayers>(tiles);
        state.ResumeTiming();
        {
            Vel::OverlayOps::DataSpatialCheck check;
            check.addOriginDataStore(layers->landuse);
            check.addOriginDataStore(layers->roads);
            check.addOriginDataStore(layers->outlines);
            check.setFuzzyTolerance(kRepairBenchFuzzy);
            check.setMemeoryLinkFIDs(true);
            check.setLinkArcStyle(7);
            check.buildTopology(static_cast<const Vel::Geometries::Geometry*>(nullptr), false);
            arcs = check.getTopology() != nullptr ? static_cast<double>(check.getTopology()->getTopoArcsSize()) : 0;
        }
        state.PauseTiming();
        layers.reset();
        state.ResumeTiming();
    }
    state.counters["arcs"] = arcs;
}

void BM_OgrWrite(benchmark::State& state)
{
    GDALAllRegister();
    const int tiles = static_cast<int>(state.range(0));
    const std::string source = BenchTiles::tiledShapefile(repairBenchScratch(), "landuse", tiles,
                                                          BenchTiles::liechtensteinWidth("landuse"));
    const std::string target = repairBenchScratch() + "/ogr_write.shp";
    double written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchShapefiles::removeShapefile(target);
        state.ResumeTiming();
        written = static_cast<double>(BenchOgrGeos::copyShapefile(source, target, "ogr_write"));
    }
    state.counters["features"] = written;
}

// One round each: a build of the 16 tiles takes above a minute.
BENCHMARK(BM_RepairPhases)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LandedBuild)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OgrWrite)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
