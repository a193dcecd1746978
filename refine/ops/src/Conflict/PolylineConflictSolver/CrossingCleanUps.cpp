// The clean-ups of the polyline conflict solver at the nodes where source
// lines cross restrict lines: short arcs between two such nodes made
// straight (T-arcs), and the vertex next to a crossing dropped where the
// crossing is nearly straight or turns by nearly a right angle.

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <cmath>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineSegment;
using Geometries::Point;

namespace {

constexpr double kCrossingPi = 3.14159265358979323846;
// A crossing is nearly straight above pi minus this angle, and an arc turns
// by nearly a right angle within it of pi/2.
constexpr double kCrossingAngle = 0.52;
// The tolerance of the crossing tests.
constexpr double kCrossingTolerance = 1e-10;

// The index of the arc's vertex next to the node.
std::size_t crossingNextIndex(const TopoArc* arc, const TopoNode* node)
{
    // The index is 1 when the arc starts at the node and the last but one when it only ends there:
    // with 5 points, an arc ending at the node gives 3. A closed arc, which does both, is taken
    // from its start. The arc needs at least two points, since a count of 1 would wrap the
    // unsigned subtraction.
    return arc->getEndNode() == node && arc->getStartNode() != node ? arc->getPointsCount() - 2 : 1;
}

double crossingSquared(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

void crossingAddSegment(const Point& a, const Point& b, PolylineConflictSolver::SegmentIndex& index,
                        PolylineConflictSolver::SegmentList& segments)
{
    const LineSegment segment(a, b);
    const Geometries::Envelope box = segment.getEnvelope();
    const double low[2] = {box.getMinX(), box.getMinY()};
    const double high[2] = {box.getMaxX(), box.getMaxY()};
    // The stored id is the segment's position in the list, so it has to be taken before the push
    // below; isNodeMoveCrossingSpokes looks segments up by it.
    index.insertRect(low, high, static_cast<std::uint64_t>(segments.size()));
    segments.push_back(segment);
}

// Whether moving the node to the point makes the new first segment of one of
// its other source spokes cross a segment of those spokes.
bool isNodeMoveCrossingSpokes(const TopoArc* arc, const TopoNode* node, const Point& point, int layer)
{
    // Without a node there are no other spokes to drag along, so the move cannot make them cross.
    if (node == nullptr)
        return false;
    std::vector<LineSegment> formed;
    PolylineConflictSolver::ArcList spokes;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke == arc || !isArcNotInLayer(spoke, layer) || spoke->getPointsCount() < 2)
            continue;
        spokes.push_back(spoke);
        // This is how the spoke's first segment would run after the move: from the new place to
        // the vertex that stays put.
        formed.emplace_back(point, spoke->getPoint(crossingNextIndex(spoke, node)));
    }
    if (formed.empty())
        return false;
    PolylineConflictSolver::SegmentIndex index;
    PolylineConflictSolver::SegmentList segments;
    // The index holds the spokes as they lie now, including the first segments about to be
    // replaced.
    PolylineConflictSolver::buildSegmentTree(spokes, index, segments);
    std::vector<std::uint64_t> found;
    for (const LineSegment& segment : formed) {
        const Geometries::Envelope box = segment.getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        found.clear();
        index.searchRect(low, high, found);
        for (std::uint64_t k : found) {
            if (k >= segments.size())
                continue;
            const LineSegment::IntersectionInfo info = LineSegment::IntersectionWithInformation(
                segment, segments[k], kCrossingTolerance, kCrossingTolerance, 0);
            // Only a crossing in the interior of both segments counts. A new first segment shares
            // its far vertex with its own spoke, and that touch must not be taken for a crossing.
            if (info.first.first == LineSegment::InsideSegment && info.first.second == LineSegment::InsideSegment)
                return true;
        }
    }
    return false;
}

} // namespace

