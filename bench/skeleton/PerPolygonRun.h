#pragma once

// The timed loop shared by the skeleton benchmarks that run one call per
// polygon of a prepared set: every iteration runs the call over every entry
// and sums what it returns; the entry count and that sum go to the
// "polygons" and "items" counters. An empty set means the data is absent.

#include <benchmark/benchmark.h>

#include <cstddef>

namespace SkeletonBench {

template <class Entries, class Run>
void runPerPolygon(benchmark::State& state, const Entries& entries, Run run)
{
    if (entries.empty()) {
        state.SkipWithError("the Liechtenstein data is absent");
        return;
    }
    std::size_t count = 0;
    for (auto _ : state) {
        count = 0;
        for (const auto& entry : entries)
            count += run(entry);
        benchmark::DoNotOptimize(count);
    }
    state.counters["polygons"] = static_cast<double>(entries.size());
    state.counters["items"] = static_cast<double>(count);
}

} // namespace SkeletonBench
