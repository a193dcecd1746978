#include <CartoKernel/aggregate/PolygonAmalgamate.h>

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Algorithm/locate/CGAlgorithms.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::NetPolygon;
using Algorithm::PolygonSkeletonExtractor;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

constexpr int kLineId = -1;
constexpr int kNoLayer = -1;
constexpr int kNoName = -1;
constexpr std::uint64_t kNoAttribute = 0;

struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> Owned;
typedef Algorithm::TopoSerialSet<TopoNode> NodeSet;

// The cleaning passes of both planar topologies, then their faces.
void cleanAndBuild(Topology& topology)
{
    topology.dealArcSelfIntersection();
    topology.dealArcsIntersection();
    topology.dealRedundancyVertex();
    topology.dealNodeFitting();
    topology.dealDuplicateArcs();
    topology.dealPsudoNode();
    topology.dealLongDangleArcExtend();
    topology.dealShortDangleArc(true);
    topology.buildTopoPolygon();
}

// The sources an arc belongs to: its id and the feature ids of the
// sources sharing it.
std::vector<int> ownersOf(const TopoArc* arc)
{
    std::vector<int> owners{arc->getID()};
    const Algorithm::AlgorithmVectorT<int>& shared = arc->getCommonFIDs();
    for (std::size_t i = 1; i < shared.size(); i += 2)
        owners.push_back(shared[i]);
    return owners;
}

// Whether one source bounds the whole face: an owner of its first arc
// that owns every arc.
bool boundedByOneSource(const NetPolygon& face)
{
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = face.getTopoArcs();
    if (arcs.empty() || arcs[0] == nullptr)
        return true;
    std::vector<std::vector<int>> owners;
    for (const TopoArc* arc : arcs)
        owners.push_back(arc == nullptr ? std::vector<int>() : ownersOf(arc));
    for (int candidate : owners.front()) {
        bool all = true;
        for (const std::vector<int>& list : owners)
            all = all && std::find(list.begin(), list.end(), candidate) != list.end();
        if (all)
            return true;
    }
    return false;
}

// Whether the point lies in the source or on its boundary (as GEOS's
// intersects answers), on the source's own vertices where it is a plain
// polygon: the interior by ray crossings, the boundary by an exact
// on-segment test of each ring.
bool pointTouchesSource(const Geometry* source, const Geometry& point)
{
    if (point.getGeometryType() == Geometries::GeometryType_Point) {
        const Point& at = static_cast<const Point&>(point);
        const int inside = GeosBridge::GeometryPreparedAlgo::polygonContainsPoint(source, at);
        if (inside == 1)
            return true;
        if (inside == 0) {
            const Polygon* polygon = static_cast<const Polygon*>(source);
            if (Algorithm::CGAlgorithms::isOnLine(at, polygon->getExteriorRing()))
                return true;
            for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
                if (Algorithm::CGAlgorithms::isOnLine(at, polygon->getInteriorRing(i)))
                    return true;
            return false;
        }
    }
    return GeosBridge::GeometryAlgo::intersects(source, &point);
}

// Whether the face's interior lies in a source: then it is where sources
// overlap, not a space between them.
bool insideSource(const NetPolygon& face, const std::vector<std::unique_ptr<Geometry, Geometries::GeometryDestroyer>>& sources)
{
    const Polygon* area = face.getPolygonWithIsland();
    if (area == nullptr)
        area = face.getPolygon();
    if (area == nullptr)
        return true;
    Owned inner(GeosBridge::GeometryAlgo::getInteriorPoint(area));
    if (!inner)
        return true;
    for (const auto& source : sources)
        if (source && pointTouchesSource(source.get(), *inner))
            return true;
    return false;
}

NetPolygon* findGap(Topology& topology,
                    const std::vector<std::unique_ptr<Geometry, Geometries::GeometryDestroyer>>& sources)
{
    for (NetPolygon* face : topology.getNetPolygons())
        if (face != nullptr && !boundedByOneSource(*face) && !insideSource(*face, sources))
            return face;
    return nullptr;
}

