// TopoArcExtendProcessor: the doubtful dangling ends, their process units
// and the processing loop.

#include <RefineKernel/ArcSnap/TopoArcExtendProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using ArcSnap::ProcessUnitSet;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Arcs of up to this many segments are searched segment by segment; longer
// ones get a segment tree of their own, kept for the detection.
const std::size_t kDanglingScanSegments = 32;

// Squared, to be compared with the squared distances that Point::Distance gives when its last
// argument is false.
const double kDanglingZero2 = GeometryAlgorithm::GeoALG_ZERO * GeometryAlgorithm::GeoALG_ZERO;

// Boxes that only touch count as meeting. This is a coarse filter: the box of a segment
// (0,0)-(10,10) also meets a small square around (9,1), far from the segment itself, so the exact
// tests must follow.
bool danglingBoxMeets(const Point& a, const Point& b, const Geometries::Envelope& box)
{
    return !(std::fmax(a.getX(), b.getX()) < box.getMinX() || std::fmin(a.getX(), b.getX()) > box.getMaxX() ||
             std::fmax(a.getY(), b.getY()) < box.getMinY() || std::fmin(a.getY(), b.getY()) > box.getMaxY());
}

// Sorting by serial and not by address keeps the order of the results the same from run to run.
bool danglingSerialLess(const TopoArc* a, const TopoArc* b)
{
    return a->getSerial() < b->getSerial();
}

} // namespace

// The segments of other arcs whose boxes meet a dangling end's square, in
// index order.
class TopoArcExtendProcessor::SegmentCache {
public:
    // Both vectors belong to the caller and are reused from call to call, so their old contents
    // are dropped. A tree built here is not renewed, so the arcs must not change as long as the
    // cache lives.
    void segmentsNear(TopoArc* arc, const Point& p, double grow, std::vector<std::uint64_t>& segments,
              std::vector<std::uint64_t>& hits)
    {
        segments.clear();
        const LineString* line = arc->getLineString();
        const std::size_t n = line->getPointsCount();
        if (n < 2)
            return;
        // A line of 33 vertices has 32 segments and is still scanned; from 34 vertices on the tree
        // is used.
        if (n - 1 <= kDanglingScanSegments) {
            const Geometries::Envelope box(p.getX() - grow, p.getY() - grow, p.getX() + grow, p.getY() + grow);
            for (std::size_t s = 0; s + 1 < n; ++s)
                if (danglingBoxMeets(line->getPoint(s), line->getPoint(s + 1), box))
                    segments.push_back(s);
            return;
        }
        std::unique_ptr<ArcSnap::SegmentIndex>& index = m_indexes[arc];
        if (!index) {
            index.reset(new ArcSnap::SegmentIndex());
            index->addLine(arc, line);
            index->build();
        }
        hits.clear();
        index->search(p, grow, hits);
        // The hits are ids within the index, so they are translated to segment numbers first. They
        // are then sorted because testSegmentsOf can stop at the first fitting segment, which
        // makes the order part of the result.
        for (std::uint64_t id : hits)
            segments.push_back(index->segments()[id].first);
        std::sort(segments.begin(), segments.end());
    }

private:
    // Looked up by pointer only; nothing is listed from it.
    std::unordered_map<const TopoArc*, std::unique_ptr<ArcSnap::SegmentIndex> > m_indexes;
};

// ---- The extension test -------------------------------------------------------------------

bool TopoArcExtendProcessor::blCrossSegment(const TopoArc* arc, std::uint64_t i, const Point& a, const Point& b,
                                            Point& out)
{
    // A null arc counts as having no points and is turned away by the same test as one that is too
    // short to have a direction.
    const std::size_t n = arc != nullptr ? arc->getPointsCount() : 0;
    if (n < 2 || i >= n)
        return false;
    const Point& q = arc->getPoint(i);
    // The neighbour gives the direction of the arc at its end: vertex 1 for the first vertex,
    // otherwise the one before. For a vertex inside the arc this would be only one of its two
    // directions.
    const Point& r = arc->getPoint(i == 0 ? 1 : i - 1);
    return GeometryAlgorithm::cacPointOn2Line(a, b, r, q, out, GeometryAlgorithm::GeoALG_ZERO);
}

