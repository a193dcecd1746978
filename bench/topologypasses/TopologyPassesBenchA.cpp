// The arc-snap, stroke, edge-matching and road-shape passes on the networks
// of the topology-passes benchmark (PassesNetworks.h: the street grid of
// about 10k, 100k and 1M arcs and the Liechtenstein roads tiled 1x, 4x and
// 16x), to read the growth of each: 10x the arcs should cost at most about
// 12x the time.
//
// Passes, each on a fresh topology:
//  - the arc-snap passes as built: doubtful positions (TopoArcProcessor,
//    detection and the snapping loop, 0.5 m; not on the 1M grid, where it
//    takes more than four minutes), self positions
//    (TopoArcSelfProcessor, 0.5 m), narrow arcs (TopoArcNarrowProcessor,
//    0.3 m) and dangling ends (TopoArcExtendProcessor, 5 m);
//  - edge matching (TopoArcMatch::dealProcess2) across a vertical match
//    edge through the middle of the network's extent, zone 2 m;
//  - micro arcs under 2 m (MicroArcProcess, style 1 removal and style 2
//    node fitting; range 2): on the grid, the short arcs between the
//    streets that cross one another inside a crossing's cluster;
//  - road strokes (RoadStrokeBuilding with its defaults) on the network
//    with its crossings fitted to single nodes first (the arc hook's node
//    fitting at 2 m, untimed);
//  - on the fitted network named by its strokes (untimed as well): back
//    shapes (RoadBackShapeProcessor, backMode 0x7F: rings, the three
//    back-arc modes, faces of one and two roads and road ends on faces of
//    up to 5,000 m², arcs up to 150 m, rings up to 200 m) and small shapes
//    (RoadSmallShapeProcessor::process: faces at road ends up to 2,000 m²,
//    back shapes on faces up to 5,000 m², 150 m and bend ratio 1.5).
//
// Counters: "arcs" (before the pass, after the untimed preparation),
// "arcs_after", "passes" of a snapping loop, "us_per_kilo_arc" (time per 1,000 arcs of the input: flat
// when the pass grows linearly).

#include <RefineKernel/ArcHook/TopoArcHook.h>
#include <RefineKernel/ArcMatch/TopoArcMatch.h>
#include <RefineKernel/ArcRepair/MicroArcProcess.h>
#include <RefineKernel/ArcSnap/TopoArcExtendProcessor.h>
#include <RefineKernel/ArcSnap/TopoArcNarrowProcessor.h>
#include <RefineKernel/ArcSnap/TopoArcProcessor.h>
#include <RefineKernel/ArcSnap/TopoArcSelfProcessor.h>
#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>
#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>
#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>

#include "PassesNetworks.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using PassesBench::runPass;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;
using namespace Vel::RefineKernel;

// The crossings' clusters of arc ends fitted to one node each, as the
// road passes expect a noded network.
void passesAFitNodes(Topology& topology)
{
    TopoArcHook hook;
    hook.setTopology(&topology);
    hook.addLineLayerID(0);
    hook.setFittingNodeEpsilon(2.0);
    hook.setModeStyle(TopoArcHook::kFitNodes);
    hook.process();
}

// Fitted, then every stroke one road name.
void passesANameRoads(Topology& topology)
{
    passesAFitNodes(topology);
    RoadStrokeBuilding building;
    building.setLineTopology(&topology);
    building.process();
}

// The passes of a snapping loop: each one re-nodes the whole topology, so
// their count reads with the time.
template <class Processor>
void passesACountPasses(const Processor& processor, benchmark::State& s)
{
    s.counters["passes"] = processor.getPassCount();
}

void passesACountPasses(const TopoArcNarrowProcessor&, benchmark::State&) {}

template <class Processor>
void passesASnap(benchmark::State& state, double epsilon, bool detectFirst)
{
    runPass(state, [epsilon, detectFirst](Topology& topology, benchmark::State& s) {
        Processor processor;
        processor.setTopology(&topology);
        processor.setDistanceEpsilon(epsilon);
        if (detectFirst)
            processor.processDoubtablePos();
        if (!processor.dealProcessUnits())
            s.SkipWithError("the snapping loop stopped at a bound");
        passesACountPasses(processor, s);
    });
}

void BM_DoubtfulSnap(benchmark::State& state)
{
    passesASnap<TopoArcProcessor>(state, 0.5, true);
}

void BM_SelfSnap(benchmark::State& state)
{
    passesASnap<TopoArcSelfProcessor>(state, 0.5, false);
}

void BM_NarrowSnap(benchmark::State& state)
{
    passesASnap<TopoArcNarrowProcessor>(state, 0.3, true);
}

void BM_EndExtension(benchmark::State& state)
{
    runPass(state, [](Topology& topology, benchmark::State& s) {
        TopoArcExtendProcessor processor;
        processor.setTopology(&topology);
        processor.setMaxDistanceEpsilon(5.0);
        processor.processDoubtablePos();
        if (!processor.dealProcessUnits())
            s.SkipWithError(processor.getErrorMessage().c_str());
        passesACountPasses(processor, s);
    });
}

