// Ring shape identification on real outlines, each beside a baseline in the
// same run (inputs are read and converted before timing):
//  - Buildings: RingShapeIdentify::identify with the no-skeleton bit over
//    the exterior rings of the Liechtenstein buildings, beside a plain GEOS
//    pass per ring (minimum rotated rectangle and the area ratio);
//  - LandUse: identify with the centre line over the exterior rings of the
//    Liechtenstein land use, beside TriangleGenerate alone building the
//    same triangulation of the same outlines.
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving
// to alternate the contenders.

#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using KernelTest::OwnedGeometry;
using RefineKernel::RingShapeIdentify;

// The exterior rings of a layer's polygons, each as a polygon of its own.
std::vector<OwnedGeometry> outlinesOf(const char* layer)
{
    // An empty list means that the layer is missing, and the benchmarks skip themselves on it.
    // Holes are dropped: each outline has just the exterior ring.
    std::vector<OwnedGeometry> outlines;
    const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layer;
    if (!std::filesystem::exists(path + ".shp"))
        return outlines;
    KernelTest::ShapeLayerReader reader(path);
    for (auto& entry : reader.polygons())
        outlines.emplace_back(Geometries::GeometryFactory::createPolygon(entry.second->getExteriorRing(), false));
    return outlines;
}

const std::vector<OwnedGeometry>& buildings()
{
    // Read once and kept for the run. Each benchmark calls this before its loop, so reading the
    // file is never timed.
    static std::vector<OwnedGeometry> outlines = outlinesOf("buildings");
    return outlines;
}

const std::vector<OwnedGeometry>& landUse()
{
    static std::vector<OwnedGeometry> outlines = outlinesOf("landuse");
    return outlines;
}

const Geometries::LinearRing* ringOf(const OwnedGeometry& polygon)
{
    // The ring is borrowed from the polygon and is good as long as the outline list. The cast
    // relies on outlinesOf storing nothing but polygons.
    return static_cast<const Geometries::Polygon*>(polygon.get())->getExteriorRing();
}

void quiet(const char*, ...) {}

// The building outlines as GEOS polygons, together with the context that made them, so that the
// conversion is done once and outside the timing.
struct GeosRings {
    GeosRings()
    {
        handle = GEOS_init_r();
        GEOSContext_setNoticeHandler_r(handle, quiet);
        GEOSContext_setErrorHandler_r(handle, quiet);
        for (const OwnedGeometry& polygon : buildings()) {
            const Geometries::LinearRing* ring = ringOf(polygon);
            const unsigned int n = static_cast<unsigned int>(ring->getPointsCount());
            // Ownership moves up step by step: the ring takes over the sequence and the polygon
            // takes over the ring. Only the polygon has to be kept and destroyed.
            GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(handle, n, 2);
            for (unsigned int i = 0; i < n; ++i) {
                GEOSCoordSeq_setX_r(handle, sequence, i, ring->getPoint(i).getX());
                GEOSCoordSeq_setY_r(handle, sequence, i, ring->getPoint(i).getY());
            }
            polygons.push_back(GEOSGeom_createPolygon_r(handle, GEOSGeom_createLinearRing_r(handle, sequence),
                                                        nullptr, 0));
        }
    }
    ~GeosRings()
    {
        // The polygons are destroyed first, as that still needs the context, which is closed last.
        for (GEOSGeometry* polygon : polygons)
            GEOSGeom_destroy_r(handle, polygon);
        GEOS_finish_r(handle);
    }
    GEOSContextHandle_t handle;
    std::vector<GEOSGeometry*> polygons;
};

