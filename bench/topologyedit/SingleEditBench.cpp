// One deletion, one insertion and one modification of a single arc at a
// random place of a built street grid of about 10k, 100k and 1M arcs, each
// without a list edit scope and inside one, with the close-up of the lists
// at the first read after the run: the time per edit (the "per_edit_us"
// counter) should stay flat as the grid grows, at most about 3x from 10k
// to 1M arcs. Beside them, 100 insertions made as one batch (one
// updateInsertArc of 100 arcs) into the same grids, without and inside a
// scope, of such dead ends or of short lines across an arc's first
// segment, which split it: the time per batch (the "per_batch_ms" counter)
// should grow at most about 3x from 10k to 1M arcs. The lines across also
// run with the splits looking through the grid's outline as before (full
// 1, Topology::setReplaceArcIslandFullSearch).

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>

#include "../common/StreetGrid.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Algorithm::TopoUpdateInfo;
using Vel::Geometries::Point;

const int kSingleEdits = 200;

// Grid sides by size: about 10k, 100k and 1M arcs.
int singleEditSide(int size)
{
    return size == 0 ? 71 : size == 1 ? 224 : 707;
}

// One built grid per size, shared by the runs: a few hundred edits leave
// a grid of a million arcs as large as it was.
Topology& singleEditGrid(int size)
{
    static std::map<int, BenchGrid::TopologyPtr> built;
    BenchGrid::TopologyPtr& topology = built[size];
    if (!topology) {
        topology = BenchGrid::streetGrid(singleEditSide(size));
        topology->dealNodeArcTopology(Vel::Algorithm::kStepsAll);
    }
    return *topology;
}

// An arc near a random point of the grid, or null.
TopoArc* arcNearRandomPoint(Topology& topology, int side, std::mt19937& random)
{
    std::uniform_real_distribution<double> coordinate(100.0, 100.0 * (side - 1));
    for (int attempt = 0; attempt < 20; ++attempt) {
        const double x = coordinate(random);
        const double y = coordinate(random);
        const auto found = topology.searchTopoArcs(Vel::Geometries::Envelope(x - 30, y - 30, x + 30, y + 30));
        for (TopoArc* arc : found)
            if (arc != nullptr && arc->getLineString() != nullptr)
                return arc;
    }
    return nullptr;
}

Vel::Geometries::LineString* singleEditLine(const Point& a, const Point& b, const Point& c)
{
    Vel::Geometries::GeoVectorT<Point> points;
    points.push_back(a);
    points.push_back(b);
    points.push_back(c);
    return Vel::Geometries::GeometryFactory::createLineString(points);
}

enum SingleEditKind { kSingleDelete = 0, kSingleInsert = 1, kSingleModify = 2 };

// A short dead end from the point into the block beside it, on the side
// that k's parity picks.
TopoArc* deadEndFrom(const Point& a, int k)
{
    const double side = (k % 2) ? 1.0 : -1.0;
    return TopoArc::createArc(
        singleEditLine(a, Point(a.getX() + 12.0, a.getY() + 12.0 * side), Point(a.getX() + 20.0, a.getY() + 25.0 * side)),
        true);
}

void singleEdit(Topology& topology, TopoArc* arc, int kind, int k)
{
    const Point a = arc->getStartPoint();
    const Point b = arc->getEndPoint();
    if (kind == kSingleDelete) {
        topology.updateDeleteArc(arc, false);
    } else if (kind == kSingleInsert) {
        // A short dead end from the arc's start into the block beside it.
        TopoUpdateInfo info = topology.updateInsertArc(deadEndFrom(a, k), false);
        topology.updateArcPostProcess(info);
    } else {
        // The same ends, its middle moved a little.
        const Point middle((a.getX() + b.getX()) / 2 + 0.5, (a.getY() + b.getY()) / 2 + ((k % 2) ? 0.7 : -0.7));
        TopoUpdateInfo info = topology.updateModifyArc(arc, singleEditLine(a, middle, b), true, false);
        topology.updateArcPostProcess(info);
    }
}

