// Squeezed T junctions: two spokes leave a three-spoke node at a small angle
// while the third leaves on the other side. The hugging spoke goes when it
// is a short junction dangle; else it is turned to meet its neighbour
// square, the node moving to the foot.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>
#include <RefineKernel/Skeleton/SkeletonDangleRoutines.h>

#include "../SkeletonNodeSpokes.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

// The recognition takes 2.5 angle tolerances as a small angle.
constexpr double kSmallAngleTolerances = 2.5;
// Spokes of fewer vertices count as short ones.
constexpr std::size_t kLongSpokeVertices = 4;

// The spoke's vertex at the node and the one next to it, by its end flag.
std::size_t tNodeVertex(const TopoArc* arc, bool atEnd)
{
    // An arc of 5 vertices gives 4 when it ends at the node and 0 when it starts there.
    return atEnd ? arc->getPointsCount() - 1 : 0;
}

std::size_t tNeighbourVertex(const TopoArc* arc, bool atEnd)
{
    // Needs at least two vertices: a count of 5 gives 3 or 1, but with a single vertex the
    // unsigned subtraction would wrap around.
    return atEnd ? arc->getPointsCount() - 2 : 1;
}

// The first segment of the arc that holds the foot of p: its index, or -1.
long tFootSegment(const TopoArc* arc, const Point& p, Point& foot)
{
    const std::size_t n = arc->getPointsCount();
    // Written as i + 1 < n so that an empty arc gives no round at all, where n - 1 would wrap
    // around.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Point& a = arc->getPoint(i);
        const Point& b = arc->getPoint(i + 1);
        Point f;
        GeometryAlgorithm::cacPrjPoint2Line(a, b, p, f, GeometryAlgorithm::GeoALG_ZERO);
        // The projection is on the endless line, so the foot may lie beyond the segment. For
        // (0,0)-(10,0) the point (4,3) has its foot at (4,0) and is accepted; (12,3) gives (12,0)
        // and the search goes on. Vertex order decides, not nearness, and foot stays untouched
        // when the search fails.
        if (GeometryAlgorithm::checkPointOnLine(a, b, f, GeometryAlgorithm::GeoALG_ZERO)) {
            foot = f;
            return static_cast<long>(i);
        }
    }
    return -1;
}

// The first segment of the arc that the line through q1 and q0 meets within
// it: its index, or -1.
long tExtensionSegment(const TopoArc* arc, const Point& q1, const Point& q0, Point& meet)
{
    const std::size_t n = arc->getPointsCount();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Point& a = arc->getPoint(i);
        const Point& b = arc->getPoint(i + 1);
        Point x;
        if (!GeometryAlgorithm::cacPointOn2Line(q1, q0, a, b, x, GeometryAlgorithm::GeoALG_ZERO))
            continue;
        // Only the segment a-b limits the meeting point; its position relative to q1 and q0 is not
        // tested here.
        if (GeometryAlgorithm::checkPointOnLine(a, b, x, GeometryAlgorithm::GeoALG_ZERO)) {
            meet = x;
            return static_cast<long>(i);
        }
    }
    return -1;
}

// The end of the found segment away from the node.
const Point& tSegmentFarEnd(const TopoArc* arc, std::size_t i, bool atEnd)
{
    // Segment i runs from vertex i to i + 1. For segment 1 the far end is vertex 2 when the arc
    // starts at the node, but vertex 1 when it ends there.
    return arc->getPoint(atEnd ? i : i + 1);
}

