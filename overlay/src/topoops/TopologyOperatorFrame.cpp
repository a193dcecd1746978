/*
 * Collects source stores, feature selections and an optional saved-topology text, and turns them
 * into one topology held by the check object. Stores and selections have to be added before the
 * build, since a built frame answers later builds at once until reset clears it. The build first
 * tries the saved topology if a text is set; when that fails, it computes the topology from the
 * stores instead. The import is also open to callers with a check of their own. Two helpers stand
 * apart from this state: a count comparison and the writing of result geometries to a store.
 */
#include <OverlayOps/topoops/TopologyOperatorFrame.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/FileStem.h>
#include <OverlayOps/TopologyStoreCore.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>

namespace Vel {
namespace OverlayOps {

using Algorithm::Topology;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// The five layers of a saved topology, released with their connections on
// every way out.
struct ImportedLayers {
    DataStore* node = nullptr;
    DataStore* arc = nullptr;
    DataStore* netPolygon = nullptr;
    DataStore* islandPolygon = nullptr;
    DataStore* simpleNode = nullptr;
    ~ImportedLayers()
    {
        // The loop runs over the addresses of the fields, so each release call gets the field
        // itself rather than a copy of the pointer.
        for (DataStore** store : {&node, &arc, &netPolygon, &islandPolygon, &simpleNode})
            DataStoreImport::releaseDataStoreAndConnection(*store, true);
    }
};

} // namespace

TopologyOperatorFrame::TopologyOperatorFrame()
    : m_check(new DataSpatialCheck())
    , m_built(false)
    , m_imported(false)
{
}

TopologyOperatorFrame::~TopologyOperatorFrame()
{
    reset();
}

void TopologyOperatorFrame::addOriginDataStore(DataStore* store)
{
    m_originStores.push_back(store);
}

// The id is the position among the origin stores that are not null, in the order the build hands
// them to the check. In the list A, null, B the store B has id 1. A store listed twice gets its
// first position; an unknown one gets -1.
int TopologyOperatorFrame::layerIdOf(const DataStore* store) const
{
    if (store == nullptr)
        return -1;
    int layerId = 0;
    for (DataStore* origin : m_originStores) {
        if (origin == nullptr)
            continue;
        if (origin == store)
            return layerId;
        ++layerId;
    }
    return -1;
}

// Later calls for the same store add to its selection, and repeated ids are kept. An empty list
// makes no entry, so the store is still read whole, unlike a where text that matches nothing.
void TopologyOperatorFrame::addFilterSelections(DataStore* store, const FidList& fids)
{
    if (store == nullptr || fids.empty())
        return;
    auto entry = std::find_if(m_filters.begin(), m_filters.end(),
                              [store](const FilterEntry& filter) { return filter.first == store; });
    if (entry == m_filters.end()) {
        m_filters.emplace_back(store, fids);
        return;
    }
    entry->second.insert(entry->second.end(), fids.begin(), fids.end());
}

void TopologyOperatorFrame::addFilterSelections(DataStore* store, const char* where)
{
    if (store == nullptr)
        return;
    // The provider runs the text as one bound, read-only query.
    const FidList fids =
        store->CriteriaQuery(where != nullptr ? where : "", nullptr, StoreCore::SpatialOperations_Intersects);
    if (!fids.empty()) {
        addFilterSelections(store, fids);
        return;
    }
    // A text that matches nothing (or that the store refuses) selects
    // nothing: an empty entry makes the build skip the store rather than
    // read it whole.
    const bool known = std::any_of(m_filters.begin(), m_filters.end(),
                                   [store](const FilterEntry& filter) { return filter.first == store; });
    // A store that already has a selection keeps it unchanged: ids 3 and 5 chosen earlier stay
    // chosen when a further text finds nothing.
    if (!known)
        m_filters.emplace_back(store, FidList());
}

void TopologyOperatorFrame::setTopoConnectionString(const char* text)
{
    m_connection = text != nullptr ? text : "";
}

// A semicolon marks a database path with a layer name; without one the text is a shapefile path.
// Only the last semicolon divides, so the path may hold others: "a;b.sqlite;roads" gives
// "a;b.sqlite" and "roads". A text that ends in a semicolon still returns true with an empty
// layer, which importTopologyInto refuses.
bool TopologyOperatorFrame::splitConnection(const std::string& text, Connection& connection)
{
    if (text.empty())
        return false;
    const std::size_t semicolon = text.find_last_of(';');
    if (semicolon != std::string::npos) {
        connection.path = text.substr(0, semicolon);
        connection.layer = text.substr(semicolon + 1);
        connection.sqlite = true;
    } else {
        // Paths are UTF-8 on this system: the text is the path.
        connection.path = text;
        connection.layer = getFileStem(text);
        connection.sqlite = false;
    }
    return true;
}

bool TopologyOperatorFrame::importTopology(const BuildSettings& settings)
{
    return importTopologyInto(*m_check, m_connection, settings.markImportedFaces, m_diagnostics);
}

// The check is touched only after the saved topology has been read whole, so on false it is
// unchanged and the caller can go on to build from the stores.
bool TopologyOperatorFrame::importTopologyInto(DataSpatialCheck& check, const std::string& text, bool markFaces,
                                               std::string& diagnostics)
{
    Connection connection;
    if (!splitConnection(text, connection) || connection.path.empty() || connection.layer.empty())
        return false;
    ImportedLayers layers;
    const StoreCore::DatastoreType type = connection.sqlite ? StoreCore::DatastoreType_Sqlite
                                                            : StoreCore::DatastoreType_SHP;
    const StoreCore::Encoding encoding = connection.sqlite ? StoreCore::Encoding_UTF8 : StoreCore::Encoding_ASCII;
    if (!TopologyStoreCore::importTopologyDataStore(connection.path.c_str(), connection.layer.c_str(), type,
                                                    encoding, false, true, layers.node, layers.arc,
                                                    layers.netPolygon, layers.islandPolygon, layers.simpleNode))
        return false;
    Topology* topology = Topology::createTopology();
    // A saved topology that does not read whole is no topology: the
    // operator builds from its stores instead.
    if (!TopologyStoreCore::topologyImport(topology, layers.node, layers.arc, layers.netPolygon,
                                           layers.islandPolygon, layers.simpleNode)) {
        Topology::destroyTopology(topology);
        return false;
    }
    check.setTopology(topology, true);
    // This topology was not built by the check and has not seen its tolerances, so they are copied
    // over one by one.
    topology->setFuzzyTolerance(check.getFuzzyTolerance());
    topology->setIntersectionEpsilon(check.getIntersectionEpsilon());
    topology->setRedundancyVertexTolerance(check.getRedundancyVertexTolerance());
    topology->setPrecision(check.getPrecision());
    topology->setMemeoryLinkFIDs(true);
    topology->setLinkArcStyle(7);
    // Faces count as finished only when the caller wants it and the saved topology has at least
    // one net polygon. Otherwise neither the built mark nor the arcs' flags are set.
    if (markFaces && topology->getNetPolygonsSize() != 0) {
        topology->setTopoBuilded(true);
        for (Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr)
                arc->setSearchFlag(Algorithm::SearchFlag_BothDone);
    }
    topology->setSplitArcCheckDuplicate(false);
    check.setSplitArcCheckDuplicate(false);
    diagnostics += "TopologyStoreCore::topologyImport Over!\n";
    return true;
}

bool TopologyOperatorFrame::buildTopology(const BuildSettings& settings)
{
    if (m_built)
        return true;
    if (m_originStores.empty())
        return false;
    const bool imported = !m_connection.empty() && importTopology(settings);
    // Stores and filters go to the check whether the topology was imported or not. Extra stores
    // come last, so they do not shift the positions that layerIdOf counts.
    for (DataStore* store : m_originStores)
        if (store != nullptr)
            m_check->addOriginDataStore(store);
    for (DataStore* store : settings.extraStores)
        if (store != nullptr)
            m_check->addOriginDataStore(store);
    // Filters given in the settings replace the frame's own; the two are not merged.
    for (const FilterEntry& filter : settings.storeFilters ? *settings.storeFilters : m_filters)
        if (filter.first != nullptr)
            m_check->addOriginDataStoreFilter(filter.first, filter.second);
    m_built = true;
    m_imported = imported;
    if (imported)
        return true;
    // Reached only when nothing was imported, so the step flags and optional settings have no
    // effect on a saved topology.
    m_check->setTopoProcessType(settings.stepFlags);
    if (settings.memoryLinkFIDs)
        m_check->setMemeoryLinkFIDs(*settings.memoryLinkFIDs);
    if (settings.linkArcStyle)
        m_check->setLinkArcStyle(*settings.linkArcStyle);
    if (settings.distinguishLayerIdOfNameId)
        m_check->setDistinguishLayerIDOfNameID(*settings.distinguishLayerIdOfNameId);
    const bool read = m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
    // Comes after the build so that the build itself runs with the duplicate check as it was.
    if (settings.splitCheckOffAfterBuild) {
        m_check->setSplitArcCheckDuplicate(false);
        if (m_check->getTopology() != nullptr)
            m_check->getTopology()->setSplitArcCheckDuplicate(false);
    }
    return read;
}

// With a count of 3 and a threshold of 3, methods 1, 3 and 4 pass while 0 and 2 fail. An unknown
// method passes nothing.
bool TopologyOperatorFrame::passesSelectMethod(int method, std::uint64_t count, std::uint64_t threshold)
{
    switch (method) {
    case 0:
        return count < threshold;
    case 1:
        return count == threshold;
    case 2:
        return count > threshold;
    case 3:
        return count <= threshold;
    case 4:
        return count >= threshold;
    default:
        return false;
    }
}

// The connection text and the diagnostics are kept, so the next build tries the same saved
// topology again once stores have been added.
void TopologyOperatorFrame::reset()
{
    m_check->clearDataStores();
    m_check->clearTopology(false);
    m_originStores.clear();
    m_filters.clear();
    m_built = false;
    m_imported = false;
}

bool TopologyOperatorFrame::exportGeometries(DataStore* store, const std::vector<Geometries::Geometry*>& geometries,
                                             const char* what)
{
    if (store == nullptr)
        return LastError::fail(what, "no result store is set");
    if (geometries.empty())
        return LastError::fail(what, "nothing was selected");
    // Index updates are off during the inserts and must come back on afterwards. That is why a
    // refused insert leaves the loop with break and not with return. Features written before the
    // refusal stay in the store.
    store->SetUpdateSpatialIndex(false);
    StoreCore::Feature* feature = StoreCore::Feature::CreateFeature(-1, "");
    feature->SetFeatureSchema(store->GetFeatureSchema());
    feature->FillDefault();
    // A reason held now belongs to an earlier step.
    LastError::clear();
    bool written = true;
    std::size_t count = 0;
    for (Geometries::Geometry* geometry : geometries) {
        if (geometry == nullptr)
            continue;
        // The store copies what it keeps: the feature only points at the
        // geometry.
        feature->SetGeometryRef(geometry);
        // One feature serves all inserts, so an id left on it from the last insert must not go
        // into the next.
        feature->SetFID(-1);
        if (store->InsertFeature(feature) < 0) {
            LastError::setIfNone(what, "the result store refused a feature");
            LastError::addContext(std::string(what) + ": feature " + std::to_string(count + 1) + " of "
                                  + std::to_string(geometries.size()));
            written = false;
            break;
        }
        ++count;
    }
    feature->SetGeometryRef(nullptr);
    StoreCore::Feature::DestroyFeature(feature);
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return written;
}

} // namespace OverlayOps
} // namespace Vel
