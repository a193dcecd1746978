/*
 * Measures dangling skeleton arcs and chooses among them at a node. Lengths can be taken without
 * the segment next to a junction, which a triangulation, when given, must confirm as lying along a
 * triangle edge at that junction. Chains through two-spoke nodes are walked first and then
 * shortened at their far end by the same rule. The choosing functions compare directions at the
 * node: one finds the arc that continues a reference arc, and the other uses it to avoid giving up
 * that continuation as the short dangle. The remaining helpers answer small questions about
 * triangles and arcs.
 */
#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include "SkeletonNodeSpokes.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

// A spoke within this of a straight line through the node continues the
// dangle: its junction segment is part of the line, not of the junction.
constexpr double kStraightThroughAngle = 0.17;
// A three-vertex arc between junctions bent more sharply than this is a
// corner of the network, not a branch.
constexpr double kChainCornerAngleRate = 0.83;
// Two candidates within this of a right angle to the reference both stand
// square to it.
constexpr double kSquareAngleMargin = 0.28;

// True when a spoke of the node other than the arc goes on straight from
// the arc's vertex next to the node (measured at the spoke's second vertex
// from the node).
bool hasStraightContinuation(const TopoArc* arc, const TopoNode* node, const Point& next)
{
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (!spoke || spoke == arc || spoke->getPointsCount() < 3)
            continue;
        // Index of the second vertex away from the node, from whichever end touches it: for five
        // vertices this is 2 from either side, for four it is 1 from the end and 2 from the start.
        // The three-vertex minimum above keeps it in range.
        const std::size_t far = (spoke->getEndNode() == node) ? spoke->getPointsCount() - 3 : 2;
        // The margin is in radians, about 9.7 degrees, so an angle of 3.0 at the node passes (0.14
        // short of pi) and one of 2.9 does not.
        if (piValue() - angleAt(node->getPoint(), next, spoke->getPoint(far)) < kStraightThroughAngle)
            return true;
    }
    return false;
}

} // namespace

Point cacMidPoint(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
}

// Picks the vertex that best tells where the arc leads from the node, looking past a short kink
// beside it. On a null or one-vertex arc, out and index keep the caller's values, so both should
// be set beforehand.
void cacArcDirectionPoint(const TopoArc* arc, const TopoNode* node, Point& out, std::size_t& index, double limit)
{
    if (!node || !arc || arc->getPointsCount() < 2)
        return;
    const std::size_t n = arc->getPointsCount();
    const bool fromEnd = (arc->getEndNode() == node);
    // The k-th vertex away from the node.
    auto at = [&](std::size_t k) { return fromEnd ? n - 1 - k : k; };
    const Point& p0 = node->getPoint();
    const Point& p1 = arc->getPoint(at(1));
    out = p1;
    index = at(1);
    // These distances are squares, as the roots taken further down show. The limit is compared
    // with the square too, so a caller passes a squared length; zero or less means no limit.
    const double first = GeometryAlgorithm::cacPtDist(p0, p1, false);
    if (limit > 0 && first > limit)
        return;
    if (n == 2)
        return;
    const Point p2 = arc->getPoint(at(2));
    out = p2;
    index = at(2);
    const double second = GeometryAlgorithm::cacPtDist(p1, p2, false);
    // If the second segment is at least as long as the first, or no further vertex exists, the
    // second vertex stands as the direction.
    if (first <= second || n <= 3)
        return;
    const double c = std::sqrt(first);
    double d = std::sqrt(second);
    // The walk measures from P2, not from segment to segment: the kink's
    // far side is judged by how far it leads from P2.
    for (std::size_t k = 3; k < n; ++k) {
        // Say the first segment is 10 and the second 2. A third vertex 5 from P2 brings d to 7,
        // and a fourth 9 from P2 brings it to 16, which exceeds 10 and ends the walk there. If the
        // sum never gets that far, the arc's last vertex remains the result.
        out = arc->getPoint(at(k));
        index = at(k);
        d += pointDistance(out, p2);
        if (d > c)
            return;
    }
}

// Angle between the first segments of the two arcs as they leave the node. The -1.0 for unusable
// input lies outside the range of real angles, and selectShortDangleArc relies on that when it
// asks for values above zero.
double cacArcsAngleAtNode(const TopoArc* a, const TopoNode* node, const TopoArc* b)
{
    if (!a || !b || !node || a->getPointsCount() < 2 || b->getPointsCount() < 2)
        return -1.0;
    return angleAt(node->getPoint(), a->getPoint(nextVertexIndex(a, node)), b->getPoint(nextVertexIndex(b, node)));
}

