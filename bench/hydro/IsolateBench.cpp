// Isolated rivers on the Liechtenstein waterways tiled 1, 4, 16 and 100
// times (square grids of copies side by side; the Rhine, its riverbanks and
// the canals are the restrict layer) and on combs of 1k and 10k small stream
// trees above one restrict river, two in three of them within reach of it:
// IsolateRiver::process with the extension (search distance 50 m) beside a
// plain baseline in the same run: connected
// components by union-find over the arcs' end nodes and, for every dangling
// node of a component that reaches no restrict arc, the nearest restrict arc
// from a GEOS STRtree.

#include <HydroKernel/Isolate/IsolateRiver.h>

#include "../common/IsolatedRivers.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;

struct IsolateBenchRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, IsolateBenchRelease> IsolateBenchTopology;

typedef BenchIsolated::Line IsolateBenchLine;

// The waterways in a side x side grid of copies.
std::vector<IsolateBenchLine> isolateBenchTiles(int side)
{
    return BenchIsolated::waterwayTiles(side);
}

// A restrict river along the x axis and `teeth` stream trees above it, a
// stem and one branch each; two teeth in three dangle within 50 m of the
// river, the others too far above it.
std::vector<IsolateBenchLine> isolateBenchComb(int teeth)
{
    std::vector<IsolateBenchLine> out;
    out.push_back({{Point(0, 0), Point(20.0 * teeth + 20, 0)}, 1});
    for (int i = 0; i < teeth; ++i) {
        const double x = 20.0 * i + 10;
        const double low = i % 3 == 2 ? 70 : 5 + (i % 4);
        const double lean = i % 5 == 0 ? 3 : 0;
        out.push_back({{Point(x + lean, low), Point(x, low + 40)}, 0});
        out.push_back({{Point(x, low + 40), Point(x + 6, low + 60)}, 0});
    }
    return out;
}

// Input kind 0: the waterways in a grid of side x side copies; kind 1: a
// comb of that many teeth. Made once per input.
const std::vector<IsolateBenchLine>& isolateBenchLines(int kind, int size)
{
    static std::map<std::pair<int, int>, std::vector<IsolateBenchLine> > inputs;
    auto found = inputs.find({kind, size});
    if (found == inputs.end())
        found = inputs.emplace(std::make_pair(kind, size), kind == 0 ? isolateBenchTiles(size) : isolateBenchComb(size))
                    .first;
    return found->second;
}

IsolateBenchTopology isolateBenchTopology(int kind, int size)
{
    return IsolateBenchTopology(BenchIsolated::linesTopology(isolateBenchLines(kind, size)));
}

void IsolateProcess(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    if (isolateBenchLines(kind, size).empty()) {
        state.SkipWithError("no Liechtenstein waterways");
        return;
    }
    std::size_t listed = 0;
    std::size_t arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        IsolateBenchTopology topology = isolateBenchTopology(kind, size);
        arcs = topology->getTopoArcsSize();
        Vel::HydroKernel::IsolateRiver isolate;
        isolate.setTopology(topology.get());
        isolate.addRestictLayerID(1);
        isolate.setModeStyle(0x01);
        isolate.setDistanceEpsilon(50);
        state.ResumeTiming();
        isolate.process();
        listed = isolate.getIsolateRiver().size();
        state.PauseTiming();
        topology.reset();
        state.ResumeTiming();
    }
    state.SetLabel(kind == 0 ? "waterways x" + std::to_string(size * size) : "comb " + std::to_string(size));
    state.counters["arcs"] = static_cast<double>(arcs);
    state.counters["listed"] = static_cast<double>(listed);
}

void IsolateBaseline(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    if (isolateBenchLines(kind, size).empty()) {
        state.SkipWithError("no Liechtenstein waterways");
        return;
    }
    IsolateBenchTopology topology = isolateBenchTopology(kind, size);
    GEOSContextHandle_t handle = GEOS_init_r();
    std::vector<TopoArc*> arcs;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            arcs.push_back(arc);
    std::vector<GEOSGeometry*> restrictLines = BenchIsolated::restrictLines(handle, arcs);
    std::size_t reached = 0;
    for (auto _ : state)
        reached = BenchIsolated::peerReached(handle, arcs, restrictLines, 50);
    for (GEOSGeometry* line : restrictLines)
        GEOSGeom_destroy_r(handle, line);
    GEOS_finish_r(handle);
    state.SetLabel(kind == 0 ? "waterways x" + std::to_string(size * size) : "comb " + std::to_string(size));
    state.counters["ends near"] = static_cast<double>(reached);
}

} // namespace

void isolateBenchArgs(benchmark::internal::Benchmark* b)
{
    for (int side : {1, 2, 4, 10})
        b->Args({0, side});
    for (int teeth : {1000, 10000})
        b->Args({1, teeth});
}

BENCHMARK(IsolateProcess)->Apply(isolateBenchArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(IsolateBaseline)->Apply(isolateBenchArgs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
