// The burr pass of the refinement kernel's skeleton-network optimiser.
//  - CombBurr/N/M: dealBurr on the skeleton of a comb polygon of N teeth (a
//    spine, one line up each tooth, and at each tooth's end a fork of two
//    short dangles), over the comb's triangulation; the network is laid
//    untimed before each run. With M = 1 each tooth line has a vertex at its
//    middle, so that every extension runs straight on from a vertex; with
//    M = 2 a free arc lies across every tooth above its fork, which each
//    extension crosses and the clean-up after it splits; with M = 3 across
//    every other tooth, the forks between crossing nothing; with M = 4 a
//    second comb hangs from a spine above, each of its teeth bent across
//    the extension of a tooth below, so that every extension crosses an
//    arc joined at its upper end (the skeleton of a river polygon whose
//    side branches from both banks reach past each other); with M = 5 one
//    free line runs across every tooth at 56, which every extension
//    crosses: the clean-up after each fork takes the next split point from
//    a piece of the line split before, which a split of the whole line at
//    once does not give to the last bit, so the clean-up of those forks
//    together is handed the line split as those clean-ups split it; with
//    M = 6 the same under a fuzzy tolerance of 1e-6 and the arc-arc step's
//    near-miss distance (the process type's default). Ten
//    times the teeth should cost about ten times as much (a restart of the
//    whole scan after every fork would cost a hundred times).
//  - ExtractLandUse / BurrLandUse: per land-use polygon, the triangulation
//    the skeleton operators make and SkeletonLineExtract::process, beside
//    dealBurr (tShapeLength 20 m) alone on the same skeleton topologies
//    built untimed from the extraction's lines.
//  - CombEndTriangles/N, EndTrianglesLandUse: the end-triangle pass
//    (dealEnd, inside variant) alone on the skeletons the optimiser extracts
//    from the comb (an end triangle at every tooth's tip) and from each
//    land-use polygon, built untimed.
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving
// to alternate the contenders.

#include <RefineKernel/Skeleton/SkeletonLineExtract.h>
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using KernelTest::OwnedGeometry;

struct BurrGenerateRelease {
    void operator()(CartoKernel::TriangleGenerate* generate) const { CartoKernel::TriangleGenerate::destroy(generate); }
};
typedef std::unique_ptr<CartoKernel::TriangleGenerate, BurrGenerateRelease> BurrGenerate;

BurrGenerate burrTriangulate(const Geometries::Geometry* polygon)
{
    BurrGenerate generate(CartoKernel::TriangleGenerate::create());
    generate->setFlagInGeosSeedMethod(true);
    generate->addSourceGeometry(polygon, -1);
    generate->buildDelaunayTopo(false, true, false, 2, false, true);
    return generate;
}

Geometries::LineString* burrLine(std::initializer_list<std::pair<double, double>> xys)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& xy : xys)
        points.push_back(Geometries::Point(xy.first, xy.second));
    return Geometries::GeometryFactory::createLineString(points);
}

// Teeth 10 wide every 20, 60 high above a spine band 20 high.
const double kToothPitch = 20;
const double kToothWidth = 10;
const double kToothTop = 60;
const double kSpineLow = -10;

OwnedGeometry combPolygon(int teeth)
{
    Geometries::GeoVectorT<Geometries::Point> ring;
    const double last = (teeth - 1) * kToothPitch;
    // The band's lower side has a vertex below each tooth side, so that the
    // triangulation stays local (one long edge would fan over every tooth).
    ring.push_back(Geometries::Point(-kToothWidth, kSpineLow));
    for (int i = 0; i < teeth; ++i) {
        ring.push_back(Geometries::Point(i * kToothPitch - kToothWidth / 2, kSpineLow));
        ring.push_back(Geometries::Point(i * kToothPitch + kToothWidth / 2, kSpineLow));
    }
    ring.push_back(Geometries::Point(last + kToothWidth, kSpineLow));
    ring.push_back(Geometries::Point(last + kToothWidth, 10));
    for (int i = teeth - 1; i >= 0; --i) {
        const double x = i * kToothPitch;
        ring.push_back(Geometries::Point(x + kToothWidth / 2, 10));
        ring.push_back(Geometries::Point(x + kToothWidth / 2, kToothTop));
        ring.push_back(Geometries::Point(x - kToothWidth / 2, kToothTop));
        ring.push_back(Geometries::Point(x - kToothWidth / 2, 10));
    }
    ring.push_back(Geometries::Point(-kToothWidth, 10));
    ring.push_back(ring.front());
    return OwnedGeometry(
        Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(ring), {}, true));
}

