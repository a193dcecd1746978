// The width split of every Liechtenstein land-use polygon at w = 20 m
// beside a GEOS opening of the same polygons (buffer -w/2, buffer +w/2; the
// wide part is its intersection with the source, the thin part the
// difference). Counters: the polygons of the thin and wide parts, and the
// polygons whose two parts do not add up to the source's area within 1e-9.
// One iteration each.

#include <CartoKernel/split/PolygonWidthSplit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Polygon.h>

#include "../common/GeosOpening.h"
#include "../common/RealPolygons.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::PolygonWidthSplit;
using Geometries::Geometry;
using BenchRealPolygons::OwnedPolygon;

constexpr double kWidth = 20;
constexpr double kAreaTolerance = 1e-9;

void BM_PolygonWidthSplit(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = BenchRealPolygons::layer("landuse");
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
            thin += BenchRealPolygons::polygonCount(splitter.getThinPart());
            wide += BenchRealPolygons::polygonCount(splitter.getWidePart());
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
    BenchGeosOpening::run(state, BenchRealPolygons::layer("landuse"), kWidth);
}

BENCHMARK(BM_PolygonWidthSplit)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GeosOpening)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
