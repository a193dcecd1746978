// Skeleton lines of real polygons: the 180 Liechtenstein land-use polygons
// and the 644 Czech cadastral parcels.
//  - KernelLines: per polygon, the constrained triangulation of its inside
//    (DelaunayTopology, outside and holes removed) and
//    SkeletonExtraction::extractFilterSkeletonLinesByCenter over it;
//  - CgalStraightSkeleton: CGAL's interior straight skeleton of the same
//    polygons (on the parcels only with VEL_BENCH_CGAL_PARCELS=1: it has
//    been seen not to finish within 10 minutes there);
//  - Extraction / Repair: the skeleton lines of every land-use polygon
//    (SkeletonExtraction::extractSkeletonLines) beside
//    SkeletonLineRepairAngle::process on them, each inside its polygon;
//    the repair is timed alone (the topology of each skeleton is rebuilt
//    untimed before every run, as process edits it).
//  - NearestIndexed / NearestScan: the nearest-point search of the repair
//    over the skeleton lines of all land-use polygons in one list, asked
//    from the second vertex of every line: through the segment index the
//    repair keeps, and by asking every line as cacNearestPoint does.
// Counters give the polygons, the lines or skeleton edges, and the
// repaired polygons.

#include <CartoKernel/skeleton/SkeletonExtraction.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include "CgalSkeletonRun.h"
#include <CartoKernel/line/NearestLineSearch.h>
#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::SkeletonExtraction;
using CartoKernel::SkeletonLineRepairAngle;
using Geometries::MultiLineString;
using KernelTest::OwnedPolygon;

// Takes over the multi-line that an extraction returns, so each result is released at the end of
// its scope; a null result releases nothing.
typedef std::unique_ptr<MultiLineString, KernelTest::GeometryRelease> OwnedLines;

// Reads a layer on first use and keeps it for the whole process, so the benchmarks over one layer
// share its polygons and the reading stays outside their timed loops. An absent file leaves the
// list empty, which callers turn into a skip, and the next call looks for the file again.
const std::vector<OwnedPolygon>& layer(const char* relative)
{
    static std::vector<OwnedPolygon> landUse;
    static std::vector<OwnedPolygon> parcels;
    // Only the land-use path selects the first store. Every other path shares the second, so a
    // third layer would need a store of its own.
    std::vector<OwnedPolygon>& polygons = std::string(relative) == "liechtenstein/landuse" ? landUse : parcels;
    if (polygons.empty()) {
        const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/" + relative;
        if (std::filesystem::exists(path + ".shp")) {
            KernelTest::ShapeLayerReader reader(path);
            // Ownership moves out of the reader's entries, so the polygons outlive the reader,
            // which is gone at the end of this block.
            for (auto& entry : reader.polygons())
                polygons.push_back(std::move(entry.second));
        }
    }
    return polygons;
}

const char* kLandUse = "liechtenstein/landuse";
const char* kParcels = "cadastre-cz/parcely";

