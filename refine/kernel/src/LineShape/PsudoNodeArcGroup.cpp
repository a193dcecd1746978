#include <RefineKernel/LineShape/PsudoNodeArcGroup.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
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

// Arcs of the entity being grouped: each arc carries the number of the last
// entity that listed it, so one table serves every entity of the topology.
class EntityArcStamps {
public:
    void mark(const PsudoNodeArcGroup::ArcChain& arcs, std::uint64_t entity)
    {
        for (const TopoArc* arc : arcs)
            m_stamps[arc] = entity;
        m_entity = entity;
    }
    bool contains(const TopoArc* arc) const
    {
        const auto at = m_stamps.find(arc);
        return at != m_stamps.end() && at->second == m_entity;
    }

private:
    std::unordered_map<const TopoArc*, std::uint64_t> m_stamps;
    std::uint64_t m_entity = 0;
};

template <class T>
bool listed(const std::vector<const T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The chain from arc through node away from it, arc first; it ends at a node
// that is no pseudo node, at an arc of another line, or where it closes.
// Past the first step every node it goes on from has two spokes, so the
// visited lists stay as short as the chain and are searched in place.
PsudoNodeArcGroup::ArcChain walkPseudoNodeChain(TopoArc* arc, TopoNode* node, const EntityArcStamps& entityArcs)
{
    PsudoNodeArcGroup::ArcChain chain;
    // A loop arc leads nowhere: its one node is both ends.
    const bool loop = arc->getStartNode() == arc->getEndNode();
    std::vector<const TopoArc*> visitedArcs{arc};
    std::vector<const TopoNode*> visitedNodes{node};
    TopoArc* x = arc;
    TopoNode* at = node;
    while (x != nullptr) {
        chain.push_back(x);
        TopoArc* current = x;
        x = nullptr;
        if (loop || !isTwoSpokeNode(at))
            break;
        TopoArc* next = at->getSpoke(0) != current ? at->getSpoke(0) : at->getSpoke(1);
        if (next == current || !entityArcs.contains(next))
            break;
        TopoNode* far = next->getStartNode() == at ? next->getEndNode() : next->getStartNode();
        if (far == nullptr || listed(visitedArcs, static_cast<const TopoArc*>(next)) ||
            listed(visitedNodes, static_cast<const TopoNode*>(far)))
            break;
        visitedArcs.push_back(next);
        visitedNodes.push_back(far);
        x = next;
        at = far;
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

    EntityArcStamps entityArcs;
    std::uint64_t entity = 0;
    for (std::size_t l = 0; l < filter.getLayerCount(); ++l) {
        const int layerId = filter.getLayerID(l);
        ArcLookup grouped;
        for (const int id : filter.getLayerArcIDs(layerId)) {
            ArcChain arcs;
            filter.searchTopoArcs(id, layerId, arcs);
            if (arcs.size() < 2)
                continue;
            entityArcs.mark(arcs, ++entity);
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
