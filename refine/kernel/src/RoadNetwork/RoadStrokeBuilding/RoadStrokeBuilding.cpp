// The stroke driver: the arcs of a run, the seed order, stroke growth from
// each seed through both of its ends, and the stroke numbers.

#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include "DualGraphImportance.h"
#include "StrokeNaming.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Network/TopologyToNetGraph.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

// Pairs with the create() call in the constructor: the builder goes back through the library's own
// destroy().
void RoadStrokeBuilding::NetGraphBuilderRelease::operator()(Network::TopologyToNetGraph* builder) const
{
    Network::TopologyToNetGraph::destroy(builder);
}

RoadStrokeBuilding::RoadStrokeBuilding()
    : m_netGraphBuilder(Network::TopologyToNetGraph::create()),
      m_dualGraph(new DualGraphImportance()),
      m_keptSharedNameIDs(new KeptSharedNameIDs())
{
}

RoadStrokeBuilding::~RoadStrokeBuilding() { reset(); }

RoadStrokeBuilding* RoadStrokeBuilding::create() { return new RoadStrokeBuilding(); }

// Takes the pointer by reference and nulls it, so the caller's variable can't be used after the
// delete. A null pointer passes through harmlessly.
void RoadStrokeBuilding::destroy(RoadStrokeBuilding*& building)
{
    delete building;
    building = nullptr;
}

// Goes further than clearRunState: it also drops the line topology and the kept shared name ids,
// so arcs or a topology must be given again before the next run.
void RoadStrokeBuilding::reset()
{
    m_strokeResult.clear();
    m_strokedArcs.clear();
    m_importanceOrder.clear();
    m_topoArcs.clear();
    m_processArcSet.clear();
    m_lineTopology = nullptr;
    m_netGraphBuilder->reset();
    if (m_arcFilter != nullptr)
        m_arcFilter->reset();
    m_dualGraph->reset();
    m_keptSharedNameIDs->clear();
}

void RoadStrokeBuilding::addTopoArc(const RoadArcList& arcs)
{
    for (TopoArc* arc : arcs)
        if (arc != nullptr)
            m_topoArcs.push_back(arc);
}

// With no arcs added, the reference returned is to the topology's own list, so a change made
// through it changes the topology.
RoadArcList& RoadStrokeBuilding::getTopoArcs()
{
    if (m_topoArcs.empty() && m_lineTopology != nullptr)
        return m_lineTopology->getTopoArcs();
    return m_topoArcs;
}

// The kept lists are emptied here and not in processAS, because processFL calls processAS once per
// group and needs the lists taken at the start of the run to last through all of them.
bool RoadStrokeBuilding::process()
{
    m_error.clear();
    m_keptSharedNameIDs->clear();
    if ((m_strategyMode & kStrategyPerEntity) != 0)
        return processFL();
    return processAS();
}

// Leaves m_lineTopology, m_error and the kept shared name ids alone. processFL calls this between
// groups, and its last numbering still restores from those lists.
void RoadStrokeBuilding::clearRunState()
{
    m_strokeResult.clear();
    m_strokedArcs.clear();
    m_importanceOrder.clear();
    m_topoArcs.clear();
    m_processArcSet.clear();
    m_netGraphBuilder->reset();
    if (m_arcFilter != nullptr)
        m_arcFilter->reset();
    m_dualGraph->reset();
}

// Added arcs take precedence over the topology, and null entries are dropped. The result is false
// when nothing is left.
bool RoadStrokeBuilding::cacProcessArcs(RoadArcList& arcs) const
{
    arcs.clear();
    const RoadArcList* source = !m_topoArcs.empty()       ? &m_topoArcs
                                : m_lineTopology != nullptr ? &m_lineTopology->getTopoArcs()
                                                            : nullptr;
    if (source != nullptr)
        for (TopoArc* arc : *source)
            if (arc != nullptr)
                arcs.push_back(arc);
    return !arcs.empty();
}

// Inserts without emptying the set first, which is why processFL calls clearRunState before it
// sets each group.
void RoadStrokeBuilding::setProcessArcSet(const RoadArcList& arcs)
{
    m_processArcSet.insert(arcs.begin(), arcs.end());
}

