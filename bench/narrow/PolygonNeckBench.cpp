// The necks of the Liechtenstein buildings (densified to 1 m, average
// length and single height 3 m), once and in 25 copies each shifted east by
// the layer's width, beside a GEOS neck cut of the same buildings (opening
// by buffer -1.5 m and +1.5 m, difference with the source). Counters: the
// buildings and the necks (or the difference pieces) found, and a hash of
// the WKB of every neck and result so that runs can be compared for
// identical output. One iteration each.

#include <CartoKernel/narrow/PolygonNeckProcessor.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Polygon.h>

#include "../common/GeosPolygon.h"
#include "../common/RealPolygons.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdint>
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

// FNV-1a over the WKB of a geometry (a marker for null).
void hashGeometry(std::uint64_t& hash, const Vel::Geometries::Geometry* geometry)
{
    std::size_t size = 0;
    unsigned char* wkb = geometry == nullptr ? nullptr : GeosBridge::GeometryAlgo::geometryToWKB(geometry, size);
    if (wkb == nullptr) {
        hash = (hash ^ 0xffU) * 1099511628211ULL;
        return;
    }
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ wkb[i]) * 1099511628211ULL;
    GeosBridge::GeometryAlgo::freeBuffer(wkb);
}

// FNV-1a over the WKB of a geometry after GEOSNormalize (a marker for null).
void hashNormalised(std::uint64_t& hash, const Vel::Geometries::Geometry* geometry)
{
    std::size_t size = 0;
    unsigned char* wkb = geometry == nullptr ? nullptr : GeosBridge::GeometryAlgo::geometryToWKB(geometry, size);
    GEOSGeometry* parsed = wkb == nullptr ? nullptr : GEOSGeomFromWKB_buf_r(geos(), wkb, size);
    if (wkb != nullptr)
        GeosBridge::GeometryAlgo::freeBuffer(wkb);
    unsigned char* normal = nullptr;
    if (parsed != nullptr && GEOSNormalize_r(geos(), parsed) == 0)
        normal = GEOSGeomToWKB_buf_r(geos(), parsed, &size);
    if (parsed != nullptr)
        GEOSGeom_destroy_r(geos(), parsed);
    if (normal == nullptr) {
        hash = (hash ^ 0xffU) * 1099511628211ULL;
        return;
    }
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ normal[i]) * 1099511628211ULL;
    GEOSFree_r(geos(), normal);
}

// The buildings in as many shifted copies as the benchmark's argument.
const std::vector<OwnedPolygon>& copies(const benchmark::State& state)
{
    return BenchRealPolygons::shiftedCopies("buildings", static_cast<int>(state.range(0)));
}

// The neck processor as the benchmark sets it up.
void configure(PolygonNeckProcessor& processor)
{
    processor.setDensityScal(-1);
    processor.setDensityThreshold(1);
    processor.setAverageLengthThreshold(3);
    processor.setSingleHeightThreshold(3);
}

void BM_PolygonNeckProcessor(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = copies(state);
    for (auto _ : state) {
        PolygonNeckProcessor processor;
        configure(processor);
        for (const OwnedPolygon& polygon : polygons) {
            processor.setSourceGeometry(polygon.get());
            processor.calcResultGeometry();
            benchmark::DoNotOptimize(processor.getResultGeometry());
            processor.reset();
        }
    }
    // The counters come from a second, untimed pass: hashing the outputs
    // (through GEOS for the normalised hash) is no part of the neck cut,
    // and the GEOS side hashes nothing either.
    std::size_t necks = 0;
    std::uint64_t hash = 14695981039346656037ULL;
    std::uint64_t normalised = hash;
    PolygonNeckProcessor processor;
    configure(processor);
    for (const OwnedPolygon& polygon : polygons) {
        processor.setSourceGeometry(polygon.get());
        processor.calcResultGeometry();
        necks += processor.getNeckGeometry().size();
        for (const Vel::Geometries::Geometry* neck : processor.getNeckGeometry()) {
            hashGeometry(hash, neck);
            hashNormalised(normalised, neck);
        }
        hashGeometry(hash, processor.getResultGeometry());
        hashNormalised(normalised, processor.getResultGeometry());
        processor.reset();
    }
    state.counters["buildings"] = static_cast<double>(polygons.size());
    state.counters["necks"] = static_cast<double>(necks);
    // Modulo a prime so that the counter holds it exactly.
    state.counters["hash"] = static_cast<double>(hash % 1000000007ULL);
    state.counters["normalised"] = static_cast<double>(normalised % 1000000007ULL);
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
