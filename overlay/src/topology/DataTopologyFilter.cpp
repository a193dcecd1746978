/*
 * Sorts the faces of a topology made from polygon stores into valid, intersect, contain, gap and
 * hole faces, and writes the faces of one kind, or the boundary islands, to stores or shapefiles.
 * Origin stores and tolerances go to the spatial check first; buildTopology then imports or builds
 * the arcs, and cacValidPolygons and cacBoundaryIslands fill the lists that the exports read. A
 * topology in m_userTopology takes the place of the check's own. The lists hold bare pointers to
 * faces of the topology, so they must not outlive it; reset drops both together.
 */
#include <OverlayOps/topology/DataTopologyFilter.h>

#include "TopologyCheckSupport.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/geometry/DataGeometryRtree.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cstring>
#include <string>

namespace Vel {
namespace OverlayOps {

using Algorithm::NetPolygon;
using Algorithm::Topology;
using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// Link arc style of the check's build: every arc keeps the features it
// bounds.
constexpr unsigned char kLinkArcStyle = 7;

// Decides whether a candidate of the index really contains the point; the index search before it
// only compares envelopes. A multipolygon covers the point as soon as one of its members does, and
// null members are skipped.
bool covers(const Geometry* geometry, const Geometries::Point& point)
{
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon:
        return static_cast<const Geometries::Polygon*>(geometry)->containPoint(point);
    case Geometries::GeometryType_MultiPolygon: {
        const auto* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
            const Geometries::Polygon* polygon = polygons->getPolygon(i);
            if (polygon != nullptr && polygon->containPoint(point))
                return true;
        }
        return false;
    }
    // Lines, points and other types cannot cover a face, so they never raise the number of
    // covering geometries in cacValidPolygons.
    default:
        return false;
    }
}

// Ties the R-tree to a scope, so that the early return and the normal end of cacValidPolygons both
// destroy it. The index and the candidate geometries found through it are to be used only while
// the holder lives.
struct RtreeHolder {
    DataGeometryRtree* rtree = DataGeometryRtree::create();
    ~RtreeHolder() { DataGeometryRtree::destroy(rtree); }
};

} // namespace

void DataTopologyFilter::OutputDeleter::operator()(DataGeometryOutput* output) const
{
    DataGeometryOutput::destroy(output);
}

// Source collecting for intersect faces starts switched off, so m_intersectSources stays empty and
// those faces are exported once, under the identity of their first arc.
DataTopologyFilter::DataTopologyFilter()
    : m_check(new DataSpatialCheck())
    , m_userTopology(nullptr)
    , m_output(DataGeometryOutput::create())
    , m_intersectMultiLayer(false)
{
}

DataTopologyFilter::~DataTopologyFilter()
{
    // The members are still alive in the destructor body, so reset can use m_check and m_output
    // here before they are destroyed themselves.
    reset();
}

DataTopologyFilter* DataTopologyFilter::create()
{
    return new DataTopologyFilter();
}

// Takes the pointer by reference and nulls it, so a second call with the same variable deletes
// null, which does nothing.
void DataTopologyFilter::destroy(DataTopologyFilter*& filter)
{
    delete filter;
    filter = nullptr;
}

void DataTopologyFilter::reset()
{
    // The face and island lists are emptied before clearTopology, so that no list is left with
    // pointers into a topology that has been cleared. The tolerances, the connection strings and
    // m_intersectMultiLayer are not set back here.
    m_validPolygons.clear();
    m_intersectPolygons.clear();
    m_containPolygons.clear();
    m_gapPolygons.clear();
    m_holePolygons.clear();
    m_validIdentities.clear();
    m_boundaryIslands.clear();
    m_boundaryPolygons.clear();
    m_intersectSources.clear();
    m_check->clearDataStores();
    m_check->clearTopology(false);
    // The user's topology is only forgotten, not destroyed: the filter does not own it.
    m_userTopology = nullptr;
    m_output->reset();
}

void DataTopologyFilter::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_check->addOriginDataStore(store);
}

