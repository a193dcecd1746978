// The orders of the mesh thinning's candidates and end chains.

#include "MeshCandidates.h"

#include <RefineKernel/RoadShape/RoadMeshDensitySelect.h>

#include <Algorithm/topology/TopoArc.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {

namespace {

// Ranks the roads that may go from a mesh, and the end chains of a branched road, so that the
// front element is the one to take. The control bits and the sort type pick one of four key
// orders, and the comparison walks that order's keys until one differs. Records that tie on all of
// them fall back to the serial of the first arc in their sets.
std::uint64_t meshFirstArcSerial(const RoadArcSet& arcs)
{
    return arcs.empty() || *arcs.begin() == nullptr ? 0 : (*arcs.begin())->getSerial();
}

// -1, 0 or 1 as a goes before, ties with or goes after b when the smaller
// value goes first.
template <class T>
int meshKeyOrder(const T& a, const T& b)
{
    // Values where neither is less tie, so the next key decides.
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareMeshCandidates(const MeshRoadCandidate& a, const MeshRoadCandidate& b, MeshCandidateOrder order)
{
    // Swapped arguments put the greater value first: layers 5 for a and 3 for b compare 3 with 5
    // and give -1, so a leads.
    int c = meshKeyOrder(b.layerID, a.layerID);
    if (c != 0)
        return c;
    switch (order) {
    case MeshCandidateOrder::Chain:
        return meshKeyOrder(a.roadLength, b.roadLength);
    case MeshCandidateOrder::Share:
        if ((c = meshKeyOrder(b.meshShare, a.meshShare)) != 0 || (c = meshKeyOrder(a.curvityFlag, b.curvityFlag)) != 0 ||
            (c = meshKeyOrder(a.roadLength, b.roadLength)) != 0)
            return c;
        return meshKeyOrder(a.touchCount, b.touchCount);
    case MeshCandidateOrder::Touch:
        if ((c = meshKeyOrder(a.curvityFlag, b.curvityFlag)) != 0 || (c = meshKeyOrder(a.touchCount, b.touchCount)) != 0)
            return c;
        // Swapped again: the greater compactness goes first.
        return meshKeyOrder(b.mergedCompactness, a.mergedCompactness);
    case MeshCandidateOrder::Default:
        break;
    }
    if ((c = meshKeyOrder(a.curvityFlag, b.curvityFlag)) != 0 || (c = meshKeyOrder(a.roadLength, b.roadLength)) != 0 ||
        (c = meshKeyOrder(a.touchCount, b.touchCount)) != 0)
        return c;
    return meshKeyOrder(b.mergedCompactness, a.mergedCompactness);
}

} // namespace

MeshCandidateOrder meshCandidateOrder(std::uint64_t controlType, unsigned char sortType)
{
    // The tests run by precedence: with both control bits set, chain mode wins and the share is
    // not ranked.
    if ((controlType & RoadMeshDensitySelect::kChainMode) != 0)
        return MeshCandidateOrder::Chain;
    if ((controlType & RoadMeshDensitySelect::kBoundMeshShare) != 0)
        return MeshCandidateOrder::Share;
    if ((sortType & RoadMeshDensitySelect::kSortByTouch) != 0)
        return MeshCandidateOrder::Touch;
    return MeshCandidateOrder::Default;
}

void sortMeshCandidates(std::vector<MeshRoadCandidate>& candidates, MeshCandidateOrder order)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [order](const MeshRoadCandidate& a, const MeshRoadCandidate& b) {
                         const int c = compareMeshCandidates(a, b, order);
                         // The serial decides only when every key of the order ties.
                         return c != 0 ? c < 0 : meshFirstArcSerial(a.arcs) < meshFirstArcSerial(b.arcs);
                     });
}

void sortEndChains(std::vector<EndChainCandidate>& chains)
{
    std::stable_sort(chains.begin(), chains.end(), [](const EndChainCandidate& a, const EndChainCandidate& b) {
        if (a.layerID != b.layerID)
            return a.layerID > b.layerID;
        // Length counts only within one layer: a short chain on layer 4 goes before a long one on
        // layer 3.
        if (a.length != b.length)
            return a.length > b.length;
        return meshFirstArcSerial(a.arcs) < meshFirstArcSerial(b.arcs);
    });
}

} // namespace RefineKernel
} // namespace Vel
