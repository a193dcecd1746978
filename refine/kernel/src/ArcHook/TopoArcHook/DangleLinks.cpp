// The dangle link passes of the arc hook: a dangle linked to another
// dangle (0x1000), a break node to a dangle (0x2000) and a dangle to a
// T-junction it continues the stem of (0x20000). One sweep frame serves the
// three: candidates round each anchor, the best kept as its partner, the
// pairs merged into groups, at most one link a group, all links of the
// sweep inserted at once, until a sweep links nothing; then the pseudo
// nodes are joined. What differs between the passes is in the rules below.

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookSupport.h"
#include "LinkFrame.h"

#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using ArcHookLinks::dangleArcOf;
using ArcHookLinks::farNodeOf;
using ArcHookLinks::squaredDistance;
using Geometries::LineString;
using Geometries::Point;

enum class TopoArcHook::DangleLinkKind : unsigned char { TwoNodes, BreakNode, TNode };

namespace {

const double kDanglePi = Mathematics::MathT<double>::PI;
const double kDangleHalfPi = Mathematics::MathT<double>::PI_HALF;
const double kDangleZero = GeometryAlgorithm::GeoALG_ZERO;
// Share of new arcs above which an update rebuilds the faces whole.
const double kDangleRebuildRatio = 0.2;
// Chord ratio above which an arc counts as straight for the overlap and
// stagger tests, and below which one is bent enough to fork.
const double kStraightChord = 0.9;
const double kForkChord = 0.5;
// The end direction point skips a last segment this many times (squared)
// shorter than the one before it.
const double kStubSquaredRate = 4.0;

// The vertex of the line i places from its end (atEnd) or its start.
const Point& vertexFrom(const LineString* line, bool atEnd, std::size_t i)
{
    return line->getPoint(atEnd ? line->getPointsCount() - 1 - i : i);
}

// Where the line heads from its end: its inner vertex, or the vertex after
// it when the end segment is shorter than the limit and much shorter than
// the segment before it (a stub that would misread the direction).
const Point& endDirectionPoint(const LineString* line, bool atEnd, double limit)
{
    const Point& end = vertexFrom(line, atEnd, 0);
    const Point& inner = vertexFrom(line, atEnd, 1);
    if (line->getPointsCount() > 2) {
        const double endSquared = Point::Distance(end, inner, false);
        if (endSquared < limit * limit) {
            const Point& next = vertexFrom(line, atEnd, 2);
            if (Point::Distance(inner, next, false) > kStubSquaredRate * endSquared)
                return next;
        }
    }
    return inner;
}

// The point of the line nearest to p and the segment it lies on (the
// first of equal distances). Found on the segments themselves, so that the
// segment is known exactly rather than located again within a tolerance.
struct LineFoot {
    Point point;
    std::size_t segment;
};

LineFoot nearestOnLine(const Point& p, const LineString* line)
{
    LineFoot best{line->getPoint(0), 0};
    double bestSquared = -1.0;
    for (std::size_t k = 0; k + 1 < line->getPointsCount(); ++k) {
        const Point& a = line->getPoint(k);
        const Point& b = line->getPoint(k + 1);
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double length2 = dx * dx + dy * dy;
        double t = length2 > 0.0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2 : 0.0;
        Point foot = a;
        if (t >= 1.0)
            foot = b;
        else if (t > 0.0)
            foot = Point(a.getX() + t * dx, a.getY() + t * dy);
        const double squared = Point::Distance(p, foot, false);
        if (bestSquared < 0.0 || squared < bestSquared) {
            bestSquared = squared;
            best = LineFoot{foot, k};
        }
    }
    return best;
}

// The length along a between the points of a nearest to b's first and
// last vertex.
double overlapLength(const LineString* b, const LineString* a)
{
    if (a->getPointsCount() < 2 || b->getPointsCount() < 2)
        return 0.0;
    LineFoot first = nearestOnLine(b->getPoint(0), a);
    LineFoot last = nearestOnLine(b->getPoint(b->getPointsCount() - 1), a);
    if (last.segment < first.segment)
        std::swap(first, last);
    if (first.segment == last.segment)
        return Point::Distance(first.point, last.point, true);
    double length = Point::Distance(first.point, a->getPoint(first.segment + 1), true);
    for (std::size_t k = first.segment + 1; k < last.segment; ++k)
        length += Point::Distance(a->getPoint(k), a->getPoint(k + 1), true);
    return length + Point::Distance(a->getPoint(last.segment), last.point, true);
}

// How much of a's chord b's chord covers: b's end points projected onto
// the line through a's end points, judged against a's ends.
double chordOverlap(const LineString* b, const LineString* a)
{
    // Codes of GeometryAlgorithm::cacPointLeftRightOnLine.
    const int before = 1;
    const int beyond = 2;
    const int between = 3;
    const Point& a0 = a->getPoint(0);
    const Point& a1 = a->getPoint(a->getPointsCount() - 1);
    Point f0(0.0, 0.0);
    Point f1(0.0, 0.0);
    GeometryAlgorithm::cacPrjPoint2Line(a0, a1, b->getPoint(0), f0, kDangleZero);
    GeometryAlgorithm::cacPrjPoint2Line(a0, a1, b->getPoint(b->getPointsCount() - 1), f1, kDangleZero);
    const int c0 = GeometryAlgorithm::cacPointLeftRightOnLine(a0, a1, f0, kDangleZero);
    const int c1 = GeometryAlgorithm::cacPointLeftRightOnLine(a0, a1, f1, kDangleZero);
    const double length = a->getLength();
    if (c0 == between && c1 == between)
        return length;
    if (c0 == between || c1 == between) {
        const Point& inside = c0 == between ? f0 : f1;
        const int other = c0 == between ? c1 : c0;
        if (other == before)
            return Point::Distance(a0, inside, true);
        if (other == beyond)
            return Point::Distance(inside, a1, true);
        return 0.0;
    }
    if ((c0 == before && c1 == beyond) || (c0 == beyond && c1 == before))
        return length;
    return 0.0;
}

double distanceToLineThrough(const Point& p, const Point& a, const Point& b)
{
    Point foot(0.0, 0.0);
    GeometryAlgorithm::cacPrjPoint2Line(a, b, p, foot, kDangleZero);
    return Point::Distance(p, foot, true);
}

// How far p lies beside the line: from its nearest point, or, where that
// is an end of the line, from the line's direction at that end (so that a
// point beyond the end is measured sideways, not along).
double staggerOffset(const Point& p, const LineString* line, double tolerance, double limit)
{
    const LineFoot nearest = nearestOnLine(p, line);
    for (const bool atEnd : {false, true}) {
        const Point& end = vertexFrom(line, atEnd, 0);
        if (Point::Equal(nearest.point, end, tolerance))
            return distanceToLineThrough(p, end, endDirectionPoint(line, atEnd, limit));
    }
    return Point::Distance(p, nearest.point, true);
}

// The T-stem test: the node's three arcs hold one pair continuing each
// other within a, the other two pairs at right angles within b; the third
// arc is the stem. The dangle at g must lie on the stem's line beyond the
// node and point at it, each within a. The score adds up how far the
// dangle and the node lie off that line, seen from each other.
const TopoArc* tStemOf(const TopoNode* t, double a, double b, const TopoNode* g, const TopoArc* gArc, double& score)
{
    if (t->getArcSpokeSize() != 3)
        return nullptr;
    const Point& p = t->getPoint();
    struct Pair {
        double angle;
        double deviation;
        std::size_t third;
    };
    Pair pairs[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const TopoArc* first = t->getSpoke(i);
        const TopoArc* second = t->getSpoke((i + 1) % 3);
        if (first == nullptr || second == nullptr)
            return nullptr;
        const double angle =
            GeometryAlgorithm::cacAngle(p, innerVertexAt(first, t), innerVertexAt(second, t), kDangleZero);
        pairs[i] = Pair{angle, kDanglePi - angle, (i + 2) % 3};
    }
    std::stable_sort(pairs, pairs + 3, [](const Pair& x, const Pair& y) { return x.deviation < y.deviation; });
    if (pairs[0].deviation > a || std::fabs(kDangleHalfPi - pairs[1].angle) > b ||
        std::fabs(kDangleHalfPi - pairs[2].angle) > b)
        return nullptr;
    const TopoArc* stem = t->getSpoke(pairs[0].third);
    const Point& s = innerVertexAt(stem, t);
    const Point& gp = g->getPoint();
    const Point& gInner = innerVertexAt(gArc, g);
    if (std::fabs(kDanglePi - GeometryAlgorithm::cacAngle(p, s, gp, gInner, kDangleZero)) > a)
        return nullptr;
    const double angle1 = std::fabs(kDanglePi - GeometryAlgorithm::cacAngle(p, s, gp, kDangleZero));
    if (angle1 > a)
        return nullptr;
    const double angle2 = std::fabs(kDanglePi - GeometryAlgorithm::cacAngle(gp, gInner, p, kDangleZero));
    if (angle2 > a)
        return nullptr;
    score = angle1 + angle2;
    return stem;
}

// The dangle's far node is the node, or the far node of one of its arcs.
bool isAdjacent(const TopoNode* dangle, const TopoArc* dangleArc, const TopoNode* node)
{
    const TopoNode* far = farNodeOf(dangleArc, dangle);
    if (far == node)
        return true;
    for (const TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && farNodeOf(spoke, node) == far)
            return true;
    return false;
}

} // namespace