// Edge matching along a vertical edge at the x that `edgeAt` takes from
// the network's extent in x, with a zone `buffer` metres wide.
template <class EdgeAt>
void runEdgeMatch(benchmark::State& state, EdgeAt edgeAt, double buffer)
{
    runPass(state, [edgeAt, buffer](Topology& topology, benchmark::State&) {
        double minX = std::numeric_limits<double>::max(), maxX = -minX;
        double minY = minX, maxY = -minX;
        for (const TopoArc* arc : topology.getTopoArcs())
            for (const Point& p : arc->getLineString()->getPoints()) {
                minX = std::min(minX, p.getX());
                maxX = std::max(maxX, p.getX());
                minY = std::min(minY, p.getY());
                maxY = std::max(maxY, p.getY());
            }
        const double x = edgeAt(minX, maxX);
        TopoArcMatch matcher;
        matcher.setTopology(&topology);
        matcher.setMatchEdgeLayerID(99);
        matcher.setMatchEdgeBuffer(buffer);
        matcher.setDirectExtend(true);
        matcher.setOnlyExtendArcNode(true);
        matcher.addMatchEdgeSegment(Point(x, minY - 10), Point(x, maxY + 10));
        matcher.dealProcess2();
    });
}

// Off the grid's street lines, so that the edge cuts the rows.
void BM_EdgeMatch(benchmark::State& state)
{
    runEdgeMatch(state, [](double minX, double maxX) { return (minX + maxX) / 2 + 7.0; }, 2.0);
}

// Edge matching with an edge along a column of the grid's crossings (on
// the roads, along the middle of the tile), so that the zone holds
// vertices to bring onto the edge and the zone is rebuilt and put back.
void BM_EdgeMatchAlongStreets(benchmark::State& state)
{
    runEdgeMatch(
        state,
        [](double minX, double maxX) {
            return std::round((minX + maxX) / 2 / PassesBench::kPassesStep) * PassesBench::kPassesStep + 0.5;
        },
        3.0);
}

void BM_Strokes(benchmark::State& state)
{
    runPass(
        state,
        [](Topology& topology, benchmark::State& s) {
            RoadStrokeBuilding building;
            building.setLineTopology(&topology);
            if (!building.process())
                s.SkipWithError("no strokes");
            s.counters["strokes"] = static_cast<double>(building.getStrokeResult().size());
        },
        passesAFitNodes);
}

void BM_MicroArcs(benchmark::State& state)
{
    const char style = static_cast<char>(state.range(2));
    runPass(
        state,
        [style](Topology& topology, benchmark::State& s) {
            MicroArcProcess process;
            process.setTopology(&topology);
            process.setLength(2.0);
            process.setProcessStyle(style);
            MicroArcProcess::TopoArcVector arcs = process.getMicroArc();
            s.counters["micro"] = static_cast<double>(arcs.size());
            process.processMicroArc(arcs);
        });
}

void BM_BackShapes(benchmark::State& state)
{
    runPass(
        state,
        [](Topology& topology, benchmark::State& s) {
            RoadBackShapeProcessor processor;
            processor.setBackMode(0x7F);
            processor.setBackArcLength(150);
            processor.setIArcLength(150);
            processor.setFArcLength(100);
            processor.setNetPolygonStyle(1);
            processor.setPolygonMethod(3);
            processor.setPolygonArea(5000);
            processor.setRingArcLength(200);
            processor.setLineTopology(&topology);
            if (!processor.process())
                s.SkipWithError("no topology");
        },
        passesANameRoads);
}

void BM_SmallShapes(benchmark::State& state)
{
    runPass(
        state,
        [](Topology& topology, benchmark::State& s) {
            RoadSmallShapeProcessor processor;
            processor.setTopology(&topology);
            processor.setSmallNetPolygonArea(2000);
            processor.setBackShapeArea(5000);
            processor.setBackShapeLength(150);
            processor.setBackShapeBendRatio(1.5);
            processor.setNoRelateRistrictStrokeLength(30);
            if (!processor.process())
                s.SkipWithError("small shapes failed");
        },
        passesANameRoads);
}

// Without the 1M grid: the doubtful-position loop re-nodes the whole
// topology on each of its 9-13 passes and takes more than four minutes
// there.
void passesASizesTo100k(benchmark::internal::Benchmark* bench)
{
    for (int kind = 0; kind < 2; ++kind)
        for (int size = 0; size < 3; ++size)
            if (kind != 0 || size < 2)
                bench->Args({kind, size});
}

void passesAMicroSizes(benchmark::internal::Benchmark* bench)
{
    for (int style = 1; style <= 2; ++style)
        for (int kind = 0; kind < 2; ++kind)
            for (int size = 0; size < 3; ++size)
                bench->Args({kind, size, style});
}

} // namespace

BENCHMARK(BM_DoubtfulSnap)->Apply(passesASizesTo100k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelfSnap)->Apply(PassesBench::passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NarrowSnap)->Apply(PassesBench::passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndExtension)->Apply(PassesBench::passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeMatch)->Apply(PassesBench::passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeMatchAlongStreets)->Apply(PassesBench::passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strokes)->Apply(PassesBench::passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MicroArcs)->Apply(passesAMicroSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackShapes)->Apply(PassesBench::passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallShapes)->Apply(PassesBench::passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
