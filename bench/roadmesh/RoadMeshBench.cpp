// Mesh density benchmarks on the named road grids (bench/common/NamedRoadGrid.h).
//
//  - NameMode / ChainMode: RoadMeshDensitySelect::process (meshDensity
//    0.05, layer 0 restricting, the other parameters at their defaults;
//    control bits 0 for name mode, 0x01 for chain mode) on grids of about 10k
//    and 100k arcs, each run on a freshly built topology (built untimed),
//    beside GEOSPolygonize of the same grid's lines (already noded, so no
//    union): the faces one thinning pass stands on. In rounds that alternate
//    the four runs. Counters: the medians (ms), the ratio 100k / 10k
//    (target: at most 15) and process / polygonize at each size (target: at
//    most 5).
//
// --rounds=N sets the rounds (default 7).

#include <RefineKernel/RoadShape/RoadMeshDensitySelect.h>

#include "../common/GeosPolygon.h"
#include "../common/NamedRoadGrid.h"
#include "../common/RoundTiming.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using BenchNamedGrid::NamedRoadGrid;
using BenchNamedGrid::TopologyPtr;
using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;
using Vel::RefineKernel::RoadMeshDensitySelect;

int g_rounds = 7;

struct Sized {
    explicit Sized(int arcs) : grid(BenchNamedGrid::sideFor(arcs)) {}
    NamedRoadGrid grid;
    std::vector<double> processMs;
    std::vector<double> polygonizeMs;
    std::size_t arcs = 0;
    std::size_t removed = 0;
    int faces = 0;
};

// One process on a fresh grid.
void runProcess(Sized& sized, std::uint64_t control)
{
    TopologyPtr topology = sized.grid.build();
    sized.arcs = topology->getTopoArcsSize();
    RoadMeshDensitySelect select;
    select.setLineTopology(topology.get());
    select.addRestrictLayerID(BenchNamedGrid::kRestrictLayer);
    select.setMeshDensity(0.05);
    select.setEndStrokeControlType(control);
    const Clock::time_point start = Clock::now();
    select.process();
    sized.processMs.push_back(millisecondsSince(start));
    sized.removed = sized.arcs - topology->getTopoArcsSize();
}

// One GEOSPolygonize of the grid's lines, converted untimed.
void runPolygonize(Sized& sized)
{
    TopologyPtr topology = sized.grid.build();
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> lines;
    for (const Vel::Algorithm::TopoArc* arc : topology->getTopoArcs())
        lines.push_back(BenchGeos::line(h, arc->getLineString()));
    std::vector<const GEOSGeometry*> view(lines.begin(), lines.end());
    const Clock::time_point start = Clock::now();
    GEOSGeometry* faces = GEOSPolygonize_r(h, view.data(), static_cast<unsigned>(view.size()));
    sized.polygonizeMs.push_back(millisecondsSince(start));
    sized.faces = faces == nullptr ? -1 : GEOSGetNumGeometries_r(h, faces);
    GEOSGeom_destroy_r(h, faces);
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(h, line);
}

void scaling(benchmark::State& state, std::uint64_t control)
{
    Sized small(10000);
    Sized large(100000);
    for (auto _ : state)
        for (int round = 0; round < g_rounds; ++round) {
            // Each run once a round, the order turned round every round.
            std::vector<std::function<void()> > runs = {
                [&] { runProcess(small, control); }, [&] { runPolygonize(small); },
                [&] { runProcess(large, control); }, [&] { runPolygonize(large); }};
            if (round % 2 == 1)
                std::reverse(runs.begin(), runs.end());
            for (const auto& run : runs)
                run();
        }
    state.counters["arcs10k"] = static_cast<double>(small.arcs);
    state.counters["removed10k"] = static_cast<double>(small.removed);
    state.counters["arcs100k"] = static_cast<double>(large.arcs);
    state.counters["removed100k"] = static_cast<double>(large.removed);
    state.counters["faces100k"] = large.faces;
    state.counters["ms10k"] = median(small.processMs);
    state.counters["ms100k"] = median(large.processMs);
    state.counters["ratio"] = median(large.processMs) / median(small.processMs);
    state.counters["geos10k"] = median(small.polygonizeMs);
    state.counters["geos100k"] = median(large.polygonizeMs);
    state.counters["vsGeos10k"] = median(small.processMs) / median(small.polygonizeMs);
    state.counters["vsGeos100k"] = median(large.processMs) / median(large.polygonizeMs);
    state.counters["rounds"] = g_rounds;
}

void BM_NameMode(benchmark::State& state)
{
    scaling(state, 0);
}
BENCHMARK(BM_NameMode)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ChainMode(benchmark::State& state)
{
    scaling(state, RoadMeshDensitySelect::kChainMode);
}
BENCHMARK(BM_ChainMode)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