DataStore* DataTopologyFilter::getOriginDataStore(std::uint64_t index) const
{
    return m_check->getOriginDataStore(index);
}

std::uint64_t DataTopologyFilter::getOriginDataStoreCount() const
{
    return m_check->getOriginDataStoreCount();
}

// This setter and those after it only hand their value to the check. They have to be called before
// buildTopology, which returns early while a topology with arcs is held; a later change needs a
// reset, and the origin stores added again, to have an effect.
void DataTopologyFilter::setFuzzyTolerance(double value)
{
    m_check->setFuzzyTolerance(value);
}

void DataTopologyFilter::setIntersectionEpsilon(double value)
{
    m_check->setIntersectionEpsilon(value);
}

void DataTopologyFilter::setRedundancyVertexTolerance(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}

void DataTopologyFilter::setTesselationMode(bool value)
{
    m_check->setTesselationMode(value);
}

void DataTopologyFilter::setPrecision(int value)
{
    m_check->setPrecision(value);
}

void DataTopologyFilter::setImportTopoConnectionString(const char* text)
{
    m_check->setImportTopoConnectionString(text != nullptr ? text : "");
}

void DataTopologyFilter::setExportTopoConnectionString(const char* text)
{
    m_check->setExportTopoConnectionString(text != nullptr ? text : "");
}

// The one place where the choice between the two topologies is made. Classification and the
// boundary search both go through it and so work on the same arcs; the result is null when neither
// exists.
Topology* DataTopologyFilter::topology() const
{
    return m_userTopology != nullptr ? m_userTopology : m_check->getTopology();
}

void DataTopologyFilter::buildTopology()
{
    // reset empties the check's topology but keeps the object: an empty one
    // counts as none, so that a reset filter builds again.
    Topology* held = m_check->getTopology();
    if (m_userTopology != nullptr || (held != nullptr && !held->getTopoArcs().empty()))
        return;
    // The feature links have to be switched on before the arcs come into being, because
    // cacValidPolygons and the exports later read feature and layer ids back from the arcs.
    m_check->setMemeoryLinkFIDs(true);
    m_check->setLinkArcStyle(kLinkArcStyle);
    // An import that succeeds replaces the build; the origin stores are overlaid only when
    // importTopology returns false.
    if (!m_check->importTopology())
        m_check->buildTopology(static_cast<const Geometry*>(nullptr), false);
}

