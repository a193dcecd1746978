// The life cycle, the registrations, the settings that pass to the spatial
// check, and the build (or import) of the topology.

#include <CartoOps/polygontopo/PolygonSplitAggregation/PolygonSplitAggregation.h>

#include "../SelectedFaces.h"

#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/DataStore.h>

#include <algorithm>
#include <new>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;

PolygonSplitAggregation::PolygonSplitAggregation() = default;

PolygonSplitAggregation::~PolygonSplitAggregation()
{
    reset();
}

PolygonSplitAggregation* PolygonSplitAggregation::create()
{
    return new (std::nothrow) PolygonSplitAggregation();
}

void PolygonSplitAggregation::destroy(PolygonSplitAggregation*& op)
{
    delete op;
    op = nullptr;
}

void PolygonSplitAggregation::addOriginDataStore(DataStore* store)
{
    getDataSpatialCheck()->addOriginDataStore(store);
}

void PolygonSplitAggregation::addSplitSelections(DataStore* store, const FidList& fids)
{
    TopologyEditFrame::addSelection(m_selections, store, fids);
}

// The condition is turned into a list of ids at this call, so features added to the store later
// are not part of the selection.
void PolygonSplitAggregation::addSplitSelections(DataStore* store, const char* where)
{
    TopologyEditFrame::addSelection(m_selections, store, TopologyEditFrame::selectWhere(store, where));
}

// The first registration of a source wins and later ones are ignored. Null on either side
// registers nothing.
void PolygonSplitAggregation::addFlagSplitDataStore(DataStore* source, DataStore* flagStore)
{
    if (source == nullptr || flagStore == nullptr)
        return;
    for (const auto& entry : m_flagStores)
        if (entry.first == source)
            return;
    m_flagStores.emplace_back(source, flagStore);
}

// Gives one store its own answer to the single-link setting. The flag is looked up only while
// m_splitOnlySingleArcLink is on, so it can switch the store off but not on by itself. The first
// entry for a store wins.
void PolygonSplitAggregation::addOnlySingleSplitDataStore(DataStore* store, bool flag)
{
    if (store == nullptr)
        return;
    for (const auto& entry : m_singleLinkStores)
        if (entry.first == store)
            return;
    m_singleLinkStores.emplace_back(store, flag);
}

// Appends to the list and does not empty it first.
void PolygonSplitAggregation::getFlagSplitDataStores(StoreList& out) const
{
    for (const auto& entry : m_flagStores)
        out.push_back(entry.second);
}

void PolygonSplitAggregation::addNameFields(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_nameFields.emplace_back(name);
}

// This setting and those below are kept by the spatial check, so the getters read back what the
// check holds.
void PolygonSplitAggregation::setFuzzyTolerance(double value)
{
    getDataSpatialCheck()->setFuzzyTolerance(value);
}

void PolygonSplitAggregation::setIntersectionEpsilon(double value)
{
    getDataSpatialCheck()->setIntersectionEpsilon(value);
}

void PolygonSplitAggregation::setRedundancyVertexTolerance(double value)
{
    getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

void PolygonSplitAggregation::setPrecision(int precision)
{
    getDataSpatialCheck()->setPrecision(precision);
}

void PolygonSplitAggregation::setTesselationMode(bool value)
{
    getDataSpatialCheck()->setTesselationMode(value);
}

void PolygonSplitAggregation::setSplitArcCheckDuplicate(bool value)
{
    getDataSpatialCheck()->setSplitArcCheckDuplicate(value);
}

double PolygonSplitAggregation::getFuzzyTolerance() const
{
    return getDataSpatialCheck()->getFuzzyTolerance();
}

double PolygonSplitAggregation::getIntersectionEpsilon() const
{
    return getDataSpatialCheck()->getIntersectionEpsilon();
}

double PolygonSplitAggregation::getRedundancyVertexTolerance() const
{
    return getDataSpatialCheck()->getRedundancyVertexTolerance();
}

// Does nothing once the frame has a topology. The name and attribute fields reach the check only
// here and only for a polyline split, so they must be set before the first build.
void PolygonSplitAggregation::buildTopology()
{
    if (m_frame.isBuilt())
        return;
    if (m_polylineSplit) {
        OverlayOps::DataSpatialCheck& check = *getDataSpatialCheck();
        for (const std::string& name : m_nameFields)
            check.addNameFields(name.c_str());
        if (!m_attributeField.empty())
            check.setAttributeField(m_attributeField.c_str());
    }
    m_frame.buildTopology(selectionBuildSettings(m_selections, "split_source"));
}

// Drops the topology state, the selections, the registered stores and the name fields. Settings
// such as m_attributeField, m_polylineSplit and the result stores are not cleared here and apply
// to the next run too, while selections and stores have to be added again.
void PolygonSplitAggregation::reset()
{
    m_frame.reset(false);
    m_selections.clear();
    m_flagStores.clear();
    m_singleLinkStores.clear();
    m_unselectedLayers.clear();
    m_nameFields.clear();
    m_splitCount = 0;
}

} // namespace CartoKernel
} // namespace Vel
