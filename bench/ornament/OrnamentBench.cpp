// Scarp symbolization in style 10 at map scale 1:10,000 (teeth every 20 m)
// of every road of Liechtenstein and of 100,000 generated lines, beside
// GEOSInterpolate computing the same tooth base points at the same distances
// along each line; and the location points of plain line symbols (interval
// 20 m, no offsets) on the same lines beside the same GEOS interpolation.
// Counters: per_1k_lines (time per 1,000 lines), and max_base_diff, the largest distance
// between a base of ours and GEOS's point at the same distance (checked once
// when the data are made).

#include "../common/GeosPolygon.h"

#include <OrnamentKernel/FeatureLineSymbol/LineLocationSymbol.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpGeneration.h>

#include <Geometries/LineString.h>

#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Geometries::LineString;
using Geometries::Point;
using OrnamentKernel::LineLocationSymbol;
using OrnamentKernel::ScarpGeneration;

constexpr int kGeneratedLines = 100000;
constexpr double kMapScale = 10000.0;
constexpr double kInterval = 20.0;  // style 10: 2 mm at 1:10,000

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

GEOSGeometry* toGeos(const LineString* line) { return BenchGeos::line(geos(), line); }

// The distances along the line of the teeth of a one-line scarp with the
// interval and no offsets, as the scarp symbol spaces them.
std::vector<double> toothDistances(double length, double interval)
{
    const double q = length / interval;
    const double n = std::trunc(q);
    const double rem = (q - n) * interval;
    const double step = n == 0 ? 0 : (length - rem) / n;
    std::vector<double> out;
    for (int i = 0; i <= static_cast<int>(n); ++i)
        out.push_back(i * step);
    return out;
}

struct LineSet {
    std::vector<KernelTest::OwnedGeometry> lines;
    std::vector<GEOSGeometry*> geosLines;
    double maxBaseDiff = 0;
};

// Random walks of 10 to 30 vertices, 5 to 60 m a step, turning gently.
void generate(LineSet& set)
{
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> counts(10, 30);
    std::uniform_real_distribution<double> steps(5, 60), turns(-0.5, 0.5), start(0, 100000), heading(0, 6.283);
    for (int i = 0; i < kGeneratedLines; ++i) {
        Geometries::GeoVectorT<Point> points;
        double x = start(random), y = start(random), a = heading(random);
        points.push_back(Point(x, y));
        for (int k = counts(random); k > 1; --k) {
            a += turns(random);
            const double d = steps(random);
            x += d * std::cos(a);
            y += d * std::sin(a);
            points.push_back(Point(x, y));
        }
        set.lines.emplace_back(Geometries::GeometryFactory::createLineString(points));
    }
}

const LineSet& lineSet(const std::string& name)
{
    static std::map<std::string, LineSet> sets;
    auto found = sets.find(name);
    if (found != sets.end())
        return found->second;
    LineSet& made = sets[name];
    if (name == "generated") {
        generate(made);
    } else {
        KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), name);
        if (reader.isOpen())
            made.lines = reader.lines();
    }
    for (const auto& line : made.lines)
        made.geosLines.push_back(toGeos(static_cast<const LineString*>(line.get())));
    // Our tooth bases against GEOS's points at the same distances.
    for (std::size_t i = 0; i < made.lines.size(); ++i) {
        auto* line = static_cast<LineString*>(made.lines[i].get());
        ScarpGeneration scarp(10);
        scarp.setUpLineString(line);
        scarp.setIsMapScale(true);
        scarp.setMapScale(kMapScale);
        scarp.symbolizeScarpLines();
        const std::vector<double> at = toothDistances(line->getLength(), kInterval);
        for (std::size_t k = 0; k < at.size() && k < scarp.getScarpSymbolize().size(); ++k) {
            const Point& base = static_cast<LineString*>(scarp.getScarpSymbolize()[k])->getStart();
            GEOSGeometry* p = GEOSInterpolate_r(geos(), made.geosLines[i], at[k]);
            double x = 0, y = 0;
            GEOSGeomGetX_r(geos(), p, &x);
            GEOSGeomGetY_r(geos(), p, &y);
            made.maxBaseDiff = std::max(made.maxBaseDiff, std::hypot(x - base.getX(), y - base.getY()));
            GEOSGeom_destroy_r(geos(), p);
        }
    }
    return made;
}

void report(benchmark::State& state, const LineSet& set)
{
    state.counters["lines"] = static_cast<double>(set.lines.size());
    state.counters["max_base_diff"] = set.maxBaseDiff;
    // Seconds per 1,000 lines, printed with its prefix (5.8ms).
    state.counters["per_1k_lines"] =
        benchmark::Counter(static_cast<double>(set.lines.size()) * 1e-3 * state.iterations(),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ScarpStyle10(benchmark::State& state, const char* name)
{
    const LineSet& set = lineSet(name);
    for (auto _ : state) {
        std::size_t made = 0;
        for (const auto& line : set.lines) {
            ScarpGeneration scarp(10);
            scarp.setUpLineString(static_cast<LineString*>(line.get()));
            scarp.setIsMapScale(true);
            scarp.setMapScale(kMapScale);
            scarp.symbolizeScarpLines();
            made += scarp.getScarpSymbolize().size();
        }
        benchmark::DoNotOptimize(made);
    }
    report(state, set);
}

// GEOS computing the same bases: one GEOSInterpolate per tooth.
void BM_GeosScarpBases(benchmark::State& state, const char* name)
{
    const LineSet& set = lineSet(name);
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < set.lines.size(); ++i) {
            const double length = static_cast<const LineString*>(set.lines[i].get())->getLength();
            for (double at : toothDistances(length, kInterval)) {
                GEOSGeometry* p = GEOSInterpolate_r(geos(), set.geosLines[i], at);
                double x = 0;
                GEOSGeomGetX_r(geos(), p, &x);
                sum += x;
                GEOSGeom_destroy_r(geos(), p);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    report(state, set);
}

void BM_LocationPoints(benchmark::State& state, const char* name)
{
    const LineSet& set = lineSet(name);
    for (auto _ : state) {
        std::size_t made = 0;
        for (const auto& line : set.lines) {
            LineLocationSymbol symbol;
            symbol.setCentreLine(static_cast<const LineString*>(line.get()));
            symbol.setSymbolInterval(kInterval);
            symbol.cacLocationPoint();
            made += symbol.getLocationPoints().size();
        }
        benchmark::DoNotOptimize(made);
    }
    report(state, set);
}

// GEOS at the location distances: 0, d, 2d, ... up to the length.
void BM_GeosLocationPoints(benchmark::State& state, const char* name)
{
    const LineSet& set = lineSet(name);
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < set.lines.size(); ++i) {
            const double length = static_cast<const LineString*>(set.lines[i].get())->getLength();
            const int n = static_cast<int>(length / kInterval) + 1;
            for (int k = 0; k < n; ++k) {
                GEOSGeometry* p = GEOSInterpolate_r(geos(), set.geosLines[i], k * kInterval);
                double x = 0;
                GEOSGeomGetX_r(geos(), p, &x);
                sum += x;
                GEOSGeom_destroy_r(geos(), p);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    report(state, set);
}

} // namespace

BENCHMARK_CAPTURE(BM_ScarpStyle10, roads, "roads")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosScarpBases, roads, "roads")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocationPoints, roads, "roads")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosLocationPoints, roads, "roads")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScarpStyle10, generated, "generated")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosScarpBases, generated, "generated")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocationPoints, generated, "generated")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosLocationPoints, generated, "generated")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