// ---- The frame ------------------------------------------------------------------------------

class TopoArcHook::DangleLinkFrame {
public:
    DangleLinkFrame(TopoArcHook& hook, DangleLinkKind kind, double distance)
        : m_hook(hook),
          m_topology(hook.m_topology),
          m_kind(kind),
          m_distance(distance),
          m_squaredDistance(distance * distance),
          m_bendBit(kind == DangleLinkKind::TwoNodes    ? kBendTwoNodeLinks
                        : kind == DangleLinkKind::BreakNode ? kBendBreakNodeLinks
                                                            : kBendTNodeLinks)
    {
    }

    void run();

private:
    // A candidate that passed every test, with its rank value: the squared
    // distance, or the T-stem score of the T-node pass.
    struct Candidate {
        TopoNode* node;
        const TopoArc* arc;
        double value;
    };
    struct Rank {
        std::size_t count;
        double value;
        TopoNode* partner;
    };

    void walk();
    void tryAnchor(TopoNode* anchor, const TopoArc* arc);
    // The node filters of the pass: the candidate's arc and rank value;
    // false when the node is no candidate.
    bool filter(const TopoNode* anchor, const TopoArc* arc, const TopoNode* node, const TopoArc*& other,
                double& value) const;
    bool passesCandidateTests(const TopoNode* anchor, const TopoArc* a, const TopoNode* node, const TopoArc* b,
                              double c, double e) const;
    double linkAngle(const TopoNode* anchor, const TopoArc* a, const TopoNode* node, const TopoArc* b) const;
    bool passesOverlapTest(const TopoNode* anchor, const TopoArc* a, const TopoNode* node, const TopoArc* b,
                           double c, double& e) const;
    bool passesStaggerTest(const TopoNode* anchor, const TopoArc* a, const TopoNode* node, const TopoArc* b,
                           double e) const;
    void resolve(const ArcHookLinks::LinkGroup& group, ArcHookLinks::LinkArcs& links);
    bool passesLinkTests(const TopoNode* p, const TopoNode* q);
    const TopoArc* templateOf(const TopoNode* p, const TopoNode* q) const;
    bool bendTest() const { return (m_hook.m_bendStyle & m_bendBit) != 0; }

