// Rings: named roads that close on themselves at a three-way node.

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include "../RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The node where a road closes on itself: three spokes, all of one name
// (no name counting as one value).
bool closesRing(const TopoNode* node)
{
    if (RoadShapeDetail::degree(node) != 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (node->getSpoke(i) == nullptr)
            return false;
    const int name = node->getSpoke(0)->getNameID();
    return node->getSpoke(1)->getNameID() == name && node->getSpoke(2)->getNameID() == name;
}

struct RingChain {
    std::size_t spoke;
    int layerId;
    double length;
    RoadArcSet arcs;
};

} // namespace

bool RoadBackShapeProcessor::dealRing()
{
    if (m_lineTopology == nullptr || m_lineTopology->getTopoArcsSize() == 0)
        return false;
    refillArcFilterUnlessCurrent();
    // Every test of one road within a call gives the same answer: the
    // topology does not change before the removal.
    std::unordered_set<int> tested;
    RoadArcSet listed;
    AlgorithmVectorT<TopoArc*> removal;
    bool repair = false;
    std::vector<TopoArc*> found;
    for (const TopoArc* arc : m_lineTopology->getTopoArcs()) {
        if (arc == nullptr || arc->getNameID() == -1 || !tested.insert(arc->getNameID()).second)
            continue;
        found.clear();
        bool cut = false;
        ringRemoval(arc->getNameID(), found, cut);
        for (TopoArc* chosen : found)
            if (listed.insert(chosen).second)
                removal.push_back(chosen);
        // Decided per road: a loop cut from a longer road needs its names
        // repaired whatever roads are tested after it.
        repair = repair || (cut && !found.empty());
    }
    if (removal.empty())
        return false;
    if (!repair) {
        RoadShapeDetail::removeArcsAtOnce(m_lineTopology, *m_arcFilter, removal);
        return true;
    }
    // The repair names a joined chain after its longest road, measured by
    // the cache: it must hold the arcs as they are now.
    rebuildArcLengths();
    RoadAreaQueue unused;
    updateTopology(listed, unused);
    return true;
}

void RoadBackShapeProcessor::ringRemoval(int nameId, std::vector<TopoArc*>& out, bool& cut) const
{
    cut = false;
    RoadArcSet road;
    RoadShapeDetail::collectRoadArcs(*m_arcFilter, nameId, road);
    if (road.empty())
        return;
    RoadNodeSet nodes;
    for (TopoArc* arc : road) {
        if (isRestrictLayer(arc->getLayerID()))
            return;
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (end != nullptr)
                nodes.insert(end);
    }
    TopoNode* closing = nullptr;
    for (TopoNode* node : nodes)
        if (closesRing(node)) {
            closing = node;
            break;
        }
    if (closing == nullptr)
        return;

    if (hasNoInteriorBranch(road, RoadNodeSet())) {
        if (cacArcSetLength(road) <= m_ringArcLength)
            out.assign(road.begin(), road.end());
        return;
    }

    // How many arc ends of the road lie on each far node of the closing
    // node's spokes.
    TopoNode* far[3];
    std::map<const TopoNode*, std::size_t> ends;
    for (std::size_t i = 0; i < 3; ++i) {
        far[i] = RoadShapeDetail::farNode(closing->getSpoke(i), closing);
        ends.emplace(far[i], 0);
    }
    for (const TopoArc* arc : road)
        for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()}) {
            const auto at = ends.find(end);
            if (at != ends.end())
                ++at->second;
        }
    std::vector<RingChain> chains;
    for (std::size_t i = 0; i < 3; ++i) {
        TopoArc* spoke = closing->getSpoke(i);
        const std::size_t count = ends[far[i]];
        // A spoke that leads to the road's own end is its stem.
        if (count == 0 || (count < 2 && nodeIsStrokeEnd(far[i], spoke)))
            continue;
        chains.push_back({i, spoke->getLayerID(), 0.0, RoadArcSet()});
        collectPseudoNodeChain(spoke, spoke->getStartNode(), spoke->getEndNode(), chains.back().arcs);
        chains.back().length = cacArcSetLength(chains.back().arcs);
    }
    if (chains.empty() || chains.size() == 3)
        return;
    // The greater layer, then the longer chain; spoke order among equals.
    std::stable_sort(chains.begin(), chains.end(), [](const RingChain& a, const RingChain& b) {
        if (a.layerId != b.layerId)
            return a.layerId > b.layerId;
        return a.length > b.length;
    });
    if (chains.front().length > m_ringArcLength)
        return;
    out.assign(chains.front().arcs.begin(), chains.front().arcs.end());
    cut = true;
}

} // namespace RefineKernel
} // namespace Vel
