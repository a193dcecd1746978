// Bend removal, point compression and rectilinear squaring beside GEOS;
// each pair runs on the same input in the same run.

#include "../common/PartsExtent.h"
#include "../common/SrtmContours.h"
#include "RealLines.h"

#include <CartoKernel/building/RectilinearBuildingSimplifier.h>
#include <CartoKernel/line/LineStringCurves.h>
#include <CartoKernel/line/LineStringPtsComprocess.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using RealLines::Points;

// One deleter serves both pointer types below, because destoryGeometry takes the base Geometry. A
// unique_ptr skips its deleter when it holds null, so a null result from a simplifier can be
// wrapped as it is.
struct Deleter {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<LineString, Deleter> LinePtr;
typedef std::unique_ptr<Polygon, Deleter> PolygonPtr;

// The context is created on the first call and then shared by every GEOS call in these benchmarks.
// It stays alive until the process ends, so geometries made in one place can be used and destroyed
// in another.
GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

// The caller receives ownership and passes it on at once: the GEOS line and ring constructors take
// over the sequence, so nobody destroys it separately.
GEOSCoordSequence* geosSequence(const Points& points)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(points.size()), 2);
    for (std::size_t i = 0; i < points.size(); ++i)
        GEOSCoordSeq_setXY_r(geos(), sequence, static_cast<unsigned>(i), points[i].getX(), points[i].getY());
    return sequence;
}

// A contour-like line of n vertices about 0.3 m apart: a wavy loop with a
// fine ripple.
Points contourLike(std::size_t n)
{
    Points points;
    // The radius follows from a circumference of 0.3 * n. For n = 1,000,000 that is 300,000 /
    // 6.2832, or about 47,746.
    const double radius = 0.3 * static_cast<double>(n) / (2 * std::acos(-1.0));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2 * std::acos(-1.0) * static_cast<double>(i) / static_cast<double>(n);
        // The first term gives seven broad lobes of 5 % of the radius. The second moves each
        // vertex in or out by up to 0.4 and repeats about every 7 vertices (6.2832 / 0.9), which
        // is the small detail the simplifiers have to remove.
        const double r = radius * (1 + 0.05 * std::sin(7 * t)) + 0.4 * std::sin(static_cast<double>(i) * 0.9);
        points.push_back(Point(r * std::cos(t), r * std::sin(t)));
    }
    // The last vertex is one step short of the first, so the line stays open.
    return points;
}

// Members are initialised in declaration order before the constructor body runs. The folder
// therefore exists by the time contours() and copyLayer() use its path.
struct Inputs {
    Inputs()
    {
        const std::string contourPath = contours();
        for (const Points& p : RealLines::readParts(contourPath))
            if (p.size() >= 4)
                contourLines.push_back(p);
        const std::string liechtenstein = RealLines::dataDir() + "/liechtenstein";
        std::vector<int> shapeOf;
        // shapeOf receives one entry per part, naming the shape that the part came from. The
        // tiling loop needs it to tell a building's first ring from its later ones.
        std::vector<Points> rings =
            RealLines::readParts(RealLines::copyLayer(liechtenstein, "buildings", folder.path), &shapeOf);
        const Geometries::Envelope extent = BenchExtent::extentOf(rings);
        // The outer ring of every building, tiled 10 x 10 by the layer's
        // extent.
        for (int tx = 0; tx < 10; ++tx) {
            for (int ty = 0; ty < 10; ++ty) {
                // Tiles are shifted by whole extents, so neighbouring copies touch at most along
                // their edges. With a width of 1,000, tile tx = 3 moves by 3,000, and tile (0, 0)
                // keeps its original place.
                const double dx = tx * extent.getWidth(), dy = ty * extent.getHeight();
                for (std::size_t i = 0; i < rings.size(); ++i) {
                    // Only the first part of each shape passes, which relies on the parts of a
                    // shape being adjacent. With shapeOf = {0, 0, 1}, rings 0 and 2 are kept and
                    // ring 1 is skipped.
                    if (i > 0 && shapeOf[i] == shapeOf[i - 1])
                        continue;
                    Points moved;
                    for (const Point& p : rings[i])
                        moved.push_back(Point(p.getX() + dx, p.getY() + dy));
                    buildings.push_back(moved);
                }
            }
        }
    }

    std::string contours()
    {
        return BenchContours::fromSrtm(RealLines::dataDir(), "srtm1", 20, 32633, folder.path);
    }

