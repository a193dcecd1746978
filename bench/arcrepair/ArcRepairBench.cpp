// Micro arc removal on generated road grids: n x n crossings 100 m apart,
// one road per grid line, where a tenth of the inner crossings (drawn from
// a fixed seed) are jogs: the cross road leaves the through road 1 m
// further on than it meets it, so that a 1 m arc runs between two T
// junctions. The grids have about 10k (n = 70) and 100k (n = 219) arcs once
// built with the arc clean-up steps and faces.
//  - MicroArc/style/n: finding the micro arcs below 2 m and removing them,
//    style 1 (removal, pseudo nodes joined) or 2 (end nodes fitted,
//    duplicates and pseudo nodes cleaned); the topology is built untimed
//    for every iteration.
//  - GeosNode/n: GEOSNode_r of the same lines, the reference for one pass
//    over the network.
// The target: 10k to 100k at most 12 times the time. Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N
// to alternate the cases.

#include <RefineKernel/ArcRepair/MicroArcProcess.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include "../common/RoadTopology.h"
#include "JogGrid.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

using BenchRoads::Path;
using Vel::Geometries::Point;
using Vel::RefineKernel::MicroArcProcess;

constexpr double kSpacing = 100.0;
constexpr double kJog = 1.0;
constexpr double kMicroLength = 2.0;

const std::vector<Path>& jogGrid(int n)
{
    static std::map<int, std::vector<Path> > grids;
    std::vector<Path>& lines = grids[n];
    if (lines.empty())
        lines = BenchJogGrid::jogGrid(n, kSpacing, kJog, 170);
    return lines;
}

void MicroArc(benchmark::State& state)
{
    const char style = static_cast<char>(state.range(0));
    const std::vector<Path>& lines = jogGrid(static_cast<int>(state.range(1)));
    std::size_t before = 0;
    std::size_t micro = 0;
    std::size_t after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchRoads::TopologyPtr topology = BenchRoads::buildTopology(lines);
        before = topology->getTopoArcsSize();
        state.ResumeTiming();
        MicroArcProcess process;
        process.setTopology(topology.get());
        process.setLength(kMicroLength);
        process.setProcessStyle(style);
        MicroArcProcess::TopoArcVector arcs = process.getMicroArc();
        micro = arcs.size();
        process.processMicroArc(arcs);
        state.PauseTiming();
        after = topology->getTopoArcsSize();
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["arcs"] = static_cast<double>(before);
    state.counters["micro"] = static_cast<double>(micro);
    state.counters["arcsAfter"] = static_cast<double>(after);
}

void GeosNode(benchmark::State& state)
{
    BenchRoads::runGeosNode(state, jogGrid(static_cast<int>(state.range(0))));
}

} // namespace

BENCHMARK(MicroArc)->ArgsProduct({{1, 2}, {70, 219}})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(GeosNode)->Arg(70)->Arg(219)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
