/*
 * Turns arcs that meet at nodes into ordered chains and joined lines, for all steps of the line
 * linking. combineLinkWalks walks out of both ends of an arc through nodes with two spokes, and
 * its chain goes to mergeLinkChain for the geometry and to representativeLinkArc for the arc that
 * stands for it. Strokes take another path: cutStrokeIntoChains grows lines from their longest
 * arcs and picks the straightest continuation at a node. Both paths add pieces through
 * joinLinkArc, which needs the node where the piece meets the line. Nothing is kept between calls,
 * and ties are settled by the arc positions the caller passes in.
 */
#include <CartoOps/topology/DataTopologyLinkLine/LinkChains.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

bool linkChainsIsPseudoNode(const TopoNode* node)
{
    return node != nullptr && node->getArcSpokes().size() == 2;
}

// The node of the arc that is not the given one (the start node for an arc
// closed on it).
TopoNode* linkChainsFarNode(const TopoArc* arc, const TopoNode* node)
{
    // The node must be one of the arc's two ends; any other node would silently give the start
    // node.
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

double linkChainsLength(const TopoArc* arc)
{
    const LineString* line = arc->getLineString();
    return line != nullptr ? line->getLength() : 0.0;
}

// An arc missing from the map gets the largest position, so it loses a tie against a listed one.
std::size_t linkChainsPosition(const LinkArcPositions& positions, const TopoArc* arc)
{
    const auto found = positions.find(arc);
    return found != positions.end() ? found->second : std::numeric_limits<std::size_t>::max();
}

// The longest arc; equal lengths go to the one first in the topology's list.
TopoArc* linkChainsLongest(const LinkChain& arcs, const LinkArcPositions& positions)
{
    TopoArc* best = nullptr;
    double bestLength = 0.0;
    for (TopoArc* arc : arcs) {
        const double length = linkChainsLength(arc);
        if (best == nullptr || length > bestLength
            || (length == bestLength && linkChainsPosition(positions, arc) < linkChainsPosition(positions, best))) {
            best = arc;
            bestLength = length;
        }
    }
    return best;
}

// Not the plain opposite of the pseudo node test: a null node is neither a pseudo node nor a chain
// end.
bool linkChainsIsChainEnd(const TopoNode* node)
{
    return node != nullptr && node->getArcSpokes().size() != 2;
}

// The arc's vertex next to the node (at the node's end of the arc).
const Point& linkChainsNextToNode(const TopoArc* arc, const TopoNode* node)
{
    const std::size_t count = arc->getPointsCount();
    // An arc with a single point has no neighbour vertex, and count - 2 would wrap round to a huge
    // index.
    if (count < 2)
        return arc->getPoint(0);
    return arc->getStartNode() == node ? arc->getPoint(1) : arc->getPoint(count - 2);
}

// The angle at the node between the way back into the previous arc and the
// way out into the candidate: pi for a straight continuation, and for a
// way too short to give a direction.
double linkChainsAngle(const TopoNode* node, const TopoArc* previous, const TopoArc* candidate)
{
    const Point& at = node->getPoint();
    const Point& back = linkChainsNextToNode(previous, node);
    const Point& out = linkChainsNextToNode(candidate, node);
    const double ax = back.getX() - at.getX();
    const double ay = back.getY() - at.getY();
    const double bx = out.getX() - at.getX();
    const double by = out.getY() - at.getY();
    const double la = std::hypot(ax, ay);
    const double lb = std::hypot(bx, by);
    // Also keeps the division below from dividing by zero when a vertex coincides with the node.
    if (la < 1e-9 || lb < 1e-9)
        return M_PI;
    // Rounding can push the quotient just past 1 or -1, where acos gives NaN and each comparison
    // of angles would fail. With the node at (0, 0) and the way back to (-1, 0), a way out to (1,
    // 0) gives a cosine of -1 and the angle pi, while one to (0, 1) gives 0 and half of pi.
    const double cosine = std::max(-1.0, std::min(1.0, (ax * bx + ay * by) / (la * lb)));
    return std::acos(cosine);
}

// Grows the run at the node, coming from the previous arc, while an arc of
// the stroke is left there.
void linkChainsExtend(std::vector<Point>& line, TopoNode* node, TopoArc* previous, std::set<TopoArc*>& remaining,
                      const LinkArcPositions& positions)
{
    // Every step takes an arc out of the remaining set, so the growth ends.
    while (node != nullptr && !remaining.empty()) {
        TopoArc* taken = nullptr;
        // Below any angle acos can return. The largest angle wins, as it is the straightest way
        // on, and equal angles go to the arc listed first in the topology.
        double takenAngle = -1.0;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr || remaining.count(spoke) == 0 || spoke == taken)
                continue;
            const double angle = linkChainsAngle(node, previous, spoke);
            if (taken == nullptr || angle > takenAngle
                || (angle == takenAngle && linkChainsPosition(positions, spoke) < linkChainsPosition(positions, taken))) {
                taken = spoke;
                takenAngle = angle;
            }
        }
        if (taken == nullptr)
            return;
        remaining.erase(taken);
        // The join needs the node where the arc meets the line, so it must come before the step to
        // the far node.
        joinLinkArc(line, taken, node);
        node = linkChainsFarNode(taken, node);
        previous = taken;
    }
}

} // namespace

