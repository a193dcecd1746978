// The drawing layer's outline and vertex hit tests at 1,000 cursor
// positions beside GEOS answering the same question (distance of the point
// to the line and its projection onto it): on the Liechtenstein roads as
// one multi-line (GEOS with an STRtree over the segments, built once,
// outside the timing) and on one 100,000-segment line. Then Douglas-Peucker
// on 20 m contours of an SRTM tile beside GEOSSimplify.

#include "../common/GeosPolygon.h"
#include "../common/SrtmContours.h"
#include "RealLines.h"

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using GraphicsKit::Geometry_Algorithm;
using RealLines::Points;

constexpr double kTolerance = 10.0; // metres: a few pixels at a town's scale
// Cursors per pass. The perQuery_us counters divide by this number as well, so it has to match the
// number of queries in one iteration.
constexpr int kCursors = 1000;

// Lets unique_ptr give geometries back through the factory that made them instead of calling
// delete.
struct Release {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Release> GeometryPtr;

GEOSContextHandle_t geos()
{
    return BenchGeos::context();
}

// Builds a two-dimensional GEOS line. The line string takes over the coordinate sequence, so only
// the returned geometry has to be destroyed, and that is up to the caller.
GEOSGeometry* geosLine(const Points& points)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(points.size()), 2);
    for (std::size_t i = 0; i < points.size(); ++i)
        GEOSCoordSeq_setXY_r(geos(), sequence, static_cast<unsigned>(i), points[i].getX(), points[i].getY());
    return GEOSGeom_createLineString_r(geos(), sequence);
}

// A wavy spiral of n + 1 vertices, steps of about 2 m.
Points longLine(std::size_t n)
{
    Points points;
    for (std::size_t i = 0; i <= n; ++i) {
        // The angle grows by 0.0005 rad per vertex, so 100,000 steps make 50 rad, close to 8
        // turns. One turn takes about 12,566 steps, in which the radius grows by some 628 m.
        // Neighbouring turns thus lie far beyond the 10 m tolerance, and a cursor can hit only the
        // turn it was placed on.
        const double t = static_cast<double>(i) * 0.0005;
        const double radius = 1000 + 0.05 * static_cast<double>(i) + 3 * std::sin(static_cast<double>(i) * 0.7);
        points.push_back(Point(radius * std::cos(t), radius * std::sin(t)));
    }
    return points;
}

// Cursors near the lines: a random vertex moved by up to twice the
// tolerance, so that about half of them hit.
std::vector<Point> cursorsNear(const std::vector<Points>& lines, unsigned seed)
{
    // A fixed seed makes the cursors repeatable: callers passing the same lines and seed get the
    // same positions, which is what lets the hit counts of both libraries be compared.
    std::mt19937 random(seed);
    std::vector<const Point*> vertices;
    for (const Points& p : lines)
        for (const Point& q : p)
            vertices.push_back(&q);
    // Both bounds are inclusive, hence size() - 1. At least one vertex is required, because the
    // unsigned subtraction would wrap around on an empty list.
    std::uniform_int_distribution<std::size_t> pick(0, vertices.size() - 1);
    // x and y are shifted independently, so a cursor falls in a 40 m square around its vertex, up
    // to about 28 m away. The 10 m circle around that vertex fills about 20 percent of the square
    // (314 of 1,600 square metres), so vertex hits are rarer than outline hits.
    std::uniform_real_distribution<double> shift(-2 * kTolerance, 2 * kTolerance);
    std::vector<Point> cursors;
    for (int i = 0; i < kCursors; ++i) {
        const Point& v = *vertices[pick(random)];
        cursors.push_back(Point(v.getX() + shift(random), v.getY() + shift(random)));
    }
    return cursors;
}

struct Inputs {
    Inputs()
    {
        const std::string liechtenstein = RealLines::dataDir() + "/liechtenstein";
        roads = RealLines::readParts(RealLines::copyLayer(liechtenstein, "roads", folder.path));
        spiral.push_back(longLine(100000));
        contours = RealLines::readParts(BenchContours::fromSrtm(RealLines::dataDir(), "srtm1", 20, 32632, folder.path));
    }
    // Constructed before the constructor body runs, so its path is ready for the layer copy and
    // for the contours.
    RealLines::TempDir folder;
    std::vector<Points> roads;
    std::vector<Points> spiral;
    std::vector<Points> contours;
};

// Loads everything on the first call, whichever benchmark makes it. The benchmarks call this
// before their timed loops, so reading the files is not measured.
Inputs& inputs()
{
    static Inputs data;
    return data;
}

// Gathers the lines into one geometry, so that a single hit test or simplify call covers them all.
// The returned pointer owns the result.
GeometryPtr multiLine(const std::vector<Points>& lines)
{
    Geometries::MultiLineString* multi = GeometryFactory::createMultiLineString();
    for (const Points& p : lines)
        multi->addLineString(GeometryFactory::createLineString(p), true);
    return GeometryPtr(multi);
}

