// BuildingPatternRecognize::process (area ratio 0.3, facing ratio 0.3,
// visual distance and W 15 m) over the Liechtenstein buildings of each
// municipality, and over each municipality's buildings tiled 2 x 2, beside,
// in the same run and in rounds that turn which goes first:
//  - the pruning alone: the gap recognition (PolygonAdjoinRecognize, W
//    15 m, bridge filter 10 degrees) of every first-ring link, target: the
//    whole process at most 1.5 times it;
//  - a GEOS baseline: the same pairs measured by GEOSDistance (the GEOS
//    geometries are made beforehand, untimed).
// The first-ring links are taken, untimed, from a run with every pruning
// threshold at 0 and no distance limit: those are the triangulation's
// links whose gap recognition succeeds (a link whose recognition fails is
// not in the list, so the pruning figure is if anything low).
// Counters: the medians (ms), the two ratios, the buildings, links, lines
// and grids, and the rounds.
//
// --rounds=N sets the rounds (default 5).

#include <RefineKernel/PolygonAnalysis/BuildingPatternRecognize.h>
#include <RefineKernel/PolygonAnalysis/PolygonAdjoinRecognize.h>

#include "../common/GeosWkb.h"
#include "../common/RoundTiming.h"
#include "../common/TiledPolygons.h"
#include "PolygonAnalysis/MunicipalityBuildings.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace {

using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;
using Vel::KernelTest::OwnedPolygon;
using Vel::RefineKernel::BuildingPatternRecognize;
using Vel::RefineKernel::PolygonAdjoinRecognize;

const double kPatternBenchWidth = 15;

int g_rounds = 5;

void quietPattern(const char*, ...) {}

struct PatternDistrict {
    std::vector<OwnedPolygon> buildings;
    std::vector<std::pair<std::size_t, std::size_t>> links;
};

void configurePattern(BuildingPatternRecognize& r, bool prune)
{
    const double degree = 3.14159265358979323846 / 180;
    r.setAreaRatio(prune ? 0.3 : 0);
    r.setFacingRatio(prune ? 0.3 : 0);
    r.setVisualDistance(prune ? kPatternBenchWidth : std::numeric_limits<double>::max());
    r.setMaxBufferWidth(kPatternBenchWidth);
    r.setLOrientDiff(15 * degree);
    r.setGOrientDiff(15 * degree);
}

std::vector<PatternDistrict> readPatternDistricts(int side)
{
    std::vector<PatternDistrict> out;
    const std::vector<OwnedPolygon> all = Vel::RefineKernel::BuildingPairs::readBuildings();
    BuildingPatternRecognize firstRing;
    configurePattern(firstRing, false);
    for (const auto& district : Vel::RefineKernel::MunicipalityBuildings::readDistricts(all)) {
        if (district.buildings.empty())
            continue;
        std::vector<OwnedPolygon> own;
        for (std::size_t position : district.buildings)
            own.emplace_back(all[position]->clone());
        PatternDistrict d;
        d.buildings = side > 1 ? BenchTiles::grid(own, side) : std::move(own);
        firstRing.reset();
        for (const OwnedPolygon& building : d.buildings)
            firstRing.addSrsPolygon(building.get(), false);
        firstRing.process();
        for (const auto& entry : firstRing.getNeighborDistances())
            d.links.emplace_back(entry.first.first, entry.first.second);
        out.push_back(std::move(d));
    }
    return out;
}

void BM_BuildingPatterns(benchmark::State& state)
{
    const std::vector<PatternDistrict> districts = readPatternDistricts(static_cast<int>(state.range(0)));
    if (districts.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, quietPattern);
    GEOSContext_setErrorHandler_r(h, quietPattern);
    std::vector<std::vector<GEOSGeometry*>> geos;
    std::size_t buildingCount = 0;
    std::size_t linkCount = 0;
    for (const PatternDistrict& d : districts) {
        geos.emplace_back();
        for (const OwnedPolygon& building : d.buildings)
            geos.back().push_back(BenchGeos::fromWkb(h, building.get()));
        buildingCount += d.buildings.size();
        linkCount += d.links.size();
    }

    BuildingPatternRecognize* recognizer = BuildingPatternRecognize::create();
    configurePattern(*recognizer, true);
    PolygonAdjoinRecognize* adjoin = PolygonAdjoinRecognize::create();
    adjoin->setMaxBufferWidth(kPatternBenchWidth);
    adjoin->setBridgeFilterAngle(3.14159265358979323846 / 18);

    std::vector<double> oursMs;
    std::vector<double> pruningMs;
    std::vector<double> geosMs;
    std::size_t lines = 0;
    std::size_t grids = 0;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            auto ours = [&] {
                lines = 0;
                grids = 0;
                const Clock::time_point start = Clock::now();
                for (const PatternDistrict& d : districts) {
                    recognizer->reset();
                    for (const OwnedPolygon& building : d.buildings)
                        recognizer->addSrsPolygon(building.get(), false);
                    recognizer->process();
                    lines += recognizer->getCollinearCount();
                    grids += recognizer->getGridCount();
                }
                oursMs.push_back(millisecondsSince(start));
            };
            auto pruning = [&] {
                const Clock::time_point start = Clock::now();
                for (const PatternDistrict& d : districts)
                    for (const auto& link : d.links) {
                        adjoin->reset();
                        adjoin->setSrsPolygons(d.buildings[link.first].get(), d.buildings[link.second].get(),
                                               false);
                        benchmark::DoNotOptimize(adjoin->process());
                    }
                pruningMs.push_back(millisecondsSince(start));
            };
            auto baseline = [&] {
                const Clock::time_point start = Clock::now();
                for (std::size_t k = 0; k < districts.size(); ++k)
                    for (const auto& link : districts[k].links) {
                        double distance = 0;
                        GEOSDistance_r(h, geos[k][link.first], geos[k][link.second], &distance);
                        benchmark::DoNotOptimize(distance);
                    }
                geosMs.push_back(millisecondsSince(start));
            };
            // Three contenders: each round turns their order one further.
            const int turn = round % 3;
            if (turn == 0) {
                ours();
                pruning();
                baseline();
            } else if (turn == 1) {
                pruning();
                baseline();
                ours();
            } else {
                baseline();
                ours();
                pruning();
            }
        }
    }
    PolygonAdjoinRecognize::destroy(adjoin);
    BuildingPatternRecognize::destroy(recognizer);
    for (auto& list : geos)
        for (GEOSGeometry* g : list)
            if (g != nullptr)
                GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);

    state.counters["buildings"] = static_cast<double>(buildingCount);
    state.counters["links"] = static_cast<double>(linkCount);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["grids"] = static_cast<double>(grids);
    state.counters["oursMs"] = median(oursMs);
    state.counters["pruningMs"] = median(pruningMs);
    state.counters["geosMs"] = median(geosMs);
    state.counters["ratioPruning"] = median(oursMs) / median(pruningMs);
    state.counters["ratioGeos"] = median(oursMs) / median(geosMs);
    state.counters["rounds"] = g_rounds;
}

} // namespace

BENCHMARK(BM_BuildingPatterns)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
