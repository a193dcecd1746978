// The width measure (measuring mode, defaults) of the Liechtenstein
// buildings in 25 and 100 copies, each shifted east by the layer's width,
// beside GEOSMaximumInscribedCircle with a tolerance of 1 % of the root of
// the area on the same polygons. One iteration each: a run takes seconds.

#include <CartoKernel/narrow/GeometryWidth.h>

#include <Geometries/Polygon.h>

#include "../common/GeosPolygon.h"
#include "../common/RealPolygons.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::GeometryWidth;
using Geometries::Point;
using Geometries::Polygon;
using BenchRealPolygons::OwnedPolygon;

constexpr double kCircleTolerance = 0.01;

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

// The buildings in as many shifted copies as the benchmark's argument.
const std::vector<OwnedPolygon>& copies(const benchmark::State& state)
{
    return BenchRealPolygons::shiftedCopies("buildings", static_cast<int>(state.range(0)));
}

GEOSGeometry* toGeos(const Polygon* polygon) { return BenchGeos::polygon(geos(), polygon); }

void BM_CalcPolygonWidth(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = copies(state);
    for (auto _ : state) {
        double sum = 0;
        for (const OwnedPolygon& polygon : polygons) {
            GeometryWidth width;
            width.setSourcePolygon(polygon.get());
            width.calcPolygonWidth();
            sum += width.getPolygonWidth();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["polygons"] = static_cast<double>(polygons.size());
}

void BM_GeosMaximumInscribedCircle(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = copies(state);
    std::vector<GEOSGeometry*> inputs;
    for (const OwnedPolygon& polygon : polygons)
        inputs.push_back(toGeos(polygon.get()));
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            GEOSGeometry* radius = GEOSMaximumInscribedCircle_r(
                geos(), inputs[i], kCircleTolerance * std::sqrt(polygons[i]->getAera()));
            double length = 0;
            if (radius != nullptr)
                GEOSLength_r(geos(), radius, &length);
            GEOSGeom_destroy_r(geos(), radius);
            sum += length;
        }
        benchmark::DoNotOptimize(sum);
    }
    for (GEOSGeometry* input : inputs)
        GEOSGeom_destroy_r(geos(), input);
    state.counters["polygons"] = static_cast<double>(polygons.size());
}

BENCHMARK(BM_CalcPolygonWidth)->Arg(25)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GeosMaximumInscribedCircle)->Arg(25)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