// Succeeds at a node with four spokes of which exactly one, apart from the given arc, is a source
// line. It hands back that line, its far node and its vertex next to the node, which is first
// pushed out to the buffer distance if it lies too close to a restrict line. True does not mean
// that a push took place: when none is needed or allowed, the point is the vertex as it stands. On
// false the three outputs are left untouched.
bool PolylineConflictSolver::isTNode(TopoArc* arc, TopoNode* node, Point& point, TopoArc*& other,
                                     TopoNode*& otherNode) const
{
    if (node == nullptr || node->getArcSpokeSize() != 4)
        return false;
    TopoArc* source = nullptr;
    std::size_t sources = 0;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && spoke != arc && isArcNotInLayer(spoke, m_restrictLayerId)) {
            ++sources;
            source = spoke;
        }
    // The count is tested first because source is still null when no spoke qualified.
    if (sources != 1 || source->getPointsCount() < 2)
        return false;
    other = source;
    const bool atEnd = source->getEndNode() == node && source->getStartNode() != node;
    // For a closed source arc the far node is the node itself.
    otherNode = atEnd ? source->getStartNode() : source->getEndNode();
    const std::size_t next = crossingNextIndex(source, node);
    point = source->getPoint(next);

    Point nearest;
    const RestrictBuffer* buffer = nullptr;
    if (!cacNearestPoint(point, nearest, buffer))
        return true;
    const double distance = buffer->distance;
    // Squares are compared, which saves a root: with a distance of 10, a vertex 12 away (144
    // against 100) stays, while one 6 away (36) is to be moved out to 10.
    if (crossingSquared(point, nearest) >= distance * distance)
        return true;
    const Point target = cacPointAtDistance(nearest, point, distance);

    SegmentIndex localIndex;
    SegmentList localSegments;
    getSpokeAndSearchArcs(source, localIndex, localSegments);
    const std::size_t n = source->getPointsCount();
    if (n >= 4) {
        // The arc's own segments that do not meet the vertex next to the node.
        const std::size_t first = atEnd ? 0 : 2;
        // Moving the vertex reshapes the two segments that meet in it, so their present form must
        // not block the move. With 5 points and the node at the end, vertex 3 moves and segments
        // 0-1 and 1-2 are added; with the node at the start, vertex 1 moves and segments 2-3 and
        // 3-4 are added. Below 4 points no segment is left over.
        const std::size_t last = atEnd ? n - 3 : n - 1;
        for (std::size_t j = first; j < last; ++j)
            crossingAddSegment(source->getPoint(j), source->getPoint(j + 1), localIndex, localSegments);
    }
    if (isCrossRestrictArc(source, next, target, m_restrictSegmentIndex, m_restrictSegments)
        || isCrossRestrictArc(source, next, target, localIndex, localSegments))
        return true;
    // With two points the vertex next to the node is the arc's far end, so moving it also moves
    // otherNode and the first segments of the other spokes there.
    if (n == 2 && isNodeMoveCrossingSpokes(source, otherNode, target, m_restrictLayerId))
        return true;
    movePoint(source, next, target);
    // The caller builds its straight segment from this point, so it must see the pushed position.
    point = target;
    return true;
}

// Takes source arcs of two to four points with a T-node at both ends, sets each end to the
// neighbouring line's next vertex as found by isTNode, and drops the inner vertices, leaving one
// straight segment.
void PolylineConflictSolver::processTArcs()
{
    if (m_topology == nullptr)
        return;
    ArcSet handled;
    // The loop runs over its own copy of the list, so changes to the topology's list do not
    // disturb it.
    const ArcList arcs = m_topology->getTopoArcs();
    for (TopoArc* arc : arcs) {
        // Arcs in handled were straightened or served as a neighbour of a straightened arc, and
        // are not straightened in their turn.
        if (arc == nullptr || handled.count(arc) != 0 || arc->getPointsCount() > 4 || arc->getPointsCount() < 2
            || !isArcNotInLayer(arc, m_restrictLayerId))
            continue;
        Point startPoint;
        Point endPoint;
        TopoArc* startArc = nullptr;
        TopoArc* endArc = nullptr;
        TopoNode* startFar = nullptr;
        TopoNode* endFar = nullptr;
        // Both tests run, and each may already push its neighbour's vertex.
        const bool atStart = isTNode(arc, arc->getStartNode(), startPoint, startArc, startFar);
        const bool atEnd = isTNode(arc, arc->getEndNode(), endPoint, endArc, endFar);
        if (!atStart || !atEnd)
            continue;
        ArcList around;
        // Both neighbours may end at the same far node; the set keeps its spokes from being
        // collected twice.
        ArcSet seen;
        for (const auto& far : {std::make_pair(startFar, startArc), std::make_pair(endFar, endArc)})
            if (far.first != nullptr)
                for (TopoArc* spoke : far.first->getArcSpokes())
                    if (spoke != nullptr && spoke != far.second && isArcNotInLayer(spoke, m_restrictLayerId)
                        && seen.insert(spoke).second)
                        around.push_back(spoke);
        SegmentIndex index;
        SegmentList segments;
        buildSegmentTree(around, index, segments);
        // The new straight arc runs between the neighbours' next vertices, close to their far
        // nodes, so it is tested against the other source lines leaving those nodes.
        if (isCrossRestrictArc(startPoint, endPoint, index, segments))
            continue;
        movePoint(arc, 0, startPoint);
        movePoint(arc, arc->getPointsCount() - 1, endPoint);
        Geometries::GeoVectorT<Point>& points = arc->getLineString()->getPoints();
        // The two tests work in sequence, so the second must not become an else: A B C D first
        // loses C, and the remaining A B D then loses B, giving A D. Three points pass through the
        // second test alone.
        if (points.size() == 4)
            points.erase(points.begin() + 2);
        if (points.size() == 3)
            points.erase(points.begin() + 1);
        finishArc(arc);
        handled.insert(arc);
        handled.insert(startArc);
        handled.insert(endArc);
    }
}

