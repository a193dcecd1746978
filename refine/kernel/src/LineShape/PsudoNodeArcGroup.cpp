#include <RefineKernel/LineShape/PsudoNodeArcGroup.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

typedef std::unordered_set<const TopoArc*> ArcLookup;

bool isTwoSpokeNode(const TopoNode* node)
{
    return node != nullptr && node->getArcSpokeSize() == 2;
}

// The chain from arc through node away from it, arc first; it ends at a node
// that is no pseudo node, at an arc of another line, or where it closes.
PsudoNodeArcGroup::ArcChain walkPseudoNodeChain(TopoArc* arc, TopoNode* node, const ArcLookup& entityArcs)
{
    PsudoNodeArcGroup::ArcChain chain;
    // A loop arc leads nowhere: its one node is both ends.
    const bool loop = arc->getStartNode() == arc->getEndNode();
    std::unordered_set<const TopoArc*> visitedArcs{arc};
    std::unordered_set<const TopoNode*> visitedNodes{node};
    std::vector<std::pair<TopoArc*, TopoNode*>> stack{{arc, node}};
    while (!stack.empty()) {
        const std::pair<TopoArc*, TopoNode*> top = stack.back();
        stack.pop_back();
        chain.push_back(top.first);
        TopoNode* at = top.second;
        if (loop || !isTwoSpokeNode(at))
            continue;
        TopoArc* next = at->getSpoke(0) != top.first ? at->getSpoke(0) : at->getSpoke(1);
        if (next == top.first)
            continue;
        if (entityArcs.count(next) == 0)
            break;
        TopoNode* far = next->getStartNode() == at ? next->getEndNode() : next->getStartNode();
        if (far == nullptr || visitedArcs.count(next) != 0 || visitedNodes.count(far) != 0)
            continue;
        visitedArcs.insert(next);
        visitedNodes.insert(far);
        stack.emplace_back(next, far);
    }
    return chain;
}

} // namespace

PsudoNodeArcGroup* PsudoNodeArcGroup::create()
{
    return new PsudoNodeArcGroup();
}

void PsudoNodeArcGroup::destroy(PsudoNodeArcGroup*& object)
{
    delete object;
    object = nullptr;
}

void PsudoNodeArcGroup::reset()
{
    m_topology = nullptr;
    m_arcGroups.clear();
}

void PsudoNodeArcGroup::setTopology(Algorithm::Topology* topology)
{
    if (topology != nullptr)
        m_topology = topology;
}

void PsudoNodeArcGroup::process()
{
    if (m_topology == nullptr)
        return;
    TopologyFilter filter;
    filter.setTopology(m_topology);
    filter.setIdentityWithNameID(true);
    filter.setLinkIDInArcIdentityInfo(true);
    filter.setIdentityWithNameIDRefLayerID(false);
    filter.buildEntityArcInfo();

    for (std::size_t l = 0; l < filter.getLayerCount(); ++l) {
        const int layerId = filter.getLayerID(l);
        ArcLookup grouped;
        for (const int id : filter.getLayerArcIDs(layerId)) {
            ArcChain arcs;
            filter.searchTopoArcs(id, layerId, arcs);
            if (arcs.size() < 2)
                continue;
            const ArcLookup entityArcs(arcs.begin(), arcs.end());
            for (TopoArc* arc : arcs) {
                if (grouped.count(arc) != 0)
                    continue;
                ArcChain backward;
                ArcChain forward;
                if (isTwoSpokeNode(arc->getStartNode()))
                    backward = walkPseudoNodeChain(arc, arc->getStartNode(), entityArcs);
                if (isTwoSpokeNode(arc->getEndNode()))
                    forward = walkPseudoNodeChain(arc, arc->getEndNode(), entityArcs);
                ArcChain group;
                // Round a ring of pseudo nodes both walks go all the way: the
                // forward walk alone holds each arc once, from this arc on.
                const bool ring = !backward.empty() && !forward.empty() &&
                                  std::find(forward.begin() + 1, forward.end(),
                                            backward.size() > 1 ? backward[1] : nullptr) != forward.end();
                if (!backward.empty() && !forward.empty() && !ring) {
                    for (std::size_t k = backward.size() - 1; k > 0; --k)
                        group.push_back(backward[k]);
                    for (TopoArc* next : forward)
                        group.push_back(next);
                } else if (!forward.empty()) {
                    group = forward;
                } else {
                    group = backward;
                }
                if (group.empty())
                    continue;
                grouped.insert(group.begin(), group.end());
                m_arcGroups.push_back(std::move(group));
            }
        }
    }
}

} // namespace RefineKernel
} // namespace Vel
