/*
 * Answers membership questions from an arc's own pair first and then from its common and link
 * lists, which share two scanning helpers. The layer selection negates the later-layer test, so
 * one source above the limit is enough to drop an arc.
 */
#include "ArcMembership.h"

#include <Algorithm/topology/TopoArc.h>

#include <cstddef>

namespace Vel {
namespace OverlayOps {

namespace {

bool listHoldsPair(const Algorithm::AlgorithmVectorT<int>& list, int layerId, int featureId)
{
    // Integer division leaves out an odd last element, which keeps index 2k + 1 inside the list:
    // five values give two pairs, read at positions 0 to 3.
    const std::size_t pairs = list.size() / 2;
    for (std::size_t k = 0; k < pairs; ++k)
        if (list[2 * k] == layerId && list[2 * k + 1] == featureId)
            return true;
    return false;
}

bool listHasLayerAbove(const Algorithm::AlgorithmVectorT<int>& list, int layerId)
{
    const std::size_t pairs = list.size() / 2;
    for (std::size_t k = 0; k < pairs; ++k)
        if (list[2 * k] > layerId)
            return true;
    return false;
}

} // namespace

bool arcBelongsToFeature(const Algorithm::TopoArc* arc, int layerId, int featureId)
{
    if (arc->getLayerID() == layerId && arc->getID() == featureId)
        return true;
    return listHoldsPair(arc->getCommonFIDs(), layerId, featureId)
        || listHoldsPair(arc->getLinkFIDs(), layerId, featureId);
}

bool arcHasLaterLayer(const Algorithm::TopoArc* arc, int layerId)
{
    return arc->getLayerID() > layerId || listHasLayerAbove(arc->getCommonFIDs(), layerId)
        || listHasLayerAbove(arc->getLinkFIDs(), layerId);
}

void selectArcsUpToLayer(int layerId, const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& input,
                         Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& output)
{
    for (Algorithm::TopoArc* arc : input)
        if (arc != nullptr && !arcHasLaterLayer(arc, layerId))
            output.push_back(arc);
}

} // namespace OverlayOps
} // namespace Vel
