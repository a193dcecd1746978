// Skeleton lines of the refinement kernel on real polygons: the 180
// Liechtenstein land-use polygons and the Liechtenstein waterways united and
// buffered by 10 m (each polygon of the buffer on its own).
//  - Triangulation: per polygon, the triangulation the skeleton operators
//    make (TriangleGenerate, seed method, the polygon as source);
//  - Extract: the triangulation plus SkeletonLineExtract::process with its
//    branch passes (tShapeLength 20 m, crossLength 10 m);
//  - Optimize: the triangulation plus
//    SkeletonLinesOptimize::dealOptimizeSkeletonLines, the whole main pass
//    as the skeleton operator runs it (tShapeLength 20 m, crossLength 10 m,
//    the end triangles inside the polygon);
//  - CgalStraightSkeleton: CGAL's interior straight skeleton;
//  - VoronoiBaseline: the outline densified at 2 m, the GEOS Voronoi
//    diagram of its vertices, the edges kept where the prepared polygon
//    contains them.
// The same contenders run on meandering corridor polygons (a band 10 wide
// round a sine of amplitude 200) of 1,000, 10,000 and 100,000 vertices.
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving
// to alternate the contenders.

#include <RefineKernel/Skeleton/SkeletonLineExtract.h>
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "CgalSkeletonRun.h"
#include "PerPolygonRun.h"
#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using KernelTest::OwnedGeometry;

// Pairs TriangleGenerate::create() with destroy(), so that a unique_ptr ends the object through
// the kernel's own call and not through delete. unique_ptr skips the deleter when it holds null.
struct GenerateRelease {
    void operator()(CartoKernel::TriangleGenerate* generate) const { CartoKernel::TriangleGenerate::destroy(generate); }
};
typedef std::unique_ptr<CartoKernel::TriangleGenerate, GenerateRelease> OwnedGenerate;

// Read on the first call and kept in a static for the rest of the run, so the benchmarks that
// share the set pay for the file once, before their timed loops start. When the shapefile is
// missing the vector stays empty, which the runners turn into a skipped benchmark; the next call
// then looks for the file again.
const std::vector<OwnedGeometry>& landUse()
{
    static std::vector<OwnedGeometry> polygons;
    if (polygons.empty()) {
        const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/landuse";
        if (std::filesystem::exists(path + ".shp")) {
            KernelTest::ShapeLayerReader reader(path);
            // release() moves each polygon out of the reader's entry into the static vector, so
            // the polygons outlive the reader, which ends with this block.
            for (auto& entry : reader.polygons())
                polygons.emplace_back(entry.second.release());
        }
    }
    return polygons;
}

// Cached like landUse(). The lines go through one union and one buffer, so where the 10 m bands of
// neighbouring streams meet they form one polygon; the buffer is then taken apart into its
// polygons, each of which becomes an entry.
const std::vector<OwnedGeometry>& waterways()
{
    static std::vector<OwnedGeometry> polygons;
    if (polygons.empty()) {
        const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/waterways";
        if (std::filesystem::exists(path + ".shp")) {
            KernelTest::ShapeLayerReader reader(path);
            Geometries::GeoVectorT<Geometries::Geometry*> lines;
            for (auto& line : reader.lines())
                lines.push_back(line.release());
            OwnedGeometry collection(Geometries::GeometryFactory::createGeometryCollection(lines, true));
            OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(collection.get()));
            OwnedGeometry buffered(GeosBridge::GeometryAlgo::buffer(united.get(), 10.0));
            Geometries::GeoVectorT<const Geometries::Geometry*> parts;
            Algorithm::GeometryUtil::getPureGeometry(buffered.get(), Geometries::GeometryType_Polygon, parts);
            // The parts are reached through buffered, which is destroyed at the end of this block,
            // so the vector stores clones of its own.
            for (const Geometries::Geometry* part : parts)
                polygons.emplace_back(part->clone());
        }
    }
    return polygons;
}

// The flag and the source must be set before buildDelaunayTopo, which works from them. The caller
// owns the result and has to keep it alive while it uses the raw topology pointer taken from it.
OwnedGenerate triangulate(const Geometries::Geometry* polygon)
{
    OwnedGenerate generate(CartoKernel::TriangleGenerate::create());
    generate->setFlagInGeosSeedMethod(true);
    generate->addSourceGeometry(polygon, -1);
    generate->buildDelaunayTopo(false, true, false, 2, false, true);
    return generate;
}

