// The right-angle simplifier's driver (LimitArea 20, ObtuseAngleLimit 0.2,
// AcuteArea 2, FlattenAngleArea 2) over every ring of the Liechtenstein
// buildings and of 5 x 5 shifted copies, beside GEOS's topology-preserving
// simplification at 1 m of the same rings in the same run (one pass over the
// vertices, not the same job), and over stair rings of 1,000, 4,000, 16,000
// and 64,000 vertices. The generic pass (DealStyle 0x4, LimitLengthZ 1.5,
// LimitAreaZ 4, LimitAngleZ 0.2) over the same rings beside GEOS's
// topology-preserving simplification at 1.5 m, and over the stair rings.

#include <CartoOps/building/RectPolygonSimplify.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "../common/GeosPolygon.h"
#include "../common/RealPolygons.h"
#include "../common/TiledPolygons.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <memory>
#include <vector>

namespace {

using Vel::CartoKernel::RectPolygonSimplify;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;

// Lets unique_ptr return lines to the factory that made them, in place of a plain delete.
struct RectBenchDeleter {
    void operator()(LineString* line) const { GeometryFactory::destoryGeometry(line); }
};
using RectBenchLine = std::unique_ptr<LineString, RectBenchDeleter>;

// DealStyle is left at its default here; rectBenchGenericSettings sets it to choose the other
// pass.
RectPolygonSimplify rectBenchSettings()
{
    RectPolygonSimplify s;
    s.setLimitArea(20);
    s.setObtuseAngleLimit(0.2);
    s.setAcuteArea(2);
    s.setFlattenAngleArea(2);
    return s;
}

// Besides the limits for length, area and angle, this sets the arc and right-angle values
// explicitly, so the generic run does not depend on their defaults.
RectPolygonSimplify rectBenchGenericSettings()
{
    RectPolygonSimplify s;
    s.setDealStyle(0x4);
    s.setLimitLengthZ(1.5);
    s.setLimitAreaZ(4);
    s.setLimitAngleZ(0.2);
    s.setArcAngleLimit(2.6);
    s.setArcSegmentRatio(1.5);
    s.setArcAngleDifference(0.1);
    s.setRightAngleLimit(0.2);
    s.setRatioRightAngle(1.5);
    return s;
}

// Every ring of the buildings in side x side copies, as closed line strings.
const std::vector<RectBenchLine>& rectBenchRings(int side)
{
    // One slot per side, 0 to 5, with no range check: a larger tiling needs a larger array. The
    // slots live as long as the program, so the benchmarks can hold references to them. An empty
    // result is not remembered, and the layer is asked for again at the next call.
    static std::vector<RectBenchLine> made[6];
    std::vector<RectBenchLine>& out = made[side];
    if (!out.empty())
        return out;
    const std::vector<BenchRealPolygons::OwnedPolygon>& source = BenchRealPolygons::layer("buildings");
    const std::vector<BenchRealPolygons::OwnedPolygon> tiles = BenchTiles::grid(source, side);
    for (const auto& polygon : tiles) {
        // Outer rings and holes become separate lines, so the rings counter is higher than the
        // number of buildings whenever some have courtyards.
        out.emplace_back(GeometryFactory::createLineString(polygon->getExteriorRing()->getPoints()));
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            out.emplace_back(GeometryFactory::createLineString(polygon->getInteriorRing(i)->getPoints()));
    }
    return out;
}

// An empty pointer counts as no vertices, so a ring that comes back as null from the simplifier
// can still be summed.
std::uint64_t rectBenchVertices(const std::vector<RectBenchLine>& lines)
{
    std::uint64_t n = 0;
    for (const RectBenchLine& line : lines)
        n += line ? line->getPointsCount() : 0;
    return n;
}

// Shared by the building and stair benchmarks. The default argument selects the right-angle
// driver, and the generic benchmarks pass their own settings.
void rectBenchRun(benchmark::State& state, const std::vector<RectBenchLine>& input,
    const RectPolygonSimplify& simplify = rectBenchSettings())
{
    std::uint64_t after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The simplifier edits a line in place, so each iteration works on fresh clones; otherwise
        // the second one would get rings that are already simplified. The cloning is not timed.
        std::vector<RectBenchLine> work;
        for (const RectBenchLine& line : input)
            work.emplace_back(line->clone());
        state.ResumeTiming();
        for (RectBenchLine& line : work) {
            // Ownership is given up for the call, and whatever the pointer holds afterwards is put
            // back under the deleter.
            LineString* edited = line.release();
            simplify.processRectGeometry(edited);
            line.reset(edited);
        }
        state.PauseTiming();
        // Overwritten in each iteration, so the counter shows the vertices left after one pass, to
        // be read against input_vertices.
        after = rectBenchVertices(work);
        state.ResumeTiming();
    }
    state.counters["rings"] = static_cast<double>(input.size());
    state.counters["input_vertices"] = static_cast<double>(rectBenchVertices(input));
    state.counters["vertices"] = static_cast<double>(after);
}

