// The line simplifier beside its peers; each pair runs on the same input in
// the same run. Inputs: the Liechtenstein waterways and buildings, 20 m
// contours derived from both SRTM tiles, generated contour-like lines and
// zigzags (Douglas-Peucker's worst case for a scan per stretch).

#include "../common/PartsExtent.h"
#include "../common/SrtmContours.h"
#include "../common/TopologyHash.h"
#include "RealLines.h"

#include <CartoKernel/line/LineStringSimplifier.h>

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineStringSimplifier;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using RealLines::Points;

// Lets unique_ptr hand geometries back to the factory that made them instead of calling delete.
struct Deleter {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Deleter> GeometryPtr;

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

// With ring set, the points must already be closed, as GEOS refuses a linear ring whose first and
// last points differ. The geometry takes over the sequence, and the caller owns the geometry until
// it passes it on, for example to a polygon.
GEOSGeometry* geosLine(const Points& points, bool ring)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(points.size()), 2);
    for (std::size_t i = 0; i < points.size(); ++i)
        GEOSCoordSeq_setXY_r(geos(), sequence, static_cast<unsigned>(i), points[i].getX(), points[i].getY());
    return ring ? GEOSGeom_createLinearRing_r(geos(), sequence) : GEOSGeom_createLineString_r(geos(), sequence);
}

// The inputs, read once.
struct Inputs {
    Inputs()
    {
        const std::string liechtenstein = RealLines::dataDir() + "/liechtenstein";
        for (const Points& p : RealLines::readParts(RealLines::copyLayer(liechtenstein, "waterways", folder.path)))
            lines.push_back(p);
        // The contours follow the waterways, tile by tile. This order fixes the order in which
        // lines enter the result hashes, so changing it changes the hashes even when each
        // simplified line stays the same.
        for (const char* tile : {"srtm1", "srtm2"}) {
            for (const Points& p : RealLines::readParts(contours(tile)))
                lines.push_back(p);
        }
        std::vector<int> shapeOf;
        std::vector<Points> rings =
            RealLines::readParts(RealLines::copyLayer(liechtenstein, "buildings", folder.path), &shapeOf);
        // The buildings tiled 10 x 10, each copy shifted by the layer's extent.
        const Geometries::Envelope extent = BenchExtent::extentOf(rings);
        // The copy at (0, 0) is the layer itself. With an extent of 10 km by 20 km, the copy at
        // (2, 3) is shifted by 20 km and 60 km, so the extents of the copies lie side by side.
        for (int tx = 0; tx < 10; ++tx) {
            for (int ty = 0; ty < 10; ++ty) {
                const double dx = tx * extent.getWidth(), dy = ty * extent.getHeight();
                // Consecutive rings with the same shape number form one building: shape numbers 0,
                // 0, 1 give a building of two rings and then one of a single ring. The loop has no
                // step of its own; it moves on through next, which always passes at least ring i.
                for (std::size_t i = 0; i < rings.size();) {
                    std::vector<Points> polygon;
                    std::size_t next = i;
                    for (; next < rings.size() && shapeOf[next] == shapeOf[i]; ++next) {
                        Points shifted;
                        for (const Point& p : rings[next])
                            shifted.push_back(Point(p.getX() + dx, p.getY() + dy));
                        polygon.push_back(shifted);
                    }
                    buildings.push_back(polygon);
                    i = next;
                }
            }
        }
    }

    // Called from the constructor body, which is possible because the folder member is already
    // constructed by then.
    std::string contours(const char* tile)
    {
        return BenchContours::fromSrtm(RealLines::dataDir(), tile, 20, 32632, folder.path);
    }

    RealLines::TempDir folder;
    std::vector<Points> lines;
    std::vector<std::vector<Points> > buildings;
};

Inputs& inputs()
{
    // Built at the first call. The benchmarks on real data make that call while preparing their
    // geometries, before the timed loop.
    static Inputs data;
    return data;
}

std::size_t vertexCount(const std::vector<Points>& lines)
{
    std::size_t count = 0;
    for (const Points& p : lines)
        count += p.size();
    return count;
}

