#ifndef VEL_REFINEKERNEL_PARALLELGROUPROUTINES_H
#define VEL_REFINEKERNEL_PARALLELGROUPROUTINES_H

// Free routines the classes of the parallel-line grouping share.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <set>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

// Arc sets of the grouping, in creation order.
typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> ParallelArcSet;

// Sorts the given arcs by layer: every given arc among the spokes of the
// nodes goes into others when its layer ID is not one of layerIds, else
// into inLayers. An arc that ends at none of the nodes is placed nowhere;
// null entries are skipped. The outputs are added to.
void partitionArcsByLayerIDs(const std::set<int>& layerIds,
                             const Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes,
                             const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs, ParallelArcSet& others,
                             ParallelArcSet& inLayers);

} // namespace RefineKernel
} // namespace Vel

#endif
