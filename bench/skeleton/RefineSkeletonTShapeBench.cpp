// The T-shape dangle removal of the skeleton-network optimiser on stub
// fields: a trunk in pieces of 30 with a junction between each two, a
// stub north at every junction, one south at every third and a fork of two
// twigs at the end of every fifth (the field of the removal-order tests),
// in mode 12 (junction stubs, by length or width) with Z 20 and a width
// scale of 2. Removing the stubs leaves the trunk a chain through pseudo
// nodes that grows with the field: three times the stubs should cost
// about three times as much. The topology is laid untimed before each run.
//
// Release, a shared machine, 300 / 1,000 / 3,000 / 10,000 junctions:
//   chains copied on each walk and join   3.7  16.0  74.9  554 ms
//   chains read in place, joined in place 3.5  13.2  46.2  149 ms
// What is left spreads over the candidate queue, the kept verdicts' hash
// tables and the topology's own removals; no member holds more than 7 %.

#include <RefineKernel/Skeleton/SkeletonDangleRoutines.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

using namespace Vel;

typedef std::vector<std::pair<double, double>> TShapeBenchCorners;

void addTShapeBenchLine(Algorithm::Topology& topology, const TShapeBenchCorners& corners, int& id)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& corner : corners)
        points.push_back(Geometries::Point(corner.first, corner.second));
    topology.addLineString(Geometries::GeometryFactory::createLineString(points), true, id++, 0, 0, -1);
}

void layStubField(Algorithm::Topology& topology, int junctions)
{
    int id = 0;
    for (int i = 0; i <= junctions; ++i)
        addTShapeBenchLine(topology, {{30.0 * i, 0.0}, {30.0 * (i + 1), 0.0}}, id);
    for (int i = 1; i <= junctions; ++i) {
        const double x = 30.0 * i;
        const double north = 6.0 + 2.0 * (i % 4);
        addTShapeBenchLine(topology, {{x, 0.0}, {x, north}}, id);
        if (i % 3 == 0)
            addTShapeBenchLine(topology, {{x, 0.0}, {x + 1.0, -north}}, id);
        if (i % 5 == 0) {
            addTShapeBenchLine(topology, {{x, north}, {x - 4.0, north + 3.0}}, id);
            addTShapeBenchLine(topology, {{x, north}, {x + 4.0, north + 3.0}}, id);
        }
    }
}

void BM_TShapeStubField(benchmark::State& state)
{
    const int junctions = static_cast<int>(state.range(0));
    std::size_t arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Algorithm::Topology* topology = Algorithm::Topology::createTopology();
        layStubField(*topology, junctions);
        state.ResumeTiming();
        RefineKernel::removeTShapeDangles(nullptr, topology, 20, 2, 12);
        state.PauseTiming();
        arcs = topology->getTopoArcsSize();
        Algorithm::Topology::destroyTopology(topology);
        state.ResumeTiming();
        benchmark::DoNotOptimize(arcs);
    }
    state.counters["junctions"] = junctions;
    state.counters["arcs left"] = static_cast<double>(arcs);
}

} // namespace

BENCHMARK(BM_TShapeStubField)->Arg(300)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
