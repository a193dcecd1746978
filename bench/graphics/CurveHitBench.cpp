// hitOutline of Bezier chains of 100 and 1,000 segments (a wave across a
// 4096-pixel strip, no view) at 1,000 positions each within a pixel of the
// curve, beside cairo_in_stroke on the same chain built as a cairo path of
// curve_to segments with a stroke as wide as the hit tolerance, the path
// rebuilt inside the timed loop as the object rebuilds its own view copy.
// Target: hitOutline within 1x cairo_in_stroke.

#include <GraphicsKit/Objects/DrawBezier.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::GraphicsKit;

constexpr int kCurveBenchHits = 1000;
constexpr double kCurveBenchTolerance = 2.0;

struct CurveBenchChain : DrawBezier {};

struct CurveBenchScene {
    CurveBenchChain chain;
    std::vector<Location> probes;
};

// Anchor k at (4096 k / m, 200 + 150 sin k); controls a third of the way
// along, lifted and lowered, so every segment bulges.
Geometries::LineString* curveBenchLine(int segments)
{
    Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
    const double dx = 4096.0 / segments;
    for (int k = 0; k <= segments; ++k) {
        const double x = k * dx, y = 200.0 + 150.0 * std::sin(k * 0.7);
        line->appendPoint(x, y);
        if (k < segments) {
            line->appendPoint(x + dx / 3.0, y + 60.0);
            line->appendPoint(x + 2.0 * dx / 3.0, 200.0 + 150.0 * std::sin((k + 1) * 0.7) - 60.0);
        }
    }
    return line;
}

Location curveBenchAt(const Geometries::LineString& line, int segment, double t)
{
    const Geometries::Point* p = &line.getPoint(static_cast<std::uint64_t>(segment) * 3);
    const double s = 1.0 - t;
    const double a = s * s * s, b = 3.0 * t * s * s, c = 3.0 * t * t * s, d = t * t * t;
    return Location(a * p[0].getX() + b * p[1].getX() + c * p[2].getX() + d * p[3].getX(),
                    a * p[0].getY() + b * p[1].getY() + c * p[2].getY() + d * p[3].getY());
}

CurveBenchScene& curveBenchScene(int segments)
{
    static CurveBenchScene* scenes[2] = {nullptr, nullptr};
    CurveBenchScene*& scene = scenes[segments > 100 ? 1 : 0];
    if (scene)
        return *scene;
    scene = new CurveBenchScene();
    Geometries::LineString* line = curveBenchLine(segments);
    scene->chain.setGeometry(line, true);
    for (int k = 0; k < kCurveBenchHits; ++k) {
        const Location on = curveBenchAt(*line, (k * 7919) % segments, 0.05 + 0.9 * ((k * 37) % 100) / 100.0);
        scene->probes.push_back(Location(on.x + 0.5, on.y - 0.5));
    }
    return *scene;
}

void BM_CurveHitOutline(benchmark::State& state)
{
    CurveBenchScene& scene = curveBenchScene(static_cast<int>(state.range(0)));
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Location& at : scene.probes) {
            DrawObject* object = nullptr;
            Location where;
            int point = 0, ring = 0, part = 0;
            hits += scene.chain.hitOutline(object, at, where, point, ring, part, kCurveBenchTolerance, false, false)
                            == 0
                        ? 1
                        : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}

void BM_CurveCairoInStroke(benchmark::State& state)
{
    CurveBenchScene& scene = curveBenchScene(static_cast<int>(state.range(0)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(surface);
    const auto* line = static_cast<const Geometries::LineString*>(scene.chain.getGeometry());
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Location& at : scene.probes) {
            cairo_new_path(cr);
            cairo_move_to(cr, line->getPoint(0).getX(), line->getPoint(0).getY());
            for (std::uint64_t v = 0; v + 3 < line->getPointsCount(); v += 3)
                cairo_curve_to(cr, line->getPoint(v + 1).getX(), line->getPoint(v + 1).getY(),
                               line->getPoint(v + 2).getX(), line->getPoint(v + 2).getY(),
                               line->getPoint(v + 3).getX(), line->getPoint(v + 3).getY());
            cairo_set_line_width(cr, 2.0 * kCurveBenchTolerance);
            hits += cairo_in_stroke(cr, at.x, at.y) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(BM_CurveHitOutline)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveCairoInStroke)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
