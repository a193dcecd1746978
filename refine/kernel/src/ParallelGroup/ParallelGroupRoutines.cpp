// Free routines of the parallel-line grouping.

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <unordered_set>

namespace Vel {
namespace RefineKernel {

void partitionArcsByLayerIDs(const std::set<int>& layerIds, const Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes,
                             const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs, ParallelArcSet& others,
                             ParallelArcSet& inLayers)
{
    // Only asked whether it holds a spoke: a hash set serves.
    std::unordered_set<const Algorithm::TopoArc*> given;
    for (const Algorithm::TopoArc* arc : arcs)
        if (arc != nullptr)
            given.insert(arc);
    for (const Algorithm::TopoNode* node : nodes) {
        if (node == nullptr)
            continue;
        for (Algorithm::TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr || given.count(spoke) == 0)
                continue;
            if (layerIds.count(spoke->getLayerID()) == 0)
                others.insert(spoke);
            else
                inLayers.insert(spoke);
        }
    }
}

} // namespace RefineKernel
} // namespace Vel