    TopoArcHook& m_hook;
    Algorithm::Topology* m_topology;
    DangleLinkKind m_kind;
    double m_distance;
    double m_squaredDistance;
    unsigned char m_bendBit;
    double m_fuzzy = 0.0;
    std::unique_ptr<ArcHookLinks::BreakNodeIndex> m_breaks;
    std::unique_ptr<ArcHookLinks::LinkCrossingTest> m_crossing;
    ArcHookLinks::LinkPairMap m_pairs;
    std::map<TopoNode*, Rank, Algorithm::TopoSerialLess> m_ranks;
    std::vector<std::pair<Algorithm::RTreeRect, TopoNode*> > m_near;
    std::vector<Candidate> m_candidates;
};

void TopoArcHook::DangleLinkFrame::run()
{
    if (m_topology == nullptr || m_distance <= 0.0)
        return;
    m_fuzzy = m_topology->getFuzzyTolerance();
    if (m_kind == DangleLinkKind::BreakNode) {
        // The split may change the topology even when it finds no break
        // node: the index goes first.
        if (m_hook.m_simplifyEpsilon != 0.0)
            m_hook.dropEntityIndex();
        Algorithm::AlgorithmVectorT<TopoNode*> breakNodes;
        if (!CartoKernel::SkeletonLineRepairAngle::splitArc(m_topology, m_hook.m_simplifyEpsilon,
                                                             m_hook.m_breakAngleEpsilon, breakNodes))
            return;
        m_breaks.reset(new ArcHookLinks::BreakNodeIndex(breakNodes));
    }
    // The pass ends joining pseudo nodes, whatever the sweeps did.
    m_hook.dropEntityIndex();
    if ((m_hook.m_extendStyle & kLinkCrossingTest) != 0)
        m_crossing.reset(new ArcHookLinks::LinkCrossingTest(m_topology));

    ArcHookLinks::LinkStallGuard stalls;
    // Every sweep that inserts links takes an anchor away for each, and
    // the stall guard ends the sweeps that do not: the node count bounds
    // them.
    const std::size_t sweepLimit = m_topology->getTopoNodesSize() + 1;
    for (std::size_t sweep = 0; sweep < sweepLimit; ++sweep) {
        m_pairs.clear();
        m_ranks.clear();
        walk();
        if (m_pairs.empty())
            break;
        ArcHookLinks::LinkArcs links;
        for (const ArcHookLinks::LinkGroup& group : ArcHookLinks::buildLinkGroups(m_pairs))
            resolve(group, links);
        // The links of a sweep the guard ends are released with the list.
        if (links.empty() || !stalls.admit(links.size()))
            break;
        Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(links.arcs(), false, kDangleRebuildRatio);
        links.handedOver();
        m_topology->updateArcPostProcess(info);
    }
    m_crossing.reset();
    m_topology->dealPsudoNode();
}

