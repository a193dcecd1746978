// The arc extension processor (TopoArcExtendProcessor) beside GEOS on the
// same arcs in the same run.
//
// Dangling ends (processDoubtablePos and dealProcessUnits at 5 m) beside
// every dangling line snapped (GEOSSnap) onto the collection of its STRtree
// neighbours within 5 m, then the whole set noded (GEOSNode), on
//  - Grid: a jittered street grid of 224 x 224 crossings (about 100,000
//    arcs, a middle vertex between crossings) where, at a tenth of the inner
//    crossings, the vertical street stops 1-4 m short of the horizontal one
//    on both sides;
//  - Waterways: the Liechtenstein waterways tiled 4 x 4.
// Counters: "positions" of the first detection, "passes" of the loop, and
// "near": the dangles still lying within 5 m of another arc (for GEOS, in a
// topology built from its noded lines).
//
// The river passes (processRiverMinDist at 2 m, then processRiverMaxDist at
// 5 m) on the tiled waterways beside a GEOS STRtree of the dangle points
// answering the same windows (half sides 2 m and 5 m round every dangle);
// both read the dangles off the same topology.
//
// Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=N to alternate ours and the peer; each repetition
// works on a fresh topology.

#include <RefineKernel/ArcSnap/TopoArcExtendProcessor.h>

#include "GeosSnapNode.h"
#include "StreetGrid.h"

#include "ArcSnap/DanglingEndMeasure.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;
using Vel::RefineKernel::TopoArcExtendProcessor;

using BenchRoads::Path;
using BenchRoads::TopologyPtr;

const double kEndDistance = 5.0;
const double kRiverMinDistance = 2.0;
const double kRiverMaxDistance = 5.0;

struct ExtendData {
    // The arcs of a fresh build: what both sides start from.
    std::vector<Path> arcs;
    // Whether each arc has a dangling end.
    std::vector<bool> dangling;
};

TopologyPtr buildArcs(const std::vector<Path>& lines)
{
    TopologyPtr topology(Topology::createTopology());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Vel::Geometries::GeoVectorT<Point> points;
        for (const Point& p : lines[i])
            points.push_back(p);
        topology->addLineString(Vel::Geometries::GeometryFactory::createLineString(points), true,
                                static_cast<int>(i), 0, 0, -1);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsPlanarArcs);
    return topology;
}

ExtendData finishData(const std::vector<Path>& lines)
{
    ExtendData data;
    TopologyPtr topology = buildArcs(lines);
    for (const TopoArc* arc : topology->getTopoArcs()) {
        Path path;
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            path.push_back(arc->getPoint(i));
        data.arcs.push_back(path);
        data.dangling.push_back(TopoArcExtendProcessor::isDangleNode(arc->getStartNode()) ||
                                TopoArcExtendProcessor::isDangleNode(arc->getEndNode()));
    }
    return data;
}

const ExtendData& extendDataOf(int which)
{
    static const ExtendData grid = finishData(BenchRoads::streetGridWithNearMisses(224, 164, 1.0, 4.0, 0.0));
    static const ExtendData waterways = finishData(BenchRoads::tiledLayer("waterways", 4));
    return which == 0 ? grid : waterways;
}

// ---- Dangling ends --------------------------------------------------------------------------

void BM_ExtendEnds(benchmark::State& state)
{
    const ExtendData& data = extendDataOf(static_cast<int>(state.range(0)));
    if (data.arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t positions = 0, near = 0;
    int passes = 0;
    bool ended = true;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildArcs(data.arcs);
        TopoArcExtendProcessor processor;
        processor.setTopology(topology.get());
        processor.setMaxDistanceEpsilon(kEndDistance);
        state.ResumeTiming();
        processor.processDoubtablePos();
        positions = processor.getIntersectionInfos().size();
        ended = processor.dealProcessUnits();
        state.PauseTiming();
        passes = processor.getPassCount();
        near = Vel::RefineKernel::ArcSnapTest::danglesNearOtherArcs(*topology, kEndDistance);
        topology.reset();
        state.ResumeTiming();
    }
    if (!ended)
        state.SkipWithError("the loop stopped at a bound");
    state.counters["positions"] = static_cast<double>(positions);
    state.counters["passes"] = passes;
    state.counters["near"] = static_cast<double>(near);
}

void BM_GeosSnapDanglingNode(benchmark::State& state)
{
    const ExtendData& data = extendDataOf(static_cast<int>(state.range(0)));
    if (data.arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, ArcSnapBenchGeos::quiet);
    GEOSContext_setErrorHandler_r(h, ArcSnapBenchGeos::quiet);
    std::vector<Path> noded;
    bool failed = false;
    for (auto _ : state)
        failed = !BenchRoads::geosSnapAndNodeRound(state, h, data.arcs, data.dangling, kEndDistance, false, noded);
    GEOS_finish_r(h);
    state.counters["nodedLines"] = static_cast<double>(noded.size());
    if (failed) {
        state.SetLabel("GEOSNode failed");
        return;
    }
    TopologyPtr topology = buildArcs(noded);
    state.counters["near"] = static_cast<double>(Vel::RefineKernel::ArcSnapTest::danglesNearOtherArcs(*topology, kEndDistance));
}

// ---- River passes ---------------------------------------------------------------------------

void BM_RiverPasses(benchmark::State& state)
{
    const ExtendData& data = extendDataOf(1);
    if (data.arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildArcs(data.arcs);
        TopoArcExtendProcessor processor;
        processor.setTopology(topology.get());
        processor.setMinDistanceEpsilon(kRiverMinDistance);
        processor.setMaxDistanceEpsilon(kRiverMaxDistance);
        state.ResumeTiming();
        processor.processRiverMinDist();
        processor.processRiverMaxDist();
        state.PauseTiming();
        topology.reset();
        state.ResumeTiming();
    }
}

void BM_GeosDangleTree(benchmark::State& state)
{
    const ExtendData& data = extendDataOf(1);
    if (data.arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    TopologyPtr topology = buildArcs(data.arcs);
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, ArcSnapBenchGeos::quiet);
    GEOSContext_setErrorHandler_r(h, ArcSnapBenchGeos::quiet);
    std::size_t answered = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> points;
        std::vector<Point> at;
        for (const TopoNode* node : topology->getTopoNodes()) {
            if (!TopoArcExtendProcessor::isDangleNode(node))
                continue;
            at.push_back(node->getPoint());
            points.push_back(GEOSGeom_createPointFromXY_r(h, node->getPoint().getX(), node->getPoint().getY()));
        }
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (std::size_t i = 0; i < points.size(); ++i)
            GEOSSTRtree_insert_r(h, tree, points[i], reinterpret_cast<void*>(i));
        ArcSnapBenchGeos::Hits hits;
        for (double d : {kRiverMinDistance, kRiverMaxDistance})
            for (const Point& p : at) {
                GEOSGeometry* window =
                    GEOSGeom_createRectangle_r(h, p.getX() - d, p.getY() - d, p.getX() + d, p.getY() + d);
                GEOSSTRtree_query_r(h, tree, window, ArcSnapBenchGeos::collect, &hits);
                GEOSGeom_destroy_r(h, window);
            }
        answered = hits.found.size();
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* point : points)
            GEOSGeom_destroy_r(h, point);
        benchmark::DoNotOptimize(answered);
    }
    GEOS_finish_r(h);
    state.counters["hits"] = static_cast<double>(answered);
}

// Data: 0 the grid, 1 the tiled waterways.
BENCHMARK(BM_ExtendEnds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosSnapDanglingNode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RiverPasses)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_GeosDangleTree)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