LinkArcPositions linkArcPositions(const Algorithm::Topology& topology)
{
    LinkArcPositions positions;
    // The cast is there to call getTopoArcs through a const reference; the list is just read. Null
    // entries are left out but still count, so a position is the true index in the list.
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = const_cast<Algorithm::Topology&>(topology).getTopoArcs();
    for (std::size_t i = 0; i < arcs.size(); ++i)
        if (arcs[i] != nullptr)
            positions.emplace(arcs[i], i);
    return positions;
}

// Picks the longest among the arcs that touch a chain end, not the longest of all. For pieces of
// 5, 20 and 8 between two junctions the middle one touches no end, so the piece of 8 is taken. A
// ring of pseudo nodes has no end and gives its first arc. The chain must not hold null arcs.
TopoArc* representativeLinkArc(const LinkChain& chain, const LinkArcPositions& positions)
{
    if (chain.empty())
        return nullptr;
    LinkChain ends;
    for (TopoArc* arc : chain)
        if (linkChainsIsChainEnd(arc->getStartNode()) || linkChainsIsChainEnd(arc->getEndNode()))
            ends.push_back(arc);
    if (ends.empty())
        return chain.front();
    return linkChainsLongest(ends, positions);
}

// Each usable arc of the stroke lands in exactly one chain. For A of length 10 joined to B of 6,
// with C of 4 lying apart, the first round starts from A and takes in B, and the second round
// gives C alone. A round uses up at least its seed, so the loop ends.
std::vector<LinkStrokeChain> cutStrokeIntoChains(const LinkChain& stroke, const LinkArcPositions& positions)
{
    std::vector<LinkStrokeChain> chains;
    std::set<TopoArc*> remaining;
    for (TopoArc* arc : stroke)
        if (arc != nullptr && arc->getLineString() != nullptr)
            remaining.insert(arc);
    while (!remaining.empty()) {
        LinkChain left;
        // Goes through the stroke and not the set, whose order follows pointer values, and drops
        // arcs the stroke lists twice.
        for (TopoArc* arc : stroke)
            if (remaining.count(arc) != 0 && std::find(left.begin(), left.end(), arc) == left.end())
                left.push_back(arc);
        LinkStrokeChain chain;
        chain.seed = linkChainsLongest(left, positions);
        remaining.erase(chain.seed);
        const LineString* seedLine = chain.seed->getLineString();
        chain.line.assign(seedLine->begin(), seedLine->end());
        if (left.size() > 1) {
            // The start side grows first and has first pick of the arcs; the end side gets what is
            // left. Both grow the same line, and joinLinkArc finds the end to add to.
            linkChainsExtend(chain.line, chain.seed->getStartNode(), chain.seed, remaining, positions);
            linkChainsExtend(chain.line, chain.seed->getEndNode(), chain.seed, remaining, positions);
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}

// Expects neighbours in the chain to share a node, as combineLinkWalks delivers them. The caller
// owns the returned line; null comes back for an empty chain or a first arc without a line.
LineString* mergeLinkChain(const LinkChain& chain)
{
    if (chain.empty() || chain.front() == nullptr || chain.front()->getLineString() == nullptr)
        return nullptr;
    const LineString* firstLine = chain.front()->getLineString();
    std::vector<Point> out(firstLine->begin(), firstLine->end());
    if (chain.size() > 1) {
        const TopoArc* first = chain.front();
        const TopoArc* second = chain[1];
        // The node shared by the first two pieces shows which end of the first is left open. If
        // two pieces share both nodes, the start node of the first is taken.
        const TopoNode* joining = first->getStartNode();
        if (joining != second->getStartNode() && joining != second->getEndNode())
            joining = first->getEndNode();
        for (std::size_t i = 1; i < chain.size() && joining != nullptr; ++i) {
            if (chain[i] == nullptr)
                continue;
            joinLinkArc(out, chain[i], joining);
            // The piece is left by its other end, and that is where the next one has to be joined.
            joining = linkChainsFarNode(chain[i], joining);
        }
    }
    LineString* merged = firstLine->clone();
    merged->getPoints().clear();
    for (const Point& point : out)
        merged->appendPoint(point);
    return merged;
}

// Adds the arc's points to the end of the line that lies at the node, turning them round when
// needed. A missing line or node leaves the output unchanged.
void joinLinkArc(std::vector<Point>& out, const TopoArc* arc, const TopoNode* node)
{
    const LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
    if (line == nullptr || line->getPointsCount() == 0 || node == nullptr)
        return;
    const Point& at = node->getPoint();
    std::vector<Point> points(line->begin(), line->end());
    const bool startsAtNode = arc->getStartNode() == node;
    // The front is tested first, so a line closed on the node grows at its front. With the output
    // (1,0), (2,0) and an arc from the node (1,0) to (0,0), the points are turned to (0,0), (1,0),
    // the double (1,0) is dropped, and the result is (0,0), (1,0), (2,0).
    if (!out.empty() && out.front() == at) {
        if (startsAtNode)
            std::reverse(points.begin(), points.end());
        if (!points.empty() && points.back() == at)
            points.pop_back();
        points.insert(points.end(), out.begin(), out.end());
        out.swap(points);
        return;
    }
    if (!startsAtNode)
        std::reverse(points.begin(), points.end());
    // The first point is left out just when it equals the last one present; otherwise both stay,
    // and the line runs straight from one to the other.
    const std::size_t from = !points.empty() && !out.empty() && points.front() == out.back() ? 1 : 0;
    out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(from), points.end());
}

// Lists the arcs in walking order with the start arc first. A pseudo node offers one way on, so
// the stack holds at most one entry and the walk never branches. An empty acceptance function lets
// each continuation pass.
LinkChain walkPseudoNodes(TopoArc* start, TopoNode* node, const LinkAcceptance& accept)
{
    LinkChain out;
    if (start == nullptr || node == nullptr)
        return out;
    std::set<const TopoArc*> visitedArcs{start};
    std::set<const TopoNode*> visitedNodes{node};
    const bool startIsRing = start->getStartNode() == start->getEndNode();
    std::vector<std::pair<TopoArc*, TopoNode*>> stack{{start, node}};
    while (!stack.empty()) {
        const std::pair<TopoArc*, TopoNode*> top = stack.back();
        stack.pop_back();
        out.push_back(top.first);
        TopoNode* at = top.second;
        // The arc is already in the output here, so a walk that stops still keeps the arc it
        // stopped on. A start arc closed on itself yields just itself.
        if (!linkChainsIsPseudoNode(at) || startIsRing)
            continue;
        TopoArc* candidate = at->getSpoke(0) == top.first ? at->getSpoke(1) : at->getSpoke(0);
        if (candidate == nullptr || candidate == top.first || visitedArcs.count(candidate) != 0)
            continue;
        TopoNode* far = linkChainsFarNode(candidate, at);
        // A far node seen before means that the candidate leads back into the walk, as does an arc
        // closed on this very node; refusing it ends the walk.
        if (far == nullptr || visitedNodes.count(far) != 0 || (accept && !accept(top.first, candidate)))
            continue;
        visitedArcs.insert(candidate);
        visitedNodes.insert(far);
        stack.emplace_back(candidate, far);
    }
    return out;
}

LinkChain combineLinkWalks(TopoArc* arc, const LinkAcceptance& accept)
{
    LinkChain chain;
    if (arc == nullptr)
        return chain;
    LinkChain fromStart;
    LinkChain fromEnd;
    if (linkChainsIsPseudoNode(arc->getStartNode()))
        fromStart = walkPseudoNodes(arc, arc->getStartNode(), accept);
    if (linkChainsIsPseudoNode(arc->getEndNode()))
        fromEnd = walkPseudoNodes(arc, arc->getEndNode(), accept);
    if (!fromStart.empty() && !fromEnd.empty()) {
        // The start walk is turned round and loses its last entry, the arc itself, which the end
        // walk brings again. The walks arc, s1, s2 and arc, e1, e2 give s2, s1, arc, e1, e2. In a
        // ring a, b, c the walks are a, c, b and a, b, c, and the result is b, c, a.
        chain.assign(fromStart.rbegin(), fromStart.rend() - 1);
        // Round a ring of pseudo nodes both walks meet every arc: each is
        // kept once, where the walk out of the start node met it.
        const std::set<const TopoArc*> met(chain.begin(), chain.end());
        for (TopoArc* next : fromEnd)
            if (met.count(next) == 0)
                chain.push_back(next);
    } else if (!fromEnd.empty()) {
        chain = fromEnd;
    } else {
        // Also the case where neither end is a pseudo node: both walks are empty, and so is the
        // chain.
        chain = fromStart;
    }
    return chain;
}

} // namespace CartoKernel
} // namespace Vel
