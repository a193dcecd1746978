// Junction normalisation and the dangle class pass on generated road grids:
// n x n crossings 100 m apart, one road per grid line. A tenth of the inner
// crossings (drawn from a fixed seed) are staggered: the cross road leaves
// the through road 2 m further on than it meets it, two T junctions on
// opposite sides of a 2 m arc. A tenth of the blocks have a dangling spur
// of 5 m at the middle of their lower side. About 10k (n = 70) and 100k
// (n = 219) arcs once built.
//  - Normalize/n: the junction repair at 0.3 rad and 3 m; the topology is
//    built untimed for every iteration.
//  - GeosNode/n: GEOSNode_r of the same lines, the reference figure.
//  - DangleClassify/n: the class pass 0x8 with a threshold nothing passes,
//    so that only the classification is timed; DangleDelete/n the same pass
//    deleting the dangles below 10 m (the deletion reported apart).
//  - PlainClassify/n: the baseline doing the same classification over the
//    same arcs: node degrees from a hash of end points, chain walks through
//    degree-two points, chain lengths.
// Targets: Normalize 10k to 100k at most 12 times the time; DangleClassify
// at most 1.5 times PlainClassify. Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N to
// alternate the cases.

#include <RefineKernel/ArcRepair/TopoArcClassify.h>
#include <RefineKernel/RoadNetwork/RoadNetworkNormalize.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include "../common/RoadTopology.h"
#include "JogGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using BenchRoads::Path;
using Vel::Algorithm::TopoArc;
using Vel::Geometries::Point;
using Vel::RefineKernel::RoadNetworkNormalize;
using Vel::RefineKernel::TopoArcClassify;

constexpr double kSpacing = 100.0;
constexpr double kStagger = 2.0;
constexpr double kSpur = 5.0;

const std::vector<Path>& staggeredGrid(int n)
{
    static std::map<int, std::vector<Path> > grids;
    std::vector<Path>& lines = grids[n];
    if (!lines.empty())
        return lines;
    lines = BenchJogGrid::jogGrid(n, kSpacing, kStagger, 167);
    std::mt19937 random(1670);
    std::bernoulli_distribution tenth(0.1);
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 1; j < n; ++j)
            if (tenth(random)) {
                const double x = i * kSpacing + kSpacing / 2;
                lines.push_back({Point(x, j * kSpacing), Point(x, j * kSpacing - kSpur)});
            }
    return lines;
}

void Normalize(benchmark::State& state)
{
    const std::vector<Path>& lines = staggeredGrid(static_cast<int>(state.range(0)));
    std::size_t before = 0;
    std::size_t after = 0;
    std::size_t cases = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchRoads::TopologyPtr topology = BenchRoads::buildTopology(lines, false);
        before = BenchRoads::liveArcs(*topology);
        state.ResumeTiming();
        RoadNetworkNormalize normalize;
        normalize.setLineTopology(topology.get());
        normalize.setAngleEpsilon(0.3);
        normalize.setDistanceEpsilon(3.0);
        normalize.process();
        state.PauseTiming();
        cases = normalize.getStaggeredCases().size() + normalize.getCrossArmCases().size() +
                normalize.getDanglePairCases().size();
        after = BenchRoads::liveArcs(*topology);
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["arcs"] = static_cast<double>(before);
    state.counters["cases"] = static_cast<double>(cases);
    state.counters["arcsAfter"] = static_cast<double>(after);
}

void GeosNode(benchmark::State& state)
{
    BenchRoads::runGeosNode(state, staggeredGrid(static_cast<int>(state.range(0))));
}

void runClassPass(benchmark::State& state, double length)
{
    const std::vector<Path>& lines = staggeredGrid(static_cast<int>(state.range(0)));
    std::size_t before = 0;
    std::size_t after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchRoads::TopologyPtr topology = BenchRoads::buildTopology(lines, false);
        before = BenchRoads::liveArcs(*topology);
        state.ResumeTiming();
        TopoArcClassify classify;
        classify.setTopology(topology.get());
        classify.setProcessType(TopoArcClassify::Dangle);
        classify.setLengthEpsilon(length);
        classify.processClassify(TopoArcClassify::kSelectLess, true, false);
        state.PauseTiming();
        after = BenchRoads::liveArcs(*topology);
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["arcs"] = static_cast<double>(before);
    state.counters["arcsAfter"] = static_cast<double>(after);
}

