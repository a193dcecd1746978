// Growth of one stroke node by node: the class-driven rule of link modes 1
// to 15 and the angle-driven rule with main-road nodes of link mode 0.

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include <RefineKernel/RoadNetwork/RoadLinkRoutines.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

const double kPi = Mathematics::MathT<double>::PI;
// The trend search admits deviations below this many angle tolerances.
const double kTrendFactor = 2.9;
// Two candidates both deviating less than this are both nearly straight.
const double kBothStraight = 0.06;

// For an arc that starts and ends at the node, this gives back the node itself, so a walk over a
// loop stays where it is. The arc must not be null; the result is null when the arc has no node at
// that end.
TopoNode* otherEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getEndNode() == node ? arc->getStartNode() : arc->getEndNode();
}

std::size_t spokesOf(const TopoNode* node) { return node == nullptr ? 0 : node->getArcSpokeSize(); }

} // namespace

// Picks the vertex that stands for the arc's direction at the node. The adjacent vertex is the
// default; the second one along is taken when the road-or-river flag is set, simplification is off
// and there are at least three points. With 5 points and the node at the end, that is index 2
// instead of 3. The arc needs two points or more, since the index n - 2 is unsigned and would
// wrap.
const Point& RoadNetworkProcessor::directionVertex(const TopoArc* arc, const TopoNode* node) const
{
    const std::size_t n = arc->getPointsCount();
    const bool atEnd = arc->getEndNode() == node;
    const bool second = m_cacAngleByRoadOrRiver && m_simplifyEpsilon <= 0.0 && n >= 3;
    if (atEnd)
        return arc->getPoint(second ? n - 3 : n - 2);
    return arc->getPoint(second ? 2 : 1);
}

// The angle at the node between the two arcs. A value of pi means that the second arc continues
// the first in a straight line, which is why callers measure deviation as the distance from pi.
double RoadNetworkProcessor::cacAngle2(const TopoArc* arc, const TopoNode* node, const TopoArc* other) const
{
    return GeometryAlgorithm::cacAngle(node->getPoint(), directionVertex(arc, node), directionVertex(other, node),
                                       GeometryAlgorithm::GeoALG_ZERO);
}

// A coarser angle than cacAngle2: the other arc is represented by its far node, so bends close to
// this node don't count. This arc uses its second vertex from the node whenever it has three
// points, regardless of the settings that directionVertex checks.
double RoadNetworkProcessor::cacAngleOfNode(const TopoArc* arc, const TopoNode* node, const TopoArc* other) const
{
    const std::size_t n = arc->getPointsCount();
    const bool atEnd = arc->getEndNode() == node;
    const Point& vertex = n >= 3 ? (atEnd ? arc->getPoint(n - 3) : arc->getPoint(2))
                                 : (atEnd ? arc->getPoint(n - 2) : arc->getPoint(1));
    // An arc without a far node falls back to its own end point on that side.
    const TopoNode* far = otherEnd(other, node);
    const Point& farPoint = far != nullptr ? far->getPoint()
                                           : (other->getEndNode() == node ? other->getStartPoint()
                                                                          : other->getEndPoint());
    return GeometryAlgorithm::cacAngle(node->getPoint(), vertex, farPoint, GeometryAlgorithm::GeoALG_ZERO);
}

// Extends the stroke from the node at the far side of arc, appending at the back. The link mode is
// read again for the current arc on each turn, so one stroke can pass from the class rule to the
// angle rule and back. The walk stops when a rule finds no successor, when the successor is
// already used, or at a dead end.
void RoadNetworkProcessor::cacMainRoadStroke(TopoArc* arc, TopoNode* node, Stroke& stroke)
{
    // Each step appends an arc that was not used before and marks it, so
    // the walk ends after at most one step per arc.
    while (arc != nullptr && node != nullptr) {
        const unsigned char mode = linkModeOf(arc);
        TopoArc* nextArc = nullptr;
        TopoNode* nextNode = nullptr;
        if (mode != 0) {
            if (!nextByClass(arc, node, mode, nextArc))
                return;
            nextNode = nextArc == nullptr ? nullptr : otherEnd(nextArc, node);
        } else if (!nextByAngle(arc, node, nextArc, nextNode)) {
            return;
        }
        // nextByClass does not look at the used marks, so this test is what stops the walk from
        // running in circles. A used winner ends the stroke; no second choice is tried.
        if (nextArc == nullptr || nextNode == nullptr || isUsed(nextArc))
            return;
        stroke.push_back(nextArc);
        markUsed(nextArc);
        // A node with one spoke holds just the arc that was appended, so there is nothing left to
        // follow.
        if (nextNode->getArcSpokeSize() == 1)
            return;
        arc = nextArc;
        node = nextNode;
    }
}

