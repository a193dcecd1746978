/*
 * Reduces features to points for a selection made by the caller, then turns the selected points
 * back into features. entityToPoint() fills m_smashPoints from the source layers; the caller hands
 * the chosen positions in that list to setSelectedResult(); pointToEntity() writes the matching
 * features, layer by layer. Source layers, priors and outputs are parallel lists matched by
 * position, and both steps check them first.
 */
#include <RefineOps/PointSelect/DataSmashToPoint.h>

#include "PointRepresentatives.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <utility>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

constexpr std::size_t kSmashBlock = 512;

} // namespace

DataSmashToPoint* DataSmashToPoint::create()
{
    return new DataSmashToPoint();
}

void DataSmashToPoint::destroy(DataSmashToPoint*& smash)
{
    delete smash;
    smash = nullptr;
}

// The prior is dropped along with a null store, since a lone prior would shift those of all later
// layers.
void DataSmashToPoint::addSourceLayer(DataStore* store, double prior)
{
    if (store == nullptr)
        return;
    m_sourceLayers.push_back(store);
    m_priors.push_back(prior);
}

void DataSmashToPoint::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputLayers.push_back(store);
}

void DataSmashToPoint::setRemoveEqualAtrributeField(const char* field)
{
    m_removeEqualField = field != nullptr ? field : "";
}

// The values are positions in m_smashPoints, so a selection has meaning only for the points it was
// made from. They are checked in pointToEntity(), not here.
void DataSmashToPoint::setSelectedResult(const Algorithm::AlgorithmVectorT<std::size_t>& selected)
{
    m_selectedResult.assign(selected.begin(), selected.end());
}

void DataSmashToPoint::reset()
{
    m_sourceLayers.clear();
    m_priors.clear();
    m_outputLayers.clear();
    m_smashPoints.clear();
}

bool DataSmashToPoint::checkLists() const
{
    if (m_sourceLayers.empty())
        return LastError::fail("point smashing", "no source layer");
    if (m_outputLayers.size() != m_sourceLayers.size())
        return LastError::fail("point smashing", std::to_string(m_sourceLayers.size()) + " source layers but "
                                                     + std::to_string(m_outputLayers.size()) + " output layers");
    if (m_priors.size() != m_sourceLayers.size())
        return LastError::fail("point smashing", std::to_string(m_sourceLayers.size()) + " source layers but "
                                                     + std::to_string(m_priors.size()) + " priors");
    // The layer index is stored in 16 bits, so 65536 layers, numbered 0 to 65535, are the most
    // that fit without wrapping.
    if (m_sourceLayers.size() > 0xFFFFu + 1u)
        return LastError::fail("point smashing", "more source layers than a point's layer index can tell apart");
    return true;
}

void DataSmashToPoint::processRemoveEqualAtrribute(DataStore* store, StoreCore::StoreCoreVectorT<int>& ids) const
{
    PointRepresentatives::removeEqualAttribute(store, m_removeEqualField, ids);
}

// Appends to m_smashPoints without clearing it. Points of an earlier call keep their positions,
// and reset() is what empties the list.
bool DataSmashToPoint::entityToPoint()
{
    LastError::clear();
    if (!checkLists())
        return false;
    for (std::size_t a = 0; a < m_sourceLayers.size(); ++a) {
        DataStore* store = m_sourceLayers[a];
        StoreCore::StoreCoreVectorT<int> ids = PointRepresentatives::allFeatureIds(store);
        if (!ids.empty())
            processRemoveEqualAtrribute(store, ids);
        // The list is tested again because the removal of equal attributes may have changed it.
        if (ids.empty())
            continue;
        const double weight = m_priors[a];
        const auto layer = static_cast<std::uint16_t>(a);
        // Each point carries its layer's prior as weight, and the layer and FID by which
        // pointToEntity() finds the feature again.
        PointRepresentatives::readPoints(store, ids, kSmashBlock, false, [&](int fid, double x, double y) {
            m_smashPoints.push_back(SmashPoint{x, y, weight, fid, layer});
        });
    }
    return true;
}

bool DataSmashToPoint::pointToEntity()
{
    LastError::clear();
    if (!checkLists())
        return false;
    if (m_selectedResult.empty())
        return LastError::fail("point smashing", "no point is selected");
    if (m_smashPoints.empty())
        return LastError::fail("point smashing", "no point was smashed");
    // The whole selection is checked before the first write, so a bad index leaves the outputs
    // untouched. The layer is checked too, as the source list may have become shorter since the
    // points were made.
    for (std::size_t index : m_selectedResult) {
        if (index >= m_smashPoints.size())
            return LastError::fail("point smashing", "selected index " + std::to_string(index) + " is past the "
                                                         + std::to_string(m_smashPoints.size()) + " smashed points");
        if (m_smashPoints[index].layerIndex >= m_sourceLayers.size())
            return LastError::fail("point smashing", "selected point " + std::to_string(index) + " names layer "
                                                         + std::to_string(m_smashPoints[index].layerIndex)
                                                         + ", which is no source layer now");
    }
    // Grouped by layer; within a layer the selection's order is kept.
    std::vector<std::size_t> order(m_selectedResult);
    // For selected points 5, 2, 7 on layers 1, 0, 1 the order becomes 2, 5, 7. This lets the loop
    // below write a layer's points in a single call.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return m_smashPoints[a].layerIndex < m_smashPoints[b].layerIndex;
    });
    for (std::size_t begin = 0; begin < order.size();) {
        const std::uint16_t layer = m_smashPoints[order[begin]].layerIndex;
        std::vector<PointRepresentatives::ChosenPoint> chosen;
        std::size_t end = begin;
        for (; end < order.size() && m_smashPoints[order[end]].layerIndex == layer; ++end) {
            const SmashPoint& point = m_smashPoints[order[end]];
            chosen.push_back(PointRepresentatives::ChosenPoint{point.featureId, point.x, point.y});
        }
        // The first layer that fails ends the run, and the layers after it are not tried.
        if (!PointRepresentatives::writeChosen(m_sourceLayers[layer], m_outputLayers[layer], chosen, kSmashBlock))
            return false;
        begin = end;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
