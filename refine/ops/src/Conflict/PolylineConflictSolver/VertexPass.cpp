// The vertex pass of the polyline conflict solver: source vertices inside a
// restrict buffer pushed straight away from the nearest restrict line, the
// arcs parallel to it first.

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

constexpr double kVertexPassHalfPi = 1.57079632679489661923;

// The sort key of one arc: 0 for an arc that meets no restrict buffer, otherwise how far it is
// from lying parallel to its nearest restrict line, in radians. Small keys are moved first.
struct VertexPassRecord {
    TopoArc* arc;
    double key;
};

// A null node counts as zero spokes, so the tests in process1 see it as neither a loose end
// (exactly 1) nor a crowded one (more than 2).
std::size_t vertexPassSpokes(const TopoNode* node)
{
    return node != nullptr ? node->getArcSpokeSize() : 0;
}

} // namespace

// Only the first list is filled, and it is emptied first even when there is no topology; the
// second list is left as the caller passed it.
void PolylineConflictSolver::arcClassify(ArcList& pure, ArcList& /*mixed*/) const
{
    pure.clear();
    if (m_topology == nullptr)
        return;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && isArcNotInLayer(arc, m_restrictLayerId))
            pure.push_back(arc);
}

// Decides whether vertex i may move and where to, but moves nothing itself; process1 does that
// with movePoint2. The target is written only when the answer is true, and an index past the last
// vertex answers false.
bool PolylineConflictSolver::isMovePoint(TopoArc* arc, std::size_t i, const SegmentIndex& localIndex,
                                         const SegmentList& localSegments, Point& target) const
{
    if (arc == nullptr || i >= arc->getPointsCount())
        return false;
    const Point vertex = arc->getPoint(i);
    Point nearest;
    const RestrictBuffer* buffer = nullptr;
    if (!cacNearestPoint(vertex, nearest, buffer))
        return false;
    const Point pushed = cacPointAtDistance(nearest, vertex, buffer->distance);
    const std::size_t last = arc->getPointsCount() - 1;
    if (i == 0 || i == last) {
        // The touch lies on a spoke's moved segment and can be that spoke's
        // length away: a node goes no farther than a push could take it,
        // the conflict distance; beyond, the plain push is tried.
        Point touch;
        if (isCacResNode(i == 0 ? arc->getStartNode() : arc->getEndNode(), m_restrictLayerId, pushed, touch)) {
            const double dx = touch.getX() - vertex.getX();
            const double dy = touch.getY() - vertex.getY();
            // Squared lengths are compared, so no root is needed: with a conflict distance of 5, a
            // touch at dx 3, dy 4 gives 25 <= 25 and is still taken.
            if (dx * dx + dy * dy <= buffer->distance * buffer->distance) {
                target = touch;
                return true;
            }
        }
    }
    // The push is tested twice, against the restrict lines of the whole pass and against the arcs
    // near this one, which the caller gathered in localIndex.
    if (isCrossRestrictArc(arc, i, pushed, m_restrictSegmentIndex, m_restrictSegments)
        || isCrossRestrictArc(arc, i, pushed, localIndex, localSegments))
        return false;
    if ((i == 0 || i == last) && isEndMoveCrossingSpokes(arc, i, pushed))
        return false;
    target = pushed;
    return true;
}

// An end vertex takes its node and every spoke's vertex there along: the
// move is made only when no other spoke's new segment crosses a restrict
// line or a neighbouring line either.
bool PolylineConflictSolver::isEndMoveCrossingSpokes(const TopoArc* arc, std::size_t i, const Point& p) const
{
    if (arc == nullptr || arc->getPointsCount() == 0)
        return false;
    const TopoNode* node = i == 0 ? arc->getStartNode() : arc->getEndNode();
    if (node == nullptr)
        return false;
    for (TopoArc* spoke : node->getArcSpokes()) {
        // The arc itself was already tested by isMovePoint, and a spoke with fewer than two points
        // has no segment to cross anything.
        if (spoke == nullptr || spoke == arc || spoke->getPointsCount() < 2)
            continue;
        // The spoke's own index of the shared vertex: a five-point spoke ending at the node gives
        // 4, one that starts there gives 0.
        const std::size_t k = spoke->getEndNode() == node ? spoke->getPointsCount() - 1 : 0;
        if (isCrossRestrictArc(spoke, k, p, m_restrictSegmentIndex, m_restrictSegments))
            return true;
        // Built anew for each spoke, because the neighbours of one spoke are not those of the
        // next.
        SegmentIndex spokeIndex;
        SegmentList spokeSegments;
        getSpokeAndSearchArcs(spoke, spokeIndex, spokeSegments);
        if (isCrossRestrictArc(spoke, k, p, spokeIndex, spokeSegments))
            return true;
    }
    return false;
}