// Takes the straight line to the far node of a, not its first segment, so bends along a do not
// matter; b is still judged by its first segment.
double cacFarNodeAngle(const TopoArc* a, const TopoArc* b, const TopoNode* node)
{
    if (!a || !b || !node || b->getPointsCount() < 2)
        return -1.0;
    const TopoNode* far = spokeFarNode(a, node);
    if (!far)
        return -1.0;
    return angleAt(node->getPoint(), far->getPoint(), b->getPoint(nextVertexIndex(b, node)));
}

// Tells whether the vertex lies along an edge of a triangle that holds the node. Triangles around
// the node are gathered first, then those near the vertex are checked against that set, so an edge
// close to the vertex but belonging to a triangle elsewhere does not count.
bool isVertexOnNodeTriangleEdge(const Algorithm::DelaunayTopology* triangulation, const Point& node,
                                const Point& vertex, double tolerance)
{
    if (!triangulation)
        return false;
    std::set<Algorithm::TriTopoPolygon*> atNode;
    for (Algorithm::TriTopoPolygon* t : triangulation->getTriTopoPolygons(node.getEnvelope())) {
        if (t && t->isInteriorPoint(node))
            atNode.insert(t);
    }
    if (atNode.empty())
        return false;
    Geometries::Envelope box = vertex.getEnvelope();
    box.expandBy(tolerance);
    Algorithm::DelaunayTopology::TriTopoPolygonList nearVertex = triangulation->getTriTopoPolygons(box);
    // Ascending identity (list position) keeps the visit order fixed; only
    // whether any edge qualifies is read.
    std::stable_sort(nearVertex.begin(), nearVertex.end());
    // The distance to the line is compared as a square, so the tolerance is squared once here. A
    // distance equal to the tolerance does not qualify.
    const double limit = tolerance * tolerance;
    for (const Algorithm::TriTopoPolygon* t : nearVertex) {
        if (!t || atNode.count(const_cast<Algorithm::TriTopoPolygon*>(t)) == 0)
            continue;
        for (unsigned long long e = 0; e < t->getArcsSize(); ++e) {
            const Algorithm::TriTopoArc* edge = t->getArc(e);
            if (!edge || !edge->getStartNode() || !edge->getEndNode())
                continue;
            const Point& a = edge->getStartNode()->getPoint();
            const Point& b = edge->getEndNode()->getPoint();
            if (GeometryAlgorithm::cacPtDistToLine(a, b, vertex, true, false, GeometryAlgorithm::GeoALG_ZERO) >= limit)
                continue;
            Point foot;
            GeometryAlgorithm::cacPrjPoint2Line(a, b, vertex, foot, GeometryAlgorithm::GeoALG_ZERO);
            // The distance above is to the edge's line; the foot of the perpendicular must also
            // fall on the edge itself, or a vertex beyond the edge's end but in line with it would
            // pass.
            if (GeometryAlgorithm::checkPointOnLine(a, b, foot, 0.0))
                return true;
        }
    }
    return false;
}

// Takes off the segment beside each end that has more than two spokes, as that piece belongs to
// the junction. An arc 20 long with junction segments of 3 and 4 at its ends gives 13. A
// two-vertex arc keeps its length, since its one segment is the whole arc.
double cacDangleArcLength(const TopoArc* arc, bool minus, const Algorithm::DelaunayTopology* triangulation,
                          double tolerance, bool straight)
{
    if (!arc || !arc->getLineString())
        return 0.0;
    double length = arcLineLength(arc);
    const std::size_t n = arc->getPointsCount();
    if (n <= 2 || !minus)
        return length;
    const TopoNode* ends[2] = {arc->getStartNode(), arc->getEndNode()};
    const std::size_t nextIndex[2] = {1, n - 2};
    for (int side = 0; side < 2; ++side) {
        const TopoNode* node = ends[side];
        if (spokeCount(node) <= 2)
            continue;
        const Point& next = arc->getPoint(nextIndex[side]);
        // Returns the length as it stands: a continuation at the start skips the end side too,
        // while one at the end leaves any start deduction in place.
        if (straight && hasStraightContinuation(arc, node, next))
            return length;
        // Without a triangulation the segment is taken off unconditionally.
        if (!triangulation || isVertexOnNodeTriangleEdge(triangulation, node->getPoint(), next, tolerance))
            length -= pointDistance(node->getPoint(), next);
    }
    return length;
}

double cacDangleArcsLength(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs, bool minus,
                           const Algorithm::DelaunayTopology* triangulation, double tolerance, bool straight)
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += cacDangleArcLength(arc, minus, triangulation, tolerance, straight);
    return sum;
}

