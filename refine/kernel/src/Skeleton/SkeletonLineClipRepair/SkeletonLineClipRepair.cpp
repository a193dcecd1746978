/*
 * Removes detours that skeleton lines make outside their source polygon. process() has the frame
 * build a topology, sorts the arcs into inside, outside and outline ones, and triangulates the
 * inside and outline arcs. An outside arc that joins one inside arc at both ends, and lies near
 * the outline if a buffer distance is set, is removed, and clipArcEnd moves the neighbouring
 * inside ends to points taken from the triangles there. Changed lines are collected as clones in a
 * map and given to their arcs after the removal. Outside arcs that fail a test stay and are listed
 * in m_remainOutArcs.
 */
#include <RefineKernel/Skeleton/SkeletonLineClipRepair.h>

#include "../SkeletonRepairFrame.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

constexpr unsigned char kEdgeConstrained = 0x01;

// Compares squares, so no root is needed, and a distance equal to the tolerance still counts as
// the same point. With tolerance 5, offsets of 3 and 4 give 25 <= 25, which matches; tolerance 0
// asks for equal coordinates.
bool samePoint(const Geometries::Point& a, const Geometries::Point& b, double tolerance)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy <= tolerance * tolerance;
}

// Index of the arc's vertex at the node and of the vertex next to it.
void endIndices(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node, std::size_t& atNode,
                std::size_t& next, std::size_t count)
{
    // The start is tested first, so an arc that starts and ends at the node yields its start. The
    // count checks keep the unsigned subtraction from wrapping: at the end of a line with 5 points
    // the result is 4 and 3, with 1 point both are 0.
    if (arc->getStartNode() == node) {
        atNode = 0;
        next = count > 1 ? 1 : 0;
    } else {
        atNode = count > 0 ? count - 1 : 0;
        next = count > 1 ? count - 2 : 0;
    }
}

Geometries::Point edgeMiddle(const Algorithm::TriTopoArc* edge)
{
    const Geometries::Point& a = edge->getStartNode()->getPoint();
    const Geometries::Point& b = edge->getEndNode()->getPoint();
    return Geometries::Point((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
}

double edgeLengthSquared(const Algorithm::TriTopoArc* edge)
{
    const Geometries::Point& a = edge->getStartNode()->getPoint();
    const Geometries::Point& b = edge->getEndNode()->getPoint();
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

} // namespace

SkeletonLineClipRepair::SkeletonLineClipRepair() : m_frame(new SkeletonRepairFrame(true)) {}

SkeletonLineClipRepair::~SkeletonLineClipRepair()
{
    delete m_frame;
}

SkeletonLineClipRepair* SkeletonLineClipRepair::create()
{
    return new SkeletonLineClipRepair();
}

// Takes the pointer by reference and clears it, so the caller keeps no dangling pointer. A null
// pointer is accepted, since delete ignores it.
void SkeletonLineClipRepair::destroy(SkeletonLineClipRepair*& repair)
{
    delete repair;
    repair = nullptr;
}

void SkeletonLineClipRepair::setSourcePolygon(const Geometries::Polygon* polygon, int layerId, int fid)
{
    m_frame->setSourcePolygon(polygon, layerId, fid);
}

void SkeletonLineClipRepair::addSkeletonLine(const Geometries::LineString* line, int layerId, int fid)
{
    m_frame->addSkeletonLine(line, layerId, fid);
}

// The value lives in the topology and is read back by clipArcEnd, where it is also the distance
// within which a triangle vertex counts as lying at the node.
void SkeletonLineClipRepair::setFuzzyTolerance(double value)
{
    m_frame->topology->setFuzzyTolerance(value);
}

void SkeletonLineClipRepair::setIntersectionEpsilon(double value)
{
    m_frame->topology->setIntersectionEpsilon(value);
}

void SkeletonLineClipRepair::setRedundancyVertexTolerance(double value)
{
    m_frame->topology->setRedundancyVertexTolerance(value);
}

Algorithm::Topology* SkeletonLineClipRepair::getTopology() const
{
    return m_frame->topology;
}

Algorithm::DelaunayTopology* SkeletonLineClipRepair::getDelaunayTopology() const
{
    return m_frame->delaunayTopology;
}

// The list holds bare pointers to topology arcs, so it is emptied together with the frame that the
// arcs come from.
void SkeletonLineClipRepair::reset()
{
    m_remainOutArcs.clear();
    m_frame->reset();
}

// Tallies the spokes by set and asks for exactly one inside and one outside arc; spokes in neither
// set are ignored. Inside, outside and two outline spokes pass, while two inside and one outside
// fail because it would be unclear which line to clip. inSpokes grows only on success.
bool SkeletonLineClipRepair::isInOutJoinNode(const Algorithm::TopoNode* node, const TopoArcSet& inSet,
                                             const TopoArcSet& outSet, TopoArcList& inSpokes)
{
    std::size_t inside = 0;
    std::size_t outside = 0;
    Algorithm::TopoArc* spoke = nullptr;
    for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s) {
        Algorithm::TopoArc* arc = node->getSpoke(s);
        if (inSet.count(arc)) {
            ++inside;
            spoke = arc;
        } else if (outSet.count(arc)) {
            ++outside;
        }
    }
    if (inside != 1 || outside != 1)
        return false;
    inSpokes.push_back(spoke);
    return true;
}

// An outline spoke is recognised by being in neither set. As the target is a set, an arc that
// touches both ends of the detour is collected once.
void SkeletonLineClipRepair::collectOutlineSpokes(const Algorithm::TopoNode* node, const TopoArcSet& inSet,
                                                  const TopoArcSet& outSet, TopoArcSet& outline)
{
    for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s) {
        Algorithm::TopoArc* arc = node->getSpoke(s);
        if (!inSet.count(arc) && !outSet.count(arc))
            outline.insert(arc);
    }
}