void TopoArcHook::DangleLinkFrame::walk()
{
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (m_kind != DangleLinkKind::BreakNode) {
            const TopoArc* arc = dangleArcOf(node);
            if (arc != nullptr && m_hook.isLineArc(arc))
                tryAnchor(node, arc);
            continue;
        }
        if (node == nullptr || node->getArcSpokeSize() != 2 || !m_breaks->hits(node->getPoint()))
            continue;
        // Each arm in turn, the second only while the first found no
        // partner.
        for (std::size_t i = 0; i < 2 && m_pairs.count(node) == 0; ++i) {
            const TopoArc* arc = node->getSpoke(i);
            if (arc != nullptr && arc->getPointsCount() >= 2 && m_hook.isLineArc(arc) &&
                m_hook.m_polygonLayerIDs.count(arc->getLayerID()) == 0)
                tryAnchor(node, arc);
        }
    }
}

void TopoArcHook::DangleLinkFrame::tryAnchor(TopoNode* anchor, const TopoArc* arc)
{
    const double c = ArcHookLinks::chordRatio(arc->getLineString());
    if (bendTest() && c < m_hook.m_bendRatio)
        return;
    m_near.clear();
    m_topology->searchTopoNodeEntries(ArcHookGeometry::squareAround(anchor->getPoint(), m_distance), m_near);
    if (m_near.size() <= 1)
        return;
    m_candidates.clear();
    for (const auto& found : m_near) {
        TopoNode* node = found.second;
        const TopoArc* other = nullptr;
        double value = 0.0;
        if (node == anchor || !filter(anchor, arc, node, other, value))
            continue;
        // The T-node pass reads the stem's chord ratio for every candidate;
        // the others only in the overlap test.
        double e = 0.0;
        if (m_kind == DangleLinkKind::TNode && bendTest() && c > kStraightChord)
            e = ArcHookLinks::chordRatio(other->getLineString());
        if (passesCandidateTests(anchor, arc, node, other, c, e))
            m_candidates.push_back(Candidate{node, other, value});
    }
    if (m_candidates.empty())
        return;
    const Algorithm::TopoSerialLess bySerial;
    const Candidate best = *std::min_element(m_candidates.begin(), m_candidates.end(),
                                             [&bySerial](const Candidate& a, const Candidate& b) {
                                                 if (a.value != b.value)
                                                     return a.value < b.value;
                                                 return bySerial(a.node, b.node);
                                             });
    if (m_kind != DangleLinkKind::TNode && bendTest() &&
        ArcHookLinks::chordRatio(best.arc->getLineString()) < m_hook.m_bendRatio)
        return;
    m_pairs[anchor] = ArcHookLinks::LinkNodeSet{anchor, best.node};
    m_ranks[anchor] = Rank{m_candidates.size(), best.value, best.node};
}