// Sorts each face by two questions: how many source polygons cover a point inside it, and whether
// one single feature bounds it. One cover makes it valid. No cover makes it a hole if one feature
// bounds it, otherwise a gap. Several covers make it contain if one feature bounds it, otherwise
// intersect. Results are appended to the lists, and buildTopology has to run first unless a user
// topology is set.
void DataTopologyFilter::cacValidPolygons()
{
    Topology* topo = topology();
    if (topo == nullptr)
        return;
    // An imported topology may come with arcs but no faces; without this step the loop below would
    // have nothing to sort.
    if (std::strlen(m_check->getImportTopoConnectionString()) != 0 && topo->getNetPolygonsSize() == 0)
        topo->buildTopoPolygon();
    // Only the check's own topology is exported, even when a user topology is the one being
    // sorted. This happens after the faces have been built, so that they exist by the time of the
    // export.
    if (std::strlen(m_check->getExportTopoConnectionString()) != 0 && m_check->getTopology() != nullptr)
        TopologyStoreCore::topologyExport(m_check->getTopology(), m_check->getExportTopoConnectionString(), true,
                                          false, m_check->getOriginDataStore(0));

    RtreeHolder holder;
    holder.rtree->setSourceLayers(m_check->getOriginDataStores());
    // Multi-part features are split for the index, so one feature can appear as several
    // candidates. The set of sources further down therefore has to fold equal identities into one.
    holder.rtree->setMultiGeoToSingle(true);
    holder.rtree->buildGeometryRtree();
    CartoKernel::GeometryRTree* index = holder.rtree->getGeometryRtree();
    if (index == nullptr)
        return;

    CartoKernel::GeometryRTree::GeometryList candidates;
    std::vector<const Geometry*> covering;
    for (NetPolygon* polygon : topo->getNetPolygons()) {
        if (polygon == nullptr)
            continue;
        // Islands are cut out of the face first. Otherwise the interior point could fall into an
        // island, which is a different face with its own covering features.
        const Geometries::Polygon* face = polygon->getPolygonWithIsland();
        if (face == nullptr || face->getAera() == 0)
            continue;
        // One point stands for the whole face. It is a new geometry that this loop owns, so each
        // way out from here on has to destroy it.
        Geometry* interior = GeosBridge::GeometryAlgo::getInteriorPoint(face);
        if (interior == nullptr)
            continue;
        if (interior->getGeometryType() != Geometries::GeometryType_Point) {
            Geometries::GeometryFactory::destoryGeometry(interior);
            continue;
        }
        const auto* point = static_cast<const Geometries::Point*>(interior);
        candidates.clear();
        index->search(interior->getEnvelope(), candidates);
        // Both lists are reused from face to face; without clearing them, covers of the previous
        // face would be counted again.
        covering.clear();
        for (const Geometry* candidate : candidates)
            if (candidate != nullptr && covers(candidate, *point))
                covering.push_back(candidate);

        int fid = -1;
        int layerId = -1;
        // Example: features 3 and 8 overlap in part. The part of 3 outside the overlap has one
        // cover and is valid. The overlap has two covers and arcs from both features, so fid stays
        // -1 and it is an intersect face. If 8 lies wholly inside 3, the face of 8 also has two
        // covers but is bounded by 8 alone, so fid is 8 and it is a contain face.
        if (covering.size() == 1) {
            m_validPolygons.push_back(polygon);
            // The covering geometry names the feature. When the index cannot map it back to its
            // ids, the first arc of the face supplies them, as a pair of layer and then feature.
            if (!index->search(covering[0], fid, layerId)) {
                const std::pair<int, int> identity = TopologyCheckSupport::firstArcIdentity(polygon);
                layerId = identity.first;
                fid = identity.second;
            }
            // Pushed once for each valid polygon, also when no id was found, because
            // exportResultData reads this list by the index of m_validPolygons.
            m_validIdentities.emplace_back(layerId, fid);
        } else {
            Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, fid, layerId);
            // A fid still at -1 after the search means that no single feature bounds the face.
            const bool boundedByOne = fid != -1;
            if (covering.empty()) {
                (boundedByOne ? m_holePolygons : m_gapPolygons).push_back(polygon);
            } else if (!boundedByOne) {
                m_intersectPolygons.push_back(polygon);
                if (m_intersectMultiLayer) {
                    // The entry is made even if no cover can be mapped back to its ids; the export
                    // checks the size of the set and not just that the entry exists.
                    std::set<Identity>& sources = m_intersectSources[polygon];
                    for (const Geometry* geometry : covering) {
                        int coveringFid = -1;
                        int coveringLayer = -1;
                        if (index->search(geometry, coveringFid, coveringLayer))
                            sources.emplace(coveringLayer, coveringFid);
                    }
                }
            } else {
                m_containPolygons.push_back(polygon);
            }
        }
        Geometries::GeometryFactory::destoryGeometry(interior);
    }
}

// The polygons come back as bare pointers and are taken over by m_boundaryPolygons, whose deleter
// returns them to the geometry factory. boundaryPolygon pairs them with the islands by index.
void DataTopologyFilter::cacBoundaryIslands()
{
    std::vector<Geometries::Polygon*> polygons;
    TopologyCheckSupport::findBoundaryIslands(topology(), m_boundaryIslands, polygons);
    for (Geometries::Polygon* polygon : polygons)
        m_boundaryPolygons.emplace_back(polygon);
}

