// Dangles, arcs with a free end: long dangles are extended along their last
// segment until they meet another arc, short ones are removed.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>

#include "topology/TopologyListEdit.h"
#include "topology/TopologyListSlots.h"
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;

using TopologyListEdit::assignFrom;

namespace {

// The point where a dangle's extension meets an arc: on the segment that
// ends at vertex `vertex`.
struct DangleHit {
    TopoArc* arc = nullptr;
    unsigned long long vertex = 0;
    Point point;
    double distance = 0.0;
};

void appendDistinct(GeoVectorT<Point>& points, const Point& p)
{
    if (points.empty() || !(points.back() == p))
        points.push_back(Point(p.getX(), p.getY()));
}

} // namespace

// ---- Long dangles -----------------------------------------------------------------------------

void Topology::segmentArcIntersection(const Point& from, const Point& to, const TopoArc* arc,
                                      std::vector<std::pair<unsigned long long, Point> >& entries) const
{
    const LineString* line = arc == nullptr ? nullptr : arc->getLineString();
    if (line == nullptr)
        return;
    const LineSegment probe(from, to);
    for (std::uint64_t k = 1; k < line->getPointsCount(); ++k) {
        const LineSegment piece(line->getPoint(k - 1), line->getPoint(k));
        const LineSegment::IntersectionResult hit = LineSegment::Intersection(piece, probe, m_parameters.intersectionEpsilon);
        if (hit.first)
            entries.emplace_back(k, hit.second);
    }
}

void Topology::dealLongDangleArcExtend()
{
    const ListEditPause pause(*this);
    // A tolerance of 0 or less reaches nothing beyond the free end.
    if (m_parameters.longDangleArcTolerance <= 0.0 || m_arcs.empty())
        return;
    writeLog("dealLongDangleArcExtend() begin:\n");
    // Arcs split on the way leave the index and the spokes at once; they
    // leave the arc list and memory at the end, so that the walk rewrites
    // the lists once instead of once per dangle.
    std::vector<TopoArc*> replaced;
    bool removedNodes = false;
    // The node list grows while it is walked: nodes made at split points
    // are visited too (and passed over, having three spokes).
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        TopoNode* node = m_nodes[i];
        if (node == nullptr)
            continue;
        writeLogNode(node);
        if (extendLongDangle(i, replaced))
            removedNodes = true;
    }
    if (removedNodes)
        m_nodes.erase(std::remove(m_nodes.begin(), m_nodes.end(), nullptr), m_nodes.end());
    if (!replaced.empty()) {
        const std::unordered_set<const TopoArc*> gone(replaced.begin(), replaced.end());
        AlgorithmVectorT<TopoArc*> kept;
        kept.reserve(m_arcs.size());
        for (TopoArc* arc : m_arcs)
            if (gone.count(arc) == 0)
                kept.push_back(arc);
        m_arcs = std::move(kept);
        // Points that lay on a split arc take one of its pieces.
        TopoUpdateInfo split;
        assignFrom(*split.removedArcs, replaced);
        buildSimpleNodeTopo(split, 1);
        for (TopoArc* arc : replaced)
            TopoArc::destroyArc(arc);
    }
    writeLog("dealLongDangleArcExtend() end:\n");
}