bool TopoArcHook::DangleLinkFrame::filter(const TopoNode* anchor, const TopoArc* arc, const TopoNode* node,
                                          const TopoArc*& other, double& value) const
{
    const double squared = squaredDistance(anchor, node);
    if (squared > m_squaredDistance)
        return false;
    const TopoNode* far = farNodeOf(arc, anchor);
    switch (m_kind) {
    case DangleLinkKind::TwoNodes:
        other = dangleArcOf(node);
        if (other == nullptr || other == arc || farNodeOf(other, node) == far)
            return false;
        value = squared;
        return true;
    case DangleLinkKind::BreakNode: {
        other = dangleArcOf(node);
        if (other == nullptr || other->getID() == arc->getID() || isAdjacent(node, other, anchor))
            return false;
        const TopoNode* otherFar = farNodeOf(other, node);
        for (const TopoArc* spoke : anchor->getArcSpokes())
            if (spoke != nullptr && farNodeOf(spoke, anchor) == otherFar)
                return false;
        // The dangle must point at the break node.
        if ((m_hook.m_extendStyle & kLinkAimAtBreakNode) != 0 &&
            std::fabs(kDanglePi - GeometryAlgorithm::cacAngle(node->getPoint(), anchor->getPoint(),
                                                              innerVertexAt(other, node), kDangleZero)) >
                m_hook.m_angleEpsilon)
            return false;
        value = squared;
        return true;
    }
    case DangleLinkKind::TNode:
        if (node == far)
            return false;
        other = tStemOf(node, m_hook.m_nodeLinkAngleEpsilon, m_hook.m_nodeLinkAngleEpsilon, anchor, arc, value);
        return other != nullptr;
    }
    return false;
}

double TopoArcHook::DangleLinkFrame::linkAngle(const TopoNode* anchor, const TopoArc* a, const TopoNode* node,
                                               const TopoArc* b) const
{
    const bool plain = (m_hook.m_extendStyle & kChordDirections) != 0;
    auto directionPoint = [&](const TopoArc* arc, const TopoNode* end) -> const Point& {
        if (plain)
            return innerVertexAt(arc, end);
        return endDirectionPoint(arc->getLineString(), arc->getEndNode() == end, m_hook.m_nodeLinkDistance);
    };
    return GeometryAlgorithm::cacAngle(anchor->getPoint(), directionPoint(a, anchor), directionPoint(b, node),
                                       node->getPoint(), kDangleZero);
}

