// River trees of whole river systems and the flow path up from a node.

#include <HydroKernel/Level/RiverLevel.h>

#include "../../Common/RiverArcs.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

// Walks every arc reachable from the node once. Suppose arc a leads to a junction with b and c:
// the first pass may walk a and then b and note the junction, and the next pass starts there and
// picks up c.
void RiverLevel::cacRiverTree(TopoNode* node, TopoArcVector& arcs, std::uint64_t searchType)
{
    if (node == nullptr)
        return;
    LocalArcSet visited;
    std::vector<TopoNodeVector> stack(1);
    stack.back().push_back(node);
    while (!stack.empty()) {
        // The list is copied because pop_back destroys the original.
        const TopoNodeVector list = stack.back();
        stack.pop_back();
        TopoNodeVector branches;
        for (TopoNode* from : list) {
            for (TopoArc* arc : from->getArcSpokes()) {
                // This is tested afresh for each spoke, since a walk begun at an earlier spoke may
                // have come back round to this node.
                if (arc == nullptr || visited.count(arc) != 0)
                    continue;
                TopoNodeVector reached;
                walkMainRiver(RiverArcs::farNode(arc, from), arc, arcs, reached, branches, searchType, visited,
                              nullptr);
            }
        }
        // Branch nodes come only from walks that took new arcs, so the passes run out once all
        // arcs are visited.
        if (!branches.empty())
            stack.push_back(branches);
    }
}

// The path sets out on the first spoke alone, even if the node has more. If there is no such arc
// or it has no far node, the result is 0 and arcs is unchanged.
double RiverLevel::cacRiverFlowLength(TopoNode* node, TopoArcVector& arcs)
{
    if (node == nullptr || node->getArcSpokeSize() == 0)
        return 0.0;
    TopoArc* arc = node->getSpoke(0);
    TopoNode* at = arc == nullptr ? nullptr : RiverArcs::farNode(arc, node);
    if (at == nullptr)
        return 0.0;
    LocalArcSet visited;
    double total = 0.0;
    for (;;) {
        arcs.push_back(arc);
        total += arc->getLineString()->getLength();
        visited.insert(arc);
        if (at->getArcSpokeSize() < 2)
            break;
        const Continuation next = getInflowArc(arc, at);
        // This catches both endings: a loop back onto the path, and the arriving arc that
        // getInflowArc returns when nothing flows in.
        if (visited.count(next.first) != 0)
            break;
        arc = next.first;
        at = next.second;
    }
    return total;
}

// Unlike getBestMainRiver, this accepts only arcs whose end node is this node, so the path climbs
// against arc direction.
RiverLevel::Continuation RiverLevel::getInflowArc(TopoArc* arriving, TopoNode* node)
{
    const Continuation none(arriving, node);
    if (node->getArcSpokeSize() == 2) {
        TopoArc* other = node->getSpoke(0) == arriving ? node->getSpoke(1) : node->getSpoke(0);
        if (other != nullptr && other->getEndNode() == node)
            return Continuation(other, other->getStartNode());
        return none;
    }
    TopoArcVector candidates;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && spoke != arriving && spoke->getEndNode() == node)
            candidates.push_back(spoke);
    if (candidates.empty())
        return none;
    std::array<TopoArcVector, RiverArcs::kIdentityClassCount> classes =
        RiverArcs::sortIdentityClasses(arriving, candidates);
    TopoArcVector& first = *RiverArcs::firstIdentityClass(classes);
    // The index is used unchecked because getBestAngleArc returns kNoIndex only for an empty list.
    TopoArc* chosen = first[getBestAngleArc(first, arriving, node)];
    return Continuation(chosen, RiverArcs::farNode(chosen, node));
}

} // namespace HydroKernel
} // namespace Vel
