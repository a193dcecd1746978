#pragma once

// Stroke numbers on the arcs: stroke i of a list gives its arcs the name id
// first + i and appends (layer id, that name id) to each arc's shared name
// ids; an arc left with exactly that one pair has its list cleared, so the
// pairs stay only on arcs of several strokes (and on arcs that had shared
// name ids before).
//
// A run may number its strokes more than once (a merge renumbers them, the
// per-entity pass numbers its groups and then the whole). Every numbering
// starts from the lists the arcs had when the run began, so no stroke
// number of an earlier numbering is left behind.

#include <RefineKernel/RoadNetwork/RoadLinkRoutines.h>

#include <Algorithm/topology/TopoSerial.h>

#include <unordered_map>
#include <vector>

namespace Vel {
namespace RefineKernel {

class KeptSharedNameIDs {
public:
    // Keeps the arc's list unless one is kept for it already.
    void keep(const Algorithm::TopoArc* arc);
    void clear() { m_lists.clear(); }
    // Gives the arc its kept list back; an arc with none kept is left alone.
    void restore(Algorithm::TopoArc* arc) const;

private:
    std::unordered_map<const Algorithm::TopoArc*, std::vector<int> > m_lists;
};

// Numbers the strokes from firstNameID; the arcs of the run get their kept
// lists back first.
void numberStrokes(const Algorithm::AlgorithmVectorT<RoadArcList>& strokes, int firstNameID,
                   const Algorithm::TopoSerialSet<Algorithm::TopoArc>& runArcs, const KeptSharedNameIDs& kept);

} // namespace RefineKernel
} // namespace Vel