bool TopoArcHook::DangleLinkFrame::passesCandidateTests(const TopoNode* anchor, const TopoArc* a,
                                                        const TopoNode* node, const TopoArc* b, double c,
                                                        double e) const
{
    const std::uint64_t style = m_hook.m_extendStyle;
    const double epsilon = m_hook.m_nodeLinkAngleEpsilon;
    if ((style & (kLinkContinuing | kLinkNotPerpendicular | kLinkPerpendicular)) != 0) {
        const double theta = linkAngle(anchor, a, node, b);
        if ((style & kLinkContinuing) != 0 && theta > epsilon)
            return false;
        const double offRight = std::fabs(kDangleHalfPi - theta);
        if ((style & kLinkNotPerpendicular) != 0 ? offRight < epsilon : offRight > epsilon)
            return false;
    }
    if (m_hook.m_hitRatio > 0.0 && !passesOverlapTest(anchor, a, node, b, c, e))
        return false;
    return !(m_hook.m_staggerDistance > 0.0) || passesStaggerTest(anchor, a, node, b, e);
}

// Arcs that run along each other (one overlapping the other by the hit
// ratio of its length), or that fork off side by side, are no gap to close.
bool TopoArcHook::DangleLinkFrame::passesOverlapTest(const TopoNode* anchor, const TopoArc* a, const TopoNode* node,
                                                     const TopoArc* b, double c, double& e) const
{
    const double h = m_hook.m_hitRatio;
    const LineString* lineA = a->getLineString();
    const LineString* lineB = b->getLineString();
    const double lengthA = lineA->getLength();
    const double lengthB = lineB->getLength();
    if (m_kind != DangleLinkKind::TNode && bendTest() && c > kStraightChord)
        e = ArcHookLinks::chordRatio(lineB);
    if (bendTest() && c > kStraightChord && e > kStraightChord) {
        const double onA = lengthA > 0.0 ? chordOverlap(lineB, lineA) / lengthA : 0.0;
        const double onB = lengthB > 0.0 ? chordOverlap(lineA, lineB) / lengthB : 0.0;
        return onA < h && onB < h;
    }
    const double alongA = lengthA > 0.0 ? overlapLength(lineB, lineA) / lengthA : 0.0;
    const double alongB = lengthB > 0.0 ? overlapLength(lineA, lineB) / lengthB : 0.0;
    bool refused = true;
    if (alongA < h && alongB < h) {
        // No overlap: refused only where the two fork side by side, one of
        // them strongly bent.
        const double epsilon = m_hook.m_nodeLinkAngleEpsilon;
        const bool bent =
            ArcHookLinks::chordRatio(lineA) < kForkChord || ArcHookLinks::chordRatio(lineB) < kForkChord;
        refused = epsilon > 0.0 && bent &&
            GeometryAlgorithm::cacAngle(anchor->getPoint(), innerVertexAt(a, anchor), node->getPoint(),
                                        innerVertexAt(b, node), kDangleZero) < epsilon;
        if (!refused)
            return true;
    }
    if ((m_hook.m_bendStyle & kBendParallel) != 0 &&
        ((alongA < h && alongB > 1.0 - h) || (alongB < h && alongA > 1.0 - h)) &&
        (lengthA > h * lengthB || lengthB > h * lengthA)) {
        if ((m_hook.m_extendStyle & kLinkContinuing) != 0)
            return true;
        if (linkAngle(anchor, a, node, b) < m_hook.m_nodeLinkAngleEpsilon)
            refused = false;
    }
    return !refused;
}

// Ends that pass each other side by side farther apart than the stagger
// distance are no gap to close.
bool TopoArcHook::DangleLinkFrame::passesStaggerTest(const TopoNode* anchor, const TopoArc* a, const TopoNode* node,
                                                     const TopoArc* b, double e) const
{
    const LineString* lineA = a->getLineString();
    const LineString* lineB = b->getLineString();
    double offsetA = 0.0;
    double offsetB = 0.0;
    if (e > kStraightChord) {
        offsetA = distanceToLineThrough(anchor->getPoint(), lineB->getPoint(0),
                                        lineB->getPoint(lineB->getPointsCount() - 1));
        offsetB = distanceToLineThrough(node->getPoint(), lineA->getPoint(0),
                                        lineA->getPoint(lineA->getPointsCount() - 1));
    } else {
        offsetA = staggerOffset(anchor->getPoint(), lineB, m_fuzzy, m_hook.m_nodeLinkDistance);
        offsetB = staggerOffset(node->getPoint(), lineA, m_fuzzy, m_hook.m_nodeLinkDistance);
    }
    return !(std::min(offsetA, offsetB) > m_hook.m_staggerDistance);
}

