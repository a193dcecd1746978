// The skeleton passes of the area-symbol operator (branch pruning, sections
// cut at the junctions, sections clipped into line and face pieces) per
// polygon over the Liechtenstein land use and the waterways buffered by
// 10 m (5 m symbols every 25 m), beside in the same run the triangulation
// and skeleton topology they start from, and a GEOS baseline: the opening
// of each polygon by the row width B (buffer -B/2, then +B/2) as its wide
// part. Rounds alternate which of ours and GEOS runs first. Counters: the
// medians (ms) of the skeleton steps, of the three passes and of GEOS, the
// ratios passes over skeleton steps and passes over GEOS, the line and
// face polygons made and the rounds.
// --rounds=N sets the rounds (default 7).

#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../common/GeosPolygon.h"
#include "../common/RoundTiming.h"
#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace RefineKernel {

// The bench's door to the steps of process, timed apart.
struct PolygonExtractSymbolBranchProbe {
    PolygonExtractSymbol& object;
    double skeletonMs = 0;
    double passesMs = 0;
    std::size_t pieces = 0;
    void run(const Geometries::Polygon* polygon)
    {
        object.setPolygon(polygon);
        if (!object.processSimplePolygon()) {
            const std::size_t settled = object.getLinePolygons().size() + object.getFacePolygons().size();
            const auto start = BenchRoundTiming::Clock::now();
            object.optimizeOriginalPolygon();
            object.extractSkeletonLines();
            object.buildSkeletonLinesTopology();
            skeletonMs += BenchRoundTiming::millisecondsSince(start);
            const auto passes = BenchRoundTiming::Clock::now();
            object.processBranchClip();
            passesMs += BenchRoundTiming::millisecondsSince(passes);
            pieces += object.getLinePolygons().size() + object.getFacePolygons().size() - settled;
        }
        object.reset();
    }
};

} // namespace RefineKernel
} // namespace Vel

namespace {

using namespace Vel;
using BenchRoundTiming::median;
using KernelTest::OwnedPolygon;

constexpr double kSize = 5;
constexpr double kSpacing = 25;
constexpr double kWaterwayHalfWidth = 10;
constexpr double kRowWidth = kSpacing + kSize;
constexpr int kQuadrantSegments = 8;

int g_rounds = 7;

const std::vector<OwnedPolygon>& polygons()
{
    static const std::vector<OwnedPolygon> all = [] {
        std::vector<OwnedPolygon> out;
        KernelTest::ShapeLayerReader landUse(KernelTest::sharedDataFolder("liechtenstein/landuse"));
        for (auto& part : landUse.polygons())
            out.push_back(std::move(part.second));
        KernelTest::ShapeLayerReader waterways(KernelTest::sharedDataFolder("liechtenstein/waterways"));
        for (const KernelTest::OwnedGeometry& line : waterways.lines()) {
            KernelTest::OwnedGeometry buffer(GeosBridge::GeometryAlgo::buffer(line.get(), kWaterwayHalfWidth));
            if (!buffer)
                continue;
            if (buffer->getGeometryType() == Geometries::GeometryType_Polygon) {
                out.emplace_back(static_cast<Geometries::Polygon*>(buffer.release()));
            } else if (buffer->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
                const auto* parts = static_cast<const Geometries::MultiPolygon*>(buffer.get());
                for (std::uint64_t i = 0; i < parts->getCount(); ++i)
                    out.emplace_back(static_cast<Geometries::Polygon*>(parts->getGeometry(i)->clone()));
            }
        }
        return out;
    }();
    return all;
}

void BM_SymbolSections(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& all = polygons();
    if (all.empty()) {
        state.SkipWithError("the Liechtenstein land use and waterways are not available");
        return;
    }
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> inputs;
    for (const OwnedPolygon& polygon : all)
        inputs.push_back(BenchGeos::polygon(h, polygon.get()));
    std::vector<double> skeleton;
    std::vector<double> passes;
    std::vector<double> geos;
    std::size_t pieces = 0;
    std::size_t wide = 0;
    for (auto _ : state) {
        RefineKernel::PolygonExtractSymbol object;
        object.setSymbolSize(kSize);
        object.setSeparationX(kSpacing);
        object.setSeparationY(kSpacing);
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                RefineKernel::PolygonExtractSymbolBranchProbe probe{object};
                for (const OwnedPolygon& polygon : all)
                    probe.run(polygon.get());
                skeleton.push_back(probe.skeletonMs);
                passes.push_back(probe.passesMs);
                pieces = probe.pieces;
            },
            [&] {
                const auto start = BenchRoundTiming::Clock::now();
                wide = 0;
                for (GEOSGeometry* input : inputs) {
                    GEOSGeometry* shrunk = GEOSBuffer_r(h, input, -kRowWidth / 2, kQuadrantSegments);
                    GEOSGeometry* opened = GEOSBuffer_r(h, shrunk, kRowWidth / 2, kQuadrantSegments);
                    wide += BenchGeos::areaMembers(h, opened);
                    GEOSGeom_destroy_r(h, opened);
                    GEOSGeom_destroy_r(h, shrunk);
                }
                geos.push_back(BenchRoundTiming::millisecondsSince(start));
            });
    }
    for (GEOSGeometry* input : inputs)
        GEOSGeom_destroy_r(h, input);
    state.counters["polygons"] = static_cast<double>(all.size());
    state.counters["skeletonMs"] = median(skeleton);
    state.counters["passesMs"] = median(passes);
    state.counters["geosMs"] = median(geos);
    state.counters["passesOverSkeleton"] = median(passes) / median(skeleton);
    state.counters["passesOverGeos"] = median(passes) / median(geos);
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["geosWide"] = static_cast<double>(wide);
    state.counters["rounds"] = g_rounds;
}

BENCHMARK(BM_SymbolSections)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
