// Bend simplification of the Liechtenstein land use at x = 5 m beside
// GEOSTopologyPreserveSimplify at 5 m on the same polygons. Counters: the
// vertices before and after, and the largest and mean Hausdorff distance
// of a result to its source (measured outside the timed loop).

#include <CartoKernel/simplify/PolygonSimplifier.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "../common/GeosPolygon.h"
#include "../common/RealPolygons.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonSimplifier;
using Geometries::Geometry;
using Geometries::LinearRing;
using Geometries::Polygon;
using KernelTest::OwnedGeometry;
using KernelTest::OwnedPolygon;

constexpr double kTolerance = 5.0;

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

GEOSGeometry* toGeos(const Polygon* polygon) { return BenchGeos::polygon(geos(), polygon); }

// Counts the holes as well as the exterior ring, so the loss of a hole shows up in the vertex
// totals.
double vertices(const Polygon* polygon)
{
    double count = static_cast<double>(polygon->getExteriorRing()->getPointsCount());
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
        count += static_cast<double>(polygon->getInteriorRing(h)->getPointsCount());
    return count;
}

// Gathers the figures of one benchmark after its timed loop. The caller fills before and after
// itself; add looks after the distances alone.
struct Figures {
    double before = 0;
    double after = 0;
    double maxHausdorff = 0;
    double sumHausdorff = 0;
    std::size_t results = 0;

    void add(const GEOSGeometry* source, const GEOSGeometry* result)
    {
        double distance = 0;
        // GEOS returns 1 on success. A failed measurement enters neither the sum nor the count, so
        // it cannot pull the mean down: distances 2 and 4 plus one failure give a maximum of 4 and
        // a mean of 3.
        if (GEOSHausdorffDistance_r(geos(), source, result, &distance) == 1) {
            maxHausdorff = std::max(maxHausdorff, distance);
            sumHausdorff += distance;
            ++results;
        }
    }
    void report(benchmark::State& state) const
    {
        state.counters["vertices_before"] = before;
        state.counters["vertices_after"] = after;
        state.counters["hausdorff_max"] = maxHausdorff;
        // Without a single measured result the mean is reported as 0, which avoids dividing by
        // zero.
        state.counters["hausdorff_mean"] = results > 0 ? sumHausdorff / static_cast<double>(results) : 0;
    }
};

void BM_PolygonSimplifierBends(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = BenchRealPolygons::layer("landuse");
    // Sized before timing, with one slot per polygon. Each reset in the loop frees the result of
    // the pass before, so after the loop the slots hold the last pass for measuring.
    std::vector<OwnedGeometry> results(polygons.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < polygons.size(); ++i)
            results[i].reset(PolygonSimplifier::simplify(static_cast<const Geometry*>(polygons[i].get()), kTolerance));
    }
    Figures figures;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        // Counted before the check below, so a polygon whose result is missing or not a plain
        // polygon still adds to the vertices before, but nothing to those after or to the
        // distances.
        figures.before += vertices(polygons[i].get());
        if (!results[i] || results[i]->getGeometryType() != Geometries::GeometryType_Polygon)
            continue;
        const auto* result = static_cast<const Polygon*>(results[i].get());
        figures.after += vertices(result);
        // Source and result are converted to GEOS only here, so the conversion does not burden the
        // timed simplification.
        GEOSGeometry* source = toGeos(polygons[i].get());
        GEOSGeometry* simplified = toGeos(result);
        figures.add(source, simplified);
        GEOSGeom_destroy_r(geos(), source);
        GEOSGeom_destroy_r(geos(), simplified);
    }
    figures.report(state);
}

void BM_GeosTopologyPreserveSimplify(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = BenchRealPolygons::layer("landuse");
    std::vector<GEOSGeometry*> sources;
    // The GEOS copies are made ahead of the loop, so only simplification and the release of old
    // results are timed.
    for (const OwnedPolygon& polygon : polygons)
        sources.push_back(toGeos(polygon.get()));
    std::vector<GEOSGeometry*> results(sources.size(), nullptr);
    for (auto _ : state) {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            // Frees the result of the previous pass before its slot is overwritten; in the first
            // pass the slots are still null. The last results stay for the figures below.
            GEOSGeom_destroy_r(geos(), results[i]);
            results[i] = GEOSTopologyPreserveSimplify_r(geos(), sources[i], kTolerance);
        }
    }
    Figures figures;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        figures.before += vertices(polygons[i].get());
        // A failed simplification leaves null, which has no figures and nothing to free. The
        // source is destroyed in either case.
        if (results[i] != nullptr) {
            figures.after += GEOSGetNumCoordinates_r(geos(), results[i]);
            figures.add(sources[i], results[i]);
            GEOSGeom_destroy_r(geos(), results[i]);
        }
        GEOSGeom_destroy_r(geos(), sources[i]);
    }
    figures.report(state);
}

BENCHMARK(BM_PolygonSimplifierBends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosTopologyPreserveSimplify)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
