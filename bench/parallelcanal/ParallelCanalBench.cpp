// Parallel canal benchmarks on the polder blocks (bench/common/PolderBlocks.h).
//
//  - PreprocessGroupScaling: ParallelCanalSelect's preProcessStrokes(10)
//    and groupStrokes(10) on blocks of about 1k and 10k strokes (the field
//    turned 12 degrees), in rounds that alternate which size runs first;
//    the strokes of each run are made afresh beforehand (untimed: the
//    steps rewrite them). Counters: the strokes before and after, the two
//    groups, the median of each size (ms) and their ratio (target: at most
//    15).
//
// --rounds=N sets the rounds (default 7).

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "../common/PolderBlocks.h"
#include "../common/RoundTiming.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using BenchPolder::PolderBlock;
using Vel::RefineKernel::ParallelCanalSelect;

int g_rounds = 7;

typedef std::chrono::steady_clock Clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The steps under measure, opened.
struct CanalSteps : ParallelCanalSelect {
    using ParallelCanalSelect::groupStrokes;
    using ParallelCanalSelect::prepareStrokes;
    using ParallelCanalSelect::preProcessStrokes;
    std::size_t strokeCount() const { return m_strokes.size(); }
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

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
