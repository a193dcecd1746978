// Side roads across a jog or a gap given one name id.

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include "../NameLinking.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>

#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoNode;

namespace {

// The names the arcs carry as the step starts.
void buildNameIndex(Algorithm::Topology& topology, TopologyArcFilter& names)
{
    names.setIdentityWithNameID(true);
    names.addTopoArc(topology.getTopoArcs());
    names.buildEntityArcInfo();
}

} // namespace

void RoadNetworkProcessor::linkAcrossJogs(Algorithm::TopoSerialSet<TopoNode>& linkedNodes)
{
    TopologyArcFilter names;
    buildNameIndex(*m_topology, names);
    const SpokeRule rule;
    RoadArcList shortArcs;
    collectShortArcs(m_topology->getTopoArcs(), m_linkStrokeEpsilon, rule, shortArcs);
    NameLinkMap links;
    linkAcrossShortArcs(shortArcs, m_tLinkAngleEpsilon, rule, linkedNodes, links);
    applyNameLinks(links, names);
}

void RoadNetworkProcessor::dealTNodeLink(double distance, Algorithm::TopoSerialSet<TopoNode>& linkedNodes)
{
    if (m_topology == nullptr || distance <= 0.0)
        return;
    TopologyArcFilter names;
    buildNameIndex(*m_topology, names);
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
    applyNameLinks(links, names);
}

} // namespace RefineKernel
} // namespace Vel
