/*
 * Holds the layers and settings of a grid-based point selection and starts the run. Sources,
 * outputs and priors are parallel lists joined by position, so select() compares their lengths
 * before it chooses a pass. The single-layer and multi-layer passes call back into
 * processGridParameter, which turns a grid size and a selection rate into cell counts and a quota
 * per cell.
 */
#include <RefineOps/PointSelect/DataGridSelector/DataGridSelector.h>

#include <RefineOps/PointSelect/DataGridSelector/GridQuota.h>

#include "../PointRepresentatives.h"

#include <Geometries/Envelope.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::LastError;

DataGridSelector* DataGridSelector::create()
{
    return new DataGridSelector();
}

void DataGridSelector::destroy(DataGridSelector*& selector)
{
    delete selector;
    selector = nullptr;
}

// Starts the source list over with one entry of prior 1.0. A null store is listed too;
// singleLayerSelect refuses it.
void DataGridSelector::setSourceLayer(DataStore* store)
{
    m_sourceLayer = store;
    m_sourceLayers.clear();
    m_sourceLayers.push_back(store);
    m_priors.assign(1, 1.0);
}

void DataGridSelector::setOutputLayer(DataStore* store)
{
    m_outputLayer = store;
    m_outputLayers.clear();
    m_outputLayers.push_back(store);
}

void DataGridSelector::addSourceLayer(DataStore* store, double prior)
{
    // Skipping both entries keeps the priors in step with the sources. An output added for the
    // skipped source then makes select() fail on the list lengths.
    if (store == nullptr)
        return;
    m_sourceLayers.push_back(store);
    m_priors.push_back(prior);
}

void DataGridSelector::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputLayers.push_back(store);
}

// Matters only for a store that is also a source layer, since the passes look up their sources in
// this set.
void DataGridSelector::addConstraintLayer(DataStore* store)
{
    if (store != nullptr)
        m_constraintLayers.insert(store);
}

void DataGridSelector::setLayerSelectRate(DataStore* store, double rate)
{
    // A rate of 0 or less is ignored and leaves an earlier rate standing.
    if (store != nullptr && rate > 0.0)
        m_layerSelectRates[store] = rate;
}

void DataGridSelector::setRemoveEqualAtrributeField(const char* field)
{
    m_removeEqualField = field != nullptr ? field : "";
}

void DataGridSelector::reset()
{
    m_sourceLayers.clear();
    m_priors.clear();
    m_outputLayers.clear();
    m_candidateIds.clear();
    m_constraintLayers.clear();
    m_layerSelectRates.clear();
}

bool DataGridSelector::select()
{
    LastError::clear();
    if (m_sourceLayers.empty())
        return LastError::fail("grid point selection", "no source layer");
    if (m_sourceLayers.size() != m_outputLayers.size())
        return LastError::fail("grid point selection", std::to_string(m_sourceLayers.size()) + " source layers but "
                                                           + std::to_string(m_outputLayers.size()) + " output layers");
    if (m_priors.size() != m_sourceLayers.size())
        return LastError::fail("grid point selection", std::to_string(m_sourceLayers.size()) + " source layers but "
                                                           + std::to_string(m_priors.size()) + " priors");
    if (m_onlyMinDistanceValid)
        return bufferSelect();
    if (m_sourceLayers.size() == 1) {
        m_sourceLayer = m_sourceLayers[0];
        m_outputLayer = m_outputLayers[0];
        // Must be set before the pass runs, because processGridParameter counts features by this
        // flag.
        m_singleLayer = true;
        return singleLayerSelect();
    }
    m_singleLayer = false;
    return mutltiLayerSelect();
}

bool DataGridSelector::processGridParameter(const Geometries::Envelope& extent)
{
    // One missing count is enough to have both derived from the size.
    const bool noGrid = m_gridWidthNum < 1 || m_gridHeightNum < 1;
    if (noGrid && m_gridSize <= 0.0)
        return LastError::fail("grid point selection", "neither grid counts nor a grid size above 0");
    if (m_gridSelNum < 1 && m_selRate <= 0.0)
        return LastError::fail("grid point selection", "neither a cell quota nor a selection rate above 0");
    // An extent of 100 by 60 with size 40 gives 2.5 and 1.5, hence 2 columns and 1 row.
    if (noGrid)
        GridQuota::deriveGridCounts(extent.getWidth(), extent.getHeight(), m_gridSize, m_gridWidthNum, m_gridHeightNum);
    if (m_selRate <= 0.0)
        return true;
    long long count = 0;
    if (m_singleLayer) {
        count = m_sourceLayer != nullptr ? m_sourceLayer->GetFeatureCount(true) : 0;
    } else {
        for (DataStore* store : m_sourceLayers)
            if (m_constraintLayers.empty() || m_constraintLayers.count(store) == 0)
                count += store->GetFeatureCount(true);
    }
    // The cell product is taken in long long so that a large grid does not overflow int. 1200
    // features at rate 0.25 on 10 by 5 cells give 300 / 50 = 6 per cell, which replaces a quota
    // set before.
    m_gridSelNum = GridQuota::cellQuotaOf(count, m_selRate, static_cast<long long>(m_gridWidthNum) * m_gridHeightNum);
    if (m_selMaxRate > 0.0 && m_selMaxRate > m_selRate)
        m_gridSelMaxNum = GridQuota::cellMaximumOf(m_selMaxRate, m_selRate, m_gridSelNum);
    return true;
}

void DataGridSelector::processRemoveEqualAtrribute(DataStore* store, StoreCore::StoreCoreVectorT<int>& ids) const
{
    PointRepresentatives::removeEqualAttribute(store, m_removeEqualField, ids);
}

} // namespace RefineOps
} // namespace Vel
