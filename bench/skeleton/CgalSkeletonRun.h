#pragma once

// The timed run of CGAL's interior straight skeleton over a set of polygons,
// shared by the benchmarks that set it beside the kernel's skeleton lines.

#include "StraightSkeletonCgal.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace StraightSkeletonCgal {

// Each entry holds one polygon's rings as ringsOf gives them. The skeleton
// edges of all of them are counted per iteration; the polygon and edge counts
// go to the "polygons" and "edges" counters.
inline void runInteriorSkeletons(benchmark::State& state,
                                 const std::vector<std::vector<std::vector<double> > >& polygons)
{
    std::size_t edges = 0;
    for (auto _ : state) {
        edges = 0;
        for (const auto& parts : polygons)
            edges += interiorSkeletonEdges(parts);
        benchmark::DoNotOptimize(edges);
    }
    state.counters["polygons"] = static_cast<double>(polygons.size());
    state.counters["edges"] = static_cast<double>(edges);
}

} // namespace StraightSkeletonCgal