void TopoArcHook::DangleLinkFrame::resolve(const ArcHookLinks::LinkGroup& group, ArcHookLinks::LinkArcs& links)
{
    if (group.size() < 2)
        return;
    if (group.size() == 2) {
        if (passesLinkTests(group[0], group[1]))
            if (const TopoArc* templateArc = templateOf(group[0], group[1]))
                links.add(ArcHookLinks::makeLinkArc(templateArc, group[0], group[1]));
        return;
    }
    // A larger group: its best anchor links only when exactly one other
    // member lies at the anchor's distance (within the fuzzy tolerance, an
    // exact tie included).
    const std::pair<TopoNode* const, Rank>* best = nullptr;
    for (TopoNode* member : group) {
        const auto found = m_ranks.find(member);
        if (found == m_ranks.end())
            continue;
        if (best == nullptr || found->second.value < best->second.value ||
            (found->second.value == best->second.value && found->second.count < best->second.count))
            best = &*found;
    }
    if (best == nullptr)
        return;
    TopoNode* anchor = best->first;
    const double z =
        m_kind == DangleLinkKind::TNode ? squaredDistance(anchor, best->second.partner) : best->second.value;
    const double squaredFuzzy = m_fuzzy * m_fuzzy;
    TopoNode* member = nullptr;
    std::size_t atDistance = 0;
    for (TopoNode* other : group) {
        if (other != anchor && std::fabs(squaredDistance(anchor, other) - z) <= squaredFuzzy) {
            member = other;
            ++atDistance;
        }
    }
    if (atDistance == 1 && passesLinkTests(anchor, member))
        if (const TopoArc* templateArc = templateOf(anchor, member))
            links.add(ArcHookLinks::makeLinkArc(templateArc, anchor, member));
}

bool TopoArcHook::DangleLinkFrame::passesLinkTests(const TopoNode* p, const TopoNode* q)
{
    switch (m_kind) {
    case DangleLinkKind::TwoNodes:
        if (!ArcHookLinks::passesFarNodeTestTwoDangles(p, q, m_squaredDistance))
            return false;
        break;
    case DangleLinkKind::BreakNode:
        if (m_breaks->hits(p->getPoint()) == m_breaks->hits(q->getPoint()) ||
            !ArcHookLinks::passesFarNodeTestDangleNode(p, q, m_squaredDistance))
            return false;
        break;
    case DangleLinkKind::TNode:
        break;
    }
    return !m_crossing || m_crossing->passes(p, q);
}

const TopoArc* TopoArcHook::DangleLinkFrame::templateOf(const TopoNode* p, const TopoNode* q) const
{
    const TopoArc* arcP = p->getArcSpokeSize() == 1 ? p->getSpoke(0) : nullptr;
    const TopoArc* arcQ = q->getArcSpokeSize() == 1 ? q->getSpoke(0) : nullptr;
    if (m_kind == DangleLinkKind::TwoNodes && arcP != nullptr && arcQ != nullptr)
        return arcP->getLineString()->getLength() > arcQ->getLineString()->getLength() ? arcP : arcQ;
    return arcP != nullptr ? arcP : arcQ;
}

// ---- The three passes -----------------------------------------------------------------------

void TopoArcHook::dealTwoNodeLink(double distance)
{
    DangleLinkFrame(*this, DangleLinkKind::TwoNodes, distance).run();
}

void TopoArcHook::dealDangleBreakNodeLink(double distance)
{
    DangleLinkFrame(*this, DangleLinkKind::BreakNode, distance).run();
}

void TopoArcHook::dealDangleTNodeLink(double distance)
{
    DangleLinkFrame(*this, DangleLinkKind::TNode, distance).run();
}

} // namespace RefineKernel
} // namespace Vel
