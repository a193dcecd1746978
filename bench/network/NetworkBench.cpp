// Road-net thinning and point selection, with topology building timed
// apart (BuildGrid, BuildRoads) and kept out of the thinning timings:
//  - RoadNetGrid/n: dealRoadNetSelection with all four passes (dangle 20 m,
//    isolation 50 m, islands under 300 m / 5,000 m2, backbone sides up to
//    150 m, no area limit) on a street grid of n x n blocks of 100 m whose
//    streets are jittered by up to 10 m, with dead ends, isolated pieces
//    and small loops sprinkled in; about 2 n^2 arcs.
//  - RoadNetRoads/t: the same on the Liechtenstein roads tiled t x t
//    (2,751 lines a tile; 275,100 at t = 10).
//  - NetArcDeleteGrid/n: netArcDelete alone on n x n blocks each cut by a
//    diagonal (2 n^2 faces of three branch nodes; no area limit): every
//    diagonal goes.
//  - RoadNetStrip/m, NetArcDeleteStrip/m: the same on a street strip of
//    m x 2 blocks (with the sprinkles and a diagonal every third block for
//    the thinning, a diagonal in every block for the deletion; about 8 m
//    arcs): every face touches the outline, so most removals open a face
//    into the outline of the whole strip.
//  - PointGroups/k: dealPointGroups with k random points over a 100 x 100
//    grid, every category on.
//  - GeosNodeGrid/n, GeosNodeRoads/t: GEOSNode_r of the same lines.

#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <CartoKernel/network/PointGroupNetSimplifier.h>
#include <CartoKernel/network/PointGroupSimplifyPara.h>
#include <CartoKernel/network/RoadNetSimplifier.h>
#include <CartoKernel/network/RoadNetSimplifyPara.h>

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/PointID.h>

#include "../common/RoadTopology.h"
#include "../common/TopologyHash.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::CartoKernel::RoadNetSimplifier;
using Vel::CartoKernel::RoadNetSimplifyPara;
using Vel::CartoKernel::TopoArcDelete;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::Point;
using Vel::KernelTest::ShapeLayerReader;
using Vel::KernelTest::sharedDataFolder;

using BenchRoads::liveArcs;
using BenchRoads::runGeosNode;
using BenchRoads::Path;
using BenchRoads::tiledRoads;
using BenchRoads::buildTopology;
using BenchRoads::TopologyPtr;

// The diagonals and extras of the blocks of a street network `columns`
// blocks wide and `blocks` blocks in all, appended in block order.
void addBlockStreets(std::vector<Path>& out, int columns, int blocks, bool extras, int diagonal)
{
    for (int b = 0; diagonal > 0 && b < blocks; b += diagonal) {
        const double x = 100.0 * (b % columns);
        const double y = 100.0 * (b / columns);
        out.push_back({Point(x, y), Point(x + 100.0, y + 100.0)});
    }
    if (extras)
        for (int b = 0; b < blocks; ++b) {
            const double x = 100.0 * (b % columns) + 50.0;
            const double y = 100.0 * (b / columns) + 50.0;
            if (b % 7 == 0)
                out.push_back({Point(x, y - 25.0), Point(x, y - 45.0)});
            if (b % 11 == 0)
                out.push_back({Point(x - 10.0, y), Point(x + 10.0, y + 5.0)});
            if (b % 13 == 0)
                out.push_back({Point(x + 20.0, y + 20.0), Point(x + 30.0, y + 20.0), Point(x + 30.0, y + 30.0),
                               Point(x + 20.0, y + 20.0)});
        }
}

