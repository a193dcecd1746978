// PointInPolygon and PtDistToPolygon of GeoSpatialCaculation for 1,000,000
// random points around the Liechtenstein admin and land-use polygons (point
// i goes to polygon i mod count, drawn in its envelope widened by a tenth),
// beside GEOSContains, GEOSPreparedContains and GEOSDistance on the same
// points and polygons. Each run answers every point once; the counters say
// how many answers differ from GEOS (boundary points aside: GEOS's contains
// is false on the boundary, PointInPolygon gives 0 there; GEOSDistance is 0
// inside, so distances are compared outside only).

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosPolygon.h"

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
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;
typedef SpatialCalc::GeoSpatialCaculation G;

constexpr int kPoints = 1000000;

// The context is made on the first call and kept until the process ends. The geometries and
// prepared forms below are made and used with it.
GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

GEOSGeometry* toGeos(const Polygon* polygon) { return BenchGeos::polygon(geos(), polygon); }

// One layer's polygons, their GEOS forms and the points, made once and kept
// for the process.
struct Layer {
    // The first three vectors share the polygon index k and the rest share the point index i, so
    // inside[i] is the answer for points[i] and geosPoints[i]. A prepared form refers to its GEOS
    // polygon, which must live at least as long.
    std::vector<KernelTest::OwnedPolygon> polygons;
    std::vector<GEOSGeometry*> geosPolygons;
    std::vector<const GEOSPreparedGeometry*> prepared;
    std::vector<Point> points;
    std::vector<GEOSGeometry*> geosPoints;
    // Answers of GEOSPreparedContains, the reference of the counters.
    std::vector<char> inside;
};

// Builds a layer on its first request and caches it by name. A layer that does not open or has no
// polygons stays cached as an empty Layer, so callers test points.empty() first.
const Layer& layer(const std::string& name)
{
    // Inserting into a std::map moves none of its elements, so a reference handed out for one
    // layer stays good when the other is added.
    static std::map<std::string, Layer> layers;
    auto found = layers.find(name);
    if (found != layers.end())
        return found->second;
    Layer& made = layers[name];
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), name);
    if (!reader.isOpen())
        return made;
    for (auto& entry : reader.polygons())
        made.polygons.push_back(std::move(entry.second));
    // Without polygons the modulo below would divide by zero.
    if (made.polygons.empty())
        return made;
    for (const auto& polygon : made.polygons) {
        made.geosPolygons.push_back(toGeos(polygon.get()));
        made.prepared.push_back(GEOSPrepare_r(geos(), made.geosPolygons.back()));
    }
    // The generator is local with a fixed seed, so a layer's points do not depend on which layer
    // is built first.
    std::mt19937 random(20261217);
    for (int i = 0; i < kPoints; ++i) {
        const std::size_t k = static_cast<std::size_t>(i) % made.polygons.size();
        const Geometries::Envelope box = made.polygons[k]->getEnvelope();
        // A box of 200 by 50 gets a margin of 0.1 * 200 + 1 = 21 on each side, so its points fall
        // in 242 by 92 units. The extra 1 keeps the range from being empty for a box of no size.
        const double margin = 0.1 * std::max(box.getWidth(), box.getHeight()) + 1;
        std::uniform_real_distribution<double> xs(box.getMinX() - margin, box.getMaxX() + margin);
        std::uniform_real_distribution<double> ys(box.getMinY() - margin, box.getMaxY() + margin);
        made.points.emplace_back(xs(random), ys(random));
        made.geosPoints.push_back(GEOSGeom_createPointFromXY_r(geos(), made.points.back().getX(),
                                                               made.points.back().getY()));
        // GEOS predicates return 1 for true, 0 for false and 2 on an exception; comparing with 1
        // files an exception under outside.
        made.inside.push_back(GEOSPreparedContains_r(geos(), made.prepared[k], made.geosPoints.back()) == 1);
    }
    return made;
}

// Must repeat the mapping used in layer(), or a point would be judged against another polygon than
// the one behind inside[i]. With 3 polygons, point 7 goes to polygon 1.
std::size_t polygonOf(const Layer& l, std::size_t i)
{
    return i % l.polygons.size();
}

