// The main skeleton line of a meandering corridor polygon (a river-like
// band of 10k vertices on each bank, 20k in all) beside the constrained
// triangulation of the same polygon, which every skeleton road starts with:
//  - Triangulation: Delaunay::addGeometry and the "pnzQ" run, the first
//    step of the main skeleton;
//  - MainSkeleton: PolygonSkeletonExtractor::extractMainSkeletonLine
//    (polygon, holes true), the common call: the run above, the search tree
//    over its neighbour lists, the area pruning and the line;
//  - MainSkeletonTopology: the main skeleton of the same polygon through a
//    triangle topology (extractMainSkeletonLine of the geometry): topology
//    build, flags, binary tree, trimming and the merge;
//  - FlagInGeometry / FlagInGeometryPlain: DelaunayTopology::
//    setTriangleFlagInGeometry on the triangle topology of the corridor
//    (whose convex hull is meshed too) beside the plain loop that tests
//    every candidate triangle centre with Polygon::containPoint; both count
//    the flagged triangles, which must agree;
//  - Pair: the triangulation and the main skeleton one after the other in
//    every iteration, so that both see the same machine load; the counters
//    give their mean times and the ratio.
// The counters give the triangle count and the points of the main line; the
// skeleton must stay within a small multiple of the triangulation. Each
// starts with one untimed run, so that none pays alone for the first touch
// of fresh heap pages.

#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

using Vel::Algorithm::Delaunay;
using Vel::Algorithm::DelaunayTopology;
using Vel::Algorithm::TriTopoPolygon;
using Vel::Algorithm::PolygonSkeletonExtractor;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;

struct Release {
    void operator()(const Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};

constexpr int kBankVertices = 10000;

// A band of width 10 around the centre line y = 200 sin(2 pi x / 2000),
// one vertex a unit of x on each bank, banks offset along the normal.
const Polygon& corridor()
{
    static const std::unique_ptr<Polygon, Release> polygon([] {
        const double amplitude = 200.0;
        const double wave = 2.0 * M_PI / 2000.0;
        const double halfWidth = 5.0;
        GeoVectorT<Point> left;
        GeoVectorT<Point> right;
        for (int i = 0; i < kBankVertices; ++i) {
            const double x = i;
            const double y = amplitude * std::sin(wave * x);
            const double slope = amplitude * wave * std::cos(wave * x);
            const double norm = std::sqrt(1.0 + slope * slope);
            const double nx = -slope / norm;
            const double ny = 1.0 / norm;
            right.push_back(Point(x - halfWidth * nx, y - halfWidth * ny));
            left.push_back(Point(x + halfWidth * nx, y + halfWidth * ny));
        }
        GeoVectorT<Point> ring;
        for (std::size_t i = 0; i < right.size(); ++i)
            ring.push_back(right[i]);
        for (std::size_t i = left.size(); i-- > 0;)
            ring.push_back(left[i]);
        ring.push_back(ring[0]);
        return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true);
    }());
    return *polygon;
}

long long triangulate(const Polygon& polygon)
{
    Delaunay delaunay;
    delaunay.addGeometry(&polygon, -1.0, true, true);
    delaunay.buildDelaunayTriangulation(Delaunay::DelaunayType_Constrained);
    return delaunay.getDelaunayTriangulation()->triangleCount;
}

double mainLinePoints(const Polygon& polygon)
{
    std::unique_ptr<LineString, Release> line(PolygonSkeletonExtractor::extractMainSkeletonLine(&polygon, true));
    return line ? static_cast<double>(line->getPointsCount()) : 0.0;
}

double topologyMainLinePoints(const Polygon& polygon)
{
    std::unique_ptr<Geometry, Release> line(
        PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<const Geometry*>(&polygon)));
    return line && line->getGeometryType() == Vel::Geometries::GeometryType_LineString
               ? static_cast<double>(static_cast<const LineString*>(line.get())->getPointsCount())
               : 0.0;
}

void BM_Triangulation(benchmark::State& state)
{
    const Polygon& polygon = corridor();
    long long triangles = triangulate(polygon);
    for (auto _ : state) {
        triangles = triangulate(polygon);
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_MainSkeleton(benchmark::State& state)
{
    const Polygon& polygon = corridor();
    double points = mainLinePoints(polygon);
    for (auto _ : state) {
        points = mainLinePoints(polygon);
        benchmark::DoNotOptimize(points);
    }
    state.counters["linePoints"] = points;
}

void BM_MainSkeletonTopology(benchmark::State& state)
{
    const Polygon& polygon = corridor();
    double points = topologyMainLinePoints(polygon);
    for (auto _ : state) {
        points = topologyMainLinePoints(polygon);
        benchmark::DoNotOptimize(points);
    }
    state.counters["linePoints"] = points;
}

// The triangle topology of the corridor and its convex hull, built once.
DelaunayTopology& corridorTopology()
{
    static DelaunayTopology* topology = [] {
        DelaunayTopology* built = DelaunayTopology::create();
        built->addGeometry(&corridor(), -1.0, true, true);
        built->buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, false);
        return built;
    }();
    return *topology;
}

double flaggedCount(const DelaunayTopology& topology)
{
    double count = 0.0;
    for (const TriTopoPolygon* triangle : topology.getTriTopoPolygons())
        count += triangle->getFlag() ? 1.0 : 0.0;
    return count;
}

void resetFlags(DelaunayTopology& topology)
{
    for (TriTopoPolygon* triangle : topology.getTriTopoPolygons())
        triangle->setFlag(false);
}

void BM_FlagInGeometry(benchmark::State& state)
{
    const Polygon& polygon = corridor();
    DelaunayTopology& topology = corridorTopology();
    for (auto _ : state) {
        state.PauseTiming();
        resetFlags(topology);
        state.ResumeTiming();
        topology.setTriangleFlagInGeometry(&polygon, true, false);
    }
    state.counters["triangles"] = static_cast<double>(topology.getTriTopoPolygonSize());
    state.counters["flagged"] = flaggedCount(topology);
}

void BM_FlagInGeometryPlain(benchmark::State& state)
{
    const Polygon& polygon = corridor();
    DelaunayTopology& topology = corridorTopology();
    for (auto _ : state) {
        state.PauseTiming();
        resetFlags(topology);
        state.ResumeTiming();
        for (TriTopoPolygon* triangle : topology.getTriTopoPolygons(polygon.getEnvelope())) {
            if (polygon.containPoint(triangle->getCenter()))
                triangle->setFlag(true);
        }
    }
    state.counters["triangles"] = static_cast<double>(topology.getTriTopoPolygonSize());
    state.counters["flagged"] = flaggedCount(topology);
}

void BM_Pair(benchmark::State& state)
{
    typedef std::chrono::steady_clock Clock;
    const Polygon& polygon = corridor();
    mainLinePoints(polygon);
    double triangulation = 0.0;
    double skeleton = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(triangulate(polygon));
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(mainLinePoints(polygon));
        const Clock::time_point end = Clock::now();
        triangulation += std::chrono::duration<double, std::milli>(middle - start).count();
        skeleton += std::chrono::duration<double, std::milli>(end - middle).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["triangulation_ms"] = triangulation / n;
    state.counters["skeleton_ms"] = skeleton / n;
    state.counters["ratio"] = triangulation > 0.0 ? skeleton / triangulation : 0.0;
}

BENCHMARK(BM_Triangulation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainSkeleton)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainSkeletonTopology)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlagInGeometry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlagInGeometryPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pair)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