// The first arc of the gap whose id is the given one.
const TopoArc* firstArcWithId(const NetPolygon& gap, int id)
{
    for (const TopoArc* arc : gap.getTopoArcs())
        if (arc != nullptr && arc->getID() == id)
            return arc;
    return nullptr;
}

// Clears the flag of the gap triangles that belong to one source: all
// three corners on its arc, or two corners on its arc and the third at a
// junction where that arc ends.
void dropOneSourceTriangles(DelaunayTopology& triangulation, const NetPolygon& gap, const NodeSet& junctions)
{
    for (TriTopoPolygon* triangle : triangulation.getTriTopoPolygons()) {
        if (triangle == nullptr || !triangle->getFlag() || triangle->getNodesSize() < 3)
            continue;
        const double a = triangle->getNode(0)->getAttribute();
        const double b = triangle->getNode(1)->getAttribute();
        const double c = triangle->getNode(2)->getAttribute();
        if (a == b && b == c) {
            triangle->setFlag(false);
            continue;
        }
        for (unsigned corner = 0; corner < 3; ++corner) {
            const Point& point = triangle->getNode(corner)->getPoint();
            const TopoNode* junction = nullptr;
            for (const TopoNode* node : junctions)
                if (node->getPoint() == point) {
                    junction = node;
                    break;
                }
            if (junction == nullptr)
                continue;
            const double first = triangle->getNode((corner + 1) % 3)->getAttribute();
            const double second = triangle->getNode((corner + 2) % 3)->getAttribute();
            if (first == second) {
                const TopoArc* arc = firstArcWithId(gap, static_cast<int>(first));
                const Algorithm::AlgorithmVectorT<TopoArc*>& spokes = junction->getArcSpokes();
                if (arc != nullptr && std::find(spokes.begin(), spokes.end(), arc) != spokes.end() &&
                    (point == arc->getStartPoint() || point == arc->getEndPoint()))
                    triangle->setFlag(false);
            }
            break;
        }
    }
}

// Links a junction that no skeleton line reaches: a line from the middle
// of the shortest inner edge of the skeleton triangles that ends there.
void linkJunction(Topology& pieces, const DelaunayTopology& skeletonTriangles, const Point& junction)
{
    const TriTopoNode* node = skeletonTriangles.getTriTopoNode(junction);
    if (node == nullptr)
        return;
    const TriTopoArc* shortest = nullptr;
    for (const TriTopoArc* edge : node->getArcSpokes()) {
        if (edge == nullptr || edge->getLeftPolygon() == nullptr || edge->getRightPolygon() == nullptr)
            continue;
        if (shortest == nullptr || edge->getArcLength() < shortest->getArcLength())
            shortest = edge;
    }
    if (shortest == nullptr)
        return;
    const Point& s = shortest->getStartNode()->getPoint();
    const Point& e = shortest->getEndNode()->getPoint();
    Geometries::GeoVectorT<Point> points;
    points.push_back(Point((s.getX() + e.getX()) / 2, (s.getY() + e.getY()) / 2));
    points.push_back(junction);
    Owned line(GeometryFactory::createLineString(points));
    pieces.addGeometry(line.get(), kLineId, kNoLayer, kNoAttribute, kNoName);
}

std::size_t danglingArcCount(Topology& topology)
{
    std::size_t count = 0;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const TopoNode* start = arc->getStartNode();
        const TopoNode* end = arc->getEndNode();
        if ((start != nullptr && start->getArcSpokeSize() == 1) || (end != nullptr && end->getArcSpokeSize() == 1))
            ++count;
    }
    return count;
}

} // namespace

void PolygonAmalgamate::TriangulationDeleter::operator()(DelaunayTopology* topology) const
{
    DelaunayTopology::destroy(topology);
}

PolygonAmalgamate::PolygonAmalgamate() = default;

PolygonAmalgamate::~PolygonAmalgamate() = default;

void PolygonAmalgamate::addGeometry(const Geometry* geometry)
{
    if (geometry != nullptr)
        m_sources.emplace_back(geometry->clone());
}

void PolygonAmalgamate::reset()
{
    m_sources.clear();
    m_results.clear();
    m_gapTriangulation.reset();
    m_skeletonTriangulation.reset();
}