// Unwraps each owned entry to the raw pointer the contenders take. The counts they return are
// summed into the "items" counter, so what an item is depends on the contender: triangles, arcs or
// Voronoi edges.
template <class Run>
void perPolygon(benchmark::State& state, const std::vector<OwnedGeometry>& polygons, Run run)
{
    SkeletonBench::runPerPolygon(state, polygons, [&](const OwnedGeometry& polygon) { return run(polygon.get()); });
}

// The share of the time that extractLines and optimizeLines also spend, since both triangulate
// afresh in every call; set this result beside theirs to see the cost of the skeleton pass alone.
std::size_t triangulationOnly(const Geometries::Geometry* polygon)
{
    OwnedGenerate generate = triangulate(polygon);
    return generate->getDelaunayTopology()->getTriTopoPolygonSize();
}

std::size_t extractLines(const Geometries::Geometry* polygon)
{
    // Declared before extract and so destroyed after it: the raw generator and topology pointers
    // handed over below stay valid for the whole life of extract.
    OwnedGenerate generate = triangulate(polygon);
    RefineKernel::SkeletonLineExtract extract;
    extract.setTShapeLength(20.0);
    extract.setCrossLength(10.0);
    extract.setTriangleGenerate(generate.get());
    extract.setDelaunayTopology(generate->getDelaunayTopology());
    extract.process();
    // A run that leaves no topology counts as zero arcs.
    return extract.getTopology() ? extract.getTopology()->getTopoArcsSize() : 0;
}

std::size_t optimizeLines(const Geometries::Geometry* polygon)
{
    // As in extractLines, the generator must outlive the optimiser that holds raw pointers to it,
    // hence the order of the two declarations.
    OwnedGenerate generate = triangulate(polygon);
    RefineKernel::SkeletonLinesOptimize optimize;
    optimize.setTShapeLength(20.0);
    optimize.setCrossLength(10.0);
    optimize.setTriangleGenerate(generate.get());
    optimize.setDelaunayTopology(generate->getDelaunayTopology());
    optimize.setDelaunayTriangleInPolygon(true);
    optimize.dealOptimizeSkeletonLines();
    return optimize.getTopology()->getTopoArcsSize();
}

// Has the signature of a GEOS message handler and drops the text, so that notices and errors print
// nothing in the middle of the benchmark output.
void quiet(const char*, ...) {}

// The ring's vertices with points added so that no step exceeds the spacing.
void densify(const Geometries::LineString* ring, double spacing, GEOSContextHandle_t h,
             std::vector<GEOSGeometry*>& points)
{
    // Each segment adds its start but not its end, which the next segment adds. As the ring is
    // closed, its last point repeats the first and is left out, so no corner is added twice.
    // Writing i + 1 < count also keeps an empty ring from wrapping below zero.
    for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
        const Geometries::Point& a = ring->getPoint(i);
        const Geometries::Point& b = ring->getPoint(i + 1);
        const double length = std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
        // A segment of length 5 at spacing 2 gives ceil(2.5) = 3 steps, with points at 0, 1.67 and
        // 3.33 along it. A zero-length segment would give 0 steps; the lower bound of 1 still adds
        // its start.
        const int steps = std::max(1, static_cast<int>(std::ceil(length / spacing)));
        for (int k = 0; k < steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            points.push_back(GEOSGeom_createPointFromXY_r(h, a.getX() + (b.getX() - a.getX()) * t,
                                                          a.getY() + (b.getY() - a.getY()) * t));
        }
    }
}

// Copies every vertex including the closing one, since GEOS accepts a linear ring only when its
// first and last points agree. The ring takes over the sequence, and the caller owns the ring.
GEOSGeometry* geosRing(GEOSContextHandle_t h, const Geometries::LineString* ring)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring->getPointsCount()), 2);
    for (unsigned i = 0; i < ring->getPointsCount(); ++i)
        GEOSCoordSeq_setXY_r(h, sequence, i, ring->getPoint(i).getX(), ring->getPoint(i).getY());
    return GEOSGeom_createLinearRing_r(h, sequence);
}

