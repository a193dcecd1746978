// Douglas-Peucker simplifyLines and removeRedundancyVertex on a 1M-vertex
// line, beside GEOS's Douglas-Peucker simplify (C API) of the same line.

#include <memory>
#include <random>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include "ToolboxGeos.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

using namespace Vel::Geometries;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::GeometryAlgorithm;

namespace {

const std::size_t kVertices = 1000000;
// Shared by both simplifyLines cases and the GEOS case, so their "kept" counters can be set side
// by side.
const double kTolerance = 2.0;
const double kRedundancy = 0.1;

// Lets unique_ptr return a geometry through the factory that made it instead of calling delete.
struct Release {
    void operator()(const Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
using LinePtr = std::unique_ptr<LineString, Release>;

// A random walk: x advances by 0.05 to 1, y wanders by up to 1 a step
// (0.02 after the shortest steps), so simplification keeps a few percent of
// the vertices and about one step in twenty is shorter than the redundancy
// tolerance.
const LineString& walk()
{
    // Built once from a fixed seed, so the cases in this program all work on the same line.
    static LinePtr line = [] {
        std::mt19937 engine(20240611u);
        std::uniform_real_distribution<double> dx(0.05, 1.0);
        std::uniform_real_distribution<double> dy(-1.0, 1.0);
        GeoVectorT<Point> points;
        points.reserve(kVertices);
        double x = 0.0;
        double y = 0.0;
        for (std::size_t i = 0; i < kVertices; ++i) {
            points.push_back(Point(x, y));
            const double step = dx(engine);
            x += step;
            // Damping y keeps short steps short. A step of 0.08 with a draw of 0.5 moves y by
            // 0.01, a length of about 0.081 and so below kRedundancy; undamped it would be about
            // 0.51.
            y += dy(engine) * (step < 0.1 ? 0.02 : 1.0);
        }
        return LinePtr(GeometryFactory::createLineString(std::move(points)));
    }();
    return *line;
}

void BM_SimplifyLines(benchmark::State& state)
{
    const LineString& line = walk();
    AlgorithmVectorT<std::size_t> kept;
    for (auto _ : state) {
        // This form takes the line as const and reports through kept, so the same line serves
        // every iteration without a copy.
        GeometryAlgorithm::simplifyLines(kTolerance, &line, kept, GeometryAlgorithm::GeoALG_ZERO, true);
        benchmark::DoNotOptimize(kept.data());
    }
    state.counters["kept"] = static_cast<double>(kept.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVertices));
}
BENCHMARK(BM_SimplifyLines)->Unit(benchmark::kMillisecond);

void BM_SimplifyLinesInPlace(benchmark::State& state)
{
    const LineString& line = walk();
    std::size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The in-place form changes its argument, so each iteration needs a full copy; otherwise
        // the second would start from an already simplified line. Cloning and freeing are kept
        // outside the timing.
        LinePtr copy(line.clone());
        state.ResumeTiming();
        GeometryAlgorithm::simplifyLines(kTolerance, static_cast<Geometry*>(copy.get()), false,
            GeometryAlgorithm::GeoALG_ZERO);
        left = copy->getPointsCount();
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.counters["kept"] = static_cast<double>(left);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVertices));
}
BENCHMARK(BM_SimplifyLinesInPlace)->Unit(benchmark::kMillisecond);

void BM_RemoveRedundancyVertex(benchmark::State& state)
{
    const LineString& line = walk();
    std::size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LineString* copy = line.clone();
        state.ResumeTiming();
        GeometryAlgorithm::removeRedundancyVertex(copy, kRedundancy, true, true, false);
        // The pointer is tested again after the call, and a null one is counted as zero vertices.
        left = copy ? copy->getPointsCount() : 0;
        state.PauseTiming();
        GeometryFactory::destoryGeometry(copy);
        state.ResumeTiming();
    }
    state.counters["kept"] = static_cast<double>(left);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVertices));
}
BENCHMARK(BM_RemoveRedundancyVertex)->Unit(benchmark::kMillisecond);

void BM_GeosSimplify(benchmark::State& state)
{
    const LineString& line = walk();
    GEOSContextHandle_t context = toolbox_bench::geosContext();
    // Converting a million vertices is done once, ahead of the loop, so only the simplification
    // and the release of its result are timed.
    GEOSGeometry* geosLine = toolbox_bench::geosLineString(context, line);

    int kept = 0;
    for (auto _ : state) {
        GEOSGeometry* simplified = GEOSSimplify_r(context, geosLine, kTolerance);
        kept = GEOSGeomGetNumPoints_r(context, simplified);
        GEOSGeom_destroy_r(context, simplified);
    }
    state.counters["kept"] = kept;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVertices));

    // The line was made with this context, so it has to be destroyed before the context is
    // finished.
    GEOSGeom_destroy_r(context, geosLine);
    GEOS_finish_r(context);
}
BENCHMARK(BM_GeosSimplify)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