double cacDangleChainLength(const TopoArc* arc, bool minus, const Algorithm::DelaunayTopology* triangulation,
                            double tolerance)
{
    if (!arc || !arc->getLineString())
        return 0.0;
    const TopoNode* start = arc->getStartNode();
    const TopoNode* end = arc->getEndNode();
    // Neither end leads on through a two-spoke node, so the arc is the whole chain.
    if (spokeCount(start) != 2 && spokeCount(end) != 2) {
        // With three vertices both junction segments share the middle vertex, and taking both off
        // would leave nothing. Such an arc is judged by its bend instead: below 0.83 pi, about 149
        // degrees, it counts as zero, otherwise with its full length.
        if (arc->getPointsCount() == 3) {
            const double bend = angleAt(arc->getPoint(1), arc->getPoint(0), arc->getPoint(2));
            return bend < kChainCornerAngleRate * piValue() ? 0.0 : arcLineLength(arc);
        }
        return cacDangleArcLength(arc, minus, triangulation, tolerance, false);
    }
    Algorithm::AlgorithmVectorT<TopoArc*> chain;
    // The start is preferred when both ends have two spokes. The walk fills the chain and yields
    // the node at which it stopped.
    const TopoNode* through = spokeCount(start) == 2 ? start : end;
    const TopoNode* chainEnd = CartoKernel::TopoArcDelete::cacFalseLinkNode(arc, through, chain);
    return cacWalkedChainLength(chain, chainEnd, minus, triangulation, tolerance);
}

double cacWalkedChainLength(const Algorithm::AlgorithmVectorT<TopoArc*>& chain, const TopoNode* chainEnd, bool minus,
                            const Algorithm::DelaunayTopology* triangulation, double tolerance)
{
    if (chain.empty() || !chainEnd)
        return 0.0;
    double sum = 0.0;
    for (const TopoArc* a : chain)
        sum += arcLineLength(a);
    // The last arc of the chain has to be the one touching chainEnd, because the junction segment
    // is read from it.
    return cacWalkedChainLength(sum, chain.back(), chainEnd, minus, triangulation, tolerance);
}

// Takes an already summed length, and at most the one segment beside chainEnd comes off. With a
// length of 20, three spokes at chainEnd and a last segment of 4, the result is 16. If a
// triangulation is given and does not confirm the segment, 20 stays.
double cacWalkedChainLength(double lineLength, const TopoArc* last, const TopoNode* chainEnd, bool minus,
                            const Algorithm::DelaunayTopology* triangulation, double tolerance)
{
    const double sum = lineLength;
    if (!chainEnd)
        return 0.0;
    if (!minus || spokeCount(chainEnd) <= 2)
        return sum;
    if (!last || last->getPointsCount() < 2)
        return sum;
    const Point& next = last->getPoint(nextVertexIndex(last, chainEnd));
    if (triangulation && !isVertexOnNodeTriangleEdge(triangulation, chainEnd->getPoint(), next, tolerance))
        return sum;
    return sum - pointDistance(chainEnd->getPoint(), next);
}

// Ranks the candidates by their angle to the reference at the node, widest first, as the widest
// goes on most nearly straight. The stable sort lets the earlier candidate win a tie. Without a
// node all angles are zero and the first candidate is returned.
TopoArc* selectContinuingArc(const SkeletonArcLengthList& candidates, const TopoArc* reference, const TopoNode* node)
{
    if (candidates.empty())
        return nullptr;
    Point base;
    std::size_t baseIndex = 0;
    cacArcDirectionPoint(reference, node, base, baseIndex, 0.0);
    std::vector<std::pair<TopoArc*, double>> angles;
    for (const SkeletonArcLength& candidate : candidates) {
        Point direction;
        std::size_t index = 0;
        cacArcDirectionPoint(candidate.first, node, direction, index, 0.0);
        angles.emplace_back(candidate.first, node ? angleAt(node->getPoint(), base, direction) : 0.0);
    }
    std::stable_sort(angles.begin(), angles.end(),
                     [](const std::pair<TopoArc*, double>& a, const std::pair<TopoArc*, double>& b) {
                         return a.second > b.second;
                     });
    // Two candidates both between about 1.29 and 1.85 radians stand square to the reference, so
    // the angle says little and the longer one is taken. Angles of 1.8 and 1.4 fall under this
    // rule; 2.9 and 1.4 do not, and the 2.9 wins.
    if (angles.size() == 2 && angles[0].second < (piValue() / 2) + kSquareAngleMargin &&
        angles[1].second > (piValue() / 2) - kSquareAngleMargin)
        return arcLineLength(angles[1].first) > arcLineLength(angles[0].first) ? angles[1].first : angles[0].first;
    return angles[0].first;
}

namespace {

// A short corner dangle of the first rule: no length, or three vertices.
bool isCornerDangle(const SkeletonArcLength& candidate)
{
    return candidate.second == 0.0 || (candidate.first && candidate.first->getPointsCount() == 3);
}

// A null arc is reported as touching, which keeps it out of the corner rule.
bool touchesPseudoNode(const TopoArc* arc)
{
    return !arc || spokeCount(arc->getStartNode()) == 2 || spokeCount(arc->getEndNode()) == 2;
}

} // namespace