// Chooses the successor by class. The four lists from classifyLinkArcs are tried in order, and
// angle decides only between arcs of the same list. A false return leaves nextArc null.
bool RoadNetworkProcessor::nextByClass(TopoArc* arc, TopoNode* node, unsigned char mode, TopoArc*& nextArc)
{
    nextArc = nullptr;
    const Stroke& spokes = node->getArcSpokes();
    // At a plain joint of two arcs the other one is taken without testing its class or angle.
    if (spokes.size() == 2) {
        nextArc = spokes[0] == arc ? spokes[1] : spokes[0];
        return nextArc != nullptr;
    }
    Stroke candidates;
    for (TopoArc* spoke : spokes) {
        if (spoke == nullptr || spoke == arc)
            continue;
        // With this flag the angle limit applies to every candidate before classification, so the
        // class lists need no further filtering below.
        if (m_isLinkByAngleOrEntity && std::fabs(cacAngle2(arc, node, spoke) - kPi) > m_angleEpsilon)
            continue;
        candidates.push_back(spoke);
    }
    if (candidates.empty())
        return false;
    Stroke classes[4];
    classifyLinkArcs(candidates, arc, mode, m_maxAttributeID, classes[0], classes[1], classes[2], classes[3]);
    if (m_isLinkByAngleOrEntity) {
        for (const Stroke& cls : classes)
            if (!cls.empty()) {
                nextArc = cls[getBestAngleArc(cls, arc, node)];
                return true;
            }
        return false;
    }
    // The first two classes are accepted at any angle. The last two must first pass
    // cacPossibleArcs, so an arc from them that turns more than m_angleEpsilon cannot continue the
    // stroke.
    for (int c = 0; c < 2; ++c)
        if (!classes[c].empty()) {
            nextArc = classes[c][getBestAngleArc(classes[c], arc, node)];
            return true;
        }
    cacPossibleArcs(arc, node, classes[2]);
    cacPossibleArcs(arc, node, classes[3]);
    for (int c = 2; c < 4; ++c)
        if (!classes[c].empty()) {
            nextArc = classes[c][getBestAngleArc(classes[c], arc, node)];
            return true;
        }
    return false;
}

// Chooses the successor by direction. A main-road node with four arms is crossed to the opposite
// arm; elsewhere the front of the list from cacTrendArc wins, subject to the fork test below.
bool RoadNetworkProcessor::nextByAngle(TopoArc* arc, TopoNode* node, TopoArc*& nextArc, TopoNode*& nextNode)
{
    nextArc = nullptr;
    nextNode = nullptr;
    const double eps = m_angleEpsilon;
    const bool mainRoad = isMainRoadTopoNode(arc, node);
    if (mainRoad && node->getArcSpokeSize() == 4) {
        // The opposite arm, whatever its angle.
        TopoArc* opposite = cacTrendMainArc(arc, node);
        if (opposite == nullptr || isUsed(opposite))
            return false;
        nextArc = opposite;
        nextNode = otherEnd(opposite, node);
        return true;
    }
    TrendList trend;
    if (!cacTrendArc(arc, node, trend, kTrendFactor * eps) || trend.empty())
        return false;
    nextArc = trend.front().nextArc;
    nextNode = trend.front().nextNode;
    if (mainRoad && !m_resMaxAngleLink && spokesOf(nextNode) == 3) {
        // A fork at the next node where neither branch goes on straight:
        // prefer another arm of this node.
        bool fork = true;
        for (const TopoArc* spoke : nextNode->getArcSpokes()) {
            if (spoke == nextArc)
                continue;
            const double angle = cacAngle2(nextArc, nextNode, spoke);
            // With a tolerance of 0.1 the open range is about 2.356 to 3.042, so branches at 2.5
            // and 2.6 leave fork true, while one at 3.1 clears it.
            if (!(angle > 3.0 * kPi / 4.0 && angle < kPi - eps))
                fork = false;
        }
        if (fork) {
            // The first unused arm in spoke order replaces the choice, with no angle test. If
            // there is none, the trend result stands.
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke == nullptr || spoke == arc || spoke == nextArc || isUsed(spoke))
                    continue;
                nextArc = spoke;
                nextNode = otherEnd(spoke, node);
                break;
            }
        }
    }
    return true;
}

