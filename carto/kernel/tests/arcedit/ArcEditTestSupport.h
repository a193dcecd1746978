#pragma once

// Small topologies for the arc-editing tests: lines given as coordinate
// lists with their feature id, layer id, attribute and name id, and lookups
// of the arcs by feature.

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace ArcEditTest {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;

struct XY {
    double x;
    double y;
};

struct LineSpec {
    std::vector<XY> points;
    int id;
    int layer;
    std::uint64_t attribute = 0;
    int name = -1;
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

inline Vel::Geometries::LineString* makeLine(const std::vector<XY>& points)
{
    Vel::Geometries::GeoVectorT<Point> coords;
    for (const XY& p : points)
        coords.push_back(Point(p.x, p.y));
    return Vel::Geometries::GeometryFactory::createLineString(coords);
}

// The lines as one topology run through the given steps. Arcs of different
// features never join at a pseudo node (link style: layer, name and id), so
// a test can name every arc by its feature.
inline TopologyPtr buildTopology(const std::vector<LineSpec>& lines, std::uint16_t steps)
{
    TopologyPtr topology(Topology::createTopology());
    topology->setLinkArcStyle(0x7);
    for (const LineSpec& spec : lines) {
        Vel::Geometries::LineString* line = makeLine(spec.points);
        topology->addGeometry(line, spec.id, spec.layer, spec.attribute, spec.name);
        Vel::Geometries::GeometryFactory::destoryGeometry(line);
    }
    topology->dealNodeArcTopology(steps);
    return topology;
}

// Every step up to the faces (no simple nodes).
constexpr std::uint16_t kStepsWithFaces =
    Vel::Algorithm::kStepsArcs | Vel::Algorithm::kStepFaces;

inline std::vector<TopoArc*> arcsOf(Topology& topology, int layer, int id)
{
    std::vector<TopoArc*> found;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getLayerID() == layer && arc->getID() == id)
            found.push_back(arc);
    return found;
}

inline TopoArc* arcOf(Topology& topology, int layer, int id)
{
    const std::vector<TopoArc*> found = arcsOf(topology, layer, id);
    return found.size() == 1 ? found.front() : nullptr;
}

// The arc whose line runs between the two points (within 1e-9), either way.
inline TopoArc* arcBetween(Topology& topology, XY a, XY b)
{
    const Point pa(a.x, a.y);
    const Point pb(b.x, b.y);
    const double close = 1e-9;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr &&
            ((Point::Equal(arc->getStartPoint(), pa, close) && Point::Equal(arc->getEndPoint(), pb, close)) ||
             (Point::Equal(arc->getStartPoint(), pb, close) && Point::Equal(arc->getEndPoint(), pa, close))))
            return arc;
    return nullptr;
}

inline void setCommon(TopoArc* arc, std::initializer_list<std::pair<int, int> > pairs)
{
    arc->getCommonFIDs().clear();
    for (const auto& p : pairs) {
        arc->getCommonFIDs().push_back(p.first);
        arc->getCommonFIDs().push_back(p.second);
    }
}

inline std::vector<int> flat(const Vel::Algorithm::AlgorithmVectorT<int>& list)
{
    return std::vector<int>(list.begin(), list.end());
}

inline std::pair<int, int> entity(const TopoArc* arc)
{
    return std::make_pair(arc->getLayerID(), arc->getID());
}

// Every arc is linked to both its nodes, and each node lists it.
inline void expectLinked(Topology& topology)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        ASSERT_NE(arc, nullptr);
        ASSERT_NE(arc->getStartNode(), nullptr);
        ASSERT_NE(arc->getEndNode(), nullptr);
        EXPECT_EQ(arc->getStartNode()->getPoint(), arc->getStartPoint());
        EXPECT_EQ(arc->getEndNode()->getPoint(), arc->getEndPoint());
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            const auto& spokes = node->getArcSpokes();
            EXPECT_NE(std::find(spokes.begin(), spokes.end(), arc), spokes.end());
        }
    }
}

inline std::vector<TopoArc*> liveArcs(Topology& topology)
{
    std::vector<TopoArc*> arcs;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            arcs.push_back(arc);
    return arcs;
}

// Arcs linked both ways to their nodes, each face listing exactly the arcs
// that name it, and the arc R-tree finding exactly the arcs that remain.
inline void expectConsistent(Topology& topology)
{
    expectLinked(topology);
    const std::vector<TopoArc*> arcs = liveArcs(topology);
    std::set<const TopoArc*> live(arcs.begin(), arcs.end());
    for (Vel::Algorithm::NetPolygon* face : topology.getNetPolygons()) {
        if (face == nullptr)
            continue;
        std::multiset<const TopoArc*> listed(face->getTopoArcs().begin(), face->getTopoArcs().end());
        std::multiset<const TopoArc*> naming;
        for (const TopoArc* arc : arcs) {
            if (arc->getLeftPolygon() == face)
                naming.insert(arc);
            if (arc->getRightPolygon() == face && arc->getLeftPolygon() != face)
                naming.insert(arc);
        }
        EXPECT_EQ(std::set<const TopoArc*>(listed.begin(), listed.end()),
                  std::set<const TopoArc*>(naming.begin(), naming.end()));
        for (const TopoArc* arc : listed)
            EXPECT_EQ(live.count(arc), 1u);
    }
    Vel::Geometries::Envelope all;
    for (const TopoArc* arc : arcs) {
        const Vel::Geometries::Envelope e = arc->getEnvelope();
        all.expandToInclude(e.getMin());
        all.expandToInclude(e.getMax());
    }
    if (arcs.empty())
        return;
    all.expandBy(1.0);
    const Vel::Algorithm::AlgorithmVectorT<TopoArc*> indexed = topology.searchTopoArcs(all);
    EXPECT_EQ(std::set<const TopoArc*>(indexed.begin(), indexed.end()), live);
}

} // namespace ArcEditTest
