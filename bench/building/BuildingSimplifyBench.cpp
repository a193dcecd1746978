// Area-maintaining building simplification at a resolution of 1 m (length
// limit 3.5 m) over the Liechtenstein buildings tiled 10 x 10 (372,300
// outlines): the regularisation alone, and regularisation plus shortest-edge
// generalization, beside GEOSTopologyPreserveSimplify at 3.5 m of the same
// outlines in the same run.

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/building/BuildingSimplify.h>
#include <Mathematics/Matrix3T.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosPolygon.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <vector>

namespace {

using namespace Vel;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Polygon;
using KernelTest::OwnedGeometry;
using KernelTest::OwnedPolygon;

constexpr double kResolution = 1.0;
constexpr double kLength = 3.5 * kResolution;
constexpr int kTiles = 10;

// Builds the outlines on the first call and keeps them in a function static. Each benchmark calls
// this before its timing loop, so reading and copying the buildings stays out of the measured
// time, and all variants see the same outlines in the same order.
const std::vector<OwnedPolygon>& tiled()
{
    static std::vector<OwnedPolygon> made = [] {
        std::vector<OwnedPolygon> buildings;
        KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein/buildings"));
        for (auto& part : layer.polygons())
            buildings.push_back(std::move(part.second));
        std::vector<OwnedPolygon> out;
        // Without buildings there is no first envelope to start the box from, so the empty list
        // goes back before buildings[0] is read.
        if (buildings.empty())
            return out;
        Geometries::Envelope box = buildings[0]->getEnvelope();
        for (const OwnedPolygon& b : buildings)
            box.expandToInclude(b->getEnvelope());
        for (int tx = 0; tx < kTiles; ++tx)
            for (int ty = 0; ty < kTiles; ++ty)
                for (const OwnedPolygon& b : buildings) {
                    // Each tile moves its own clone, since the transform works in place and the
                    // source must stay put for the next tile. The steps are the width and height
                    // of the box around all buildings: tile (3, 2) shifts by three widths and two
                    // heights, tile (0, 0) by nothing. The list takes over the raw pointer.
                    Polygon* copy = b->clone();
                    Algorithm::GeometryAlgorithm::transformGeometry(
                        Mathematics::Matrix3T<double>::Translation(tx * box.getWidth(), ty * box.getHeight()), copy);
                    out.emplace_back(copy);
                }
        return out;
    }();
    return made;
}

void run(benchmark::State& state, bool generalize)
{
    const std::vector<OwnedPolygon>& outlines = tiled();
    // One simplifier serves all outlines; setGeometry gives it the next one before each
    // preprocessing.
    CartoKernel::BuildingSimplify simplify;
    simplify.setResolution(false, -kResolution);
    simplify.initialize();
    double vertices = 0;
    for (auto _ : state) {
        // Starts again in each iteration, so the counter reports one pass over the outlines and
        // not a sum over passes.
        vertices = 0;
        for (const OwnedPolygon& p : outlines) {
            simplify.setGeometry(p.get());
            simplify.preprocessAreaMaintained(false);
            if (generalize) {
                // Owning the result frees it before the next outline. The vertices below are still
                // counted from the simplifier's rings, with or without this step.
                OwnedGeometry result(simplify.generalizeAreaMaintained());
                benchmark::DoNotOptimize(result.get());
            }
            for (std::size_t k = 0; k < simplify.getRingCount(); ++k)
                vertices += static_cast<double>(simplify.getRing(k).size());
        }
    }
    state.counters["outlines"] = static_cast<double>(outlines.size());
    state.counters["vertices_after"] = vertices;
}

void BM_BuildingSimplifyPreprocessTiled(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_BuildingSimplifyPreprocessTiled)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BuildingSimplifyGeneralizeTiled(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_BuildingSimplifyGeneralizeTiled)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosTopologyPreserveSimplifyTiled(benchmark::State& state)
{
    // The outlines are converted before the loop, so only simplifying, counting and destroying
    // each result are timed.
    std::vector<GEOSGeometry*> outlines;
    for (const OwnedPolygon& p : tiled())
        outlines.push_back(BenchGeos::polygon(BenchGeos::context(), p.get()));
    double vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (GEOSGeometry* g : outlines) {
            GEOSGeometry* simplified = GEOSTopologyPreserveSimplify_r(BenchGeos::context(), g, kLength);
            // GEOS counts the closing point of a ring too, so a plain rectangle adds 5.
            vertices += GEOSGetNumCoordinates_r(BenchGeos::context(), simplified);
            GEOSGeom_destroy_r(BenchGeos::context(), simplified);
        }
    }
    state.counters["outlines"] = static_cast<double>(outlines.size());
    state.counters["vertices_after"] = vertices;
    for (GEOSGeometry* g : outlines)
        GEOSGeom_destroy_r(BenchGeos::context(), g);
}
BENCHMARK(BM_GeosTopologyPreserveSimplifyTiled)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
