#include <CartoOps/boundary/DataBoundarySplitRepair.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <new>
#include <string>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::Topology;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace BSA = BoundarySplitArcs;

DataBoundarySplitRepair::DataBoundarySplitRepair()
{
    m_frame.setIsOnlyArcBuilder(false);
}

DataBoundarySplitRepair::~DataBoundarySplitRepair()
{
    reset();
}

DataBoundarySplitRepair* DataBoundarySplitRepair::create()
{
    return new (std::nothrow) DataBoundarySplitRepair();
}

void DataBoundarySplitRepair::destroy(DataBoundarySplitRepair*& op)
{
    delete op;
    op = nullptr;
}

DataBoundarySplitRepair* DataBoundarySplitRepair::clone() const
{
    return create();
}

void DataBoundarySplitRepair::dispose()
{
    delete this;
}

void DataBoundarySplitRepair::setSourceLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addSourceLayer(store);
}

void DataBoundarySplitRepair::addSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataBoundarySplitRepair::setResultLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        m_frame.addResultLayer(store);
}

void DataBoundarySplitRepair::addResultLayer(DataStore* store)
{
    m_frame.addResultLayer(store);
}

void DataBoundarySplitRepair::setResultErrorLayers(const StoreList& stores)
{
    m_errorLayers.insert(m_errorLayers.end(), stores.begin(), stores.end());
}

void DataBoundarySplitRepair::addResultErrorLayer(DataStore* store)
{
    m_errorLayers.push_back(store);
}

void DataBoundarySplitRepair::addSpiltLayer(DataStore* store)
{
    if (store != nullptr)
        m_splitLayers.push_back(store);
}

void DataBoundarySplitRepair::addBoundaryLayer(DataStore* store)
{
    if (store != nullptr)
        m_boundaryLayers.push_back(store);
}

void DataBoundarySplitRepair::addSplitSelections(DataStore* store, const FidList& fids)
{
    TopologyEditFrame::addSelection(m_splitSelections, store, fids);
}

void DataBoundarySplitRepair::addSplitSelections(DataStore* store, const char* where)
{
    // "<..>" is the mission files' mark for a layer without a selection; a
    // text matching nothing adds none either.
    if (where != nullptr && std::string(where) == "<..>")
        return;
    TopologyEditFrame::addSelection(m_splitSelections, store, TopologyEditFrame::selectWhere(store, where));
}

void DataBoundarySplitRepair::setFuzzyTolerance(double value)
{
    getDataSpatialCheck()->setFuzzyTolerance(value);
}

void DataBoundarySplitRepair::setIntersectionEpsilon(double value)
{
    getDataSpatialCheck()->setIntersectionEpsilon(value);
}