PolygonAmalgamate::GeometryList PolygonAmalgamate::getAmalgamateResult() const
{
    GeometryList list;
    for (const OwnedGeometry& result : m_results)
        list.push_back(result.get());
    return list;
}

void PolygonAmalgamate::dealAmalgamate()
{
    Algorithm::AlgorithmVectorT<double> labels;
    Algorithm::AlgorithmVectorT<double> weights;
    dealAmalgamate(labels, weights);
}

void PolygonAmalgamate::dealAmalgamate(Algorithm::AlgorithmVectorT<double>& labels,
                                       Algorithm::AlgorithmVectorT<double>& weights)
{
    TopologyPtr sources(Topology::createTopology());
    for (std::size_t i = 0; i < m_sources.size(); ++i)
        sources->addGeometry(m_sources[i].get(), static_cast<int>(i), kNoLayer, kNoAttribute, kNoName);
    cleanAndBuild(*sources);
    const NetPolygon* gap = findGap(*sources, m_sources);
    if (gap == nullptr)
        return;
    NodeSet junctions;
    for (const TopoArc* arc : gap->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (arc->getStartNode() != nullptr)
            junctions.insert(arc->getStartNode());
        if (arc->getEndNode() != nullptr)
            junctions.insert(arc->getEndNode());
    }

    // The gap triangulated along its arcs, each vertex carrying the source
    // of its arc; the triangles inside the gap are flagged.
    m_gapTriangulation.reset(DelaunayTopology::create());
    for (const TopoArc* arc : gap->getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            m_gapTriangulation->addGeometry(arc->getLineString(), arc->getID(), true, false);
    m_gapTriangulation->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
    if (const Polygon* area = gap->getPolygon())
        m_gapTriangulation->setTriangleFlagInGeometry(area, true, true);
    dropOneSourceTriangles(*m_gapTriangulation, *gap, junctions);
    m_skeletonTriangulation.reset(m_gapTriangulation->clone(true));

    // The skeleton lines cut the gap into pieces; junctions that no
    // skeleton line reaches are linked to it.
    TopologyPtr pieces(Topology::createTopology());
    Owned skeleton;
    if (m_skeletonTriangulation && m_skeletonTriangulation->getTriTopoPolygonSize() > 0)
        skeleton.reset(PolygonSkeletonExtractor::extractSkeletonLines(m_skeletonTriangulation.get(), labels, weights,
                                                                      false, false));
    if (skeleton) {
        pieces->addGeometry(skeleton.get(), kLineId, kNoLayer, kNoAttribute, kNoName);
        if (danglingArcCount(*pieces) != junctions.size())
            for (const TopoNode* junction : junctions)
                if (pieces->isTopoNodesContainPoint(junction->getPoint()) == nullptr)
                    linkJunction(*pieces, *m_skeletonTriangulation, junction->getPoint());
    }
    for (const TopoArc* arc : gap->getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            pieces->addGeometry(arc->getLineString(), arc->getID(), kNoLayer, kNoAttribute, kNoName);
    cleanAndBuild(*pieces);

    // Each piece goes to the source of its first arc that is no line.
    std::vector<std::vector<Owned>> shares(m_sources.size());
    for (const NetPolygon* piece : pieces->getNetPolygons()) {
        if (piece == nullptr || piece->getPolygon() == nullptr)
            continue;
        for (const TopoArc* arc : piece->getTopoArcs()) {
            if (arc == nullptr || arc->getID() < 0)
                continue;
            if (static_cast<std::size_t>(arc->getID()) < shares.size())
                shares[arc->getID()].emplace_back(piece->getPolygon()->clone());
            break;
        }
    }

    // The results replaced are released.
    m_results.clear();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        Owned result(m_sources[i] ? m_sources[i]->clone() : nullptr);
        for (const Owned& share : shares[i]) {
            if (!result)
                break;
            result.reset(GeosBridge::GeometryAlgo::Union(result.get(), share.get()));
        }
        m_results.push_back(std::move(result));
    }
}

} // namespace CartoKernel
} // namespace Vel