// Chooses the dangle to treat as the short one, sparing the arc that continues the reference
// unless it is clearly shorter than another. The list may come back one entry smaller: the
// shortest is erased when it is also the continuing arc, even if it is then the one returned.
SkeletonArcLength selectShortDangleArc(SkeletonArcLengthList& candidates, const TopoArc* reference,
                                       const TopoNode* node)
{
    if (candidates.empty())
        return SkeletonArcLength(nullptr, 0.0);
    if (candidates.size() == 2 && isCornerDangle(candidates[0]) && isCornerDangle(candidates[1]) &&
        !touchesPseudoNode(candidates[0].first) && !touchesPseudoNode(candidates[1].first)) {
        const double c = cacFarNodeAngle(reference, candidates[0].first, node);
        const double d = cacFarNodeAngle(reference, candidates[1].first, node);
        const double e = cacArcsAngleAtNode(candidates[0].first, node, candidates[1].first);
        // Angles of 2.8 and 1.5 to the reference with 2.0 between the candidates meet the rule,
        // since 2.8 exceeds 2.0. The candidate at 2.8 lines up better with the reference, so the
        // one at 1.5 is returned.
        if (c > 0 && d > 0 && e > 0 && (c > e || d > e))
            return c > d ? candidates[1] : candidates[0];
    }
    std::size_t shortest = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        if (candidates[i].second < candidates[shortest].second)
            shortest = i;
    }
    const SkeletonArcLength least = candidates[shortest];
    TopoArc* continuing = selectContinuingArc(candidates, reference, node);
    if (continuing != least.first)
        return least;
    // The length was copied into least beforehand, so it outlives this erase.
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(shortest));
    // The continuing arc alone: nothing else to weigh it against.
    if (candidates.empty())
        return SkeletonArcLength(continuing, least.second);
    std::size_t next = 0;
    double greatest = candidates[0].second;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        greatest = std::max(greatest, candidates[i].second);
        if (candidates[i].second < candidates[next].second)
            next = i;
    }
    // greatest / least > 2, without dividing by a zero length.
    if (greatest > 2.0 * least.second)
        return SkeletonArcLength(continuing, least.second);
    return candidates[next];
}

// True when the segment meets no edge of an unflagged triangle, apart from a meeting at p. The
// exemption is for p alone: touching such an edge at q gives false, so swapping the points can
// change the answer. Without a triangulation nothing stands in the way and the result is true.
bool isSegmentInFlagTriangles(const Algorithm::DelaunayTopology* triangulation, const Point& p, const Point& q)
{
    if (!triangulation)
        return true;
    const Geometries::LineSegment segment(p, q);
    for (const Algorithm::TriTopoPolygon* t : triangulation->getTriTopoPolygons(segment.getEnvelope())) {
        if (!t || t->getFlag() || t->getNodesSize() != 3)
            continue;
        const Point& c0 = t->getNode(0)->getPoint();
        const Point& c1 = t->getNode(1)->getPoint();
        const Point& c2 = t->getNode(2)->getPoint();
        const Geometries::LineSegment edges[3] = {{c0, c1}, {c0, c2}, {c1, c2}};
        for (const Geometries::LineSegment& edge : edges) {
            const Geometries::LineSegment::IntersectionResult hit =
                Geometries::LineSegment::Intersection(segment, edge, 0.0);
            if (hit.first && !(hit.second == p))
                return false;
        }
    }
    return true;
}

Algorithm::AlgorithmVectorT<TopoArc*> getNoAttributeArcs(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs)
{
    Algorithm::AlgorithmVectorT<TopoArc*> out;
    for (TopoArc* arc : arcs) {
        if (arc && arc->getAttribute() == 0)
            out.push_back(arc);
    }
    return out;
}

// Succeeds when the triangles meet in exactly one corner; two that share an edge have two in
// common and fail. The node argument is written on success alone, so it keeps its old value
// otherwise.
bool getSingleSharedNode(const Algorithm::TriTopoPolygon* a, const Algorithm::TriTopoPolygon* b,
                         Algorithm::TriTopoNode*& node)
{
    if (!a || !b)
        return false;
    Algorithm::TriTopoNode* shared = nullptr;
    int count = 0;
    for (unsigned long long i = 0; i < a->getNodesSize(); ++i) {
        Algorithm::TriTopoNode* corner = a->getNode(i);
        bool repeated = false;
        // A corner listed twice in a is counted once, or a single shared node would look like two.
        for (unsigned long long j = 0; j < i; ++j)
            repeated = repeated || a->getNode(j) == corner;
        if (corner && !repeated && b->containNode(corner)) {
            shared = corner;
            ++count;
        }
    }
    if (count != 1)
        return false;
    node = shared;
    return true;
}

} // namespace RefineKernel
} // namespace Vel
