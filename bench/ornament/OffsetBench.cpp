// Offset lines beside GEOSOffsetCurve (mitre joins) at the same distance in
// the same run: generated wiggly lines of 20,000 and 100,000 vertices (d =
// 5 m) and every waterway of Liechtenstein (d = 5 m). Counters: max_diff_of_d,
// the larger Hausdorff distance between our line and GEOS's as a share of d;
// not_simple, how many of our lines GEOS finds not simple (both checked once
// when the data are made). Also the centre line of every road and its
// parallel at 10 m, with per_1k_lines.

#include "../common/GeosPolygon.h"

#include <OrnamentKernel/geom/CentreLine.h>
#include <OrnamentKernel/geom/LineAlgorithm.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Vel;
using Geometries::LineString;
using OrnamentKernel::LineAlgorithm;
using OwnedLine = Algorithm::OwnedGeometry<LineString>;

// The checks and both timed loops use this one distance, so the difference counters describe the
// same offset that is timed.
constexpr double kDistance = 5.0;
constexpr double kRoadParallel = 10.0;
constexpr double kCentreInterval = 3.0;

GEOSContextHandle_t geos()
{
    // Made on the first call and kept until the process ends, because the static line sets hold
    // geometries created with it.
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

GEOSGeometry* toGeos(const LineString* line) { return BenchGeos::line(geos(), line); }

GEOSGeometry* geosOffset(GEOSGeometry* line, double d)
{
    // A mitre may reach 1000 times the distance (5,000 m at d = 5), so sharp corners stay pointed
    // instead of being cut off.
    return GEOSOffsetCurve_r(geos(), line, d, 8, GEOSBUF_JOIN_MITRE, 1000.0);
}

// lines and geosLines match by index and must grow together. The raw GEOS geometries are not freed
// here, since the sets live in static maps. The two figures stay 0 unless check has run.
struct LineSet {
    std::vector<OwnedLine> lines;
    std::vector<GEOSGeometry*> geosLines;
    double maxDiffOfD = 0;
    int notSimple = 0;
};

void check(LineSet& set, double d)
{
    for (std::size_t i = 0; i < set.lines.size(); ++i) {
        OwnedLine ours(LineAlgorithm::cacParallelPolyline(set.lines[i].get(), d));
        // A line without an offset of ours counts in neither figure.
        if (ours == nullptr)
            continue;
        GEOSGeometry* g = toGeos(ours.get());
        // GEOS returns 1 for simple, 0 for not simple and 2 on an exception, so a failed test is
        // counted too.
        if (GEOSisSimple_r(geos(), g) != 1)
            ++set.notSimple;
        GEOSGeometry* theirs = geosOffset(set.geosLines[i], d);
        double h = 0;
        // Lines GEOS cannot offset or measure are left out. A distance of 0.05 m at d = 5 gives
        // 0.01.
        if (theirs != nullptr && GEOSHausdorffDistance_r(geos(), g, theirs, &h) == 1)
            set.maxDiffOfD = std::max(set.maxDiffOfD, h / d);
        if (theirs != nullptr)
            GEOSGeom_destroy_r(geos(), theirs);
        GEOSGeom_destroy_r(geos(), g);
    }
}

// A line running toward +x (so that it keeps its direction and a positive
// distance is its left side, as for GEOS) that wiggles: 10 m steps whose
// heading swings +-0.6 rad with a little noise.
const LineSet& generated(int vertices)
{
    // Benchmarks may be entered several times while the iteration count is settled, so each size
    // is built and checked once. References into a std::map survive later insertions.
    static std::map<int, LineSet> sets;
    auto found = sets.find(vertices);
    if (found != sets.end())
        return found->second;
    LineSet& set = sets[vertices];
    std::mt19937 random(20261217u + static_cast<unsigned>(vertices));
    std::uniform_real_distribution<double> noise(-0.15, 0.15);
    LineString* line = Geometries::GeometryFactory::createLineString();
    double x = 0, y = 0;
    for (int i = 0; i < vertices; ++i) {
        line->appendPoint(x, y);
        // The heading stays within 0.75 rad, so each step gains at least 10 * cos(0.75), about 7.3
        // m, in x and the line cannot cross itself.
        const double heading = 0.6 * std::sin(i * 0.05) + noise(random);
        x += 10 * std::cos(heading);
        y += 10 * std::sin(heading);
    }
    set.lines.emplace_back(line);
    set.geosLines.push_back(toGeos(line));
    check(set, kDistance);
    return set;
}

const LineSet& layer(const char* name, bool withChecks)
{
    // The key is the name alone, so the first call for a layer decides whether its checks are run.
    static std::map<std::string, LineSet> sets;
    auto found = sets.find(name);
    if (found != sets.end())
        return found->second;
    LineSet& set = sets[name];
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), name);
    for (auto& g : reader.lines()) {
        set.lines.emplace_back(static_cast<LineString*>(g.release()));
        // The pointer is read back from the set because release() has already emptied g.
        set.geosLines.push_back(toGeos(set.lines.back().get()));
    }
    if (withChecks)
        check(set, kDistance);
    return set;
}

