#pragma once

// What both forms of the store overlay share: owned features, a pause of a
// store's index updates around a batch, the attribute switch of a store
// read for its geometries only, reading features by FID lists in blocks,
// and the lines and polygons of a geometry.

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
class Polygon;
} // namespace Geometries

namespace OverlayOps {
namespace OverlayWriting {

struct FeatureRelease {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
using OwnedFeature = std::unique_ptr<StoreCore::Feature, FeatureRelease>;
using GeometryList = Geometries::GeoVectorT<Geometries::Geometry*>;

// Features are fetched by FID in blocks of this many.
constexpr std::size_t kFetchBlock = 512;

// Index updates of a store off for a batch of writes; on again, then
// ResetReading, when the pause ends. A null store is passed over.
class IndexPause {
public:
    explicit IndexPause(StoreCore::DataStore* store);
    ~IndexPause();
    IndexPause(const IndexPause&) = delete;
    IndexPause& operator=(const IndexPause&) = delete;

private:
    StoreCore::DataStore* m_store;
};

// The store's attributes are not read while the switch lives; the flags
// are restored from a clone of the schema afterwards.
class AttributeSwitch {
public:
    explicit AttributeSwitch(StoreCore::DataStore* store);
    ~AttributeSwitch();
    AttributeSwitch(const AttributeSwitch&) = delete;
    AttributeSwitch& operator=(const AttributeSwitch&) = delete;

private:
    StoreCore::FeatureSchema* m_schema = nullptr;
    std::unique_ptr<StoreCore::FeatureSchema> m_saved;
};

// The geometry type recorded in the store's schema; 0 without a schema.
int layerType(StoreCore::DataStore* store);

// The FIDs of every feature of the store (a query without condition).
StoreCore::StoreCoreVectorT<int> allIds(StoreCore::DataStore* store);
// The ids of a that are not in b.
StoreCore::StoreCoreVectorT<int> without(StoreCore::StoreCoreVectorT<int>& a, StoreCore::StoreCoreVectorT<int>& b);

// Calls visit with each feature of the ids, in list order, fetched in blocks
// of kFetchBlock; every feature is destroyed after its visit (features the
// store does not give are passed over).
void forEachFeature(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& ids,
                    const std::function<void(StoreCore::Feature&)>& visit);
// The same over the store's sequential reading, from its current position.
void forEachNextFeature(StoreCore::DataStore* store, const std::function<void(StoreCore::Feature&)>& visit);

// Inserts the feature with the geometry (taken over) and FID -1; a null
// target or geometry releases the geometry and writes nothing.
void insertWithGeometry(StoreCore::DataStore* target, StoreCore::Feature& feature, Geometries::Geometry* geometry);
// Each piece of the list (taken over, the list is emptied) as its own output.
void insertPieces(StoreCore::DataStore* target, StoreCore::Feature& feature, GeometryList& pieces);
// Releases every member and empties the list.
void releaseAll(GeometryList& list);

// The line strings and rings of a line string, ring or multi-line; the
// polygons of a polygon or multipolygon. Pointers into the geometry.
std::vector<const Geometries::LineString*> linesOf(const Geometries::Geometry* geometry);
std::vector<const Geometries::Polygon*> polygonsOf(const Geometries::Geometry* geometry);
// Appends the point of a point, the points of a multipoint; nothing for
// other types and null.
void appendPointsOf(const Geometries::Geometry* geometry, Geometries::GeoVectorT<Geometries::Point>& points);

// Geometry and layer types by kind: 1 points, 2 lines, 4 polygons, 0 other.
int kindOf(int geometryType);
// Whether the geometry or layer type is a polygon or multipolygon.
bool isPolygonType(int type);

// The FIDs of the store's features meeting the geometry by the operation
// (DataStoreExtract::spatialFilterQuery, filters of the store not kept).
StoreCore::StoreCoreVectorT<int> spatialQuery(StoreCore::DataStore* store, const Geometries::Geometry* geometry,
                                              StoreCore::SpatialOperations op);

} // namespace OverlayWriting
} // namespace OverlayOps
} // namespace Vel