// The comb's skeleton: spine pieces between the teeth, a line up each tooth
// to (x, 50), through (x, 25) when asked, a fork of two dangles of 3.6
// from there, and when asked a free arc across the tooth at 56 (every
// acrossEvery-th tooth).
// With hanging, a spine at 75 from 20 before the first tooth to 23 after
// the last, and from it at x + 3 a line down to 56.5 and on to (x - 3, 56)
// above every tooth; with acrossAll, a line from (-3, 56) to 3 past the
// last tooth at 56.5.
void layComb(Algorithm::Topology& topology, int teeth, bool midVertex = false, bool across = false,
             int acrossEvery = 1, bool hanging = false, bool acrossAll = false)
{
    int id = 0;
    for (int i = 0; i < teeth; ++i) {
        const double x = i * kToothPitch;
        if (i + 1 < teeth)
            topology.addLineString(burrLine({{x, 0}, {x + kToothPitch, 0}}), true, id++, 0, 0, -1);
        if (midVertex)
            topology.addLineString(burrLine({{x, 0}, {x, 25}, {x, 50}}), true, id++, 0, 0, -1);
        else
            topology.addLineString(burrLine({{x, 0}, {x, 50}}), true, id++, 0, 0, -1);
        topology.addLineString(burrLine({{x, 50}, {x - 2, 53}}), true, id++, 0, 0, -1);
        topology.addLineString(burrLine({{x, 50}, {x + 2, 53}}), true, id++, 0, 0, -1);
        if (across && i % acrossEvery == 0)
            topology.addLineString(burrLine({{x - 3, 56}, {x + 3, 56.5}}), true, id++, 0, 0, -1);
        if (hanging) {
            const double from = i == 0 ? x - 20 : x - kToothPitch + 3;
            topology.addLineString(burrLine({{from, 75}, {x + 3, 75}}), true, id++, 0, 0, -1);
            topology.addLineString(burrLine({{x + 3, 75}, {x + 3, 56.5}, {x - 3, 56}}), true, id++, 0, 0, -1);
            if (i + 1 == teeth)
                topology.addLineString(burrLine({{x + 3, 75}, {x + 23, 75}}), true, id++, 0, 0, -1);
        }
    }
    if (acrossAll)
        topology.addLineString(burrLine({{-3, 56}, {(teeth - 1) * kToothPitch + 3, 56.5}}), true, id++, 0, 0, -1);
}

void BM_CombBurr(benchmark::State& state)
{
    const int teeth = static_cast<int>(state.range(0));
    const bool midVertex = state.range(1) == 1;
    const bool across = state.range(1) == 2 || state.range(1) == 3;
    const int acrossEvery = state.range(1) == 3 ? 2 : 1;
    const bool hanging = state.range(1) == 4;
    const bool acrossAll = state.range(1) == 5 || state.range(1) == 6;
    const double fuzzy = state.range(1) == 6 ? 1e-6 : 0.0;
    OwnedGeometry comb = combPolygon(teeth);
    BurrGenerate generate = burrTriangulate(comb.get());
    std::size_t arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RefineKernel::SkeletonLinesOptimize optimize;
        optimize.setTShapeLength(10);
        optimize.setDelaunayTopology(generate->getDelaunayTopology());
        optimize.getTopology()->setFuzzyTolerance(fuzzy);
        layComb(*optimize.getTopology(), teeth, midVertex, across, acrossEvery, hanging, acrossAll);
        state.ResumeTiming();
        optimize.dealBurr();
        arcs = optimize.getTopology()->getTopoArcsSize();
        benchmark::DoNotOptimize(arcs);
    }
    state.counters["teeth"] = teeth;
    state.counters["arcs"] = static_cast<double>(arcs);
}

const std::vector<OwnedGeometry>& burrLandUse()
{
    static std::vector<OwnedGeometry> polygons;
    if (polygons.empty()) {
        const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/landuse";
        if (std::filesystem::exists(path + ".shp")) {
            KernelTest::ShapeLayerReader reader(path);
            for (auto& entry : reader.polygons())
                polygons.emplace_back(entry.second.release());
        }
    }
    return polygons;
}

