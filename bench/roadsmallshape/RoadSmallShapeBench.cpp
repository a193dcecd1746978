// Small-shape benchmarks on the named road grids (bench/common/NamedRoadGrid.h).
//
//  - FaceUpkeep: a tenth of the 10k grid's arcs removed in 100 batches,
//    each batch one call of the road passes' updateTopology (arc index, name
//    repair, topology, face queue kept current), beside GEOS: after each
//    batch GEOSPolygonize of the lines that remain (already noded, so no
//    union). The batches are planned once, untimed: each takes arcs with two
//    different faces beside them, no two beside one face, so every removal
//    merges two faces. In rounds that alternate which runs first; both must
//    end with the same faces (count and summed area, islands as holes).
//    Counters: the medians of the 100 batches' total (ms) and the ratio
//    GEOS / ours (target: at least 20).
//  - SmallShapeScaling/ClassifyScaling: RoadSmallShapeProcessor::process
//    (faces at road ends up to 2,000 m², back shapes on faces up to
//    5,000 m², 150 m and bend ratio 1.5) and classifyStroke (short unrelated
//    roads under 30 m removed), layer 0 restricting, on grids of about 10k
//    and 100k arcs, in rounds that alternate the sizes, each on freshly
//    built topologies (built untimed). Counters: the medians (ms) and their
//    ratio (target: at most 15).
//
// --rounds=N sets the rounds (default 7).

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>
#include <RefineKernel/RoadShape/RoadFaceQueue.h>
#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>

#include "../common/NamedRoadGrid.h"
#include "../common/RoundTiming.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using BenchNamedGrid::NamedRoadGrid;
using BenchNamedGrid::TopologyPtr;
using Vel::Algorithm::NetPolygon;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::RefineKernel::RoadArcSet;
using Vel::RefineKernel::RoadAreaQueue;
using Vel::RefineKernel::RoadSmallShapeProcessor;

int g_rounds = 7;

using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;

// The back-shape frame's removal step, as its passes call it.
struct Upkeep : Vel::RefineKernel::RoadBackShapeProcessor {
    using RoadBackShapeFrame::rebuildArcLengths;
    using RoadBackShapeFrame::refillArcFilterByNameID;
    using RoadBackShapeFrame::updateTopology;
};

// ---- Face upkeep ----------------------------------------------------------

constexpr int kBatches = 100;

// The batches as positions in the grid's arc list after its build (the
// build is deterministic, so the positions name the same arcs in every
// build).
std::vector<std::vector<std::size_t> > planBatches(NamedRoadGrid& grid)
{
    TopologyPtr topology = grid.build();
    const auto& built = topology->getTopoArcs();
    const std::vector<TopoArc*> arcs(built.begin(), built.end());
    std::vector<std::size_t> order(arcs.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(172));
    const std::size_t perBatch = std::max<std::size_t>(1, arcs.size() / 10 / kBatches);
    std::vector<bool> gone(arcs.size(), false);
    std::vector<std::vector<std::size_t> > batches;
    for (int b = 0; b < kBatches; ++b) {
        std::vector<std::size_t> batch;
        std::unordered_set<const NetPolygon*> beside;
        for (std::size_t tried = 0; tried < order.size() && batch.size() < perBatch; ++tried) {
            const std::size_t at = order[tried];
            if (gone[at])
                continue;
            const TopoArc* arc = arcs[at];
            const NetPolygon* left = arc->getLeftPolygon();
            const NetPolygon* right = arc->getRightPolygon();
            if (left == nullptr || right == nullptr || left == right || beside.count(left) != 0 ||
                beside.count(right) != 0)
                continue;
            beside.insert(left);
            beside.insert(right);
            batch.push_back(at);
        }
        Vel::Algorithm::AlgorithmVectorT<TopoArc*> list;
        for (std::size_t at : batch) {
            gone[at] = true;
            list.push_back(arcs[at]);
        }
        Vel::Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(list, false);
        topology->updateArcPostProcess(info);
        batches.push_back(batch);
    }
    return batches;
}

struct Faces {
    long count = 0;
    double area = 0;
};

// Ours: the batches through updateTopology; the faces at the end.
double runUpkeep(NamedRoadGrid& grid, const std::vector<std::vector<std::size_t> >& batches, Faces& faces)
{
    TopologyPtr topology = grid.build();
    const auto& built = topology->getTopoArcs();
    const std::vector<TopoArc*> arcs(built.begin(), built.end());
    Upkeep upkeep;
    upkeep.setLineTopology(topology.get());
    upkeep.refillArcFilterByNameID();
    upkeep.rebuildArcLengths();
    RoadAreaQueue queue;
    for (NetPolygon* face : topology->getNetPolygons())
        queue.push(face, face->getAeraUnbuilt());
    double ms = 0;
    for (const std::vector<std::size_t>& batch : batches) {
        RoadArcSet removal;
        for (std::size_t at : batch)
            removal.insert(arcs[at]);
        const Clock::time_point start = Clock::now();
        upkeep.updateTopology(removal, queue);
        ms += millisecondsSince(start);
    }
    faces.count = static_cast<long>(topology->getNetPolygonsSize());
    // GEOS gives a face its islands as holes.
    for (const NetPolygon* face : topology->getNetPolygons())
        if (const Vel::Geometries::Polygon* polygon = face->getPolygonWithIsland())
            faces.area += polygon->getAera();
    if (queue.size() != topology->getNetPolygonsSize())
        faces.count = -1;
    return ms;
}