void DangleClassify(benchmark::State& state)
{
    runClassPass(state, 1e-9);
}

void DangleDelete(benchmark::State& state)
{
    runClassPass(state, 10.0);
}

// The baseline: end points hashed to their degree and arcs, chains walked
// through degree-two points, and each arc's chain class and length.
struct PointKey {
    double x, y;
    bool operator==(const PointKey& o) const { return x == o.x && y == o.y; }
};
struct PointKeyHash {
    std::size_t operator()(const PointKey& k) const
    {
        std::uint64_t a, b;
        std::memcpy(&a, &k.x, sizeof a);
        std::memcpy(&b, &k.y, sizeof b);
        return static_cast<std::size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6)));
    }
};

// The arcs of dangling chains shorter than the limit.
std::size_t plainClassify(const std::vector<const TopoArc*>& arcs, double limit)
{
    std::unordered_map<PointKey, std::vector<std::size_t>, PointKeyHash> ends;
    ends.reserve(arcs.size() * 2);
    std::vector<PointKey> first(arcs.size());
    std::vector<PointKey> last(arcs.size());
    std::vector<double> length(arcs.size(), 0.0);
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const TopoArc* arc = arcs[i];
        const std::size_t n = arc->getPointsCount();
        first[i] = {arc->getPoint(0).getX(), arc->getPoint(0).getY()};
        last[i] = {arc->getPoint(n - 1).getX(), arc->getPoint(n - 1).getY()};
        for (std::size_t k = 1; k < n; ++k)
            length[i] += std::hypot(arc->getPoint(k).getX() - arc->getPoint(k - 1).getX(),
                                    arc->getPoint(k).getY() - arc->getPoint(k - 1).getY());
        ends[first[i]].push_back(i);
        if (!(last[i] == first[i]))
            ends[last[i]].push_back(i);
    }
    std::vector<int> chainOf(arcs.size(), -1);
    std::size_t dangles = 0;
    int chains = 0;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (chainOf[i] >= 0)
            continue;
        std::vector<std::size_t> members{i};
        chainOf[i] = chains;
        double total = length[i];
        std::size_t freeEnds = 0;
        bool ring = false;
        for (int side = 0; side < 2 && !ring; ++side) {
            std::size_t current = i;
            PointKey at = side == 0 ? first[i] : last[i];
            for (;;) {
                const std::vector<std::size_t>& spokes = ends[at];
                if (spokes.size() != 2) {
                    freeEnds += spokes.size() == 1;
                    break;
                }
                const std::size_t next = spokes[0] == current ? spokes[1] : spokes[0];
                if (next == i) {
                    ring = true;
                    break;
                }
                chainOf[next] = chains;
                members.push_back(next);
                total += length[next];
                at = first[next] == at ? last[next] : first[next];
                current = next;
            }
        }
        if (!ring && freeEnds == 1 && total < limit)
            dangles += members.size();
        ++chains;
    }
    return dangles;
}

void PlainClassify(benchmark::State& state)
{
    const std::vector<Path>& lines = staggeredGrid(static_cast<int>(state.range(0)));
    BenchRoads::TopologyPtr topology = BenchRoads::buildTopology(lines, false);
    std::vector<const TopoArc*> arcs;
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            arcs.push_back(arc);
    std::size_t selected = 0;
    for (auto _ : state) {
        selected = plainClassify(arcs, 1e-9);
        benchmark::DoNotOptimize(selected);
    }
    state.counters["arcs"] = static_cast<double>(arcs.size());
    state.counters["selected"] = static_cast<double>(selected);
}

} // namespace

BENCHMARK(Normalize)->Arg(70)->Arg(219)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(GeosNode)->Arg(70)->Arg(219)->Unit(benchmark::kMillisecond);
BENCHMARK(DangleClassify)->Arg(70)->Arg(219)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(DangleDelete)->Arg(70)->Arg(219)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainClassify)->Arg(70)->Arg(219)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
