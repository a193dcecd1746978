// The Delaunay front end (duplicate merge, the CGAL adapter, the read-back
// into the record) beside CGAL used directly on the same input, and the
// triangle-topology build over triangulations of growing size.
//
// Front end and direct runs time the triangulation and the read-back into
// fresh result lists; making the input and releasing the results are left
// out of both. Each starts with one untimed run, so that none pays alone for
// the first touch of fresh heap pages.

#include "DirectCgal.h"

#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using Vel::Algorithm::Delaunay;
using Vel::Algorithm::DelaunayTopology;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::Point;

constexpr std::size_t kPointCount = 1000000;
constexpr int kRingGrid = 100;  // 100 x 100 rings

// The fixed seed gives the same points on each run with the same standard library. The engine's
// output is set by the standard, but how the distribution turns it into doubles is not, so another
// library may produce other coordinates.
std::vector<double> randomPoints(std::size_t count, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> coordinate(0.0, 1000000.0);
    std::vector<double> xy(2 * count);
    for (double& v : xy)
        v = coordinate(random);
    return xy;
}

const std::vector<double>& millionPoints()
{
    // Made on the first call and then shared, so the front end and the direct runs triangulate the
    // very same points.
    static const std::vector<double> xy = randomPoints(kPointCount, 20240611);
    return xy;
}

// Star-shaped rings of 8 to 32 vertices, one in each cell of a grid, as
// points and closed index lines.
struct Rings {
    std::vector<double> xy;
    // The same outline is held in two forms. For a ring of 8 corners starting at index 40,
    // segments gets 16 numbers, 40 41, 41 42 and so on to 47 40, while its entry in lines has 9,
    // from 40 to 47 and then 40 again.
    std::vector<std::size_t> segments;
    Delaunay::IndexLists lines;
};

const Rings& tenThousandRings()
{
    static const Rings rings = [] {
        Rings r;
        std::mt19937_64 random(99);
        std::uniform_int_distribution<int> vertexCount(8, 32);
        // A corner lies at most 45 from its cell's centre, and the cells are 100 wide, so each
        // ring keeps at least 5 from the cell border and two rings are at least 10 apart. Segments
        // of different rings can't meet.
        std::uniform_real_distribution<double> radius(20.0, 45.0);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < kRingGrid; ++i) {
            for (int j = 0; j < kRingGrid; ++j) {
                const int n = vertexCount(random);
                std::vector<double> angles(n);
                for (double& a : angles)
                    a = unit(random) * 2 * M_PI;
                // Sorting makes successive corners follow one another round the centre; in the
                // drawn order the outline would jump back and forth across the cell.
                std::sort(angles.begin(), angles.end());
                const std::size_t first = r.xy.size() / 2;
                Delaunay::IndexList line;
                for (int k = 0; k < n; ++k) {
                    const double rho = radius(random);
                    r.xy.push_back(100.0 * i + 50.0 + rho * std::cos(angles[k]));
                    r.xy.push_back(100.0 * j + 50.0 + rho * std::sin(angles[k]));
                    line.push_back(first + k);
                    r.segments.push_back(first + k);
                    r.segments.push_back(first + (k + 1) % n);
                }
                line.push_back(first);
                r.lines.push_back(line);
            }
        }
        return r;
    }();
    return rings;
}

// Keeps the order of the input, on which the indices in Rings::lines depend.
GeoVectorT<Point> toPoints(const std::vector<double>& xy)
{
    GeoVectorT<Point> points;
    points.reserve(xy.size() / 2);
    for (std::size_t i = 0; i < xy.size() / 2; ++i)
        points.push_back(Point(xy[2 * i], xy[2 * i + 1]));
    return points;
}

