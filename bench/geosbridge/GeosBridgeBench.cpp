// The GEOS bridge beside the same work done with raw GEOS calls:
//  - prepared point-in-polygon: 1M points against a 10k-vertex polygon;
//  - union of 10k overlapping squares.
// Each raw benchmark builds its GEOS input from the same coordinates and
// reads the result's coordinates back out, as the bridge does.

#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Vel::Geometries;
using Vel::GeosBridge::GeometryAlgo;
using Vel::GeosBridge::GeometryPreparedAlgo;
using Vel::GeosBridge::PreparedGeometry;

namespace {

// Times two GEOS workloads through the bridge and through the C API, and reports a counter from
// each run so that the two sides can be compared by result as well as by speed. Coordinate lists
// with fixed seeds are built on first use and kept in function-local statics, so both benchmarks
// of a pair read identical input. Geometry made inside a timed loop is also destroyed inside it,
// which keeps memory level however many iterations run.
const int PolygonVertices = 10000;
const int PointCount = 1000000;
const int SquareCount = 10000;

// ---- input data -----------------------------------------------------------

// A wavy closed outline: radius 100 modulated by 37 waves, so that the
// point-in-polygon tests meet many edges near the boundary.
std::vector<double> wavyOutline()
{
    const double pi = std::acos(-1.0);
    std::vector<double> xy;
    for (int i = 0; i < PolygonVertices; ++i) {
        const double t = 2.0 * pi * i / PolygonVertices;
        // The radius swings between 85 and 115, completing 37 waves in one turn.
        const double r = 100.0 + 15.0 * std::sin(37.0 * t);
        xy.push_back(r * std::cos(t));
        xy.push_back(r * std::sin(t));
    }
    // Copying the first pair closes the ring exactly. Computing it again at t = 2 pi would leave a
    // rounding residue in the sine, and GEOS rejects a linear ring whose end points differ. The
    // list ends up with 10,001 vertices, or 20,002 numbers.
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    return xy;
}

std::vector<double> randomPoints()
{
    std::mt19937 random(12345);
    // The box reaches past the outline's largest radius, so both outcomes occur. The outline
    // covers about 31,800 of the 57,600 square units, so roughly 55 in 100 points fall inside.
    std::uniform_real_distribution<double> coordinate(-120.0, 120.0);
    std::vector<double> xy(2 * static_cast<std::size_t>(PointCount));
    for (double& v : xy)
        v = coordinate(random);
    return xy;
}

// Lower-left corners of squares of side 8 scattered over 1000 x 1000: about
// two thirds of the area is covered, in clusters of overlapping squares.
const double SquareSide = 8.0;

std::vector<double> randomCorners()
{
    std::mt19937 random(6789);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    std::vector<double> xy(2 * static_cast<std::size_t>(SquareCount));
    for (double& v : xy)
        v = coordinate(random);
    return xy;
}

const std::vector<double>& outline()
{
    // Built on the first call and then shared. The reference stays valid for the rest of the run,
    // so callers can hold it without copying.
    static const std::vector<double> data = wavyOutline();
    return data;
}

const std::vector<double>& points()
{
    static const std::vector<double> data = randomPoints();
    return data;
}

const std::vector<double>& corners()
{
    static const std::vector<double> data = randomCorners();
    return data;
}

// ---- the system's geometries ------------------------------------------------

Polygon* makePolygon(const std::vector<double>& xy)
{
    LinearRing* ring = GeometryFactory::createLinearRing();
    // The list holds x, y pairs with the closing vertex included, so its length must be even: the
    // 10 numbers of a square give 5 points.
    ring->getPoints().reserve(xy.size() / 2);
    for (std::size_t i = 0; i < xy.size(); i += 2)
        ring->appendPoint(xy[i], xy[i + 1]);
    return GeometryFactory::createPolygon(ring, true);
}

std::vector<double> squareRing(double x, double y)
{
    // Counter-clockwise from the lower-left corner, which is repeated to close the ring. For x =
    // 10, y = 20 it runs (10, 20), (18, 20), (18, 28), (10, 28), (10, 20).
    return {x, y, x + SquareSide, y, x + SquareSide, y + SquareSide, x, y + SquareSide, x, y};
}

MultiPolygon* makeSquares()
{
    const std::vector<double>& xy = corners();
    MultiPolygon* squares = GeometryFactory::createMultiPolygon();
    for (std::size_t i = 0; i < xy.size(); i += 2)
        squares->addPolygon(makePolygon(squareRing(xy[i], xy[i + 1])), true);
    return squares;
}

// ---- raw GEOS -------------------------------------------------------------------

GEOSGeometry* rawPolygon(GEOSContextHandle_t h, const std::vector<double>& xy)
{
    // Ownership moves up at each step: the ring takes the sequence and the polygon takes the ring,
    // so the caller destroys just the returned polygon. The two zeros say that the buffer carries
    // neither Z nor M.
    GEOSCoordSequence* sequence =
        GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned int>(xy.size() / 2), 0, 0);
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, sequence);
    return GEOSGeom_createPolygon_r(h, shell, nullptr, 0);
}

