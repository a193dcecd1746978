#pragma once

// The networks of the topology-passes benchmark and its timed run of one
// pass, shared by the program's sources: the jittered street grid of about
// 10k, 100k and 1M arcs and the Liechtenstein roads tiled 1x, 4x and 16x
// (see TopologyPassesBench.cpp).

#include "../common/RoadTopology.h"

#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <map>
#include <random>
#include <vector>

namespace PassesBench {

using BenchRoads::Path;
using BenchRoads::TopologyPtr;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;

constexpr double kPassesStep = 50.0;

// Sides of the generated grids: about 2 side^2 arcs.
inline int gridSide(int size)
{
    return size == 0 ? 71 : size == 1 ? 224 : 707;
}

inline std::vector<Path> passesGrid(int side)
{
    std::mt19937 random(20270102);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    std::vector<Point> crossings;
    crossings.reserve(static_cast<std::size_t>(side) * side);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            crossings.emplace_back(i * kPassesStep + jitter(random), j * kPassesStep + jitter(random));
    auto at = [&](int i, int j) { return crossings[static_cast<std::size_t>(j) * side + i]; };
    auto moved = [&](const Point& p) {
        const double r = std::sqrt(unit(random));
        const double phi = 2 * 3.14159265358979323846 * unit(random);
        return Point(p.getX() + r * std::cos(phi), p.getY() + r * std::sin(phi));
    };
    std::vector<Path> streets;
    streets.reserve(2 * crossings.size());
    auto street = [&](Point a, Point b) {
        a = moved(a);
        b = moved(b);
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double length = std::sqrt(dx * dx + dy * dy);
        const double kind = unit(random);
        if (kind < 0.1) {
            const double back = 1.0 + 3.0 * unit(random);
            b = Point(b.getX() - dx / length * back, b.getY() - dy / length * back);
        } else if (kind < 0.2) {
            const double half = (1.0 + 2.0 * unit(random)) / length;
            streets.push_back({a, Point(a.getX() + (0.5 - half) * dx, a.getY() + (0.5 - half) * dy)});
            streets.push_back({Point(a.getX() + (0.5 + half) * dx, a.getY() + (0.5 + half) * dy), b});
            return;
        }
        streets.push_back({a, Point((a.getX() + b.getX()) / 2 + 0.5 * jitter(random),
                                    (a.getY() + b.getY()) / 2 + 0.5 * jitter(random)),
                           b});
    };
    for (int j = 0; j < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            street(at(i, j), at(i + 1, j));
            street(at(j, i), at(j, i + 1));
        }
    return streets;
}

// Networks by kind (0 grid, 1 tiled roads) and size (0, 1, 2), made once.
inline const std::vector<Path>& network(int kind, int size)
{
    static std::map<int, std::vector<Path> > made;
    std::vector<Path>& lines = made[kind * 10 + size];
    if (lines.empty())
        lines = kind == 0 ? passesGrid(gridSide(size)) : BenchRoads::tiledRoads(size == 0 ? 1 : size == 1 ? 2 : 4);
    return lines;
}

// No preparation: the pass runs on the network as built.
struct NoPreparation {
    void operator()(Topology&) const {}
};

// One timed run of the pass on a fresh topology of the network (range 0
// kind, range 1 size); `prepare` readies the topology untimed first (node
// fitting, road names, what the pass reads besides the arcs).
template <class Pass, class Prepare = NoPreparation>
void runPass(benchmark::State& state, Pass pass, Prepare prepare = Prepare())
{
    const std::vector<Path>& lines = network(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (lines.empty()) {
        state.SkipWithError("no data");
        return;
    }
    double seconds = 0.0;
    std::size_t arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = BenchRoads::buildTopology(lines);
        prepare(*topology);
        arcs = topology->getTopoArcsSize();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        pass(*topology, state);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        state.counters["arcs_after"] = static_cast<double>(topology->getTopoArcsSize());
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["arcs"] = static_cast<double>(arcs);
    state.counters["us_per_kilo_arc"] = arcs == 0 ? 0.0 : 1e9 * seconds / static_cast<double>(arcs);
}

// Every network at every size: (kind, size) for kinds 0 (grid) and 1
// (tiled roads), sizes 0 to 2.
inline void passSizes(benchmark::internal::Benchmark* bench)
{
    for (int kind = 0; kind < 2; ++kind)
        for (int size = 0; size < 3; ++size)
            bench->Args({kind, size});
}

} // namespace PassesBench
