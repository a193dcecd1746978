// Cross-arc collapse: a short arc between two junction nodes is tested and
// replaced by one node at a meeting point, with the spokes of both nodes
// moved there. Every test keeps the merged junction inside the flagged
// triangles and keeps the arcs meeting there from being squeezed or bent.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "CrossNodeRoutines.h"

#include "../SkeletonNodeSpokes.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

double crossArcSquaredDistance(const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacPtDist(a, b, false);
}

// The next vertex at the node, the end node read first: vertex n - 2 when
// the node is the arc's end node (a closed arc included), else vertex 1.
const Point& crossArcNextEndFirst(const TopoArc* arc, const TopoNode* node)
{
    return arc->getPoint(nextVertexIndex(arc, node));
}

// The next vertex at the node, the start node read first.
const Point& crossArcNextStartFirst(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getPoint(1) : arc->getPoint(arc->getPointsCount() - 2);
}

} // namespace

double CrossNodeRoutines::cacArcTrimmedLength(const TopoArc* arc)
{
    const LineString* line = arc ? arc->getLineString() : nullptr;
    if (!line)
        return 0.0;
    double length = line->getLength();
    const std::size_t n = line->getPointsCount();
    if (n > 2) {
        if (spokeCount(arc->getStartNode()) > 2)
            length -= pointDistance(line->getPoint(0), line->getPoint(1));
        if (spokeCount(arc->getEndNode()) > 2)
            length -= pointDistance(line->getPoint(n - 2), line->getPoint(n - 1));
    }
    return length;
}

namespace {

double crossArcTrimmedLength(const TopoArc* arc)
{
    return CrossNodeRoutines::cacArcTrimmedLength(arc);
}

// A usable spoke: an arc with at least two vertices.
bool crossArcUsable(const TopoArc* arc)
{
    return arc && arc->getLineString() && arc->getPointsCount() >= 2;
}

// The spokes of the node other than the excluded arc, in spoke order, each
// once.
std::vector<TopoArc*> crossArcDistinctOthers(const TopoNode* node, const TopoArc* excluded)
{
    std::vector<TopoArc*> out;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == excluded || std::find(out.begin(), out.end(), spoke) != out.end())
            continue;
        out.push_back(spoke);
    }
    return out;
}

bool isPointInFlagTriangle(const Point& point, const Algorithm::DelaunayTopology* triangulation)
{
    if (!triangulation)
        return false;
    for (const Algorithm::TriTopoPolygon* t : triangulation->getTriTopoPolygons(point.getEnvelope())) {
        if (t && t->getFlag() && t->isInteriorPoint(point))
            return true;
    }
    return false;
}

// The angle at the point between the next vertices (end first) of the two
// arcs at the node.
double cacSpokesAngleAtPoint(const TopoArc* a, const TopoNode* node, const TopoArc* b, const Point& point)
{
    return angleAt(point, crossArcNextEndFirst(a, node), crossArcNextEndFirst(b, node));
}

// False when moving the node to the point would squeeze the angles between
// its spokes other than the excluded arc.
bool isNodeMoveAngleValid(const TopoNode* node, const TopoArc* excluded, const Point& point)
{
    const std::vector<TopoArc*> others = crossArcDistinctOthers(node, excluded);
    const std::size_t spokes = node->getArcSpokeSize();
    if (spokes == 3 && others.size() == 2) {
        const double atNode = cacArcsAngleAtNode(others[0], node, others[1]);
        const double atPoint = cacSpokesAngleAtPoint(others[0], node, others[1], point);
        return !(atNode > atPoint && atPoint < piValue() / 3.0);
    }
    if (spokes == 4 && others.size() == 3) {
        static const std::size_t kPairs[3][2] = {{0, 1}, {1, 2}, {0, 2}};
        for (const auto& pair : kPairs) {
            const TopoArc* a = others[pair[0]];
            const TopoArc* b = others[pair[1]];
            if (!(cacSpokesAngleAtPoint(a, node, b, point) < cacArcsAngleAtNode(a, node, b)))
                return true;
        }
        return false;
    }
    return true;
}