// ---- hit tests ---------------------------------------------------------------

void hitBench(benchmark::State& state, const std::vector<Points>& lines, bool node)
{
    // A single line is tested as a plain LineString, several as one MultiLineString. Either way it
    // is built before timing starts, and a query is one call on the whole geometry.
    GeometryPtr geometry = lines.size() == 1 ? GeometryPtr(GeometryFactory::createLineString(lines[0]))
                                             : multiLine(lines);
    const std::vector<Point> cursors = cursorsNear(lines, 7);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Point& p : cursors) {
            // Fresh outputs for each cursor, so that nothing from an earlier hit carries over into
            // a miss.
            Point out;
            int part = -1, ring = -1, index = -1;
            const bool hit = node
                ? Geometry_Algorithm::hitNode(geometry.get(), p, kTolerance, &out, &part, &ring, &index, false, false)
                : Geometry_Algorithm::hitOutline(geometry.get(), p, kTolerance, &out, &part, &ring, &index, false,
                                                 false);
            hits += hit;
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["hits"] = hits;
    // Benchmark multiplies the cursors by the iterations, divides by the elapsed time and inverts
    // the rate, giving seconds per query. A pass of 2 ms is 500,000 queries per second, inverted
    // 0.000002 s, which is 2 microseconds.
    state.counters["perQuery_us"] =
        benchmark::Counter(static_cast<double>(kCursors), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}

void HitOutline_Roads_Vel(benchmark::State& state) { hitBench(state, inputs().roads, false); }
void HitNode_Roads_Vel(benchmark::State& state) { hitBench(state, inputs().roads, true); }
void HitOutline_Spiral_Vel(benchmark::State& state) { hitBench(state, inputs().spiral, false); }
void HitNode_Spiral_Vel(benchmark::State& state) { hitBench(state, inputs().spiral, true); }

// Carries the running minimum through the untyped data pointer of the tree callback. A null best
// means that no candidate has been seen, and distance has no meaning until best is set.
struct GeosQuery {
    const GEOSGeometry* point;
    const GEOSGeometry* best = nullptr;
    double distance = 0;
};

void Hit_Roads_GeosStrtree(benchmark::State& state)
{
    const std::vector<Points>& lines = inputs().roads;
    // One GEOS line per segment, indexed once.
    std::vector<GEOSGeometry*> segments;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos(), 10);
    // Writing the test as i + 1 < size skips empty and one-point lines without an unsigned
    // underflow.
    for (const Points& p : lines)
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            Points two;
            two.push_back(p[i]);
            two.push_back(p[i + 1]);
            segments.push_back(geosLine(two));
            // The segment serves as both the bounds and the item. The tree stores only the
            // pointer, so the segments must outlive it.
            GEOSSTRtree_insert_r(geos(), tree, segments.back(), segments.back());
        }
    const std::vector<Point> cursors = cursorsNear(lines, 7);
    std::vector<GEOSGeometry*> points, windows;
    for (const Point& p : cursors) {
        points.push_back(GEOSGeom_createPointFromXY_r(geos(), p.getX(), p.getY()));
        // A window reaching 10 m to each side of the cursor. A segment within the tolerance has a
        // bounding box that meets it, so none is lost. Near the corners a candidate may be up to
        // about 14 m away, which is why the exact distance is checked after the query.
        windows.push_back(GEOSGeom_createRectangle_r(geos(), p.getX() - kTolerance, p.getY() - kTolerance,
                                                     p.getX() + kTolerance, p.getY() + kTolerance));
    }
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            GeosQuery query{points[k]};
            GEOSSTRtree_query_r(
                geos(), tree, windows[k],
                [](void* item, void* data) {
                    auto* q = static_cast<GeosQuery*>(data);
                    double d = 0;
                    GEOSDistance_r(geos(), q->point, static_cast<GEOSGeometry*>(item), &d);
                    // Strictly less, so on equal distances the candidate visited first stays.
                    if (!q->best || d < q->distance) {
                        q->best = static_cast<GEOSGeometry*>(item);
                        q->distance = d;
                    }
                },
                &query);
            if (query.best && query.distance <= kTolerance) {
                // Projects onto the winning two-point segment only, so the result is an offset
                // along that segment and not along the whole road.
                benchmark::DoNotOptimize(GEOSProject_r(geos(), query.best, query.point));
                ++hits;
            }
        }
    }
    state.counters["hits"] = hits;
    state.counters["perQuery_us"] =
        benchmark::Counter(static_cast<double>(kCursors), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
    // The tree goes first, since it still refers to the segments freed next.
    GEOSSTRtree_destroy_r(geos(), tree);
    for (GEOSGeometry* g : segments)
        GEOSGeom_destroy_r(geos(), g);
    for (GEOSGeometry* g : points)
        GEOSGeom_destroy_r(geos(), g);
    for (GEOSGeometry* g : windows)
        GEOSGeom_destroy_r(geos(), g);
}