// Cuts the arc back to the segment i, its node vertex becoming the point.
void tCutBackToSegment(TopoArc* arc, std::size_t i, bool atEnd, const Point& point)
{
    LineString* line = arc->getLineString();
    const std::size_t n = line->getPointsCount();
    if (!atEnd) {
        // Erases vertices 1 to i and keeps i + 1 onwards. With 6 vertices and i = 2, vertices 1
        // and 2 go, and the point is followed by the old 3, 4 and 5. For i = 0 nothing is erased
        // and only the end vertex moves.
        line->erase(line->begin() + 1, line->begin() + static_cast<std::ptrdiff_t>(i) + 1);
        line->getPoint(0) = point;
    } else {
        // The mirrored case erases i + 1 to n - 2: with 6 vertices and i = 2, vertices 3 and 4 go,
        // leaving 0, 1, 2 and the point.
        line->erase(line->begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    line->begin() + static_cast<std::ptrdiff_t>(n) - 1);
        // The count is read again because n still holds the number from before the erasing.
        line->getPoint(line->getPointsCount() - 1) = point;
    }
}

// Measures the bend at the vertex next to the node, between the first two segments counted from
// there. An arc without a bend, or one that does not touch the node, gives 0.
double tTurnAngle(const TopoArc* arc, const TopoNode* node)
{
    const std::size_t n = arc->getPointsCount();
    if (n < 3)
        return 0.0;
    if (arc->getStartNode() == node) {
        return GeometryAlgorithm::cacAngle(arc->getPoint(1), arc->getPoint(0), arc->getPoint(2), arc->getPoint(1),
                                           GeometryAlgorithm::GeoALG_ZERO);
    }
    if (arc->getEndNode() == node) {
        return GeometryAlgorithm::cacAngle(arc->getPoint(n - 2), arc->getPoint(n - 1), arc->getPoint(n - 3),
                                           arc->getPoint(n - 2), GeometryAlgorithm::GeoALG_ZERO);
    }
    return 0.0;
}

} // namespace

// A junction dangle has one free end and a node of three or more spokes at the other. An isolated
// line (1 and 1), a tail on a two-spoke node (1 and 2) and a loop do not count.
bool isJunctionDangle(const TopoArc* arc)
{
    if (!arc || !arc->getStartNode() || !arc->getEndNode() || arc->getStartNode() == arc->getEndNode())
        return false;
    const std::size_t a = spokeCount(arc->getStartNode());
    const std::size_t b = spokeCount(arc->getEndNode());
    return (a == 1 && b > 2) || (b == 1 && a > 2);
}

void SkeletonLinesOptimize::dealSmallAngleTShape()
{
    if (!m_topology)
        return;
    // Candidates are gathered before any is processed, because the processing can remove arcs from
    // the topology being walked.
    NodeList candidates;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (!node || spokeCount(node) != 3)
            continue;
        std::set<const TopoNode*> others;
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke)
                continue;
            for (const TopoNode* end : {spoke->getStartNode(), spoke->getEndNode()}) {
                if (end && end != node)
                    others.insert(end);
            }
        }
        // Three different far nodes are required, which rules out nodes with a loop or with two
        // spokes leading to the same neighbour.
        if (others.size() == 3)
            candidates.push_back(node);
    }
    for (TopoNode* node : candidates) {
        // The work on an earlier candidate may have changed the spoke count, so it is taken again.
        if (spokeCount(node) != 3)
            continue;
        ArcList spokes;
        PointList neighbours;
        std::vector<bool> endFlags;
        if (!getThreePointVec(node, spokes, neighbours, endFlags, false))
            continue;
        ArcList farSpokes;
        PointList farPoints;
        std::vector<bool> farFlags;
        // The return value can be ignored: the call above has just passed the same checks on the
        // same node.
        getThreePointVec(node, farSpokes, farPoints, farFlags, true);
        AngleLabelList pairs;
        AngleLabelList farPairs;
        // The angles have to be squeezed both at the vertices next to the node and at the far
        // ends, so two spokes that start close together but then spread apart are left alone. Only
        // the near labels are used further on.
        if (isSusSmallAngleTShape(node, neighbours, pairs) && isSusSmallAngleTShape(node, farPoints, farPairs))
            processSmallAngleTShape(node, spokes, pairs, endFlags);
    }
}

