// RoadStrokeBuilding::process with its defaults (seeds by length and degree
// of the dual graph, link mode 1, deflection limit 1.047) on the street
// grids of bench/common/StreetGrid.h, beside RoadNetworkProcessor::process
// of the same topologies as line linking runs it (angle 0.3, near-by buffer
// 10, maximum-angle linking, link mode 1), the reference figure.
//
//  - StrokeScaling: rounds of the builder and the processor on the 10k grid
//    (n = 71) and on the 100k grid (n = 224), the first of a round taking
//    turns; the counters give the medians (ms) and each one's 100k / 10k
//    ratio (target for the builder: at most 12).
//  - StrokeBuildingRoads: the builder alone on the Liechtenstein roads built
//    as line linking builds them.
// The name ids a run leaves on the arcs are the next run's input (link mode
// 1 prefers a same-name arc), so every run starts from the names the grid
// was built with, set back outside the timing.

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>
#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include "StrokeBenchSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::RefineKernel::RoadNetworkProcessor;
using Vel::RefineKernel::RoadStrokeBuilding;

Topology* cached(int key) { return StrokeBench::cached(key, BenchGrid::streetGrid); }

using StrokeBench::clearNames;
using StrokeBench::median;

std::size_t viaBuilding(Topology* topology)
{
    RoadStrokeBuilding building;
    building.setLineTopology(topology);
    return building.process() ? building.getStrokeResult().size() : 0;
}

std::size_t viaProcessor(Topology* topology)
{
    RoadNetworkProcessor processor;
    StrokeBench::setUpAsLineLinking(processor, topology);
    return processor.process(false) ? processor.getStrokes().size() : 0;
}

void BM_StrokeScaling(benchmark::State& state)
{
    Topology* small = cached(71);
    Topology* large = cached(224);
    struct Way {
        Topology* topology;
        std::function<std::size_t(Topology*)> run;
        std::vector<double> times;
        std::size_t strokes;
    };
    Way ways[4] = {{small, viaBuilding, {}, 0}, {small, viaProcessor, {}, 0}, {large, viaBuilding, {}, 0},
                   {large, viaProcessor, {}, 0}};
    const int rounds = 7;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r)
            for (int k = 0; k < 4; ++k) {
                Way& way = ways[(r + k) % 4];
                clearNames(way.topology);
                const auto start = std::chrono::steady_clock::now();
                way.strokes = way.run(way.topology);
                const auto end = std::chrono::steady_clock::now();
                way.times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            }
    }
    const double building10k = median(ways[0].times);
    const double processor10k = median(ways[1].times);
    const double building100k = median(ways[2].times);
    const double processor100k = median(ways[3].times);
    state.counters["arcs10k"] = static_cast<double>(small->getTopoArcsSize());
    state.counters["arcs100k"] = static_cast<double>(large->getTopoArcsSize());
    state.counters["rounds"] = rounds;
    state.counters["building10k_ms"] = building10k;
    state.counters["building100k_ms"] = building100k;
    state.counters["building_100k_per_10k"] = building10k > 0 ? building100k / building10k : 0.0;
    state.counters["processor10k_ms"] = processor10k;
    state.counters["processor100k_ms"] = processor100k;
    state.counters["processor_100k_per_10k"] = processor10k > 0 ? processor100k / processor10k : 0.0;
    state.counters["strokes10k"] = static_cast<double>(ways[0].strokes);
    state.counters["strokes100k"] = static_cast<double>(ways[2].strokes);
}

void BM_StrokeBuildingRoads(benchmark::State& state)
{
    Topology* roads = cached(-1);
    if (roads == nullptr) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t strokes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearNames(roads);
        state.ResumeTiming();
        strokes = viaBuilding(roads);
    }
    state.counters["arcs"] = static_cast<double>(roads->getTopoArcsSize());
    state.counters["strokes"] = static_cast<double>(strokes);
}

BENCHMARK(BM_StrokeScaling)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StrokeBuildingRoads)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

BENCHMARK_MAIN();