// Works without an index: each cursor is measured against the full line of 100,000 segments, and
// the projection runs only for cursors within the tolerance.
void Hit_Spiral_GeosDistanceProject(benchmark::State& state)
{
    GEOSGeometry* line = geosLine(inputs().spiral[0]);
    const std::vector<Point> cursors = cursorsNear(inputs().spiral, 7);
    std::vector<GEOSGeometry*> points;
    for (const Point& p : cursors)
        points.push_back(GEOSGeom_createPointFromXY_r(geos(), p.getX(), p.getY()));
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (GEOSGeometry* point : points) {
            double d = 0;
            GEOSDistance_r(geos(), line, point, &d);
            if (d <= kTolerance) {
                benchmark::DoNotOptimize(GEOSProject_r(geos(), line, point));
                ++hits;
            }
        }
    }
    state.counters["hits"] = hits;
    state.counters["perQuery_us"] =
        benchmark::Counter(static_cast<double>(kCursors), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
    for (GEOSGeometry* g : points)
        GEOSGeom_destroy_r(geos(), g);
    GEOSGeom_destroy_r(geos(), line);
}

// ---- simplification -------------------------------------------------------------

constexpr double kSimplifyTolerance = 5.0;

std::size_t vertexCount(const std::vector<Points>& lines)
{
    std::size_t count = 0;
    for (const Points& p : lines)
        count += p.size();
    return count;
}

// The array form: coordinates in, kept indices out.
void SimplifyLines_Contours_Vel(benchmark::State& state)
{
    // The array form takes separate x and y arrays, so the points are split up here, outside the
    // timed loop.
    std::vector<std::vector<double>> xs, ys;
    for (const Points& p : inputs().contours) {
        xs.emplace_back();
        ys.emplace_back();
        for (const Point& q : p) {
            xs.back().push_back(q.getX());
            ys.back().push_back(q.getY());
        }
    }
    std::size_t kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            std::int32_t count = 0;
            // The call sets this pointer to an array of kept indices, which the caller releases
            // with delete[]. Both the allocation and the release are part of the measured time.
            std::int32_t* indices = nullptr;
            Geometry_Algorithm::simplifyLines(kSimplifyTolerance, static_cast<std::int32_t>(xs[i].size()),
                                              xs[i].data(), ys[i].data(), count, indices);
            kept += static_cast<std::size_t>(count);
            delete[] indices;
        }
    }
    state.counters["vertices"] = static_cast<double>(vertexCount(inputs().contours));
    state.counters["kept"] = static_cast<double>(kept);
}

// The line form, in place on a fresh copy each round (the copy is timed).
void SimplifyLines_Contours_VelLines(benchmark::State& state)
{
    GeometryPtr source = multiLine(inputs().contours);
    for (auto _ : state) {
        // Without a new copy, the second round would work on lines that are already simplified.
        // The copy is released at the end of each round, so that is timed too.
        GeometryPtr copy(source->clone());
        Geometry_Algorithm::simplifyLines(kSimplifyTolerance, copy.get(), false);
        benchmark::DoNotOptimize(copy.get());
    }
}

void SimplifyLines_Contours_GeosSimplify(benchmark::State& state)
{
    std::vector<GEOSGeometry*> lines;
    for (const Points& p : inputs().contours)
        lines.push_back(geosLine(p));
    std::size_t kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (GEOSGeometry* line : lines) {
            // GEOS returns a new geometry and leaves the input alone, so the same lines serve
            // every round, but each result has to be destroyed. That is timed, like the delete[]
            // of the array form.
            GEOSGeometry* result = GEOSSimplify_r(geos(), line, kSimplifyTolerance);
            kept += static_cast<std::size_t>(GEOSGetNumCoordinates_r(geos(), result));
            GEOSGeom_destroy_r(geos(), result);
        }
    }
    state.counters["vertices"] = static_cast<double>(vertexCount(inputs().contours));
    state.counters["kept"] = static_cast<double>(kept);
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(geos(), line);
}

} // namespace

// The time shown is for a whole pass of 1,000 cursors; the cost of one query is in the perQuery_us
// counter.
BENCHMARK(HitOutline_Roads_Vel)->Unit(benchmark::kMillisecond);
BENCHMARK(HitNode_Roads_Vel)->Unit(benchmark::kMillisecond);
BENCHMARK(Hit_Roads_GeosStrtree)->Unit(benchmark::kMillisecond);
BENCHMARK(HitOutline_Spiral_Vel)->Unit(benchmark::kMillisecond);
BENCHMARK(HitNode_Spiral_Vel)->Unit(benchmark::kMillisecond);
BENCHMARK(Hit_Spiral_GeosDistanceProject)->Unit(benchmark::kMillisecond);
BENCHMARK(SimplifyLines_Contours_Vel)->Unit(benchmark::kMillisecond);
BENCHMARK(SimplifyLines_Contours_VelLines)->Unit(benchmark::kMillisecond);
BENCHMARK(SimplifyLines_Contours_GeosSimplify)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
