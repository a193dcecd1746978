// The set-up steps of the road passes.

#include "RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>

namespace Vel {
namespace RefineKernel {
namespace RoadShapeDetail {

// Prepares the two lookups the road passes read, arc lengths by arc and arcs by name and layer,
// and removes arcs from index and topology together. Both lookups hold plain arc pointers, so they
// must be rebuilt from empty once the topology has changed by another way.
void rebuildArcLengths(Algorithm::Topology* topology, RoadArcLengths& lengths)
{
    lengths.clear();
    if (topology == nullptr)
        return;
    const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs = topology->getTopoArcs();
    lengths.reserve(arcs.size());
    // An arc without a line still gets an entry, of length 0.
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

void collectRoadArcs(const TopologyArcFilter& filter, int nameId, RoadArcSet& out)
{
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> found;
    const std::size_t layers = filter.getLayerCount();
    // The search adds to found, so one vector gathers the name's arcs from all layers.
    for (std::size_t i = 0; i < layers; ++i)
        filter.searchTopoArcs(nameId, filter.getLayerID(i), found);
    for (Algorithm::TopoArc* arc : found)
        if (arc != nullptr)
            out.insert(arc);
}

void removeArcsAtOnce(Algorithm::Topology* topology, TopologyArcFilter& filter,
                      Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs)
{
    if (topology == nullptr || arcs.empty())
        return;
    // The index goes first, while the arc pointers are still valid.
    if (!filter.getTopoArcs().empty())
        filter.updateRemoveArc(arcs);
    Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(arcs, false);
    topology->updateArcPostProcess(info);
}

} // namespace RoadShapeDetail
} // namespace RefineKernel
} // namespace Vel
