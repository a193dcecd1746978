/*
 * Deletes short dangling arcs and closed loops from a river topology in one pass. Process()
 * gathers the arcs first and hands them over in a single call, and m_deletedArcs keeps that list
 * until the next run clears it.
 */
#include <HydroKernel/RiverNet/RiverNetDeal.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;

RiverNetDeal* RiverNetDeal::create()
{
    return new RiverNetDeal();
}

RiverNetDeal* RiverNetDeal::clone() const
{
    return new RiverNetDeal();
}

void RiverNetDeal::dispose()
{
    delete this;
}

void RiverNetDeal::Process()
{
    deleteIslandAndSingle();
}

void RiverNetDeal::deleteIslandAndSingle()
{
    // The list of an earlier run names arcs already deleted.
    m_deletedArcs.clear();
    if (m_topology == nullptr)
        return;
    const std::vector<TopoArc*> arcs(m_topology->getTopoArcs().begin(), m_topology->getTopoArcs().end());
    Algorithm::TopoSerialSet<TopoArc> listed;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        // Spoke counts are read before anything is deleted, so an arc left dangling by this
        // deletion is not caught in the same run.
        const bool dangling = arc->getStartNode()->getArcSpokeSize() == 1 || arc->getEndNode()->getArcSpokeSize() == 1;
        const bool loop = arc->getStartNode() == arc->getEndNode();
        // With an epsilon of 5, a dangling arc of 4.9 goes and one of 5.0 stays; a loop goes at
        // any length.
        if (((dangling && arc->getLineString()->getLength() < m_lengthEpsilon) || loop) && listed.insert(arc).second)
            m_deletedArcs.push_back(arc);
    }
    m_topology->updateDeleteArc(m_deletedArcs, false);
}

} // namespace HydroKernel
} // namespace Vel
