#pragma once

// Small road topologies for the ArcCalc tests: lines given as coordinate
// lists with their feature and layer ids, built through the planar-arc and
// face steps, and lookups of arcs by their end points.

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <memory>
#include <utility>
#include <vector>

namespace ArcCalcTest {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;

typedef std::vector<std::pair<double, double> > Coords;

struct Road {
    Coords points;
    int id;
    int layer = 0;
};

struct TopologyDeleter {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, TopologyDeleter> TopologyPtr;

struct LineRelease {
    void operator()(Vel::Geometries::LineString* line) const
    {
        Vel::Geometries::GeometryFactory::destoryGeometry(line);
    }
};
typedef std::unique_ptr<Vel::Geometries::LineString, LineRelease> LinePtr;

inline Vel::Geometries::LineString* makeLine(const Coords& points)
{
    Vel::Geometries::GeoVectorT<Point> coords;
    for (const auto& p : points)
        coords.push_back(Point(p.first, p.second));
    return Vel::Geometries::GeometryFactory::createLineString(coords);
}

// Arcs of different features never join at a pseudo node (link style by
// layer, name and id), so every arc keeps its feature's id.
inline TopologyPtr buildRoads(const std::vector<Road>& roads)
{
    TopologyPtr topology(Topology::createTopology());
    topology->setLinkArcStyle(0x7);
    for (const Road& road : roads) {
        Vel::Geometries::LineString* line = makeLine(road.points);
        topology->addGeometry(line, road.id, road.layer, 0, -1);
        Vel::Geometries::GeometryFactory::destoryGeometry(line);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsPlanarArcs | Vel::Algorithm::kStepFaces);
    return topology;
}

inline TopoArc* arcOf(Topology& topology, int id, int layer = 0)
{
    TopoArc* found = nullptr;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getID() == id && arc->getLayerID() == layer) {
            if (found != nullptr)
                return nullptr;
            found = arc;
        }
    return found;
}

inline std::vector<int> idsOf(const Vel::Algorithm::AlgorithmVectorT<TopoArc*>& arcs)
{
    std::vector<int> ids;
    for (const TopoArc* arc : arcs)
        ids.push_back(arc->getID());
    return ids;
}

inline std::vector<int> remainingIds(Topology& topology)
{
    std::vector<int> ids;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            ids.push_back(arc->getID());
    return ids;
}

// Every arc of the topology has both nodes, and each node lists it.
inline bool linked(Topology& topology)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
            return false;
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            bool listed = false;
            for (TopoArc* spoke : node->getArcSpokes())
                listed = listed || spoke == arc;
            if (!listed)
                return false;
        }
    }
    return true;
}

} // namespace ArcCalcTest