void BM_FrontEnd_Type0_1MPoints(benchmark::State& state)
{
    const GeoVectorT<Point> points = toPoints(millionPoints());
    Delaunay(points).buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    long long triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that the object can be created and released while the clock is
        // stopped. A plain local would be destroyed at the end of the loop body, with the clock
        // running. The triangle count is read before the reset, while the record still exists.
        std::unique_ptr<Delaunay> d(new Delaunay(points));
        state.ResumeTiming();
        d->buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
        triangles = d->getDelaunayTriangulation()->triangleCount;
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_FrontEnd_Type0_1MPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DirectCgal_Delaunay_1MPoints(benchmark::State& state)
{
    const std::vector<double>& xy = millionPoints();
    {
        DirectCgal::Result warmUp;
        DirectCgal::delaunay(xy, warmUp);
    }
    std::size_t triangles = 0;
    for (auto _ : state) {
        DirectCgal::Result result;
        DirectCgal::delaunay(xy, result);
        triangles = result.triangles.size() / 3;
        state.PauseTiming();
        // Assigning an empty Result releases the large lists here, untimed, and leaves the
        // destructor at the end of the body nothing to free. Calling clear() would keep their
        // memory until then.
        result = DirectCgal::Result();
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_DirectCgal_Delaunay_1MPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

// The direct run followed by the copy of its result into the record's
// layout (one small heap list per triangle), to show what the layout costs.
void BM_DirectCgal_Delaunay_1MPoints_IntoRecordLayout(benchmark::State& state)
{
    const std::vector<double>& xy = millionPoints();
    {
        DirectCgal::Result warmUp;
        DirectCgal::delaunay(xy, warmUp);
    }
    for (auto _ : state) {
        DirectCgal::Result result;
        DirectCgal::delaunay(xy, result);
        std::unique_ptr<Delaunay::IndexLists> triangles(new Delaunay::IndexLists());
        std::unique_ptr<Delaunay::IndexLists> neighbours(new Delaunay::IndexLists());
        const std::size_t count = result.triangles.size() / 3;
        triangles->resize(count);
        neighbours->resize(count);
        // A planar triangulation of n points with h on the hull has 2n - h - 2 triangles, so a
        // million points give nearly two million. Each gets a corner list and a neighbour list of
        // its own, which makes close to four million small lists inside the timed part.
        for (std::size_t t = 0; t < count; ++t) {
            (*triangles)[t].resize(3);
            (*neighbours)[t].resize(3);
            for (int i = 0; i < 3; ++i) {
                (*triangles)[t][i] = result.triangles[3 * t + i];
                (*neighbours)[t][i] = result.neighbours[3 * t + i];
            }
        }
        state.PauseTiming();
        result = DirectCgal::Result();
        triangles.reset();
        neighbours.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DirectCgal_Delaunay_1MPoints_IntoRecordLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FrontEnd_Type2_10kRings(benchmark::State& state)
{
    const Rings& rings = tenThousandRings();
    const GeoVectorT<Point> points = toPoints(rings.xy);
    Delaunay(points, rings.lines).buildDelaunayTriangulation(Delaunay::DelaunayType_Constrained);
    long long triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Delaunay> d(new Delaunay(points, rings.lines));
        state.ResumeTiming();
        d->buildDelaunayTriangulation(Delaunay::DelaunayType_Constrained);
        triangles = d->getDelaunayTriangulation()->triangleCount;
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_FrontEnd_Type2_10kRings)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DirectCgal_ConstrainedInside_10kRings(benchmark::State& state)
{
    const Rings& rings = tenThousandRings();
    {
        DirectCgal::Result warmUp;
        DirectCgal::constrainedInside(rings.xy, rings.segments, warmUp);
    }
    std::size_t triangles = 0;
    for (auto _ : state) {
        DirectCgal::Result result;
        // Takes the flat segment pairs, where the front end takes the closed lines; both describe
        // the same rings over the same point indices.
        DirectCgal::constrainedInside(rings.xy, rings.segments, result);
        triangles = result.triangles.size() / 3;
        state.PauseTiming();
        result = DirectCgal::Result();
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_DirectCgal_ConstrainedInside_10kRings)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DirectCgal_ConstrainedPlusInside_10kRings(benchmark::State& state)
{
    const Rings& rings = tenThousandRings();
    {
        DirectCgal::Result warmUp;
        DirectCgal::constrainedPlusInside(rings.xy, rings.segments, warmUp);
    }
    std::size_t triangles = 0;
    for (auto _ : state) {
        DirectCgal::Result result;
        DirectCgal::constrainedPlusInside(rings.xy, rings.segments, result);
        triangles = result.triangles.size() / 3;
        state.PauseTiming();
        result = DirectCgal::Result();
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_DirectCgal_ConstrainedPlusInside_10kRings)->Unit(benchmark::kMillisecond)->Iterations(5);

// The topology build alone, from a triangulation made once per size.
void BM_TopologyBuild(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    // Triangulated once outside the loop and reused as input in each iteration, so that only
    // buildDelaunayTopology is timed.
    Delaunay d(toPoints(randomPoints(count, 7)));
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    const long long triangles = d.getDelaunayTriangulation()->triangleCount;
    DelaunayTopology().buildDelaunayTopology(d, true);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<DelaunayTopology> topology(new DelaunayTopology());
        state.ResumeTiming();
        topology->buildDelaunayTopology(d, true);
        state.PauseTiming();
        topology.reset();
        state.ResumeTiming();
    }
    // The fit is made against the number of triangles, not the number of points given as argument.
    state.SetComplexityN(triangles);
    state.counters["triangles"] = static_cast<double>(triangles);
    // The rate is triangles handled per second, and inverting it gives seconds per triangle. With
    // 2,000,000 triangles, 3 iterations and 1.2 s in total, the rate is 5,000,000 per second and
    // the counter shows 200 ns. The factor state.iterations() is needed because the time covers
    // all iterations together.
    state.counters["ns_per_triangle"] = benchmark::Counter(
        static_cast<double>(triangles) * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TopologyBuild)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
