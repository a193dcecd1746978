// Node fitting and dangling-arc extension of a road topology.

#include <ArcCalc/TopoHelper.h>

#include "WorkingCopies.h"

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace ArcCalc {

namespace {

// Tidies the ends of arcs in a road topology in two ways: close nodes are pulled onto one mean
// point, and dangling ends are lengthened until they meet another end or a road. Both operations
// edit line copies held in WorkingCopies and apply them after the last node, so searches and node
// points stay as they were during the scan. Fitting passes a line with one end in a cluster
// through refitStart, turned round when its far end is concerned. Extension tries three kinds of
// target in order of preference and checks its choice against SegmentIndex, which grows with each
// accepted extension.
typedef SpatialCalc::GeoSpatialCaculation G;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Envelope;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;
typedef Geometries::GeoVectorT<Point> PointVector;

// Cuts off the part of the line within tol of its first vertex and runs it
// straight to c instead, keeping the direction of the first vertex beyond.
PointVector refitStart(const PointVector& l, const Point& c, double tol)
{
    const std::size_t n = l.size();
    std::size_t k = 1;
    double d = G::PtDist(l[0], l[k], true);
    // Stops at the first vertex farther than tol from the first one, or at the last vertex if none
    // is. The line needs at least two vertices, because l[1] is read before the loop.
    while (d <= tol && k + 1 < n) {
        ++k;
        d = G::PtDist(l[0], l[k], true);
    }
    PointVector out;
    out.push_back(c);
    // The extension length is negative, so the new point lies d - tol back from l[k]. It stays on
    // the segment because l[k - 1] is within tol. With vertices at x = 0, 3, 10 and tol 5, k ends
    // at 2 with d = 10, the point falls at x = 5, and the result is c, 5, 10. A line wholly within
    // tol shrinks to c and its last vertex.
    if (d > tol)
        out.push_back(G::PointExtend(l[k - 1], l[k], tol - d));
    for (std::size_t i = k; i < n; ++i)
        out.push_back(l[i]);
    return out;
}

// Lets refitStart serve the other end of a line too: turn the points round, refit, and turn the
// result back so the line keeps its direction.
PointVector reversed(const PointVector& l)
{
    PointVector out;
    for (std::size_t i = l.size(); i-- > 0;)
        out.push_back(l[i]);
    return out;
}

// The points must not be the line's own vector, since that is emptied before they are appended.
void replace(LineString* line, const PointVector& points)
{
    line->getPoints().clear();
    line->appendPoints(points);
}

// The heading difference of two direction angles, wrapped into [0, PI].
double headingDifference(double a, double b)
{
    // Holds for angles at most one full turn apart. Headings 3.0 and -3.0 differ by 6.0, which
    // wraps to about 0.28, the real bend across the PI boundary.
    double d = std::fabs(a - b);
    if (d > SpatialCalc::ConstValue::PI)
        d = 2 * SpatialCalc::ConstValue::PI - d;
    return d;
}

bool excluded(const TopoArc* arc, const std::unordered_set<int>& layers)
{
    if (layers.empty())
        return false;
    if (layers.count(arc->getLayerID()) != 0)
        return true;
    // Both lists are read as pairs with the layer in the even slots, so the odd slots are skipped.
    for (const Algorithm::AlgorithmVectorT<int>* pairs : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t i = 0; i < pairs->size(); i += 2)
            if (layers.count((*pairs)[i]) != 0)
                return true;
    return false;
}

// The segments of every arc line, indexed once per call.
class SegmentIndex {
public:
    explicit SegmentIndex(Algorithm::Topology& topology)
    {
        for (TopoArc* arc : topology.getTopoArcs()) {
            const LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
            if (line == nullptr)
                continue;
            // Writing k + 1 < count instead of k < count - 1 keeps the unsigned count of an empty
            // line from wrapping round.
            for (std::size_t k = 0; k + 1 < line->getPointsCount(); ++k)
                add(LineSegment(line->getPoint(k), line->getPoint(k + 1)));
        }
    }

    void add(const LineSegment& segment)
    {
        const Envelope box = segment.getEnvelope();
        const double lo[2] = {box.getMinX(), box.getMinY()};
        const double hi[2] = {box.getMaxX(), box.getMaxY()};
        // The id in the tree is the position the segment is about to take in m_segments, so the
        // insertion must come before the push_back and segments must not be removed or reordered.
        m_tree.insertRect(lo, hi, static_cast<int>(m_segments.size()));
        m_segments.push_back(segment);
    }

    // Some segment crosses the given one at a point inside both.
    bool crosses(const LineSegment& segment, double fuzzy, double epsilon) const
    {
        // The box is widened by the fuzzy tolerance so that the tree also returns segments that
        // meet this one only within that tolerance.
        const Envelope box = segment.getEnvelope();
        const double lo[2] = {box.getMinX() - fuzzy, box.getMinY() - fuzzy};
        const double hi[2] = {box.getMaxX() + fuzzy, box.getMaxY() + fuzzy};
        std::vector<int> found;
        m_tree.searchRect(lo, hi, found);
        std::sort(found.begin(), found.end());
        for (int id : found) {
            const LineSegment::IntersectionInfo info =
                LineSegment::IntersectionWithInformation(segment, m_segments[id], fuzzy, epsilon, 4);
            // Contact at an end point of either segment does not count. An extension starts on its
            // own arc and ends on its target, so counting such contacts would reject valid
            // extensions.
            if (info.first.first == LineSegment::InsideSegment && info.first.second == LineSegment::InsideSegment)
                return true;
        }
        return false;
    }

private:
    Algorithm::RTree<int, double, 2, double, 8, 4> m_tree;
    std::vector<LineSegment> m_segments;
};

} // namespace

void TopoHelper::TopoArcNodeFitting(Topology* topology, double tolerance)
{
    if (topology == nullptr || topology->getTopoNodesSize() == 0)
        return;
    const double tol2 = tolerance * tolerance;
    WorkingCopies copies;
    std::unordered_set<const TopoNode*> processed;
    for (TopoNode* node : topology->getTopoNodes()) {
        if (node == nullptr || processed.count(node) != 0)
            continue;
        std::vector<TopoNode*> cluster;
        // Neighbours are gathered around this node only, not around the other members, so a
        // cluster does not spread along a chain of close nodes. Members claimed earlier are left
        // out, which gives a node at most one mean point.
        for (TopoNode* near : topology->searchTopoNodes(G::MakeEnvelope(node->getPoint(), tolerance)))
            if (processed.count(near) == 0)
                cluster.push_back(near);
        if (cluster.size() < 2)
            continue;
        PointVector points;
        for (TopoNode* member : cluster) {
            processed.insert(member);
            points.push_back(member->getPoint());
        }
        const std::unordered_set<const TopoNode*> inCluster(cluster.begin(), cluster.end());
        const Point c = G::PointsCentroid(points);
        std::vector<TopoArc*> arcs;
        std::unordered_set<const TopoArc*> seen;
        // An arc between two members is a spoke of both; the seen set lists it once, so its line
        // is not refitted twice for the same cluster.
        for (TopoNode* member : cluster)
            for (TopoArc* spoke : member->getArcSpokes())
                if (spoke->getLineString() != nullptr && seen.insert(spoke).second)
                    arcs.push_back(spoke);
        for (TopoArc* arc : arcs) {
            LineString* line = copies.copyOf(arc);
            if (line->getPointsCount() < 2)
                continue;
            const bool startIn = inCluster.count(arc->getStartNode()) != 0;
            const bool endIn = inCluster.count(arc->getEndNode()) != 0;
            PointVector l = line->getPoints();
            // A closed arc on a member node also lands here. If every vertex is within tolerance
            // of c, the line is emptied; otherwise only its two end vertices move and its inner
            // shape stays.
            if (startIn && endIn) {
                bool within = true;
                for (std::size_t i = 0; i < l.size() && within; ++i)
                    within = G::PtDist(l[i], c, false) <= tol2;
                if (within) {
                    line->getPoints().clear();
                } else {
                    line->getPoint(0) = c;
                    line->getPoint(line->getPointsCount() - 1) = c;
                }
                continue;
            }
            // Exactly one end belongs to this cluster. The line's first vertex is compared with
            // that node's original point, which also works when an earlier cluster has already
            // moved the opposite end.
            const TopoNode* member = startIn ? arc->getStartNode() : arc->getEndNode();
            if (l[0] == member->getPoint())
                replace(line, refitStart(l, c, tolerance));
            else
                replace(line, reversed(refitStart(reversed(l), c, tolerance)));
        }
    }
    copies.apply(*topology);
}

void TopoHelper::LongArcExtend(Topology* topology, double tolerance,
                               const Algorithm::AlgorithmVectorT<int>& excludedLayers)
{
    if (topology == nullptr || topology->getTopoNodesSize() == 0)
        return;
    // Distances requested with false come back squared, so they are compared with tol2, and the
    // root is taken only where a real length is needed.
    const double tol2 = tolerance * tolerance;
    const double fuzzy = topology->getFuzzyTolerance();
    const double epsilon = topology->getIntersectionEpsilon();
    const std::unordered_set<int> layers(excludedLayers.begin(), excludedLayers.end());
    // The arcs as they stand and every extension accepted so far, so that no
    // extension crosses an arc or another extension of the call.
    SegmentIndex segments(*topology);
    // Dangling ends that an extension reached: no longer dangling, they do
    // not extend back along it.
    std::unordered_set<const TopoNode*> reached;
    WorkingCopies copies;

    for (TopoNode* node : topology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() != 1 || reached.count(node) != 0)
            continue;
        const Point p = node->getPoint();
        const ArcVector near = topology->searchTopoArcs(G::MakeEnvelope(p, tolerance));
        // A single hit is the dangling arc itself, so there is nothing to reach.
        if (near.size() == 1)
            continue;
        TopoArc* a = node->getSpoke(0);
        const LineString* line = a->getLineString();
        if (line == nullptr || line->getPointsCount() < 2 || excluded(a, layers))
            continue;
        const bool atStart = line->getStart() == p;
        const std::size_t n = line->getPointsCount();
        // The heading needs a vertex that differs from p. Repeated end vertices are skipped, and a
        // line whose vertices all coincide has no heading and is left alone.
        const Point* q = nullptr;
        for (std::size_t i = 0; i < n && q == nullptr; ++i) {
            const Point& v = line->getPoint(atStart ? i : n - 1 - i);
            if (!G::IsPointsEqual(v, p))
                q = &v;
        }
        if (q == nullptr)
            continue;
        const double o1 = G::LineOrientation(*q, p);

        bool found = false;
        Point target;
        const TopoNode* targetEnd = nullptr;
        // Another dangling end faced within 0.6 rad.
        double best = SpatialCalc::ConstValue::MAXVALUE;
        // The point of b nearest to p must itself be a dangling end of b; an arc whose nearest
        // point lies along its length is left for the later searches. Among several such ends the
        // closest wins.
        for (TopoArc* b : near) {
            if (b == a || b->getLineString() == nullptr)
                continue;
            Point m;
            const double s = G::PtDistToLineStringP(p, b->getLineString(), m, false);
            if (s > tol2 || headingDifference(o1, G::LineOrientation(p, m)) > 0.6)
                continue;
            const TopoNode* end = nullptr;
            for (const TopoNode* candidate : {b->getStartNode(), b->getEndNode()})
                if (end == nullptr && candidate != nullptr && candidate->getPoint() == m)
                    end = candidate;
            if (end == nullptr || end->getArcSpokeSize() != 1)
                continue;
            if (s < best) {
                best = s;
                target = m;
                targetEnd = end;
                found = true;
            }
        }
        // A road the heading crosses within tolerance.
        if (!found) {
            // Probes from p straight ahead for the length of the tolerance and takes the crossing
            // closest to p. With q = (0,0), p = (10,0) and tolerance 5 the probe ends at (15,0),
            // so a road at x = 13 gives the target (13,0).
            const Point e = G::PointExtend(*q, p, tolerance);
            best = SpatialCalc::ConstValue::MAXVALUE;
            for (TopoArc* b : near) {
                if (b == a || b->getLineString() == nullptr)
                    continue;
                PointVector crossings;
                if (!G::GetIntersectPoint_Seg_Line(p, e, b->getLineString(), crossings))
                    continue;
                for (std::size_t i = 0; i < crossings.size(); ++i) {
                    const double s = G::PtDist(p, crossings[i], false);
                    if (s < best) {
                        best = s;
                        target = crossings[i];
                        found = true;
                    }
                }
            }
        }
        // The nearest road slightly off the heading.
        if (!found) {
            const TopoArc* road = nullptr;
            best = SpatialCalc::ConstValue::MAXVALUE;
            for (TopoArc* b : near) {
                if (b == a || b->getLineString() == nullptr)
                    continue;
                Point m;
                const double s = G::PtDistToLineStringP(p, b->getLineString(), m, false);
                if (s <= tol2 && headingDifference(o1, G::LineOrientation(p, m)) <= 0.3 && s < best) {
                    best = s;
                    road = b;
                }
            }
            if (road != nullptr) {
                // The target is measured from a point half the road's distance ahead of p, which
                // keeps the extension closer to the heading than the point nearest to p would. For
                // a road 4 away, best is 16 and the probe point lies 2 ahead.
                const Point e = G::PointExtend(*q, p, 0.5 * std::sqrt(best));
                G::PtDistToLineStringP(e, road->getLineString(), target, false);
                found = true;
            }
        }
        if (!found || target == p)
            continue;
        const LineSegment extension(p, target);
        // Rejection comes before anything is recorded, so a facing end that was not reached can
        // still try its own extension later in the scan.
        if (segments.crosses(extension, fuzzy, epsilon))
            continue;
        segments.add(extension);
        if (targetEnd != nullptr)
            reached.insert(targetEnd);
        // The target goes on the side of the line where p lies. An arc dangling at both ends can
        // be lengthened at each, once per node.
        LineString* copy = copies.copyOf(a);
        if (atStart)
            copy->insert(std::uint64_t(0), target);
        else
            copy->appendPoint(target);
    }
    copies.apply(*topology);
}

} // namespace ArcCalc
} // namespace Vel