// Works in two rounds: the first only reads the arcs and gives each a key, the second moves them
// in key order. Nothing moves before all keys are known, so no key depends on an earlier move.
void PolylineConflictSolver::process1(const ArcList& arcs)
{
    if (m_topology == nullptr || m_bufferIndex == nullptr)
        return;
    const double zero = Algorithm::GeometryAlgorithm::GeoALG_ZERO;
    std::vector<VertexPassRecord> records;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getPointsCount() < 2)
            continue;
        const Geometries::LineString* line = arc->getLineString();
        CartoKernel::GeometryRTree::GeometryList found;
        m_bufferIndex->search(line, StoreCore::SpatialOperations_Intersects, found, false);
        if (found.empty()) {
            records.push_back(VertexPassRecord{arc, 0.0});
            continue;
        }
        const Point middle = Algorithm::GeometryAlgorithm::cacPointOnLineString(line, 0.5, zero);
        bool has = false;
        Point best;
        double bestDistance = 0.0;
        for (Geometries::Geometry* polygon : found) {
            const auto entry = m_bufferMap.find(polygon);
            if (entry == m_bufferMap.end() || entry->second->line == nullptr)
                continue;
            Point candidate;
            if (!nearestOtherPoint(middle, entry->second->line, candidate))
                continue;
            // The distance serves only to rank the candidates, so the squared form is enough.
            const double distance = Point::Distance(middle, candidate, false);
            if (!has || distance < bestDistance) {
                has = true;
                best = candidate;
                bestDistance = distance;
            }
        }
        // An arc that meets a buffer but yields no nearest point gets no record, so the second
        // round neither moves nor finishes it.
        if (!has)
            continue;
        const Point& start = arc->getPoint(0);
        // On a closed arc the first and last points coincide and would give no direction, so the
        // middle point stands in for the end.
        const Point& end = arc->getStartNode() == arc->getEndNode() ? middle : arc->getPoint(arc->getPointsCount() - 1);
        const double angle = Algorithm::GeometryAlgorithm::cacAngle(end, start, best, middle, zero);
        // The angle lies between the arc's chord and the line from the restrict line to the arc's
        // middle; a right angle means the arc runs parallel. An angle of 1.4 gives a key of about
        // 0.17 and goes before one of 0.3, whose key is about 1.27.
        records.push_back(VertexPassRecord{arc, std::fabs(angle - kVertexPassHalfPi)});
    }
    // Equal keys go by creation: a node moves once, for the first arc that
    // reaches it, so the order decides the result.
    std::sort(records.begin(), records.end(), [](const VertexPassRecord& a, const VertexPassRecord& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return a.arc->getSerial() < b.arc->getSerial();
    });

    for (const VertexPassRecord& record : records) {
        TopoArc* arc = record.arc;
        const std::size_t n = arc->getPointsCount();
        if (n < 2)
            continue;
        // Gathered here and not in the first round, so that it comes after the moves made for the
        // records before this one.
        SegmentIndex localIndex;
        SegmentList localSegments;
        getSpokeAndSearchArcs(arc, localIndex, localSegments);
        TopoNode* startNode = arc->getStartNode();
        TopoNode* endNode = arc->getEndNode();
        const bool looseEnd = vertexPassSpokes(startNode) == 1 || vertexPassSpokes(endNode) == 1;
        bool interior = true;
        // Two-point arcs have no interior vertex and are handled only when one end hangs loose.
        // Three-point arcs need a loose end too, or else a crowded node together with a node that
        // isMoveNode accepts. Longer arcs are always handled.
        if (n == 2) {
            if (!looseEnd)
                continue;
            interior = false;
        } else if (n == 3) {
            const bool crowded = vertexPassSpokes(startNode) > 2 || vertexPassSpokes(endNode) > 2;
            const bool free = isMoveNode(startNode, m_restrictLayerId) || isMoveNode(endNode, m_restrictLayerId);
            if (!(crowded && free) && !looseEnd)
                continue;
        }
        if (interior)
            for (std::size_t j = 1; j + 1 < n; ++j) {
                Point target;
                if (isMovePoint(arc, j, localIndex, localSegments, target))
                    movePoint2(arc, j, target);
            }
        // The ends come after the interior. On a closed arc both rounds meet the same node, and
        // the moved mark stops the second one if the first succeeded.
        for (std::size_t j : {std::size_t(0), n - 1}) {
            TopoNode* node = j == 0 ? startNode : endNode;
            if (node == nullptr || isMovedNode(node))
                continue;
            if (n == 3 && !isMoveNode(node, m_restrictLayerId))
                continue;
            if (!isMoveResNode(node, m_restrictLayerId))
                continue;
            Point target;
            if (isMovePoint(arc, j, localIndex, localSegments, target)) {
                // Marked only once a target is found, so a node that could not move for this arc
                // may still be tried by a later one.
                markMovedNode(node);
                movePoint2(arc, j, target);
            }
        }
        // Runs even when no vertex of the arc moved; only the arcs skipped above miss it.
        finishArc(arc);
    }
}

} // namespace RefineOps
} // namespace Vel
