// Road-shape benchmarks on the named road grids (bench/common/NamedRoadGrid.h).
//
//  - BackArcScaling: RoadBackShapeProcessor::process with backMode 0x07
//    (back arcs and short named roads, limits 150, 150 and 100 m, faces of
//    up to 20,000 m² pass the side check, layer 0 restricting) on grids of
//    about 10k and 100k arcs, in rounds that alternate the two sizes; each
//    round on freshly built topologies (built untimed). Counters: the
//    median of each size (ms) and their ratio (target: at most 15).
//  - PseudoNodeChains/k: collectPseudoNodeChain from every arc not yet in a
//    chain, beside igraph: the graph of the arcs joined at two-spoke nodes
//    (edge list from the topology, igraph_create) and
//    igraph_connected_components, in rounds that alternate which runs
//    first. Both must give the same partition of the arcs. Counters: the
//    medians (ms), the ratio ours / igraph (target: at most 2) and igraph's
//    components call alone.
//
//  - PassScaling/mode: RoadBackShapeProcessor::process with backMode one of
//    0x08, 0x10 (faces of one and two roads), 0x20 (road ends on small
//    faces) and 0x40 (rings), faces of up to 5,000 m² passing, rings of up
//    to 200 m, layer 0 restricting, on the two grid sizes in alternating
//    rounds as above. Counters as for BackArcScaling (target: ratio at most
//    15).
//
// --rounds=N sets the rounds (default 7).

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>
#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include "../common/NamedRoadGrid.h"
#include "../common/RoundTiming.h"
#include "../common/IgraphComponents.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <benchmark/benchmark.h>
#include <igraph.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using BenchNamedGrid::NamedRoadGrid;
using BenchNamedGrid::TopologyPtr;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::RefineKernel::RoadArcSet;
using Vel::RefineKernel::RoadBackShapeProcessor;

int g_rounds = 7;

using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;

std::size_t liveArcs(Topology& topology)
{
    return topology.getTopoArcsSize();
}

// One process run on a fresh grid, set up by configure: its time, and the
// arcs before and after.
template <class Configure>
double runProcess(NamedRoadGrid& grid, Configure configure, std::size_t& before, std::size_t& after)
{
    TopologyPtr topology = grid.build();
    before = liveArcs(*topology);
    RoadBackShapeProcessor processor;
    configure(processor);
    processor.addRestrictLayerID(BenchNamedGrid::kRestrictLayer);
    processor.setLineTopology(topology.get());
    const Clock::time_point start = Clock::now();
    processor.process();
    const double ms = millisecondsSince(start);
    after = liveArcs(*topology);
    return ms;
}

// Rounds of configured runs on the two grid sizes, alternating, with the
// counters of both sizes and their ratio.
template <class Configure>
void runScaling(benchmark::State& state, Configure configure)
{
    NamedRoadGrid small(BenchNamedGrid::sideFor(10000));
    NamedRoadGrid large(BenchNamedGrid::sideFor(100000));
    std::vector<double> smallMs;
    std::vector<double> largeMs;
    std::size_t smallBefore = 0, smallAfter = 0, largeBefore = 0, largeAfter = 0;
    for (auto _ : state)
        BenchRoundTiming::alternate(
            g_rounds, [&] { smallMs.push_back(runProcess(small, configure, smallBefore, smallAfter)); },
            [&] { largeMs.push_back(runProcess(large, configure, largeBefore, largeAfter)); });
    state.counters["arcs10k"] = static_cast<double>(smallBefore);
    state.counters["removed10k"] = static_cast<double>(smallBefore - smallAfter);
    state.counters["arcs100k"] = static_cast<double>(largeBefore);
    state.counters["removed100k"] = static_cast<double>(largeBefore - largeAfter);
    state.counters["ms10k"] = median(smallMs);
    state.counters["ms100k"] = median(largeMs);
    state.counters["ratio"] = median(largeMs) / median(smallMs);
    state.counters["rounds"] = g_rounds;
}

