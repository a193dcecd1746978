// Side roads across a jog or a gap given one name id. The names are those
// the arcs carry as each step starts (the gap step sees the jog's).

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include "../NameLinking.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>

#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoNode;

void RoadNetworkProcessor::linkAcrossJogs(Algorithm::TopoSerialSet<TopoNode>& linkedNodes)
{
    const SpokeRule rule;
    RoadArcList shortArcs;
    collectShortArcs(m_topology->getTopoArcs(), m_linkStrokeEpsilon, rule, shortArcs);
    NameLinkMap links;
    linkAcrossShortArcs(shortArcs, m_tLinkAngleEpsilon, rule, linkedNodes, links);
    applyNameLinks(links, m_topology->getTopoArcs());
}

void RoadNetworkProcessor::dealTNodeLink(double distance, Algorithm::TopoSerialSet<TopoNode>& linkedNodes)
{
    if (m_topology == nullptr || distance <= 0.0)
        return;
    const std::vector<TopoNode*> nodes(m_topology->getTopoNodes().begin(), m_topology->getTopoNodes().end());
    Algorithm::Topology& topology = *m_topology;
    const NearNodeSearch near = [&topology](const Geometries::Envelope& window, std::vector<TopoNode*>& found) {
        const Algorithm::AlgorithmVectorT<TopoNode*> hits = topology.searchTopoNodes(window);
        found.insert(found.end(), hits.begin(), hits.end());
    };
    FacingNodeRule rule;
    rule.distance = distance;
    rule.angle = m_tLinkAngleEpsilon;
    rule.shareArc = false;
    NameLinkMap links;
    linkFacingNodes(nodes, near, rule, linkedNodes, links);
    applyNameLinks(links, m_topology->getTopoArcs());
}

} // namespace RefineKernel
} // namespace Vel