void report(benchmark::State& state, double differing)
{
    state.counters["points"] = kPoints;
    state.counters["differ"] = differing;
    // The rate is points per second and kInvert turns it into seconds per point: 1,000,000 points
    // in 0.05 s give 5e-8 s, which is 50 ns.
    state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(kPoints) * state.iterations(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PointInPolygon(benchmark::State& state, const char* name)
{
    const Layer& l = layer(name);
    if (l.points.empty()) {
        state.SkipWithError("no data");
        return;
    }
    int differ = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter holds the differences of one pass and not a sum over
        // passes.
        differ = 0;
        for (std::size_t i = 0; i < l.points.size(); ++i) {
            const int code = G::PointInPolygon(l.points[i], l.polygons[polygonOf(l, i)].get());
            benchmark::DoNotOptimize(code);
            // Code 1 counts as inside and any other code but 0 as outside. Code 1 at a point with
            // inside[i] = 0 adds one.
            if (code != 0 && (code == 1) != (l.inside[i] != 0))
                ++differ;
        }
    }
    report(state, differ);
}

void BM_GEOSContains(benchmark::State& state, const char* name)
{
    const Layer& l = layer(name);
    if (l.points.empty()) {
        state.SkipWithError("no data");
        return;
    }
    int differ = 0;
    for (auto _ : state) {
        differ = 0;
        for (std::size_t i = 0; i < l.points.size(); ++i) {
            const char in = GEOSContains_r(geos(), l.geosPolygons[polygonOf(l, i)], l.geosPoints[i]);
            benchmark::DoNotOptimize(in);
            if ((in == 1) != (l.inside[i] != 0))
                ++differ;
        }
    }
    report(state, differ);
}

void BM_GEOSPreparedContains(benchmark::State& state, const char* name)
{
    const Layer& l = layer(name);
    if (l.points.empty()) {
        state.SkipWithError("no data");
        return;
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < l.points.size(); ++i) {
            const char in = GEOSPreparedContains_r(geos(), l.prepared[polygonOf(l, i)], l.geosPoints[i]);
            benchmark::DoNotOptimize(in);
        }
    }
    // The reference answers came from this same predicate on the same prepared polygons, so there
    // is nothing to compare.
    report(state, 0);
}

void BM_PtDistToPolygon(benchmark::State& state, const char* name)
{
    const Layer& l = layer(name);
    if (l.points.empty()) {
        state.SkipWithError("no data");
        return;
    }
    int differ = 0;
    for (auto _ : state) {
        differ = 0;
        for (std::size_t i = 0; i < l.points.size(); ++i) {
            const double d = G::PtDistToPolygon(l.points[i], l.polygons[polygonOf(l, i)].get(), true);
            benchmark::DoNotOptimize(d);
            // A negative distance has to go with an inside point and a positive one with an
            // outside point; a distance of exactly 0 is left out.
            if ((d < 0) != (l.inside[i] != 0) && d != 0)
                ++differ;
        }
    }
    report(state, differ);
}

void BM_GEOSDistance(benchmark::State& state, const char* name)
{
    const Layer& l = layer(name);
    if (l.points.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::vector<double> distances(l.points.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < l.points.size(); ++i)
            GEOSDistance_r(geos(), l.geosPolygons[polygonOf(l, i)], l.geosPoints[i], &distances[i]);
        // Makes the compiler treat the written distances as used, so it cannot drop them.
        benchmark::ClobberMemory();
    }
    // Outside the timed loop: the points outside must have our distance.
    int differ = 0;
    for (std::size_t i = 0; i < l.points.size(); ++i) {
        if (l.inside[i])
            continue;
        const double ours = G::PtDistToPolygon(l.points[i], l.polygons[polygonOf(l, i)].get(), true);
        // The tolerance is relative above a distance of 1 and absolute below it: 5e-6 at 5,000 and
        // 1e-9 at 0.2.
        if (std::fabs(ours - distances[i]) > 1e-9 * std::max(1.0, distances[i]))
            ++differ;
    }
    report(state, differ);
}

} // namespace

// Registers a function twice, once per layer, with the layer's name as its second argument. One
// iteration is enough to time, since it already covers all the points.
#define VEL_SPATIALCALC_BENCH(fn)                                                                   \
    BENCHMARK_CAPTURE(fn, admin, "admin")->Unit(benchmark::kMillisecond)->Iterations(1);            \
    BENCHMARK_CAPTURE(fn, landuse, "landuse")->Unit(benchmark::kMillisecond)->Iterations(1);

VEL_SPATIALCALC_BENCH(BM_PointInPolygon)
VEL_SPATIALCALC_BENCH(BM_GEOSPreparedContains)
VEL_SPATIALCALC_BENCH(BM_GEOSContains)
VEL_SPATIALCALC_BENCH(BM_PtDistToPolygon)
VEL_SPATIALCALC_BENCH(BM_GEOSDistance)

BENCHMARK_MAIN();
