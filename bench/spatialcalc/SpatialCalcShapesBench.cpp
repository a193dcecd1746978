// Convex hulls, inner points and inscribed circles of GeoSpatialCaculation
// beside CGAL and GEOS on the same input in the same run:
// - PointsConvexHull of 1,000,000 random points in a disc beside CGAL's
//   convex_hull_2 and GEOSConvexHull (hull vertex counts as counters);
// - PolygonInnerPoint on every Liechtenstein land-use and building polygon
//   and every Czech cadastral parcel beside GEOSPointOnSurface; the counter
//   "not_inside" counts points that GEOS does not find strictly inside;
// - PolygonMaxInnerCircle with 5 levels beside GEOSMaximumInscribedCircle at
//   a tolerance of 1/100 of the envelope's larger side; the counters give
//   the distribution of our radius over GEOS's, polygon by polygon;
// - IsPolygonInPolygon and IsPolygonIntersectPolygon of every polygon above
//   against the admin polygons whose boxes meet it, beside GEOSWithin and
//   GEOSIntersects.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "ConvexHullCgal.h"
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

constexpr int kHullPoints = 1000000;
constexpr int kCircleLevels = 5;

// The cached geometries of all three groups of benchmarks belong to this context, so it is made
// once and kept for the process.
GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

GEOSGeometry* toGeos(const Polygon* polygon) { return BenchGeos::polygon(geos(), polygon); }

// ---- Hulls ------------------------------------------------------------------

struct HullInput {
    // The same points in the form each library takes. The flat vector holds x0, y0, x1, y1 and so
    // on, so it is twice as long as the point vector.
    G::PointVector points;
    std::vector<double> xy;
    GEOSGeometry* multipoint = nullptr;
};

// Made on the first call and returned as it is afterwards; a non-empty point vector marks it as
// built. The benchmarks call it ahead of their loops, so generation is not timed.
const HullInput& hullInput()
{
    static HullInput input;
    if (!input.points.empty())
        return input;
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<GEOSGeometry*> members;
    // Draws from the square and keeps what falls in the unit disc, which is about 79 in 100 draws,
    // so the loop counts accepted points and not draws. The pair (0.9, 0.9) gives 1.62 and is
    // dropped; (0.5, 0.5) gives 0.5 and is kept.
    while (input.points.size() < static_cast<std::size_t>(kHullPoints)) {
        const double x = unit(random);
        const double y = unit(random);
        if (x * x + y * y > 1)
            continue;
        // Moves the unit disc to a radius of 1,000 around (500000, 5000000): the draw (0.5, 0.5)
        // becomes (500500, 5000500).
        input.points.push_back(Point(1000 * x + 500000, 1000 * y + 5000000));
        // Read back from the stored point, so that the three forms hold the very same coordinates.
        input.xy.push_back(input.points.back().getX());
        input.xy.push_back(input.points.back().getY());
        members.push_back(GEOSGeom_createPointFromXY_r(geos(), input.points.back().getX(),
                                                       input.points.back().getY()));
    }
    // The collection takes over the member points but not the array of pointers, so the local
    // vector may go while the points live on.
    input.multipoint = GEOSGeom_createCollection_r(geos(), GEOS_MULTIPOINT, members.data(),
                                                   static_cast<unsigned>(members.size()));
    return input;
}

void BM_PointsConvexHull(benchmark::State& state)
{
    const HullInput& input = hullInput();
    std::size_t vertices = 0;
    for (auto _ : state) {
        // A new, empty vector in each iteration, so the time includes growing it, and no vertices
        // are left over from the iteration before.
        G::PointVector hull;
        G::PointsConvexHull(input.points, hull);
        vertices = hull.size();
        benchmark::DoNotOptimize(hull.data());
    }
    state.counters["hull_vertices"] = static_cast<double>(vertices);
}

void BM_CgalConvexHull2(benchmark::State& state)
{
    const HullInput& input = hullInput();
    std::size_t vertices = 0;
    for (auto _ : state)
        vertices = SpatialCalcBench::cgalConvexHull(input.xy);
    state.counters["hull_vertices"] = static_cast<double>(vertices);
}