// Appends the next vertex (end first) of every spoke of the node but the
// excluded arc, in spoke order.
void getSpokesNextPoints(const TopoNode* node, const TopoArc* excluded, std::vector<Point>& points)
{
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (spoke != excluded && crossArcUsable(spoke))
            points.push_back(crossArcNextEndFirst(spoke, node));
    }
}

// One cut point per spoke of the three-spoke node other than the excluded
// arc: walking away from the node from its third vertex, the far vertex of
// the first segment whose squared length exceeds the spoke's measure (the
// own measure for the own spoke when set, else the cut measure). Spokes of
// fewer than four vertices give none.
void cacSpokesCutPoints(const TopoArc* excluded, const TopoNode* node, const bool ends[3], double cut, double own,
                        std::size_t ownIndex, std::vector<Point>& points)
{
    for (std::size_t i = 0; i < 3 && i < node->getArcSpokeSize(); ++i) {
        const TopoArc* spoke = node->getSpoke(i);
        if (spoke == excluded || !spoke || !spoke->getLineString())
            continue;
        const double measure = own != 0.0 && i == ownIndex ? own : cut;
        const std::size_t n = spoke->getPointsCount();
        if (n < 4)
            continue;
        if (ends[i]) {
            for (std::size_t k = n - 3; k >= 1; --k) {
                if (crossArcSquaredDistance(spoke->getPoint(k), spoke->getPoint(k - 1)) > measure) {
                    points.push_back(spoke->getPoint(k - 1));
                    break;
                }
            }
        } else {
            for (std::size_t k = 2; k + 1 < n; ++k) {
                if (crossArcSquaredDistance(spoke->getPoint(k), spoke->getPoint(k + 1)) > measure) {
                    points.push_back(spoke->getPoint(k + 1));
                    break;
                }
            }
        }
    }
}

// Whether the segment from c to each point stays in the flagged triangles.
bool crossArcReachesAll(const Algorithm::DelaunayTopology* triangulation, const Point& c,
                        const std::vector<Point>& points)
{
    for (const Point& p : points) {
        if (!isSegmentInFlagTriangles(triangulation, c, p))
            return false;
    }
    return true;
}

// The cut points of one three-spoke node's spokes other than the cross arc.
void crossArcCutPoints(const TopoNode* node, const TopoArc* cross, std::vector<Point>& points)
{
    const LineString* lines[3];
    bool ends[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const TopoArc* spoke = node->getSpoke(i);
        lines[i] = spoke ? spoke->getLineString() : nullptr;
        ends[i] = spoke && spoke->getEndNode() == node;
    }
    double own = 0.0;
    std::size_t ownIndex = 0;
    const double cut = CrossNodeRoutines::cacCrossNodeCutLength(node->getPoint(), lines, ends, own, ownIndex);
    cacSpokesCutPoints(cross, node, ends, cut, own, ownIndex, points);
}

// The four spokes beside the cross arc pair into two nearly straight lines
// through c.
bool crossArcPairsStraight(const std::vector<Point>& s, const std::vector<Point>& e, const Point& c, double limit)
{
    const double a00 = angleAt(c, s[0], e[0]);
    const double a01 = angleAt(c, s[0], e[1]);
    const double a10 = angleAt(c, s[1], e[0]);
    const double a11 = angleAt(c, s[1], e[1]);
    if (a00 > a01 && a00 > limit)
        return a11 > a10 && a11 > limit;
    return a01 > a00 && a01 > limit && a10 > a11 && a10 > limit;
}

