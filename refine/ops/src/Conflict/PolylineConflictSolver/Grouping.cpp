// The grouping of the polyline conflict solver: source lines lying side by
// side beside a restrict line are collected by probes drawn from the
// restrict line across them, and each group is fanned out from its restrict
// arc so that the lines keep their order and are spread apart.

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineSegment;
using Geometries::Point;

namespace {

constexpr double kGroupingPi = 3.14159265358979323846;
// A probe closer than this to the arc's own direction (on either side) would
// run along the arc rather than across it.
constexpr double kGroupingProbeAngle = 0.17;
// The probe vertices sit at these sixths of the arc's length.
constexpr int kGroupingProbeSixths = 5;

// One crossing of a probe with a source arc, with the squared distance from the probe's start on
// the restrict line. An arc may have several until they are reduced to the nearest.
struct GroupingHit {
    TopoArc* arc;
    double squared;
};

// Accepts angles from 0.17 to about 2.97. An angle of 3.05 is refused like one of 0.09, since both
// run nearly along the arc.
bool groupingAcross(double angle)
{
    return angle >= kGroupingProbeAngle && angle <= kGroupingPi - kGroupingProbeAngle;
}

double groupingSquared(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// Whether the polygon holds the point (its boundary does not count).
bool groupingContains(const Geometries::Geometry* polygon, const Point& p)
{
    // A negative answer is taken as undecided and leads to the full containment test below.
    const int quick = GeosBridge::GeometryPreparedAlgo::polygonContainsPoint(polygon, p);
    if (quick >= 0)
        return quick == 1;
    Point query(p.getX(), p.getY());
    return GeosBridge::GeometryAlgo::contains(polygon, &query);
}

} // namespace

// Each group holds the restrict arc first and then the source arcs from nearest to farthest.
// process0 derives each line's distance from its place in this order.
void PolylineConflictSolver::aggregationArc(const ArcList& pure, std::vector<ArcList>& groups)
{
    if (m_topology == nullptr)
        return;
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    const double tolerance = m_topology->getIntersectionEpsilon();
    for (TopoArc* seed : pure) {
        // A seed already collected into a group starts no group of its own, so the outcome depends
        // on the order of the seeds.
        if (seed == nullptr || seed->getPointsCount() < 2 || m_groupedArcs.count(seed) != 0)
            continue;
        const std::size_t n = seed->getPointsCount();
        const Point start = seed->getPoint(0);
        const Point end = seed->getPoint(n - 1);
        std::vector<GroupingHit> hits;
        ArcSet members;
        const TopoArc* restrictArc = nullptr;

        // The probe starts on the restrict line and is aimed through the seed, with a length of
        // its own, so it can also reach lines beyond the seed. The box search merely preselects;
        // the intersection test decides.
        auto probe = [&](const Point& from, const Point& through) {
            const Point far = cacPointAtDistance(from, through, m_probeLength);
            const LineSegment segment(from, far);
            const Geometries::Envelope box = segment.getEnvelope();
            for (TopoArc* arc : searchSourceArcs(box.getMinX(), box.getMinY(), box.getMaxX(), box.getMaxY())) {
                Point hit;
                if (!lineSegmentIntersection(segment, arc, tolerance, hit))
                    continue;
                members.insert(arc);
                hits.push_back(GroupingHit{arc, groupingSquared(from, hit)});
            }
        };

        // A two-point seed has no inner vertex to probe from, so its middle is used.
        if (n == 2) {
            // A seed of no length has no direction to compare the probe with.
            if (start.getX() == end.getX() && start.getY() == end.getY())
                continue;
            const Point middle((start.getX() + end.getX()) * 0.5, (start.getY() + end.getY()) * 0.5);
            Point nearest;
            const RestrictBuffer* buffer = nullptr;
            if (!cacNearestPoint(middle, nearest, buffer))
                continue;
            if (!groupingAcross(GeometryAlgorithm::cacAngle(end, start, nearest, middle, zero)))
                continue;
            restrictArc = buffer->arc;
            probe(nearest, middle);
        } else {
            // Several sixths can fall on the same vertex; the set probes it once and visits the
            // vertices in ascending order.
            std::set<std::size_t> chosen;
            for (int k = 1; k <= kGroupingProbeSixths; ++k) {
                std::size_t before = 0;
                std::size_t after = 0;
                GeometryAlgorithm::cacPointOnLineString(seed->getLineString(), k / 6.0, before, after, zero);
                // Index 0 means that the sixth lies on the first segment, and the arc's end is not
                // probed. If even five sixths does, the vertex closing that segment is taken: with
                // segments of 90 and 10, that point lies at 83.3 and vertex 1 is chosen.
                if (before != 0)
                    chosen.insert(before);
                else if (k == kGroupingProbeSixths && after < n)
                    chosen.insert(after);
            }
            for (std::size_t index : chosen) {
                const Point vertex = seed->getPoint(index);
                Point nearest;
                const RestrictBuffer* buffer = nullptr;
                if (!cacNearestPoint(vertex, nearest, buffer))
                    continue;
                // Set before the angle test, so the group fans out from the restrict arc of the
                // last vertex for which a nearest point was found, even if its probe is then
                // refused.
                restrictArc = buffer->arc;
                // The line to the nearer end of the seed stands in for the arc's direction at this
                // vertex.
                const Point& toward = groupingSquared(vertex, end) < groupingSquared(vertex, start) ? end : start;
                if (!groupingAcross(GeometryAlgorithm::cacAngle(vertex, toward, nearest, zero)))
                    continue;
                probe(nearest, vertex);
            }
        }
        // A restrict arc that a clean-up deleted has no arc to fan out from.
        if (members.size() < 2 || restrictArc == nullptr)
            continue;

        // The nearest hit of each arc, then the arcs by ascending distance;
        // the serial breaks ties so that runs repeat.
        std::sort(hits.begin(), hits.end(), [](const GroupingHit& a, const GroupingHit& b) {
            // Sorting by arc first puts all hits of one arc side by side, nearest first, so the
            // loop below can keep just the first of each run. Squared hits A 9, B 4, A 1 become A
            // 1, A 9, B 4, and A 1 and B 4 are kept.
            if (a.arc->getSerial() != b.arc->getSerial())
                return a.arc->getSerial() < b.arc->getSerial();
            return a.squared < b.squared;
        });
        std::vector<GroupingHit> kept;
        for (const GroupingHit& hit : hits)
            if (kept.empty() || kept.back().arc != hit.arc)
                kept.push_back(hit);
        std::sort(kept.begin(), kept.end(), [](const GroupingHit& a, const GroupingHit& b) {
            if (a.squared != b.squared)
                return a.squared < b.squared;
            return a.arc->getSerial() < b.arc->getSerial();
        });
        ArcList group;
        // The cast is needed because the list holds non-const arcs; process0 reads this entry
        // through a const pointer and does not move it.
        group.push_back(const_cast<TopoArc*>(restrictArc));
        for (const GroupingHit& hit : kept) {
            group.push_back(hit.arc);
            m_groupedArcs.insert(hit.arc);
        }
        groups.push_back(group);
    }
}

// Gives the k-th line of a group a distance of k halves of the restrict arc's distance. With 10
// and three lines these are 5, 10 and 15. A group with a single source line has nothing to spread.
void PolylineConflictSolver::process0(const std::vector<ArcList>& groups)
{
    for (const ArcList& group : groups) {
        if (group.size() <= 2 || group[0] == nullptr)
            continue;
        const TopoArc* reference = group[0];
        const double x = getRestrictArcDistance(reference);
        // The farthest line goes first, making room before the nearer ones are pushed towards it.
        // The unsigned counter stops at 1 and never reaches the restrict arc at 0 as a line to
        // move.
        for (std::size_t k = group.size() - 1; k >= 1; --k) {
            // Collected afresh for each line, after the lines farther out have been moved.
            SegmentIndex localIndex;
            SegmentList localSegments;
            getSpokeAndSearchArcs(group[k], localIndex, localSegments);
            processArc(group[k], reference, static_cast<double>(k) * 0.5 * x, localIndex, localSegments);
        }
    }
}

// Pushes those vertices of the arc that lie within the distance of the reference out to that
// distance; vertices already beyond it are left alone. Each vertex is decided by itself, so one
// that is blocked does not stop the rest.
void PolylineConflictSolver::processArc(TopoArc* arc, const TopoArc* reference, double distance,
                                        const SegmentIndex& localIndex, const SegmentList& localSegments)
{
    if (arc == nullptr || reference == nullptr || arc->getPointsCount() < 3 || reference->getLineString() == nullptr)
        return;
    // Made once: the pushes of this arc never move the reference.
    Geometries::Geometry* buffer = GeosBridge::GeometryAlgo::buffer(reference->getLineString(), distance);
    if (buffer == nullptr)
        return;
    const std::size_t last = arc->getPointsCount() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        const bool endVertex = i == 0 || i == last;
        TopoNode* node = i == 0 ? arc->getStartNode() : (i == last ? arc->getEndNode() : nullptr);
        // An end on a node of the restrict lines is moved only if that node may move and has not
        // been moved before.
        if (endVertex && node != nullptr && m_restrictNodes.count(node) != 0
            && (!isMoveResNode(node, m_restrictLayerId) || isMovedNode(node)))
            continue;
        const Point vertex = arc->getPoint(i);
        if (!groupingContains(buffer, vertex))
            continue;
        Point nearest;
        if (!nearestOtherPoint(vertex, reference->getLineString(), nearest))
            continue;
        // The vertex keeps its side and direction from the reference: at 6 from its nearest point
        // and with a distance of 15, it goes out along the same ray to 15.
        const Point target = cacPointAtDistance(nearest, vertex, distance);
        if (endVertex) {
            Point touch;
            // When this test yields a touch point for the end node, the end goes there instead of
            // to the target.
            if (isCacResNode(node, m_restrictLayerId, target, touch)) {
                movePoint2(arc, i, touch);
                markMovedNode(node);
                continue;
            }
        }
        if (isCrossRestrictArc(arc, i, target, m_restrictSegmentIndex, m_restrictSegments)
            || isCrossRestrictArc(arc, i, target, localIndex, localSegments)
            || (endVertex && isEndMoveCrossingSpokes(arc, i, target)))
            continue;
        movePoint2(arc, i, target);
        // The mark lets a later arc that shares this restrict node leave it in place.
        if (endVertex)
            markMovedNode(node);
    }
    // The loop skips vertices with continue and never returns, so the buffer is released here once
    // for all of them.
    Geometries::GeometryFactory::destoryGeometry(buffer);
    finishArc(arc);
}

} // namespace RefineOps
} // namespace Vel
