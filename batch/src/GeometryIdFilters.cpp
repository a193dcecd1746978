/*
 * Answers which features of a store pass a spatial test, given as a kind number, against one
 * geometry or a list of them. The four exported functions only choose between one geometry and a
 * list, and fix the flag that picks the measuring call for kinds 3 and 4. A list is merged, split
 * into single parts and queried part by part; both routes end in filterByKind, so a kind means the
 * same in each.
 */
#include <TaskRunner/MissionParameterReaders.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/DataStoreExtract.h>

#include "GeometryKind.h"

#include <memory>

namespace Vel {
namespace TaskRunner {

using Geometries::Geometry;
using OverlayOps::DataOverlayStatics;
using StoreCore::StoreCoreVectorT;

namespace {

// Kinds 0-2 are shared by both forms; kinds 3 and 4 measure.
StoreCoreVectorT<int> filterByKind(StoreCore::DataStore* store, const Geometry* geometry, int kind, double area,
    double length, bool minimumForm)
{
    // The area and length reach the query for kinds 3 and 4 alone, and these two run the same
    // call. A kind outside 0 to 4 gives an empty list and sets no error here.
    switch (kind) {
    case 0:
        return OverlayOps::DataStoreExtract::spatialFilterQuery(store, geometry,
            StoreCore::SpatialOperations_Contains, true);
    case 1:
        return OverlayOps::DataStoreExtract::spatialFilterQuery(store, geometry,
            StoreCore::SpatialOperations_Intersects, true);
    case 2:
        return DataOverlayStatics::spatialIntersectPointFilter(store, geometry);
    case 3:
    case 4:
        return minimumForm ? DataOverlayStatics::spatialIntersectFilter2(store, geometry, area, length, false, false)
                           : DataOverlayStatics::spatialIntersectFilter(store, geometry, area, length, false);
    default:
        return {};
    }
}

// The kind the geometries are merged to, told by the first one.
Geometries::GeometryType mergeKind(const Geometry* first)
{
    // A multi form counts as its single kind, so a leading multi line string merges the list as
    // line strings. A null or unclassified first geometry falls back to polygon; later geometries
    // have no say.
    const Geometries::GeometryType kind =
        first != nullptr ? geometryKindOf(first->getGeometryType()) : Geometries::GeometryType_Unknow;
    return kind == Geometries::GeometryType_Unknow ? Geometries::GeometryType_Polygon : kind;
}

struct GeometryDeleter {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};

StoreCoreVectorT<int> filterByGeometries(StoreCore::DataStore* store,
    const Geometries::GeoVectorT<Geometry*>& geometries, int kind, double area, double length, bool minimumForm)
{
    if (geometries.size() == 0)
        return {};
    // A lone geometry is queried as it stands, so a multi polygon is tested whole here, while in a
    // longer list it goes through the merge and split below.
    if (geometries.size() == 1)
        return filterByKind(store, geometries[0], kind, area, length, minimumForm);
    std::unique_ptr<Geometry, GeometryDeleter> merged(
        Algorithm::GeometryUtil::getPureGeometry(geometries, mergeKind(geometries[0])));
    Geometries::GeoVectorT<const Geometry*> parts;
    Algorithm::GeometryUtil::getSingleGeometry(static_cast<const Geometry*>(merged.get()), parts);
    StoreCoreVectorT<int> ids;
    for (const Geometry* part : parts) {
        for (int id : filterByKind(store, part, kind, area, length, minimumForm))
            ids.push_back(id);
    }
    // A feature that meets several parts is collected once for each: parts answering 4, 7 and 7, 9
    // leave 4, 7, 7, 9 in the list before this call.
    uniqueSortIds(ids);
    return ids;
}

} // namespace

StoreCoreVectorT<int> filterIdsByGeometry(StoreCore::DataStore* store, const Geometry* geometry, int kind,
    double areaRatio, double lengthRatio)
{
    return filterByKind(store, geometry, kind, areaRatio, lengthRatio, false);
}

StoreCoreVectorT<int> filterIdsByGeometry2(StoreCore::DataStore* store, const Geometry* geometry, int kind,
    double minimumArea, double minimumLength)
{
    return filterByKind(store, geometry, kind, minimumArea, minimumLength, true);
}

StoreCoreVectorT<int> filterIdsByGeometries(StoreCore::DataStore* store,
    const Geometries::GeoVectorT<Geometry*>& geometries, int kind, double areaRatio, double lengthRatio)
{
    return filterByGeometries(store, geometries, kind, areaRatio, lengthRatio, false);
}

StoreCoreVectorT<int> filterIdsByGeometries2(StoreCore::DataStore* store,
    const Geometries::GeoVectorT<Geometry*>& geometries, int kind, double minimumArea, double minimumLength)
{
    return filterByGeometries(store, geometries, kind, minimumArea, minimumLength, true);
}

} // namespace TaskRunner
} // namespace Vel
