// Stroke numbers on the arcs, each numbering from the run's first lists.

#include "StrokeNaming.h"

#include <Algorithm/topology/TopoArc.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;

// Only the first call for an arc counts; later ones would record lists that a numbering has
// already changed.
void KeptSharedNameIDs::keep(const TopoArc* arc)
{
    if (arc == nullptr || m_lists.count(arc) != 0)
        return;
    const auto& shared = arc->getSharedNameIDs();
    m_lists.emplace(arc, std::vector<int>(shared.begin(), shared.end()));
}

void KeptSharedNameIDs::restore(TopoArc* arc) const
{
    const auto found = arc == nullptr ? m_lists.end() : m_lists.find(arc);
    if (found == m_lists.end())
        return;
    auto& shared = arc->getSharedNameIDs();
    shared.clear();
    for (int v : found->second)
        shared.push_back(v);
}

void numberStrokes(const Algorithm::AlgorithmVectorT<RoadArcList>& strokes, int firstNameID,
                   const Algorithm::TopoSerialSet<TopoArc>& runArcs, const KeptSharedNameIDs& kept)
{
    // Without this, each numbering would add its pairs behind those of the one before.
    for (TopoArc* arc : runArcs)
        kept.restore(arc);
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const int nameID = firstNameID + static_cast<int>(i);
        // An arc in two strokes gets a pair from each and ends with the later stroke's name id.
        // With firstNameID 100, the third stroke's arcs get 102.
        for (TopoArc* arc : strokes[i]) {
            if (arc == nullptr)
                continue;
            arc->setNameID(nameID);
            arc->getSharedNameIDs().push_back(arc->getLayerID());
            arc->getSharedNameIDs().push_back(nameID);
        }
    }
    // An arc that began with an empty list and lies in one stroke holds a single pair, repeating
    // its own layer and name ids, so the list is emptied. In two strokes it has four entries and
    // keeps them.
    for (TopoArc* arc : runArcs)
        if (arc->getSharedNameIDs().size() == 2)
            arc->getSharedNameIDs().clear();
}

} // namespace RefineKernel
} // namespace Vel
