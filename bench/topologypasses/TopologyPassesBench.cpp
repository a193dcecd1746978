// The passes that edit a built topology arc by arc, on networks of growing
// size, to read the growth of each: 10x the arcs should cost at most about
// 12x the time.
//
// Networks: a jittered street grid of about 10k, 100k and 1M arcs (side
// 71, 224 and 707 crossings 50 m apart, each crossing's arcs ending within
// 1 m of it so that a crossing is a cluster of nodes, one street in ten
// stopping 1-4 m short of its crossing, one in ten broken by a gap of 2-6 m
// in its middle), and the Liechtenstein roads tiled 1x, 4x and 16x.
//
// Passes: the arc hook's node fitting (0x4, 2 m) beside its GEOS peer on
// the same networks in the same run (NodeFittingPeer: a GEOS STRtree of
// the node points of the topology the pass starts from, the count round
// every node, then, largest counts first, the cluster round each node
// still unfitted, as ArcHookBench's peer), dangle extension (0x2
// and 0x10, 5 m), node links across gaps (0x80, 6 m; also on the grid with
// rows of dashes beside it whose ends choose in chains over several
// sweeps) and staggered
// crossing links (0x10000, 5 m); point splitting (a cut in the middle of
// one arc in twenty, one run); and a batch of 100 short lines inserted
// across arcs in one call and 100 single insertions (Insert100), both in
// one list edit scope, whose time on the 1M grid should be at most 3x that
// on the 10k grid.
//
// Counters: "arcs" (before the pass), "us_per_kilo_arc" (time per 1,000
// arcs of the input: flat when the pass grows linearly).

#include <RefineKernel/ArcHook/TopoArcHook.h>
#include <RefineKernel/PointCut/PointCutTopoArc.h>

#include "PassesNetworks.h"
#include "../common/GeosNodeFitting.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using BenchRoads::Path;
using PassesBench::passSizes;
using PassesBench::runPass;
using BenchRoads::TopologyPtr;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Algorithm::TopoUpdateInfo;
using Vel::Geometries::Point;
using Vel::RefineKernel::TopoArcHook;

void runHook(benchmark::State& state, std::uint64_t mode)
{
    runPass(state, [mode](Topology& topology, benchmark::State& s) {
        TopoArcHook hook;
        hook.setTopology(&topology);
        hook.addLineLayerID(0);
        hook.setDistanceEpsilon(5.0);
        hook.setLargeDistanceEpsilon(5.0);
        hook.setFittingNodeEpsilon(2.0);
        hook.setNodeLinkDistance(6.0);
        hook.setNodeLinkAngleEpsilon(0.2);
        hook.setTCrossDistanceEpsilon(5.0);
        hook.setTCrossAngleEpsilon(0.2);
        hook.setModeStyle(mode);
        if (!hook.process())
            s.SkipWithError(hook.getErrorMessage().c_str());
    });
}

void BM_NodeFitting(benchmark::State& state)
{
    runHook(state, TopoArcHook::kFitNodes);
}

// The windows of 2 m the node fitting reads, answered from a GEOS STRtree
// of the node points; the tree is built inside the timed part, as the
// pass reads the topology's node index it keeps.
void BM_NodeFittingPeer(benchmark::State& state)
{
    const std::vector<Path>& lines = PassesBench::network(static_cast<int>(state.range(0)),
                                                          static_cast<int>(state.range(1)));
    if (lines.empty()) {
        state.SkipWithError("no data");
        return;
    }
    // The node points of a fresh build, in node order.
    std::vector<BenchNodeFitting::NodePoint> nodes;
    {
        TopologyPtr topology = BenchRoads::buildTopology(lines);
        for (const Vel::Algorithm::TopoNode* node : topology->getTopoNodes())
            nodes.push_back({node->getPoint().getX(), node->getPoint().getY()});
    }
    BenchNodeFitting::runGeosFitting(state, nodes, 2.0);
}

void BM_DangleExtension(benchmark::State& state)
{
    runHook(state, TopoArcHook::kExtendToReferences | TopoArcHook::kExtendDangles);
}

void BM_NodeLinks(benchmark::State& state)
{
    runHook(state, TopoArcHook::kNodeLinks);
}

void BM_CrossingLinks(benchmark::State& state)
{
    runHook(state, TopoArcHook::kShortTNodeLinks);
}

// The street grid of range 0 (0 or 1: about 20k or 202k arcs) and, beside
// it, 30 rows of dashes 2 m apart, 600 m long, each dash 3 to 8 m long
// with gaps of 0.5 to 3 m and its ends moved by up to 0.3 m across the row:
// the dashes' ends choose partners in chains, so that the node links (6 m,
// 0.6 rad, the crossing test) take several sweeps, all but the first small
// beside the grid. Range 1 = 1: every sweep scans every node, as the pass
// did before.
std::vector<Path> gridAndDashes(int size)
{
    std::vector<Path> lines = PassesBench::network(0, size);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> length(3.0, 8.0);
    std::uniform_real_distribution<double> gap(0.5, 3.0);
    std::uniform_real_distribution<double> across(-0.3, 0.3);
    const double y = -200.0;
    for (int row = 0; row < 30; ++row) {
        double x = gap(random);
        while (x < 600.0) {
            const double end = x + length(random);
            const double y0 = y - 2.0 * row + across(random);
            const double y1 = y - 2.0 * row + across(random);
            lines.push_back({Point(x, y0), Point(end, y1)});
            x = end + gap(random);
        }
    }
    return lines;
}

