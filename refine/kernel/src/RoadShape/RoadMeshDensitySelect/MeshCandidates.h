#ifndef VEL_REFINEKERNEL_ROADSHAPE_MESHCANDIDATES_H
#define VEL_REFINEKERNEL_ROADSHAPE_MESHCANDIDATES_H

// The records the mesh thinning ranks: the roads of a mesh that may go,
// and the end chains of a branched road's part on the mesh, with their
// orders.

#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace RefineKernel {

struct MeshRoadCandidate {
    // The arcs that would be removed.
    RoadArcSet arcs;
    int nameID = -1;
    // The layer of the set's first arc.
    int layerID = -1;
    std::uint64_t touchCount = 0;
    // 0 when the candidate's curvity is below endStrokeCurvity, else 1.
    double curvityFlag = 0.0;
    double roadLength = 0.0;
    // The set's share of its road's length.
    double meshShare = 0.0;
    double mergedCompactness = 0.0;
};

struct EndChainCandidate {
    RoadArcSet arcs;
    int layerID = -1;
    double length = 0.0;
};

// The candidate orders; every one puts the greatest layer first.
enum class MeshCandidateOrder {
    // Layer, then the shortest road.
    Chain,
    // Layer, the greatest share, the lesser curvity flag, the shortest road,
    // the fewest touching arcs.
    Share,
    // Layer, the lesser curvity flag, the fewest touching arcs, the most
    // compact merged mesh.
    Touch,
    // Layer, the lesser curvity flag, the shortest road, the fewest touching
    // arcs, the most compact merged mesh.
    Default
};

// The order the control bits and the sort type choose: chain mode first,
// then the mesh-share bound, then the sort type's touch bit.
MeshCandidateOrder meshCandidateOrder(std::uint64_t controlType, unsigned char sortType);

// Stable sorts whose last key is the creation serial of the first arc of
// each set (an empty set first), so equal records come out alike on every
// run.
void sortMeshCandidates(std::vector<MeshRoadCandidate>& candidates, MeshCandidateOrder order);
// By layer, greatest first, then by length, longest first.
void sortEndChains(std::vector<EndChainCandidate>& chains);

} // namespace RefineKernel
} // namespace Vel

#endif