void BM_GEOSConvexHull(benchmark::State& state)
{
    const HullInput& input = hullInput();
    int vertices = 0;
    for (auto _ : state) {
        GEOSGeometry* hull = GEOSConvexHull_r(geos(), input.multipoint);
        // GEOS repeats the first coordinate of a ring at its end, so a hull with four corners
        // reports five coordinates and counts as 4.
        vertices = GEOSGetNumCoordinates_r(geos(), hull) - 1;
        GEOSGeom_destroy_r(geos(), hull);
    }
    state.counters["hull_vertices"] = vertices;
}

// ---- Polygons -----------------------------------------------------------------

struct PolygonSet {
    // Polygon i has its GEOS form and its prepared form at the same index. The prepared form
    // refers to the GEOS form, so neither may be freed or reordered alone.
    std::vector<KernelTest::OwnedPolygon> polygons;
    std::vector<GEOSGeometry*> geosPolygons;
    std::vector<const GEOSPreparedGeometry*> prepared;
};

// Gathers the polygons of three layers into one cached set. A layer that does not open is left out
// without an error, so the counter "polygons" tells how much data a run really had.
const PolygonSet& polygonSet()
{
    static PolygonSet set;
    // A separate flag rather than a test for emptiness, so that missing data is looked for once
    // and not by each benchmark again.
    static bool made = false;
    if (made)
        return set;
    made = true;
    const std::pair<const char*, const char*> layers[] = {
        {"liechtenstein", "landuse"}, {"liechtenstein", "buildings"}, {"cadastre-cz", "parcely"}};
    for (const auto& layer : layers) {
        KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder(layer.first), layer.second);
        if (!reader.isOpen())
            continue;
        for (auto& entry : reader.polygons())
            set.polygons.push_back(std::move(entry.second));
    }
    // Runs after all layers are read, in the order of the polygons, which is what lines up the
    // three vectors.
    for (const auto& polygon : set.polygons) {
        set.geosPolygons.push_back(toGeos(polygon.get()));
        set.prepared.push_back(GEOSPrepare_r(geos(), set.geosPolygons.back()));
    }
    return set;
}

// Points that GEOS does not find strictly inside their polygon.
int notInside(const PolygonSet& set, const std::vector<Point>& points)
{
    // points[i] is judged against polygon i, so the caller must pass its points in the order of
    // the set and no more of them than there are polygons.
    int count = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        GEOSGeometry* p = GEOSGeom_createPointFromXY_r(geos(), points[i].getX(), points[i].getY());
        // A point on the boundary is not contained, and an exception gives 2, so both count as not
        // inside along with the points outside.
        if (GEOSPreparedContains_r(geos(), set.prepared[i], p) != 1)
            ++count;
        GEOSGeom_destroy_r(geos(), p);
    }
    return count;
}

void BM_PolygonInnerPoint(benchmark::State& state)
{
    const PolygonSet& set = polygonSet();
    if (set.polygons.empty()) {
        state.SkipWithError("no data");
        return;
    }
    // Sized before the timing, so the loop assigns by index and does not grow the vector.
    std::vector<Point> points(set.polygons.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < set.polygons.size(); ++i)
            points[i] = G::PolygonInnerPoint(set.polygons[i].get());
        benchmark::ClobberMemory();
    }
    state.counters["polygons"] = static_cast<double>(set.polygons.size());
    // The check against GEOS comes after the timed loop and judges the points of the last pass.
    state.counters["not_inside"] = notInside(set, points);
}

