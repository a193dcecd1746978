// IsIntersect and IsContainb of GeoSpatialCaculation over a million pairs of
// neighbouring Liechtenstein building and land-use polygons, beside
// GEOSIntersects and GEOSContains (unprepared) on the same pairs in the same
// run. The counters give the answers that differ from GEOS once pairs whose
// outlines meet (boundary cases decided by tolerances) are left aside.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"
#include "../common/GeosPolygon.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using namespace Vel;
typedef SpatialCalc::GeoSpatialCaculation G;

constexpr std::size_t kPairs = 1000000;

// Entry i of geos is the GEOS form of entry i of polygons, and pairs holds indices valid for both.
// Entry i of boundary belongs to entry i of pairs.
struct Pairs {
    std::vector<KernelTest::OwnedPolygon> polygons;
    std::vector<GEOSGeometry*> geos;
    std::vector<std::pair<std::size_t, std::size_t> > pairs;
    std::vector<char> boundary; // outlines meet
};

// Built once, on the first call and before any timed loop, so both benchmarks run over the same
// pairs in the same order.
const Pairs& pairs()
{
    static Pairs made = [] {
        Pairs p;
        for (const char* name : {"buildings", "landuse"}) {
            KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), name);
            for (auto& entry : reader.polygons())
                p.polygons.push_back(std::move(entry.second));
        }
        GEOSContextHandle_t h = BenchGeos::context();
        std::vector<Geometries::Envelope> boxes;
        for (const auto& polygon : p.polygons) {
            p.geos.push_back(BenchGeos::polygon(h, polygon.get()));
            Geometries::Envelope box = polygon->getEnvelope();
            // Widens the box by its longer side plus 20, so a box of 10 by 6 grows by 30. Polygons
            // that are merely close thus form pairs too, not just those that touch.
            box.expandBy(std::max(box.getWidth(), box.getHeight()) + 20);
            boxes.push_back(box);
        }
        std::vector<std::size_t> order(p.polygons.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorts indices rather than polygons, which keeps polygons, geos and boxes aligned. The
        // ascending left edge is what allows the early exit below.
        std::sort(order.begin(), order.end(),
                  [&](std::size_t l, std::size_t r) { return boxes[l].getMinX() < boxes[r].getMinX(); });
        for (std::size_t a = 0; a < order.size() && p.pairs.size() < kPairs; ++a)
            for (std::size_t b = a + 1; b < order.size() && p.pairs.size() < kPairs; ++b) {
                // All later boxes start at least as far right, so none of them can meet this one:
                // with a box ending at 50, the first that starts at 60 ends the search.
                if (boxes[order[b]].getMinX() > boxes[order[a]].getMaxX())
                    break;
                if (boxes[order[a]].intersect(boxes[order[b]])) {
                    p.pairs.emplace_back(order[a], order[b]);
                    // Adds the pair the other way round too, as containment depends on the order.
                    // The second test keeps the list from passing kPairs.
                    if (p.pairs.size() < kPairs)
                        p.pairs.emplace_back(order[b], order[a]);
                }
            }
        for (const auto& pair : p.pairs) {
            GEOSGeometry* a = GEOSBoundary_r(h, p.geos[pair.first]);
            GEOSGeometry* b = GEOSBoundary_r(h, p.geos[pair.second]);
            // GEOS predicates return 1 for true, 0 for false and 2 for an exception, so the
            // comparison with 1 is needed to get a plain yes or no.
            p.boundary.push_back(GEOSIntersects_r(h, a, b) == 1);
            GEOSGeom_destroy_r(h, a);
            GEOSGeom_destroy_r(h, b);
        }
        return p;
    }();
    return made;
}

void BM_IsIntersectIsContainb(benchmark::State& state)
{
    const Pairs& p = pairs();
    // Two slots per pair, intersection first and containment second: pair 3 uses 6 and 7. They are
    // allocated ahead, so the timed loop only writes to them.
    std::vector<char> answers(p.pairs.size() * 2);
    for (auto _ : state)
        for (std::size_t i = 0; i < p.pairs.size(); ++i) {
            const Geometries::Geometry* a = p.polygons[p.pairs[i].first].get();
            const Geometries::Geometry* b = p.polygons[p.pairs[i].second].get();
            answers[2 * i] = G::IsIntersect(a, b);
            answers[2 * i + 1] = G::IsContainb(a, b);
        }
    // The comparison with GEOS comes after the timed loop, so its cost is not charged to the
    // kernel.
    GEOSContextHandle_t h = BenchGeos::context();
    std::size_t differ = 0;
    for (std::size_t i = 0; i < p.pairs.size(); ++i) {
        if (p.boundary[i])
            continue;
        const GEOSGeometry* a = p.geos[p.pairs[i].first];
        const GEOSGeometry* b = p.geos[p.pairs[i].second];
        // Each unequal answer adds one, so a single pair can add two.
        differ += answers[2 * i] != (GEOSIntersects_r(h, a, b) == 1);
        differ += answers[2 * i + 1] != (GEOSContains_r(h, a, b) == 1);
    }
    state.counters["pairs"] = static_cast<double>(p.pairs.size());
    state.counters["differ"] = static_cast<double>(differ);
}

void BM_GEOSIntersectsContains(benchmark::State& state)
{
    const Pairs& p = pairs();
    GEOSContextHandle_t h = BenchGeos::context();
    // Uses up the answers so that the calls are not optimised away; it is not reported.
    std::size_t yes = 0;
    for (auto _ : state)
        for (const auto& pair : p.pairs) {
            yes += GEOSIntersects_r(h, p.geos[pair.first], p.geos[pair.second]) == 1;
            yes += GEOSContains_r(h, p.geos[pair.first], p.geos[pair.second]) == 1;
        }
    benchmark::DoNotOptimize(yes);
    state.counters["pairs"] = static_cast<double>(p.pairs.size());
}

BENCHMARK(BM_IsIntersectIsContainb)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GEOSIntersectsContains)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