// The crossing must lie on the segment a-b, not behind the end, and within reach. It may have been
// written even when the result is false, so callers must use it only on true.
bool TopoArcExtendProcessor::extensionMeets(const TopoArc* arc, std::uint64_t i, const Point& a, const Point& b,
                                            double reach, Point& crossing)
{
    if (!blCrossSegment(arc, i, a, b, crossing) ||
        !GeometryAlgorithm::checkPointOnLine(a, b, crossing, GeometryAlgorithm::GeoALG_ZERO))
        return false;
    const Point& q = arc->getPoint(i);
    const Point& r = arc->getPoint(i == 0 ? 1 : i - 1);
    // The sign of this dot product tells ahead from behind. With r at (0,0) and q at (2,0), a
    // crossing at (3,0) gives 2 and one at (1,0) gives -2. Zero is accepted, which covers an end
    // that already lies on the segment.
    const double ahead = (crossing.getX() - q.getX()) * (q.getX() - r.getX()) +
        (crossing.getY() - q.getY()) * (q.getY() - r.getY());
    return ahead >= 0.0 && Point::Distance(q, crossing, false) <= reach * reach;
}

// ---- Detection ------------------------------------------------------------------------------

bool TopoArcExtendProcessor::processDoubtablePos()
{
    // Old results go first, so that even a failed call leaves no positions behind for the
    // processing loop.
    m_error.clear();
    m_intersectionInfos.clear();
    if (m_topology == nullptr) {
        m_error = "doubtful dangling ends: no topology";
        return false;
    }
    // Made anew for each detection, because the moves and clean-ups between two detections change
    // the lines the trees were built from.
    SegmentCache segments;
    std::vector<TopoArc*> found;
    std::vector<std::uint64_t> hits;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || arc->getPointsCount() == 0)
            continue;
        const std::size_t n = arc->getPointsCount();
        // isDangleNode holds only for the nodes of an arc that is not
        // closed, so the two ends differ; an arc of one vertex is tested
        // once, when both its nodes dangle.
        if (isDangleNode(arc->getStartNode()) && (n > 1 || isDangleNode(arc->getEndNode())))
            testDanglingEnd(arc, 0, segments, found, hits);
        if (n > 1 && isDangleNode(arc->getEndNode()))
            testDanglingEnd(arc, n - 1, segments, found, hits);
    }
    ArcSnap::removeDuplicateDoubtablePos(m_intersectionInfos);
    return true;
}

void TopoArcExtendProcessor::testDanglingEnd(TopoArc* arc, std::uint64_t i, SegmentCache& segments,
                                             std::vector<TopoArc*>& found, std::vector<std::uint64_t>& hits)
{
    const double d = m_maxDistanceEpsilon;
    // A copy of the end vertex, used for the search square and for each arc in it.
    const Point p = arc->getPoint(i);
    const Geometries::Envelope box(p.getX() - d, p.getY() - d, p.getX() + d, p.getY() + d);
    found.clear();
    m_topology->searchTopoArcs(box, found);
    std::sort(found.begin(), found.end(), danglingSerialLess);
    std::vector<std::uint64_t> near;
    for (TopoArc* other : found) {
        // The arc itself is left out, so an end is never tied to its own line. Arcs with fewer
        // than two points have no segment to test, and testSegmentsOf counts on this. The envelope
        // test saves a segment search for arcs that do not reach the square.
        if (other == arc || other->getPointsCount() < 2 || !other->getEnvelope().intersect(box))
            continue;
        segments.segmentsNear(other, p, d, near, hits);
        testSegmentsOf(arc, i, other, near);
    }
}

