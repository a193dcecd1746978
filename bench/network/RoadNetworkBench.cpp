// Road network thinning by share and by stroke weight, and criteria
// weighting, with topology building timed apart:
//  - BuildGrid/n, BuildRoads/t: the topology with faces alone.
//  - PercentGrid/n: simplifyByPercent (0.3, no area limit, no length limit,
//    no protected layer, no merging) on a street grid of n x n blocks of
//    100 m with streets jittered by up to 10 m (about 2 n^2 arcs; n = 70,
//    224, 707 give 10^4, 10^5, 10^6 arcs).
//  - StrokeGrid/n: simplifyNew on the same grid with a dead end in every
//    7th block and an isolated piece in every 11th (dangles 30 m, isolated
//    arcs 50 m, meshes 150 m, no area limit, merging on).
//  - PercentRoads/t, StrokeRoads/t: the same on the Liechtenstein roads
//    tiled t x t (2,751 lines a tile).
//  - Critic/k: CriticMethodWeight::process with 8 criteria over k items.
//  - GeosNodeGrid/n, GeosNodeRoads/t: GEOSNode_r of the same lines, one
//    pass over the network for reference.

#include <CartoKernel/network/CriticMethodWeight.h>
#include <CartoKernel/network/RoadNetworkSimplifier.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/LineString.h>

#include "../common/RoadTopology.h"
#include "../common/TopologyHash.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::CartoKernel::CriticMethodWeight;
using Vel::CartoKernel::RoadNetworkSimplifier;
using Vel::Geometries::Point;

using BenchRoads::liveArcs;
using BenchRoads::runGeosNode;
using BenchRoads::Path;
using BenchRoads::tiledRoads;
using BenchRoads::buildTopology;
using BenchRoads::TopologyPtr;

std::vector<Path> streetGrid(int n, bool extras)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> jitter(-10.0, 10.0);
    std::vector<Path> out;
    for (int j = 0; j <= n; ++j) {
        Path row;
        Path column;
        for (int i = 0; i <= n; ++i) {
            row.emplace_back(100.0 * i + (i == 0 || i == n ? 0.0 : jitter(random) * 0.2),
                             100.0 * j + jitter(random));
            column.emplace_back(100.0 * j + jitter(random),
                                100.0 * i + (i == 0 || i == n ? 0.0 : jitter(random) * 0.2));
        }
        out.push_back(row);
        out.push_back(column);
    }
    if (extras)
        for (int b = 0; b < n * n; ++b) {
            const double x = 100.0 * (b % n) + 50.0;
            const double y = 100.0 * (b / n) + 50.0;
            if (b % 7 == 0)
                out.push_back({Point(x, y - 25.0), Point(x, y - 45.0)});
            if (b % 11 == 0)
                out.push_back({Point(x - 10.0, y), Point(x + 10.0, y + 5.0)});
        }
    return out;
}

void runBuild(benchmark::State& state, const std::vector<Path>& lines)
{
    std::size_t arcs = 0;
    for (auto _ : state) {
        TopologyPtr topology = buildTopology(lines);
        arcs = liveArcs(*topology);
    }
    state.counters["arcs"] = static_cast<double>(arcs);
}

void percent(Topology& topology) { RoadNetworkSimplifier::simplifyByPercent(topology, 0.3, {}, 1e16, 1e16, false); }

void strokes(Topology& topology)
{
    AlgorithmVectorT<int> flags;
    flags.push_back(1);
    AlgorithmVectorT<double> values;
    for (double v : {30.0, 50.0, 150.0})
        values.push_back(v);
    AlgorithmVectorT<char> switches;
    for (int k = 0; k < 3; ++k)
        switches.push_back(1);
    RoadNetworkSimplifier::simplifyNew(topology, flags, values, switches, {}, {}, {}, 1e16, true);
}

void runThinning(benchmark::State& state, const std::vector<Path>& lines, void (*thin)(Topology&))
{
    std::size_t before = 0;
    std::size_t after = 0;
    double hash = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildTopology(lines);
        before = liveArcs(*topology);
        state.ResumeTiming();
        thin(*topology);
        state.PauseTiming();
        after = liveArcs(*topology);
        hash = BenchRoads::topologyHash(*topology);
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["arcsBefore"] = static_cast<double>(before);
    state.counters["arcsAfter"] = static_cast<double>(after);
    state.counters["hash"] = hash;
}

void BM_BuildGrid(benchmark::State& state) { runBuild(state, streetGrid(static_cast<int>(state.range(0)), true)); }
BENCHMARK(BM_BuildGrid)->Arg(70)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PercentGrid(benchmark::State& state)
{
    runThinning(state, streetGrid(static_cast<int>(state.range(0)), false), percent);
}
BENCHMARK(BM_PercentGrid)->Arg(70)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StrokeGrid(benchmark::State& state)
{
    runThinning(state, streetGrid(static_cast<int>(state.range(0)), true), strokes);
}
BENCHMARK(BM_StrokeGrid)->Arg(70)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BuildRoads(benchmark::State& state) { runBuild(state, tiledRoads(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_BuildRoads)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PercentRoads(benchmark::State& state)
{
    runThinning(state, tiledRoads(static_cast<int>(state.range(0))), percent);
}
BENCHMARK(BM_PercentRoads)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StrokeRoads(benchmark::State& state)
{
    runThinning(state, tiledRoads(static_cast<int>(state.range(0))), strokes);
}
BENCHMARK(BM_StrokeRoads)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Critic(benchmark::State& state)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> score(0.0, 100.0);
    std::vector<CriticMethodWeight::Scores> criteria(8);
    for (auto& criterion : criteria)
        for (long i = 0; i < state.range(0); ++i)
            criterion.push_back(score(random));
    double importance = 0.0;
    for (auto _ : state) {
        CriticMethodWeight critic;
        for (std::size_t k = 0; k < criteria.size(); ++k)
            critic.addSourceScores(criteria[k], k % 2 == 0);
        critic.process();
        importance = critic.cacImportance(0, 0xFF);
    }
    state.counters["importance0"] = importance;
}
BENCHMARK(BM_Critic)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosNodeGrid(benchmark::State& state)
{
    runGeosNode(state, streetGrid(static_cast<int>(state.range(0)), true));
}
BENCHMARK(BM_GeosNodeGrid)->Arg(70)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosNodeRoads(benchmark::State& state)
{
    runGeosNode(state, tiledRoads(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_GeosNodeRoads)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