// Returns null for an unknown kind. The exports treat that like an empty list and fail with a
// message before they touch any store.
const DataTopologyFilter::PolygonList* DataTopologyFilter::kindList(int kind) const
{
    switch (kind) {
    case kValid:
        return &m_validPolygons;
    case kIntersect:
        return &m_intersectPolygons;
    case kContain:
        return &m_containPolygons;
    case kGap:
        return &m_gapPolygons;
    case kHole:
        return &m_holePolygons;
    default:
        return nullptr;
    }
}

bool DataTopologyFilter::exportResultData(StoreList& stores, int kind)
{
    const PolygonList* list = kindList(kind);
    if (list == nullptr || list->empty())
        return LastError::fail("topology filter", "no face of kind " + std::to_string(kind) + " to export");
    const PolygonList polygons = *list;
    m_output->reset();
    m_output->setSourceLayers(m_check->getOriginDataStores());
    m_output->setResultLayers(stores);
    // Identities are pairs of layer and feature, while addGeometry takes the feature first. The
    // pair (0, 12) is therefore passed as 12, 0 here and in the calls below.
    const auto addWithFirstArc = [this](const NetPolygon* polygon) {
        const std::pair<int, int> identity = TopologyCheckSupport::firstArcIdentity(polygon);
        m_output->addGeometry(polygon->getPolygonWithIsland(), identity.second, identity.first);
    };
    for (size_t i = 0; i < polygons.size(); ++i) {
        NetPolygon* polygon = polygons[i];
        if (polygon == nullptr)
            continue;
        if (kind == kValid) {
            const Identity identity = i < m_validIdentities.size() ? m_validIdentities[i] : Identity(-1, -1);
            m_output->addGeometry(polygon->getPolygonWithIsland(), identity.second, identity.first);
        } else if (kind == kIntersect && !m_intersectSources.empty()) {
            const auto found = m_intersectSources.find(polygon);
            // A face is written once per source only when at least two different features are
            // known. Sources (0, 3) and (1, 8) give two records with the same shape; two parts of
            // feature (0, 3) leave one entry in the set, and the face is written once under its
            // first arc.
            if (found != m_intersectSources.end() && found->second.size() >= 2) {
                for (const Identity& identity : found->second)
                    m_output->addGeometry(polygon->getPolygonWithIsland(), identity.second, identity.first);
            } else {
                addWithFirstArc(polygon);
            }
        } else {
            addWithFirstArc(polygon);
        }
    }
    const bool written = m_output->outPutGeometry();
    // The output may have replaced a store while adding a field.
    const StoreList& used = m_output->getResultLayers();
    // Callers release the stores they passed in, so a replaced store has to be handed back to them
    // in its old position.
    for (size_t i = 0; i < stores.size() && i < used.size(); ++i)
        stores[i] = used[i];
    return written;
}

// Path i takes its schema from origin store i. Paths beyond the last origin store are skipped, and
// one file that cannot be made does not stop the others.
bool DataTopologyFilter::exportResultData(const PathList& paths, int kind)
{
    const PolygonList* list = kindList(kind);
    if (list == nullptr || list->empty())
        return LastError::fail("topology filter", "no face of kind " + std::to_string(kind) + " to export");
    StoreList made;
    for (size_t i = 0; i < paths.size(); ++i) {
        DataStore* origin = m_check->getOriginDataStore(i);
        if (origin == nullptr)
            continue;
        if (DataStore* store = TopologyCheckSupport::createShapeStore(paths[i], origin))
            made.push_back(store);
    }
    if (made.empty())
        return LastError::fail("topology filter", "no result shapefile could be made");
    bool written = exportResultData(made, kind);
    // The release stands before the && so that every store is released even after a failed write.
    // The list already holds any replacement stores, since the overload above wrote them back.
    for (DataStore*& store : made)
        written = TopologyCheckSupport::releaseStore(store) && written;
    return written;
}

