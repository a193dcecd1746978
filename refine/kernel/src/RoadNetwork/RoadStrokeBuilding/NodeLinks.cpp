// One name id for the two halves of a road that crosses another as two
// T-junctions: staggered by a short connector (T-node links) or facing
// each other along one line (H-node links). Decisions read the names the
// arcs carry as each step starts; the arcs renamed are those the name-id
// index of the run's arcs (the added ones, else the topology's) would list
// under a linked name.

#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include "../NameLinking.h"

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

RoadArcList RoadStrokeBuilding::nameIndexArcs() const
{
    if (!m_topoArcs.empty())
        return m_topoArcs;
    if (m_lineTopology != nullptr)
        return m_lineTopology->getTopoArcs();
    return RoadArcList();
}

void RoadStrokeBuilding::dealTNodeLink(LinkedNodeSet& linkedNodes)
{
    if (m_linkStrokeEpsilon <= 0.0 || m_processArcSet.empty())
        return;
    SpokeRule rule;
    rule.within = m_topoArcs.empty() ? nullptr : &m_processArcSet;
    RoadArcList runArcs;
    for (TopoArc* arc : m_processArcSet)
        runArcs.push_back(arc);
    RoadArcList connectors;
    collectShortArcs(runArcs, m_linkStrokeEpsilon, rule, connectors);
    NameLinkMap links;
    linkAcrossShortArcs(connectors, m_hLinkAngleEpsilon, rule, linkedNodes, links);
    applyNameLinks(links, nameIndexArcs());
}

void RoadStrokeBuilding::dealHNodeLink(LinkedNodeSet& linkedNodes)
{
    if (m_linkStrokeDistanceEpsilon <= 0.0 || m_processArcSet.empty())
        return;
    std::vector<TopoNode*> nodes;
    if (!m_topoArcs.empty()) {
        const Algorithm::AlgorithmVectorT<TopoNode*> fromArcs = Algorithm::TopologyUtil::getNodesFromArcs(m_topoArcs);
        nodes.assign(fromArcs.begin(), fromArcs.end());
    } else if (m_lineTopology != nullptr) {
        nodes.assign(m_lineTopology->getTopoNodes().begin(), m_lineTopology->getTopoNodes().end());
    }
    Algorithm::RTree<std::size_t> tree;
    {
        std::vector<Algorithm::RTreeRect> rects;
        std::vector<std::size_t> ids;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i] == nullptr)
                continue;
            Algorithm::RTreeRect rect;
            rect.m_min[0] = rect.m_max[0] = nodes[i]->getPoint().getX();
            rect.m_min[1] = rect.m_max[1] = nodes[i]->getPoint().getY();
            rects.push_back(rect);
            ids.push_back(i);
        }
        tree.bulkLoad(rects, ids);
    }
    std::vector<std::size_t> hits;
    const NearNodeSearch near = [&](const Geometries::Envelope& window, std::vector<TopoNode*>& found) {
        const double lo[2] = {window.getMinX(), window.getMinY()};
        const double hi[2] = {window.getMaxX(), window.getMaxY()};
        hits.clear();
        tree.searchRect(lo, hi, hits);
        for (std::size_t i : hits)
            found.push_back(nodes[i]);
    };
    FacingNodeRule rule;
    rule.spokes.within = m_topoArcs.empty() ? nullptr : &m_processArcSet;
    rule.distance = m_linkStrokeDistanceEpsilon;
    rule.angle = m_hLinkAngleEpsilon;
    rule.shareArc = true;
    rule.branchByCreation = true;
    rule.keepFirstLink = true;
    NameLinkMap links;
    linkFacingNodes(nodes, near, rule, linkedNodes, links);
    applyNameLinks(links, nameIndexArcs());
}

} // namespace RefineKernel
} // namespace Vel