// Smallest deviation first. std::sort is not stable, so equal deviations are ordered by orderOf.
// The deviations are compared exactly because a tolerance here would break the strict weak
// ordering that std::sort requires.
void RoadNetworkProcessor::sortTrend(TrendList& trend) const
{
    std::sort(trend.begin(), trend.end(), [this](const Candidate& a, const Candidate& b) {
        if (a.deviation != b.deviation)
            return a.deviation < b.deviation;
        return orderOf(a.nextArc) < orderOf(b.nextArc);
    });
}

// Appends the unused arms whose deviation from straight is below x, in spoke order and unsorted.
// With m_resMaxAngleLink set the limit x is ignored and any unused arm qualifies.
void RoadNetworkProcessor::cacTrendArcInfo(TopoArc* arc, TopoNode* node, std::size_t n, double x,
                                           TrendList& trend) const
{
    const Stroke& spokes = node->getArcSpokes();
    for (std::size_t i = 0; i < n && i < spokes.size(); ++i) {
        TopoArc* spoke = spokes[i];
        if (spoke == nullptr || spoke == arc)
            continue;
        const double d = std::fabs(cacAngle2(arc, node, spoke) - kPi);
        if (!m_resMaxAngleLink && d >= x)
            continue;
        if (isUsed(spoke))
            continue;
        trend.push_back(Candidate{d, spoke, otherEnd(spoke, node)});
    }
}

// Same collection as cacTrendArcInfo, but measured to the far nodes, and the limit x holds
// whatever m_resMaxAngleLink says.
void RoadNetworkProcessor::cacTrendArcInfoOfNode(TopoArc* arc, TopoNode* node, std::size_t n, double x,
                                                 TrendList& trend) const
{
    const Stroke& spokes = node->getArcSpokes();
    for (std::size_t i = 0; i < n && i < spokes.size(); ++i) {
        TopoArc* spoke = spokes[i];
        if (spoke == nullptr || spoke == arc)
            continue;
        const double d = std::fabs(cacAngleOfNode(arc, node, spoke) - kPi);
        if (d >= x || isUsed(spoke))
            continue;
        trend.push_back(Candidate{d, spoke, otherEnd(spoke, node)});
    }
}

