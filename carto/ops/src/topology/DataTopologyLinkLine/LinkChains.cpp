#include <CartoOps/topology/DataTopologyLinkLine/LinkChains.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <algorithm>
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
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

} // namespace

LineString* mergeLinkChain(const LinkChain& chain)
{
    if (chain.empty() || chain.front() == nullptr || chain.front()->getLineString() == nullptr)
        return nullptr;
    const LineString* firstLine = chain.front()->getLineString();
    std::vector<Point> out(firstLine->begin(), firstLine->end());
    if (chain.size() > 1) {
        const TopoArc* first = chain.front();
        const TopoArc* second = chain[1];
        const TopoNode* joining = first->getStartNode();
        if (joining != second->getStartNode() && joining != second->getEndNode())
            joining = first->getEndNode();
        for (std::size_t i = 1; i < chain.size(); ++i) {
            const TopoArc* arc = chain[i];
            const LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
            if (line == nullptr || line->getPointsCount() == 0 || joining == nullptr)
                continue;
            const Point& at = joining->getPoint();
            std::vector<Point> points(line->begin(), line->end());
            const bool startsAtJoin = arc->getStartNode() == joining;
            if (!out.empty() && out.front() == at) {
                // Put in front: the arc must end at the joining point.
                if (startsAtJoin)
                    std::reverse(points.begin(), points.end());
                if (!points.empty() && points.back() == at)
                    points.pop_back();
                points.insert(points.end(), out.begin(), out.end());
                out.swap(points);
            } else {
                if (!startsAtJoin)
                    std::reverse(points.begin(), points.end());
                const std::size_t from = !points.empty() && !out.empty() && points.front() == out.back() ? 1 : 0;
                out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(from), points.end());
            }
            joining = linkChainsFarNode(arc, joining);
        }
    }
    LineString* merged = firstLine->clone();
    merged->getPoints().clear();
    for (const Point& point : out)
        merged->appendPoint(point);
    return merged;
}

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
        if (!linkChainsIsPseudoNode(at) || startIsRing)
            continue;
        TopoArc* candidate = at->getSpoke(0) == top.first ? at->getSpoke(1) : at->getSpoke(0);
        if (candidate == nullptr || candidate == top.first || visitedArcs.count(candidate) != 0)
            continue;
        TopoNode* far = linkChainsFarNode(candidate, at);
        if (far == nullptr || visitedNodes.count(far) != 0 || (accept && !accept(candidate)))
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
        chain = fromStart;
    }
    return chain;
}

} // namespace CartoKernel
} // namespace Vel