bool SkeletonLinesOptimize::getThreePointVec(TopoNode* node, ArcList& spokes, PointList& points,
                                             std::vector<bool>& endFlags, bool far)
{
    if (spokeCount(node) != 3)
        return false;
    // All spokes are checked before the first one is stored, so a failed call leaves the output
    // lists as they were.
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (!spoke || spoke->getPointsCount() < 2)
            return false;
    }
    for (TopoArc* spoke : node->getArcSpokes()) {
        const std::size_t n = spoke->getPointsCount();
        // The end is found by comparing coordinates, not node pointers, so the node's point and
        // the arc's end vertex have to match.
        const bool atEnd = node->getPoint() == spoke->getPoint(n - 1);
        spokes.push_back(spoke);
        endFlags.push_back(atEnd);
        if (far)
            points.push_back(spoke->getPoint(atEnd ? 0 : n - 1));
        else
            points.push_back(spoke->getPoint(tNeighbourVertex(spoke, atEnd)));
    }
    return true;
}

bool SkeletonLinesOptimize::isSusSmallAngleTShape(TopoNode* node, const PointList& points, AngleLabelList& pairs)
{
    if (!node || points.size() < 3)
        return false;
    const Point& n = node->getPoint();
    // Each angle is labelled with the spoke that is not part of it: the angle between spokes 0 and
    // 1 carries label 2. The list is appended to, so it has to come in empty.
    pairs.emplace_back(angleAt(n, points[0], points[1]), 2);
    pairs.emplace_back(angleAt(n, points[1], points[2]), 0);
    pairs.emplace_back(angleAt(n, points[2], points[0]), 1);
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                         return a.first < b.first;
                     });
    // With an angle tolerance of 10 degrees the smallest angle has to be under 25 degrees, and the
    // largest over 90.
    return pairs.front().first < kSmallAngleTolerances * m_angleEpsilon && pairs.back().first > piValue() / 2;
}

void SkeletonLinesOptimize::processSmallAngleTShape(TopoNode* node, ArcList& spokes, const AngleLabelList& pairs,
                                                    const std::vector<bool>& endFlags)
{
    if (!node || spokes.size() != 3 || pairs.size() < 3 || endFlags.size() != 3)
        return;
    // The labels turn sorted angles into roles. Spokes at 0, 20 and 180 degrees give the angles
    // 20, 160 and 180 with labels 2, 0 and 1. So s = 2 is the third spoke, outside the small
    // angle, while m = 0 and l = 1 are the two close ones, m being the one that forms the largest
    // angle with s.
    const std::size_t s = pairs[0].second;
    const std::size_t m = pairs[1].second;
    const std::size_t l = pairs[2].second;
    if (s > 2 || m > 2 || l > 2)
        return;
    auto len = [&](std::size_t x) {
        return cacDangleArcLength(spokes[x], m_dangleLengthMinus, m_delaunayTopology, m_fuzzyTolerance, false);
    };
    auto remove = [&](std::size_t x) {
        TopoArc* arc = spokes[x];
        // Arcs with an attribute, such as the restrict point dangles, stay, and so do spokes that
        // connect two junctions. Nothing else is tried in their place.
        if (!isJunctionDangle(arc) || arc->getAttribute() != 0)
            return;
        Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(arc, false);
        m_topology->updateArcPostProcess(info);
    };
    // The index list is new for each attempt because isTurn appends to it. cacTurnArc changes
    // nothing when it fails, so a second attempt with the roles swapped starts from the same
    // geometry.
    auto turn = [&](std::size_t t, std::size_t o) {
        std::vector<std::size_t> indices;
        return isTurn(node, spokes[t], indices) && cacTurnArc(node, spokes, endFlags, t, s, o, indices);
    };
    const std::size_t countM = spokes[m]->getPointsCount();
    const std::size_t countL = spokes[l]->getPointsCount();
    const double lenM = len(m);
    const double lenL = len(l);
    if (countM < kLongSpokeVertices && countL >= kLongSpokeVertices) {
        // The spoke with few vertices goes only if it is also the shorter one. With 3 against 6
        // vertices, lengths 4 and 9 remove m, while 9 and 4 leave the junction as it is.
        if (lenL > lenM)
            remove(m);
    } else if (countM >= kLongSpokeVertices && countL < kLongSpokeVertices) {
        if (lenM > lenL)
            remove(l);
    } else if (countM < kLongSpokeVertices && countL < kLongSpokeVertices) {
        // When both are short in vertices the shorter one goes, and equal lengths remove l.
        remove(lenL > lenM ? m : l);
    } else if (lenL > lenM) {
        // When both have enough vertices neither is removed: the shorter is turned onto the longer
        // first, and if that fails the longer is turned instead.
        if (!turn(m, l))
            turn(l, m);
    } else {
        if (!turn(l, m))
            turn(m, l);
    }
}