void report(benchmark::State& state, const LineSet& set)
{
    state.counters["max_diff_of_d"] = set.maxDiffOfD;
    state.counters["not_simple"] = set.notSimple;
    state.counters["lines"] = static_cast<double>(set.lines.size());
}

void runOurs(benchmark::State& state, const LineSet& set)
{
    for (auto _ : state)
        for (const auto& line : set.lines) {
            // The result is freed inside the timed loop, as in runGeos, so both timings include
            // the cost of destruction.
            OwnedLine out(LineAlgorithm::cacParallelPolyline(line.get(), kDistance));
            benchmark::DoNotOptimize(out.get());
        }
    report(state, set);
}

void runGeos(benchmark::State& state, const LineSet& set)
{
    for (auto _ : state)
        for (GEOSGeometry* line : set.geosLines) {
            GEOSGeometry* out = geosOffset(line, kDistance);
            benchmark::DoNotOptimize(out);
            if (out != nullptr)
                GEOSGeom_destroy_r(geos(), out);
        }
    report(state, set);
}

void BM_ParallelGenerated(benchmark::State& state)
{
    // The set is built and checked while the argument is evaluated, before the timed loop starts.
    runOurs(state, generated(static_cast<int>(state.range(0))));
}

void BM_GeosOffsetGenerated(benchmark::State& state)
{
    runGeos(state, generated(static_cast<int>(state.range(0))));
}

void BM_ParallelWaterways(benchmark::State& state)
{
    runOurs(state, layer("waterways", true));
}

void BM_GeosOffsetWaterways(benchmark::State& state)
{
    runGeos(state, layer("waterways", true));
}

void BM_CentreLineRoads(benchmark::State& state)
{
    const LineSet& roads = layer("roads", false);
    // Parallels are prepared untimed. A road without one is dropped from both vectors, which keeps
    // the pairs aligned by index.
    std::vector<OwnedLine> parallels;
    std::vector<const LineString*> ups;
    for (const auto& road : roads.lines) {
        OwnedLine parallel(LineAlgorithm::cacParallelPolyline(road.get(), kRoadParallel));
        if (parallel == nullptr)
            continue;
        ups.push_back(road.get());
        parallels.push_back(std::move(parallel));
    }
    for (auto _ : state)
        for (std::size_t i = 0; i < ups.size(); ++i) {
            OwnedLine centre(OrnamentKernel::cacCentreLine(ups[i], parallels[i].get(), kCentreInterval));
            benchmark::DoNotOptimize(centre.get());
        }
    // The inverted rate gives seconds per 1,000 pairs: 2,000 pairs over 10 iterations make 20, and
    // 4 s of running gives 4 / 20 = 0.2 s.
    state.counters["per_1k_lines"] = benchmark::Counter(static_cast<double>(ups.size()) * 1e-3 * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// The second size is five times the first, so a time ratio well above 5 shows growth faster than
// linear.
BENCHMARK(BM_ParallelGenerated)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosOffsetGenerated)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParallelWaterways)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosOffsetWaterways)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentreLineRoads)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
