// The junction pass of the refinement kernel's skeleton-network optimiser.
//  - CombCross/N: dealIntersection (crossLength 12) on the skeleton of a comb
//    of N teeth above a spine and N below it, each lower tooth 1 to the right
//    of its upper one: a cross arc 1 long between the two three-spoke nodes
//    of every tooth pair, all collapsed. The network is laid untimed before
//    each run. Ten times the teeth should cost about ten times as much (a
//    full re-sort of the candidates after every collapse would cost a
//    hundred times).
//  - ExtractRoads / JunctionRoads: per polygon of the Liechtenstein roads
//    united and buffered by 6 m (in windows of 300 m round the start of every
//    60th road, as the real-data test cuts them), the triangulation the
//    skeleton operators make with the optimiser's extraction, beside
//    dealIntersection (crossLength and tShapeLength 12 m) alone on the same
//    skeletons.
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving
// to alternate the contenders.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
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

struct JunctionGenerateRelease {
    void operator()(CartoKernel::TriangleGenerate* generate) const { CartoKernel::TriangleGenerate::destroy(generate); }
};
typedef std::unique_ptr<CartoKernel::TriangleGenerate, JunctionGenerateRelease> JunctionGenerate;

JunctionGenerate junctionTriangulate(const Geometries::Geometry* polygon)
{
    JunctionGenerate generate(CartoKernel::TriangleGenerate::create());
    generate->setFlagInGeosSeedMethod(true);
    generate->addSourceGeometry(polygon, -1);
    generate->buildDelaunayTopo(false, true, false, 2, false, true);
    return generate;
}

Geometries::LineString* junctionLine(std::initializer_list<std::pair<double, double>> xys)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& xy : xys)
        points.push_back(Geometries::Point(xy.first, xy.second));
    return Geometries::GeometryFactory::createLineString(points);
}

// Teeth 10 wide every 20, 50 long, on both sides of a spine band 20 high;
// the lower teeth are offset by kCrossShift.
const double kCrossPitch = 20;
const double kCrossWidth = 10;
const double kCrossShift = 1;

OwnedGeometry crossCombPolygon(int teeth)
{
    Geometries::GeoVectorT<Geometries::Point> ring;
    const double last = (teeth - 1) * kCrossPitch;
    const double h = kCrossWidth / 2;
    ring.push_back(Geometries::Point(-2 * kCrossWidth, -10));
    for (int i = 0; i < teeth; ++i) {
        const double x = i * kCrossPitch + kCrossShift;
        ring.push_back(Geometries::Point(x - h, -10));
        ring.push_back(Geometries::Point(x - h, -60));
        ring.push_back(Geometries::Point(x + h, -60));
        ring.push_back(Geometries::Point(x + h, -10));
    }
    ring.push_back(Geometries::Point(last + 2 * kCrossWidth, -10));
    ring.push_back(Geometries::Point(last + 2 * kCrossWidth, 10));
    for (int i = teeth - 1; i >= 0; --i) {
        const double x = i * kCrossPitch;
        ring.push_back(Geometries::Point(x + h, 10));
        ring.push_back(Geometries::Point(x + h, 60));
        ring.push_back(Geometries::Point(x - h, 60));
        ring.push_back(Geometries::Point(x - h, 10));
    }
    ring.push_back(Geometries::Point(-2 * kCrossWidth, 10));
    ring.push_back(ring.front());
    return OwnedGeometry(
        Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(ring), {}, true));
}

// The comb's skeleton: the spine through (x, 0) and (x + 1, 0) of every
// tooth pair, a line up each upper tooth and down each lower one.
void layCrossComb(Algorithm::Topology& topology, int teeth)
{
    int id = 0;
    for (int i = 0; i < teeth; ++i) {
        const double x = i * kCrossPitch;
        topology.addLineString(junctionLine({{x, 0}, {x + kCrossShift, 0}}), true, id++, 0, 0, -1);
        const double next = i + 1 < teeth ? x + kCrossPitch : x + kCrossPitch / 2;
        topology.addLineString(junctionLine({{x + kCrossShift, 0}, {next, 0}}), true, id++, 0, 0, -1);
        if (i == 0)
            topology.addLineString(junctionLine({{x - kCrossPitch / 2, 0}, {x, 0}}), true, id++, 0, 0, -1);
        topology.addLineString(junctionLine({{x, 0}, {x, 55}}), true, id++, 0, 0, -1);
        topology.addLineString(junctionLine({{x + kCrossShift, 0}, {x + kCrossShift, -55}}), true, id++, 0, 0,
                               -1);
    }
}

