#include <RefineOps/RoadShape/DataCrossRoadRepair.h>

#include <OverlayOps/geometry/DataGeometryOutput.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <map>
#include <new>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

struct CrossRepairGeometryRelease {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, CrossRepairGeometryRelease> CrossRepairGeometryPtr;

// A repaired geometry copied out of the kernel, with its source identity.
struct CrossRepairResult {
    CrossRepairGeometryPtr geometry;
    int featureId;
    int layerId;
};

} // namespace

DataCrossRoadRepair::DataCrossRoadRepair() = default;

DataCrossRoadRepair::~DataCrossRoadRepair()
{
    clearWorkingGeometries();
}

DataCrossRoadRepair* DataCrossRoadRepair::create()
{
    return new (std::nothrow) DataCrossRoadRepair();
}

void DataCrossRoadRepair::destroy(DataCrossRoadRepair*& op)
{
    delete op;
    op = nullptr;
}

void DataCrossRoadRepair::clearWorkingGeometries()
{
    // The index points at the working geometries: it forgets them first.
    if (m_index != nullptr)
        m_index->clear();
    for (Geometry*& geometry : m_geometries)
        Geometries::GeometryFactory::destoryGeometry(geometry);
    m_geometries.clear();
}

void DataCrossRoadRepair::reset()
{
    m_walls.clear();
    m_buildings.clear();
    m_attachments.clear();
    m_results.clear();
    clearWorkingGeometries();
    if (m_kernel != nullptr)
        m_kernel->reset();
    m_wallIds.clear();
    m_buildingIds.clear();
    m_attachmentIds.clear();
}

void DataCrossRoadRepair::addWallLayer(DataStore* store)
{
    if (store != nullptr)
        m_walls.push_back(store);
}

void DataCrossRoadRepair::addBuildingLayer(DataStore* store)
{
    if (store != nullptr)
        m_buildings.push_back(store);
}

void DataCrossRoadRepair::addAttachmentLayer(DataStore* store)
{
    if (store != nullptr)
        m_attachments.push_back(store);
}

void DataCrossRoadRepair::addResultLayer(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

bool DataCrossRoadRepair::addProcessGeometry(DataStore* store, std::size_t layerId)
{
    if (store == nullptr)
        return false;
    if (m_index == nullptr)
        m_index.reset(CartoKernel::GeometryRTree::create());
    if (m_index == nullptr)
        return LastError::fail("cross-road repair", "no memory for the geometry index");
    StoreTools::DataStoreRead reader;
    reader.setDataStore(store);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    while (reader.getNextBlock(fids, features)) {
        for (StoreCore::Feature* feature : features) {
            Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            Geometries::GeoVectorT<Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
            for (Geometry* part : parts) {
                Geometry* copy = part != nullptr ? part->clone() : nullptr;
                if (copy == nullptr)
                    continue;
                m_geometries.push_back(copy);
                m_index->insert(copy, feature->FID(), static_cast<int>(layerId));
            }
        }
    }
    return true;
}

bool DataCrossRoadRepair::preProcess()
{
    if (m_walls.empty())
        return LastError::fail("cross-road repair", "no wall layer was given");
    if (m_attachments.empty())
        return LastError::fail("cross-road repair", "no attachment layer was given");
    std::size_t layerId = 0;
    for (auto kind : {std::make_pair(&m_walls, &m_wallIds), std::make_pair(&m_buildings, &m_buildingIds),
                      std::make_pair(&m_attachments, &m_attachmentIds)})
        for (DataStore* store : *kind.first) {
            kind.second->insert(static_cast<int>(layerId));
            if (!addProcessGeometry(store, layerId++))
                return false;
        }
    return true;
}

bool DataCrossRoadRepair::process()
{
    LastError::clear();
    // A run starts from nothing read: a second run would otherwise repair
    // every geometry twice.
    clearWorkingGeometries();
    m_wallIds.clear();
    m_buildingIds.clear();
    m_attachmentIds.clear();
    // Nothing is read without a place to write it (a missing wall or
    // attachment layer is preProcess's reason).
    if (m_results.empty() && !m_walls.empty() && !m_attachments.empty())
        return LastError::fail("result layers", "no result layer was given");
    if (!preProcess())
        return false;
    CartoKernel::GeometryRTree::GroupList groups;
    CartoKernel::GeometryRTree::GeometryList items;
    CartoKernel::GeometryRTree::GroupList neighbourLists;
    if (!m_index->searchOverlayGroup(groups, m_fuzzyTolerance, items, neighbourLists, 1))
        return LastError::fail("cross-road repair", "no geometries overlap within the fuzzy tolerance");
    std::map<const Geometry*, const CartoKernel::GeometryRTree::GeometryList*> neighbours;
    for (std::size_t i = 0; i < items.size() && i < neighbourLists.size(); ++i)
        neighbours.emplace(items[i], &neighbourLists[i]);

    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::CrossRoadRepair::create());
    if (m_kernel == nullptr)
        return LastError::fail("cross-road repair", "no memory for the repair");
    m_kernel->setLinkAngleEpsilon(m_linkAngleEpsilon);
    m_kernel->setFuzzyTolerance(m_fuzzyTolerance);
    m_kernel->setIntersectionEpsilon(m_intersectionEpsilon);
    m_kernel->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_kernel->setLinkMode(m_linkMode);

    std::vector<CrossRepairResult> results;
    for (const CartoKernel::GeometryRTree::GeometryList& cluster : groups) {
        for (int id : m_wallIds)
            m_kernel->addWallLayerID(id);
        for (int id : m_buildingIds)
            m_kernel->addBuildingLayerID(id);
        for (int id : m_attachmentIds)
            m_kernel->addAttachmentLayerID(id);
        for (Geometry* geometry : cluster) {
            int featureId = -1;
            int layerId = -1;
            m_index->search(geometry, featureId, layerId);
            m_kernel->addGeometry(geometry, featureId, layerId);
            const auto found = neighbours.find(geometry);
            if (found != neighbours.end())
                m_kernel->addGeometrySpatialInfo(geometry, *found->second);
        }
        // The repair answers false only for a cluster it was given nothing
        // of; it then reports nothing either.
        m_kernel->process();
        for (std::size_t k = 0; k < m_kernel->getResGeometryCount(); ++k) {
            Geometry* geometry = nullptr;
            int featureId = -1;
            int layerId = -1;
            if (!m_kernel->getResGeometry(k, geometry, featureId, layerId) || geometry == nullptr)
                continue;
            CrossRepairGeometryPtr copy(geometry->clone());
            if (copy != nullptr)
                results.push_back({std::move(copy), featureId, layerId});
        }
        m_kernel->clear();
    }
    m_kernel->reset();

    OverlayOps::DataGeometryOutput output;
    for (auto* kind : {&m_walls, &m_buildings, &m_attachments})
        for (DataStore* store : *kind)
            output.addSourceLayer(store);
    output.setResultLayers(m_results);
    for (const CrossRepairResult& result : results)
        output.addGeometry(result.geometry.get(), result.featureId, result.layerId);
    if (!output.outPutGeometry())
        return LastError::fail("result layers", LastError::has() ? LastError::text()
                                                                  : std::string("the repaired features cannot be written"));
    return true;
}

} // namespace RefineOps
} // namespace Vel