// GEOS: the grid's lines once, then after each batch the faces of those
// that remain.
double runPolygonize(NamedRoadGrid& grid, const std::vector<std::vector<std::size_t> >& batches, Faces& faces)
{
    TopologyPtr topology = grid.build();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        const Vel::Geometries::LineString* line = arc->getLineString();
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(line->getPointsCount()), 2);
        for (std::size_t i = 0; i < line->getPointsCount(); ++i)
            GEOSCoordSeq_setXY_r(h, sequence, static_cast<unsigned>(i), line->getPoint(i).getX(),
                                 line->getPoint(i).getY());
        lines.push_back(GEOSGeom_createLineString_r(h, sequence));
    }
    std::vector<bool> gone(lines.size(), false);
    std::vector<const GEOSGeometry*> remaining;
    double ms = 0;
    for (std::size_t b = 0; b < batches.size(); ++b) {
        for (std::size_t at : batches[b])
            gone[at] = true;
        remaining.clear();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!gone[i])
                remaining.push_back(lines[i]);
        const Clock::time_point start = Clock::now();
        GEOSGeometry* result = GEOSPolygonize_r(h, remaining.data(), static_cast<unsigned>(remaining.size()));
        ms += millisecondsSince(start);
        if (b + 1 == batches.size() && result != nullptr) {
            faces.count = GEOSGetNumGeometries_r(h, result);
            for (int i = 0; i < faces.count; ++i) {
                double area = 0;
                GEOSArea_r(h, GEOSGetGeometryN_r(h, result, i), &area);
                faces.area += area;
            }
        }
        GEOSGeom_destroy_r(h, result);
    }
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(h, line);
    GEOS_finish_r(h);
    return ms;
}

void BM_FaceUpkeep(benchmark::State& state)
{
    NamedRoadGrid grid(BenchNamedGrid::sideFor(10000));
    const std::vector<std::vector<std::size_t> > batches = planBatches(grid);
    std::size_t planned = 0;
    for (const auto& batch : batches)
        planned += batch.size();
    std::vector<double> oursMs, geosMs;
    Faces ours, theirs;
    for (auto _ : state)
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                ours = Faces();
                oursMs.push_back(runUpkeep(grid, batches, ours));
            },
            [&] {
                theirs = Faces();
                geosMs.push_back(runPolygonize(grid, batches, theirs));
            });
    if (ours.count != theirs.count || std::fabs(ours.area - theirs.area) > 1e-6 * theirs.area)
        state.SkipWithError("the faces differ from GEOS's");
    TopologyPtr topology = grid.build();
    state.counters["arcs"] = static_cast<double>(topology->getTopoArcsSize());
    state.counters["removed"] = static_cast<double>(planned);
    state.counters["faces"] = static_cast<double>(ours.count);
    state.counters["oursMs"] = median(oursMs);
    state.counters["geosMs"] = median(geosMs);
    state.counters["ratio"] = median(geosMs) / median(oursMs);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_FaceUpkeep)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Scaling ------------------------------------------------------------------

void configure(RoadSmallShapeProcessor& processor, Topology* topology)
{
    processor.setTopology(topology);
    processor.addRistrictLayerID(BenchNamedGrid::kRestrictLayer);
    processor.setSmallNetPolygonArea(2000);
    processor.setBackShapeArea(5000);
    processor.setBackShapeLength(150);
    processor.setBackShapeBendRatio(1.5);
    processor.setNoRelateRistrictStrokeLength(30);
}

// One run on a fresh grid: its time, and the arcs before and after.
double runOnce(NamedRoadGrid& grid, const std::function<void(RoadSmallShapeProcessor&)>& run, std::size_t& before,
               std::size_t& after)
{
    TopologyPtr topology = grid.build();
    before = topology->getTopoArcsSize();
    RoadSmallShapeProcessor processor;
    configure(processor, topology.get());
    const Clock::time_point start = Clock::now();
    run(processor);
    const double ms = millisecondsSince(start);
    after = topology->getTopoArcsSize();
    return ms;
}

void scaling(benchmark::State& state, const std::function<void(RoadSmallShapeProcessor&)>& run)
{
    NamedRoadGrid small(BenchNamedGrid::sideFor(10000));
    NamedRoadGrid large(BenchNamedGrid::sideFor(100000));
    std::vector<double> smallMs, largeMs;
    std::size_t smallBefore = 0, smallAfter = 0, largeBefore = 0, largeAfter = 0;
    for (auto _ : state)
        BenchRoundTiming::alternate(
            g_rounds, [&] { smallMs.push_back(runOnce(small, run, smallBefore, smallAfter)); },
            [&] { largeMs.push_back(runOnce(large, run, largeBefore, largeAfter)); });
    state.counters["arcs10k"] = static_cast<double>(smallBefore);
    state.counters["removed10k"] = static_cast<double>(smallBefore - smallAfter);
    state.counters["arcs100k"] = static_cast<double>(largeBefore);
    state.counters["removed100k"] = static_cast<double>(largeBefore - largeAfter);
    state.counters["ms10k"] = median(smallMs);
    state.counters["ms100k"] = median(largeMs);
    state.counters["ratio"] = median(largeMs) / median(smallMs);
    state.counters["rounds"] = g_rounds;
}

void BM_SmallShapeScaling(benchmark::State& state)
{
    scaling(state, [](RoadSmallShapeProcessor& p) { p.process(); });
}
BENCHMARK(BM_SmallShapeScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ClassifyScaling(benchmark::State& state)
{
    scaling(state, [](RoadSmallShapeProcessor& p) { p.classifyStroke(); });
}
BENCHMARK(BM_ClassifyScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
