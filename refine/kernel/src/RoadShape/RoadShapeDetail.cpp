// The set-up steps of the road passes.

#include "RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/Topology.h>

namespace Vel {
namespace RefineKernel {
namespace RoadShapeDetail {

void rebuildArcLengths(Algorithm::Topology* topology, RoadArcLengths& lengths)
{
    lengths.clear();
    if (topology == nullptr)
        return;
    const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs = topology->getTopoArcs();
    lengths.reserve(arcs.size());
    for (const Algorithm::TopoArc* arc : arcs)
        if (arc != nullptr)
            lengths[arc] = lineLength(arc);
}

void refillArcFilterByNameID(Algorithm::Topology* topology, TopologyArcFilter& filter)
{
    filter.reset();
    if (topology == nullptr)
        return;
    filter.addTopoArc(topology->getTopoArcs());
    filter.setIdentityWithNameID(true);
    filter.buildEntityArcInfo();
}

} // namespace RoadShapeDetail
} // namespace RefineKernel
} // namespace Vel
