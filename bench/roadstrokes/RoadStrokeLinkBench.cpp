// The junction merge and the T- and H-node links of RoadStrokeBuilding,
// and the jog and gap linking of RoadNetworkProcessor, on jittered street
// grids where every fourth crossing is staggered (the street from the
// south arrives 5 m west of the one leaving north, joined by a 10 m
// connector: a pair of T-junctions), and on the Liechtenstein roads.
//
// No peer does this work. Each step is timed as the difference of two
// runs of the same topology that differ only by the step, taken in turns
// within each round, and set beside the stroke building of the same run
// (the reference figure):
//  - building: RoadStrokeBuilding defaults (strategy 1, no links);
//  - merge: strategy 3 (mutual continuation and the merge) minus strategy 2
//    (mutual continuation alone);
//  - links: strategy 3 with T links at 15 m, H links at 20 m and 0.3 rad,
//    minus strategy 3 alone;
//  - processor: RoadNetworkProcessor as line linking runs it, process(true);
//  - jog+gap: the same with jog 15 m, gap 20 m, 0.3 rad, minus it.
// Counters: medians (ms) per grid and each step's 100k / 10k ratio (target
// at most 12) and its ratio to the building of the same run (target at
// most 1). Names are set back outside the timing before every run.

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>
#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include "StrokeBenchSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;
using Vel::RefineKernel::RoadNetworkProcessor;
using Vel::RefineKernel::RoadStrokeBuilding;

// n x n blocks of 100 m, crossings jittered by up to 10 m, a bent vertex
// in the middle of every street, every fifth street a dead end; crossings
// with even i and j are staggered. About 2.25 n^2 arcs (n = 67: 10k,
// n = 211: 100k).
BenchGrid::TopologyPtr staggeredGrid(int n)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<double> jitter(-10.0, 10.0);
    std::vector<Point> crossings;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            crossings.emplace_back(100.0 * i + jitter(random), 100.0 * j + jitter(random));
    const auto at = [&](int i, int j) -> const Point& { return crossings[static_cast<std::size_t>(j) * (n + 1) + i]; };
    const auto staggered = [](int i, int j) { return i % 2 == 0 && j % 2 == 0; };
    const auto west = [&](int i, int j) {
        const Point& c = at(i, j);
        return staggered(i, j) ? Point(c.getX() - 5.0, c.getY()) : c;
    };
    const auto east = [&](int i, int j) {
        const Point& c = at(i, j);
        return staggered(i, j) ? Point(c.getX() + 5.0, c.getY()) : c;
    };
    BenchGrid::TopologyPtr topology(Topology::createTopology());
    int id = 0;
    const auto street = [&](const Point& a, const Point& b) { BenchGrid::addStreet(*topology, a, b, id, random); };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            if (staggered(i, j))
                topology->addLineString(BenchGrid::makeLine({west(i, j), east(i, j)}), true, id++, 0, 0, -1);
            if (i < n)
                street(east(i, j), west(i + 1, j));
            if (j < n)
                street(east(i, j), west(i, j + 1));
        }
    return topology;
}

Topology* cached(int key) { return StrokeBench::cached(key, staggeredGrid); }

using StrokeBench::clearNames;
using StrokeBench::median;

std::size_t viaBuilding(Topology* topology, unsigned char strategy, bool links)
{
    RoadStrokeBuilding building;
    building.setLineTopology(topology);
    building.setStrategyMode(strategy);
    if (links) {
        building.setLinkStrokeEpsilon(15.0);
        building.setLinkStrokeDistanceEpsilon(20.0);
        building.setHLinkAngleEpsilon(0.3);
    }
    return building.process() ? building.getStrokeResult().size() : 0;
}

std::size_t viaProcessor(Topology* topology, bool links)
{
    RoadNetworkProcessor processor;
    StrokeBench::setUpAsLineLinking(processor, topology);
    if (links) {
        processor.setLinkStrokeEpsilon(15.0);
        processor.setLinkStrokeDistanceEpsilon(20.0);
        processor.setTLinkAngleEpsilon(0.3);
    }
    return processor.process(true) ? processor.getStrokes().size() : 0;
}