bool RoadStrokeBuilding::processAS()
{
    RoadArcList arcs;
    if (!cacProcessArcs(arcs)) {
        m_error = "road stroke building: no arcs to process (no line topology set and no arcs added, or an empty "
                  "topology)";
        return false;
    }
    setProcessArcSet(arcs);
    // Must come before the first numbering, which writes to these lists. Inside processFL the arcs
    // are already kept and the repeated call changes nothing.
    for (const TopoArc* arc : m_processArcSet)
        m_keptSharedNameIDs->keep(arc);
    {
        SimplifiedArcLines simplified(m_simplifyEpsilon);
        for (TopoArc* arc : m_processArcSet)
            simplified.add(arc);
        // Without a graph the seed order is empty and every arc becomes a
        // stroke of its own.
        cacDualGraphParameters(false);
        sortArcs();
        cacStrokes();
        // cacStrokes2 may build a graph over name ids, so the strokes must be numbered on their
        // arcs first.
        resetNameID();
        cacStrokes2();
        NodeSet linkedNodes;
        // The links rename arcs and so come after the last numbering, which would overwrite them.
        // Both passes share linkedNodes.
        dealTNodeLink(linkedNodes);
        dealHNodeLink(linkedNodes);
    }
    return true;
}

// Grows strokes within each source feature separately, then numbers, merges and links them over
// all arcs together.
bool RoadStrokeBuilding::processFL()
{
    RoadArcList arcs;
    if (!cacProcessArcs(arcs)) {
        m_error = "road stroke building: no arcs to process (no line topology set and no arcs added, or an empty "
                  "topology)";
        return false;
    }
    // All arcs are kept before any group runs, since an arc in two groups already carries the
    // first group's numbers when the second starts.
    for (const TopoArc* arc : arcs)
        m_keptSharedNameIDs->keep(arc);
    SimplifiedArcLines simplified(m_simplifyEpsilon);
    for (TopoArc* arc : arcs)
        simplified.add(arc);

    // One group per source feature, in the entity index's key order; an
    // arc of several features is in each of their groups.
    std::vector<RoadArcList> groups;
    {
        TopologyArcFilter entities;
        entities.addTopoArc(arcs);
        entities.buildEntityArcInfo();
        for (std::uint64_t i = 0; i < entities.getEntityCount(); ++i) {
            int id = 0;
            int layerID = 0;
            RoadArcList group;
            entities.getEntityInfo(i, id, layerID, group);
            groups.push_back(group);
        }
    }
    // Collects copies of the strokes, because clearRunState empties m_strokeResult before the next
    // group.
    StrokeList grown;
    for (const RoadArcList& group : groups) {
        clearRunState();
        // Limits the run to the group: while m_topoArcs is not empty, the graph and the process
        // arcs come from it and not from the topology.
        m_topoArcs = group;
        setProcessArcSet(group);
        if (processAS()) {
            for (const RoadArcList& stroke : m_strokeResult)
                if (!stroke.empty())
                    grown.push_back(stroke);
        } else if (!group.empty()) {
            grown.push_back(group);
        }
    }
    // Back to the full arc set, so that the numbering restores and the links consider every arc
    // and not just the last group's.
    clearRunState();
    m_topoArcs = arcs;
    setProcessArcSet(arcs);
    m_strokeResult = grown;
    // Each group was numbered from the same m_resetStartNameID, so ids repeat between groups. With
    // a start of 100, groups of 3 and 2 strokes used 100-102 and 100-101; here the five get
    // 100-104. The merge finds strokes by name id and needs them distinct.
    resetNameID();
    // Called directly, so the merge runs here without the strategy test that cacStrokes2 makes.
    cacStrokes22();
    NodeSet linkedNodes;
    dealTNodeLink(linkedNodes);
    dealHNodeLink(linkedNodes);
    return true;
}

// The name index is passed by reference because build makes it when it is null and names are used;
// cacStrokes22 then searches it.
bool RoadStrokeBuilding::cacDualGraphParameters(bool useNameID)
{
    return m_dualGraph->build(*m_netGraphBuilder, m_topoArcs, m_lineTopology, useNameID, m_geoLinkMode, m_arcFilter);
}

void RoadStrokeBuilding::sortArcs()
{
    m_importanceOrder.clear();
    for (std::uint64_t key : m_dualGraph->getKeys())
        m_importanceOrder.emplace_back(key, m_dualGraph->cacImportance(key, m_geoLinkMode));
    // Stable: equal importances keep the keys' order, the arcs' creation.
    std::stable_sort(m_importanceOrder.begin(), m_importanceOrder.end(),
                     [](const std::pair<std::uint64_t, double>& a, const std::pair<std::uint64_t, double>& b) {
                         return a.second > b.second;
                     });
}