// Needs four spokes, exactly two of them source lines. The outputs may be filled even on false,
// and both may name the same arc if it is listed twice at the node, which is why callers also
// compare them.
bool PolylineConflictSolver::isCrossNode(const TopoNode* node, TopoArc*& first, TopoArc*& second) const
{
    if (node == nullptr || node->getArcSpokeSize() != 4)
        return false;
    first = nullptr;
    second = nullptr;
    std::size_t sources = 0;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && isArcNotInLayer(spoke, m_restrictLayerId)) {
            ++sources;
            (first == nullptr ? first : second) = spoke;
        }
    return sources == 2;
}

bool PolylineConflictSolver::isCrossNode(const TopoNode* node, double angle) const
{
    TopoArc* a = nullptr;
    TopoArc* b = nullptr;
    // The order matters: both pointers are known to be set only once the first test has passed.
    if (!isCrossNode(node, a, b) || a == b || a->getPointsCount() < 2 || b->getPointsCount() < 2)
        return false;
    const Point& pa = a->getPoint(crossingNextIndex(a, node));
    const Point& pb = b->getPoint(crossingNextIndex(b, node));
    return Algorithm::GeometryAlgorithm::cacAngle(node->getPoint(), pa, pb, Algorithm::GeometryAlgorithm::GeoALG_ZERO)
        > angle;
}

// Measures the turn at the arc's vertex next to the node, not at the node itself, and so needs a
// third point beyond that vertex. With a tolerance of 0.52, a turn angle of 1.2 passes (0.37 from
// pi/2) and one of 2.2 does not (0.63).
bool PolylineConflictSolver::isCrossNode2(const TopoNode* node, const TopoArc* arc, double tolerance)
{
    if (node == nullptr || arc == nullptr || arc->getPointsCount() <= 2)
        return false;
    const bool atEnd = arc->getEndNode() == node && arc->getStartNode() != node;
    const std::size_t n = arc->getPointsCount();
    const Point& next = arc->getPoint(atEnd ? n - 2 : 1);
    const Point& after = arc->getPoint(atEnd ? n - 3 : 2);
    const double w =
        Algorithm::GeometryAlgorithm::cacAngle(next, node->getPoint(), after, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
    return std::fabs(kCrossingPi / 2 - w) < tolerance;
}

void PolylineConflictSolver::processCrossNode()
{
    if (m_topology == nullptr)
        return;
    const Algorithm::AlgorithmVectorT<TopoNode*> nodes = m_topology->getTopoNodes();
    for (TopoNode* node : nodes) {
        TopoArc* a = nullptr;
        TopoArc* b = nullptr;
        if (!isCrossNode(node, a, b) || a == b || a->getPointsCount() < 2 || b->getPointsCount() < 2)
            continue;
        const Point& pa = a->getPoint(crossingNextIndex(a, node));
        const Point& pb = b->getPoint(crossingNextIndex(b, node));
        const double w =
            Algorithm::GeometryAlgorithm::cacAngle(node->getPoint(), pa, pb, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
        bool markA = false;
        bool markB = false;
        // The limit is about 2.62 radians, or 150 degrees.
        if (w > kCrossingPi - kCrossingAngle) {
            // An arc of four points has one inner vertex beside each end. If both ends are
            // straight crossings, each would claim its own vertex; the test gives the same answer
            // from either end, so neither crossing takes one.
            auto endsInStraightCrossing = [&](const TopoArc* arc) {
                if (arc->getPointsCount() != 4)
                    return false;
                const TopoNode* far = arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
                return isCrossNode(far, kCrossingPi - kCrossingAngle);
            };
            if (endsInStraightCrossing(a) || endsInStraightCrossing(b))
                continue;
            markA = true;
            markB = true;
        } else {
            // Here the two lines are judged separately, so one may lose its vertex while the other
            // keeps it.
            markA = isCrossNode2(node, a, kCrossingAngle);
            markB = isCrossNode2(node, b, kCrossingAngle);
        }
        for (const auto& marked : {std::make_pair(a, markA), std::make_pair(b, markB)}) {
            TopoArc* arc = marked.first;
            // An arc of two points has no inner vertex; the one next to the node would be its far
            // end.
            if (!marked.second || arc->getPointsCount() <= 2)
                continue;
            // Dropping the vertex is moving it onto the one after: the new
            // segment from the node must cross no restrict line and no
            // neighbouring source line.
            const std::size_t next = crossingNextIndex(arc, node);
            const bool atEnd = arc->getEndNode() == node && arc->getStartNode() != node;
            const Point after = arc->getPoint(atEnd ? next - 1 : next + 1);
            SegmentIndex localIndex;
            SegmentList localSegments;
            getSpokeAndSearchArcs(arc, localIndex, localSegments);
            if (isCrossRestrictArc(arc, next, after, m_restrictSegmentIndex, m_restrictSegments)
                || isCrossRestrictArc(arc, next, after, localIndex, localSegments))
                continue;
            Geometries::GeoVectorT<Point>& points = arc->getLineString()->getPoints();
            // With at least three points this index is always an inner one, so the arc's ends stay
            // on their nodes.
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(next));
        }
    }
}

} // namespace RefineOps
} // namespace Vel