void BM_GEOSPointOnSurface(benchmark::State& state)
{
    const PolygonSet& set = polygonSet();
    if (set.polygons.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::vector<Point> points(set.polygons.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < set.polygons.size(); ++i) {
            GEOSGeometry* p = GEOSPointOnSurface_r(geos(), set.geosPolygons[i]);
            // If GEOS gives no point, the pair stays (0, 0) and is stored at its index all the
            // same. That keeps the points lined up with the polygons for notInside().
            double x = 0;
            double y = 0;
            if (p != nullptr) {
                GEOSGeomGetX_r(geos(), p, &x);
                GEOSGeomGetY_r(geos(), p, &y);
                GEOSGeom_destroy_r(geos(), p);
            }
            points[i] = Point(x, y);
        }
    }
    state.counters["polygons"] = static_cast<double>(set.polygons.size());
    state.counters["not_inside"] = notInside(set, points);
}

// The tolerance grows with the polygon: a box of 300 by 120 gives 3 units. It is used for the
// reference radii and for the timed GEOS peer alike.
double tolerance(const Polygon* polygon)
{
    const Geometries::Envelope box = polygon->getEnvelope();
    return std::max(box.getWidth(), box.getHeight()) / 100;
}

// GEOS's radii, computed once outside the timed loops for the ratios.
const std::vector<double>& geosRadii()
{
    // Filled in the order of polygonSet(), so radii[i] belongs to polygon i. Later calls return
    // the stored values.
    static std::vector<double> radii;
    if (!radii.empty())
        return radii;
    const PolygonSet& set = polygonSet();
    for (std::size_t i = 0; i < set.polygons.size(); ++i) {
        // The result is a line from the centre of the circle to a point on the boundary, so its
        // length is the radius.
        GEOSGeometry* line = GEOSMaximumInscribedCircle_r(geos(), set.geosPolygons[i], tolerance(set.polygons[i].get()));
        double length = 0;
        if (line != nullptr) {
            GEOSLength_r(geos(), line, &length);
            GEOSGeom_destroy_r(geos(), line);
        }
        // A failed call still stores its 0, since leaving it out would shift the radii of the
        // polygons that follow.
        radii.push_back(length);
    }
    return radii;
}

void BM_PolygonMaxInnerCircle(benchmark::State& state)
{
    const PolygonSet& set = polygonSet();
    if (set.polygons.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::vector<double> radii(set.polygons.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < set.polygons.size(); ++i) {
            // radii[i] is handed over for the radius and read after the loop; the centre is not
            // used beyond keeping the call from being optimised away.
            const Point centre = G::PolygonMaxInnerCircle(set.polygons[i].get(), radii[i], kCircleLevels);
            benchmark::DoNotOptimize(centre);
        }
    }
    // Fetched after the timed loop, so the GEOS calls behind it do not add to our time.
    const std::vector<double>& reference = geosRadii();
    std::vector<double> ratios;
    // A reference of 0 has no ratio and is skipped, so there can be fewer ratios than polygons.
    for (std::size_t i = 0; i < radii.size(); ++i)
        if (reference[i] > 0)
            ratios.push_back(radii[i] / reference[i]);
    std::sort(ratios.begin(), ratios.end());
    // Reads the sorted ratios at a fraction q of the last index, rounded down: of 10 ratios the
    // median is at 4.5, so index 4. It needs at least one ratio, hence the test for emptiness
    // before its calls.
    const auto at = [&ratios](double q) { return ratios[static_cast<std::size_t>(q * (ratios.size() - 1))]; };
    state.counters["polygons"] = static_cast<double>(set.polygons.size());
    if (!ratios.empty()) {
        state.counters["ratio_min"] = ratios.front();
        state.counters["ratio_p10"] = at(0.1);
        state.counters["ratio_median"] = at(0.5);
        state.counters["ratio_max"] = ratios.back();
    }
}

void BM_GEOSMaximumInscribedCircle(benchmark::State& state)
{
    const PolygonSet& set = polygonSet();
    if (set.polygons.empty()) {
        state.SkipWithError("no data");
        return;
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < set.polygons.size(); ++i) {
            // The tolerance is worked out within the timed loop, so the time of this side includes
            // the polygon's envelope.
            GEOSGeometry* line =
                GEOSMaximumInscribedCircle_r(geos(), set.geosPolygons[i], tolerance(set.polygons[i].get()));
            if (line != nullptr)
                GEOSGeom_destroy_r(geos(), line);
        }
    }
    state.counters["polygons"] = static_cast<double>(set.polygons.size());
}

