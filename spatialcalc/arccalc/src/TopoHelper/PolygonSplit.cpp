// Polygon split along lines through a private topology, and the road face at
// a four-way crossing.

#include <ArcCalc/TopoHelper.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <SpatialCalc/GeoSpatialEdit.h>

#include <memory>
#include <vector>

namespace Vel {
namespace ArcCalc {

namespace {

typedef SpatialCalc::GeoSpatialCaculation G;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

template <class T>
using Owned = Algorithm::OwnedGeometry<T>;

struct TopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};

// Adds a copy of the line as an arc of the given id and layer; a line of
// fewer than two points adds nothing.
bool addLine(Topology& topology, const LineString* line, int id)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    TopoArc* arc = TopoArc::createArc(const_cast<LineString*>(line), false);
    if (arc == nullptr)
        return false;
    arc->setID(id);
    arc->setLayerID(id);
    topology.addTopoArc(arc, true, -1, -1);
    return true;
}

bool isLine(const Geometry* g)
{
    return g->getGeometryType() == Geometries::GeometryType_LineString ||
           g->getGeometryType() == Geometries::GeometryType_LinearRing;
}

// Lines of a splitter: line strings, multi-line members and, when asked,
// collection members taken recursively. Returns whether any line was added.
bool addSplitter(Topology& topology, const Geometry* splitter, bool collections)
{
    if (splitter == nullptr)
        return false;
    if (isLine(splitter))
        return addLine(topology, static_cast<const LineString*>(splitter), 0);
    const Geometries::GeometryType type = splitter->getGeometryType();
    if (type != Geometries::GeometryType_MultiLineString &&
        !(collections && type == Geometries::GeometryType_GeometryCollection))
        return false;
    bool added = false;
    for (const Geometry* member : *static_cast<const Geometries::GeometryCollection*>(splitter)) {
        if (member == nullptr)
            continue;
        if (type == Geometries::GeometryType_MultiLineString) {
            if (isLine(member))
                added = addLine(topology, static_cast<const LineString*>(member), 0) || added;
        } else {
            added = addSplitter(topology, member, true) || added;
        }
    }
    return added;
}

void addRings(Topology& topology, const Polygon* polygon)
{
    addLine(topology, polygon->getExteriorRing(), 1);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        addLine(topology, polygon->getInteriorRing(i), 1);
}

// The faces of a built splitting topology that lie inside the polygon.
std::vector<Polygon*> partsInside(Topology& topology, const Polygon* polygon)
{
    std::vector<Polygon*> parts;
    for (NetPolygon* face : topology.getNetPolygons()) {
        const Polygon* shape = face != nullptr ? face->getPolygonWithIsland() : nullptr;
        if (shape == nullptr || shape->getAera() == 0)
            continue;
        Owned<Geometry> inner(GeosBridge::GeometryAlgo::getInteriorPoint(shape));
        if (inner && inner->getGeometryType() == Geometries::GeometryType_Point &&
            polygon->containPoint(*static_cast<const Point*>(inner.get())))
            parts.push_back(shape->clone());
    }
    return parts;
}

Geometry* gather(std::vector<Polygon*>& parts)
{
    if (parts.empty())
        return nullptr;
    if (parts.size() == 1)
        return parts[0];
    Geometries::MultiPolygon* multi = GeometryFactory::createMultiPolygon();
    for (Polygon* part : parts)
        multi->addPolygon(part, true);
    return multi;
}

// Every cleaning step and the faces, without simple nodes.
const std::uint16_t kSplitSteps = Algorithm::kStepsArcs | Algorithm::kStepFaces;

// The parts of the polygon cut by the lines of all splitters, gathered; null
// when no splitter gave a line or nothing lies inside.
template <class Splitters>
Geometry* splitAlong(const Polygon* polygon, const Splitters& splitters, double fuzzyTolerance,
                     double intersectionEpsilon)
{
    std::unique_ptr<Topology, TopologyRelease> topology(Topology::createTopology());
    topology->setFuzzyTolerance(fuzzyTolerance);
    topology->setIntersectionEpsilon(intersectionEpsilon);
    bool added = false;
    for (const Geometry* splitter : splitters)
        added = addSplitter(*topology, splitter, true) || added;
    if (!added)
        return nullptr;
    addRings(*topology, polygon);
    topology->dealNodeArcTopology(kSplitSteps);
    std::vector<Polygon*> parts = partsInside(*topology, polygon);
    return gather(parts);
}

} // namespace

Geometry* TopoHelper::SplitPolygonByTopo(const Polygon* polygon, const Geometry* splitter, double fuzzyTolerance,
                                         double intersectionEpsilon)
{
    if (polygon == nullptr || splitter == nullptr)
        return nullptr;
    const Geometry* const splitters[] = {splitter};
    return splitAlong(polygon, splitters, fuzzyTolerance, intersectionEpsilon);
}

Geometry* TopoHelper::SplitPolygonByTopo(const Polygon* polygon, const Geometries::GeoVectorT<Geometry*>& splitters,
                                         double fuzzyTolerance, double intersectionEpsilon)
{
    if (polygon == nullptr || splitters.empty())
        return nullptr;
    return splitAlong(polygon, splitters, fuzzyTolerance, intersectionEpsilon);
}