    RealLines::TempDir folder;
    std::vector<Points> contourLines;
    std::vector<Points> buildings;
    // This initialiser runs with the other members, so the million points are generated once,
    // whichever benchmark asks for the inputs first.
    Points longContour = contourLike(1000000);
};

// Loading happens on the first call. The benchmarks make that call before their timed loops, which
// keeps file reading and contour generation out of the results.
Inputs& inputs()
{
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

// ---- Point compression beside GEOSSimplify --------------------------------------

void BM_PtsComprocess_Contour1M(benchmark::State& state)
{
    const Points& points = inputs().longContour;
    LinePtr source(GeometryFactory::createLineString(points));
    std::size_t kept = 0;
    for (auto _ : state) {
        // Each round thins a fresh clone, so nothing done to the line in one round can affect the
        // next. The pause leaves the cloning out of the time, while the destructors at the end of
        // the round are still timed.
        state.PauseTiming();
        LinePtr line(source->clone());
        state.ResumeTiming();
        CartoKernel::LineStringPtsComprocess thinning;
        // The line is handed over as a raw pointer and has to outlive the thinning object.
        // Declaring it first ensures that, since locals are destroyed in reverse order.
        thinning.addOriginalLine(line.get());
        thinning.setLengthEpsilon(1);
        thinning.setAngleEpsilon(0.05);
        // Unlike the result of LineStringCurves below, this one is not put into a LinePtr. Its
        // count is read while the thinning object still exists.
        kept = thinning.process()->getPointsCount();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["vertices"] = static_cast<double>(points.size());
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_PtsComprocess_Contour1M)->Unit(benchmark::kMillisecond);

void BM_GeosSimplify_Contour1M(benchmark::State& state)
{
    const Points& points = inputs().longContour;
    // One line serves all rounds, because GEOSSimplify_r leaves its input unchanged and returns a
    // new geometry.
    GEOSGeometry* line = GEOSGeom_createLineString_r(geos(), geosSequence(points));
    int kept = 0;
    for (auto _ : state) {
        // The tolerance equals the length epsilon of 1 given to the point compression. GEOS has no
        // counterpart here to the angle epsilon, so the two kept counts need not agree.
        GEOSGeometry* simplified = GEOSSimplify_r(geos(), line, 1.0);
        kept = GEOSGeomGetNumPoints_r(geos(), simplified);
        GEOSGeom_destroy_r(geos(), simplified);
    }
    GEOSGeom_destroy_r(geos(), line);
    state.counters["kept"] = kept;
}
BENCHMARK(BM_GeosSimplify_Contour1M)->Unit(benchmark::kMillisecond);

// ---- Bend removal beside GEOSTopologyPreserveSimplify -----------------------------

constexpr double kWidth = 20;

void BM_LineStringCurves_SrtmContours(benchmark::State& state)
{
    std::vector<LinePtr> lines;
    for (const Points& p : inputs().contourLines)
        lines.emplace_back(GeometryFactory::createLineString(p));
    for (auto _ : state) {
        for (const LinePtr& line : lines) {
            // A new object per line keeps one contour's state from reaching the next. Its
            // construction and destruction are part of the measured time.
            CartoKernel::LineStringCurves curves;
            curves.setWidthEpsilon(kWidth);
            curves.addSourceLineString(line.get());
            // The caller owns the result of process(), so it is wrapped at once and freed within
            // the round.
            LinePtr result(curves.process());
            benchmark::DoNotOptimize(result.get());
        }
    }
    state.counters["vertices"] = static_cast<double>(vertexCount(inputs().contourLines));
}
BENCHMARK(BM_LineStringCurves_SrtmContours)->Unit(benchmark::kMillisecond);

void BM_GeosTopologyPreserve_SrtmContours(benchmark::State& state)
{
    // These are raw pointers without a deleter, so the loop after the timing has to release them.
    std::vector<GEOSGeometry*> lines;
    for (const Points& p : inputs().contourLines)
        lines.push_back(GEOSGeom_createLineString_r(geos(), geosSequence(p)));
    for (auto _ : state) {
        for (GEOSGeometry* line : lines) {
            // The same kWidth is a bend width for LineStringCurves and a distance tolerance here,
            // so the runs are comparable in scale but not in output.
            GEOSGeometry* simplified = GEOSTopologyPreserveSimplify_r(geos(), line, kWidth);
            benchmark::DoNotOptimize(simplified);
            GEOSGeom_destroy_r(geos(), simplified);
        }
    }
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(geos(), line);
}
BENCHMARK(BM_GeosTopologyPreserve_SrtmContours)->Unit(benchmark::kMillisecond);

// ---- Bend removal in deal mode (replacement points) on one long line ------------
// The replacement points of a pass are applied in one walk along the line, so
// the time grows linearly with the vertices.

void BM_LineStringCurvesDeal_Wiggly(benchmark::State& state)
{
    // The line is made for the requested size instead of being taken from the shared inputs, so
    // these runs do not load the map data.
    const Points points = contourLike(static_cast<std::size_t>(state.range(0)));
    LinePtr source(GeometryFactory::createLineString(points));
    std::size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LinePtr line(source->clone());
        state.ResumeTiming();
        CartoKernel::LineStringCurves curves;
        curves.setWidthEpsilon(2);
        curves.setDealMode(true);
        curves.addSourceLineString(line.get());
        LinePtr result(curves.process());
        // A null result is reported as 0 kept vertices instead of being dereferenced.
        kept = result ? result->getPointsCount() : 0;
    }
    state.counters["vertices"] = static_cast<double>(points.size());
    state.counters["kept"] = static_cast<double>(kept);
}
// The sizes grow by factors of 5 and 4. Time linear in the vertices should therefore rise by about
// 5 and then 4, while quadratic time would rise by about 25 and 16.
BENCHMARK(BM_LineStringCurvesDeal_Wiggly)->Arg(20000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_GeosTopologyPreserve_Wiggly(benchmark::State& state)
{
    const Points points = contourLike(static_cast<std::size_t>(state.range(0)));
    GEOSGeometry* line = GEOSGeom_createLineString_r(geos(), geosSequence(points));
    int kept = 0;
    for (auto _ : state) {
        // The tolerance of 2.0 matches the width epsilon of the deal-mode run, and the line comes
        // from the same generator.
        GEOSGeometry* simplified = GEOSTopologyPreserveSimplify_r(geos(), line, 2.0);
        kept = GEOSGeomGetNumPoints_r(geos(), simplified);
        GEOSGeom_destroy_r(geos(), simplified);
    }
    GEOSGeom_destroy_r(geos(), line);
    state.counters["kept"] = kept;
}
BENCHMARK(BM_GeosTopologyPreserve_Wiggly)->Arg(20000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

// ---- Rectilinear squaring beside GEOSMinimumRotatedRectangle ----------------------

void BM_Rectilinear_TiledBuildings(benchmark::State& state)
{
    std::vector<PolygonPtr> buildings;
    for (const Points& ring : inputs().buildings)
        buildings.emplace_back(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true));
    std::size_t qualified = 0;
    for (auto _ : state) {
        // The count restarts each round, so the counter shows one pass over the buildings and not
        // a sum over the iterations.
        qualified = 0;
        for (const PolygonPtr& building : buildings) {
            PolygonPtr result(CartoKernel::RectilinearBuildingSimplifier::simplify(building.get(), 5, 10, 0.5));
            // A building qualifies when simplify returns a polygon. A null result counts as 0 and
            // needs no release.
            qualified += result ? 1 : 0;
        }
    }
    state.counters["buildings"] = static_cast<double>(buildings.size());
    state.counters["qualified"] = static_cast<double>(qualified);
}
BENCHMARK(BM_Rectilinear_TiledBuildings)->Unit(benchmark::kMillisecond);

void BM_GeosMinimumRotatedRectangle_TiledBuildings(benchmark::State& state)
{
    // Ownership nests: the polygon takes the ring, and the ring takes its sequence. Destroying the
    // polygon afterwards frees all three.
    std::vector<GEOSGeometry*> buildings;
    for (const Points& ring : inputs().buildings)
        buildings.push_back(
            GEOSGeom_createPolygon_r(geos(), GEOSGeom_createLinearRing_r(geos(), geosSequence(ring)), nullptr, 0));
    for (auto _ : state) {
        for (GEOSGeometry* building : buildings) {
            GEOSGeometry* rectangle = GEOSMinimumRotatedRectangle_r(geos(), building);
            benchmark::DoNotOptimize(rectangle);
            GEOSGeom_destroy_r(geos(), rectangle);
        }
    }
    for (GEOSGeometry* building : buildings)
        GEOSGeom_destroy_r(geos(), building);
}
BENCHMARK(BM_GeosMinimumRotatedRectangle_TiledBuildings)->Unit(benchmark::kMillisecond);

} // namespace

// The macro supplies main, which runs the benchmarks registered by the BENCHMARK lines above.
BENCHMARK_MAIN();
