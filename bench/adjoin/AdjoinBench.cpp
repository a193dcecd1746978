// PolygonAdjoinRecognize::process (bridge geometry on, W = 5 m) over every
// pair of Liechtenstein buildings within 10 m of each other, beside, in
// the same run and in rounds that alternate which goes first:
//  - the triangulation of the same pair alone (TriangleGenerate set up and
//    built as the recogniser does), target: ours at most 1.5 times it;
//  - a GEOS baseline: both buildings buffered by W / 2 and intersected
//    (the GEOS geometries are made beforehand, untimed).
// Every contender takes the pairs one at a time. Counters: the medians
// (ms), the two ratios, the pairs, the pairs found adjoining and the
// rounds.
//
// --rounds=N sets the rounds (default 5).

#include <RefineKernel/PolygonAnalysis/PolygonAdjoinRecognize.h>

#include "../common/GeosWkb.h"
#include "../common/RoundTiming.h"
#include "PolygonAnalysis/BuildingPairs.h"

#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstddef>
#include <vector>

namespace {

using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;
using Vel::CartoKernel::TriangleGenerate;
using Vel::RefineKernel::PolygonAdjoinRecognize;

const double kBufferWidth = 5;
const double kReach = 10;

int g_rounds = 5;

void quiet(const char*, ...) {}

void BM_BuildingPairs(benchmark::State& state)
{
    const std::vector<Vel::KernelTest::OwnedPolygon> buildings = Vel::RefineKernel::BuildingPairs::readBuildings();
    if (buildings.empty()) {
        state.SkipWithError("no data");
        return;
    }
    const std::vector<Vel::RefineKernel::BuildingPairs::Pair> pairs =
        Vel::RefineKernel::BuildingPairs::nearPairs(buildings, kReach);

    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, quiet);
    GEOSContext_setErrorHandler_r(h, quiet);
    std::vector<GEOSGeometry*> geos;
    for (const Vel::KernelTest::OwnedPolygon& building : buildings)
        geos.push_back(BenchGeos::fromWkb(h, building.get()));

    PolygonAdjoinRecognize* adjoin = PolygonAdjoinRecognize::create();
    adjoin->setMaxBufferWidth(kBufferWidth);
    adjoin->setProcessMode(PolygonAdjoinRecognize::kBuildBridgeGeometry);
    TriangleGenerate* generator = TriangleGenerate::create();

    std::vector<double> oursMs;
    std::vector<double> triangulationMs;
    std::vector<double> geosMs;
    std::size_t adjoining = 0;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            auto ours = [&] {
                adjoining = 0;
                const Clock::time_point start = Clock::now();
                for (const auto& pair : pairs) {
                    adjoin->reset();
                    adjoin->setSrsPolygons(buildings[pair.first].get(), buildings[pair.second].get(), false);
                    if (adjoin->process())
                        ++adjoining;
                }
                oursMs.push_back(millisecondsSince(start));
            };
            auto triangulation = [&] {
                const Clock::time_point start = Clock::now();
                for (const auto& pair : pairs) {
                    generator->reset();
                    generator->setDensityScale(-1);
                    generator->setDensityThreshold(kBufferWidth * 0.25);
                    generator->setFlagInGeosSeedMethod(true);
                    generator->addSourceGeometry(buildings[pair.first].get(), 0);
                    generator->addSourceGeometry(buildings[pair.second].get(), 1);
                    generator->buildDelaunayTopo(true, false, false, 2, true, true);
                    benchmark::DoNotOptimize(generator->getDelaunayTopology());
                }
                triangulationMs.push_back(millisecondsSince(start));
            };
            auto baseline = [&] {
                const Clock::time_point start = Clock::now();
                for (const auto& pair : pairs) {
                    GEOSGeometry* a = GEOSBuffer_r(h, geos[pair.first], kBufferWidth / 2, 8);
                    GEOSGeometry* b = GEOSBuffer_r(h, geos[pair.second], kBufferWidth / 2, 8);
                    GEOSGeometry* common = a != nullptr && b != nullptr ? GEOSIntersection_r(h, a, b) : nullptr;
                    benchmark::DoNotOptimize(common);
                    if (common != nullptr)
                        GEOSGeom_destroy_r(h, common);
                    if (a != nullptr)
                        GEOSGeom_destroy_r(h, a);
                    if (b != nullptr)
                        GEOSGeom_destroy_r(h, b);
                }
                geosMs.push_back(millisecondsSince(start));
            };
            // Three contenders: each round turns their order one further.
            const int turn = round % 3;
            if (turn == 0) {
                ours();
                triangulation();
                baseline();
            } else if (turn == 1) {
                triangulation();
                baseline();
                ours();
            } else {
                baseline();
                ours();
                triangulation();
            }
        }
    }
    TriangleGenerate::destroy(generator);
    PolygonAdjoinRecognize::destroy(adjoin);
    for (GEOSGeometry* g : geos)
        if (g != nullptr)
            GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);

    state.counters["pairs"] = static_cast<double>(pairs.size());
    state.counters["adjoining"] = static_cast<double>(adjoining);
    state.counters["oursMs"] = median(oursMs);
    state.counters["triangulationMs"] = median(triangulationMs);
    state.counters["geosMs"] = median(geosMs);
    state.counters["ratioTriangulation"] = median(oursMs) / median(triangulationMs);
    state.counters["ratioGeos"] = median(oursMs) / median(geosMs);
    state.counters["rounds"] = g_rounds;
}

} // namespace

BENCHMARK(BM_BuildingPairs)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