// Approximates the medial axis: the outline's densified vertices are the sites, and the cell edges
// lying wholly inside the polygon are counted. Building the GEOS geometries happens in here, so it
// is part of the measured time. The cast below is unchecked, so the geometry must be a polygon.
std::size_t voronoiLines(const Geometries::Geometry* geometry, GEOSContextHandle_t h)
{
    const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
    std::vector<GEOSGeometry*> points;
    std::vector<GEOSGeometry*> holes;
    densify(polygon->getExteriorRing(), 2.0, h, points);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        densify(polygon->getInteriorRing(i), 2.0, h, points);
        holes.push_back(geosRing(h, polygon->getInteriorRing(i)));
    }
    // The polygon takes over the shell and the holes, and the collection below takes over the
    // points; the vectors keep only stale pointers, so just area and sites are destroyed at the
    // end.
    GEOSGeometry* area = GEOSGeom_createPolygon_r(h, geosRing(h, polygon->getExteriorRing()), holes.data(),
                                                  static_cast<unsigned>(holes.size()));
    GEOSGeometry* sites = GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, points.data(),
                                                      static_cast<unsigned>(points.size()));
    // No clipping envelope, no snapping tolerance, and the last argument asks for the edges
    // instead of the cell polygons. The result is null when GEOS fails, which then counts as zero
    // edges.
    GEOSGeometry* edges = GEOSVoronoiDiagram_r(h, sites, nullptr, 0.0, 1);
    // Preparing indexes the area once, which pays off because every edge is tested against the
    // same polygon.
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, area);
    std::size_t kept = 0;
    const int count = edges ? GEOSGetNumGeometries_r(h, edges) : 0;
    for (int i = 0; i < count; ++i) {
        // The predicate returns 2 on an exception, so comparing with 1 keeps a failed test from
        // being counted. An edge that crosses the outline is not contained and drops out.
        if (GEOSPreparedContains_r(h, prepared, GEOSGetGeometryN_r(h, edges, i)) == 1)
            ++kept;
    }
    // The prepared geometry refers to area without owning it, so it has to go first.
    GEOSPreparedGeom_destroy_r(h, prepared);
    if (edges)
        GEOSGeom_destroy_r(h, edges);
    GEOSGeom_destroy_r(h, sites);
    GEOSGeom_destroy_r(h, area);
    return kept;
}

// The rings are converted before the timed loop, so only the skeleton construction is measured,
// whereas the Voronoi run converts its input within the timing.
void runCgal(benchmark::State& state, const std::vector<OwnedGeometry>& polygons)
{
    std::vector<std::vector<std::vector<double> > > rings;
    for (const OwnedGeometry& polygon : polygons)
        rings.push_back(StraightSkeletonCgal::ringsOf(static_cast<const Geometries::Polygon*>(polygon.get())));
    // runInteriorSkeletons has no check for an empty set, so it is made here.
    if (rings.empty()) {
        state.SkipWithError("the Liechtenstein data is absent");
        return;
    }
    StraightSkeletonCgal::runInteriorSkeletons(state, rings);
}

// One GEOS context serves the whole run, so setting it up is not timed. voronoiLines destroys what
// it creates before returning, so nothing is left when the context is finished; a skipped run
// reaches that call too.
void runVoronoi(benchmark::State& state, const std::vector<OwnedGeometry>& polygons)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, quiet);
    GEOSContext_setErrorHandler_r(h, quiet);
    perPolygon(state, polygons, [h](const Geometries::Geometry* polygon) { return voronoiLines(polygon, h); });
    GEOS_finish_r(h);
}

