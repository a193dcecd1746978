// The polyline conflict solver against itself at growing sizes: no
// packaged library displaces lines.
//
// Input: the Liechtenstein roads (source) with the waterways or the
// building outlines (restrict), and 2, 4 and 8 copies of both side by side
// (each shifted east by the roads' width plus 100 m, so copies never meet),
// made once through OGR. Widths 0.5 mm (roads), 0.3 mm (water) or 0.2 mm
// (buildings), gap 0.2 mm, 1:25,000, fuzzy tolerance 0.01 m. Timed apart:
// buildTopology ("build_s") and the driver ("process_s": process, or
// unNaturalProcess for the Chords runs). "resolved" counts the conflicting
// road vertices (the tests' conflict metric) before the displacement minus
// after, "resolved_per_s" per second of the driver. For process, the shares
// of the grouping with its displacement, of the vertex pass and of the
// clean-ups in the driver's time, from a second solver run step by step.
// Target: 8 copies in at most 10 times the driver time of one, each mode.
//
// The road conflict solver on the same tiled roads split into four ranks
// (primary, trunk and secondary; tertiary and unclassified; residential,
// living streets and service; the rest), widths 0.6, 0.5, 0.4 and 0.3 mm:
// "resolved" counts by the ranked conflict metric, "stage_s" is the
// driver's time per stage and "index_share" the share of the driver's time
// spent building the stages' segment indexes (timed on a second solver
// after its run; the replacement of moved arcs' segments is not in it).
// Target: 8 copies in at most 10 times the driver time of one.
//
// The point and polyline conflict solver on the same tiles: the building
// points (OGR point-on-surface of each outline) against the roads, symbols
// 2 mm, roads 0.5 mm, 1:25,000, four divisions. Timed: the line buffer
// ("buffer_s", a run over an empty point layer), the doubtful-point pass
// ("doubtful_s", a run without a result layer, less the buffer) and the
// move pass ("move_s", the whole run less both). "resolved" is the symbol
// boxes meeting a widened road before minus after (the doubtful points of a
// second solver over the written points), "resolved_per_s" per second of
// the whole run. Target: 8 copies in at most 10 times the run time of one.

#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"
#include "Conflict/ConflictTestSupport.h"

#include <RefineOps/Conflict/PointPolylineConflictSolver/PointPolylineConflictSolver.h>
#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>
#include <RefineOps/Conflict/RoadConflictSolver/RoadConflictSolver.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using Vel::RefineOps::PolylineConflictSolver;
using Vel::RefineOps::RoadConflictSolver;
using Vel::StoreCore::DataStore;
using Clock = std::chrono::steady_clock;

std::string scratchFolder()
{
    return BenchScratch::scratchFolder("conflict-bench");
}

double roadsWidth()
{
    return BenchTiles::liechtensteinWidth("roads");
}