// Fills trend, which should arrive empty, so that its front is the arc to follow. More than one
// entry may remain on success, and the caller reads just the first.
bool RoadNetworkProcessor::cacTrendArc(TopoArc* arc, TopoNode* node, TrendList& trend, double x) const
{
    const double eps = m_angleEpsilon;
    const std::size_t n = node->getArcSpokeSize();
    // At a two-arm node the other arc is recorded with deviation 0, so a sharp bend does not end
    // the stroke.
    if (n == 2) {
        TopoArc* other = nullptr;
        for (TopoArc* spoke : node->getArcSpokes())
            if (spoke != arc)
                other = spoke;
        if (other == nullptr || isUsed(other))
            return false;
        trend.push_back(Candidate{0.0, other, otherEnd(other, node)});
        return true;
    }
    cacTrendArcInfo(arc, node, n, x, trend);
    if (n == 3 && trend.empty()) {
        // Nothing goes on straight by the adjacent vertices: measure the
        // other arms by their far ends.
        TrendList byNode;
        cacTrendArcInfoOfNode(arc, node, n, eps, byNode);
        // Both other arms must be within one tolerance by their far ends; a single match is not
        // enough to go on.
        if (byNode.size() != 2)
            return false;
        sortTrend(byNode);
        std::size_t pick = 0;
        // The straighter arm wins unless both lead to four-arm nodes and only the second of these
        // is a regular crossing.
        if (spokesOf(byNode[0].nextNode) == 4 && spokesOf(byNode[1].nextNode) == 4 &&
            !isNormalizeCrossRoad(byNode[0].nextNode) && isNormalizeCrossRoad(byNode[1].nextNode))
            pick = 1;
        trend.push_back(byNode[pick]);
        return true;
    }
    if (trend.empty())
        return false;
    sortTrend(trend);
    if (m_resMaxAngleLink)
        return true;
    // With a tolerance of 0.1 the search admits deviations up to 0.29. A lone candidate at 0.15 is
    // taken at once, but one at 0.25 exceeds 0.2 and is dropped if the third arm runs into it with
    // a deviation below 0.1.
    if (trend.size() == 1 && n == 3 && trend[0].deviation > 2.0 * eps) {
        // The one candidate continues the third arm better than this arc.
        const TopoArc* candidate = trend[0].nextArc;
        for (const TopoArc* third : node->getArcSpokes()) {
            if (third == arc || third == candidate || third == nullptr)
                continue;
            if (std::fabs(cacAngle2(third, node, candidate) - kPi) < eps)
                trend.clear();
            break;
        }
        if (trend.empty())
            return false;
    }
    if (trend.size() != 2)
        return true;
    // Copies, not references: the assign calls below overwrite the list, and vector::assign must
    // not be given a reference to one of its own elements.
    const Candidate a = trend[0];
    const Candidate b = trend[1];
    // The list is sorted, so testing the larger deviation covers both candidates.
    if (b.deviation < kBothStraight) {
        // An arc that would end against the crossbar of a T gives way to one that reaches a
        // four-arm node, even if the latter is slightly less straight.
        if (spokesOf(a.nextNode) == 3 && spokesOf(b.nextNode) == 4 && isContinueTcross(a.nextArc, a.nextNode, eps)) {
            trend.assign(1, b);
            return true;
        }
        if (spokesOf(a.nextNode) == 4 && spokesOf(b.nextNode) == 3 && isContinueTcross(b.nextArc, b.nextNode, eps)) {
            trend.assign(1, a);
            return true;
        }
        // Both nearly straight: judge them by their far nodes as seen from
        // this arc's vertex next to the node.
        const std::size_t count = arc->getPointsCount();
        const Point& adjacent = arc->getEndNode() == node ? arc->getPoint(count - 2) : arc->getPoint(1);
        for (Candidate& c : trend)
            c.deviation = std::fabs(GeometryAlgorithm::cacAngle(node->getPoint(), adjacent, c.nextNode->getPoint(),
                                                                GeometryAlgorithm::GeoALG_ZERO) -
                                    kPi);
        sortTrend(trend);
        return true;
    }
    // The two are close enough for the road beyond to decide: with a tolerance of 0.1, deviations
    // of 0.10 and 0.17 get here, 0.10 and 0.25 do not.
    if (n == 3 && b.deviation - a.deviation < eps) {
        // B wins when it leads straight on into a main-road node.
        TrendList beyond;
        cacTrendArcInfo(b.nextArc, b.nextNode, spokesOf(b.nextNode), x, beyond);
        if (!beyond.empty() && m_mainRoadNodeSet.count(beyond.front().nextNode) != 0)
            trend.assign(1, b);
    }
    return true;
}

// True when the other arms at the node stand within x of a right angle to the arc, that is, when
// the arc is the stem of a T. With x at 0.1, arms at 1.50 and 1.64 both pass. At most the first
// three spokes are examined.
bool RoadNetworkProcessor::isContinueTcross(const TopoArc* arc, const TopoNode* node, double x) const
{
    const Stroke& spokes = node->getArcSpokes();
    for (std::size_t i = 0; i < 3 && i < spokes.size(); ++i) {
        if (spokes[i] == arc || spokes[i] == nullptr)
            continue;
        if (std::fabs(cacAngle2(arc, node, spokes[i]) - kPi / 2.0) > x)
            return false;
    }
    return true;
}

