#pragma once

// Small road networks for the selection tests: every road a list of arcs in
// one layer under one name id, arcs that share end points sharing nodes,
// and the dual graph over name ids built from the topology.

#include "support/RoadGraphTestTopology.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Network/NetGraph.h>
#include <Network/TopologyToNetGraph.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RoadSelectTest {

typedef std::vector<std::pair<double, double> > Course;

struct Road {
    int name = -1;
    int layer = 0;
    // One arc per course.
    std::vector<Course> arcs;
};

struct ConverterRelease {
    void operator()(Vel::Network::TopologyToNetGraph* c) const { Vel::Network::TopologyToNetGraph::destroy(c); }
};

// The topology of the roads (feature ids from 0 in arc order) and its
// graph over name ids; the graph is null when the roads have no arcs.
struct RoadNet {
    RoadGraphTest::TopologyPtr topology;
    std::unique_ptr<Vel::Network::TopologyToNetGraph, ConverterRelease> converter;
    Vel::Network::NetGraph* graph() const { return converter->getNetGraph(); }

    // Line length of the live arcs by the name they carry (or their layer):
    // deletion merges arcs at the pseudo nodes it leaves, so lengths, not
    // arc counts, tell what is left.
    std::map<int, double> lengthByName() const { return lengthBy(&Algorithm::TopoArc::getNameID); }
    std::map<int, double> lengthByLayer() const { return lengthBy(&Algorithm::TopoArc::getLayerID); }
    std::map<int, double> lengthBy(int (Algorithm::TopoArc::*key)() const) const
    {
        std::map<int, double> lengths;
        for (const Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr)
                lengths[(arc->*key)()] += arc->getLineString()->getLength();
        return lengths;
    }
    std::size_t arcCount() const { return topology->getTopoArcsSize(); }
    // The first live arc whose start and end are the points, either way.
    Algorithm::TopoArc* arcBetween(std::pair<double, double> a, std::pair<double, double> b) const
    {
        for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            const std::pair<double, double> s(arc->getStartPoint().getX(), arc->getStartPoint().getY());
            const std::pair<double, double> e(arc->getEndPoint().getX(), arc->getEndPoint().getY());
            if ((s == a && e == b) || (s == b && e == a))
                return arc;
        }
        return nullptr;
    }
    // Rebuilds the graph after the topology was edited by hand.
    void rebuildGraph()
    {
        converter->setTopology(topology.get());
        converter->setDualGraph(true);
        converter->setUseNameID(true);
        converter->buildNetGraph();
    }
};

inline RoadNet networkOf(const std::vector<Road>& roads)
{
    RoadNet network;
    network.topology.reset(Algorithm::Topology::createTopology());
    int id = 0;
    for (const Road& road : roads)
        for (const Course& course : road.arcs) {
            Geometries::GeoVectorT<Geometries::Point> points;
            for (const auto& xy : course)
                points.push_back(Geometries::Point(xy.first, xy.second));
            network.topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, id++,
                                            road.layer, 0, road.name);
        }
    network.converter.reset(Vel::Network::TopologyToNetGraph::create());
    network.rebuildGraph();
    return network;
}

// A square grid of n x n nodes one unit apart: row roads (names 0 .. n-1,
// layer rowLayer) and column roads (names 10 .. 10+n-1, layer columnLayer),
// each of n-1 arcs.
inline std::vector<Road> gridRoads(int n, int rowLayer = 0, int columnLayer = 0)
{
    std::vector<Road> roads;
    for (int r = 0; r < n; ++r) {
        Road road;
        road.name = r;
        road.layer = rowLayer;
        for (int c = 0; c + 1 < n; ++c)
            road.arcs.push_back({{double(c), double(r)}, {double(c + 1), double(r)}});
        roads.push_back(road);
    }
    for (int c = 0; c < n; ++c) {
        Road road;
        road.name = 10 + c;
        road.layer = columnLayer;
        for (int r = 0; r + 1 < n; ++r)
            road.arcs.push_back({{double(c), double(r)}, {double(c), double(r + 1)}});
        roads.push_back(road);
    }
    return roads;
}

} // namespace RoadSelectTest
} // namespace Vel