// Streets of n x n blocks of 100 m, each a polyline with a vertex per block
// moved sideways by up to 10 m; every `diagonal`-th block is cut by a
// diagonal street (two faces of three branch nodes each, which the backbone
// pass opens again); with `extras`, every 7th block gets a dead end, every
// 11th a short isolated piece and every 13th a small loop.
std::vector<Path> streetGrid(int n, bool extras, int diagonal = 3)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(-10.0, 10.0);
    std::vector<Path> out;
    for (int j = 0; j <= n; ++j) {
        Path row;
        Path column;
        for (int i = 0; i <= n; ++i) {
            row.emplace_back(100.0 * i + (i == 0 || i == n ? 0.0 : jitter(random) * 0.2),
                             100.0 * j + jitter(random));
            column.emplace_back(100.0 * j + jitter(random),
                                100.0 * i + (i == 0 || i == n ? 0.0 : jitter(random) * 0.2));
        }
        out.push_back(row);
        out.push_back(column);
    }
    addBlockStreets(out, n, n * n, extras, diagonal);
    return out;
}

// The streets of streetGrid over a strip m blocks long and 2 high, with
// the dead ends, isolated pieces and small loops of `extras` and a diagonal
// in every `diagonal`-th block.
std::vector<Path> streetStrip(int m, bool extras, int diagonal)
{
    const int h = 2;
    std::mt19937 random(17);
    std::uniform_real_distribution<double> jitter(-10.0, 10.0);
    std::vector<Path> out;
    for (int j = 0; j <= h; ++j) {
        Path row;
        for (int i = 0; i <= m; ++i)
            row.emplace_back(100.0 * i + (i == 0 || i == m ? 0.0 : jitter(random) * 0.2), 100.0 * j + jitter(random));
        out.push_back(row);
    }
    for (int i = 0; i <= m; ++i) {
        Path column;
        for (int j = 0; j <= h; ++j)
            column.emplace_back(100.0 * i + jitter(random), 100.0 * j + (j == 0 || j == h ? 0.0 : jitter(random) * 0.2));
        out.push_back(column);
    }
    addBlockStreets(out, m, m * h, extras, diagonal);
    return out;
}

RoadNetSimplifyPara* fullRecord()
{
    RoadNetSimplifyPara* r = RoadNetSimplifyPara::create();
    r->setDangle(true);
    r->setDangleTolerance(20.0);
    r->setIsolation(true);
    r->setIsolationTolerance(50.0);
    r->setIsland(true);
    r->setIslandLength(300.0);
    r->setIslandArea(5000.0);
    r->setBackBone(true);
    r->setBackBoneTolerance(150.0);
    return r;
}

void runRoadNet(benchmark::State& state, const std::vector<Path>& lines)
{
    std::size_t before = 0;
    std::size_t after = 0;
    double hash = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildTopology(lines, false);
        before = liveArcs(*topology);
        RoadNetSimplifier simplifier;
        simplifier.setTopology(topology.get());
        simplifier.addPointGroupSimplifyPara(fullRecord(), true);
        state.ResumeTiming();
        simplifier.dealRoadNetSelection();
        state.PauseTiming();
        after = liveArcs(*topology);
        hash = BenchRoads::topologyHash(*topology);
        simplifier.clear();
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["arcsBefore"] = static_cast<double>(before);
    state.counters["arcsAfter"] = static_cast<double>(after);
    state.counters["hash"] = hash;
}

