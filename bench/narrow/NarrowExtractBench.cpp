// The narrow-part extraction of every Liechtenstein land-use polygon at
// w = 20 m beside a GEOS opening of the same polygons (buffer -w/2, buffer
// +w/2; the wide part is its intersection with the source, the thin part
// the difference). Counters: the polygons of the thin and wide parts, and
// the polygons whose two parts do not add up to the source's area within
// 1e-9. One iteration each.

#include <CartoKernel/narrow/PolygonNarrowExtract.h>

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
using CartoKernel::PolygonNarrowExtract;
using BenchRealPolygons::OwnedPolygon;

constexpr double kWidth = 20;
constexpr double kAreaTolerance = 1e-9;

void BM_PolygonNarrowExtract(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = BenchRealPolygons::layer("landuse");
    std::size_t thin = 0;
    std::size_t wide = 0;
    std::size_t unbalanced = 0;
    for (auto _ : state) {
        thin = wide = unbalanced = 0;
        PolygonNarrowExtract extract;
        extract.setWidthEpsilon(kWidth);
        for (const OwnedPolygon& polygon : polygons) {
            extract.setSourcePolygon(polygon.get(), false);
            extract.split();
            thin += BenchRealPolygons::polygonCount(extract.getThinPart());
            wide += BenchRealPolygons::polygonCount(extract.getWidePart());
            const double source = GeometryAlgorithm::cacGeometryArea(polygon.get());
            const double sum = GeometryAlgorithm::cacGeometryArea(extract.getThinPart())
                + GeometryAlgorithm::cacGeometryArea(extract.getWidePart());
            if (std::fabs(sum - source) > kAreaTolerance * source)
                ++unbalanced;
            extract.reset(false);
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

BENCHMARK(BM_PolygonNarrowExtract)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GeosOpening)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
