#pragma once

// Small topologies for the road graph tests: every line one arc, added in
// order with its name id; lines that share end points share nodes.

#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RoadGraphTest {

struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> TopologyPtr;

struct Line {
    std::vector<std::pair<double, double> > xys;
    int name = -1;
};

inline TopologyPtr topologyOf(const std::vector<Line>& lines)
{
    TopologyPtr topology(Algorithm::Topology::createTopology());
    int id = 0;
    for (const Line& line : lines) {
        Geometries::GeoVectorT<Geometries::Point> points;
        for (const auto& xy : line.xys)
            points.push_back(Geometries::Point(xy.first, xy.second));
        topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, id++, 0, 0, line.name);
    }
    return topology;
}

} // namespace RoadGraphTest
} // namespace Vel