struct Way {
    const char* name;
    std::function<std::size_t(Topology*)> run;
};

const Way kWays[] = {
    {"building", [](Topology* t) { return viaBuilding(t, 0x1, false); }},
    {"mutual", [](Topology* t) { return viaBuilding(t, 0x2, false); }},
    {"merged", [](Topology* t) { return viaBuilding(t, 0x3, false); }},
    {"linked", [](Topology* t) { return viaBuilding(t, 0x3, true); }},
    {"processor", [](Topology* t) { return viaProcessor(t, false); }},
    {"processorLinked", [](Topology* t) { return viaProcessor(t, true); }},
};
const int kWayCount = sizeof(kWays) / sizeof(kWays[0]);

// Medians of rounds of every way on one topology, the first way of a round
// taking turns.
std::vector<double> medians(Topology* topology, int rounds)
{
    std::vector<std::vector<double> > times(kWayCount);
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < kWayCount; ++k) {
            const int w = (r + k) % kWayCount;
            clearNames(topology);
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(kWays[w].run(topology));
            const auto end = std::chrono::steady_clock::now();
            times[w].push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    std::vector<double> out;
    for (const auto& t : times)
        out.push_back(median(t));
    return out;
}

// Step times from the medians: merge, links, jog+gap, and the two
// references.
struct Steps {
    double building, merge, links, processor, jogGap;
};

Steps stepsOf(const std::vector<double>& m)
{
    return Steps{m[0], m[2] - m[1], m[3] - m[2], m[4], m[5] - m[4]};
}

void report(benchmark::State& state, const std::string& tag, const Steps& s)
{
    state.counters[tag + "_building_ms"] = s.building;
    state.counters[tag + "_merge_ms"] = s.merge;
    state.counters[tag + "_links_ms"] = s.links;
    state.counters[tag + "_processor_ms"] = s.processor;
    state.counters[tag + "_jogGap_ms"] = s.jogGap;
    state.counters[tag + "_merge_per_building"] = s.building > 0 ? s.merge / s.building : 0.0;
    state.counters[tag + "_links_per_building"] = s.building > 0 ? s.links / s.building : 0.0;
    state.counters[tag + "_jogGap_per_processor"] = s.processor > 0 ? s.jogGap / s.processor : 0.0;
}

void BM_LinkScaling(benchmark::State& state)
{
    Topology* small = cached(67);
    Topology* large = cached(211);
    const int rounds = 7;
    Steps s10{};
    Steps s100{};
    for (auto _ : state) {
        s10 = stepsOf(medians(small, rounds));
        s100 = stepsOf(medians(large, rounds));
    }
    state.counters["arcs10k"] = static_cast<double>(small->getTopoArcsSize());
    state.counters["arcs100k"] = static_cast<double>(large->getTopoArcsSize());
    state.counters["rounds"] = rounds;
    report(state, "g10k", s10);
    report(state, "g100k", s100);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    state.counters["building_100k_per_10k"] = ratio(s100.building, s10.building);
    state.counters["merge_100k_per_10k"] = ratio(s100.merge, s10.merge);
    state.counters["links_100k_per_10k"] = ratio(s100.links, s10.links);
    state.counters["jogGap_100k_per_10k"] = ratio(s100.jogGap, s10.jogGap);
}

void BM_LinkRoads(benchmark::State& state)
{
    Topology* roads = cached(-1);
    if (roads == nullptr) {
        state.SkipWithError("no data");
        return;
    }
    Steps s{};
    for (auto _ : state)
        s = stepsOf(medians(roads, 9));
    state.counters["arcs"] = static_cast<double>(roads->getTopoArcsSize());
    report(state, "roads", s);
}

BENCHMARK(BM_LinkScaling)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LinkRoads)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
