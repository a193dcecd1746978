/*
 * Helpers that take geometries apart into polygons, copy a feature into a layer, read a store to
 * its end and sum polygon areas. They keep no state of their own, but reading moves the store's
 * own cursor.
 */
#include "PolygonAnalysisShared.h"

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace RefineOps {
namespace PolygonAnalysisShared {

using Geometries::Geometry;
using StoreCore::LastError;

Geometries::GeoVectorT<const Geometries::Polygon*> polygonsOf(const Geometry* geometry)
{
    // Nothing is cloned here: the pointers lead to the parts found in the given geometry, so the
    // caller must not destroy them or use them after it is gone.
    Geometries::GeoVectorT<const Geometries::Polygon*> polygons;
    if (geometry == nullptr)
        return polygons;
    Geometries::GeoVectorT<const Geometry*> singles;
    Algorithm::GeometryUtil::getSingleGeometry(geometry, singles);
    for (const Geometry* single : singles)
        if (single != nullptr && single->getGeometryType() == Geometries::GeometryType_Polygon)
            polygons.push_back(static_cast<const Geometries::Polygon*>(single));
    return polygons;
}

bool writeCopy(const StoreCore::Feature& source, const Geometry* geometry, StoreCore::DataStore* layer,
               const char* step)
{
    if (layer == nullptr)
        return true;
    StoreCore::Feature* copy = outputCopyOf(source, layer);
    const Geometry* shape = geometry != nullptr ? geometry : source.GetGeometry();
    // The copy gets a clone because the original stays with its owner. If neither geometry exists,
    // the copy is inserted with a null one.
    copy->SetGeometry(shape != nullptr ? shape->clone() : nullptr, true);
    const bool ok = layer->InsertFeature(copy) >= 0;
    // The copy is released whether or not the layer took it, so this has to come after
    // InsertFeature and before any return.
    StoreCore::Feature::DestroyFeature(copy);
    if (!ok) {
        // A reason that is already set is kept; this general one only fills the gap.
        LastError::setIfNone(step, "the layer refused a feature");
        LastError::addContext("layer", layer->GetLayerName() != nullptr ? layer->GetLayerName() : "");
    }
    return ok;
}

bool forEachFeature(StoreCore::DataStore* store, const std::function<bool(StoreCore::Feature& feature)>& visit)
{
    // The reading position belongs to the store, so visit must not start another reading of the
    // same store.
    store->ResetReading();
    while (StoreCore::Feature* feature = store->GetNextFeature()) {
        const bool ok = visit(*feature);
        // Released before the result is looked at, so that an early end leaks nothing. visit must
        // not keep a pointer to the feature.
        StoreCore::Feature::DestroyFeature(feature);
        if (!ok)
            return false;
    }
    return true;
}

double polygonalArea(const Geometry* geometry)
{
    if (geometry == nullptr)
        return 0.0;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        // A plain polygon shares the case but is no collection, so it must leave before the cast
        // below.
        if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
            return Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
        double sum = 0.0;
        const auto* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        // A collection of a polygon of area 4, a line and a multipolygon with members 1 and 2
        // gives 4 + 0 + 3 = 7. Null members add 0.
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            sum += polygonalArea(members->getGeometry(i));
        return sum;
    }
    default:
        return 0.0;
    }
}

} // namespace PolygonAnalysisShared
} // namespace RefineOps
} // namespace Vel