// Extends the dangle whose free end is the node at the position, when
// its extension meets an arc. The node is then deleted and its slot in the
// node list nulled; returns whether that happened.
bool Topology::extendLongDangle(std::size_t position, std::vector<TopoArc*>& replaced)
{
    TopoNode* node = m_nodes[position];
    if (node->getArcSpokeSize() != 1)
        return false;
    TopoArc* dangle = node->getSpoke(0);
    if (dangle == nullptr || dangle->getStartNode() == dangle->getEndNode())
        return false;

    // The probe runs from E, the nearest inner vertex, through the free end
    // S to X, the long-dangle tolerance beyond S.
    const Point s(node->getPoint().getX(), node->getPoint().getY());
    LineSegment shortLine(s, s);
    TopologyUtil::getNodeRelateArcShortLine(node, dangle, shortLine);
    const Point e(shortLine.getEnd().getX(), shortLine.getEnd().getY());
    const double dx = s.getX() - e.getX();
    const double dy = s.getY() - e.getY();
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0)
        return false;
    const double reach = m_parameters.longDangleArcTolerance / length;
    const Point x(s.getX() + dx * reach, s.getY() + dy * reach);

    DangleHit best;
    bool found = false;
    Envelope probeEnvelope;
    probeEnvelope.expandToInclude(x);
    probeEnvelope.expandToInclude(e);
    std::vector<std::pair<unsigned long long, Point> > entries;
    for (TopoArc* other : searchTopoArcs(probeEnvelope)) {
        if (other == nullptr || other == dangle)
            continue;
        entries.clear();
        segmentArcIntersection(x, e, other, entries);
        for (const auto& entry : entries) {
            const Point& p = entry.second;
            // Only what lies beyond the free end counts.
            const double dot = (p.getX() - s.getX()) * (e.getX() - s.getX()) +
                               (p.getY() - s.getY()) * (e.getY() - s.getY());
            if (!(dot < 0.0))
                continue;
            const double distance = Point::Distance(p, s, false);
            if (!found || distance < best.distance) {
                found = true;
                best.arc = other;
                best.vertex = entry.first;
                best.point = Point(p.getX(), p.getY());
                best.distance = distance;
            }
        }
    }
    if (!found)
        return false;
    // Within the fuzzy tolerance of an end of the arc met, the dangle takes
    // that end's node; otherwise the arc is split where it was met.
    TopoArc* hit = best.arc;
    const double squaredFuzzy = m_parameters.fuzzyTolerance * m_parameters.fuzzyTolerance;
    TopoNode* target = nullptr;
    if (Point::Distance(hit->getStartPoint(), best.point, false) <= squaredFuzzy)
        target = hit->getStartNode();
    else if (Point::Distance(hit->getEndPoint(), best.point, false) <= squaredFuzzy)
        target = hit->getEndNode();
    else if (hit->getStartNode() == nullptr || hit->getEndNode() == nullptr)
        return false;
    else
        target = splitArcAtPoint(hit, best.vertex, best.point, replaced);
    if (target == nullptr)
        return false;

    removeFromArcTree(dangle);
    removeFromTopoNodeTree(node);
    m_nodes[position] = nullptr;
    const bool freeStart = dangle->getStartNode() == node;
    TopoNode::destroyTopoNode(node);

    if (freeStart)
        dangle->setStartNode(target);
    else
        dangle->setEndNode(target);
    // A dangle that now closes on its own other node is listed there once.
    const AlgorithmVectorT<TopoArc*>& spokes = target->getArcSpokes();
    if (std::find(spokes.begin(), spokes.end(), dangle) == spokes.end())
        target->addArcSpoke(dangle);
    addToTopoArcTree(dangle);

    if (m_topoBuilded) {
        TopologyUtil::sortArcSpokesByAngle(dangle->getStartNode());
        if (dangle->getEndNode() != dangle->getStartNode())
            TopologyUtil::sortArcSpokesByAngle(dangle->getEndNode());
        AlgorithmVectorT<TopoArc*> arcs;
        arcs.push_back(dangle);
        AlgorithmVectorT<TopoNode*> nodes = TopologyUtil::getNodesFromArcs(arcs);
        TopoUpdateInfo info;
        repairAroundArcs(arcs, nodes, info, false);
        updateArcPostProcess(info);
    }
    return true;
}

