// Building and measuring polygons whose exterior ring has one million vertices.

#include <benchmark/benchmark.h>

#include <cmath>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

using namespace Vel::Geometries;

namespace {

const std::uint64_t kVertices = 1000000;

// A closed, star-shaped ring running counter-clockwise.
GeoVectorT<Point> starVertices(std::uint64_t n)
{
    // The count n includes the closing vertex and must be at least 2, because the closing copy
    // reads points[0]. With n = 1000 there are 999 distinct vertices, each 1/999 of a turn apart.
    GeoVectorT<Point> points;
    points.reserve(n);
    const double step = 2.0 * std::acos(-1.0) / static_cast<double>(n - 1);
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        const double a = static_cast<double>(i) * step;
        // Even vertices lie at radius 1000 and odd ones at 1050, which gives the ring its teeth.
        const double r = 1000.0 + ((i % 2) ? 50.0 : 0.0);
        points.push_back(Point(r * std::cos(a), r * std::sin(a)));
    }
    // Copying the first vertex closes the ring exactly, without a rounding difference.
    points.push_back(points[0]);
    return points;
}

// The callers destroy only the polygon and never the two rings. The item counts cover the exterior
// ring alone, not the 1,000 vertices added here.
Polygon* starPolygon()
{
    Polygon* p = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(starVertices(kVertices)), true);
    p->addInteriorRing(GeometryFactory::createLinearRing(starVertices(1000)), true);
    return p;
}

void BM_PolygonBuild(benchmark::State& state)
{
    for (auto _ : state) {
        Polygon* p = starPolygon();
        benchmark::DoNotOptimize(p);
        GeometryFactory::destoryGeometry(p);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PolygonBuild)->Unit(benchmark::kMillisecond);

// As in the benchmarks below, the polygon is built before the loop and destroyed after it, so only
// the query is timed.
void BM_PolygonArea(benchmark::State& state)
{
    Polygon* p = starPolygon();
    for (auto _ : state)
        benchmark::DoNotOptimize(p->getAera());
    state.SetItemsProcessed(state.iterations() * kVertices);
    GeometryFactory::destoryGeometry(p);
}
BENCHMARK(BM_PolygonArea)->Unit(benchmark::kMillisecond);

void BM_PolygonOrientation(benchmark::State& state)
{
    Polygon* p = starPolygon();
    for (auto _ : state)
        benchmark::DoNotOptimize(p->isCounterclockwise());
    state.SetItemsProcessed(state.iterations() * kVertices);
    GeometryFactory::destoryGeometry(p);
}
BENCHMARK(BM_PolygonOrientation)->Unit(benchmark::kMillisecond);

void BM_PolygonContainPoint(benchmark::State& state)
{
    Polygon* p = starPolygon();
    // About 583 from the centre, well below the smallest radius of 1000, so a bounding box alone
    // cannot rule the point out.
    const Point inside(500.0, 300.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(p->containPoint(inside));
    state.SetItemsProcessed(state.iterations() * kVertices);
    GeometryFactory::destoryGeometry(p);
}
BENCHMARK(BM_PolygonContainPoint)->Unit(benchmark::kMillisecond);

// The alternating radius makes the ring non-convex. The rate credits all vertices, however many
// the test needs to look at.
void BM_PolygonIsConvex(benchmark::State& state)
{
    Polygon* p = starPolygon();
    for (auto _ : state)
        benchmark::DoNotOptimize(p->isConvex());
    state.SetItemsProcessed(state.iterations() * kVertices);
    GeometryFactory::destoryGeometry(p);
}
BENCHMARK(BM_PolygonIsConvex)->Unit(benchmark::kMillisecond);

void BM_PolygonPreparedEnvelope(benchmark::State& state)
{
    Polygon* p = starPolygon();
    for (auto _ : state) {
        // Without the reset, later iterations could be answered from bounds kept by the first.
        p->getPreparedEnvelope()->reset();
        benchmark::DoNotOptimize(p->getPreparedEnvelope()->getMaxX());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    GeometryFactory::destoryGeometry(p);
}
BENCHMARK(BM_PolygonPreparedEnvelope)->Unit(benchmark::kMillisecond);

} // namespace
