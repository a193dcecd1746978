// 100k hitOutline queries against one 10k-vertex line, beside GEOS's
// prepared distance (C API) of the same points to the same line. A third
// case alternates two lines so that every call indexes its line afresh.

#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include "ToolboxGeos.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

using namespace Vel::Geometries;
using Vel::Algorithm::GeometryAlgorithm;

namespace {

const std::size_t kVertices = 10000;
const std::size_t kQueries = 100000;
const double kTolerance = 0.5;

struct Release {
    void operator()(const Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
using LinePtr = std::unique_ptr<LineString, Release>;

// A random walk: x advances by 0.5 to 1.5, y wanders by up to 1 a step.
LinePtr makeWalk(unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> dx(0.5, 1.5);
    std::uniform_real_distribution<double> dy(-1.0, 1.0);
    GeoVectorT<Point> points;
    double x = 0.0;
    double y = 0.0;
    for (std::size_t i = 0; i < kVertices; ++i) {
        points.push_back(Point(x, y));
        x += dx(engine);
        y += dy(engine);
    }
    return LinePtr(GeometryFactory::createLineString(std::move(points)));
}

const LineString& walk()
{
    static LinePtr line = makeWalk(20261217u);
    return *line;
}

// Points scattered around the line's vertices, about half within the tolerance.
const std::vector<Point>& queries()
{
    static std::vector<Point> points = [] {
        std::mt19937 engine(7u);
        std::uniform_int_distribution<std::size_t> vertex(0, kVertices - 1);
        std::uniform_real_distribution<double> offset(-1.0, 1.0);
        std::vector<Point> out;
        for (std::size_t i = 0; i < kQueries; ++i) {
            const Point& v = walk().getPoint(vertex(engine));
            out.push_back(Point(v.getX() + offset(engine), v.getY() + offset(engine)));
        }
        return out;
    }();
    return points;
}

void BM_HitOutline(benchmark::State& state)
{
    const LineString& line = walk();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        Point hitPoint(0.0, 0.0);
        int segment = 0;
        double distance = 0.0;
        for (const Point& p : queries())
            hits += GeometryAlgorithm::hitOutline(&line, p, kTolerance, &hitPoint, &segment, &distance, false,
                false, true, GeometryAlgorithm::GeoALG_ZERO);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kQueries));
}
BENCHMARK(BM_HitOutline)->Unit(benchmark::kMillisecond);

// Two lines in turn: the index cannot be reused, as for a caller that tests
// each point against a different long line. 1k queries.
void BM_HitOutlineFreshIndex(benchmark::State& state)
{
    static LinePtr other = makeWalk(99u);
    const LineString* lines[2] = {&walk(), other.get()};
    const std::size_t count = 1000;
    for (auto _ : state) {
        Point hitPoint(0.0, 0.0);
        for (std::size_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(GeometryAlgorithm::hitOutline(lines[i % 2], queries()[i], kTolerance,
                &hitPoint, nullptr, nullptr, false, false, true, GeometryAlgorithm::GeoALG_ZERO));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_HitOutlineFreshIndex)->Unit(benchmark::kMillisecond);

void BM_GeosPreparedDistance(benchmark::State& state)
{
    const LineString& line = walk();
    GEOSContextHandle_t context = toolbox_bench::geosContext();
    GEOSGeometry* geosLine = toolbox_bench::geosLineString(context, line);
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(context, geosLine);
    std::vector<GEOSGeometry*> points;
    for (const Point& p : queries())
        points.push_back(GEOSGeom_createPointFromXY_r(context, p.getX(), p.getY()));

    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (GEOSGeometry* p : points) {
            double distance = 0.0;
            GEOSPreparedDistance_r(context, prepared, p, &distance);
            hits += distance <= kTolerance;
        }
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kQueries));

    for (GEOSGeometry* p : points)
        GEOSGeom_destroy_r(context, p);
    GEOSPreparedGeom_destroy_r(context, prepared);
    GEOSGeom_destroy_r(context, geosLine);
    GEOS_finish_r(context);
}
BENCHMARK(BM_GeosPreparedDistance)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
