#pragma once

// A street grid of n x n blocks of 100 m whose crossings are jittered by up
// to 10 m, one arc per street between two crossings (a bent vertex in its
// middle), every fifth street cut short as a dead end: about 2 n^2 arcs
// (n = 71: 10k, n = 224: 100k, n = 707: 1M). The same seed every time. For
// the stroke and network benchmarks.

#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <memory>
#include <random>
#include <vector>

namespace BenchGrid {

struct TopologyRelease {
    void operator()(Vel::Algorithm::Topology* t) const { Vel::Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Vel::Algorithm::Topology, TopologyRelease> TopologyPtr;

inline Vel::Geometries::LineString* makeLine(const std::vector<Vel::Geometries::Point>& points)
{
    Vel::Geometries::GeoVectorT<Vel::Geometries::Point> pts;
    for (const Vel::Geometries::Point& p : points)
        pts.push_back(p);
    return Vel::Geometries::GeometryFactory::createLineString(pts);
}

// One street from a to b with a bent vertex in its middle, its id the next
// one; every fifth street ends at its middle (a dead end).
inline void addStreet(Vel::Algorithm::Topology& topology, const Vel::Geometries::Point& a,
                      const Vel::Geometries::Point& b, int& id, std::mt19937& random)
{
    using Vel::Geometries::Point;
    std::uniform_real_distribution<double> jitter(-10.0, 10.0);
    const bool deadEnd = id % 5 == 4;
    const Point mid((a.getX() + b.getX()) / 2 + jitter(random) * 0.3, (a.getY() + b.getY()) / 2 + jitter(random) * 0.3);
    std::vector<Point> points = {a, mid};
    if (!deadEnd)
        points.push_back(b);
    topology.addLineString(makeLine(points), true, id++, 0, 0, -1);
}

inline TopologyPtr streetGrid(int n)
{
    using Vel::Geometries::Point;
    std::mt19937 random(29);
    std::uniform_real_distribution<double> jitter(-10.0, 10.0);
    std::vector<Point> crossings;
    crossings.reserve(static_cast<std::size_t>(n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            crossings.emplace_back(100.0 * i + jitter(random), 100.0 * j + jitter(random));
    const auto at = [&](int i, int j) -> const Point& { return crossings[static_cast<std::size_t>(j) * (n + 1) + i]; };
    TopologyPtr topology(Vel::Algorithm::Topology::createTopology());
    int id = 0;
    const auto street = [&](const Point& a, const Point& b) { addStreet(*topology, a, b, id, random); };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i) {
            street(at(i, j), at(i + 1, j));
            street(at(j, i), at(j, i + 1));
        }
    return topology;
}

} // namespace BenchGrid