// Reads every coordinate of a GEOS result, as a conversion back would.
std::size_t readCoordinates(GEOSContextHandle_t h, const GEOSGeometry* g, std::vector<double>& buffer)
{
    // Polygons and collections have no coordinate sequence of their own, so they are walked down
    // to their rings. The ring and member pointers belong to g and must not be destroyed here. A
    // square with one square hole yields 5 + 5 = 10.
    const int type = GEOSGeomTypeId_r(h, g);
    if (type == GEOS_POLYGON) {
        std::size_t total = readCoordinates(h, GEOSGetExteriorRing_r(h, g), buffer);
        const int holes = GEOSGetNumInteriorRings_r(h, g);
        for (int i = 0; i < holes; ++i)
            total += readCoordinates(h, GEOSGetInteriorRingN_r(h, g, i), buffer);
        return total;
    }
    if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        std::size_t total = 0;
        const int count = GEOSGetNumGeometries_r(h, g);
        for (int i = 0; i < count; ++i)
            total += readCoordinates(h, GEOSGetGeometryN_r(h, g, i), buffer);
        return total;
    }
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, g);
    unsigned int size = 0;
    GEOSCoordSeq_getSize_r(h, sequence, &size);
    // The buffer is resized for each ring and overwritten by the next, so at the end it holds just
    // the last ring read, while the returned count covers them all.
    buffer.resize(2 * static_cast<std::size_t>(size));
    if (size > 0)
        GEOSCoordSeq_copyToBuffer_r(h, sequence, buffer.data(), 0, 0);
    return size;
}

// ---- prepared point-in-polygon ---------------------------------------------------

void BM_PreparedContains_Bridge(benchmark::State& state)
{
    Polygon* polygon = makePolygon(outline());
    const std::vector<double>& xy = points();
    std::vector<Point> candidates;
    candidates.reserve(PointCount);
    for (std::size_t i = 0; i < xy.size(); i += 2)
        candidates.emplace_back(xy[i], xy[i + 1]);

    for (auto _ : state) {
        // Preparation is timed too: one iteration pays for one create, a million tests and one
        // destroy.
        PreparedGeometry* prepared = GeometryPreparedAlgo::create(polygon);
        long inside = 0;
        for (const Point& p : candidates)
            inside += GeometryPreparedAlgo::preparedcontains(prepared, &p) ? 1 : 0;
        GeometryPreparedAlgo::destroy(prepared);
        benchmark::DoNotOptimize(inside);
        state.counters["inside"] = static_cast<double>(inside);
    }
    GeometryFactory::destoryGeometry(polygon);
}

void BM_PreparedContains_RawGeos(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    const std::vector<double>& xy = points();
    for (auto _ : state) {
        GEOSGeometry* polygon = rawPolygon(h, outline());
        // The prepared form refers to the polygon without taking it over, so the polygon must
        // outlive it. The two destroy calls below follow that order.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, polygon);
        long inside = 0;
        for (std::size_t i = 0; i < xy.size(); i += 2) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, xy[i], xy[i + 1]);
            // GEOS answers 1 for true, 0 for false and 2 for an exception, so comparing with 1
            // keeps a failed test out of the count. A point exactly on the boundary is not
            // contained.
            inside += GEOSPreparedContains_r(h, prepared, point) == 1 ? 1 : 0;
            GEOSGeom_destroy_r(h, point);
        }
        GEOSPreparedGeom_destroy_r(h, prepared);
        GEOSGeom_destroy_r(h, polygon);
        benchmark::DoNotOptimize(inside);
        state.counters["inside"] = static_cast<double>(inside);
    }
    GEOS_finish_r(h);
}

// ---- union of overlapping squares --------------------------------------------

void BM_UnionSquares_Bridge(benchmark::State& state)
{
    MultiPolygon* squares = makeSquares();
    for (auto _ : state) {
        Geometry* merged = GeometryAlgo::unaryUnion(squares);
        benchmark::DoNotOptimize(merged);
        GeometryFactory::destoryGeometry(merged);
    }
    // The area, outside the timed loop, shows that both sides did the same work.
    Geometry* merged = GeometryAlgo::unaryUnion(squares);
    state.counters["area"] = GeometryAlgo::getArea(merged);
    GeometryFactory::destoryGeometry(merged);
    GeometryFactory::destoryGeometry(squares);
}

void BM_UnionSquares_RawGeos(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    const std::vector<double>& xy = corners();
    std::vector<double> buffer;
    for (auto _ : state) {
        // The collection takes over the member polygons but not the pointer array. New polygons
        // are therefore needed on each pass, and destroying squares frees all 10,000 of them.
        std::vector<GEOSGeometry*> members;
        members.reserve(SquareCount);
        for (std::size_t i = 0; i < xy.size(); i += 2)
            members.push_back(rawPolygon(h, squareRing(xy[i], xy[i + 1])));
        GEOSGeometry* squares = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, members.data(),
                                                            static_cast<unsigned int>(members.size()));
        GEOSGeometry* merged = GEOSUnaryUnion_r(h, squares);
        benchmark::DoNotOptimize(readCoordinates(h, merged, buffer));
        // The area is a check on the result and not part of the job, so the clock stops for it.
        state.PauseTiming();
        double area = 0.0;
        GEOSArea_r(h, merged, &area);
        state.counters["area"] = area;
        state.ResumeTiming();
        GEOSGeom_destroy_r(h, merged);
        GEOSGeom_destroy_r(h, squares);
    }
    GEOS_finish_r(h);
}

} // namespace

BENCHMARK(BM_PreparedContains_Bridge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreparedContains_RawGeos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnionSquares_Bridge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnionSquares_RawGeos)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