// A contour-like line: a closed-looking spiral with a small wave, n vertices.
Points wavyLine(std::size_t n)
{
    Points points;
    for (std::size_t i = 0; i < n; ++i) {
        // A full turn takes about 3142 vertices, in which the radius grows by about 63. The wave
        // moves it by at most 3 either way, so neighbouring turns stay apart and the line does not
        // cross itself. Despite its look the line is open.
        const double t = static_cast<double>(i) * 0.002;
        const double radius = 1000 + 0.02 * static_cast<double>(i) + 3 * std::sin(static_cast<double>(i) * 0.7);
        points.push_back(Point(radius * std::cos(t), radius * std::sin(t)));
    }
    return points;
}

// Every vertex of the line in order (a null line counts too), so that two
// runs can be compared exactly.
void hashLine(std::uint64_t& hash, const Geometry* g)
{
    // A null result mixes in 0 and another geometry type 1, while a line mixes in its vertex count
    // plus 2. An empty line therefore gives 2 and cannot be mistaken for either marker.
    if (g == nullptr || (g->getGeometryType() != Geometries::GeometryType_LineString &&
                         g->getGeometryType() != Geometries::GeometryType_LinearRing)) {
        BenchRoads::hashMix(hash, std::uint64_t(g == nullptr ? 0 : 1));
        return;
    }
    const LineString* line = static_cast<const LineString*>(g);
    BenchRoads::hashMix(hash, static_cast<std::uint64_t>(line->getPointsCount()) + 2);
    for (const Point& p : line->getPoints()) {
        // The coordinates go in unrounded, so any change in a result shows up in the fingerprint.
        BenchRoads::hashMix(hash, p.getX());
        BenchRoads::hashMix(hash, p.getY());
    }
}

// ---- Douglas-Peucker beside GEOSSimplify ----------------------------------------

void DouglasPeucker_Vel(benchmark::State& state)
{
    // The geometries are made before the loop, so only simplifying and freeing the results is
    // timed.
    std::vector<GeometryPtr> lines;
    for (const Points& p : inputs().lines)
        lines.emplace_back(GeometryFactory::createLineString(p));
    for (auto _ : state) {
        for (const GeometryPtr& line : lines) {
            GeometryPtr result(
                LineStringSimplifier::simplifyGeometryGeneral(line.get(), 5.0, 3, true, false, false, 1e-9, 1e-10));
            benchmark::DoNotOptimize(result.get());
        }
    }
    state.counters["vertices"] = static_cast<double>(vertexCount(inputs().lines));
    // Untimed fingerprints: every simplified line, and the main skeleton
    // line of every closed line (the line the ring cut reads).
    std::uint64_t simplified = 14695981039346656037ULL;
    // Kept apart from the hash of the simplified lines, so a changed result can be traced either
    // to the skeleton or to the simplification.
    std::uint64_t skeletons = 14695981039346656037ULL;
    std::size_t closed = 0;
    for (const GeometryPtr& line : lines) {
        // The lines are simplified once more because the results of the timed loop have already
        // been freed. The arguments must stay the same as there, or the fingerprint would describe
        // a different run.
        GeometryPtr result(
            LineStringSimplifier::simplifyGeometryGeneral(line.get(), 5.0, 3, true, false, false, 1e-9, 1e-10));
        hashLine(simplified, result.get());
        const LineString* l = static_cast<const LineString*>(line.get());
        // The count is tested first, so a line of one point or none is never asked whether it is
        // closed and no ring is built from it.
        if (l->getPointsCount() > 1 && l->isClosed()) {
            GeometryPtr ring(GeometryFactory::createLinearRing(l->getPoints()));
            GeometryPtr skeleton(Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine(ring.get()));
            hashLine(skeletons, skeleton.get());
            ++closed;
        }
    }
    state.counters["closed"] = static_cast<double>(closed);
    // Counters are doubles, which hold integers exactly only up to 2^53. The remainder stays below
    // about 10^9 and survives the conversion; a full 64-bit hash would lose its low bits.
    state.counters["hashResult"] = static_cast<double>(simplified % 1000000007ULL);
    state.counters["hashSkeleton"] = static_cast<double>(skeletons % 1000000007ULL);
}

// The single-line method alone, without the ring cut along the main
// skeleton that method 3 makes for closed lines.
void DouglasPeucker_VelLineMethod(benchmark::State& state)
{
    std::vector<GeometryPtr> lines;
    for (const Points& p : inputs().lines)
        lines.emplace_back(GeometryFactory::createLineString(p));
    for (auto _ : state) {
        for (const GeometryPtr& line : lines) {
            // Same lines and tolerance as DouglasPeucker_Vel, so the difference between the two
            // times is what the general entry point adds for method 3.
            GeometryPtr result(
                LineStringSimplifier::simplifyDouglasPeucker(static_cast<const LineString*>(line.get()), 5.0));
            benchmark::DoNotOptimize(result.get());
        }
    }
    state.counters["vertices"] = static_cast<double>(vertexCount(inputs().lines));
}