void DataBoundarySplitRepair::setRedundancyVertexTolerance(double value)
{
    getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

void DataBoundarySplitRepair::setLinkArcStyle(unsigned char style)
{
    getDataSpatialCheck()->setLinkArcStyle(style);
}

void DataBoundarySplitRepair::setMemeoryLinkFIDs(bool value)
{
    getDataSpatialCheck()->setMemeoryLinkFIDs(value);
}

void DataBoundarySplitRepair::setTesselationMode(bool value)
{
    getDataSpatialCheck()->setTesselationMode(value);
}

void DataBoundarySplitRepair::setPrecision(int precision)
{
    getDataSpatialCheck()->setPrecision(precision);
}

void DataBoundarySplitRepair::buildTopology()
{
    if (m_frame.isBuilt())
        return;
    TopologyEditFrame::BuildSettings settings;
    if (m_frame.getIsProcess()) {
        for (DataStore* store : m_sources)
            getDataSpatialCheck()->addOriginDataStore(store);
        if (!m_splitLayers.empty()) {
            for (DataStore* store : m_splitLayers)
                settings.overlays.push_back(TopologyEditFrame::OverlayLayer{store, true, FidList()});
        } else {
            for (const auto& selection : m_splitSelections)
                settings.overlays.push_back(TopologyEditFrame::OverlayLayer{selection.first, false, selection.second});
        }
        settings.appendedLayers.insert(settings.appendedLayers.end(), m_splitLayers.begin(), m_splitLayers.end());
        settings.appendedLayers.insert(settings.appendedLayers.end(), m_boundaryLayers.begin(),
                                       m_boundaryLayers.end());
        settings.filterAppendedByOverlay = true;
    }
    m_frame.buildTopology(settings);
}

bool DataBoundarySplitRepair::cacClassification(Classification& sets)
{
    sets = Classification();
    const int sourceCount = static_cast<int>(m_sources.size());
    const int splitCount = static_cast<int>(m_splitLayers.size());
    if (m_boundaryLayers.empty())
        return LastError::fail("boundary split repair", "no boundary layer is given");
    if (splitCount > 0) {
        if (sourceCount == 0)
            return LastError::fail("boundary split repair", "split layers are given without a source layer");
        for (int i = 0; i < sourceCount; ++i)
            sets.sourceIds.insert(i);
        for (int i = 0; i < splitCount; ++i)
            sets.splitIds.insert(sourceCount + i);
    } else {
        for (int i = 0; i < sourceCount; ++i) {
            DataStore* store = m_sources[static_cast<std::size_t>(i)];
            std::set<int> selected;
            if (const FidList* entry = TopologyEditFrame::selectionOf(m_splitSelections, store))
                selected.insert(entry->begin(), entry->end());
            for (int fid : store->GetSelection()) {
                if (selected.count(fid) != 0)
                    sets.selectedPairs.insert(BSA::LayerFeature(i, fid));
                else
                    sets.unselectedPairs.insert(BSA::LayerFeature(i, fid));
            }
            store->ResetReading();
        }
        if (sets.selectedPairs.empty())
            return LastError::fail("boundary split repair", "the split selections select no source feature");
        if (sets.unselectedPairs.empty())
            return LastError::fail("boundary split repair", "every source feature is selected as a splitter");
    }
    for (int i = 0; i < static_cast<int>(m_boundaryLayers.size()); ++i)
        sets.boundaryIds.insert(sourceCount + splitCount + i);
    return true;
}

void DataBoundarySplitRepair::cacSplitArcs(Topology& topology, ArcList& splitArcs, const Classification& sets)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr || arc->getCommonFIDs().empty())
            continue;
        const BSA::LayerSet layers = BSA::layersOf(*arc);
        if (!BSA::meets(layers, sets.boundaryIds))
            continue;
        bool split = false;
        if (!sets.splitIds.empty()) {
            split = BSA::meets(layers, sets.sourceIds) && BSA::meets(layers, sets.splitIds);
        } else {
            const BSA::PairSet pairs = BSA::pairsOf(*arc);
            split = BSA::meets(pairs, sets.selectedPairs) && BSA::meets(pairs, sets.unselectedPairs);
        }
        if (split)
            splitArcs.push_back(arc);
    }
}

bool DataBoundarySplitRepair::splitRepair()
{
    Topology* topology = m_frame.getTopology();
    if (!m_frame.getIsProcess())
        return LastError::fail("boundary split repair", "processing is switched off");
    if (topology == nullptr)
        return LastError::fail("boundary split repair", "no topology has been built");
    Classification sets;
    if (!cacClassification(sets))
        return false;
    ArcList splitArcs;
    cacSplitArcs(*topology, splitArcs, sets);
    if (splitArcs.empty())
        return LastError::fail("boundary split repair", "no arc is shared by a source, a splitter and a boundary");
    preSplitRepair(*topology, splitArcs, sets);
    splitArcs.clear();
    cacSplitArcs(*topology, splitArcs, sets);
    repairSplitters(*topology, splitArcs, sets);
    return true;
}

bool DataBoundarySplitRepair::exportResultData()
{
    TopologyEditFrame::ExportSettings settings;
    settings.passCoorTransformResolution = true;
    settings.allOriginsToBuilder = true;
    return m_frame.exportResultData(settings);
}

void DataBoundarySplitRepair::reset()
{
    m_frame.reset();
    m_errorLayers.clear();
    m_splitLayers.clear();
    m_boundaryLayers.clear();
    m_splitSelections.clear();
}

} // namespace CartoKernel
} // namespace Vel