void BM_CombCross(benchmark::State& state)
{
    const int teeth = static_cast<int>(state.range(0));
    OwnedGeometry comb = crossCombPolygon(teeth);
    JunctionGenerate generate = junctionTriangulate(comb.get());
    std::size_t arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RefineKernel::SkeletonLinesOptimize optimize;
        optimize.setCrossLength(12);
        optimize.setDelaunayTopology(generate->getDelaunayTopology());
        layCrossComb(*optimize.getTopology(), teeth);
        state.ResumeTiming();
        optimize.dealIntersection();
        arcs = optimize.getTopology()->getTopoArcsSize();
        benchmark::DoNotOptimize(arcs);
    }
    state.counters["teeth"] = teeth;
    state.counters["arcs"] = static_cast<double>(arcs);
}

const std::vector<OwnedGeometry>& junctionRoads()
{
    static std::vector<OwnedGeometry> polygons;
    if (!polygons.empty())
        return polygons;
    const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/roads";
    if (!std::filesystem::exists(path + ".shp"))
        return polygons;
    KernelTest::ShapeLayerReader reader(path);
    const auto lines = reader.lines();
    const double half = 150.0;
    for (std::size_t w = 0; w < lines.size(); w += 60) {
        const Geometries::Point centre = static_cast<const Geometries::LineString*>(lines[w].get())->getPoint(0);
        const Geometries::Envelope window(centre.getX() - half, centre.getY() - half, centre.getX() + half,
                                          centre.getY() + half);
        Geometries::Envelope reach = window;
        reach.expandBy(12.0);
        Geometries::GeoVectorT<Geometries::Geometry*> near;
        for (const auto& line : lines)
            if (line->getEnvelope().intersect(reach))
                near.push_back(line->clone());
        OwnedGeometry collection(Geometries::GeometryFactory::createGeometryCollection(near, true));
        OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(collection.get()));
        OwnedGeometry buffered(GeosBridge::GeometryAlgo::buffer(united.get(), 6.0));
        Geometries::GeoVectorT<Geometries::Point> corners;
        corners.push_back(Geometries::Point(window.getMinX(), window.getMinY()));
        corners.push_back(Geometries::Point(window.getMaxX(), window.getMinY()));
        corners.push_back(Geometries::Point(window.getMaxX(), window.getMaxY()));
        corners.push_back(Geometries::Point(window.getMinX(), window.getMaxY()));
        corners.push_back(corners.front());
        OwnedGeometry box(Geometries::GeometryFactory::createPolygon(
            Geometries::GeometryFactory::createLinearRing(corners), {}, true));
        OwnedGeometry cut(GeosBridge::GeometryAlgo::intersection(buffered.get(), box.get()));
        Geometries::GeoVectorT<const Geometries::Geometry*> parts;
        Algorithm::GeometryUtil::getPureGeometry(cut.get(), Geometries::GeometryType_Polygon, parts);
        for (const Geometries::Geometry* part : parts)
            polygons.emplace_back(part->clone());
    }
    return polygons;
}

void BM_ExtractRoads(benchmark::State& state)
{
    const auto& polygons = junctionRoads();
    if (polygons.empty()) {
        state.SkipWithError("the Liechtenstein data is absent");
        return;
    }
    std::size_t arcs = 0;
    for (auto _ : state) {
        arcs = 0;
        for (const OwnedGeometry& polygon : polygons) {
            JunctionGenerate generate = junctionTriangulate(polygon.get());
            RefineKernel::SkeletonLinesOptimize optimize;
            optimize.setIsOptimizeDelaunay(false);
            optimize.setDelaunayTopology(generate->getDelaunayTopology());
            optimize.extractSkeletonLines();
            optimize.buildSkeletonLinesTopology();
            arcs += optimize.getTopology()->getTopoArcsSize();
        }
        benchmark::DoNotOptimize(arcs);
    }
    state.counters["arcs"] = static_cast<double>(arcs);
}

void BM_JunctionRoads(benchmark::State& state)
{
    const auto& polygons = junctionRoads();
    if (polygons.empty()) {
        state.SkipWithError("the Liechtenstein data is absent");
        return;
    }
    std::size_t arcs = 0;
    for (auto _ : state) {
        arcs = 0;
        double seconds = 0;
        for (const OwnedGeometry& polygon : polygons) {
            JunctionGenerate generate = junctionTriangulate(polygon.get());
            RefineKernel::SkeletonLinesOptimize optimize;
            optimize.setIsOptimizeDelaunay(false);
            optimize.setCrossLength(12);
            optimize.setTShapeLength(12);
            optimize.setDelaunayTopology(generate->getDelaunayTopology());
            optimize.extractSkeletonLines();
            optimize.buildSkeletonLinesTopology();
            const auto start = std::chrono::steady_clock::now();
            optimize.dealIntersection();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            arcs += optimize.getTopology()->getTopoArcsSize();
        }
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(arcs);
    }
    state.counters["arcs"] = static_cast<double>(arcs);
}

} // namespace

BENCHMARK(BM_CombCross)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractRoads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JunctionRoads)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
