#pragma once

// The rounds of the river and road pass benchmarks of one program, set by
// "--rounds=N" in its main (default 3), and the counters every pass beside
// its peer reports.

#include "../common/RoundTiming.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace BenchPassRounds {

inline int& rounds()
{
    static int count = 3;
    return count;
}

// arcs, ours_ms, peer_ms (the rounds' medians), ratio, figure, peer_figure
// and rounds; gives the two medians.
inline std::pair<double, double> passCounters(benchmark::State& state, double arcs, const std::vector<double>& oursMs,
                                              const std::vector<double>& peerMs, double figure, double peerFigure)
{
    const double ours = BenchRoundTiming::median(oursMs);
    const double peer = BenchRoundTiming::median(peerMs);
    state.counters["arcs"] = arcs;
    state.counters["ours_ms"] = ours;
    state.counters["peer_ms"] = peer;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0.0;
    state.counters["figure"] = figure;
    state.counters["peer_figure"] = peerFigure;
    state.counters["rounds"] = rounds();
    return std::make_pair(ours, peer);
}

} // namespace BenchPassRounds
