// LinearRingDistance::process (density on, buffer distance 5 m) beside
// GEOSNearestPoints on the same pairs of building outlines: every pair of
// Liechtenstein buildings within 5 m, and every such pair among the 93,075
// buildings of 25 copies of the layer shifted apart on a 5 x 5 grid. The
// GEOS rings are made before timing; LinearRingDistance densifies and
// indexes each pair inside the timed loop, as its callers do.

#include <CartoKernel/neighbour/LinearRingDistance.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosPolygon.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Envelope;
using Geometries::LinearRing;
using Geometries::Point;

// Serves both as the limit for choosing pairs and as the buffer distance given to
// LinearRingDistance, so the pairs timed are those the measured class is asked to look for.
constexpr double kSearch = 5.0;
// Also the benchmark argument that selects the large data set: 5 per side makes 25 copies.
constexpr int kCopiesPerSide = 5;
// Farther than the layer is wide or high, so the copies never meet.
constexpr double kCopyShift = 40000.0;

// One context, opened on first use and shared by the ring conversion, the pair search and the
// timed GEOS calls.
GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

// Lets unique_ptr hand a ring back to the factory that made it instead of calling delete.
struct RingRelease {
    void operator()(LinearRing* ring) const { Geometries::GeometryFactory::destoryGeometry(ring); }
};

// rings[i] and geosRings[i] are the same outline, so both vectors must grow together. Each entry
// of pairs indexes both, smaller index first.
struct Rings {
    std::vector<std::unique_ptr<LinearRing, RingRelease>> rings;
    std::vector<GEOSGeometry*> geosRings;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
};

GEOSGeometry* toGeos(const LinearRing* ring) { return BenchGeos::ring(geos(), ring); }

// The pairs within the search distance (GEOS distance), found by a sweep
// over the envelopes sorted by their left side.
void findPairs(Rings& r)
{
    const std::size_t n = r.rings.size();
    std::vector<Envelope> envelopes(n);
    for (std::size_t i = 0; i < n; ++i) {
        envelopes[i] = r.rings[i]->getEnvelope();
        // Widened before sorting, so that outlines that lie apart but within the search distance
        // still overlap as boxes. This only preselects; the GEOS distance below decides.
        envelopes[i].expandBy(kSearch);
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return envelopes[a].getMin().getX() < envelopes[b].getMin().getX();
    });
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        const double right = envelopes[i].getMax().getX();
        // Starting at k + 1 meets each unordered pair once. Because the order is by left side, the
        // first envelope that begins beyond the right edge ends the scan: all later ones begin at
        // least as far right.
        for (std::size_t m = k + 1; m < n && envelopes[order[m]].getMin().getX() <= right; ++m) {
            const std::size_t j = order[m];
            // The sweep limits x only; two buildings in the same column but 300 m apart in y are
            // dropped here.
            if (!envelopes[i].intersect(envelopes[j]))
                continue;
            double d = 0;
            // GEOSDistance_r returns 1 on success, so a pair whose distance fails is left out.
            if (GEOSDistance_r(geos(), r.geosRings[i], r.geosRings[j], &d) == 1 && d <= kSearch)
                r.pairs.push_back({std::min(i, j), std::max(i, j)});
        }
    }
    // Makes the order of the pairs independent of the sweep and of ties between equal left sides.
    std::sort(r.pairs.begin(), r.pairs.end());
}

// Gives an empty set when the layer does not open, which the benchmarks report as an error. Copies
// are appended one after another: with 3,723 buildings each, copy cx = 1, cy = 2 is the eighth and
// starts at index 7 * 3723 = 26061.
Rings load(int copiesPerSide)
{
    Rings r;
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "buildings");
    if (!layer.isOpen())
        return r;
    const auto polygons = layer.polygons();
    for (int cx = 0; cx < copiesPerSide; ++cx)
        for (int cy = 0; cy < copiesPerSide; ++cy)
            for (const auto& entry : polygons) {
                Geometries::GeoVectorT<Point> points = entry.second->getExteriorRing()->getPoints();
                for (Point& p : points)
                    p = Point(p.getX() + cx * kCopyShift, p.getY() + cy * kCopyShift);
                r.rings.emplace_back(Geometries::GeometryFactory::createLinearRing(points));
                r.geosRings.push_back(toGeos(r.rings.back().get()));
            }
    // Needs both vectors complete, as pairs may join any two rings.
    findPairs(r);
    return r;
}

// Loads each set once, on first request, and keeps it for both benchmarks and for repeated calls
// by the library. Any argument above 1 selects the 5 x 5 grid.
const Rings& rings(int copiesPerSide)
{
    if (copiesPerSide > 1) {
        static Rings many = load(kCopiesPerSide);
        return many;
    }
    static Rings one = load(1);
    return one;
}

void RingDistanceProcess(benchmark::State& state)
{
    const Rings& r = rings(static_cast<int>(state.range(0)));
    if (r.pairs.empty()) {
        state.SkipWithError("no Liechtenstein buildings");
        return;
    }
    CartoKernel::LinearRingDistance distance;
    distance.setBufferDis(kSearch);
    std::size_t found = 0;
    for (auto _ : state) {
        // Restarted each iteration, so the counter shows one pass over the pairs, not a total that
        // grows with the iteration count.
        found = 0;
        for (const auto& pair : r.pairs) {
            // The one object serves all pairs, so it is reset before the next two rings are set.
            distance.reset();
            distance.setLinearRingA(r.rings[pair.first].get());
            distance.setLinearRingB(r.rings[pair.second].get());
            Point a, b;
            std::uint64_t ia = 0, ib = 0;
            if (distance.process(a, b, ia, ib))
                ++found;
            benchmark::DoNotOptimize(a);
        }
    }
    state.counters["buildings"] = static_cast<double>(r.rings.size());
    state.counters["pairs"] = static_cast<double>(r.pairs.size());
    state.counters["found"] = static_cast<double>(found);
}

void GEOSNearestPoints(benchmark::State& state)
{
    const Rings& r = rings(static_cast<int>(state.range(0)));
    if (r.pairs.empty()) {
        state.SkipWithError("no Liechtenstein buildings");
        return;
    }
    for (auto _ : state) {
        for (const auto& pair : r.pairs) {
            GEOSCoordSequence* points = GEOSNearestPoints_r(geos(), r.geosRings[pair.first], r.geosRings[pair.second]);
            benchmark::DoNotOptimize(points);
            // The caller owns the returned sequence, so its release is part of the measured time.
            GEOSCoordSeq_destroy_r(geos(), points);
        }
    }
    state.counters["buildings"] = static_cast<double>(r.rings.size());
    state.counters["pairs"] = static_cast<double>(r.pairs.size());
}

BENCHMARK(RingDistanceProcess)->Arg(1)->Arg(kCopiesPerSide)->Unit(benchmark::kMillisecond);
BENCHMARK(GEOSNearestPoints)->Arg(1)->Arg(kCopiesPerSide)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