// Records where the end at vertex i comes near the given segments of one other arc. The
// continuation of the end is preferred to mere nearness, and the first and last segments are
// treated apart because their outer vertices are ends of the near arc.
void TopoArcExtendProcessor::testSegmentsOf(TopoArc* arc, std::uint64_t i, TopoArc* near,
                                            const std::vector<std::uint64_t>& segments)
{
    const double e2 = m_maxDistanceEpsilon * m_maxDistanceEpsilon;
    const Point& p = arc->getPoint(i);
    // Cannot wrap around, as the caller passes only arcs with at least two points.
    const std::uint64_t lastSegment = near->getPointsCount() - 2;
    IntersectionInformation position;
    position.arc = arc;
    position.vertexIndex = i;
    position.nearArc = near;
    // The order of the two indices carries the kind of hit to addPositionNodes. On an arc of five
    // vertices, (0,0) names vertex 0, (3,4) the last vertex and (4,3) a place on segment 3.
    auto record = [&](std::uint64_t nearIndex1, std::uint64_t nearIndex2) {
        position.nearIndex1 = nearIndex1;
        position.nearIndex2 = nearIndex2;
        m_intersectionInfos.push_back(position);
    };
    for (std::uint64_t j : segments) {
        const Point& a = near->getPoint(j);
        const Point& b = near->getPoint(j + 1);
        const double d1 = Point::Distance(p, a, false);
        const double d2 = Point::Distance(p, b, false);
        const bool meets =
            GeometryAlgorithm::checkLineSegmentToCircle(p, m_maxDistanceEpsilon, a, b, GeometryAlgorithm::GeoALG_ZERO);
        Point crossing(0.0, 0.0);
        const bool ext = extensionMeets(arc, i, a, b, m_maxDistanceEpsilon, crossing);
        const bool first = j == 0;
        const bool last = j == lastSegment;
        if (meets) {
            // A crossing ahead of the end settles this arc, so its remaining segments are not
            // tested.
            if (ext) {
                record(j + 1, j);
                break;
            }
            // On an outer segment only a near end vertex counts. With distance 1, an end at
            // (5,0.5) beside a first segment (0,0)-(10,0) records nothing here, as its squared
            // distance to vertex 0 is 25.25; an inner segment would be recorded.
            if (first) {
                // A segment that is also the last is tested at its far end
                // too: the end of a two-vertex arc would else be found only
                // when the arc runs the other way.
                if (d1 <= e2)
                    record(0, 0);
                else if (last && d2 <= e2)
                    record(j, j + 1);
            } else if (last) {
                if (d2 <= e2)
                    record(j, j + 1);
            } else {
                record(j + 1, j);
            }
            continue;
        }
        // Not meeting the circle: nothing unless the whole segment lies
        // strictly inside it.
        if (d1 >= e2 || d2 >= e2)
            continue;
        // Unlike above, a crossing on an inner segment does not end the search, so several
        // segments of one arc can be recorded.
        if (ext) {
            record(j + 1, j);
            if (first || last)
                break;
            continue;
        }
        if (first)
            record(0, 0);
        else if (last)
            record(j, j + 1);
        else
            record(j + 1, j);
    }
}

// Gives one point for each position, so a vertex that is near several arcs appears several times.
void TopoArcExtendProcessor::getIntersectInformation(Geometries::GeoVectorT<Point>& points) const
{
    points.clear();
    for (const IntersectionInformation& position : m_intersectionInfos)
        points.push_back(m_lines.point(position.arc, position.vertexIndex));
}

// ---- Units and their moves ------------------------------------------------------------------

