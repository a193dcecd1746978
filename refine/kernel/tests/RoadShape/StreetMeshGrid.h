#ifndef VEL_REFINEKERNEL_TESTS_STREETMESHGRID_H
#define VEL_REFINEKERNEL_TESTS_STREETMESHGRID_H

// A connected street grid for the passes that thin or group meshes and
// lines: crossings 50 m apart moved by up to 3 m, rows and columns of
// roads running through them with a jittered vertex between crossings.
// A row or column is broken into several roads at some crossings, and
// some of its blocks are left out, so that meshes of one, two and more
// cells lie side by side and roads end in dangles. One random value a
// statement: the order is every compiler's.

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <memory>
#include <random>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace TestSupport {
namespace StreetMesh {

using Geometries::Point;

constexpr double kCell = 50.0;

struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> TopologyPtr;

// A road: its line, whether it runs along a row, and the row's or
// column's number.
struct Road {
    std::vector<Point> line;
    bool alongRow;
    int index;
};

inline std::vector<Road> streetRoads(int side, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    std::vector<Point> crossings;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const double dx = jitter(random);
            const double dy = jitter(random);
            crossings.emplace_back(i * kCell + dx, j * kCell + dy);
        }
    std::vector<Road> roads;
    for (int along = 0; along < 2; ++along)
        for (int j = 0; j < side; ++j) {
            auto at = [&](int i) {
                return along == 0 ? crossings[static_cast<std::size_t>(j) * side + i]
                                  : crossings[static_cast<std::size_t>(i) * side + j];
            };
            Road road{{at(0)}, along == 0, j};
            auto close = [&]() {
                if (road.line.size() > 1)
                    roads.push_back(road);
                road.line.clear();
            };
            for (int i = 0; i + 1 < side; ++i) {
                const double kind = unit(random);
                if (kind < 0.08) {
                    // A block left out: the road ends here.
                    close();
                    road.line.push_back(at(i + 1));
                    continue;
                }
                if (kind < 0.2 && road.line.size() > 1) {
                    // Another road goes on from this crossing.
                    const Point from = road.line.back();
                    close();
                    road.line.push_back(from);
                }
                const Point a = at(i);
                const Point b = at(i + 1);
                const double mx = 0.5 * jitter(random);
                const double my = 0.5 * jitter(random);
                road.line.emplace_back((a.getX() + b.getX()) / 2 + mx, (a.getY() + b.getY()) / 2 + my);
                road.line.push_back(b);
            }
            close();
        }
    return roads;
}

// The roads as one line each, numbered from 0 and on layer 0, with arcs,
// nodes and faces built; name IDs are left to the test.
inline TopologyPtr streetTopology(const std::vector<Road>& roads)
{
    TopologyPtr topology(Algorithm::Topology::createTopology());
    int id = 0;
    for (const Road& road : roads) {
        Geometries::GeoVectorT<Point> points;
        for (const Point& p : road.line)
            points.push_back(p);
        topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, id++, 0, 0, -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
    return topology;
}

} // namespace StreetMesh
} // namespace TestSupport
} // namespace RefineKernel
} // namespace Vel

#endif
