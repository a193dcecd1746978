// The lattice of area symbols (5 m symbols every 25 m) over the
// Liechtenstein land use tiled 4 x 4, each polygon taken as a face polygon:
// PolygonExtractSymbol's lattice with its thinning beside a GEOS baseline
// that tests the same lattice points with a prepared contains of the
// polygon buffered by half a symbol (30 segments a quadrant, as ours). The
// baseline does less: no index and no thinning. Rounds alternate which
// runs first. Counters: the medians (ms), the ratio ours over GEOS, the
// points each kept and the rounds.
// --rounds=N sets the rounds (default 7).

#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>

#include <Geometries/Envelope.h>
#include <Geometries/Polygon.h>

#include "../common/GeosPolygon.h"
#include "../common/RoundTiming.h"
#include "../common/TiledPolygons.h"
#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace Vel {
namespace RefineKernel {

// The bench's door to the lattice and thinning steps.
struct PolygonExtractSymbolProbe {
    PolygonExtractSymbol& object;
    std::size_t lattice(const Geometries::Polygon* polygon)
    {
        object.setPolygon(polygon);
        object.getFacePolygons().push_back(polygon->clone());
        object.generatePoint();
        object.adjustSymbolPoints();
        const std::size_t kept = object.getFaceSymbolPoints().size();
        object.reset();
        return kept;
    }
};

} // namespace RefineKernel
} // namespace Vel

namespace {

using namespace Vel;
using BenchRoundTiming::median;
using KernelTest::OwnedPolygon;

constexpr double kSize = 5;
constexpr double kSpacing = 25;
constexpr int kTiles = 4;
constexpr int kQuadrantSegments = 30;

int g_rounds = 7;

const std::vector<OwnedPolygon>& tiledLandUse()
{
    static const std::vector<OwnedPolygon> tiles = [] {
        std::vector<OwnedPolygon> source;
        KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein/landuse"));
        for (auto& part : layer.polygons())
            source.push_back(std::move(part.second));
        return BenchTiles::grid(source, kTiles);
    }();
    return tiles;
}

// The lattice rule of the symbol operator: multiples of the spacing from
// the origin, rows staggered by half a column.
long long latticeIndex(double value, double step, int away)
{
    const double quotient = value / step;
    long long index = static_cast<long long>(quotient);
    if (std::fabs(quotient - static_cast<double>(index)) > 0.0001)
        index += away;
    return index;
}

std::size_t geosLattice(GEOSContextHandle_t h, const Geometries::Polygon* polygon)
{
    const Geometries::Envelope e = polygon->getEnvelope();
    if (kSize * kSize >= e.getWidth() * e.getHeight())
        return 0;
    GEOSGeometry* shape = BenchGeos::polygon(h, polygon);
    GEOSGeometry* grown = GEOSBuffer_r(h, shape, kSize / 2, kQuadrantSegments);
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, grown);
    const long long i0 = latticeIndex(e.getMinX(), kSpacing, -1);
    const long long columns = latticeIndex(e.getMaxX(), kSpacing, 1) - i0 + 2;
    const long long j0 = latticeIndex(e.getMinY(), kSpacing, -1) - 1;
    const long long rows = latticeIndex(e.getMaxY(), kSpacing, 1) - j0 + 1;
    std::size_t inside = 0;
    for (long long r = 0; r < rows; ++r) {
        const double y = static_cast<double>(j0 + r) * kSpacing;
        const double x0 = static_cast<double>(i0 - 1) * kSpacing + (r % 2 == 0 ? kSpacing / 2 : 0.0);
        for (long long c = 0; c < columns; ++c) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, x0 + static_cast<double>(c) * kSpacing, y);
            inside += GEOSPreparedContains_r(h, prepared, point) == 1 ? 1 : 0;
            GEOSGeom_destroy_r(h, point);
        }
    }
    GEOSPreparedGeom_destroy_r(h, prepared);
    GEOSGeom_destroy_r(h, grown);
    GEOSGeom_destroy_r(h, shape);
    return inside;
}

void BM_SymbolLattice(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = tiledLandUse();
    if (polygons.empty()) {
        state.SkipWithError("the Liechtenstein land use is not available");
        return;
    }
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<double> ours;
    std::vector<double> geos;
    std::size_t oursKept = 0;
    std::size_t geosInside = 0;
    for (auto _ : state) {
        RefineKernel::PolygonExtractSymbol object;
        object.setSymbolSize(kSize);
        object.setSeparationX(kSpacing);
        object.setSeparationY(kSpacing);
        RefineKernel::PolygonExtractSymbolProbe probe{object};
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                const auto start = BenchRoundTiming::Clock::now();
                oursKept = 0;
                for (const OwnedPolygon& polygon : polygons)
                    oursKept += probe.lattice(polygon.get());
                ours.push_back(BenchRoundTiming::millisecondsSince(start));
            },
            [&] {
                const auto start = BenchRoundTiming::Clock::now();
                geosInside = 0;
                for (const OwnedPolygon& polygon : polygons)
                    geosInside += geosLattice(h, polygon.get());
                geos.push_back(BenchRoundTiming::millisecondsSince(start));
            });
    }
    state.counters["polygons"] = static_cast<double>(polygons.size());
    state.counters["oursMs"] = median(ours);
    state.counters["geosMs"] = median(geos);
    state.counters["ratio"] = median(ours) / median(geos);
    state.counters["oursKept"] = static_cast<double>(oursKept);
    state.counters["geosInside"] = static_cast<double>(geosInside);
    state.counters["rounds"] = g_rounds;
}

BENCHMARK(BM_SymbolLattice)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
