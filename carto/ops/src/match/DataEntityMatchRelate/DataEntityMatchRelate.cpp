/*
 * Holds the settings of an entity match and runs it in a fixed order: check the settings, select
 * the features of both layers, relate and match them, write the result layers. The steps share
 * their state through members: fillFilter leaves the selected ids in each side's filter,
 * dealEntityRelate reads them and fills m_matched and m_possible, and outPutDataStore writes from
 * those records. Layers and field names therefore have to be set before process is called.
 */
#include <CartoOps/match/DataEntityMatchRelate.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::StoreCoreVectorT;

DataEntityMatchRelate::DataEntityMatchRelate() = default;
DataEntityMatchRelate::~DataEntityMatchRelate() = default;

DataEntityMatchRelate* DataEntityMatchRelate::create() { return new DataEntityMatchRelate(); }

// Takes the pointer by reference so that the caller's variable is null afterwards; a second call
// then deletes null, which does nothing.
void DataEntityMatchRelate::destroy(DataEntityMatchRelate*& object)
{
    delete object;
    object = nullptr;
}

// Clears the field names and the records only. The layers, the two side filters and the matching
// settings stay as they were.
void DataEntityMatchRelate::reset()
{
    m_entityFieldNames.clear();
    m_needEntityFieldNames.clear();
    // A second run starts from no records: kept ones would be written again.
    m_matched.clear();
    m_possible.clear();
}

void DataEntityMatchRelate::setSpatialFilter_Entity(const Geometries::Geometry* geometry,
    StoreCore::SpatialOperations op)
{
    m_entity.geometry = geometry;
    m_entity.operation = op;
}

// A null pattern is stored as empty, which makes fillFilter select by the stored operation
// instead.
void DataEntityMatchRelate::setSpatialFilter_Entity(const Geometries::Geometry* geometry, const char* pattern)
{
    m_entity.geometry = geometry;
    m_entity.pattern = pattern != nullptr ? pattern : "";
}

void DataEntityMatchRelate::setSpatialFilter_NeedEntity(const Geometries::Geometry* geometry,
    StoreCore::SpatialOperations op)
{
    m_needEntity.geometry = geometry;
    m_needEntity.operation = op;
}

void DataEntityMatchRelate::setSpatialFilter_NeedEntity(const Geometries::Geometry* geometry, const char* pattern)
{
    m_needEntity.geometry = geometry;
    m_needEntity.pattern = pattern != nullptr ? pattern : "";
}

bool DataEntityMatchRelate::process()
{
    if (m_outNeedEntity == nullptr)
        return StoreCore::LastError::fail("entity match", "no matched need-entity output is set");
    if (m_entityStore == nullptr || m_needEntityStore == nullptr)
        return StoreCore::LastError::fail("entity match", "the entity or the need-entity layer is not set");
    if (m_entityFieldNames.empty() || m_needEntityFieldNames.empty())
        return StoreCore::LastError::fail("entity match", "no compared field names are given");
    // The two lists are paired by position in dealEntityRelate, so unequal lengths would index
    // past the shorter one.
    if (m_entityFieldNames.size() != m_needEntityFieldNames.size())
        return StoreCore::LastError::fail("entity match", "the entity and need-entity field lists differ in length");
    m_matched.clear();
    m_possible.clear();
    // Both filters have to be filled before the relating, which returns without a record when
    // either one is empty.
    dealEntityFilter();
    dealNeedEntityFilter();
    dealEntityRelate();
    return outPutDataStore();
}

void DataEntityMatchRelate::dealEntityFilter() { fillFilter(m_entityStore, m_entity); }

void DataEntityMatchRelate::dealNeedEntityFilter() { fillFilter(m_needEntityStore, m_needEntity); }

void DataEntityMatchRelate::fillFilter(DataStore* store, SideFilter& side)
{
    // Ids already in the filter are kept, and neither the geometry nor the attribute condition is
    // then evaluated.
    if (store == nullptr || !side.filter.empty())
        return;
    StoreCoreVectorT<int> spatial;
    if (side.geometry == nullptr) {
        // No filter geometry selects every feature (the mission sets none).
        spatial = store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    } else if (!side.pattern.empty()) {
        spatial = StoreTools::DataStoreFilter::spatialFilterQuery(store, side.geometry, side.pattern.c_str(), false);
    } else {
        spatial = StoreTools::DataStoreFilter::spatialFilterQuery(store, side.geometry, side.operation, true);
    }
    // A feature has to pass both selections: spatial ids 1, 2, 3 and attribute ids 2, 3, 5 leave 2
    // and 3.
    StoreCoreVectorT<int> attribute = StoreTools::DataStoreFilter::attributeFilterQuery(store, side.where.c_str());
    StoreTools::DataStoreFilter::aggregateOperate(spatial, attribute, side.filter,
        StoreTools::AggregateType_Intersection);
}

} // namespace CartoKernel
} // namespace Vel
