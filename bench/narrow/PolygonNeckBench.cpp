// The necks of the Liechtenstein buildings (densified to 1 m, average
// length and single height 3 m), once and in 25 copies each shifted east by
// the layer's width, beside a GEOS neck cut of the same buildings (opening
// by buffer -1.5 m and +1.5 m, difference with the source). Counters: the
// buildings and the necks (or the difference pieces) found. One iteration
// each.

#include <CartoKernel/narrow/PolygonNeckProcessor.h>

#include <Geometries/Polygon.h>

#include "../common/GeosPolygon.h"
#include "../common/RealPolygons.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonNeckProcessor;
using BenchRealPolygons::OwnedPolygon;

constexpr double kOpening = 1.5;
constexpr int kQuadrantSegments = 8;

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

// The buildings in as many shifted copies as the benchmark's argument.
const std::vector<OwnedPolygon>& copies(const benchmark::State& state)
{
    return BenchRealPolygons::shiftedCopies("buildings", static_cast<int>(state.range(0)));
}

void BM_PolygonNeckProcessor(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = copies(state);
    std::size_t necks = 0;
    for (auto _ : state) {
        necks = 0;
        PolygonNeckProcessor processor;
        processor.setDensityScal(-1);
        processor.setDensityThreshold(1);
        processor.setAverageLengthThreshold(3);
        processor.setSingleHeightThreshold(3);
        for (const OwnedPolygon& polygon : polygons) {
            processor.setSourceGeometry(polygon.get());
            processor.calcResultGeometry();
            necks += processor.getNeckGeometry().size();
            benchmark::DoNotOptimize(processor.getResultGeometry());
            processor.reset();
        }
    }
    state.counters["buildings"] = static_cast<double>(polygons.size());
    state.counters["necks"] = static_cast<double>(necks);
}

void BM_GeosNeckCut(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = copies(state);
    std::vector<GEOSGeometry*> inputs;
    for (const OwnedPolygon& polygon : polygons)
        inputs.push_back(BenchGeos::polygon(geos(), polygon.get()));
    std::size_t pieces = 0;
    for (auto _ : state) {
        pieces = 0;
        for (GEOSGeometry* input : inputs) {
            GEOSGeometry* shrunk = GEOSBuffer_r(geos(), input, -kOpening, kQuadrantSegments);
            GEOSGeometry* opened = GEOSBuffer_r(geos(), shrunk, kOpening, kQuadrantSegments);
            GEOSGeometry* cut = GEOSDifference_r(geos(), input, opened);
            if (cut != nullptr && GEOSisEmpty_r(geos(), cut) == 0)
                pieces += static_cast<std::size_t>(GEOSGetNumGeometries_r(geos(), cut));
            for (GEOSGeometry* made : {shrunk, opened, cut})
                GEOSGeom_destroy_r(geos(), made);
        }
    }
    for (GEOSGeometry* input : inputs)
        GEOSGeom_destroy_r(geos(), input);
    state.counters["buildings"] = static_cast<double>(polygons.size());
    state.counters["pieces"] = static_cast<double>(pieces);
}

BENCHMARK(BM_PolygonNeckProcessor)->Arg(1)->Arg(25)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GeosNeckCut)->Arg(1)->Arg(25)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
