/*
 * Carries out the reading and writing steps that an overlay run shares. Ids come from queries on a
 * store, forEachFeature turns them into owned features block by block, and the visit callback may
 * take lines, polygons or points out of each geometry. Results go back through insertPieces and
 * insertWithGeometry, which own the geometry from the moment they are called. Two scope objects
 * alter a store for as long as they live, IndexPause its index updates and AttributeSwitch its
 * schema's ignore flags, so the store must outlive both.
 */
#include "OverlayWriting.h"

#include <OverlayOps/DataStoreExtract.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreTools/DataGeometryRule.h>

namespace Vel {
namespace OverlayOps {
namespace OverlayWriting {

using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

IndexPause::IndexPause(DataStore* store) : m_store(store)
{
    // Pauses are not counted: when two overlap on one store, the first to end switches the updates
    // on again for both.
    if (m_store != nullptr)
        m_store->SetUpdateSpatialIndex(false);
}

IndexPause::~IndexPause()
{
    if (m_store == nullptr)
        return;
    m_store->SetUpdateSpatialIndex(true);
    // Reading starts over here, so a pause must not end inside a forEachNextFeature walk over the
    // same store, which would lose its position.
    m_store->ResetReading();
}

AttributeSwitch::AttributeSwitch(DataStore* store)
{
    // Returning early leaves m_schema null, which is how the destructor knows that there is
    // nothing to restore.
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return;
    m_schema = store->GetFeatureSchema();
    // The clone has to be taken before the next line changes the flags; taken later, it would save
    // the ignored state and the restore would keep attributes off.
    m_saved.reset(m_schema->Clone());
    m_schema->SetAttributeIgnored(true);
}

AttributeSwitch::~AttributeSwitch()
{
    if (m_schema != nullptr)
        m_schema->RestoreFieldIgnoreFlagWithClone(m_saved.get());
}

int layerType(DataStore* store)
{
    const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    return schema != nullptr ? static_cast<int>(schema->GetGeomType()) : 0;
}

StoreCoreVectorT<int> allIds(DataStore* store)
{
    return store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
}

StoreCoreVectorT<int> without(StoreCoreVectorT<int>& a, StoreCoreVectorT<int>& b)
{
    StoreCoreVectorT<int> out;
    StoreTools::AggregateType less = StoreTools::AggregateType_Difference;
    DataStoreExtract::aggregateOperate(a, b, out, less);
    return out;
}

void forEachFeature(DataStore* store, const StoreCoreVectorT<int>& ids, const std::function<void(Feature&)>& visit)
{
    // With 1200 ids the starts are 0, 512 and 1024, giving blocks of 512, 512 and 176; an empty
    // list makes no call to the store.
    for (std::size_t start = 0; start < ids.size(); start += kFetchBlock) {
        StoreCoreVectorT<int> block;
        for (std::size_t i = start; i < ids.size() && i < start + kFetchBlock; ++i)
            block.push_back(ids[i]);
        StoreCoreVectorT<Feature*> features;
        store->GetFeature(block, features);
        std::vector<OwnedFeature> owned;
        // All features of the block get an owner before the first visit, so a visit that throws
        // still releases the ones not yet visited. The whole block stays in memory until its last
        // visit is done.
        owned.reserve(features.size());
        for (Feature* feature : features)
            owned.emplace_back(feature);
        for (OwnedFeature& feature : owned)
            if (feature != nullptr)
                visit(*feature);
    }
}

void forEachNextFeature(DataStore* store, const std::function<void(Feature&)>& visit)
{
    while (Feature* next = store->GetNextFeature()) {
        OwnedFeature feature(next);
        visit(*feature);
    }
}

void insertWithGeometry(DataStore* target, Feature& feature, Geometry* geometry)
{
    if (target == nullptr || geometry == nullptr) {
        // The caller has already given the geometry up, so it is released here even when only the
        // target is missing.
        GeometryFactory::destoryGeometry(geometry);
        return;
    }
    feature.SetGeometry(geometry, true);
    // The id is reset on each call because insertPieces sends the same feature through repeatedly;
    // an id left from reading or from an earlier insert must not go into the next one.
    feature.SetFID(-1);
    target->InsertFeature(&feature);
}

void insertPieces(DataStore* target, Feature& feature, GeometryList& pieces)
{
    for (Geometry* piece : pieces)
        insertWithGeometry(target, feature, piece);
    // The pointers now belong to the feature or are released; clearing the list keeps a later
    // releaseAll from destroying them a second time.
    pieces.clear();
}

void releaseAll(GeometryList& list)
{
    for (Geometry* member : list)
        GeometryFactory::destoryGeometry(member);
    list.clear();
}

std::vector<const Geometries::LineString*> linesOf(const Geometry* geometry)
{
    std::vector<const Geometries::LineString*> lines;
    if (geometry == nullptr)
        return lines;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    // A ring is handed out as a line string, but a polygon falls to the default: its rings are not
    // collected.
    case Geometries::GeometryType_LinearRing:
        lines.push_back(static_cast<const Geometries::LineString*>(geometry));
        break;
    case Geometries::GeometryType_MultiLineString:
        for (const Geometry* member : *static_cast<const GeometryCollection*>(geometry))
            if (member != nullptr)
                lines.push_back(static_cast<const Geometries::LineString*>(member));
        break;
    default:
        break;
    }
    return lines;
}

std::vector<const Geometries::Polygon*> polygonsOf(const Geometry* geometry)
{
    std::vector<const Geometries::Polygon*> polygons;
    if (geometry == nullptr)
        return polygons;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        polygons.push_back(static_cast<const Geometries::Polygon*>(geometry));
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        for (const Geometry* member : *static_cast<const GeometryCollection*>(geometry))
            if (member != nullptr)
                polygons.push_back(static_cast<const Geometries::Polygon*>(member));
    }
    return polygons;
}

void appendPointsOf(const Geometry* geometry, Geometries::GeoVectorT<Geometries::Point>& points)
{
    if (geometry == nullptr)
        return;
    if (geometry->getGeometryType() == Geometries::GeometryType_Point) {
        // Points are stored by value, so unlike the pointers from linesOf and polygonsOf they stay
        // valid after the geometry is gone. Earlier entries of the list are kept.
        points.push_back(*static_cast<const Geometries::Point*>(geometry));
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        for (const Geometry* member : *static_cast<const GeometryCollection*>(geometry))
            if (member != nullptr)
                points.push_back(*static_cast<const Geometries::Point*>(member));
    }
}

int kindOf(int geometryType)
{
    return StoreTools::DataGeometryRule::kindOf(geometryType);
}

bool isPolygonType(int type)
{
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

StoreCore::StoreCoreVectorT<int> spatialQuery(StoreCore::DataStore* store, const Geometries::Geometry* geometry,
                                              StoreCore::SpatialOperations op)
{
    return DataStoreExtract::spatialFilterQuery(store, geometry, op, false);
}

} // namespace OverlayWriting
} // namespace OverlayOps
} // namespace Vel
