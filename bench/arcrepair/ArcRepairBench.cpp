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

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

namespace {

using BenchRoads::Path;
using Vel::Geometries::Point;
using Vel::RefineKernel::MicroArcProcess;

constexpr double kSpacing = 100.0;
constexpr double kJog = 1.0;
constexpr double kMicroLength = 2.0;

// The grid's roads: every row one line through all its crossings; every
// column one line, broken at its jogs, whose piece above a jog starts 1 m
// along the row.
const std::vector<Path>& jogGrid(int n)
{
    static std::map<int, std::vector<Path> > grids;
    std::vector<Path>& lines = grids[n];
    if (!lines.empty())
        return lines;
    std::mt19937 random(170);
    std::bernoulli_distribution jog(0.1);
    std::vector<std::vector<bool> > jogs(n, std::vector<bool>(n, false));
    for (int i = 1; i + 1 < n; ++i)
        for (int j = 1; j + 1 < n; ++j)
            jogs[i][j] = jog(random);
    const double extent = (n - 1) * kSpacing;
    for (int j = 0; j < n; ++j)
        lines.push_back({Point(0, j * kSpacing), Point(extent, j * kSpacing)});
    for (int i = 0; i < n; ++i) {
        const double x = i * kSpacing;
        Path piece{Point(x, 0)};
        for (int j = 1; j < n; ++j) {
            piece.emplace_back(x, j * kSpacing);
            if (jogs[i][j]) {
                lines.push_back(piece);
                piece = {Point(x + kJog, j * kSpacing)};
            }
        }
        lines.push_back(piece);
    }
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