// ---- Polygon against polygon ------------------------------------------------------

// Every land-use polygon against every admin polygon whose box meets its box:
// the admin rings have thousands of vertices, so the tests go through the
// edge index.
struct RelationInput {
    std::vector<KernelTest::OwnedPolygon> admin;
    std::vector<GEOSGeometry*> geosAdmin;
    // The first number is an index into polygonSet().polygons, which also holds buildings and
    // parcels, and the second an index into admin. Both must keep their order once the pairs are
    // made.
    std::vector<std::pair<std::size_t, std::size_t> > pairs;
};

const RelationInput& relationInput()
{
    static RelationInput input;
    static bool made = false;
    if (made)
        return input;
    made = true;
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "admin");
    if (!reader.isOpen())
        return input;
    for (auto& entry : reader.polygons())
        input.admin.push_back(std::move(entry.second));
    for (const auto& polygon : input.admin)
        input.geosAdmin.push_back(toGeos(polygon.get()));
    const PolygonSet& set = polygonSet();
    // Tries each polygon with each admin polygon by their boxes alone. Pairs whose boxes do not
    // meet are dropped, so neither side is timed on them.
    for (std::size_t i = 0; i < set.polygons.size(); ++i)
        for (std::size_t k = 0; k < input.admin.size(); ++k)
            if (set.polygons[i]->getEnvelope().intersect(input.admin[k]->getEnvelope()))
                input.pairs.emplace_back(i, k);
    return input;
}

void BM_PolygonRelations(benchmark::State& state)
{
    const RelationInput& input = relationInput();
    const PolygonSet& set = polygonSet();
    // No pairs can mean that the admin layer did not open, that the set is empty, or that no boxes
    // meet.
    if (input.pairs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    int within = 0;
    int meeting = 0;
    for (auto _ : state) {
        // Both counts start again in each pass, so the counters stay the same whatever the number
        // of iterations.
        within = 0;
        meeting = 0;
        for (const auto& pair : input.pairs) {
            within += G::IsPolygonInPolygon(set.polygons[pair.first].get(), input.admin[pair.second].get());
            meeting += G::IsPolygonIntersectPolygon(set.polygons[pair.first].get(), input.admin[pair.second].get());
        }
    }
    state.counters["pairs"] = static_cast<double>(input.pairs.size());
    state.counters["within"] = within;
    state.counters["meeting"] = meeting;
}

void BM_GEOSWithinIntersects(benchmark::State& state)
{
    const RelationInput& input = relationInput();
    const PolygonSet& set = polygonSet();
    if (input.pairs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    int within = 0;
    int meeting = 0;
    for (auto _ : state) {
        within = 0;
        meeting = 0;
        for (const auto& pair : input.pairs) {
            // Comparing with 1 keeps an exception, returned as 2, out of the sums. The land-use
            // side comes first in the call, as it is the polygon that has to lie within the other.
            // The plain geometries are used, not the prepared ones.
            within += GEOSWithin_r(geos(), set.geosPolygons[pair.first], input.geosAdmin[pair.second]) == 1;
            meeting += GEOSIntersects_r(geos(), set.geosPolygons[pair.first], input.geosAdmin[pair.second]) == 1;
        }
    }
    state.counters["pairs"] = static_cast<double>(input.pairs.size());
    state.counters["within"] = within;
    state.counters["meeting"] = meeting;
}

} // namespace

// A fixed count makes the library call each function once, without trial runs to find a number of
// iterations. The polygon benchmarks take fewer iterations, as one pass already goes over the
// whole set.
BENCHMARK(BM_PointsConvexHull)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CgalConvexHull2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GEOSConvexHull)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PolygonInnerPoint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GEOSPointOnSurface)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PolygonMaxInnerCircle)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GEOSMaximumInscribedCircle)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PolygonRelations)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GEOSWithinIntersects)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