// A detached copy of the arc with the vertex at the node point moved to c
// (the first vertex when it equals the point, else the last when that does;
// both ends of an arc closed at the node, which would open up otherwise).
TopoArc* crossArcMovedClone(const TopoArc* arc, const Point& nodePoint, const Point& c)
{
    const bool closed = arc->getStartNode() == arc->getEndNode();
    TopoArc* copy = arc->clone();
    Algorithm::TopologyUtil::setTopoNull(copy);
    LineString* line = copy->getLineString();
    if (line && line->getPointsCount() > 0) {
        const std::size_t last = line->getPointsCount() - 1;
        if (closed) {
            line->getPoint(0) = c;
            line->getPoint(last) = c;
        } else if (line->getPoint(0) == nodePoint) {
            line->getPoint(0) = c;
        } else if (line->getPoint(last) == nodePoint) {
            line->getPoint(last) = c;
        }
    }
    return copy;
}

} // namespace

bool SkeletonLinesOptimize::processCrossArc(TopoArc* arc)
{
    return collapseCrossArc(arc, nullptr);
}

bool SkeletonLinesOptimize::collapseCrossArc(TopoArc* arc, ArcList* addedArcs)
{
    // 1. A free cross arc between two distinct nodes.
    if (!m_topology || !arc || arc->getAttribute() != 0 || !arc->getLineString())
        return false;
    TopoNode* s = arc->getStartNode();
    TopoNode* e = arc->getEndNode();
    if (!s || !e || s == e)
        return false;
    for (const TopoNode* node : {s, e}) {
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (!crossArcUsable(spoke))
                return false;
        }
    }
    const Algorithm::DelaunayTopology* triangulation = m_delaunayTopology;
    const double cl = m_crossLength;
    const double d2 = crossArcSquaredDistance(s->getPoint(), e->getPoint());
    Point c = cacMidPoint(s->getPoint(), e->getPoint());
    const std::size_t sSpokes = s->getArcSpokeSize();
    const std::size_t eSpokes = e->getArcSpokeSize();
    const bool threeThree = sSpokes == 3 && eSpokes == 3;

    // 2. Neither node's other spokes are squeezed by the move.
    if (!isNodeMoveAngleValid(s, arc, c) || !isNodeMoveAngleValid(e, arc, c))
        return false;

    // 3. A four-spoke node beside a three-spoke one.
    TopoNode* four = nullptr;
    TopoNode* three = nullptr;
    if (sSpokes == 4 && eSpokes == 3) {
        four = s;
        three = e;
    } else if (eSpokes == 4 && sSpokes == 3) {
        four = e;
        three = s;
    }
    if (four) {
        const double limit = m_linkTCrossShapeScale * cl;
        if (d2 > limit * limit)
            return false;
        std::vector<Point> tips;
        for (const TopoArc* spoke : four->getArcSpokes()) {
            const TopoNode* far = spokeFarNode(spoke, four);
            if (spokeCount(far) == 1 && crossArcTrimmedLength(spoke) < m_tShapeLength)
                tips.push_back(far->getPoint());
        }
        if (tips.size() == 2 && angleAt(four->getPoint(), tips[0], tips[1]) < 2.0 * m_angleEpsilon)
            return false;
        for (std::size_t i = 0; i < 3; ++i) {
            const TopoArc* spoke = three->getSpoke(i);
            if (spoke == arc)
                continue;
            const bool closed = spoke->getStartNode() == spoke->getEndNode();
            const bool isShort = closed ? crossArcTrimmedLength(spoke) < cl
                                        : crossArcSquaredDistance(spoke->getStartPoint(), spoke->getEndPoint()) <
                                              cl * cl;
            if (isShort) {
                c = four->getPoint();
                break;
            }
        }
    }

    // 4. The meeting point lies inside.
    if (!isPointInFlagTriangle(c, triangulation))
        return false;

    // 5. Every other spoke is reached from c inside.
    for (const TopoNode* node : {s, e}) {
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (spoke != arc && !isSegmentInFlagTriangles(triangulation, c, crossArcNextStartFirst(spoke, node)))
                return false;
        }
    }

    if (threeThree) {
        // 6. Neither pair of spokes closes up at c.
        std::vector<Point> sNext;
        std::vector<Point> eNext;
        for (const TopoArc* spoke : s->getArcSpokes())
            if (spoke != arc)
                sNext.push_back(crossArcNextStartFirst(spoke, s));
        for (const TopoArc* spoke : e->getArcSpokes())
            if (spoke != arc)
                eNext.push_back(crossArcNextStartFirst(spoke, e));
        if (sNext.size() == 2 && eNext.size() == 2) {
            const double least = 1.5 * m_angleEpsilon;
            if (angleAt(c, sNext[0], sNext[1]) < least || angleAt(c, eNext[0], eNext[1]) < least)
                return false;
        }

        const double doubleT = m_linkDoubleTShapeScale * cl;
        if (d2 < doubleT * doubleT) {
            // 7. A double T: the four spokes pair into two straight lines.
            std::vector<Point> sPoints;
            std::vector<Point> ePoints;
            getSpokesNextPoints(s, arc, sPoints);
            getSpokesNextPoints(e, arc, ePoints);
            if (sPoints.size() != 2 || ePoints.size() != 2)
                return false;
            if (!crossArcPairsStraight(sPoints, ePoints, c, piValue() - 1.5 * m_angleEpsilon))
                return false;
        } else if (d2 > doubleT * doubleT && d2 < cl * cl) {
            // 8. Cut back: the spokes' cut points are reached from c inside.
            std::vector<Point> cuts;
            crossArcCutPoints(s, arc, cuts);
            crossArcCutPoints(e, arc, cuts);
            if (!crossArcReachesAll(triangulation, c, cuts))
                return false;
        }
    }

    // 9. Collapse. With restrict points set, a protected arc would stay
    // beside its moved copy: such a collapse is not made.
    ArcList parallel;
    for (TopoArc* spoke : s->getArcSpokes()) {
        if (spoke != arc && std::find(e->getArcSpokes().begin(), e->getArcSpokes().end(), spoke) !=
                                e->getArcSpokes().end() &&
            std::find(parallel.begin(), parallel.end(), spoke) == parallel.end())
            parallel.push_back(spoke);
    }
    ArcList removal;
    std::vector<TopoArc*> moved;
    std::vector<const TopoNode*> movedFrom;
    for (TopoNode* node : {s, e}) {
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == arc || std::find(parallel.begin(), parallel.end(), spoke) != parallel.end())
                continue;
            removal.push_back(spoke);
            moved.push_back(spoke);
            movedFrom.push_back(node);
        }
    }
    for (TopoArc* spoke : parallel)
        removal.push_back(spoke);
    if (!m_restrictPoints.empty()) {
        for (const TopoArc* spoke : removal) {
            if (spoke->getAttribute() != 0)
                return false;
        }
    }
    std::vector<TopoArc*> added;
    for (std::size_t i = 0; i < moved.size(); ++i)
        added.push_back(crossArcMovedClone(moved[i], movedFrom[i]->getPoint(), c));
    for (const TopoArc* spoke : parallel) {
        TopoArc* copy = spoke->clone();
        Algorithm::TopologyUtil::setTopoNull(copy);
        LineString* line = copy->getLineString();
        if (line && line->getPointsCount() > 0) {
            line->getPoint(0) = c;
            line->getPoint(line->getPointsCount() - 1) = c;
        }
        added.push_back(copy);
    }
    removal.push_back(arc);
    ArcList removed = m_restrictPoints.empty() ? removal : getNoAttributeArcs(removal);
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(removed, false);
    m_topology->updateArcPostProcess(info);
    for (TopoArc* copy : added) {
        m_topology->addTopoArc(copy, true, -1, -1);
        if (copy && addedArcs)
            addedArcs->push_back(copy);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