void BM_NodeLinkChains(benchmark::State& state)
{
    const std::vector<Path> lines = gridAndDashes(static_cast<int>(state.range(0)));
    double seconds = 0.0;
    std::size_t arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = BenchRoads::buildTopology(lines);
        arcs = topology->getTopoArcsSize();
        TopoArcHook hook;
        hook.setTopology(topology.get());
        hook.addLineLayerID(0);
        hook.setNodeLinkDistance(6.0);
        hook.setNodeLinkAngleEpsilon(0.6);
        hook.setExtendStyle(3 | TopoArcHook::kLinkCrossingTest);
        hook.setNodeLinkFullRescan(state.range(1) != 0);
        hook.setModeStyle(TopoArcHook::kNodeLinks);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!hook.process())
            state.SkipWithError(hook.getErrorMessage().c_str());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        state.counters["arcs_after"] = static_cast<double>(topology->getTopoArcsSize());
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["arcs"] = static_cast<double>(arcs);
    state.counters["us_per_kilo_arc"] = arcs == 0 ? 0.0 : 1e9 * seconds / static_cast<double>(arcs);
}

// A point in the middle of one arc in twenty's middle segment.
void BM_PointSplit(benchmark::State& state)
{
    runPass(state, [](Topology& topology, benchmark::State&) {
        std::vector<Point> points;
        for (std::size_t i = 0; i < topology.getTopoArcsSize(); i += 20) {
            const TopoArc* arc = topology.getTopoArc(i);
            const auto& vertices = arc->getLineString()->getPoints();
            const std::size_t k = (vertices.size() - 1) / 2;
            points.emplace_back((vertices[k].getX() + vertices[k + 1].getX()) / 2,
                                (vertices[k].getY() + vertices[k + 1].getY()) / 2);
        }
        Vel::RefineKernel::PointCutTopoArc cutter;
        cutter.setTopology(&topology);
        for (Point& point : points)
            cutter.addPoint(&point, false);
        cutter.dealPtCut();
        TopoUpdateInfo info;
        cutter.getTopoUpdateInfo(info);
        topology.updateArcPostProcess(info);
    });
}

// A short line across the middle of each of 100 arcs spread over the
// network: in one batch (range 2 = 1) or one insertion each.
void BM_Insert100(benchmark::State& state)
{
    const bool oneBatch = state.range(2) != 0;
    runPass(state, [oneBatch](Topology& topology, benchmark::State&) {
        AlgorithmVectorT<TopoArc*> lines;
        const std::size_t step = topology.getTopoArcsSize() / 100;
        for (std::size_t i = 0; i < 100; ++i) {
            const TopoArc* arc = topology.getTopoArc(i * step);
            const Point a = arc->getStartPoint();
            const Point b = arc->getEndPoint();
            const double dx = b.getX() - a.getX();
            const double dy = b.getY() - a.getY();
            const double length = std::sqrt(dx * dx + dy * dy);
            if (length == 0.0)
                continue;
            const Point mid((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
            Vel::Geometries::GeoVectorT<Point> points;
            points.push_back(Point(mid.getX() - dy / length * 2, mid.getY() + dx / length * 2));
            points.push_back(Point(mid.getX() + dy / length * 2, mid.getY() - dx / length * 2));
            lines.push_back(TopoArc::createArc(Vel::Geometries::GeometryFactory::createLineString(points), true));
        }
        // Inside a scope, as a pass making many edits holds one: outside
        // one, each update closes the topology's lists up once, a pass
        // over every arc.
        const Topology::ListEditScope scope(&topology);
        if (oneBatch) {
            TopoUpdateInfo info = topology.updateInsertArc(lines, false, 0.2);
            topology.updateArcPostProcess(info);
            return;
        }
        for (TopoArc* arc : lines) {
            TopoUpdateInfo info = topology.updateInsertArc(arc, false);
            topology.updateArcPostProcess(info);
        }
    });
}

void insertSizes(benchmark::internal::Benchmark* bench)
{
    for (int batch = 0; batch < 2; ++batch)
        for (int size = 0; size < 3; size += 2)
            bench->Args({0, size, batch});
}

} // namespace

BENCHMARK(BM_NodeFitting)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeFittingPeer)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DangleExtension)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeLinks)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeLinkChains)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossingLinks)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointSplit)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert100)->Apply(insertSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