// A band of width 10 round y = 200 sin(2 pi x / 2000), half the vertices on
// each bank, one a unit of x.
const std::vector<OwnedGeometry>& corridor(int vertices)
{
    // References to a map's elements stay valid when other sizes are inserted later, so the
    // returned vector can be held by the caller.
    static std::map<int, std::vector<OwnedGeometry> > made;
    std::vector<OwnedGeometry>& polygons = made[vertices];
    if (!polygons.empty())
        return polygons;
    const double amplitude = 200.0;
    const double wave = 2.0 * M_PI / 2000.0;
    const double halfWidth = 5.0;
    Geometries::GeoVectorT<Geometries::Point> left;
    Geometries::GeoVectorT<Geometries::Point> right;
    for (int i = 0; i < vertices / 2; ++i) {
        const double x = i;
        const double y = amplitude * std::sin(wave * x);
        // The slope is the curve's derivative, and (-slope, 1) / norm its unit normal. At x = 0
        // the slope is about 0.628 and norm 1.181, which puts the banks at (2.66, -4.23) and
        // (-2.66, 4.23), 10 apart. The tightest bend has a radius of about 507, far more than
        // halfWidth, so a bank does not fold over itself.
        const double slope = amplitude * wave * std::cos(wave * x);
        const double norm = std::sqrt(1.0 + slope * slope);
        right.push_back(Geometries::Point(x + halfWidth * slope / norm, y - halfWidth / norm));
        left.push_back(Geometries::Point(x - halfWidth * slope / norm, y + halfWidth / norm));
    }
    Geometries::GeoVectorT<Geometries::Point> ring;
    for (std::size_t i = 0; i < right.size(); ++i)
        ring.push_back(right[i]);
    // The left bank is walked backwards so that the ring runs out along one bank and home along
    // the other without crossing. The test comes before the decrement, so the unsigned index
    // visits size - 1 down to 0 and stops without wrapping.
    for (std::size_t i = left.size(); i-- > 0;)
        ring.push_back(left[i]);
    // Closes the ring: 1,000 vertices make 1,001 points, 500 from each bank and the repeated first
    // one.
    ring.push_back(ring[0]);
    polygons.emplace_back(
        Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(ring), true));
    return polygons;
}

// The argument is the vertex count given by Arg at registration. The corridor is built, or fetched
// from the cache, before the timed loop begins.
void BM_TriangulationCorridor(benchmark::State& state)
{
    perPolygon(state, corridor(static_cast<int>(state.range(0))), triangulationOnly);
}
void BM_OptimizeCorridor(benchmark::State& state)
{
    perPolygon(state, corridor(static_cast<int>(state.range(0))), optimizeLines);
}
void BM_CgalStraightSkeletonCorridor(benchmark::State& state)
{
    runCgal(state, corridor(static_cast<int>(state.range(0))));
}
void BM_VoronoiBaselineCorridor(benchmark::State& state)
{
    runVoronoi(state, corridor(static_cast<int>(state.range(0))));
}

void BM_TriangulationLandUse(benchmark::State& state) { perPolygon(state, landUse(), triangulationOnly); }
void BM_ExtractLandUse(benchmark::State& state) { perPolygon(state, landUse(), extractLines); }
void BM_OptimizeLandUse(benchmark::State& state) { perPolygon(state, landUse(), optimizeLines); }
void BM_CgalStraightSkeletonLandUse(benchmark::State& state) { runCgal(state, landUse()); }
void BM_VoronoiBaselineLandUse(benchmark::State& state) { runVoronoi(state, landUse()); }
void BM_TriangulationWaterways(benchmark::State& state) { perPolygon(state, waterways(), triangulationOnly); }
void BM_ExtractWaterways(benchmark::State& state) { perPolygon(state, waterways(), extractLines); }
void BM_OptimizeWaterways(benchmark::State& state) { perPolygon(state, waterways(), optimizeLines); }
void BM_CgalStraightSkeletonWaterways(benchmark::State& state) { runCgal(state, waterways()); }
void BM_VoronoiBaselineWaterways(benchmark::State& state) { runVoronoi(state, waterways()); }

} // namespace

BENCHMARK(BM_TriangulationLandUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractLandUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeLandUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalStraightSkeletonLandUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoronoiBaselineLandUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulationWaterways)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractWaterways)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeWaterways)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalStraightSkeletonWaterways)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoronoiBaselineWaterways)->Unit(benchmark::kMillisecond);

// Each step has ten times the vertices of the one before, so a contender that scales linearly
// takes about ten times as long, and a quadratic one about a hundred times.
BENCHMARK(BM_TriangulationCorridor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeCorridor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalStraightSkeletonCorridor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoronoiBaselineCorridor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
