// Parallel canal benchmarks on the polder blocks (bench/common/PolderBlocks.h).
//
//  - PreprocessGroupScaling: ParallelCanalSelect's preProcessStrokes(10)
//    and groupStrokes(10) on blocks of about 1k and 10k strokes (the field
//    turned 12 degrees), in rounds that alternate which size runs first;
//    the strokes of each run are made afresh beforehand (untimed: the
//    steps rewrite them). Counters: the strokes before and after, the two
//    groups, the median of each size (ms) and their ratio (target: at most
//    15).
//  - ProcessScaling: the whole process on the same blocks (canals on the
//    artificial layer, so the sweep thins them), in rounds that alternate
//    the sizes. Counters: the arcs kept, the median of each size (ms) and
//    their ratio (target: at most 15).
//  - SecondGroupComponents/k: the connected components of the second
//    group's arcs (arcSetComponents, through groupOverlappingSets) beside
//    igraph: the graph of the same arcs joined at shared nodes (edge list,
//    igraph_create) and igraph_connected_components, in rounds that
//    alternate which runs first. Both must give the same partition.
//    Counters: the medians (ms), the ratio ours / igraph (target: at most
//    2) and igraph's components call alone.
//
// --rounds=N sets the rounds (default 7).

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>

#include "../common/PolderBlocks.h"
#include "../common/RoundTiming.h"
#include "../common/IgraphComponents.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <benchmark/benchmark.h>
#include <igraph.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

using BenchPolder::PolderBlock;
using BenchRoundTiming::millisecondsSince;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::RefineKernel::ParallelArcSet;
using Vel::RefineKernel::ParallelCanalSelect;

int g_rounds = 7;

using BenchRoundTiming::Clock;
using BenchRoundTiming::median;

// The steps under measure, opened.
struct CanalSteps : ParallelCanalSelect {
    using ParallelCanalSelect::groupStrokes;
    using ParallelCanalSelect::prepareStrokes;
    using ParallelCanalSelect::preProcessStrokes;
    std::size_t strokeCount() const { return m_strokes.size(); }
    // The arcs of the second group's strokes.
    ParallelArcSet secondGroupArcs() const
    {
        ParallelArcSet arcs;
        for (std::uint64_t g : m_secondGroup)
            for (TopoArc* arc : m_strokes[g])
                arcs.insert(arc);
        return arcs;
    }
    std::size_t firstCount() const { return m_firstGroup.size(); }
    std::size_t secondCount() const { return m_secondGroup.size(); }
};

struct Polder {
    explicit Polder(int strokes) : block(strokes, 12.0), topology(block.build()), polygon(block.polygon())
    {
        for (Vel::Algorithm::TopoArc* arc : topology->getTopoArcs())
            arcs.push_back(arc);
    }
    PolderBlock block;
    BenchPolder::TopologyPtr topology;
    BenchPolder::PolygonPtr polygon;
    ParallelCanalSelect::ArcList arcs;
    std::size_t before = 0, after = 0, first = 0, second = 0;
};

double run(Polder& polder)
{
    CanalSteps steps;
    steps.setTopology(polder.topology.get());
    steps.setBlockPolygon(polder.polygon.get());
    steps.setSrsTopoArcs(polder.arcs);
    if (!steps.prepareStrokes())
        return -1;
    polder.before = steps.strokeCount();
    const Clock::time_point start = Clock::now();
    steps.preProcessStrokes(10);
    steps.groupStrokes(10);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    polder.after = steps.strokeCount();
    polder.first = steps.firstCount();
    polder.second = steps.secondCount();
    return ms;
}

void BM_PreprocessGroupScaling(benchmark::State& state)
{
    Polder small(1000);
    Polder large(10000);
    std::vector<double> smallMs;
    std::vector<double> largeMs;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            if (round % 2 == 0) {
                smallMs.push_back(run(small));
                largeMs.push_back(run(large));
            } else {
                largeMs.push_back(run(large));
                smallMs.push_back(run(small));
            }
        }
    }
    state.counters["strokes1k"] = static_cast<double>(small.before);
    state.counters["after1k"] = static_cast<double>(small.after);
    state.counters["first1k"] = static_cast<double>(small.first);
    state.counters["second1k"] = static_cast<double>(small.second);
    state.counters["strokes10k"] = static_cast<double>(large.before);
    state.counters["after10k"] = static_cast<double>(large.after);
    state.counters["first10k"] = static_cast<double>(large.first);
    state.counters["second10k"] = static_cast<double>(large.second);
    state.counters["ms1k"] = median(smallMs);
    state.counters["ms10k"] = median(largeMs);
    state.counters["ratio"] = median(largeMs) / median(smallMs);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_PreprocessGroupScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The whole process ---------------------------------------------------------------

double runProcess(Polder& polder, std::size_t& kept)
{
    ParallelCanalSelect select;
    select.addArtificialLayerID(BenchPolder::kCanalLayer);
    select.setTopology(polder.topology.get());
    select.setBlockPolygon(polder.polygon.get());
    select.setSrsTopoArcs(polder.arcs);
    const Clock::time_point start = Clock::now();
    const bool done = select.process();
    const double ms = millisecondsSince(start);
    kept = done ? select.getResultTopoArcs().size() : 0;
    return done ? ms : -1;
}

