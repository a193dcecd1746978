// The feature stroke selection and the restricting-road pass on the named
// road grids (bench/common/NamedRoadGrid.h) cut into features of four
// blocks: every fifth street a restricting road on every other run, with
// free roads running straight on between; side chains a second name of
// their street's feature.
//
//  - StrokeSelectScaling: FeatureStrokeSelect::process with linkArcLength
//    50 on grids of about 10k and 100k arcs, in rounds that alternate the
//    two sizes, each round on freshly built topologies (built untimed).
//    Counters: the median of each size (ms) and their ratio (target: at
//    most 15).
//  - RestrictingScaling: RoadBackShapeProcessor::process with backMode
//    0x80 (layer 0 restricting), the same way.
//  - RestrictingBesideIgraph/k: the same run beside igraph over the road
//    dual graph the pass searches: a vertex per name ID, an edge for each
//    two names that meet at a node (edge list from the topology,
//    igraph_create), and igraph_connected_components, in rounds that
//    alternate which runs first. Counters: the medians (ms), the ratio ours
//    / igraph (target: at most 3) and igraph's components call alone.
//
// --rounds=N sets the rounds (default 7).

#include <RefineKernel/RoadShape/FeatureStrokeSelect.h>
#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include "../common/NamedRoadGrid.h"
#include "../common/RoundTiming.h"
#include "../common/IgraphComponents.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <benchmark/benchmark.h>
#include <igraph.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

namespace {

using BenchNamedGrid::NamedRoadGrid;
using BenchNamedGrid::TopologyPtr;
using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::RefineKernel::FeatureStrokeSelect;
using Vel::RefineKernel::RoadBackShapeProcessor;

int g_rounds = 7;
constexpr int kBlocksPerFeature = 4;

typedef std::function<void(Topology*)> Run;

void strokeSelect(Topology* topology)
{
    FeatureStrokeSelect select;
    select.setLinkArcLength(50);
    select.addRestrictLayerID(BenchNamedGrid::kRestrictLayer);
    select.setLineTopology(topology);
    select.process();
}

void restrictingRoads(Topology* topology)
{
    RoadBackShapeProcessor processor;
    processor.setBackMode(RoadBackShapeProcessor::kRestrictMode128);
    processor.addRestrictLayerID(BenchNamedGrid::kRestrictLayer);
    processor.setLineTopology(topology);
    processor.process();
}

struct SizeRun {
    std::vector<double> ms;
    std::size_t before = 0;
    std::size_t after = 0;
};

// One run on a fresh cut grid: its time, and the arcs before and after.
void timeRun(NamedRoadGrid& grid, const Run& run, SizeRun& out)
{
    TopologyPtr topology = grid.build(kBlocksPerFeature);
    out.before = topology->getTopoArcsSize();
    const Clock::time_point start = Clock::now();
    run(topology.get());
    out.ms.push_back(millisecondsSince(start));
    out.after = topology->getTopoArcsSize();
}

void scaling(benchmark::State& state, const Run& run)
{
    NamedRoadGrid small(BenchNamedGrid::sideFor(10000));
    NamedRoadGrid large(BenchNamedGrid::sideFor(100000));
    SizeRun smallRun, largeRun;
    for (auto _ : state)
        BenchRoundTiming::alternate(
            g_rounds, [&] { timeRun(small, run, smallRun); }, [&] { timeRun(large, run, largeRun); });
    state.counters["arcs10k"] = static_cast<double>(smallRun.before);
    state.counters["removed10k"] = static_cast<double>(smallRun.before - smallRun.after);
    state.counters["arcs100k"] = static_cast<double>(largeRun.before);
    state.counters["removed100k"] = static_cast<double>(largeRun.before - largeRun.after);
    state.counters["ms10k"] = median(smallRun.ms);
    state.counters["ms100k"] = median(largeRun.ms);
    state.counters["ratio"] = median(largeRun.ms) / median(smallRun.ms);
    state.counters["rounds"] = g_rounds;
}

void BM_StrokeSelectScaling(benchmark::State& state)
{
    scaling(state, strokeSelect);
}
BENCHMARK(BM_StrokeSelectScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RestrictingScaling(benchmark::State& state)
{
    scaling(state, restrictingRoads);
}
BENCHMARK(BM_RestrictingScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

// igraph's components of the road dual graph: a vertex per name ID, an
// edge for each two names at a node. Returns the component count; also
// the time of the components call alone.
igraph_integer_t roadComponentsByIgraph(Topology& topology, double& componentsMs)
{
    std::unordered_map<int, igraph_integer_t> vertexOf;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc->getNameID() != -1)
            vertexOf.emplace(arc->getNameID(), static_cast<igraph_integer_t>(vertexOf.size()));
    std::vector<igraph_integer_t> edges;
    std::vector<igraph_integer_t> names;
    for (const TopoNode* node : topology.getTopoNodes()) {
        names.clear();
        for (const TopoArc* spoke : node->getArcSpokes())
            if (spoke->getNameID() != -1)
                names.push_back(vertexOf.at(spoke->getNameID()));
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (std::size_t a = 0; a < names.size(); ++a)
            for (std::size_t b = a + 1; b < names.size(); ++b) {
                edges.push_back(names[a]);
                edges.push_back(names[b]);
            }
    }
    igraph_integer_t count = 0;
    BenchIgraph::connectedComponents(edges, static_cast<igraph_integer_t>(vertexOf.size()), componentsMs, count);
    return count;
}

void BM_RestrictingBesideIgraph(benchmark::State& state)
{
    NamedRoadGrid grid(BenchNamedGrid::sideFor(static_cast<int>(state.range(0))));
    TopologyPtr pristine = grid.build(kBlocksPerFeature);
    SizeRun ours;
    std::vector<double> igraphMs, componentsMs;
    igraph_integer_t components = 0;
    for (auto _ : state)
        BenchRoundTiming::alternate(
            g_rounds, [&] { timeRun(grid, restrictingRoads, ours); },
            [&] {
                double alone = 0;
                const Clock::time_point start = Clock::now();
                components = roadComponentsByIgraph(*pristine, alone);
                igraphMs.push_back(millisecondsSince(start));
                componentsMs.push_back(alone);
            });
    state.counters["arcs"] = static_cast<double>(ours.before);
    state.counters["removed"] = static_cast<double>(ours.before - ours.after);
    state.counters["roadComponents"] = static_cast<double>(components);
    state.counters["oursMs"] = median(ours.ms);
    state.counters["igraphMs"] = median(igraphMs);
    state.counters["componentsMs"] = median(componentsMs);
    state.counters["ratio"] = median(ours.ms) / median(igraphMs);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_RestrictingBesideIgraph)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
