/*
 * Separates the arcs of net-like areas in a topology from the remaining, tree-like ones.
 * findBoundaryIslandsAndProcess() gathers the arcs in and around the faces of each boundary island
 * and adds them to m_netResult when the island exceeds both the area and the arc count limit.
 * getTreeResult() returns the topology arcs that are not in m_netResult, so it has to run
 * afterwards. m_netResult is appended to and not cleared here, so a second run adds to the first.
 */
#include <HydroKernel/RiverArea/NetpolygonCategory.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>

#include <cmath>
#include <unordered_set>

namespace Vel {
namespace HydroKernel {

using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;

NetpolygonCategory* NetpolygonCategory::create()
{
    return new NetpolygonCategory();
}

NetpolygonCategory* NetpolygonCategory::clone() const
{
    return new NetpolygonCategory();
}

void NetpolygonCategory::dispose()
{
    delete this;
}

void NetpolygonCategory::getIslandSingleArc(Algorithm::Topology* topology, TopoArcVector& arcs) const
{
    if (topology == nullptr)
        return;
    // The same face on both sides means the arc lies inside that face and separates nothing. The
    // null test is needed because an arc with no face on either side would otherwise match as
    // well.
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getRightPolygon() != nullptr && arc->getRightPolygon() == arc->getLeftPolygon())
            arcs.push_back(arc);
}

void NetpolygonCategory::getAllBoundaryArcsAndAllNetPolygonArcs(
    Algorithm::TopologyStandardize& standardize, const Algorithm::AlgorithmVectorT<IslandPolygon*>& islands,
    IslandArcs& out)
{
    for (IslandPolygon* island : islands) {
        if (island == nullptr)
            continue;
        TopoArcVector list;
        Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<NetPolygon*> > levels;
        standardize.getNetPolygonInBoundaryIsland(island, levels);
        // The union of the outline arcs of the faces (B) and of the island
        // (A), each once, after the arcs inside the faces.
        TopoArcVector united;
        // Shared by the faces and the island outline: two faces of three arcs with one arc in
        // common give five arcs here, and outline arcs already met on a face are not added again.
        std::unordered_set<const TopoArc*> seen;
        for (const Algorithm::AlgorithmVectorT<NetPolygon*>& level : levels)
            for (NetPolygon* polygon : level) {
                if (polygon == nullptr)
                    continue;
                for (TopoArc* arc : m_topology->getTopoArcsInNetPolygon(polygon, true))
                    list.push_back(arc);
                for (TopoArc* arc : polygon->getTopoArcs())
                    if (arc != nullptr && seen.insert(arc).second)
                        united.push_back(arc);
            }
        for (TopoArc* arc : island->getTopoArcs())
            if (arc != nullptr && seen.insert(arc).second)
                united.push_back(arc);
        list.insert(list.end(), united.begin(), united.end());
        out.push_back(std::make_pair(island, list));
    }
}

void NetpolygonCategory::findBoundaryIslandsAndProcess()
{
    if (m_topology == nullptr)
        return;
    Algorithm::TopologyStandardize standardize;
    standardize.setTopology(m_topology);
    standardize.setIncludeHierarchy(true);
    standardize.findBoundaryIslands();
    standardize.mapIslandPolygonAndNetPolygon();
    IslandArcs islandArcs;
    getAllBoundaryArcsAndAllNetPolygonArcs(standardize, standardize.getBoundaryIslands(), islandArcs);
    for (const auto& entry : islandArcs) {
        // The sign of the area plays no part. Both limits are exclusive: with an arc limit of 5,
        // an island with 5 arcs is left out and one with 6 is taken.
        const double area = std::fabs(entry.first->getAera());
        const std::uint64_t n = entry.second.size();
        if (area > m_areaEpsilon && n > m_arcsEpsilon && n != 0)
            m_netResult.insert(m_netResult.end(), entry.second.begin(), entry.second.end());
    }
}

NetpolygonCategory::TopoArcVector NetpolygonCategory::getTreeResult()
{
    TopoArcVector out;
    if (m_topology == nullptr)
        return out;
    // The set absorbs arcs that m_netResult holds more than once; the result follows the
    // topology's own arc order, without duplicates.
    const std::unordered_set<const TopoArc*> net(m_netResult.begin(), m_netResult.end());
    std::unordered_set<const TopoArc*> taken;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && net.count(arc) == 0 && taken.insert(arc).second)
            out.push_back(arc);
    return out;
}

} // namespace HydroKernel
} // namespace Vel