void BM_ProcessScaling(benchmark::State& state)
{
    Polder small(1000);
    Polder large(10000);
    std::vector<double> smallMs;
    std::vector<double> largeMs;
    std::size_t keptSmall = 0;
    std::size_t keptLarge = 0;
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            g_rounds, [&] { smallMs.push_back(runProcess(small, keptSmall)); },
            [&] { largeMs.push_back(runProcess(large, keptLarge)); });
    }
    if (keptSmall == 0 || keptLarge == 0)
        state.SkipWithError("process failed");
    state.counters["arcs1k"] = static_cast<double>(small.arcs.size());
    state.counters["kept1k"] = static_cast<double>(keptSmall);
    state.counters["arcs10k"] = static_cast<double>(large.arcs.size());
    state.counters["kept10k"] = static_cast<double>(keptLarge);
    state.counters["ms1k"] = median(smallMs);
    state.counters["ms10k"] = median(largeMs);
    state.counters["ratio"] = median(largeMs) / median(smallMs);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_ProcessScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The second group's components beside igraph --------------------------------------

// igraph's components of the arcs joined at shared nodes, by position in
// the set's order; also the time of the components call alone.
std::vector<igraph_integer_t> componentsByIgraph(const ParallelArcSet& arcs, double& componentsMs)
{
    std::unordered_map<const TopoArc*, igraph_integer_t> position;
    position.reserve(arcs.size());
    for (const TopoArc* arc : arcs)
        position.emplace(arc, static_cast<igraph_integer_t>(position.size()));
    // Each arc is joined to the arcs of the set at its nodes that come
    // before it in the set: every pair that shares a node once.
    std::vector<igraph_integer_t> edges;
    for (const TopoArc* arc : arcs) {
        const igraph_integer_t self = position.at(arc);
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            for (const TopoArc* spoke : node->getArcSpokes()) {
                const auto found = position.find(spoke);
                if (found != position.end() && found->second < self) {
                    edges.push_back(found->second);
                    edges.push_back(self);
                }
            }
    }
    igraph_integer_t count = 0;
    return BenchIgraph::connectedComponents(edges, static_cast<igraph_integer_t>(arcs.size()), componentsMs, count);
}

// Every arc in exactly one component, and the components igraph's.
bool samePartition(const ParallelArcSet& arcs, const std::vector<ParallelArcSet>& ours,
                   const std::vector<igraph_integer_t>& theirs)
{
    if (theirs.size() != arcs.size())
        return false;
    std::unordered_map<const TopoArc*, std::size_t> componentOf;
    for (std::size_t c = 0; c < ours.size(); ++c)
        for (const TopoArc* arc : ours[c])
            if (!componentOf.emplace(arc, c).second)
                return false;
    if (componentOf.size() != arcs.size())
        return false;
    std::unordered_map<std::size_t, igraph_integer_t> forward;
    std::unordered_map<igraph_integer_t, std::size_t> backward;
    std::size_t i = 0;
    for (const TopoArc* arc : arcs) {
        const std::size_t mine = componentOf.at(arc);
        const auto f = forward.emplace(mine, theirs[i]).first;
        const auto b = backward.emplace(theirs[i], mine).first;
        if (f->second != theirs[i] || b->second != mine)
            return false;
        ++i;
    }
    return true;
}

void BM_SecondGroupComponents(benchmark::State& state)
{
    Polder polder(static_cast<int>(state.range(0)));
    CanalSteps steps;
    steps.setTopology(polder.topology.get());
    steps.setBlockPolygon(polder.polygon.get());
    steps.setSrsTopoArcs(polder.arcs);
    if (!steps.prepareStrokes()) {
        state.SkipWithError("no strokes");
        return;
    }
    steps.preProcessStrokes(10);
    steps.groupStrokes(10);
    const ParallelArcSet arcs = steps.secondGroupArcs();
    std::vector<double> oursMs, igraphMs, componentsMs;
    std::size_t components = 0;
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                const Clock::time_point start = Clock::now();
                std::vector<ParallelArcSet> ours;
                Vel::RefineKernel::arcSetComponents(arcs, ours);
                oursMs.push_back(millisecondsSince(start));
                benchmark::DoNotOptimize(ours.size());
            },
            [&] {
                double call = 0;
                const Clock::time_point start = Clock::now();
                const auto theirs = componentsByIgraph(arcs, call);
                igraphMs.push_back(millisecondsSince(start));
                componentsMs.push_back(call);
                benchmark::DoNotOptimize(theirs.size());
            });
        std::vector<ParallelArcSet> ours;
        Vel::RefineKernel::arcSetComponents(arcs, ours);
        double unused = 0;
        if (!samePartition(arcs, ours, componentsByIgraph(arcs, unused)))
            state.SkipWithError("the components differ from igraph's");
        components = ours.size();
    }
    state.counters["arcs"] = static_cast<double>(arcs.size());
    state.counters["components"] = static_cast<double>(components);
    state.counters["oursMs"] = median(oursMs);
    state.counters["igraphMs"] = median(igraphMs);
    state.counters["componentsMs"] = median(componentsMs);
    state.counters["ratio"] = median(oursMs) / median(igraphMs);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_SecondGroupComponents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