// Triangulation and line extraction are timed together, with a new topology for each polygon, so
// building and tearing down that topology is part of the figure.
void kernelLines(benchmark::State& state, const char* relative)
{
    const auto& polygons = layer(relative);
    if (polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    std::size_t lines = 0;
    for (auto _ : state) {
        // Starting again at zero makes the counter that of one pass, however many iterations the
        // library chooses.
        lines = 0;
        for (const OwnedPolygon& polygon : polygons) {
            Algorithm::DelaunayTopology topology;
            topology.addGeometry(polygon.get(), -1, true, true);
            topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_Constrained, true);
            OwnedLines result(SkeletonExtraction::extractFilterSkeletonLinesByCenter(topology));
            if (result)
                lines += result->getCount();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["polygons"] = static_cast<double>(polygons.size());
    state.counters["lines"] = static_cast<double>(lines);
}

void cgalStraightSkeleton(benchmark::State& state, const char* relative)
{
    const auto& polygons = layer(relative);
    if (polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    // The layer is recognised by address, not by text, so callers must pass kParcels itself. Only
    // the presence of the variable is tested: any value lets the run go ahead, even 0.
    if (relative == kParcels && std::getenv("VEL_BENCH_CGAL_PARCELS") == nullptr) {
        state.SkipWithError("set VEL_BENCH_CGAL_PARCELS=1 to run (may not finish)");
        return;
    }
    // The coordinates are copied out before the benchmark loop starts, so the conversion is not
    // measured.
    std::vector<std::vector<std::vector<double> > > rings;
    for (const OwnedPolygon& polygon : polygons)
        rings.push_back(StraightSkeletonCgal::ringsOf(polygon.get()));
    StraightSkeletonCgal::runInteriorSkeletons(state, rings);
}

void BM_KernelLinesLandUse(benchmark::State& state) { kernelLines(state, kLandUse); }
void BM_CgalStraightSkeletonLandUse(benchmark::State& state) { cgalStraightSkeleton(state, kLandUse); }
void BM_KernelLinesParcels(benchmark::State& state) { kernelLines(state, kParcels); }
void BM_CgalStraightSkeletonParcels(benchmark::State& state) { cgalStraightSkeleton(state, kParcels); }

void BM_ExtractionLandUse(benchmark::State& state)
{
    const auto& polygons = layer(kLandUse);
    if (polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (const OwnedPolygon& polygon : polygons) {
            OwnedLines result(SkeletonExtraction::extractSkeletonLines(polygon.get()));
            if (result)
                lines += result->getCount();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
}

// Extracts the skeletons and prepares the polygons once, then repairs them all in every iteration.
// The lists polygons, skeletons and prepared share one index, so an entry must be added to each
// for every polygon, even when its skeleton is null.
void BM_RepairLandUse(benchmark::State& state)
{
    const auto& polygons = layer(kLandUse);
    if (polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    std::vector<OwnedLines> skeletons;
    std::vector<GeosBridge::PreparedGeometry*> prepared;
    for (const OwnedPolygon& polygon : polygons) {
        skeletons.emplace_back(SkeletonExtraction::extractSkeletonLines(polygon.get()));
        prepared.push_back(GeosBridge::GeometryPreparedAlgo::create(polygon.get()));
    }
    std::size_t repaired = 0;
    for (auto _ : state) {
        repaired = 0;
        double seconds = 0;
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            if (!skeletons[i])
                continue;
            // The topology and its arc list are declared before the repair that uses them, so both
            // outlive it.
            Algorithm::Topology topology;
            topology.addGeometry(skeletons[i].get(), static_cast<int>(i), 0, 0, -1);
            topology.dealNodeArcTopology(Algorithm::kStepsArcCleanup);
            // Taken after the cleanup steps above, so the repair sees the arcs they leave. The
            // same list is passed as the input arcs and as the repairable ones, so no arc is held
            // back.
            SkeletonLineRepairAngle::ArcList arcs = topology.getTopoArcs();
            SkeletonLineRepairAngle repair;
            repair.setTopology(&topology);
            repair.setPreparedSourcePolygon(prepared[i]);
            repair.setInArcs(arcs);
            repair.setCanRepairArcs(arcs);
            // The clock starts after the setup and stops right after process, so only the repair
            // itself enters the sum.
            const auto start = std::chrono::steady_clock::now();
            // Counts polygons for which process reports success, not single arcs or angles.
            if (repair.process())
                ++repaired;
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // Hands over the summed repair time as the time of this iteration: three polygons taking
        // 2, 1 and 4 ms report 7 ms. This works only together with UseManualTime at the
        // registration.
        state.SetIterationTime(seconds);
    }
    // The list holds plain pointers, so they are destroyed by hand, and only after the last
    // iteration, as every iteration uses them again.
    for (GeosBridge::PreparedGeometry*& p : prepared)
        GeosBridge::GeometryPreparedAlgo::destroy(p);
    state.counters["repaired"] = static_cast<double>(repaired);
}

// The skeleton lines of every land-use polygon, owned by their multi-lines.
struct LandUseLines {
    std::vector<OwnedLines> owners;
    // Points into the multi-lines held by owners, so an entry is valid only as long as its owner
    // lives.
    Geometries::GeoVectorT<Geometries::LineString*> lines;
};

// Extracts the lines on the first call and keeps them, so the indexed and the plain search work on
// the same set. Without data the set stays empty and the caller skips.
const LandUseLines& landUseLines()
{
    static LandUseLines all;
    if (all.owners.empty()) {
        for (const OwnedPolygon& polygon : layer(kLandUse)) {
            OwnedLines skeleton(SkeletonExtraction::extractSkeletonLines(polygon.get()));
            if (!skeleton)
                continue;
            for (std::uint64_t i = 0; i < skeleton->getCount(); ++i)
                all.lines.push_back(static_cast<Geometries::LineString*>(skeleton->getGeometry(i)));
            // Must follow the loop above, since skeleton is null once moved. The move passes on
            // just the pointer; the multi-line stays in place and the collected line pointers
            // remain valid.
            all.owners.push_back(std::move(skeleton));
        }
    }
    return all;
}

// Asks one query per line against the list of all lines, in which the asking line itself is
// included. Both variants differ only in whether the index is built.
void nearestSearch(benchmark::State& state, bool indexed)
{
    const LandUseLines& all = landUseLines();
    if (all.lines.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    Geometries::GeoVectorT<Geometries::LineString*> lines = all.lines;
    CartoKernel::NearestLineSearch search(lines);
    // Built before the loop, so the indexed figure covers the queries alone and not the cost of
    // the index.
    if (indexed)
        search.buildIndex();
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (Geometries::LineString* line : all.lines) {
            Geometries::Point nearest;
            Geometries::LineString* nearestLine = nullptr;
            // The point count is tested first because point 1 exists only from two points on;
            // shorter lines ask nothing. A search without a result adds nothing to the sum.
            if (line->getPointsCount() > 1 && search.nearest(line->getPoint(1), nearest, nearestLine))
                sum += nearest.getX();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lines"] = static_cast<double>(all.lines.size());
}

void BM_NearestIndexed(benchmark::State& state) { nearestSearch(state, true); }
void BM_NearestScan(benchmark::State& state) { nearestSearch(state, false); }

} // namespace

BENCHMARK(BM_KernelLinesLandUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalStraightSkeletonLandUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelLinesParcels)->Unit(benchmark::kMillisecond);
// One fixed iteration stops the library from repeating a long run to reach its minimum time.
BENCHMARK(BM_CgalStraightSkeletonParcels)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExtractionLandUse)->Unit(benchmark::kMillisecond);
// Without manual time the report would also include rebuilding the topologies.
BENCHMARK(BM_RepairLandUse)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_NearestIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestScan)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