Geometries::MultiPolygon* TopoHelper::SplitPolygonByTopoTest(const Polygon* polygon, const Geometry* splitter,
                                                             Topology*& topology)
{
    if (polygon == nullptr || splitter == nullptr || topology == nullptr)
        return nullptr;
    if (!isLine(splitter) && splitter->getGeometryType() != Geometries::GeometryType_MultiLineString)
        return nullptr;
    addSplitter(*topology, splitter, false);
    addRings(*topology, polygon);
    topology->dealNodeArcTopology(kSplitSteps);
    Geometries::MultiPolygon* result = GeometryFactory::createMultiPolygon();
    for (NetPolygon* face : topology->getNetPolygons()) {
        const Polygon* shape = face != nullptr ? face->getPolygonWithIsland() : nullptr;
        if (shape == nullptr)
            continue;
        Owned<Point> inner(Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPointQuickly(shape));
        if (inner && polygon->containPoint(*inner))
            result->addPolygon(shape->clone(), true);
    }
    return result;
}

Polygon* TopoHelper::GenerHindRoadFace(Topology* topology, TopoNode* node, double maxCross, double maxRatio,
                                       int sideLayer)
{
    if (topology == nullptr || node == nullptr || node->getArcSpokeSize() != 4)
        return nullptr;
    const Point& centre = node->getPoint();
    // Each spoke's line as it leaves the node, on a copy: the topology's
    // arcs keep their direction.
    TopoArc* spokes[4];
    Point direction[4];
    double length[4];
    for (std::size_t i = 0; i < 4; ++i) {
        spokes[i] = node->getSpoke(i);
        const LineString* line = spokes[i]->getLineString();
        if (line == nullptr || line->getPointsCount() < 2)
            return nullptr;
        Geometries::GeoVectorT<Point> points = line->getPoints();
        if (!G::IsPointsEqual(points[0], centre)) {
            Geometries::GeoVectorT<Point> turned;
            for (std::size_t k = points.size(); k-- > 0;)
                turned.push_back(points[k]);
            points = turned;
        }
        direction[i] = G::PointOnLine(points, 0.1);
        length[i] = line->getLength();
    }
    std::size_t opposite = 0;
    double widest = -1;
    for (std::size_t i = 1; i < 4; ++i) {
        const double angle = G::LinesAngle(centre, direction[0], direction[i]);
        if (angle > widest) {
            widest = angle;
            opposite = i;
        }
    }
    std::size_t cross[2];
    std::size_t c = 0;
    for (std::size_t i = 1; i < 4; ++i)
        if (i != opposite)
            cross[c++] = i;
    const double throughLength = length[0] + length[opposite];
    const double crossLength = length[cross[0]] + length[cross[1]];
    std::size_t shortPair[2] = {cross[0], cross[1]};
    double total = crossLength;
    if (crossLength > throughLength) {
        shortPair[0] = 0;
        shortPair[1] = opposite;
        total = throughLength;
    }
    const double l1 = length[shortPair[0]];
    const double l2 = length[shortPair[1]];
    if (l1 / l2 > 3.0 || l2 / l1 > 3.0)
        return nullptr;
    if (total > maxCross)
        return nullptr;

    Owned<LineString> sides[2];
    for (std::size_t s = 0; s < 2; ++s) {
        TopoArc* arm = spokes[shortPair[s]];
        const TopoNode* far = arm->getStartNode() == node ? arm->getEndNode() : arm->getStartNode();
        if (far == nullptr)
            return nullptr;
        std::vector<const TopoArc*> side;
        for (const TopoArc* spoke : far->getArcSpokes())
            if (spoke->getLayerID() == sideLayer)
                side.push_back(spoke);
        if (side.size() != 2)
            return nullptr;
        LineString* linked = SpatialCalc::GeoSpatialEdit::LineLink(side[0]->getLineString(), side[1]->getLineString());
        if (linked == nullptr)
            return nullptr;
        SpatialCalc::GeoSpatialEdit::RemoveEqualPoint(linked);
        sides[s].reset(linked);
        if (linked->getPointsCount() < 2 || linked->getLength() / total > maxRatio)
            return nullptr;
    }
    const Geometries::GeoVectorT<Point>& one = sides[0]->getPoints();
    const Geometries::GeoVectorT<Point>& two = sides[1]->getPoints();
    Geometries::GeoVectorT<Point> ring;
    ring.push_back(one.front());
    const bool sameWay = !G::IsLinesIntersect(one.front(), two.front(), one.back(), two.back());
    if (sameWay)
        for (std::size_t i = 0; i < two.size(); ++i)
            ring.push_back(two[i]);
    else
        for (std::size_t i = two.size(); i-- > 0;)
            ring.push_back(two[i]);
    for (std::size_t i = one.size(); i-- > 0;)
        ring.push_back(one[i]);
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true);
}

} // namespace ArcCalc
} // namespace Vel