void DouglasPeucker_GeosSimplify(benchmark::State& state)
{
    std::vector<GEOSGeometry*> lines;
    for (const Points& p : inputs().lines)
        lines.push_back(geosLine(p, false));
    for (auto _ : state) {
        for (GEOSGeometry* line : lines) {
            GEOSGeometry* result = GEOSSimplify_r(geos(), line, 5.0);
            benchmark::DoNotOptimize(result);
            // Freed inside the timed loop, matching the library's side, where the smart pointer
            // frees each result at the end of its iteration.
            GEOSGeom_destroy_r(geos(), result);
        }
    }
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(geos(), line);
    state.counters["vertices"] = static_cast<double>(vertexCount(inputs().lines));
}

// ---- Douglas-Peucker on zigzags --------------------------------------------------------

// 200,000 vertices at tolerance 1: growing teeth (arg 0: vertex i at (i, i)
// or (i, -i), the farthest vertex of every stretch next to its end) or
// regular ones (arg 1: (i, i mod 2), rows of equally far vertices). A scan
// per stretch is quadratic on both.
Points zigzag(bool growing)
{
    Points points;
    for (std::size_t i = 0; i < 200000; ++i) {
        const double k = static_cast<double>(i);
        // Growing teeth start (0,0), (1,-1), (2,2), (3,-3); regular ones start (0,0), (1,3),
        // (2,0), (3,3). The regular teeth are 3 high, well above the tolerance of 1.
        points.push_back(growing ? Point(k, i % 2 == 0 ? k : -k) : Point(k, static_cast<double>(i % 2) * 3.0));
    }
    return points;
}

void DouglasPeucker_Zigzag_Vel(benchmark::State& state)
{
    // Argument 0 selects the growing teeth and any other value the regular ones. The GEOS
    // benchmark decodes its argument the same way, so rows with equal arguments share their input.
    GeometryPtr line(GeometryFactory::createLineString(zigzag(state.range(0) == 0)));
    std::size_t kept = 0;
    for (auto _ : state) {
        GeometryPtr result(LineStringSimplifier::simplifyDouglasPeucker(static_cast<const LineString*>(line.get()), 1.0));
        // Overwritten in each iteration, so the counter shows the last run. Comparing it with the
        // GEOS count tells whether both sides keep a similar number of vertices.
        kept = static_cast<const LineString*>(result.get())->getPointsCount();
    }
    state.counters["kept"] = static_cast<double>(kept);
}

void DouglasPeucker_Zigzag_GeosSimplify(benchmark::State& state)
{
    GEOSGeometry* line = geosLine(zigzag(state.range(0) == 0), false);
    int kept = 0;
    for (auto _ : state) {
        GEOSGeometry* result = GEOSSimplify_r(geos(), line, 1.0);
        kept = GEOSGeomGetNumPoints_r(geos(), result);
        GEOSGeom_destroy_r(geos(), result);
    }
    GEOSGeom_destroy_r(geos(), line);
    state.counters["kept"] = static_cast<double>(kept);
}

// ---- Method 7 beside GEOSTopologyPreserveSimplify -------------------------------------

void OutlineAngle_Vel(benchmark::State& state)
{
    std::vector<GeometryPtr> polygons;
    for (const std::vector<Points>& rings : inputs().buildings) {
        // The first ring of a building is taken as its shell and the remaining ones as holes, so
        // the order in which the rings were read matters.
        Geometries::Polygon* polygon = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(rings[0]), true);
        for (std::size_t h = 1; h < rings.size(); ++h)
            polygon->addInteriorRing(GeometryFactory::createLinearRing(rings[h]), true);
        polygons.emplace_back(polygon);
    }
    for (auto _ : state) {
        for (const GeometryPtr& polygon : polygons) {
            // The tolerance for method 7 is given as 5 degrees in radians, about 0.087, while the
            // GEOS peer gets a distance of 0.1. The pair shares its input but not its criterion,
            // so the results need not match.
            GeometryPtr result(LineStringSimplifier::simplifyGeometryGeneral(polygon.get(), 5 * M_PI / 180, 7, true,
                                                                              false, false, 1e-9, 1e-10));
            benchmark::DoNotOptimize(result.get());
        }
    }
    state.counters["polygons"] = static_cast<double>(polygons.size());
}

