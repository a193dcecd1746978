// The doubtful-position processor (TopoArcProcessor: detection, and
// detection with the snapping loop, in plain and in speed mode) beside GEOS
// on the same arcs in the same run: every line snapped (GEOSSnap) onto the
// union (GEOSUnaryUnion) of its STRtree neighbours within epsilon, then the
// snapped set noded (GEOSNode). Epsilon 0.5 m.
//
// Data:
//  - Grid: a jittered street grid of 224 x 224 crossings (about 100,000
//    arcs, a middle vertex between crossings) with near misses at a tenth
//    of the inner crossings: half of them a street stopping 0.2-0.4 m short
//    on both sides of the crossing street, half a vertex of the crossing
//    street 0.3 m beside the other street;
//  - Liechtenstein: the roads and waterways of the shared data in one
//    topology.
//
// GEOSNode gives up on the snapped grid (its iterated noding does not
// converge); that run is timed up to the failure and labelled with GEOS's
// message.
//
// Counters: "positions" found by the first detection, "passes" of the loop,
// "incremental" passes that handed their copies back incrementally, and
// "left": the near misses within epsilon that our detection still finds in
// the result (for GEOS, in a topology built from its noded lines). Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N to
// alternate ours and the peer; each repetition times one run on a fresh
// topology.

#include <RefineKernel/ArcSnap/TopoArcProcessor.h>

#include "ArcSnapGeosSteps.h"
#include "GeosSnapNode.h"
#include "StreetGrid.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdarg>
#include <cstdio>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;
using Vel::RefineKernel::TopoArcProcessor;

const double kEpsilon = 0.5;

using BenchRoads::Path;
using BenchRoads::TopologyPtr;

struct Data {
    std::vector<Path> lines;
    std::vector<int> layers;
    // The arcs of a fresh build: what both sides start from.
    std::vector<Path> arcs;
};

TopologyPtr buildOf(const std::vector<Path>& lines, const std::vector<int>& layers)
{
    TopologyPtr topology(Topology::createTopology());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Vel::Geometries::GeoVectorT<Point> points;
        for (const Point& p : lines[i])
            points.push_back(p);
        topology->addLineString(Vel::Geometries::GeometryFactory::createLineString(points), true,
                                static_cast<int>(i), layers.empty() ? 0 : layers[i], 0, -1);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsPlanarArcs);
    return topology;
}

std::vector<Path> arcsOf(Topology& topology)
{
    std::vector<Path> arcs;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        Path path;
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            path.push_back(arc->getPoint(i));
        arcs.push_back(path);
    }
    return arcs;
}

void finish(Data& data)
{
    TopologyPtr topology = buildOf(data.lines, data.layers);
    data.arcs = arcsOf(*topology);
}

// ---- The street grid ------------------------------------------------------------------------

Data makeGrid()
{
    Data data;
    data.lines = BenchRoads::streetGridWithNearMisses(224, 159, 0.2, 0.4, 0.5);
    finish(data);
    return data;
}

// ---- Liechtenstein --------------------------------------------------------------------------

Data makeLiechtenstein()
{
    Data data;
    const char* layers[2] = {"roads", "waterways"};
    for (int layer = 0; layer < 2; ++layer) {
        Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("liechtenstein"), layers[layer]);
        if (!reader.isOpen())
            return Data();
        for (const auto& g : reader.lines()) {
            const auto* line = static_cast<const Vel::Geometries::LineString*>(g.get());
            data.lines.emplace_back(line->getPoints().begin(), line->getPoints().end());
            data.layers.push_back(layer);
        }
    }
    finish(data);
    return data;
}

const Data& dataOf(int which)
{
    static const Data grid = makeGrid();
    static const Data liechtenstein = makeLiechtenstein();
    return which == 0 ? grid : liechtenstein;
}

std::size_t positionsIn(Topology& topology)
{
    TopoArcProcessor processor;
    processor.setTopology(&topology);
    processor.setDistanceEpsilon(kEpsilon);
    processor.processDoubtablePos();
    return processor.getIntersectionInfos().size();
}

// ---- Ours -----------------------------------------------------------------------------------

void BM_Detect(benchmark::State& state)
{
    const Data& data = dataOf(static_cast<int>(state.range(0)));
    if (data.arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    TopologyPtr topology = buildOf(data.arcs, {});
    std::size_t positions = 0;
    for (auto _ : state) {
        TopoArcProcessor processor;
        processor.setTopology(topology.get());
        processor.setDistanceEpsilon(kEpsilon);
        processor.processDoubtablePos();
        positions = processor.getIntersectionInfos().size();
    }
    state.counters["arcs"] = static_cast<double>(data.arcs.size());
    state.counters["positions"] = static_cast<double>(positions);
}

void BM_Snap(benchmark::State& state)
{
    const Data& data = dataOf(static_cast<int>(state.range(0)));
    const bool speed = state.range(1) != 0;
    if (data.arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t positions = 0, left = 0;
    int passes = 0, incremental = 0;
    bool ended = true;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildOf(data.arcs, {});
        TopoArcProcessor processor;
        processor.setTopology(topology.get());
        processor.setDistanceEpsilon(kEpsilon);
        processor.setSpeedMode(speed);
        state.ResumeTiming();
        processor.processDoubtablePos();
        positions = processor.getIntersectionInfos().size();
        ended = processor.dealProcessUnits();
        state.PauseTiming();
        passes = processor.getPassCount();
        incremental = processor.getIncrementalUpdateCount();
        left = positionsIn(*topology);
        topology.reset();
        state.ResumeTiming();
    }
    if (!ended)
        state.SkipWithError("the loop stopped at a bound");
    state.counters["positions"] = static_cast<double>(positions);
    state.counters["passes"] = passes;
    state.counters["incremental"] = incremental;
    state.counters["left"] = static_cast<double>(left);
}

// ---- GEOS -----------------------------------------------------------------------------------

// The last error GEOS reported, for the label of a failed run.
std::string& geosError()
{
    static std::string text;
    return text;
}

void geosErrorText(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    geosError() = text;
}

void BM_GeosSnapNode(benchmark::State& state)
{
    const Data& data = dataOf(static_cast<int>(state.range(0)));
    if (data.arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, ArcSnapBenchGeos::quiet);
    GEOSContext_setErrorHandler_r(h, geosErrorText);
    geosError().clear();
    std::vector<Path> noded;
    bool failed = false;
    for (auto _ : state)
        failed = !BenchRoads::geosSnapAndNodeRound(state, h, data.arcs, {}, kEpsilon, true, noded);
    GEOS_finish_r(h);
    // GEOSNode may give up on the snapped lines (its iterated noding does
    // not converge): the run is then timed up to the failure and labelled.
    state.counters["nodedLines"] = static_cast<double>(noded.size());
    if (failed) {
        state.SetLabel("GEOSNode failed: " + geosError());
        return;
    }
    TopologyPtr topology = buildOf(noded, {});
    state.counters["left"] = static_cast<double>(positionsIn(*topology));
}

// Data: 0 the grid, 1 Liechtenstein. Second argument of BM_Snap: speed mode.
BENCHMARK(BM_Detect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Snap)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosSnapNode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