void BM_RectDriverBuildings(benchmark::State& state)
{
    const std::vector<RectBenchLine>& rings = rectBenchRings(static_cast<int>(state.range(0)));
    // Without the shared data there are no rings, and the benchmark is reported as skipped instead
    // of giving a time for nothing.
    if (rings.empty()) {
        state.SkipWithError("shared data missing");
        return;
    }
    rectBenchRun(state, rings);
}

void BM_RectGenericBuildings(benchmark::State& state)
{
    const std::vector<RectBenchLine>& rings = rectBenchRings(static_cast<int>(state.range(0)));
    if (rings.empty()) {
        state.SkipWithError("shared data missing");
        return;
    }
    rectBenchRun(state, rings, rectBenchGenericSettings());
}

// GEOS at the tolerance of the second argument, in tenths of a metre.
void BM_GeosTopologyPreserveRings(benchmark::State& state)
{
    // Benchmark arguments are whole numbers, hence the tenths: 10 is 1 m and 15 is 1.5 m.
    const double tolerance = static_cast<double>(state.range(1)) / 10.0;
    const std::vector<RectBenchLine>& rings = rectBenchRings(static_cast<int>(state.range(0)));
    if (rings.empty()) {
        state.SkipWithError("shared data missing");
        return;
    }
    GEOSContextHandle_t h = BenchGeos::context();
    // The GEOS copies are made once before the loop. Simplification returns a new geometry and
    // leaves its input as it was, so they serve all iterations without cloning.
    std::vector<GEOSGeometry*> shapes;
    for (const RectBenchLine& ring : rings)
        shapes.push_back(BenchGeos::line(h, ring.get()));
    std::uint64_t after = 0;
    for (auto _ : state) {
        // Reset per pass, so that the sum covers the rings once however many iterations run.
        after = 0;
        for (GEOSGeometry* shape : shapes) {
            GEOSGeometry* simplified = GEOSTopologyPreserveSimplify_r(h, shape, tolerance);
            after += static_cast<std::uint64_t>(GEOSGetNumCoordinates_r(h, simplified));
            GEOSGeom_destroy_r(h, simplified);
        }
    }
    for (GEOSGeometry* shape : shapes)
        GEOSGeom_destroy_r(h, shape);
    state.counters["rings"] = static_cast<double>(rings.size());
    state.counters["vertices"] = static_cast<double>(after);
}

// A closed staircase of unit steps, about n vertices, from the origin up to
// the right and back along two long edges.
std::vector<RectBenchLine> rectBenchStairRing(int n)
{
    Vel::Geometries::GeoVectorT<Point> points;
    // Each step adds two points, and the two corners and the closing point come on top. For n = 10
    // there are 4 steps and 8 + 2 + 1 = 11 points: the stair climbs from (0,0) to (4,4), then runs
    // to (0,4) and back to (0,0).
    const int steps = (n - 2) / 2;
    for (int k = 0; k < steps; ++k) {
        points.push_back(Point(k, k));
        points.push_back(Point(k + 1, k));
    }
    points.push_back(Point(steps, steps));
    points.push_back(Point(0, steps));
    // Repeating the first point closes the ring, in the form rectBenchRings is meant to deliver as
    // well.
    points.push_back(points.front());
    std::vector<RectBenchLine> input;
    input.emplace_back(GeometryFactory::createLineString(points));
    return input;
}

void BM_RectDriverStairRing(benchmark::State& state)
{
    // The ring is a temporary that lives until rectBenchRun returns, so passing it by reference is
    // enough.
    rectBenchRun(state, rectBenchStairRing(static_cast<int>(state.range(0))));
}

void BM_RectGenericStairRing(benchmark::State& state)
{
    rectBenchRun(state, rectBenchStairRing(static_cast<int>(state.range(0))), rectBenchGenericSettings());
}

} // namespace

BENCHMARK(BM_RectDriverBuildings)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);
// Tolerance 1 m, on the same tilings as the driver above; side 5 means 25 copies.
BENCHMARK(BM_GeosTopologyPreserveRings)
    ->Args({1, 10})
    ->Args({5, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RectGenericBuildings)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);
// The same function registered a second time, at 1.5 m, to stand beside the generic pass.
BENCHMARK(BM_GeosTopologyPreserveRings)
    ->Args({1, 15})
    ->Args({5, 15})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Each size is four times the one before, so the times show the growth directly: about fourfold
// per step for linear cost, about sixteenfold for quadratic.
BENCHMARK(BM_RectDriverStairRing)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RectGenericStairRing)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