void OutlineAngle_GeosTopologyPreserve(benchmark::State& state)
{
    std::vector<GEOSGeometry*> polygons;
    for (const std::vector<Points>& rings : inputs().buildings) {
        std::vector<GEOSGeometry*> holes;
        for (std::size_t h = 1; h < rings.size(); ++h)
            holes.push_back(geosLine(rings[h], true));
        // The polygon takes over the shell and the holes but not the array, so the vector may end
        // with this iteration. Destroying the polygon later frees its rings as well. A building
        // without holes passes a count of 0.
        polygons.push_back(GEOSGeom_createPolygon_r(geos(), geosLine(rings[0], true), holes.data(),
                                                    static_cast<unsigned>(holes.size())));
    }
    for (auto _ : state) {
        for (GEOSGeometry* polygon : polygons) {
            GEOSGeometry* result = GEOSTopologyPreserveSimplify_r(geos(), polygon, 0.1);
            benchmark::DoNotOptimize(result);
            GEOSGeom_destroy_r(geos(), result);
        }
    }
    for (GEOSGeometry* polygon : polygons)
        GEOSGeom_destroy_r(geos(), polygon);
    state.counters["polygons"] = static_cast<double>(polygons.size());
}

// ---- Method 0 beside the constrained triangulation of the same line -------------------

void BendTree_Vel(benchmark::State& state)
{
    // The argument is the number of vertices. The line is generated before the loop, so its sines
    // and cosines are not timed.
    GeometryPtr line(GeometryFactory::createLineString(wavyLine(static_cast<std::size_t>(state.range(0)))));
    for (auto _ : state) {
        GeometryPtr result(
            LineStringSimplifier::simplifyGeometryGeneral(line.get(), 5.0, 0, true, false, false, 1e-9, 1e-10));
        benchmark::DoNotOptimize(result.get());
    }
    state.SetComplexityN(state.range(0));
}

void BendTree_ConstrainedTriangulation(benchmark::State& state)
{
    GeometryPtr line(GeometryFactory::createLineString(wavyLine(static_cast<std::size_t>(state.range(0)))));
    for (auto _ : state) {
        // Created anew in every iteration, so each one triangulates from scratch; setting up and
        // tearing down the object is part of the time.
        Algorithm::Delaunay delaunay(static_cast<const LineString*>(line.get()));
        delaunay.buildDelaunayTriangulation(Algorithm::Delaunay::DelaunayType_ConstrainedHull);
        benchmark::DoNotOptimize(delaunay.getDelaunayTriangulation()->triangleCount);
    }
    state.SetComplexityN(state.range(0));
}

// ---- Gradual removal alone ------------------------------------------------------------------

void Gradual_Vel(benchmark::State& state)
{
    GeometryPtr line(GeometryFactory::createLineString(wavyLine(static_cast<std::size_t>(state.range(0)))));
    for (auto _ : state) {
        GeometryPtr result(LineStringSimplifier::simplifyUsingGradual(static_cast<const LineString*>(line.get()), 50));
        benchmark::DoNotOptimize(result.get());
    }
    // Gives the vertex count to the framework as N, which the complexity fit requested at
    // registration needs.
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(DouglasPeucker_Vel)->Unit(benchmark::kMillisecond);
BENCHMARK(DouglasPeucker_VelLineMethod)->Unit(benchmark::kMillisecond);
BENCHMARK(DouglasPeucker_GeosSimplify)->Unit(benchmark::kMillisecond);
// Both zigzag benchmarks register the same two arguments, so each library row has a GEOS row with
// the same teeth.
BENCHMARK(DouglasPeucker_Zigzag_Vel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DouglasPeucker_Zigzag_GeosSimplify)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OutlineAngle_Vel)->Unit(benchmark::kMillisecond);
BENCHMARK(OutlineAngle_GeosTopologyPreserve)->Unit(benchmark::kMillisecond);
BENCHMARK(BendTree_Vel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BendTree_ConstrainedTriangulation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Runs with 10000, 100000 and 1000000 vertices and fits the times to n log n. A large fitting
// error would suggest that the removal no longer grows at that rate.
BENCHMARK(Gradual_Vel)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oNLogN)->Unit(
    benchmark::kMillisecond);

BENCHMARK_MAIN();