void BM_BuildGrid(benchmark::State& state)
{
    const std::vector<Path> lines = streetGrid(static_cast<int>(state.range(0)), true);
    std::size_t arcs = 0;
    for (auto _ : state) {
        TopologyPtr topology = buildTopology(lines, false);
        arcs = liveArcs(*topology);
    }
    state.counters["arcs"] = static_cast<double>(arcs);
}
BENCHMARK(BM_BuildGrid)->Arg(70)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RoadNetGrid(benchmark::State& state)
{
    runRoadNet(state, streetGrid(static_cast<int>(state.range(0)), true));
}
BENCHMARK(BM_RoadNetGrid)->Arg(70)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BuildRoads(benchmark::State& state)
{
    const std::vector<Path> lines = tiledRoads(static_cast<int>(state.range(0)));
    std::size_t arcs = 0;
    for (auto _ : state) {
        TopologyPtr topology = buildTopology(lines, false);
        arcs = liveArcs(*topology);
    }
    state.counters["arcs"] = static_cast<double>(arcs);
}
BENCHMARK(BM_BuildRoads)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RoadNetRoads(benchmark::State& state)
{
    runRoadNet(state, tiledRoads(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RoadNetRoads)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void runNetArcDelete(benchmark::State& state, const std::vector<Path>& lines)
{
    std::size_t before = 0;
    std::size_t after = 0;
    double hash = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildTopology(lines, true);
        before = topology->getNetPolygonsSize();
        AlgorithmVectorT<int> layers;
        AlgorithmVectorT<AlgorithmVectorT<int> > lists;
        AlgorithmVectorT<TopoArc*> removed;
        state.ResumeTiming();
        TopoArcDelete::netArcDelete(removed, topology.get(), 150.0, layers, lists, 1e16, true, 0.6, 0, false);
        state.PauseTiming();
        after = 0;
        for (const auto* face : topology->getNetPolygons())
            after += face != nullptr;
        hash = BenchRoads::topologyHash(*topology);
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["facesBefore"] = static_cast<double>(before);
    state.counters["facesAfter"] = static_cast<double>(after);
    state.counters["hash"] = hash;
}

void BM_NetArcDeleteGrid(benchmark::State& state)
{
    runNetArcDelete(state, streetGrid(static_cast<int>(state.range(0)), false, 1));
}
BENCHMARK(BM_NetArcDeleteGrid)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NetArcDeleteStrip(benchmark::State& state)
{
    runNetArcDelete(state, streetStrip(static_cast<int>(state.range(0)), false, 1));
}
void BM_RoadNetStrip(benchmark::State& state)
{
    runRoadNet(state, streetStrip(static_cast<int>(state.range(0)), true, 3));
}
BENCHMARK(BM_RoadNetStrip)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NetArcDeleteStrip)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PointGroups(benchmark::State& state)
{
    const int n = 100;
    const std::vector<Path> lines = streetGrid(n, true);
    TopologyPtr topology = buildTopology(lines, false);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0 * n);
    std::vector<std::unique_ptr<Vel::Geometries::PointID> > points;
    GeoVectorT<Vel::Geometries::PointID*> group;
    for (int i = 0; i < state.range(0); ++i) {
        points.emplace_back(new Vel::Geometries::PointID(coordinate(random), coordinate(random), i, i % 3));
        group.push_back(points.back().get());
    }
    std::size_t selected = 0;
    for (auto _ : state) {
        Vel::CartoKernel::PointGroupNetSimplifier simplifier;
        simplifier.setTopology(topology.get());
        simplifier.addPointGroup(group);
        auto* r = Vel::CartoKernel::PointGroupSimplifyPara::create();
        r->setIntersection(true);
        r->setIntersectionBuffer(15.0);
        r->setIntersectionSelect(2);
        r->setDangle(true);
        r->setDangleBuffer(15.0);
        r->setDangleSelect(1);
        r->setBend(true);
        r->setBendBuffer(10.0);
        r->setBendHeight(5.0);
        r->setBendSelect(2);
        r->setFlat(true);
        r->setFlatBuffer(10.0);
        r->setFlatLength(5.0);
        r->setFlatSelect(1);
        r->setPsudoNode(true);
        r->setPsudoNodeBuffer(15.0);
        r->setPsudoNodeSelect(-1);
        simplifier.addPointGroupSimplifyPara(r, true);
        simplifier.dealPointGroups();
        selected = simplifier.getResultPointGroup().size();
    }
    state.counters["selected"] = static_cast<double>(selected);
}
BENCHMARK(BM_PointGroups)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosNodeGrid(benchmark::State& state)
{
    runGeosNode(state, streetGrid(static_cast<int>(state.range(0)), true));
}
BENCHMARK(BM_GeosNodeGrid)->Arg(70)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosNodeRoads(benchmark::State& state)
{
    runGeosNode(state, tiledRoads(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_GeosNodeRoads)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
