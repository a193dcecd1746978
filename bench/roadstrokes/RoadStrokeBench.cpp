// RoadNetworkProcessor::process on road topologies of growing size, beside
// GEOSLineMerge_r of the same arcs in the same run.
//
//  - StrokesGrid/n: a street grid of n x n blocks of 100 m whose crossings
//    are jittered by up to 10 m, one arc per street between two crossings
//    (a bent vertex in its middle), every fifth street cut short as a dead
//    end: about 2 n^2 arcs (n = 224: 100k, n = 707: 1M). The processor runs
//    as line linking runs it (angle 0.3, near-by buffer 10, maximum-angle
//    linking, link mode 1); StrokesGridMode0 runs link mode 0 with its
//    main-road ranking.
//  - StrokesChains/k: three chains of k arcs through pseudo nodes meeting
//    at one junction (k = 33334: 100k arcs, 333334: 1M); every arc's rank
//    carries the length of its run.
//  - StrokesRoads: the Liechtenstein roads built into a topology as line
//    linking builds one (fuzzy tolerance 0.5, link-arc style 8, clean-up
//    steps 31).
//  - GeosLineMergeGrid/n, GeosLineMergeRoads: GEOSLineMerge_r of the arcs of
//    the same topologies as one multi-line (joins through two-spoke nodes
//    only; no ranking, no junction choice).
// Topologies are built once per size, outside the timed loops.

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include "support/LinkedRoads.h"

#include "../common/StreetGrid.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <map>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;
using Vel::RefineKernel::RoadNetworkProcessor;

using BenchGrid::makeLine;
using BenchGrid::streetGrid;
using BenchGrid::TopologyPtr;

// Three chains of `pieces` arcs each meeting at one junction: every arc
// lies on a long run through pseudo nodes.
TopologyPtr longChains(int pieces)
{
    TopologyPtr topology(Topology::createTopology());
    int id = 0;
    const double dirs[3][2] = {{1.0, 0.0}, {-0.5, 0.8660254037844386}, {-0.5, -0.8660254037844386}};
    for (const auto& d : dirs)
        for (int i = 0; i < pieces; ++i) {
            const Point a(d[0] * 10.0 * i, d[1] * 10.0 * i);
            const Point b(d[0] * 10.0 * (i + 1), d[1] * 10.0 * (i + 1));
            const Point mid((a.getX() + b.getX()) / 2 - d[1], (a.getY() + b.getY()) / 2 + d[0]);
            topology->addLineString(makeLine({a, mid, b}), true, id++, 0, 0, -1);
        }
    return topology;
}

TopologyPtr liechtensteinRoads()
{
    TopologyPtr topology(Topology::createTopology());
    if (!Vel::KernelTest::addLinkedRoads(*topology))
        return nullptr;
    return topology;
}

// Grids by block count, chains by a key of 1000000 + pieces, the roads by -1.
Topology* cached(int key)
{
    static std::map<int, TopologyPtr> topologies;
    TopologyPtr& slot = topologies[key];
    if (!slot)
        slot = key < 0 ? liechtensteinRoads() : key >= 1000000 ? longChains(key - 1000000) : streetGrid(key);
    return slot.get();
}

void runStrokes(benchmark::State& state, Topology* topology, unsigned char mode)
{
    if (topology == nullptr) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t strokes = 0;
    for (auto _ : state) {
        RoadNetworkProcessor processor;
        processor.setLineTopology(topology);
        processor.setLinkMode(mode);
        processor.setAngleEpsilon(0.3);
        processor.setNodeNearByBuffer(10.0);
        processor.setResMaxAngleLink(true);
        if (!processor.process(false)) {
            state.SkipWithError("process failed");
            return;
        }
        strokes = processor.getStrokes().size();
    }
    state.counters["arcs"] = static_cast<double>(topology->getTopoArcsSize());
    state.counters["strokes"] = static_cast<double>(strokes);
}

void geosMessage(const char*, ...) {}

void runGeosLineMerge(benchmark::State& state, Topology* topology)
{
    if (topology == nullptr) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geosMessage);
    GEOSContext_setErrorHandler_r(h, geosMessage);
    std::vector<GEOSGeometry*> parts;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        const auto& points = arc->getLineString()->getPoints();
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(points.size()), 2);
        for (unsigned i = 0; i < points.size(); ++i)
            GEOSCoordSeq_setXY_r(h, sequence, i, points[i].getX(), points[i].getY());
        parts.push_back(GEOSGeom_createLineString_r(h, sequence));
    }
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
    int merged = 0;
    for (auto _ : state) {
        GEOSGeometry* result = GEOSLineMerge_r(h, collection);
        merged = result == nullptr ? -1 : GEOSGetNumGeometries_r(h, result);
        GEOSGeom_destroy_r(h, result);
    }
    state.counters["arcs"] = static_cast<double>(parts.size());
    state.counters["mergedLines"] = merged;
    GEOSGeom_destroy_r(h, collection);
    GEOS_finish_r(h);
}

void BM_StrokesGrid(benchmark::State& state) { runStrokes(state, cached(static_cast<int>(state.range(0))), 1); }
void BM_StrokesGridMode0(benchmark::State& state) { runStrokes(state, cached(static_cast<int>(state.range(0))), 0); }
void BM_GeosLineMergeGrid(benchmark::State& state) { runGeosLineMerge(state, cached(static_cast<int>(state.range(0)))); }
void BM_StrokesChains(benchmark::State& state)
{
    runStrokes(state, cached(1000000 + static_cast<int>(state.range(0))), 1);
}
void BM_StrokesRoads(benchmark::State& state) { runStrokes(state, cached(-1), 1); }
void BM_GeosLineMergeRoads(benchmark::State& state) { runGeosLineMerge(state, cached(-1)); }

BENCHMARK(BM_StrokesGrid)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StrokesGridMode0)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeosLineMergeGrid)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StrokesChains)->Arg(33334)->Arg(333334)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StrokesRoads)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GeosLineMergeRoads)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