void BM_BackArcScaling(benchmark::State& state)
{
    runScaling(state, [](RoadBackShapeProcessor& processor) {
        processor.setBackMode(0x07);
        processor.setBackArcLength(150);
        processor.setIArcLength(150);
        processor.setFArcLength(100);
        processor.setNetPolygonStyle(1);
        processor.setPolygonMethod(3);
        processor.setPolygonArea(20000);
    });
}
BENCHMARK(BM_BackArcScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PassScaling(benchmark::State& state)
{
    const std::uint8_t mode = static_cast<std::uint8_t>(state.range(0));
    runScaling(state, [mode](RoadBackShapeProcessor& processor) {
        processor.setBackMode(mode);
        processor.setPolygonMethod(3);
        processor.setPolygonArea(5000);
        processor.setRingArcLength(200);
    });
}
BENCHMARK(BM_PassScaling)->Arg(0x08)->Arg(0x10)->Arg(0x20)->Arg(0x40)->Unit(benchmark::kMillisecond)->Iterations(1);

// Our chains: each arc's chain once. An arc with no two-spoke node at
// either end is a chain of its own that no other chain reaches, so only
// the arcs of longer chains are noted as taken.
std::vector<RoadArcSet> chainsByWalk(Topology& topology)
{
    std::vector<RoadArcSet> chains;
    std::unordered_set<const TopoArc*> taken;
    const auto pseudo = [](const TopoNode* node) { return node != nullptr && node->getArcSpokeSize() == 2; };
    for (TopoArc* arc : topology.getTopoArcs()) {
        const bool mayBeTaken = pseudo(arc->getStartNode()) || pseudo(arc->getEndNode());
        if (mayBeTaken && taken.count(arc) != 0)
            continue;
        chains.emplace_back();
        Vel::RefineKernel::collectPseudoNodeChain(arc, arc->getStartNode(), arc->getEndNode(), chains.back());
        if (chains.back().size() > 1)
            taken.insert(chains.back().begin(), chains.back().end());
    }
    return chains;
}

// igraph's components of the arcs joined at two-spoke nodes, by arc
// position; also the time of the components call alone.
std::vector<igraph_integer_t> chainsByIgraph(Topology& topology, double& componentsMs)
{
    const auto& arcs = topology.getTopoArcs();
    std::unordered_map<const TopoArc*, igraph_integer_t> position;
    position.reserve(arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i)
        position.emplace(arcs[i], static_cast<igraph_integer_t>(i));
    std::vector<igraph_integer_t> edges;
    for (const TopoNode* node : topology.getTopoNodes()) {
        if (node->getArcSpokeSize() != 2 || node->getSpoke(0) == node->getSpoke(1))
            continue;
        edges.push_back(position.at(node->getSpoke(0)));
        edges.push_back(position.at(node->getSpoke(1)));
    }
    igraph_integer_t count = 0;
    return BenchIgraph::connectedComponents(edges, static_cast<igraph_integer_t>(arcs.size()), componentsMs, count);
}

// Whether the two give the same partition of the arcs: every arc in
// exactly one chain, and the chains igraph's components.
bool samePartition(Topology& topology, const std::vector<RoadArcSet>& ours,
                   const std::vector<igraph_integer_t>& theirs)
{
    const auto& arcs = topology.getTopoArcs();
    if (theirs.size() != arcs.size())
        return false;
    std::unordered_map<const TopoArc*, std::size_t> chainOf;
    for (std::size_t c = 0; c < ours.size(); ++c)
        for (const TopoArc* arc : ours[c])
            if (!chainOf.emplace(arc, c).second)
                return false;
    if (chainOf.size() != arcs.size())
        return false;
    std::unordered_map<std::size_t, igraph_integer_t> forward;
    std::unordered_map<igraph_integer_t, std::size_t> backward;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const std::size_t mine = chainOf.at(arcs[i]);
        const auto f = forward.emplace(mine, theirs[i]).first;
        const auto b = backward.emplace(theirs[i], mine).first;
        if (f->second != theirs[i] || b->second != mine)
            return false;
    }
    return true;
}

void BM_PseudoNodeChains(benchmark::State& state)
{
    NamedRoadGrid grid(BenchNamedGrid::sideFor(static_cast<int>(state.range(0))));
    TopologyPtr topology = grid.build();
    std::vector<double> oursMs, igraphMs, componentsMs;
    std::size_t chains = 0;
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                const Clock::time_point start = Clock::now();
                const auto ours = chainsByWalk(*topology);
                oursMs.push_back(millisecondsSince(start));
                benchmark::DoNotOptimize(ours.size());
            },
            [&] {
                double components = 0;
                const Clock::time_point start = Clock::now();
                const auto theirs = chainsByIgraph(*topology, components);
                igraphMs.push_back(millisecondsSince(start));
                componentsMs.push_back(components);
                benchmark::DoNotOptimize(theirs.size());
            });
        double unused = 0;
        const auto ours = chainsByWalk(*topology);
        if (!samePartition(*topology, ours, chainsByIgraph(*topology, unused)))
            state.SkipWithError("the chains differ from igraph's components");
        chains = ours.size();
    }
    state.counters["arcs"] = static_cast<double>(topology->getTopoArcsSize());
    state.counters["chains"] = static_cast<double>(chains);
    state.counters["oursMs"] = median(oursMs);
    state.counters["igraphMs"] = median(igraphMs);
    state.counters["componentsMs"] = median(componentsMs);
    state.counters["ratio"] = median(oursMs) / median(igraphMs);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_PseudoNodeChains)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