void BM_ExtractLandUse(benchmark::State& state)
{
    const auto& polygons = burrLandUse();
    if (polygons.empty()) {
        state.SkipWithError("the Liechtenstein data is absent");
        return;
    }
    std::size_t arcs = 0;
    for (auto _ : state) {
        arcs = 0;
        for (const OwnedGeometry& polygon : polygons) {
            BurrGenerate generate = burrTriangulate(polygon.get());
            RefineKernel::SkeletonLineExtract extract;
            extract.setTriangleGenerate(generate.get());
            extract.setDelaunayTopology(generate->getDelaunayTopology());
            extract.process();
            arcs += extract.getTopology() ? extract.getTopology()->getTopoArcsSize() : 0;
        }
        benchmark::DoNotOptimize(arcs);
    }
    state.counters["arcs"] = static_cast<double>(arcs);
}

void BM_BurrLandUse(benchmark::State& state)
{
    const auto& polygons = burrLandUse();
    if (polygons.empty()) {
        state.SkipWithError("the Liechtenstein data is absent");
        return;
    }
    std::size_t arcs = 0;
    for (auto _ : state) {
        arcs = 0;
        double seconds = 0;
        for (const OwnedGeometry& polygon : polygons) {
            BurrGenerate generate = burrTriangulate(polygon.get());
            RefineKernel::SkeletonLineExtract extract;
            extract.setTriangleGenerate(generate.get());
            extract.setDelaunayTopology(generate->getDelaunayTopology());
            extract.process();
            RefineKernel::SkeletonLinesOptimize optimize;
            optimize.setTShapeLength(20);
            optimize.setDelaunayTopology(generate->getDelaunayTopology());
            if (Algorithm::Topology* built = extract.getTopology()) {
                for (Algorithm::TopoArc* arc : built->getTopoArcs())
                    optimize.getTopology()->addLineString(arc->getLineString()->clone(), true, arc->getID(), 0,
                                                          arc->getAttribute(), -1);
            }
            const auto start = std::chrono::steady_clock::now();
            optimize.dealBurr();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            arcs += optimize.getTopology()->getTopoArcsSize();
        }
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(arcs);
    }
    state.counters["arcs"] = static_cast<double>(arcs);
}

// The skeleton of the comb as the optimiser extracts it (untimed), then its
// end-triangle pass alone.
void BM_CombEndTriangles(benchmark::State& state)
{
    const int teeth = static_cast<int>(state.range(0));
    OwnedGeometry comb = combPolygon(teeth);
    std::size_t arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BurrGenerate generate = burrTriangulate(comb.get());
        RefineKernel::SkeletonLinesOptimize optimize;
        optimize.setIsOptimizeDelaunay(false);
        optimize.setDelaunayTopology(generate->getDelaunayTopology());
        optimize.extractSkeletonLines();
        optimize.buildSkeletonLinesTopology();
        state.ResumeTiming();
        optimize.dealEnd();
        arcs = optimize.getTopology()->getTopoArcsSize();
        benchmark::DoNotOptimize(arcs);
    }
    state.counters["teeth"] = teeth;
    state.counters["arcs"] = static_cast<double>(arcs);
}

void BM_EndTrianglesLandUse(benchmark::State& state)
{
    const auto& polygons = burrLandUse();
    if (polygons.empty()) {
        state.SkipWithError("the Liechtenstein data is absent");
        return;
    }
    std::size_t arcs = 0;
    for (auto _ : state) {
        arcs = 0;
        double seconds = 0;
        for (const OwnedGeometry& polygon : polygons) {
            BurrGenerate generate = burrTriangulate(polygon.get());
            RefineKernel::SkeletonLinesOptimize optimize;
            optimize.setIsOptimizeDelaunay(false);
            optimize.setDelaunayTopology(generate->getDelaunayTopology());
            optimize.extractSkeletonLines();
            optimize.buildSkeletonLinesTopology();
            const auto start = std::chrono::steady_clock::now();
            optimize.dealEnd();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            arcs += optimize.getTopology()->getTopoArcsSize();
        }
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(arcs);
    }
    state.counters["arcs"] = static_cast<double>(arcs);
}

} // namespace

BENCHMARK(BM_CombEndTriangles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndTrianglesLandUse)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombBurr)->Args({1000, 0})->Args({10000, 0})->Args({1000, 1})->Args({3000, 1})->Args({10000, 1})->Args({300, 2})->Args({1000, 2})->Args({10000, 2})->Args({300, 3})->Args({1000, 3})->Args({10000, 3})->Args({300, 4})->Args({1000, 4})->Args({10000, 4})->Args({100, 5})->Args({300, 5})->Args({1000, 5})->Args({10000, 5})->Args({100, 6})->Args({300, 6})->Args({1000, 6})->Args({10000, 6})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractLandUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurrLandUse)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
