/*
 * Collects the input of a topology check, namely stores, FID selections, field names and
 * tolerances, and holds the topology along with the name lists recorded per layer. The topology
 * parameters are kept here and reach the topology when setTopoParameters is called, which needs a
 * topology to be set first. recordLayerNameList fills the lists that the name-id queries read, and
 * clearTopology empties them again.
 */
#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>

namespace Vel {
namespace OverlayOps {

using Algorithm::Topology;
using StoreCore::DataStore;
using StoreCore::StoreCoreVectorT;

namespace {

// The topology defaults, except that the hub keeps the link FIDs and
// normalizes the main ids unless told otherwise.
Algorithm::TopologyParameters hubDefaults()
{
    // Shared by the constructor and clearTopology, so a parameter reset leads back to the state of
    // a new object.
    Algorithm::TopologyParameters parameters;
    parameters.memoryLinkFIDs = true;
    parameters.mainIDNormalize = true;
    return parameters;
}

// buildUserTopo runs every step unless told otherwise.
const std::uint64_t kDefaultTopoProcessType = Algorithm::kStepsAll;

std::string textOf(const char* text)
{
    // Building a std::string from a null pointer is undefined, so null becomes an empty text.
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

DataSpatialCheck::DataSpatialCheck()
    : m_topologyParameters(hubDefaults()),
      m_tesselationMode(false),
      m_linkNameIdToArc(true),
      m_distinguishLayerIdOfNameId(true),
      m_voidNameIdNegativeOne(false),
      m_sortedNameIds(false),
      m_valueNameIds(false),
      m_topoProcessType(kDefaultTopoProcessType),
      m_boundingBox(false),
      m_arcSimplifyTolerance(0),
      m_arcSimplifyStyle(3),
      m_breakFittingTolerance(0),
      m_maxAttributeId(0)
{
}

DataSpatialCheck::~DataSpatialCheck() = default;

// Lets the owning pointer give the topology back through destroyTopology instead of delete.
void DataSpatialCheck::TopologyDeleter::operator()(Topology* topology) const
{
    Topology::destroyTopology(topology);
}

DataSpatialCheck* DataSpatialCheck::create()
{
    return new DataSpatialCheck();
}

void DataSpatialCheck::destroy(DataSpatialCheck*& check)
{
    delete check;
    check = nullptr;
}

// The flag concerns the topology half alone; stores, selections and field lists are dropped either
// way.
void DataSpatialCheck::reset(bool resetParameters)
{
    clearDataStores();
    clearTopology(resetParameters);
}

// The attribute field and the other single settings stay; of the numbers, just the highest
// attribute id goes back to 0.
void DataSpatialCheck::clearDataStores()
{
    m_originStores.clear();
    m_fidFilters.clear();
    m_tesselationStores.clear();
    m_nameFields.clear();
    m_subNameFields.clear();
    m_sharedNoSimplifyLayerIds.clear();
    m_layerSimplifyTolerances.clear();
    m_exportLayerIds.clear();
    m_importConnection.clear();
    m_exportConnection.clear();
    m_maxAttributeId = 0;
}

void DataSpatialCheck::clearTopology(bool resetParameters)
{
    // Done before the null test, so the parameters are reset even when no topology is held.
    if (resetParameters)
        m_topologyParameters = hubDefaults();
    if (m_topology != nullptr)
        m_topology->clear(resetParameters);
    // Emptied whatever the flag says, because recordLayerNameList skips layers that already have a
    // list and would otherwise keep the old names.
    m_layerNameLists.clear();
}

// With takeOver the object becomes the owner of the topology; without it a clone is held and the
// caller keeps the original.
void DataSpatialCheck::setTopology(Topology* topology, bool takeOver)
{
    // Resetting the owner to the pointer it already holds would destroy the topology and leave the
    // pointer dangling.
    if (takeOver && topology == m_topology.get())
        return;
    if (topology == nullptr)
        m_topology.reset();
    else
        m_topology.reset(takeOver ? topology : topology->clone());
}

void DataSpatialCheck::setTopologyDirectly(Topology* topology)
{
    // Gives up the held topology without destroying it, unlike setTopology, so whoever else has
    // its pointer is then responsible for it. The new one is owned from here on.
    m_topology.release();
    m_topology.reset(topology);
}

void DataSpatialCheck::setTopoParameters()
{
    if (m_topology == nullptr)
        return;
    m_topology->setParameters(m_topologyParameters);
}

// ---- Origin stores and selections -----------------------------------------

void DataSpatialCheck::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_originStores.push_back(store);
}

DataStore* DataSpatialCheck::getOriginDataStore(std::uint64_t index) const
{
    return index < m_originStores.size() ? m_originStores[index] : nullptr;
}

void DataSpatialCheck::addOriginDataStoreFilter(DataStore* store, const StoreCoreVectorT<int>& fids)
{
    // A registration with no ids is still recorded: it makes the build skip
    // the store rather than read all of it.
    StoreCoreVectorT<int>& selection = m_fidFilters[store];
    // Repeated calls for a store add up and duplicates stay: 3, 5 followed by 5 gives 3, 5, 5.
    for (int fid : fids)
        selection.push_back(fid);
}

void DataSpatialCheck::addOriginDataStoreFilter(DataStore* store, const char* where)
{
    if (store == nullptr)
        return;
    // A query that finds nothing still registers the store with an empty selection, which excludes
    // it from the build.
    addOriginDataStoreFilter(store, store->CriteriaQuery(where != nullptr ? where : "", nullptr,
                                                         StoreCore::SpatialOperations_Intersects));
}

void DataSpatialCheck::addTesselationDataStore(DataStore* store)
{
    if (store != nullptr)
        m_tesselationStores.insert(store);
}

// ---- Texts and settings -----------------------------------------------------

void DataSpatialCheck::setImportTopoConnectionString(const char* text)
{
    m_importConnection = textOf(text);
}

void DataSpatialCheck::setExportTopoConnectionString(const char* text)
{
    m_exportConnection = textOf(text);
}

void DataSpatialCheck::setAttributeField(const char* name)
{
    m_attributeField = textOf(name);
}

void DataSpatialCheck::addNameFields(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_nameFields.push_back(name);
}

void DataSpatialCheck::addSubNameField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_subNameFields.push_back(name);
}

void DataSpatialCheck::addSharedNoSimplifyLayerID(int layerId)
{
    m_sharedNoSimplifyLayerIds.insert(layerId);
}

void DataSpatialCheck::addSimplifyToleranceOfLayerID(int layerId, double tolerance)
{
    m_layerSimplifyTolerances.insert(std::make_pair(layerId, tolerance));
}

void DataSpatialCheck::setExportLayerIDs(const StoreCoreVectorT<int>& layerIds)
{
    m_exportLayerIds = layerIds;
}

// ---- Name-id queries ----------------------------------------------------------

int DataSpatialCheck::getVoidNameID(int layerId) const
{
    // The result -1 means either that the layer has no list or that none of its names is empty.
    auto layer = m_layerNameLists.find(layerId);
    if (layer == m_layerNameLists.end())
        return -1;
    for (const auto& entry : layer->second) {
        if (entry.second.empty())
            return entry.first;
    }
    return -1;
}

std::uint64_t DataSpatialCheck::getLayerNameIDSize(int layerId) const
{
    auto layer = m_layerNameLists.find(layerId);
    return layer == m_layerNameLists.end() ? 0 : layer->second.size();
}

void DataSpatialCheck::getLayerName(int layerId, StoreCoreVectorT<int>& nameIds,
                                    StoreCoreVectorT<const char*>& keys) const
{
    auto layer = m_layerNameLists.find(layerId);
    if (layer == m_layerNameLists.end())
        return;
    // Appends to both vectors in step, so nameIds[i] belongs to keys[i] if they were of equal
    // length before. The key pointers refer to the strings stored here and end with the next
    // clearTopology.
    for (const auto& entry : layer->second) {
        nameIds.push_back(entry.first);
        keys.push_back(entry.second.c_str());
    }
}

// An unknown layer or id leaves key untouched, so the caller has to set it beforehand to notice a
// miss.
void DataSpatialCheck::getNameIDContent(int layerId, int nameId, const char*& key) const
{
    auto layer = m_layerNameLists.find(layerId);
    if (layer == m_layerNameLists.end())
        return;
    auto entry = layer->second.find(nameId);
    if (entry != layer->second.end())
        key = entry->second.c_str();
}

void DataSpatialCheck::recordLayerNameList(int layerId, const NameKeyMap& names)
{
    // A list left from an earlier build (not cleared in between) stays.
    if (m_layerNameLists.count(layerId) != 0)
        return;
    // The build's map leads from key to id and is turned round here, since the queries look up by
    // id: the pair "A", 1 is stored as 1, "A".
    LayerNameList& list = m_layerNameLists[layerId];
    for (const auto& entry : names)
        list.insert(std::make_pair(entry.second, entry.first));
}

} // namespace OverlayOps
} // namespace Vel