// Splits the arc at the point on its segment ending at `vertex` into two
// arcs that take its place in faces and islands. The arc leaves the index
// and the spokes and is handed back through `replaced`; returns the node at
// the point.
TopoNode* Topology::splitArcAtPoint(TopoArc* arc, unsigned long long vertex, const Point& point,
                                    std::vector<TopoArc*>& replaced)
{
    TopoNode* middle = new (m_entityPool) TopoNode(point, -1);
    addTopoNodeDirectly(middle);

    const GeoVectorT<Point>& vertices = arc->getLineString()->getPoints();
    GeoVectorT<Point> head;
    GeoVectorT<Point> tail;
    for (unsigned long long i = 0; i < vertex; ++i)
        appendDistinct(head, vertices[i]);
    appendDistinct(head, point);
    appendDistinct(tail, point);
    for (std::size_t i = vertex; i < vertices.size(); ++i)
        appendDistinct(tail, vertices[i]);

    TopoNode* start = arc->getStartNode();
    TopoNode* end = arc->getEndNode();
    TopoArc* pieces[2] = {
        new (m_entityPool) TopoArc(Geometries::GeometryFactory::createLineString(std::move(head)), true),
        new (m_entityPool) TopoArc(Geometries::GeometryFactory::createLineString(std::move(tail)), true)};
    for (TopoArc* piece : pieces) {
        piece->setLeftPolygon(arc->getLeftPolygon());
        piece->setRightPolygon(arc->getRightPolygon());
        piece->setSearchFlag(arc->getSearchFlag());
        piece->setProperty(arc, true, m_parameters.memoryLinkFIDs);
    }
    pieces[0]->setStartNode(start);
    pieces[0]->setEndNode(middle);
    pieces[1]->setStartNode(middle);
    pieces[1]->setEndNode(end);
    start->addArcSpoke(pieces[0]);
    middle->addArcSpoke(pieces[0]);
    middle->addArcSpoke(pieces[1]);
    end->addArcSpoke(pieces[1]);

    if (m_topoBuilded) {
        AlgorithmVectorT<TopoArc*> replacement;
        replacement.push_back(pieces[0]);
        replacement.push_back(pieces[1]);
        maintainTopologyAfterReplaceArc(arc, replacement);
    }
    removeFromArcTree(arc);
    removeArcFromNodeSpoke(arc);
    replaced.push_back(arc);
    addTopoArcDirectly(pieces[0]);
    addTopoArcDirectly(pieces[1]);
    if (m_topoBuilded) {
        // The pieces joined the spokes of the arc's nodes at the end.
        TopologyUtil::sortArcSpokesByAngle(start);
        if (end != start)
            TopologyUtil::sortArcSpokesByAngle(end);
    }
    return middle;
}

// ---- Short dangles ----------------------------------------------------------------------------

void Topology::dealShortDangleArc(bool psudoNode)
{
    const ListEditPause pause(*this);
    if (m_parameters.shortDangleArcTolerance <= 0.0 || m_arcs.empty())
        return;
    writeLog("dealShortDangleArc() begin:\n");
    AlgorithmVectorT<TopoArc*> doomed;
    for (TopoArc* arc : m_arcs) {
        if (arc == nullptr)
            continue;
        writeLogArc(arc);
        if (arc->getStartNode() == arc->getEndNode())
            continue;
        const bool startFree = arc->getStartNode() == nullptr || arc->getStartNode()->getArcSpokeSize() < 2;
        const bool endFree = arc->getEndNode() == nullptr || arc->getEndNode()->getArcSpokeSize() < 2;
        if (!startFree && !endFree)
            continue;
        if (arc->getLineString() == nullptr || arc->getLineString()->isLonger(m_parameters.shortDangleArcTolerance))
            continue;
        doomed.push_back(arc);
    }
    if (!doomed.empty()) {
        TopoUpdateInfo info = updateRemoveArc(doomed, psudoNode);
        updateArcPostProcess(info);
    }
    writeLog("dealShortDangleArc() end:\n");
}

} // namespace Algorithm
} // namespace Vel