void BM_SingleEdit(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const bool scoped = state.range(1) != 0;
    const int size = static_cast<int>(state.range(2));
    Topology& topology = singleEditGrid(size);
    std::mt19937 random(static_cast<unsigned>(1000 + kind * 10 + size));
    double perEdit = 0;
    for (auto _ : state) {
        double seconds = 0;
        int done = 0;
        {
            std::unique_ptr<Topology::ListEditScope> scope(new Topology::ListEditScope(scoped ? &topology : nullptr));
            for (int k = 0; k < kSingleEdits; ++k) {
                TopoArc* arc = arcNearRandomPoint(topology, singleEditSide(size), random);
                if (arc == nullptr)
                    continue;
                const auto start = std::chrono::steady_clock::now();
                singleEdit(topology, arc, kind, k);
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ++done;
            }
            // The scope's own close-up is part of the cost of its edits, and
            // so is the one the first read after edits without a scope makes.
            const auto start = std::chrono::steady_clock::now();
            scope.reset();
            benchmark::DoNotOptimize(topology.getTopoArc(0));
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        perEdit = done > 0 ? seconds / done * 1e6 : 0;
    }
    state.counters["per_edit_us"] = perEdit;
    state.counters["arcs"] = static_cast<double>(topology.getTopoArcsSize());
}

void singleEditArguments(benchmark::internal::Benchmark* bench)
{
    for (int kind = 0; kind < 3; ++kind)
        for (int scoped = 0; scoped < 2; ++scoped)
            for (int size = 0; size < 3; ++size)
                bench->Args({kind, scoped, size});
}

BENCHMARK(BM_SingleEdit)->Apply(singleEditArguments)->ArgNames({"kind", "scoped", "size"})->Iterations(1)->Unit(benchmark::kMillisecond);

const int kBatches = 5;
const int kBatchArcs = 100;

// A line 4 m long across the middle of the arc's first segment.
TopoArc* lineAcross(const TopoArc* arc)
{
    const Point a = arc->getPoint(0);
    const Point b = arc->getPoint(1);
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0)
        return nullptr;
    const double mx = (a.getX() + b.getX()) / 2;
    const double my = (a.getY() + b.getY()) / 2;
    Vel::Geometries::GeoVectorT<Point> points;
    points.push_back(Point(mx - dy / length * 2, my + dx / length * 2));
    points.push_back(Point(mx + dy / length * 2, my - dx / length * 2));
    return TopoArc::createArc(Vel::Geometries::GeometryFactory::createLineString(points), true);
}

enum BatchLineKind { kBatchDeadEnds = 0, kBatchAcross = 1 };

// Each batch: a line at each of 100 arcs near random points (range 0: a
// dead end from its start, or a line across it), inserted in one call and
// post-processed; the lines are made before the clock starts. Every run
// takes a grid of its own, built untimed: repeated runs would otherwise
// grow the 10k grid by half.
void BM_BatchInsert(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const bool scoped = state.range(1) != 0;
    const int size = static_cast<int>(state.range(2));
    std::mt19937 random(static_cast<unsigned>(2000 + kind * 10 + size));
    double perBatch = 0;
    std::size_t arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchGrid::TopologyPtr grid = BenchGrid::streetGrid(singleEditSide(size));
        grid->dealNodeArcTopology(Vel::Algorithm::kStepsAll);
        grid->setReplaceArcIslandFullSearch(state.range(3) != 0);
        Topology& topology = *grid;
        arcs = topology.getTopoArcsSize();
        state.ResumeTiming();
        double seconds = 0;
        int done = 0;
        for (int b = 0; b < kBatches; ++b) {
            Vel::Algorithm::AlgorithmVectorT<TopoArc*> lines;
            for (int k = 0; k < kBatchArcs; ++k) {
                const TopoArc* arc = arcNearRandomPoint(topology, singleEditSide(size), random);
                if (arc == nullptr)
                    continue;
                TopoArc* line = kind == kBatchDeadEnds ? deadEndFrom(arc->getStartPoint(), k) : lineAcross(arc);
                if (line != nullptr)
                    lines.push_back(line);
            }
            if (lines.empty())
                continue;
            const auto start = std::chrono::steady_clock::now();
            {
                std::unique_ptr<Topology::ListEditScope> scope(
                    new Topology::ListEditScope(scoped ? &topology : nullptr));
                TopoUpdateInfo info = topology.updateInsertArc(lines, false);
                topology.updateArcPostProcess(info);
                // The close-up, the scope's or the first read's, is part of
                // the batch's cost.
                scope.reset();
                benchmark::DoNotOptimize(topology.getTopoArc(0));
            }
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++done;
        }
        perBatch = done > 0 ? seconds / done * 1e3 : 0;
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["per_batch_ms"] = perBatch;
    state.counters["arcs"] = static_cast<double>(arcs);
}

void batchInsertArguments(benchmark::internal::Benchmark* bench)
{
    for (int kind : {kBatchDeadEnds, kBatchAcross})
        for (int scoped = 0; scoped < 2; ++scoped)
            for (int size = 0; size < 3; ++size)
                bench->Args({kind, scoped, size, 0});
    for (int size = 0; size < 3; ++size)
        bench->Args({kBatchAcross, 0, size, 1});
}

BENCHMARK(BM_BatchInsert)
    ->Apply(batchInsertArguments)
    ->ArgNames({"kind", "scoped", "size", "full"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
