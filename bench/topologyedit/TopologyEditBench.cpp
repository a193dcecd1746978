// 1,000 single-arc modifications of a built grid, each completed through
// its record, on grids of 10k to 100k faces: the time per edit (the
// "per_edit_us" counter) should stay flat as the grid grows.

#include <RefineKernel/TopologyEdit/TopologyEdit.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>

#include "../common/TopologyHash.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::Point;

const int kEdits = 1000;

// A grid of n x n unit cells, one arc per cell side.
std::unique_ptr<Topology> buildGrid(int n)
{
    std::unique_ptr<Topology> topology(new Topology());
    Vel::Algorithm::AlgorithmVectorT<TopoArc*> arcs;
    int id = 0;
    auto add = [&](double x0, double y0, double x1, double y1) {
        Vel::Geometries::GeoVectorT<Point> points;
        points.push_back(Point(x0, y0));
        points.push_back(Point(x1, y1));
        topology->addLineString(GeometryFactory::createLineString(points), true, ++id, 1, 0, -1);
    };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i) {
            add(i, j, i + 1, j);
            add(j, i, j, i + 1);
        }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsAll);
    return topology;
}

// Runs kEdits single-arc modifications through `modify` and returns the
// time per edit in microseconds.
template <class Modify>
double runEdits(benchmark::State& state, Modify modify, bool scoped = true)
{
    const int n = static_cast<int>(state.range(0));
    double perEdit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Topology> topology = buildGrid(n);
        std::uint64_t seed = 12345;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            // A long run of small edits: the topology keeps its lists open
            // (unless the run is timed as single edits outside any scope).
            const Topology::ListEditScope scope(scoped ? topology.get() : nullptr);
            for (int k = 0; k < kEdits; ++k) {
                seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
                // An arc by its position in the grid: the cell side at (i, j).
                const double x = static_cast<double>((seed >> 33) % static_cast<std::uint64_t>(n - 2)) + 1;
                const double y = static_cast<double>((seed >> 13) % static_cast<std::uint64_t>(n - 2)) + 1;
                const auto found = topology->searchTopoArcs(Vel::Geometries::Envelope(x + 0.4, y, x + 0.6, y));
                if (found.empty())
                    continue;
                TopoArc* arc = found[0];
                // The same ends, bent a little inside the cell.
                Vel::Geometries::GeoVectorT<Point> points;
                points.push_back(arc->getStartPoint());
                points.push_back(Point((arc->getStartPoint().getX() + arc->getEndPoint().getX()) / 2,
                                       (arc->getStartPoint().getY() + arc->getEndPoint().getY()) / 2 + 0.01 * ((k % 2) ? 1 : -1)));
                points.push_back(arc->getEndPoint());
                modify(*topology, arc, GeometryFactory::createLineString(points));
            }
        }
        // Faces the edits entered or took out may wait beside the face tree
        // until the next face search: one search here pays that upkeep
        // within the timed run.
        benchmark::DoNotOptimize(topology->searchNetPolygons(Vel::Geometries::Envelope(1.5, 1.5, 1.5, 1.5)));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        perEdit = seconds / kEdits * 1e6;
        state.PauseTiming();
        state.counters["faces"] = static_cast<double>(topology->getNetPolygonsSize());
        state.counters["hash"] = BenchRoads::topologyHash(*topology);
        topology.reset();
        state.ResumeTiming();
    }
    return perEdit;
}

// Through the editing façade.
void BM_ModifyOneArc(benchmark::State& state)
{
    state.counters["per_edit_us"] = runEdits(state, [](Topology& topology, TopoArc* arc, Vel::Geometries::LineString* line) {
        Vel::RefineKernel::TopologyEdit edit;
        edit.setTopology(&topology);
        Vel::Algorithm::TopoUpdateInfo info = edit.updateModifyArc(arc, line, true, false);
        topology.updateArcPostProcess(info);
    });
}

// The same edits through the topology's own modification, for reference:
// what the topology's updates cost by themselves.
void BM_TopologyModifyOneArc(benchmark::State& state)
{
    state.counters["per_edit_us"] = runEdits(state, [](Topology& topology, TopoArc* arc, Vel::Geometries::LineString* line) {
        Vel::Algorithm::TopoUpdateInfo info = topology.updateModifyArc(arc, line, true, false);
        topology.updateArcPostProcess(info);
    });
}
// The same edits with no scope open: each edit closes the lists itself.
void BM_TopologyModifyOneArcNoScope(benchmark::State& state)
{
    state.counters["per_edit_us"] = runEdits(
        state,
        [](Topology& topology, TopoArc* arc, Vel::Geometries::LineString* line) {
            Vel::Algorithm::TopoUpdateInfo info = topology.updateModifyArc(arc, line, true, false);
            topology.updateArcPostProcess(info);
        },
        false);
}
// 10k, 40k and 100k faces.
BENCHMARK(BM_ModifyOneArc)->Arg(100)->Arg(200)->Arg(316)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopologyModifyOneArc)->Arg(100)->Arg(200)->Arg(316)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopologyModifyOneArcNoScope)->Arg(100)->Arg(200)->Arg(316)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
