/*
 * Selects the arcs of the aided layers that fill gaps beside source features: an arc is listed
 * when both its end nodes touch one and the same source layer. process() indexes the topology with
 * a filter of its own, tests the arcs layer by layer and appends the matches to the list of aided
 * arcs. The topology and both lists of layer ids have to be set before it runs.
 */
#include <RefineKernel/EntityBuild/EntityCompletor.h>

#include <RefineKernel/EntityBuild/EntityBuilder.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>

#include <algorithm>
#include <set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The layers of the node's spokes and of their common features.
std::set<int> nodeLayers(const TopoNode* node)
{
    std::set<int> layers;
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr)
            continue;
        layers.insert(spoke->getLayerID());
        for (int layerId : EntityBuilder::getCommonLayerIDs(spoke))
            layers.insert(layerId);
    }
    return layers;
}

} // namespace

EntityCompletor* EntityCompletor::create()
{
    return new EntityCompletor();
}

void EntityCompletor::destroy(EntityCompletor*& completor)
{
    delete completor;
    completor = nullptr;
}

// Forgets the topology without destroying it, and clears the layer lists as well, so all inputs
// have to be set again before the next process().
void EntityCompletor::reset()
{
    m_topology = nullptr;
    m_srsLayerIDs.clear();
    m_aidedLayerIDs.clear();
    m_aidedArcs.clear();
}

EntityCompletor::IntVector EntityCompletor::getArcEndsCommonLayers(int aidedLayerId, const TopoNode* start,
                                                                  const TopoNode* end)
{
    IntVector common;
    if (start == nullptr || end == nullptr)
        return common;
    std::set<int> startLayers = nodeLayers(start);
    std::set<int> endLayers = nodeLayers(end);
    // The arc under test is itself a spoke at both ends, so its own layer would turn up as common
    // each time. With aided layer 2, ends {0, 2} and {0, 1, 2} leave {0}.
    startLayers.erase(aidedLayerId);
    endLayers.erase(aidedLayerId);
    for (int layerId : startLayers)
        if (endLayers.count(layerId) != 0)
            common.push_back(layerId);
    return common;
}

void EntityCompletor::process()
{
    TopologyFilter filter;
    filter.setTopology(m_topology);
    filter.buildEntityArcInfo();

    // An arc shared by two aided entities, or by entities of two aided
    // layers, is one gap filler: it is listed once per run.
    Algorithm::TopoSerialSet<TopoArc> listed;
    for (int aidedLayerId : m_aidedLayerIDs) {
        TopoArcVector arcs;
        for (int entityId : filter.getLayerArcIDs(aidedLayerId))
            filter.searchTopoArcs(entityId, aidedLayerId, arcs);
        for (TopoArc* arc : arcs) {
            if (arc == nullptr || listed.count(arc) != 0)
                continue;
            const IntVector layers = getArcEndsCommonLayers(aidedLayerId, arc->getStartNode(), arc->getEndNode());
            const bool touchesSource = std::any_of(layers.begin(), layers.end(), [&](int layerId) {
                return std::find(m_srsLayerIDs.begin(), m_srsLayerIDs.end(), layerId) != m_srsLayerIDs.end();
            });
            if (!touchesSource)
                continue;
            // Marked only once accepted: an arc refused under one aided layer may still pass under
            // another, where a different layer is left out of the comparison.
            listed.insert(arc);
            m_aidedArcs.push_back(arc);
        }
    }
    filter.reset();
}

} // namespace RefineKernel
} // namespace Vel
