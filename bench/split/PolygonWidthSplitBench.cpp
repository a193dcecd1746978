// The width split of every Liechtenstein land-use polygon at w = 20 m
// beside a GEOS opening of the same polygons (buffer -w/2, buffer +w/2; the
// wide part is its intersection with the source, the thin part the
// difference). Counters: the polygons of the thin and wide parts, and the
// polygons whose two parts do not add up to the source's area within 1e-9.
// One iteration each.

#include <CartoKernel/split/PolygonWidthSplit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosPolygon.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::PolygonWidthSplit;
using Geometries::Geometry;
using KernelTest::OwnedPolygon;

constexpr double kWidth = 20;
constexpr double kAreaTolerance = 1e-9;
constexpr int kQuadrantSegments = 8;

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

const std::vector<OwnedPolygon>& landUse()
{
    static std::vector<OwnedPolygon> loaded = [] {
        std::vector<OwnedPolygon> out;
        KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "landuse");
        if (reader.isOpen())
            for (auto& entry : reader.polygons())
                out.push_back(std::move(entry.second));
        return out;
    }();
    return loaded;
}

std::size_t pieces(const Geometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon)
        return static_cast<std::size_t>(static_cast<const Geometries::GeometryCollection*>(geometry)->getCount());
    return 1;
}

std::size_t geosPieces(const GEOSGeometry* geometry)
{
    if (geometry == nullptr || GEOSisEmpty_r(geos(), geometry) == 1)
        return 0;
    std::size_t count = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos(), geometry); ++i) {
        double area = 0;
        GEOSArea_r(geos(), GEOSGetGeometryN_r(geos(), geometry, i), &area);
        if (area > 0)
            ++count;
    }
    return count;
}

void BM_PolygonWidthSplit(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = landUse();
    std::size_t thin = 0;
    std::size_t wide = 0;
    std::size_t unbalanced = 0;
    for (auto _ : state) {
        thin = wide = unbalanced = 0;
        PolygonWidthSplit splitter;
        splitter.setWidthEpsilon(kWidth);
        splitter.setFuzzyTolerance(1e-6);
        splitter.setIntersectionEpsilon(1e-9);
        splitter.setRedundancyVertexTolerance(1e-6);
        for (const OwnedPolygon& polygon : polygons) {
            splitter.setSourcePolygon(polygon.get());
            splitter.split();
            thin += pieces(splitter.getThinPart());
            wide += pieces(splitter.getWidePart());
            const double source = GeometryAlgorithm::cacGeometryArea(polygon.get());
            double sum = 0;
            for (const Geometry* part : {splitter.getThinPart(), splitter.getWidePart()})
                sum += part == nullptr ? 0 : GeometryAlgorithm::cacGeometryArea(part);
            if (std::fabs(sum - source) > kAreaTolerance * source)
                ++unbalanced;
            splitter.reset();
        }
    }
    state.counters["polygons"] = static_cast<double>(polygons.size());
    state.counters["thin"] = static_cast<double>(thin);
    state.counters["wide"] = static_cast<double>(wide);
    state.counters["unbalanced"] = static_cast<double>(unbalanced);
}

void BM_GeosOpening(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = landUse();
    std::vector<GEOSGeometry*> inputs;
    for (const OwnedPolygon& polygon : polygons)
        inputs.push_back(BenchGeos::polygon(geos(), polygon.get()));
    std::size_t thin = 0;
    std::size_t wide = 0;
    for (auto _ : state) {
        thin = wide = 0;
        for (GEOSGeometry* input : inputs) {
            GEOSGeometry* shrunk = GEOSBuffer_r(geos(), input, -kWidth / 2, kQuadrantSegments);
            GEOSGeometry* opened = GEOSBuffer_r(geos(), shrunk, kWidth / 2, kQuadrantSegments);
            GEOSGeometry* widePart = GEOSIntersection_r(geos(), opened, input);
            GEOSGeometry* thinPart = GEOSDifference_r(geos(), input, widePart);
            wide += geosPieces(widePart);
            thin += geosPieces(thinPart);
            for (GEOSGeometry* made : {shrunk, opened, widePart, thinPart})
                GEOSGeom_destroy_r(geos(), made);
        }
    }
    for (GEOSGeometry* input : inputs)
        GEOSGeom_destroy_r(geos(), input);
    state.counters["polygons"] = static_cast<double>(polygons.size());
    state.counters["thin"] = static_cast<double>(thin);
    state.counters["wide"] = static_cast<double>(wide);
}

BENCHMARK(BM_PolygonWidthSplit)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GeosOpening)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