// Makes no judgement on the angle: it fills in the index of the node vertex and then that of its
// neighbour, and fails only for a null arc or one with fewer than two vertices.
bool SkeletonLinesOptimize::isTurn(TopoNode* node, TopoArc* arc, std::vector<std::size_t>& indices)
{
    if (!arc || arc->getPointsCount() < 2)
        return false;
    const std::size_t n = arc->getPointsCount();
    if (arc->getStartNode() == node) {
        indices.push_back(0);
        indices.push_back(1);
    } else {
        indices.push_back(n - 1);
        indices.push_back(n - 2);
    }
    return true;
}

// Moves the junction to the foot of the turning spoke's neighbour vertex. With the node at (0,0),
// the other spoke through (5,0) to (10,0) and the neighbour vertex at (7,2), the foot is (7,0) on
// segment 1. The other spoke becomes (7,0)-(10,0) and the turning one leaves it square, from (7,0)
// to (7,2).
bool SkeletonLinesOptimize::cacTurnArc(TopoNode* node, ArcList& spokes, const std::vector<bool>& endFlags,
                                       std::size_t t, std::size_t s, std::size_t o,
                                       const std::vector<std::size_t>& indices)
{
    if (!node || spokes.size() < 3 || endFlags.size() < 3 || t > 2 || s > 2 || o > 2 || indices.size() < 2)
        return false;
    TopoArc* turning = spokes[t];
    TopoArc* third = spokes[s];
    TopoArc* other = spokes[o];
    if (indices[0] >= turning->getPointsCount() || indices[1] >= turning->getPointsCount() ||
        third->getPointsCount() < 2 || other->getPointsCount() < 2)
        return false;
    const Point p = turning->getPoint(indices[1]);
    // The foot on the other close spoke first, else on the third spoke; the
    // first segment that holds it decides.
    TopoArc* cut = other;
    TopoArc* kept = third;
    bool cutAtEnd = endFlags[o];
    bool keptAtEnd = endFlags[s];
    Point foot;
    long segment = tFootSegment(other, p, foot);
    if (segment < 0) {
        cut = third;
        kept = other;
        cutAtEnd = endFlags[s];
        keptAtEnd = endFlags[o];
        segment = tFootSegment(third, p, foot);
        if (segment < 0)
            return false;
    }
    const std::size_t i = static_cast<std::size_t>(segment);
    // The three connections that the move would create are tested before anything is written: to
    // the turning spoke's neighbour vertex, to that of the uncut spoke and to the far end of the
    // cut segment. One that leaves the flagged triangles rejects the whole move.
    if (!isSegmentInFlagTriangles(m_delaunayTopology, p, foot) ||
        !isSegmentInFlagTriangles(m_delaunayTopology, kept->getPoint(tNeighbourVertex(kept, keptAtEnd)), foot) ||
        !isSegmentInFlagTriangles(m_delaunayTopology, tSegmentFarEnd(cut, i, cutAtEnd), foot))
        return false;
    // The node and the end vertices of all three spokes have to get the same point, otherwise the
    // arcs would no longer meet at the junction.
    node->setPoint(foot);
    kept->getLineString()->getPoint(tNodeVertex(kept, keptAtEnd)) = foot;
    turning->getLineString()->getPoint(indices[0]) = foot;
    tCutBackToSegment(cut, i, cutAtEnd, foot);
    return true;
}

