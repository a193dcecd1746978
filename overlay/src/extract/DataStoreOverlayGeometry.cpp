// The geometry form of the store overlay: the source features overlaid with
// one geometry.

#include <OverlayOps/DataStoreExtract.h>

#include "OverlayWriting.h"

#include <CartoKernel/reshape/PolygonPlastic.h>
#include <CartoKernel/reshape/PolylinePlastic.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataGeometryRule.h>

#include <string>

namespace Vel {
namespace OverlayOps {

using namespace OverlayWriting;
using Algorithm::OwnedGeometry;
using CartoKernel::PolygonPlastic;
using CartoKernel::PolylinePlastic;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The break tolerance of lines at points.
constexpr double kBreakTolerance = 5.0;

const char* const kSubject = "store overlay";

bool isLineType(int type)
{
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_MultiLineString;
}

// A line piece, or the line itself when it does not break.
void writeBrokenLine(DataStore* result, Feature& feature, const Geometries::LineString* line, bool broken,
                     GeometryList& pieces)
{
    // An unbroken line still goes into the result. Leftover pieces are released first, and the
    // line is cloned because it belongs to the geometry the caller is iterating over.
    if (!broken) {
        releaseAll(pieces);
        insertWithGeometry(result, feature, line->clone());
        return;
    }
    insertPieces(result, feature, pieces);
}

// Type 6 on one feature; the geometry's lines and polygons are read from a
// copy taken before the first output replaces it.
void splitFeature(Feature& feature, const Geometry* geometry, int sourceKind, DataStore* result, DataStore* rest)
{
    if (feature.GetGeometry() == nullptr)
        return;
    OwnedGeometry<Geometry> own(feature.GetGeometry()->clone());
    const int overlayType = geometry->getGeometryType();
    // The branches below pair the kind of the source layer, passed in by the caller, with the kind
    // of the overlay geometry, so single and multi forms share a branch. The exact overlay type is
    // needed only to pick the point overload.
    const int overlayKind = kindOf(overlayType);
    GeometryList pieces;
    if (sourceKind == Geometries::GeometryType_LineString && overlayKind == Geometries::GeometryType_Point) {
        Geometries::GeoVectorT<Geometries::Point> points;
        appendPointsOf(geometry, points);
        for (const Geometries::LineString* line : linesOf(own.get())) {
            bool broken;
            if (overlayType == Geometries::GeometryType_Point) {
                broken = PolylinePlastic::breakLineString(line, points[0], pieces, kBreakTolerance);
            } else {
                int count = 0;
                broken = PolylinePlastic::breakLineString(line, points, pieces, count, kBreakTolerance);
            }
            writeBrokenLine(result, feature, line, broken, pieces);
        }
    } else if (sourceKind == Geometries::GeometryType_LineString
               && overlayKind == Geometries::GeometryType_LineString) {
        GeometryList lines;
        // The list only borrows the copy, which own still frees. The geometry goes in whole here,
        // while the point branch breaks it line by line.
        lines.push_back(own.get());
        GeometryList splitters;
        // The splitter list needs a non-const pointer, so the overlay geometry is cloned and held
        // until the break is done.
        OwnedGeometry<Geometry> splitter(geometry->clone());
        splitters.push_back(splitter.get());
        PolylinePlastic::IntList counts;
        // A line that does not break goes to the rest here, not to the result as in the point
        // branch. No insert has touched the feature by then, so it still carries its full
        // geometry.
        if (PolylinePlastic::breakLineString(lines, splitters, pieces, counts)) {
            insertPieces(result, feature, pieces);
        } else {
            releaseAll(pieces);
            if (rest != nullptr) {
                feature.SetFID(-1);
                rest->InsertFeature(&feature);
            }
        }
    } else if (sourceKind == Geometries::GeometryType_Polygon
               && overlayKind == Geometries::GeometryType_LineString) {
        // Each pair of polygon and line is split in its own call that starts from the uncut
        // polygon of the copy. The pieces of one pair are written before the next call reuses the
        // list.
        for (const Geometries::Polygon* polygon : polygonsOf(own.get()))
            for (const Geometries::LineString* line : linesOf(geometry)) {
                int count = 0;
                PolygonPlastic::splitPolygon(polygon, line, pieces, count, CartoKernel::PPLS_Faces);
                insertPieces(result, feature, pieces);
            }
    } else if (sourceKind == Geometries::GeometryType_LineString
               && overlayKind == Geometries::GeometryType_Polygon) {
        for (const Geometries::Polygon* polygon : polygonsOf(geometry))
            for (const Geometries::LineString* line : linesOf(own.get())) {
                int count = 0;
                PolygonPlastic::splitPolygon(polygon, line, pieces, count, CartoKernel::PPLS_Faces);
                insertPieces(result, feature, pieces);
            }
    } else if (sourceKind == Geometries::GeometryType_Polygon
               && overlayKind == Geometries::GeometryType_Polygon) {
        for (const Geometries::Polygon* polygon : polygonsOf(own.get()))
            for (const Geometries::Polygon* other : polygonsOf(geometry)) {
                int count = 0;
                PolygonPlastic::splitPolygon(polygon, other, pieces, count, CartoKernel::PST_First);
                insertPieces(result, feature, pieces);
            }
    }
}

} // namespace

// Splits the source between two stores: what the overlay produces goes to result, and features the
// geometry does not meet go to rest. The rest store is optional, since the copy helpers return at
// once on null.
bool DataStoreExtract::overlayDataStore(DataStore* source, const Geometry* geometry, OverlayType type,
                                        DataStore* result, DataStore* rest)
{
    if (source == nullptr)
        return LastError::fail(kSubject, "no source store given");
    if (result == nullptr)
        return LastError::fail(kSubject, "no result store given");
    // The range test relies on the overlay types being contiguous, with Select the lowest and
    // Explode the highest. It comes before the null geometry case, so a bad type fails even when
    // there is nothing to overlay.
    if (type < OverlayType_Select || type > OverlayType_Explode)
        return LastError::fail(kSubject, "overlay type " + std::to_string(static_cast<int>(type))
                                             + " is not one of 1 to 9");
    // Without a geometry no feature can be met, so the whole source counts as rest and the call
    // succeeds.
    if (geometry == nullptr) {
        copyAllFeatures(source, rest);
        return true;
    }
    const int sourceType = layerType(source);
    const int geometryType = geometry->getGeometryType();
    switch (type) {
    case OverlayType_Select: {
        // The ids are taken once and used for both halves, so a feature lands in result or in rest
        // but not in both.
        const StoreCoreVectorT<int> ids = spatialQuery(source, geometry, StoreCore::SpatialOperations_Intersects);
        {
            IndexPause pause(result);
            forEachFeature(source, ids, [&](Feature& feature) { result->InsertFeature(&feature); });
        }
        copyFeaturesExcept(source, rest, ids);
        return true;
    }
    // The met features become one output feature that has the merged geometry and is built on the
    // first met feature. With ids 4, 7 and 9, feature 4 carries the union of the three.
    case OverlayType_Merge: {
        const StoreCoreVectorT<int> ids = spatialQuery(source, geometry, StoreCore::SpatialOperations_Intersects);
        GeometryList clones;
        {
            // Attributes are off only while the geometries are collected. The block must close
            // before the first feature is fetched below, because that one is written with its
            // attributes.
            AttributeSwitch geometriesOnly(source);
            forEachFeature(source, ids, [&](Feature& feature) {
                // The list outlives the feature handed to this callback, so it needs clones of its
                // own.
                if (feature.GetGeometry() != nullptr)
                    clones.push_back(feature.GetGeometry()->clone());
            });
        }
        // Covers both no feature met and met features without geometry. Past this point at least
        // one id exists, which the use of ids[0] below depends on.
        if (clones.empty()) {
            copyAllFeatures(source, rest);
            return true;
        }
        Geometry* merged = StoreTools::DataGeometryRule::mergePolygons(clones);
        releaseAll(clones);
        OwnedFeature first(source->GetFeature(ids[0]));
        if (first != nullptr) {
            IndexPause pause(result);
            insertWithGeometry(result, *first, merged);
        } else {
            // No insert takes the merged geometry over on this path, so it is destroyed here.
            Geometries::GeometryFactory::destoryGeometry(merged);
        }
        copyFeaturesExcept(source, rest, ids);
        return true;
    }
    // The two intersect types act alike here; erase differs only in the operation applied to each
    // met feature.
    case OverlayType_Intersect:
    case OverlayType_Intersect2:
    case OverlayType_Erase: {
        const StoreCoreVectorT<int> ids = spatialQuery(source, geometry, StoreCore::SpatialOperations_Intersects);
        if (ids.empty()) {
            copyAllFeatures(source, rest);
            return true;
        }
        {
            IndexPause pause(result);
            forEachFeature(source, ids, [&](Feature& feature) {
                if (feature.GetGeometry() == nullptr)
                    return;
                // The feature must be the first operand of the difference. For a feature spanning
                // x 0 to 10 and a geometry spanning 6 to 12, erase leaves 0 to 6 and intersect 6
                // to 10, while the swapped difference would give 10 to 12.
                Geometry* piece = type == OverlayType_Erase
                    ? GeometryAlgo::difference(feature.GetGeometry(), geometry)
                    : GeometryAlgo::intersection(feature.GetGeometry(), geometry);
                // A null piece is not written. Such a feature does not reach the rest either,
                // because its id is still in the excluded list.
                insertWithGeometry(result, feature, piece);
            });
        }
        copyFeaturesExcept(source, rest, ids);
        return true;
    }
    case OverlayType_Split: {
        const StoreCoreVectorT<int> ids = spatialQuery(source, geometry, StoreCore::SpatialOperations_Intersects);
        const int sourceKind = kindOf(sourceType);
        {
            IndexPause resultPause(result);
            // splitFeature can write unbroken lines to rest, so that store is paused too. Both
            // pauses end with the block, before copyFeaturesExcept sets its own on rest.
            IndexPause restPause(rest);
            forEachFeature(source, ids,
                           [&](Feature& feature) { splitFeature(feature, geometry, sourceKind, result, rest); });
        }
        // Adds the features the geometry did not meet. Met features are excluded here, since
        // splitFeature has already dealt with them.
        copyFeaturesExcept(source, rest, ids);
        return true;
    }
    case OverlayType_PolygonErase:
        if (!isPolygonType(sourceType) || !isPolygonType(geometryType))
            return LastError::fail(kSubject, "polygon erase needs a polygon layer and a polygon geometry");
        // Once both types are known to be polygons this is a plain erase, so the call runs again
        // with that type.
        return overlayDataStore(source, geometry, OverlayType_Erase, result, rest);
    case OverlayType_SelectCrossing: {
        if (!(isPolygonType(sourceType) || isLineType(sourceType)) || !isLineType(geometryType))
            return LastError::fail(kSubject, "select crossing needs a line or polygon layer and a line geometry");
        // Crossing is narrower than intersecting: a line that only touches a polygon's boundary,
        // or lies wholly inside it, does not cross it, and that polygon goes to the rest.
        const StoreCoreVectorT<int> ids = spatialQuery(source, geometry, StoreCore::SpatialOperations_Crosses);
        {
            IndexPause pause(result);
            forEachFeature(source, ids, [&](Feature& feature) { result->InsertFeature(&feature); });
        }
        copyFeaturesExcept(source, rest, ids);
        return true;
    }
    case OverlayType_Explode:
        return true;
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
