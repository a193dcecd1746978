// The necks of the Liechtenstein buildings (densified to 1 m, average
// length and single height 3 m), once and in 25 copies each shifted east by
// the layer's width, beside a GEOS neck cut of the same buildings (opening
// by buffer -1.5 m and +1.5 m, difference with the source). Counters: the
// buildings and the necks (or the difference pieces) found. One iteration
// each.

#include <CartoKernel/narrow/PolygonNeckProcessor.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosPolygon.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonNeckProcessor;
using Geometries::LinearRing;
using Geometries::Polygon;
using KernelTest::OwnedPolygon;

constexpr double kOpening = 1.5;
constexpr int kQuadrantSegments = 8;

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

const std::vector<OwnedPolygon>& buildings()
{
    static std::vector<OwnedPolygon> loaded = [] {
        std::vector<OwnedPolygon> out;
        KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "buildings");
        if (reader.isOpen())
            for (auto& entry : reader.polygons())
                out.push_back(std::move(entry.second));
        return out;
    }();
    return loaded;
}

LinearRing* shifted(const LinearRing* ring, double dx)
{
    LinearRing* copy = static_cast<LinearRing*>(ring->clone());
    for (std::uint64_t i = 0; i < copy->getPointsCount(); ++i)
        copy->getPoint(i).setX(copy->getPoint(i).getX() + dx);
    return copy;
}

// The copies of the layer, made once per count.
const std::vector<OwnedPolygon>& copies(int count)
{
    static std::map<int, std::vector<OwnedPolygon>> made;
    std::vector<OwnedPolygon>& out = made[count];
    if (!out.empty())
        return out;
    double minX = 1e300;
    double maxX = -1e300;
    for (const OwnedPolygon& polygon : buildings()) {
        minX = std::min(minX, polygon->getEnvelope().getMin().getX());
        maxX = std::max(maxX, polygon->getEnvelope().getMax().getX());
    }
    for (int c = 0; c < count; ++c) {
        const double dx = c * (maxX - minX + 100);
        for (const OwnedPolygon& polygon : buildings()) {
            Polygon* copy = Geometries::GeometryFactory::createPolygon(shifted(polygon->getExteriorRing(), dx), true);
            for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
                copy->addInteriorRing(shifted(polygon->getInteriorRing(h), dx), true);
            out.emplace_back(copy);
        }
    }
    return out;
}

void BM_PolygonNeckProcessor(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = copies(static_cast<int>(state.range(0)));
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
    const std::vector<OwnedPolygon>& polygons = copies(static_cast<int>(state.range(0)));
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