void TopoArcExtendProcessor::cacProcessUnits()
{
    ArcSnap::GroupingRule rule;
    // With epsilon zero the boxes shrink to points, so positions share a unit only where their
    // vertices coincide. The growth of the segment search then makes no difference, and a rising
    // index pair keeps its second vertex.
    rule.epsilon = 0.0;
    rule.segmentSearchGrown = true;
    rule.nearerOfPair = false;
    m_units.build(m_intersectionInfos, rule);
}

// An index past the last unit leaves the point as the caller passed it.
void TopoArcExtendProcessor::calcFittingFirstSecondPoint(std::uint64_t unit, Point& point) const
{
    if (unit < m_units.units().size())
        point = m_units.meanPoint(static_cast<std::size_t>(unit));
}

void TopoArcExtendProcessor::moveEndNode(const IntersectionNode& node, const Point& target)
{
    m_lines.moveNodeArcs(node.arc, node.vertexIndex, target);
}

// Segment nodes are not moved, since they have no vertex of their own; the target becomes a vertex
// there only through an insertion.
void TopoArcExtendProcessor::moveToTarget(const ProcessUnit& unit, const Point& target)
{
    for (const IntersectionNode& node : unit.innerNodes)
        m_lines.setPoint(node.arc, node.vertexIndex, target);
    for (const IntersectionNode& node : unit.endNodes)
        moveEndNode(node, target);
}

void TopoArcExtendProcessor::processData()
{
    // Without segment nodes no vertex is added, so no index can shift, and the units can be moved
    // one after another to their means. A single segment node anywhere sends all the units through
    // the segment pass instead.
    if (!m_units.hasSegmentNode()) {
        for (std::size_t u = 0; u < m_units.units().size(); ++u)
            moveToTarget(m_units.units()[u], m_units.meanPoint(u));
        m_units.clearInsertPoints();
        return;
    }
    m_units.segmentPass(
        [&](std::size_t u, ProcessUnitSet::SegmentInsertion& insertion) { snapSegmentUnit(u, insertion); });
}