// Gives the clone already edited in this run, or else the arc's own line. On false the line still
// belongs to the arc, so callers must clone it and enter the clone in the map before changing a
// point.
bool SkeletonLineClipRepair::getModifiedLine(Algorithm::TopoArc* arc, const ModifiedLineMap& modifiedLines,
                                             Geometries::LineString*& line)
{
    auto found = modifiedLines.find(arc);
    if (found != modifiedLines.end()) {
        line = found->second;
        return true;
    }
    line = arc->getLineString();
    return false;
}

// Builds the end segment as it would look with its end moved to the given point, so it can be
// tested before the line is touched. It reads the line passed in, not the arc's, so a vertex
// already moved at the other end is respected.
void SkeletonLineClipRepair::buildEndSegment(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                                             const Geometries::Point& point, const Geometries::LineString& line,
                                             Geometries::LineString& workLine)
{
    std::size_t atNode = 0;
    std::size_t next = 0;
    endIndices(arc, node, atNode, next, line.getPointsCount());
    Geometries::GeoVectorT<Geometries::Point>& points = workLine.getPoints();
    points.clear();
    points.push_back(line.getPoint(next));
    points.push_back(point);
}

bool SkeletonLineClipRepair::process()
{
    m_remainOutArcs.clear();
    SkeletonRepairFrame& frame = *m_frame;
    if (!frame.buildTopology(nullptr, nullptr))
        return false;
    TopoArcList inArcs;
    TopoArcList outArcs;
    TopoArcList outlineArcs;
    frame.cacInOutPolygonArcs(inArcs, outArcs, outlineArcs, nullptr);
    // Without inside arcs there is nothing to clip back to, without outside arcs nothing to
    // remove, and without outline arcs no border to triangulate against. The topology stays built
    // in this case, but no arc has been changed.
    if (inArcs.empty() || outArcs.empty() || outlineArcs.empty())
        return false;
    SkeletonRepairFrame::sortArcsByMiddlePoint(inArcs);
    SkeletonRepairFrame::sortArcsByMiddlePoint(outlineArcs);
    // The inside arcs come first, so a position below inCount means an inside arc. Both lists must
    // be sorted before this point, because later lookups by position rely on the order handed to
    // the triangulation.
    TopoArcList listed(inArcs);
    for (Algorithm::TopoArc* arc : outlineArcs)
        listed.push_back(arc);
    const std::uint64_t inCount = inArcs.size();
    frame.buildTriGenerate(listed, inCount, true);

    const TopoArcSet inSet(inArcs.begin(), inArcs.end());
    const TopoArcSet outSet(outArcs.begin(), outArcs.end());
    TopoArcSet remain;
    ModifiedLineMap modifiedLines;
    // One scratch line serves all the containment tests of the loop and is destroyed after it; a
    // return added inside the loop would leak it.
    Geometries::LineString* workLine = Geometries::GeometryFactory::createLineString();
    for (Algorithm::TopoArc* arc : outArcs) {
        Algorithm::TopoNode* start = arc->getStartNode();
        Algorithm::TopoNode* end = arc->getEndNode();
        // A loop or an arc with a free end does not bridge two inside arcs, so it is no detour
        // that could be cut out, and it is reported instead.
        if (!start || !end || start == end || start->getArcSpokeSize() == 1 || end->getArcSpokeSize() == 1) {
            remain.insert(arc);
            continue;
        }
        TopoArcList startSpokes;
        TopoArcList endSpokes;
        if (!isInOutJoinNode(start, inSet, outSet, startSpokes) || !isInOutJoinNode(end, inSet, outSet, endSpokes)) {
            remain.insert(arc);
            continue;
        }
        // With a buffer distance of zero or less this test is skipped, and joining inside arcs at
        // both ends is enough for removal.
        if (m_bufferDistance > 0.0) {
            TopoArcSet outline;
            collectOutlineSpokes(start, inSet, outSet, outline);
            collectOutlineSpokes(end, inSet, outSet, outline);
            Geometries::GeoVectorT<Geometries::LineString*> lines;
            for (Algorithm::TopoArc* o : outline)
                lines.push_back(o->getLineString());
            const Geometries::Point middle =
                Algorithm::GeometryAlgorithm::cacPointOnLineString(arc->getLineString(), 0.5, 0.0);
            Geometries::Point nearest;
            Geometries::LineString* nearestLine = nullptr;
            // Without an outline arc at either end there is nothing to measure
            // the detour against: it is kept and reported.
            if (lines.empty() ||
                !CartoKernel::LineStringDistance::cacNearestPoint(middle, lines, nearest, nearestLine, false)) {
                remain.insert(arc);
                continue;
            }
            // The middle of the arc stands for the whole detour. With a buffer distance of 2, an
            // offset of (1, 1.5) gives 3.25 <= 4 and the arc is clipped; an offset of (2, 1) gives
            // 5 and the arc is kept.
            const double dx = middle.getX() - nearest.getX();
            const double dy = middle.getY() - nearest.getY();
            if (dx * dx + dy * dy > m_bufferDistance * m_bufferDistance) {
                remain.insert(arc);
                continue;
            }
        }
        Geometries::Point joinPoint;
        Algorithm::TriTopoPolygon* joinTriangle = nullptr;
        clipArcEnd(start, startSpokes, modifiedLines, inCount, *workLine, joinTriangle, joinPoint, nullptr);
        // Copied because the next call clears joinTriangle on entry. joinPoint is not cleared
        // there, so the second end can still read the point chosen for the first.
        Algorithm::TriTopoPolygon* startTriangle = joinTriangle;
        clipArcEnd(end, endSpokes, modifiedLines, inCount, *workLine, joinTriangle, joinPoint, startTriangle);
    }
    Geometries::GeometryFactory::destoryGeometry(workLine);

    for (Algorithm::TopoArc* arc : remain)
        m_remainOutArcs.push_back(arc);
    // Whether an arc is removed depends on the tests in the loop alone, not on the results of
    // clipArcEnd. The order of outArcs is kept.
    TopoArcList removed;
    for (Algorithm::TopoArc* arc : outArcs)
        if (!remain.count(arc))
            removed.push_back(arc);
    if (!removed.empty()) {
        Algorithm::TopoUpdateInfo info = frame.topology->updateRemoveArc(removed, false);
        frame.topology->updateArcPostProcess(info);
    }
    // Assigned only now, so that during the loop each arc still had its original line while the
    // edits went to the clones.
    for (auto& entry : modifiedLines)
        entry.first->setLineString(entry.second, true);
    return true;
}

