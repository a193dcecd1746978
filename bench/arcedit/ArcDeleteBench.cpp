// Dangling-arc deletion, with topology building kept out of the timed
// region (each iteration deletes from a freshly built topology):
//  - DangleDeleteRoads/n and DangleDeleteRoadsRestricted/n: the basic and
//    the restricted deletion (layer 0, limit 50 m, style 0x2) on the
//    Liechtenstein roads tiled n x n (2,751 lines a tile; 275,100 at
//    n = 10), built with arc steps 1-6 and faces.
//  - GeosNodeRoads/n: GEOSNode_r of the same lines, the reference for one
//    pass over the network.
//  - DangleDeleteComb/k and DangleDeleteCombRestricted/k: synthetic combs,
//    spines of 100 teeth on alternate sides with lengths 1-100 m drawn from
//    a fixed seed, k teeth in all, limit 50 m: about half the teeth go.

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include "../common/RoadTopology.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::CartoKernel::TopoArcDelete;
using Vel::Geometries::Point;
using Vel::KernelTest::ShapeLayerReader;
using Vel::KernelTest::sharedDataFolder;

using BenchRoads::liveArcs;
using BenchRoads::Path;
using BenchRoads::tiledRoads;
using BenchRoads::buildTopology;
using BenchRoads::TopologyPtr;

// Spines 1 km apart, each with 100 teeth 10 m apart on alternate sides.
std::vector<Path> comb(int teeth)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> length(1.0, 100.0);
    std::vector<Path> out;
    const int spines = (teeth + 99) / 100;
    for (int s = 0; s < spines; ++s) {
        const double y = 1000.0 * s;
        out.push_back({Point(0, y), Point(1010, y)});
        for (int t = 0; t < 100 && s * 100 + t < teeth; ++t) {
            const double x = 10.0 * (t + 1);
            const double side = t % 2 == 0 ? 1.0 : -1.0;
            out.push_back({Point(x, y), Point(x, y + side * length(random))});
        }
    }
    return out;
}

// One deletion per iteration on a fresh topology (built untimed).
void runDeletion(benchmark::State& state, const std::vector<Path>& lines, bool restricted)
{
    std::size_t before = 0;
    std::size_t after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildTopology(lines);
        before = liveArcs(*topology);
        AlgorithmVectorT<int> layers;
        layers.push_back(0);
        AlgorithmVectorT<AlgorithmVectorT<int> > features;
        AlgorithmVectorT<TopoArc*> removed;
        state.ResumeTiming();
        if (restricted)
            TopoArcDelete::dangleArcDelete(removed, topology.get(), 50.0, layers, features, nullptr, true, 0.0, 0.0,
                                           0x2, 0.0, false);
        else
            TopoArcDelete::dangleArcDelete(topology.get(), 50.0, layers);
        state.PauseTiming();
        after = liveArcs(*topology);
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["arcsBefore"] = static_cast<double>(before);
    state.counters["arcsAfter"] = static_cast<double>(after);
}

void BM_DangleDeleteRoads(benchmark::State& state)
{
    runDeletion(state, tiledRoads(static_cast<int>(state.range(0))), false);
}
BENCHMARK(BM_DangleDeleteRoads)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DangleDeleteRoadsRestricted(benchmark::State& state)
{
    runDeletion(state, tiledRoads(static_cast<int>(state.range(0))), true);
}
BENCHMARK(BM_DangleDeleteRoadsRestricted)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosNodeRoads(benchmark::State& state)
{
    const std::vector<Path> lines = tiledRoads(static_cast<int>(state.range(0)));
    BenchRoads::runGeosNode(state, lines);
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_GeosNodeRoads)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DangleDeleteComb(benchmark::State& state)
{
    runDeletion(state, comb(static_cast<int>(state.range(0))), false);
}
BENCHMARK(BM_DangleDeleteComb)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DangleDeleteCombRestricted(benchmark::State& state)
{
    runDeletion(state, comb(static_cast<int>(state.range(0))), true);
}
BENCHMARK(BM_DangleDeleteCombRestricted)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