// The layer in `tiles` copies as lines (polygons give their rings), made
// once.
std::string tiledLayer(const std::string& name, int tiles)
{
    static std::map<std::string, std::string> made;
    const std::string key = name + std::to_string(tiles);
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + name + ".shp";
    const std::string path = scratchFolder() + "/" + key + ".shp";
    GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (in == nullptr)
        std::abort();
    OGRLayerH layer = GDALDatasetGetLayer(in, 0);
    const double shift = roadsWidth() + 100;
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH outLayer =
        GDALDatasetCreateLayer(out, key.c_str(), OGR_L_GetSpatialRef(layer), wkbMultiLineString, nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
    for (int tile = 0; tile < tiles; ++tile) {
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
            OGR_F_SetFrom(copy, feature, TRUE);
            if (OGRGeometryH g = OGR_F_StealGeometry(copy)) {
                OGRGeometryH lines = OGR_G_ForceToMultiLineString(g);
                for (int part = 0; part < OGR_G_GetGeometryCount(lines); ++part) {
                    OGRGeometryH line = OGR_G_GetGeometryRef(lines, part);
                    for (int p = 0; p < OGR_G_GetPointCount(line); ++p)
                        OGR_G_SetPoint_2D(line, p, OGR_G_GetX(line, p) + tile * shift, OGR_G_GetY(line, p));
                }
                OGR_F_SetGeometryDirectly(copy, lines);
            }
            if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
    }
    GDALClose(out);
    GDALClose(in);
    made[key] = path;
    return path;
}

DataStore* openInput(const std::string& path)
{
    return static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

PolylineConflictSolver* makeSolver(DataStore* source, DataStore* lines, double restrictWidth)
{
    PolylineConflictSolver* solver = PolylineConflictSolver::create();
    solver->addSourceLayer(source);
    solver->setRestrictLayer(lines);
    solver->setFuzzyTolerance(0.01);
    solver->setMemeoryLinkFIDs(true);
    solver->setLinkArcStyle(0x1 | 0x4);
    solver->setSrsDistanceEpsilon(0.5);
    solver->setResDistanceEpsilon(restrictWidth);
    solver->setDistanceEpsilon(0.2);
    solver->setScale(25000);
    return solver;
}

// The steps of process on their own solver, timed apart: the working data,
// the grouping with the group displacement, and the vertex pass (the rest
// of process is the clean-ups).
struct StepTimes {
    double prepare = 0;
    double grouping = 0;
    double vertexPass = 0;
};

StepTimes timeSteps(PolylineConflictSolver& solver)
{
    StepTimes times;
    Clock::time_point start = Clock::now();
    solver.prepareDisplacement();
    times.prepare = secondsSince(start);
    start = Clock::now();
    PolylineConflictSolver::ArcList pure;
    PolylineConflictSolver::ArcList mixed;
    solver.arcClassify(pure, mixed);
    solver.aggregationArc(pure, solver.getGroups());
    solver.process0(solver.getGroups());
    times.grouping = secondsSince(start);
    start = Clock::now();
    PolylineConflictSolver::ArcList pass;
    for (Vel::Algorithm::TopoArc* arc : pure)
        if (solver.getGroupedArcs().count(arc) == 0)
            pass.push_back(arc);
    for (const auto& group : solver.getGroups())
        if (group.size() > 2)
            pass.push_back(group.back());
    solver.process1(pass);
    times.vertexPass = secondsSince(start);
    return times;
}

void runSolver(benchmark::State& state, const char* restrictName, double restrictWidth, bool grouping)
{
    GDALAllRegister();
    const int tiles = static_cast<int>(state.range(0));
    const std::string roads = tiledLayer("roads", tiles);
    const std::string restrict = tiledLayer(restrictName, tiles);
    double build = 0, process = 0;
    StepTimes steps;
    std::size_t before = 0, after = 0;
    for (auto _ : state) {
        DataStore* source = openInput(roads);
        DataStore* lines = openInput(restrict);
        PolylineConflictSolver* solver = makeSolver(source, lines, restrictWidth);
        Clock::time_point start = Clock::now();
        solver->buildTopology();
        build += secondsSince(start);
        // The conflicts before, and the step times of process, on a second
        // solver's working data (outside the timing).
        {
            DataStore* source2 = openInput(roads);
            DataStore* lines2 = openInput(restrict);
            PolylineConflictSolver* probe = makeSolver(source2, lines2, restrictWidth);
            probe->buildTopology();
            probe->prepareDisplacement();
            before = ConflictTestSupport::conflictCount(*probe);
            if (grouping) {
                const StepTimes t = timeSteps(*probe);
                steps.prepare += t.prepare;
                steps.grouping += t.grouping;
                steps.vertexPass += t.vertexPass;
            }
            PolylineConflictSolver::destroy(probe);
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source2, true);
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(lines2, true);
        }
        start = Clock::now();
        if (grouping)
            solver->process();
        else
            solver->unNaturalProcess();
        process += secondsSince(start);
        after = ConflictTestSupport::conflictCount(*solver);
        PolylineConflictSolver::destroy(solver);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(lines, true);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tiles"] = tiles;
    state.counters["build_s"] = build / n;
    state.counters["process_s"] = process / n;
    state.counters["before"] = static_cast<double>(before);
    state.counters["after"] = static_cast<double>(after);
    state.counters["resolved"] = static_cast<double>(before > after ? before - after : 0);
    state.counters["resolved_per_s"] = process > 0 ? static_cast<double>(before > after ? before - after : 0) / (process / n) : 0;
    if (grouping && process > 0) {
        const double cleanUps = std::max(0.0, process - steps.prepare - steps.grouping - steps.vertexPass);
        state.counters["grouping_share"] = steps.grouping / process;
        state.counters["vertex_pass_share"] = steps.vertexPass / process;
        state.counters["clean_up_share"] = cleanUps / process;
    }
}

void BM_ConflictWaterways(benchmark::State& state)
{
    runSolver(state, "waterways", 0.3, true);
}
BENCHMARK(BM_ConflictWaterways)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ConflictBuildings(benchmark::State& state)
{
    runSolver(state, "buildings", 0.2, true);
}
BENCHMARK(BM_ConflictBuildings)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

// unNaturalProcess: one common vector per arc.
void BM_ConflictChordsWaterways(benchmark::State& state)
{
    runSolver(state, "waterways", 0.3, false);
}
BENCHMARK(BM_ConflictChordsWaterways)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ConflictChordsBuildings(benchmark::State& state)
{
    runSolver(state, "buildings", 0.2, false);
}
BENCHMARK(BM_ConflictChordsBuildings)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

const char* const kRoadRankWhere[] = {
    "highway IN ('primary','trunk','secondary')", "highway IN ('tertiary','unclassified')",
    "highway IN ('residential','living_street','service')",
    "highway NOT IN ('primary','trunk','secondary','tertiary','unclassified','residential','living_street','service')"};
constexpr int kRoadRanks = 4;
const double kRoadRankWidths[kRoadRanks] = {0.6, 0.5, 0.4, 0.3};

double roadPairDistance(int higher, int lower)
{
    return (kRoadRankWidths[higher] * 0.5 + kRoadRankWidths[lower] * 0.5 + 0.2) * 0.001 * 25000;
}

// Rank `rank` of the tiled roads, made once.
std::string rankedRoads(int tiles, int rank)
{
    static std::map<std::string, std::string> made;
    const std::string key = "rank" + std::to_string(rank) + "_" + std::to_string(tiles);
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    const std::string source = tiledLayer("roads", tiles);
    const std::string path = scratchFolder() + "/" + key + ".shp";
    GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (in == nullptr)
        std::abort();
    const char* arguments[] = {"-f", "ESRI Shapefile", "-where", kRoadRankWhere[rank], "-nln", key.c_str(), nullptr};
    GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
    int failed = 0;
    GDALDatasetH out = GDALVectorTranslate(path.c_str(), nullptr, 1, &in, options, &failed);
    GDALVectorTranslateOptionsFree(options);
    if (out == nullptr || failed != 0)
        std::abort();
    GDALClose(out);
    GDALClose(in);
    made[key] = path;
    return path;
}

struct RankedRun {
    std::vector<DataStore*> layers;
    RoadConflictSolver* solver = nullptr;
    explicit RankedRun(int tiles) : solver(RoadConflictSolver::create())
    {
        for (int rank = 0; rank < kRoadRanks; ++rank) {
            layers.push_back(openInput(rankedRoads(tiles, rank)));
            solver->addSourceLayer(layers.back());
            solver->addLayerIDAndDistanceEpsilon(rank, kRoadRankWidths[rank]);
        }
        solver->setSrsDistanceEpsilon(kRoadRankWidths[0]);
        solver->setResDistanceEpsilon(kRoadRankWidths[0]);
        solver->setDistanceEpsilon(0.2);
        solver->setScale(25000);
        solver->setFuzzyTolerance(0.01);
        solver->setMemeoryLinkFIDs(true);
        solver->setLinkArcStyle(0x1 | 0x4);
    }
    ~RankedRun()
    {
        RoadConflictSolver::destroy(solver);
        for (DataStore*& layer : layers)
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(layer, true);
    }
    RankedRun(const RankedRun&) = delete;
    RankedRun& operator=(const RankedRun&) = delete;
};

void BM_RoadConflictRanks(benchmark::State& state)
{
    GDALAllRegister();
    const int tiles = static_cast<int>(state.range(0));
    double build = 0, process = 0, indexBuild = 0;
    std::size_t before = 0, after = 0, stages = 0;
    for (auto _ : state) {
        RankedRun run(tiles);
        Clock::time_point start = Clock::now();
        run.solver->buildTopology();
        build += secondsSince(start);
        before = ConflictTestSupport::rankedConflictCount(run.solver->getTopology(), kRoadRanks, roadPairDistance);
        start = Clock::now();
        run.solver->process();
        process += secondsSince(start);
        after = ConflictTestSupport::rankedConflictCount(run.solver->getTopology(), kRoadRanks, roadPairDistance);
        stages = run.solver->getStageLayerIDs().size();
        start = Clock::now();
        for (std::size_t k = 0; k < stages; ++k)
            run.solver->buildSegmentTree();
        indexBuild += secondsSince(start);
    }
    const double n = static_cast<double>(state.iterations());
    const double resolved = static_cast<double>(before > after ? before - after : 0);
    state.counters["tiles"] = tiles;
    state.counters["build_s"] = build / n;
    state.counters["process_s"] = process / n;
    state.counters["stage_s"] = stages > 0 ? process / n / static_cast<double>(stages) : 0;
    state.counters["before"] = static_cast<double>(before);
    state.counters["after"] = static_cast<double>(after);
    state.counters["resolved"] = resolved;
    state.counters["resolved_per_s"] = process > 0 ? resolved / (process / n) : 0;
    state.counters["index_share"] = process > 0 ? indexBuild / process : 0;
}
BENCHMARK(BM_RoadConflictRanks)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

// The building points in `tiles` copies, made once; with empty true, a layer
// of the same schema without features.
std::string tiledBuildingPoints(int tiles, bool empty)
{
    static std::map<std::string, std::string> made;
    const std::string key = std::string(empty ? "nopoints" : "points") + std::to_string(tiles);
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings.shp";
    const std::string path = scratchFolder() + "/" + key + ".shp";
    GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (in == nullptr)
        std::abort();
    OGRLayerH layer = GDALDatasetGetLayer(in, 0);
    const double shift = roadsWidth() + 100;
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH outLayer = GDALDatasetCreateLayer(out, key.c_str(), OGR_L_GetSpatialRef(layer), wkbPoint, nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
    for (int tile = 0; tile < tiles && !empty; ++tile) {
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
            OGR_F_SetFrom(copy, feature, TRUE);
            if (OGRGeometryH outline = OGR_F_GetGeometryRef(feature)) {
                OGRGeometryH point = OGR_G_PointOnSurface(outline);
                if (point != nullptr) {
                    OGR_G_SetPoint_2D(point, 0, OGR_G_GetX(point, 0) + tile * shift, OGR_G_GetY(point, 0));
                    OGR_F_SetGeometryDirectly(copy, point);
                }
            }
            if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
    }
    GDALClose(out);
    GDALClose(in);
    made[key] = path;
    return path;
}

struct PointRunTimes {
    double seconds = 0;
    std::size_t doubtful = 0;
};

// One run of the point solver; no result layer when result is empty.
PointRunTimes runPointSolver(const std::string& points, const std::string& roads, const std::string& result)
{
    DataStore* source = openInput(points);
    DataStore* lines = openInput(roads);
    DataStore* output = nullptr;
    if (!result.empty()) {
        output = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            Vel::StoreCore::DatastoreType_SHP, result.c_str(), "moved", source->GetFeatureSchema(), "",
            Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
        if (output == nullptr)
            std::abort();
    }
    Vel::RefineOps::PointPolylineConflictSolver* solver = Vel::RefineOps::PointPolylineConflictSolver::create();
    solver->addSourcePointLayer(source);
    if (output != nullptr)
        solver->addResultLayer(output);
    solver->addRestrictLineLayer(lines);
    solver->setSrsDistanceEpsilon(2.0);
    solver->setResDistanceEpsilon(0.5);
    solver->setScale(25000);
    solver->setDivSection(4);
    solver->setFlagField("FlagID");
    PointRunTimes times;
    const Clock::time_point start = Clock::now();
    if (!solver->process())
        std::abort();
    times.seconds = secondsSince(start);
    times.doubtful = solver->getDoubtfulPoints().size();
    Vel::RefineOps::PointPolylineConflictSolver::StoreList results;
    solver->getDstDataStore(results);
    Vel::RefineOps::PointPolylineConflictSolver::destroy(solver);
    for (DataStore* store : results)
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(lines, true);
    return times;
}

void BM_PointConflictRoads(benchmark::State& state)
{
    GDALAllRegister();
    const int tiles = static_cast<int>(state.range(0));
    const std::string roads = tiledLayer("roads", tiles);
    const std::string points = tiledBuildingPoints(tiles, false);
    const std::string none = tiledBuildingPoints(tiles, true);
    double buffer = 0, doubtful = 0, whole = 0;
    std::size_t before = 0, after = 0;
    int run = 0;
    for (auto _ : state) {
        const std::string result = scratchFolder() + "/moved" + std::to_string(tiles) + "_" + std::to_string(run++) + ".shp";
        buffer += runPointSolver(none, roads, "").seconds;
        const PointRunTimes firstPass = runPointSolver(points, roads, "");
        doubtful += firstPass.seconds;
        const PointRunTimes full = runPointSolver(points, roads, result);
        whole += full.seconds;
        before = full.doubtful;
        after = runPointSolver(result, roads, "").doubtful;
    }
    const double n = static_cast<double>(state.iterations());
    const std::size_t resolved = before > after ? before - after : 0;
    state.counters["tiles"] = tiles;
    state.counters["buffer_s"] = buffer / n;
    state.counters["doubtful_s"] = std::max(0.0, doubtful - buffer) / n;
    state.counters["move_s"] = std::max(0.0, whole - doubtful) / n;
    state.counters["process_s"] = whole / n;
    state.counters["before"] = static_cast<double>(before);
    state.counters["after"] = static_cast<double>(after);
    state.counters["resolved"] = static_cast<double>(resolved);
    state.counters["resolved_per_s"] = whole > 0 ? static_cast<double>(resolved) / (whole / n) : 0;
}
BENCHMARK(BM_PointConflictRoads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