// Finds the triangle at the node that best leads into the gap and moves the end of the inside arc
// to a middle of one of its edges, or to its centre. The first point whose new end segment stays
// inside the polygon wins. If the other end of the detour chose the same triangle, its point is
// tried first so that both lines meet; in that case the result is true with joinTriangle left
// null.
bool SkeletonLineClipRepair::clipArcEnd(Algorithm::TopoNode* node, const TopoArcList& arcs,
                                        ModifiedLineMap& modifiedLines, std::uint64_t inCount,
                                        Geometries::LineString& workLine, Algorithm::TriTopoPolygon*& joinTriangle,
                                        Geometries::Point& joinPoint,
                                        const Algorithm::TriTopoPolygon* otherEndTriangle)
{
    joinTriangle = nullptr;
    SkeletonRepairFrame& frame = *m_frame;
    Algorithm::DelaunayTopology* triangulation = frame.delaunayTopology;
    if (arcs.empty() || !triangulation || !node)
        return false;
    const Geometries::Point& at = node->getPoint();
    Algorithm::TriTopoNode* vertex = triangulation->getTriTopoNode(at);
    if (!vertex)
        return false;
    // The search box is just the node's point, so what comes back are the triangles that touch it.
    const Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> triangles =
        triangulation->getTriTopoPolygons(Geometries::Envelope(at.getX(), at.getY(), at.getX(), at.getY()));
    if (triangles.empty())
        return false;
    const double fuzzy = frame.topology->getFuzzyTolerance();

    // Line triangles at the node come back unless two of their other
    // vertices lie on inside arcs.
    Algorithm::AlgorithmVectorT<double> values;
    for (Algorithm::TriTopoPolygon* t : triangles) {
        if (!t || t->getFlag() || !(t->getType() & SkeletonRepairFrame::kTypeBuiltFlag))
            continue;
        std::size_t onInside = 0;
        for (unsigned long long v = 0; v < t->getNodesSize(); ++v) {
            const Algorithm::TriTopoNode* n = t->getNode(v);
            if (samePoint(n->getPoint(), at, fuzzy))
                continue;
            frame.insidePositionsAt(n, 0.0, inCount, values);
            if (!values.empty())
                ++onInside;
        }
        // A triangle with one other vertex on an inside arc and one on the outline counts 1 and is
        // flagged; with both on inside arcs it counts 2 and is not. Flags are not cleared here, so
        // they also count as flagged neighbours for ends handled later.
        if (onInside < 2)
            t->setFlag(true);
    }

    // The flagged triangle at the node with most flagged neighbours; the
    // first in search order among equal ones.
    std::vector<std::pair<Algorithm::TriTopoPolygon*, unsigned long long>> candidates;
    for (Algorithm::TriTopoPolygon* t : triangles) {
        if (!t || !t->getFlag())
            continue;
        for (unsigned long long v = 0; v < t->getNodesSize(); ++v) {
            const Algorithm::TriTopoNode* n = t->getNode(v);
            if (!samePoint(n->getPoint(), at, fuzzy))
                continue;
            // An attribute of -1.0 rules the triangle out. The search stops at the first vertex
            // lying at the node, whatever its attribute, so a triangle is entered at most once.
            if (n->getAttribute() != -1.0)
                candidates.emplace_back(t, t->getFlagedNeighborPolygonSize(true));
            break;
        }
    }
    if (candidates.empty())
        return false;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    Algorithm::TriTopoPolygon* chosen = candidates.front().first;

    if (otherEndTriangle && otherEndTriangle == chosen) {
        Algorithm::TopoArc* arc = arcs.front();
        Geometries::LineString* line = nullptr;
        getModifiedLine(arc, modifiedLines, line);
        buildEndSegment(arc, node, joinPoint, *line, workLine);
        if (frame.polygonContains(&workLine)) {
            // The arc's own line is cloned on its first change only; a second change, as when its
            // other end is clipped too, continues on the same clone and keeps the earlier one.
            if (!modifiedLines.count(arc))
                line = modifiedLines.emplace(arc, line->clone()).first->second;
            std::size_t atNode = 0;
            std::size_t next = 0;
            endIndices(arc, node, atNode, next, line->getPointsCount());
            line->getPoints()[atNode] = joinPoint;
            return true;
        }
    }

    // The two edges at the node's vertex and the opposite one.
    std::vector<const Algorithm::TriTopoArc*> atVertex;
    const Algorithm::TriTopoArc* opposite = nullptr;
    for (unsigned long long e = 0; e < chosen->getArcsSize(); ++e) {
        const Algorithm::TriTopoArc* edge = chosen->getArc(e);
        // Vertices are compared by address, not by position, so the edges must use the very node
        // object looked up above. Otherwise fewer than two edges are found and the end is left
        // alone.
        if (edge->getStartNode() == vertex || edge->getEndNode() == vertex)
            atVertex.push_back(edge);
        else
            opposite = edge;
    }
    if (atVertex.size() != 2)
        return false;
    // The longer edge first; for equal lengths the second in edge order.
    const Algorithm::TriTopoArc* first = atVertex[1];
    const Algorithm::TriTopoArc* second = atVertex[0];
    if (edgeLengthSquared(atVertex[0]) > edgeLengthSquared(atVertex[1]))
        std::swap(first, second);
    Geometries::GeoVectorT<Geometries::Point> points;
    // Constrained edges lie on the triangulated lines themselves, so their middles do not lead
    // into free space. If the three edges are all constrained, the triangle's centre is the single
    // candidate.
    for (const Algorithm::TriTopoArc* edge : {first, second, opposite})
        if (edge && !(edge->getType() & kEdgeConstrained))
            points.push_back(edgeMiddle(edge));
    if (points.empty())
        points.push_back(chosen->getCenter());

    for (Algorithm::TopoArc* arc : arcs) {
        Geometries::LineString* line = nullptr;
        getModifiedLine(arc, modifiedLines, line);
        for (const Geometries::Point& candidate : points) {
            buildEndSegment(arc, node, candidate, *line, workLine);
            if (!frame.polygonContains(&workLine))
                continue;
            joinTriangle = chosen;
            joinPoint = candidate;
            if (!modifiedLines.count(arc))
                line = modifiedLines.emplace(arc, line->clone()).first->second;
            std::size_t atNode = 0;
            std::size_t next = 0;
            endIndices(arc, node, atNode, next, line->getPointsCount());
            line->getPoints()[atNode] = candidate;
            break;
        }
    }
    return joinTriangle != nullptr;
}

} // namespace RefineKernel
} // namespace Vel
