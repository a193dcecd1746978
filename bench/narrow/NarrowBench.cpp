// The width measure (measuring mode, defaults) of the Liechtenstein
// buildings in 25 and 100 copies, each shifted east by the layer's width,
// beside GEOSMaximumInscribedCircle with a tolerance of 1 % of the root of
// the area on the same polygons. One iteration each: a run takes seconds.

#include <CartoKernel/narrow/GeometryWidth.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosPolygon.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::GeometryWidth;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;
using KernelTest::OwnedPolygon;

constexpr double kCircleTolerance = 0.01;

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

const std::vector<OwnedPolygon>& buildings()
{
    static std::vector<OwnedPolygon> loaded = [] {
        std::vector<OwnedPolygon> out;
        KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "buildings");
        if (reader.isOpen())
            for (auto& entry : reader.polygons())
                out.push_back(std::move(entry.second));
        return out;
    }();
    return loaded;
}

LinearRing* shifted(const LinearRing* ring, double dx)
{
    LinearRing* copy = static_cast<LinearRing*>(ring->clone());
    for (std::uint64_t i = 0; i < copy->getPointsCount(); ++i)
        copy->getPoint(i).setX(copy->getPoint(i).getX() + dx);
    return copy;
}

// The copies of the layer, made once per count.
const std::vector<OwnedPolygon>& copies(int count)
{
    static std::map<int, std::vector<OwnedPolygon> > made;
    std::vector<OwnedPolygon>& out = made[count];
    if (!out.empty())
        return out;
    double minX = 1e300;
    double maxX = -1e300;
    for (const OwnedPolygon& polygon : buildings()) {
        minX = std::min(minX, polygon->getEnvelope().getMin().getX());
        maxX = std::max(maxX, polygon->getEnvelope().getMax().getX());
    }
    for (int c = 0; c < count; ++c) {
        const double dx = c * (maxX - minX + 100);
        for (const OwnedPolygon& polygon : buildings()) {
            Polygon* copy = Geometries::GeometryFactory::createPolygon(shifted(polygon->getExteriorRing(), dx), true);
            for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
                copy->addInteriorRing(shifted(polygon->getInteriorRing(h), dx), true);
            out.emplace_back(copy);
        }
    }
    return out;
}

GEOSGeometry* toGeos(const Polygon* polygon) { return BenchGeos::polygon(geos(), polygon); }

void BM_CalcPolygonWidth(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = copies(static_cast<int>(state.range(0)));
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
    const std::vector<OwnedPolygon>& polygons = copies(static_cast<int>(state.range(0)));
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
