// TopoArcMatch: the renumbering of layers round edge matching (the
// match-edge layer becomes 0, every other layer moves up by one) and its
// restore, moving whole (layer id, feature id) pairs.

#include <RefineKernel/ArcMatch/TopoArcMatch.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <cstddef>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;

namespace {

// Negative layer ids (-1: no layer) are left as they are both ways, so that
// an arc without a layer never becomes a match-edge arc.
int shiftedLayer(int layer, int edgeLayer)
{
    if (layer == edgeLayer)
        return 0;
    return layer < 0 ? layer : layer + 1;
}

int restoredLayer(int layer, int edgeLayer)
{
    if (layer == 0)
        return edgeLayer;
    return layer < 0 ? layer : layer - 1;
}

template <class Renumber>
void renumberListLayers(AlgorithmVectorT<int>& pairs, Renumber renumber)
{
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        pairs[i] = renumber(pairs[i]);
}

// The slot (even index) of the first pair of the layer; -1 when none.
std::ptrdiff_t firstPairOfLayer(const AlgorithmVectorT<int>& pairs, int layer)
{
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == layer)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// The slot of the last pair of a source layer (working layer above 0).
std::ptrdiff_t lastSourcePair(const AlgorithmVectorT<int>& pairs)
{
    std::ptrdiff_t found = -1;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] > 0)
            found = static_cast<std::ptrdiff_t>(i);
    return found;
}

bool listHoldsPair(const AlgorithmVectorT<int>& pairs, int layer, int id)
{
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == layer && pairs[i + 1] == id)
            return true;
    return false;
}

void eraseListPair(AlgorithmVectorT<int>& pairs, std::ptrdiff_t slot)
{
    const auto at = pairs.begin() + slot;
    pairs.erase(at, at + 2);
}

} // namespace

void TopoArcMatch::shiftLayers(int edgeLayer)
{
    const auto shift = [edgeLayer](int layer) { return shiftedLayer(layer, edgeLayer); };
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        AlgorithmVectorT<int>& common = arc->getCommonFIDs();
        AlgorithmVectorT<int>& linked = arc->getLinkFIDs();
        if (arc->getLayerID() != edgeLayer && isMatchEdgeArc(arc, edgeLayer)) {
            // A source arc lying on the match edge is a match-edge arc while
            // the zone is rebuilt: its first match-edge pair and its own
            // pair change places.
            AlgorithmVectorT<int>* list = &common;
            std::ptrdiff_t slot = firstPairOfLayer(common, edgeLayer);
            if (slot < 0) {
                list = &linked;
                slot = firstPairOfLayer(linked, edgeLayer);
            }
            const int id = (*list)[static_cast<std::size_t>(slot) + 1];
            (*list)[static_cast<std::size_t>(slot)] = arc->getLayerID();
            (*list)[static_cast<std::size_t>(slot) + 1] = arc->getID();
            arc->setLayerID(edgeLayer);
            arc->setID(id);
        }
        arc->setLayerID(shift(arc->getLayerID()));
        renumberListLayers(common, shift);
        renumberListLayers(linked, shift);
    }
}

void TopoArcMatch::restoreLayers(int edgeLayer)
{
    const auto restore = [edgeLayer](int layer) { return restoredLayer(layer, edgeLayer); };
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        AlgorithmVectorT<int>& common = arc->getCommonFIDs();
        AlgorithmVectorT<int>& linked = arc->getLinkFIDs();
        if (arc->getLayerID() == 0) {
            // A match-edge own pair gives way to the arc's last pair of a
            // source layer (common list first) and stays in the common list.
            const int edgeId = arc->getID();
            AlgorithmVectorT<int>* list = &common;
            std::ptrdiff_t slot = lastSourcePair(common);
            if (slot < 0) {
                list = &linked;
                slot = lastSourcePair(linked);
            }
            int layer = -1;
            int id = edgeId;
            if (slot >= 0) {
                layer = (*list)[static_cast<std::size_t>(slot)];
                id = (*list)[static_cast<std::size_t>(slot) + 1];
                eraseListPair(*list, slot);
            }
            if (!listHoldsPair(common, 0, edgeId)) {
                common.push_back(0);
                common.push_back(edgeId);
            }
            arc->setLayerID(layer);
            arc->setID(id);
        }
        arc->setLayerID(restore(arc->getLayerID()));
        renumberListLayers(common, restore);
        renumberListLayers(linked, restore);
    }
}

} // namespace RefineKernel
} // namespace Vel
