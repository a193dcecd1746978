// The association queries of DataOverlayStatics: one chosen relation
// applied to every origin layer.

#include <OverlayOps/DataOverlayStatics.h>

#include <OverlayOps/DataStoreExtract.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::StoreCoreVectorT;

// The position in this list matters: featureMatch orders its matches by it, and the result store
// at the same position receives the selection. Null stores take up no position.
void DataOverlayStatics::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_originDataStores.push_back(store);
}

DataStore* DataOverlayStatics::getOriginDataStore(size_t index) const
{
    return index < m_originDataStores.size() ? m_originDataStores[index] : nullptr;
}

// A null store or geometry gives an empty list instead of an error, so featureMatch can record a
// match for every origin store.
StoreCoreVectorT<int> DataOverlayStatics::spatialFilterQuery(DataStore* store, const Geometry* geometry) const
{
    if (store == nullptr || geometry == nullptr)
        return {};
    switch (m_associationType) {
    case SpatialAssociationType_Contains:
        return DataStoreExtract::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Contains, true);
    case SpatialAssociationType_Intersects:
        return DataStoreExtract::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Intersects, true);
    case SpatialAssociationType_Point:
        return spatialIntersectPointFilter(store, geometry);
    case SpatialAssociationType_Area:
        // The area and length relations each use their own ratio member; the other relations
        // ignore both.
        return spatialIntersectAreaFilter(store, geometry, m_areaRatio, false);
    case SpatialAssociationType_Length:
        return spatialIntersectLengthFilter(store, geometry, m_lengthRatio, false);
    default:
        // An unknown relation matches nothing.
        return {};
    }
}

void DataOverlayStatics::spatialFilterQuery(const Geometry* geometry,
                                            StoreCoreVectorT<StoreCoreVectorT<int> >& groups) const
{
    // Appends one list per origin store, in store order and empty ones included; what groups
    // already holds stays in front.
    for (DataStore* store : m_originDataStores)
        groups.push_back(spatialFilterQuery(store, geometry));
}

} // namespace OverlayOps
} // namespace Vel