// Needs an order made after cacDualGraphParameters(false). After a build over name ids the keys
// are not addresses and the cast below would be invalid.
void RoadStrokeBuilding::cacStrokes()
{
    m_strokedArcs.clear();
    m_strokedArcs.reserve(m_processArcSet.size());
    m_strokeResult.clear();
    // The keys are the addresses of this run's arcs: the graph was built
    // over the same arcs.
    for (const auto& entry : m_importanceOrder) {
        TopoArc* arc = reinterpret_cast<TopoArc*>(entry.first);
        // A more important seed's stroke has already taken this arc.
        if (m_strokedArcs.count(arc) != 0)
            continue;
        RoadArcList stroke;
        if (cacStrokeArc(arc, stroke))
            addInitialStroke(stroke);
    }
    // Arcs that no seed reached, for instance all of them when the graph could not be built,
    // become strokes of one arc, so each arc of the run is in a stroke.
    if (m_strokedArcs.size() < m_processArcSet.size())
        for (TopoArc* arc : m_processArcSet)
            if (m_strokedArcs.count(arc) == 0) {
                RoadArcList single;
                single.push_back(arc);
                addInitialStroke(single);
            }
}

bool RoadStrokeBuilding::cacStrokeArc(TopoArc* arc, RoadArcList& stroke)
{
    if (arc == nullptr)
        return false;
    std::unordered_set<const TopoNode*> visited;
    // The visited nodes are shared by both walks, so the second does not extend through a node the
    // first has passed.
    const bool first = cacStrokeArc(arc, arc->getStartNode(), visited, stroke);
    // The second walk starts from the seed again.
    m_strokedArcs.erase(arc);
    const std::size_t n = stroke.size();
    const bool second = cacStrokeArc(arc, arc->getEndNode(), visited, stroke);
    if (first && second) {
        // [seed, s1, s2, ..., seed, e1, e2, ...] becomes
        // [..., e2, e1, seed, s1, s2, ...].
        RoadArcList ahead;
        // The bound n + 1 skips the second copy of the seed. With [seed, s1, s2, seed, e1, e2], n
        // is 3 and i runs 6, 5, taking e2 and e1; the first three follow, giving [e2, e1, seed,
        // s1, s2].
        for (std::size_t i = stroke.size(); i > n + 1; --i)
            ahead.push_back(stroke[i - 1]);
        for (std::size_t i = 0; i < n; ++i)
            ahead.push_back(stroke[i]);
        stroke = ahead;
    }
    return first || second;
}

bool RoadStrokeBuilding::cacStrokeArc(TopoArc* arc, TopoNode* node, std::unordered_set<const TopoNode*>& visited,
                                      RoadArcList& stroke)
{
    if (arc == nullptr || node == nullptr)
        return false;
    const std::size_t before = stroke.size();
    // One pair at a time: each step marks its arc, so a walk takes every
    // arc once at most and no recursion grows with the stroke.
    std::vector<std::pair<TopoArc*, TopoNode*> > pending(1, std::make_pair(arc, node));
    while (!pending.empty()) {
        TopoArc* a = pending.back().first;
        TopoNode* n = pending.back().second;
        pending.pop_back();
        if (a == nullptr || n == nullptr || m_strokedArcs.count(a) != 0)
            continue;
        // A node met before ends the walk, which stops it on loops, but the arc that led there
        // still joins the stroke.
        if (visited.insert(n).second) {
            TopoArc* next = nullptr;
            TopoNode* far = nullptr;
            if (cacExtendArc2(a, n, next, far))
                pending.emplace_back(next, far);
        }
        stroke.push_back(a);
        m_strokedArcs.insert(a);
    }
    return stroke.size() > before;
}

void RoadStrokeBuilding::addInitialStroke(const RoadArcList& stroke)
{
    if (!stroke.empty())
        m_strokeResult.push_back(stroke);
}

void RoadStrokeBuilding::resetNameID() { resetNameID(m_strokeResult, m_resetStartNameID); }

void RoadStrokeBuilding::resetNameID(const StrokeList& strokes, int firstNameID)
{
    numberStrokes(strokes, firstNameID, m_processArcSet, *m_keptSharedNameIDs);
}

} // namespace RefineKernel
} // namespace Vel