namespace {

// The node's spokes counter-clockwise by leaving direction, ties kept in
// spoke order; the node's own spoke list is left alone.
std::vector<TopoArc*> spokesByAngle(const TopoNode* node)
{
    std::vector<std::pair<double, std::size_t> > keyed;
    const auto& spokes = node->getArcSpokes();
    for (std::size_t i = 0; i < spokes.size(); ++i)
        keyed.emplace_back(Algorithm::TopologyUtil::getArcNodeAngle(spokes[i], node), i);
    // Pairs compare by angle and then by index, which is what keeps ties in spoke order.
    std::sort(keyed.begin(), keyed.end());
    std::vector<TopoArc*> sorted;
    for (const auto& k : keyed)
        sorted.push_back(spokes[k.second]);
    return sorted;
}

} // namespace

// A regular crossing has exactly four arms, with opposite arms in line and neighbours at right
// angles, within m_angleEpsilon. The angular sort is what makes 0 and 2, and 1 and 3, the opposite
// pairs.
bool RoadNetworkProcessor::isNormalizeCrossRoad(const TopoNode* node) const
{
    if (spokesOf(node) != 4)
        return false;
    const std::vector<TopoArc*> s = spokesByAngle(node);
    const double eps = m_angleEpsilon;
    return std::fabs(cacAngle2(s[0], node, s[2]) - kPi) < eps && std::fabs(cacAngle2(s[1], node, s[3]) - kPi) < eps &&
           std::fabs(cacAngle2(s[0], node, s[1]) - kPi / 2.0) < eps &&
           std::fabs(cacAngle2(s[1], node, s[2]) - kPi / 2.0) < eps;
}

// Two places further in angular order is the opposite arm when there are four: from index 3 it
// wraps to 5 % 4 = 1. Null means that the arc is not among the node's spokes.
TopoArc* RoadNetworkProcessor::cacTrendMainArc(const TopoArc* arc, const TopoNode* node) const
{
    const std::vector<TopoArc*> s = spokesByAngle(node);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == arc)
            return s[(i + 2) % s.size()];
    return nullptr;
}

// Returns an index into list, not an arc. An empty list also yields 0, so callers must check for
// emptiness before indexing. Far-end alignment is tried first when m_bendAngleEpsilon is positive;
// the angle at the node decides otherwise.
std::size_t RoadNetworkProcessor::getBestAngleArc(const Stroke& list, const TopoArc* arc, const TopoNode* node) const
{
    if (list.size() <= 1)
        return 0;
    if (m_bendAngleEpsilon > 0.0) {
        // Candidates whose far ends line up with this arc's far end.
        const Point& p = arc->getStartNode() == arc->getEndNode()
                             ? arc->getPoint(1)
                             : (arc->getStartNode() == node ? arc->getEndPoint() : arc->getStartPoint());
        std::size_t best = list.size();
        double bestPhi = 0.0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const TopoArc* c = list[i];
            const Point& q = c->getStartNode() == node ? c->getEndPoint() : c->getStartPoint();
            const double phi = GeometryAlgorithm::cacAngle(node->getPoint(), p, q, GeometryAlgorithm::GeoALG_ZERO);
            // The value list.size() means that nothing has been found yet. With a bend tolerance
            // of 0.2, angles of 3.0 and 3.1 both qualify and the larger, 3.1, wins.
            if (std::fabs(phi - kPi) < m_bendAngleEpsilon && (best == list.size() || phi > bestPhi)) {
                best = i;
                bestPhi = phi;
            }
        }
        if (best != list.size())
            return best;
    }
    std::size_t best = 0;
    double bestTheta = cacAngle2(arc, node, list[0]);
    for (std::size_t i = 1; i < list.size(); ++i) {
        const double theta = cacAngle2(arc, node, list[i]);
        // The strict comparison keeps the earlier arc on a tie.
        if (theta > bestTheta) {
            best = i;
            bestTheta = theta;
        }
    }
    return best;
}

// Narrows the list in place to arcs that deviate by at most m_angleEpsilon, limit included, and
// keeps their order. The result may be empty, which nextByClass checks before it picks an arc.
void RoadNetworkProcessor::cacPossibleArcs(const TopoArc* arc, const TopoNode* node, Stroke& list) const
{
    Stroke kept;
    for (TopoArc* c : list)
        if (std::fabs(cacAngle2(arc, node, c) - kPi) <= m_angleEpsilon)
            kept.push_back(c);
    list = kept;
}

} // namespace RefineKernel
} // namespace Vel