// Picks the target of one unit in falling order of preference: the crossing ahead of its dangling
// end, the foot of the mean point on a segment, and last the mean itself or, for a lone end, the
// nearest segment vertex. Only the first two ask for an insertion.
void TopoArcExtendProcessor::snapSegmentUnit(std::size_t u, ProcessUnitSet::SegmentInsertion& insertion)
{
    const ProcessUnit& unit = m_units.units()[u];
    const std::vector<IntersectionNode>& segments = unit.segmentNodes;
    bool found = false;
    std::size_t chosen = 0;
    Point target(0.0, 0.0);
    // The straight continuation of the unit's dangling end, the first
    // segment it crosses ahead of the end and within the distance.
    if (!unit.endNodes.empty()) {
        const IntersectionNode& end = unit.endNodes.front();
        // The loop ends as soon as found is set, so chosen stays on the segment that was hit.
        // After a miss, target may hold a rejected crossing, which is why it counts only together
        // with found.
        for (std::size_t k = 0; k < segments.size() && !found; ++k) {
            const std::uint64_t s = segments[k].vertexIndex;
            if (s + 1 >= m_lines.pointCount(segments[k].arc))
                continue;
            found = extensionMeets(end.arc, end.vertexIndex, m_lines.point(segments[k].arc, s),
                                   m_lines.point(segments[k].arc, s + 1), m_maxDistanceEpsilon, target);
            chosen = k;
        }
    }
    // Taken before the nodes move, while they still have their old places.
    const Point fit = m_units.meanPoint(u);
    // Else the first segment that holds the foot of the mean point.
    for (std::size_t k = 0; k < segments.size() && !found; ++k) {
        const std::uint64_t s = segments[k].vertexIndex;
        if (s + 1 >= m_lines.pointCount(segments[k].arc))
            continue;
        const Point& a = m_lines.point(segments[k].arc, s);
        const Point& b = m_lines.point(segments[k].arc, s + 1);
        GeometryAlgorithm::cacPrjPoint2Line(a, b, fit, target, GeometryAlgorithm::GeoALG_ZERO);
        // The projection alone is not enough: this check turns down a foot that is not on the
        // segment, and the next segment is tried.
        found = GeometryAlgorithm::checkPointOnLine(a, b, target, GeometryAlgorithm::GeoALG_ZERO);
        chosen = k;
    }
    if (found) {
        // A target within the zero tolerance of a segment end is that end:
        // a point a hair beside a vertex would leave a sliver arc there.
        const IntersectionNode& segment = segments[chosen];
        // Both ends exist, because the chosen segment passed the index check above. Taking over
        // the exact coordinates makes the moved nodes coincide with the vertex instead of nearly
        // doing so.
        for (std::uint64_t v : {segment.vertexIndex, segment.vertexIndex + 1}) {
            const Point& end = m_lines.point(segment.arc, v);
            if (Point::Distance(end, target, false) <= kDanglingZero2)
                target = end;
        }
        moveToTarget(unit, target);
        // Only the request is filled in here; the line of the segment keeps its vertices, and so
        // the indices stay valid, until the insertion is carried out.
        insertion.insert = true;
        insertion.segmentNode = chosen;
        insertion.target = target;
        return;
    }
    // Inner vertices or several ends still have to meet one another, so they gather at their mean
    // although no segment could take it.
    if (!unit.innerNodes.empty() || unit.endNodes.size() != 1) {
        moveToTarget(unit, fit);
        return;
    }
    // A single end beyond every segment goes to the nearest segment vertex.
    bool any = false;
    double least = 0.0;
    Point vertex(0.0, 0.0);
    for (const IntersectionNode& segment : segments) {
        const std::uint64_t s = segment.vertexIndex;
        if (s + 1 >= m_lines.pointCount(segment.arc))
            continue;
        const Point& a = m_lines.point(segment.arc, s);
        const Point& b = m_lines.point(segment.arc, s + 1);
        const double da = Point::Distance(fit, a, false);
        const double db = Point::Distance(fit, b, false);
        const double d = std::fmin(da, db);
        if (!any || d < least) {
            any = true;
            least = d;
            // For squared distances of 4 to a and 9 to b the end goes to a; if they are equal it
            // goes to b.
            vertex = da < db ? a : b;
        }
    }
    // If no segment index was valid there is no vertex to go to, and the end stays where it is.
    if (any)
        moveEndNode(unit.endNodes.front(), vertex);
}

// ---- The processing loop --------------------------------------------------------------------

bool TopoArcExtendProcessor::dealProcessUnits()
{
    // The loop works on the positions of an earlier detection, so processDoubtablePos has to run
    // first; with an empty list the method returns true and leaves the topology as it is.
    m_error.clear();
    m_bound.start();
    if (m_topology == nullptr) {
        m_error = "doubtful dangling ends: no topology";
        return false;
    }
    while (!m_intersectionInfos.empty()) {
        // Kept now, because the detection at the end of the pass replaces the list and mayFollow
        // needs both counts.
        const std::size_t before = m_intersectionInfos.size();
        m_bound.countPass();
        // Units are built anew in each pass, since their arcs and vertex indices hold only until
        // the clean-up rearranges the topology.
        cacProcessUnits();
        processData();
        // Self-intersections, arc intersections, redundant vertices, node
        // fitting, duplicate arcs and pseudo nodes, in that order.
        ArcSnap::cleanUpTopology(*m_topology, m_cleanUp, Algorithm::kStepsArcCleanup);
        // The old state is dropped before the new detection, because it refers to arcs as they
        // were before the clean-up.
        reset();
        processDoubtablePos();
        // Counts of 12, 5 and 0 end the loop with true after two passes. On false, m_error holds
        // the reason, and the changes of the passes already run stay in the topology.
        if (!m_bound.mayFollow(before, m_intersectionInfos.size(), "doubtful dangling ends", m_error))
            return false;
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