// Returns 1 for a, 2 for b and 0 when neither has a bend; two vertices or fewer, or a null arc,
// count as no bend.
std::size_t SkeletonLinesOptimize::selectTurnTopoArc(TopoNode* node, TopoArc* a, TopoArc* b)
{
    const std::size_t na = a ? a->getPointsCount() : 0;
    const std::size_t nb = b ? b->getPointsCount() : 0;
    if (na <= 2 && nb <= 2)
        return 0;
    if (na <= 2)
        return 2;
    if (nb <= 2)
        return 1;
    const double half = piValue() / 2;
    // The bend nearer to a right angle wins: 80 degrees for a and 40 for b are 10 and 50 away from
    // 90, so the answer is 1. A tie goes to b.
    return std::fabs(half - tTurnAngle(b, node)) > std::fabs(half - tTurnAngle(a, node)) ? 1 : 2;
}

// Differs from cacTurnArc in that the first segment keeps its direction and is extended or
// shortened to meet another spoke, instead of being turned square. The turning arc is replaced in
// the topology by a changed copy; the other two spokes serve only for the search and the checks.
bool SkeletonLinesOptimize::cacTurnArcSmallAngleTShape(ArcList& spokes, const std::vector<bool>& endFlags,
                                                       std::size_t t, std::size_t s, std::size_t o,
                                                       const std::vector<std::size_t>& indices)
{
    if (!m_topology || spokes.size() < 3 || endFlags.size() < 3 || t > 2 || s > 2 || o > 2 || indices.size() < 2)
        return false;
    TopoArc* turning = spokes[t];
    TopoArc* third = spokes[s];
    TopoArc* other = spokes[o];
    if (!turning || !third || !other || indices[0] >= turning->getPointsCount() ||
        indices[1] >= turning->getPointsCount() || other->getPointsCount() < 2)
        return false;
    const Point q0 = turning->getPoint(indices[0]);
    const Point q1 = turning->getPoint(indices[1]);
    TopoArc* met = other;
    TopoArc* beside = third;
    bool metAtEnd = endFlags[o];
    bool besideAtEnd = endFlags[s];
    Point x;
    long segment = tExtensionSegment(other, q1, q0, x);
    // The extension is sought on the other close spoke first; failing that, the third spoke is
    // tried and the two swap roles for the checks below.
    if (segment < 0) {
        if (third->getPointsCount() < 2)
            return false;
        met = third;
        beside = other;
        metAtEnd = endFlags[s];
        besideAtEnd = endFlags[o];
        segment = tExtensionSegment(third, q1, q0, x);
        if (segment < 0)
            return false;
    }
    const std::size_t i = static_cast<std::size_t>(segment);
    if (!isSegmentInFlagTriangles(m_delaunayTopology, q1, x) ||
        !isSegmentInFlagTriangles(m_delaunayTopology, beside->getPoint(tNeighbourVertex(beside, besideAtEnd)), x) ||
        !isSegmentInFlagTriangles(m_delaunayTopology, tSegmentFarEnd(met, i, metAtEnd), x))
        return false;
    // An arc with an attribute is not replaced; the test stands before the first change, so the
    // topology is still as it was.
    if (turning->getAttribute() != 0)
        return false;
    // The copy is made before the removal, since the original cannot be relied on afterwards.
    TopoArc* copy = turning->clone();
    Algorithm::TopologyUtil::setTopoNull(copy);
    copy->getLineString()->getPoint(indices[0]) = x;
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(turning, false);
    m_topology->updateArcPostProcess(info);
    // Cleared at once so that the caller's list does not keep a pointer to the removed arc; the
    // copy takes the place once it has been added.
    spokes[t] = nullptr;
    m_topology->addTopoArc(copy, true, -1, -1);
    if (copy)
        spokes[t] = copy;
    return true;
}

} // namespace RefineKernel
} // namespace Vel