// Writes the faces straight to the store through writeFaces instead of m_output. Faces without
// arcs are left out, and an intersect face is written once whatever m_intersectSources holds.
bool DataTopologyFilter::exportResultData(DataStore* store, int kind)
{
    const PolygonList* list = kindList(kind);
    if (store == nullptr)
        return LastError::fail("topology filter", "no result store was given");
    if (list == nullptr || list->empty())
        return LastError::fail("topology filter", "no face of kind " + std::to_string(kind) + " to export");
    std::vector<TopologyCheckSupport::DirectFace> faces;
    for (NetPolygon* polygon : *list)
        if (polygon != nullptr && polygon->getArcsSize() != 0)
            faces.push_back({polygon, polygon->getPolygonWithIsland()});
    return TopologyCheckSupport::writeFaces(store, m_check->getOriginDataStores(), faces);
}

bool DataTopologyFilter::exportResultData(const char* path, int kind)
{
    const PolygonList* list = kindList(kind);
    if (list == nullptr || list->empty())
        return LastError::fail("topology filter", "no face of kind " + std::to_string(kind) + " to export");
    DataStore* origin = m_check->getOriginDataStore(0);
    if (origin == nullptr)
        return LastError::fail("topology filter", "no origin store to take the result schema from");
    DataStore* store = TopologyCheckSupport::createShapeStore(path, origin);
    if (store == nullptr)
        return false;
    StoreList one;
    one.push_back(store);
    bool written = exportResultData(one, kind);
    // Read back from the list, because the export may have put another store in place of the one
    // made here.
    store = one[0];
    written = TopologyCheckSupport::releaseStore(store) && written;
    return written;
}

void DataTopologyFilter::PolygonDeleter::operator()(Geometries::Polygon* polygon) const
{
    Geometries::GeometryFactory::destoryGeometry(polygon);
}

// The index must be below the number of boundary islands; it is not checked. The result stays
// owned by the filter or the island, so callers must not destroy it. Without a prepared polygon,
// withIslands falls back to the island's own polygon.
const Geometries::Polygon* DataTopologyFilter::boundaryPolygon(size_t index, bool withIslands) const
{
    const Algorithm::IslandPolygon* island = m_boundaryIslands[index];
    if (island == nullptr)
        return nullptr;
    if (withIslands && index < m_boundaryPolygons.size() && m_boundaryPolygons[index] != nullptr)
        return m_boundaryPolygons[index].get();
    return island->getPolygon();
}

bool DataTopologyFilter::exportBoundaryData(DataStore* store, bool withIslands)
{
    if (store == nullptr)
        return LastError::fail("topology filter", "no result store was given");
    if (m_boundaryIslands.empty())
        return LastError::fail("topology filter", "no boundary island to export");
    m_output->reset();
    m_output->setSourceLayers(m_check->getOriginDataStores());
    m_output->addResultLayer(store);
    for (size_t i = 0; i < m_boundaryIslands.size(); ++i) {
        const Algorithm::IslandPolygon* island = m_boundaryIslands[i];
        const Geometries::Polygon* polygon = boundaryPolygon(i, withIslands);
        // Islands with no polygon or no area are passed over and do not make the export fail.
        if (polygon == nullptr || polygon->getAera() == 0)
            continue;
        const std::pair<int, int> identity = TopologyCheckSupport::firstArcIdentity(island);
        m_output->addGeometry(polygon, identity.second, identity.first);
    }
    return m_output->outPutGeometry();
}

bool DataTopologyFilter::exportBoundaryData(const char* path, bool withIslands)
{
    if (m_boundaryIslands.empty())
        return LastError::fail("topology filter", "no boundary island to export");
    DataStore* origin = m_check->getOriginDataStore(0);
    if (origin == nullptr)
        return LastError::fail("topology filter", "no origin store to take the result schema from");
    DataStore* store = TopologyCheckSupport::createShapeStore(path, origin);
    if (store == nullptr)
        return false;
    bool written = exportBoundaryData(store, withIslands);
    // The output may have swapped the store for another while writing, so the one it now holds is
    // released, not the one made above.
    DataStore* used = m_output->getResultLayers().empty() ? store : m_output->getResultLayers()[0];
    written = TopologyCheckSupport::releaseStore(used) && written;
    return written;
}

} // namespace OverlayOps
} // namespace Vel
