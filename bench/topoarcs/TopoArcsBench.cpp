// PolygonCovertTopoArc over a coverage of 100,000 quadrilaterals (a grid
// whose shared corners are jittered, so neighbouring cells share their
// corners exactly) beside GEOSCoverageUnion_r of the same polygons.
//
// Both sides find the boundary stretches that neighbours share: the
// converter emits each shared stretch once as an arc, the coverage union
// drops the shared edges and keeps the outline. The GEOS polygons are made
// once, outside the timed region, as are our own.

#include <Algorithm/topology/PolygonCovertTopoArc.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdarg>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Vel::Algorithm::PolygonCovertTopoArc;
using Vel::Algorithm::TopoArc;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;

constexpr int kSide = 317;  // 317 x 317 = 100,489 cells

struct Corner {
    double x;
    double y;
};

// The shared corners of the grid, jittered by up to a quarter cell.
const std::vector<Corner>& corners()
{
    static const std::vector<Corner> grid = [] {
        std::mt19937_64 random(20240601);
        std::uniform_real_distribution<double> jitter(-0.25, 0.25);
        std::vector<Corner> c((kSide + 1) * (kSide + 1));
        for (int j = 0; j <= kSide; ++j)
            for (int i = 0; i <= kSide; ++i) {
                const bool border = i == 0 || j == 0 || i == kSide || j == kSide;
                c[j * (kSide + 1) + i] = {i * 10.0 + (border ? 0 : jitter(random) * 10.0),
                                          j * 10.0 + (border ? 0 : jitter(random) * 10.0)};
            }
        return c;
    }();
    return grid;
}

// The four corners of cell (i, j), clockwise as in a shapefile, closed.
std::vector<Corner> cell(int i, int j)
{
    const std::vector<Corner>& c = corners();
    auto at = [&c](int x, int y) { return c[y * (kSide + 1) + x]; };
    return {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j), at(i, j)};
}

struct OurPolygons {
    OurPolygons()
    {
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                GeoVectorT<Point> points;
                for (const Corner& p : cell(i, j))
                    points.push_back(Point(p.x, p.y));
                polygons.push_back(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points), true));
            }
    }
    ~OurPolygons()
    {
        for (Polygon* p : polygons)
            GeometryFactory::destoryGeometry(p);
    }
    std::vector<Polygon*> polygons;
};

const OurPolygons& ourPolygons()
{
    static const OurPolygons polygons;
    return polygons;
}

void geosMessage(const char*, ...) {}

struct GeosCoverage {
    GeosCoverage() : context(GEOS_init_r())
    {
        GEOSContext_setNoticeHandler_r(context, geosMessage);
        GEOSContext_setErrorHandler_r(context, geosMessage);
        std::vector<GEOSGeometry*> parts;
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                const std::vector<Corner> ring = cell(i, j);
                GEOSCoordSequence* seq = GEOSCoordSeq_create_r(context, static_cast<unsigned>(ring.size()), 2);
                for (unsigned k = 0; k < ring.size(); ++k)
                    GEOSCoordSeq_setXY_r(context, seq, k, ring[k].x, ring[k].y);
                parts.push_back(GEOSGeom_createPolygon_r(context, GEOSGeom_createLinearRing_r(context, seq), nullptr, 0));
            }
        collection = GEOSGeom_createCollection_r(context, GEOS_MULTIPOLYGON, parts.data(),
                                                 static_cast<unsigned>(parts.size()));
    }
    ~GeosCoverage()
    {
        GEOSGeom_destroy_r(context, collection);
        GEOS_finish_r(context);
    }
    GEOSContextHandle_t context;
    GEOSGeometry* collection;
};

GeosCoverage& geosCoverage()
{
    static GeosCoverage coverage;
    return coverage;
}

void BM_PolygonCovertTopoArc(benchmark::State& state)
{
    const OurPolygons& input = ourPolygons();
    std::size_t arcs = 0;
    for (auto _ : state) {
        PolygonCovertTopoArc converter;
        int id = 0;
        for (const Polygon* p : input.polygons)
            converter.addGeometry(p, id++, 0, 0, -1);
        converter.split();
        arcs = converter.getResult().size();
        benchmark::DoNotOptimize(arcs);
    }
    state.counters["polygons"] = static_cast<double>(input.polygons.size());
    state.counters["arcs"] = static_cast<double>(arcs);
}
BENCHMARK(BM_PolygonCovertTopoArc)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeosCoverageUnion(benchmark::State& state)
{
    GeosCoverage& coverage = geosCoverage();
    int rings = 0;
    for (auto _ : state) {
        GEOSGeometry* merged = GEOSCoverageUnion_r(coverage.context, coverage.collection);
        rings = merged == nullptr ? -1 : GEOSGetNumGeometries_r(coverage.context, merged);
        GEOSGeom_destroy_r(coverage.context, merged);
        benchmark::DoNotOptimize(rings);
    }
    state.counters["polygons"] = static_cast<double>(GEOSGetNumGeometries_r(coverage.context, coverage.collection));
    state.counters["outputParts"] = rings;
}
BENCHMARK(BM_GeosCoverageUnion)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