void BM_Buildings_Identify(benchmark::State& state)
{
    const auto& outlines = buildings();
    if (outlines.empty()) {
        state.SkipWithError("no Liechtenstein buildings");
        return;
    }
    // One identifier serves all rings and passes. It is created after the check for an empty
    // layer, so the early return has nothing to release.
    RingShapeIdentify* identify = RingShapeIdentify::create();
    for (auto _ : state) {
        int codes = 0;
        for (const OwnedGeometry& polygon : outlines) {
            // Clears the state of the previous ring before the next one is set.
            identify->reset();
            identify->setLinearRing(ringOf(polygon));
            codes += identify->identify(RingShapeIdentify::kNoSkeleton);
        }
        // The sum of the codes has no meaning of its own. It gives the calls a used result, so
        // that the compiler can't drop them.
        benchmark::DoNotOptimize(codes);
    }
    RingShapeIdentify::destroy(identify);
    state.counters["rings"] = static_cast<double>(outlines.size());
}

void BM_Buildings_GeosRectangleRatio(benchmark::State& state)
{
    // Static, so repeated calls of this function reuse the converted polygons.
    static GeosRings rings;
    if (rings.polygons.empty()) {
        state.SkipWithError("no Liechtenstein buildings");
        return;
    }
    for (auto _ : state) {
        int near = 0;
        for (GEOSGeometry* polygon : rings.polygons) {
            GEOSGeometry* box = GEOSMinimumRotatedRectangle_r(rings.handle, polygon);
            // Both areas start at 0, so a call that fails leaves a 0 behind and the ring isn't
            // counted.
            double area = 0;
            double boxArea = 0;
            GEOSArea_r(rings.handle, polygon, &area);
            GEOSArea_r(rings.handle, box, &boxArea);
            // The ratio is 1 for a perfect rectangle. A 10 by 10 square with a 2 by 2 corner cut
            // out gives 96 / 100 and counts; with a 5 by 5 corner cut out it gives 0.75 and
            // doesn't. The test for a positive box area comes first and prevents a division by
            // zero for a degenerate outline.
            near += boxArea > 0 && area / boxArea > 0.9 ? 1 : 0;
            GEOSGeom_destroy_r(rings.handle, box);
        }
        benchmark::DoNotOptimize(near);
    }
}

void BM_LandUse_Identify(benchmark::State& state)
{
    const auto& outlines = landUse();
    if (outlines.empty()) {
        state.SkipWithError("no Liechtenstein land use");
        return;
    }
    RingShapeIdentify* identify = RingShapeIdentify::create();
    for (auto _ : state) {
        int codes = 0;
        for (const OwnedGeometry& polygon : outlines) {
            identify->reset();
            identify->setLinearRing(ringOf(polygon));
            // Without the no-skeleton bit the centre line is computed too, which makes this the
            // costlier path and the one to set against the triangulation below.
            codes += identify->identify(0);
        }
        benchmark::DoNotOptimize(codes);
    }
    RingShapeIdentify::destroy(identify);
    state.counters["rings"] = static_cast<double>(outlines.size());
}

void BM_LandUse_TriangulationAlone(benchmark::State& state)
{
    const auto& outlines = landUse();
    if (outlines.empty()) {
        state.SkipWithError("no Liechtenstein land use");
        return;
    }
    CartoKernel::TriangleGenerate* generate = CartoKernel::TriangleGenerate::create();
    for (auto _ : state) {
        std::size_t triangles = 0;
        for (const OwnedGeometry& polygon : outlines) {
            // Sources add up in the generator, so it is reset before each outline; the topology is
            // read before the next reset.
            generate->reset();
            generate->addSourceGeometry(polygon.get(), CartoKernel::TriangleGenerate::kNoAttribute);
            // These arguments have to match the triangulation that the identification builds. If
            // one side changes alone, the two land-use rows no longer show how much of the time
            // the triangulation takes.
            generate->buildDelaunayTopo(false, true, false, 2, false, true);
            // Counting the triangles gives the build a result that is used, as the codes do above.
            triangles += generate->getDelaunayTopology()->getTriTopoPolygons().size();
        }
        benchmark::DoNotOptimize(triangles);
    }
    CartoKernel::TriangleGenerate::destroy(generate);
}

// All four use the same unit, so each contender can be read directly against its baseline.
BENCHMARK(BM_Buildings_Identify)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Buildings_GeosRectangleRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandUse_Identify)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandUse_TriangulationAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
