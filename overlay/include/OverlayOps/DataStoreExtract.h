#pragma once

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreFilter.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>

namespace Vel {
namespace Geometries {
class Envelope;
} // namespace Geometries
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// The operation of overlayDataStore. Values outside 1 to 9 are refused.
enum OverlayType : int {
    OverlayType_Select = 1,          // source features that meet the overlay
    OverlayType_Merge = 2,           // those features merged into one (geometry form)
    OverlayType_Intersect = 3,       // the parts inside the overlay
    OverlayType_Erase = 4,           // the parts outside the overlay
    OverlayType_Intersect2 = 5,      // as 3
    OverlayType_Split = 6,           // lines broken, polygons split by the overlay
    OverlayType_PolygonErase = 7,    // as 4, for polygon layers only
    OverlayType_SelectCrossing = 8,  // source features the overlay crosses
    OverlayType_Explode = 9          // source features cut into single parts (store form)
};

// The door to queries over stores, combinations of feature-id lists,
// classification by field values and value texts. Each member hands its
// arguments to the StoreTools service of the same name (DataStoreFilter,
// DataStoreStream for values) and gives back its result; vectors and values
// come back by value.
//
// Texts returned, also those inside returned vectors, are released one by one
// with freeString.
class DataStoreExtract {
public:
    // The ids of the features that stand in the relation op to the geometry.
    static StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* store,
                                                               const Geometries::Geometry* geometry,
                                                               StoreCore::SpatialOperations op, bool flag);
    // The ids of the features that satisfy the condition.
    static StoreCore::StoreCoreVectorT<int> attributeFilterQuery(StoreCore::DataStore* store, const char* condition);
    // The ids of the features whose field answers the query of the
    // comparison code (2: holds no value).
    static StoreCore::StoreCoreVectorT<int> attributeFilterQuery(StoreCore::DataStore* store, const char* fieldName,
                                                                 uint64_t length, int type);
    // The ids of the features that satisfy the condition and, with a
    // geometry, stand in the relation op to it.
    static StoreCore::StoreCoreVectorT<int> filterQuery(StoreCore::DataStore* store, const char* condition,
                                                        const Geometries::Geometry* geometry,
                                                        StoreCore::SpatialOperations op);

    // One text for each distinct value of the field (fieldKey -1: by name).
    static StoreCore::StoreCoreVectorT<char*> classifyField(StoreCore::DataStore* store, const char* fieldName,
                                                            int fieldKey);
    // The same, with the number of features of each class and their ids
    // joined by ",".
    static StoreCore::StoreCoreVectorT<char*> classifyField(StoreCore::DataStore* store, const char* fieldName,
                                                            StoreCore::StoreCoreVectorT<int>& counts,
                                                            StoreCore::StoreCoreVectorT<char*>& fidTexts,
                                                            int fieldKey);
    // Classes by several fields at once.
    static StoreCore::StoreCoreVectorT<char*> classifyField(StoreCore::DataStore* store,
                                                            const StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                                                            StoreCore::StoreCoreVectorT<int>& counts,
                                                            StoreCore::StoreCoreVectorT<char*>& fidTexts);

    // One new layer per value of the field (of the listed values; of each
    // combination of the fields' values) beside the store, replacing layers
    // of those names once every one is written: StoreTools' split.
    static bool layeredLayer(StoreCore::DataStore* store, const char* fieldName, bool keepLayerName,
                             bool dropWithoutGeometry);
    static bool layeredLayer(StoreCore::DataStore* store, const char* fieldName,
                             StoreCore::StoreCoreVectorT<const char*>& values, bool keepLayerName,
                             bool dropWithoutGeometry);
    static bool layeredLayer(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                             bool keepLayerName, bool dropWithoutGeometry);

    // out becomes a and b combined by type: 1 the union, 2 the ids in both,
    // 3 the ids of a not in b. The type is read once, when called.
    static bool aggregateOperate(StoreCore::StoreCoreVectorT<int>& a, StoreCore::StoreCoreVectorT<int>& b,
                                 StoreCore::StoreCoreVectorT<int>& out, StoreTools::AggregateType& type);

    // The text of a value, or null for an empty one.
    static char* getVariantString(const StoreCore::Variant& value);
    // A value of the type holding the number or the text.
    static StoreCore::Variant getVariantValue(StoreCore::DataType type, double value);
    static StoreCore::Variant getVariantValue(StoreCore::DataType type, int value);
    static StoreCore::Variant getVariantValue(StoreCore::DataType type, const char* text);

    // Releases a text returned by this class; null is ignored.
    static void freeString(char* text);

    // Overlays the source features with one geometry. Outputs keep the
    // attributes of their source feature; a feature with a new geometry is
    // written with FID -1, a copied one keeps its FID. The rest store (may be
    // null) receives the source features the overlay leaves alone. A null
    // geometry copies every source feature into the rest. Type 9 writes
    // nothing and succeeds. False for a null source or result, a type outside
    // 1 to 9, and for types 7 and 8 on layer and geometry types they do not
    // serve (reason in StoreCore::LastError).
    static bool overlayDataStore(StoreCore::DataStore* source, const Geometries::Geometry* geometry,
                                 OverlayType type, StoreCore::DataStore* result, StoreCore::DataStore* rest);
    // Overlays the source features with the features of the overlay store.
    // A null or empty overlay store copies every source feature into the
    // rest, leaving the result untouched. Type 2 writes nothing and succeeds.
    // False for a null source or result, a type outside 1 to 9, type 7 on
    // non-polygon layers and type 9 on point or polygon sources. Features
    // whose intersection or difference cannot be computed are not written.
    static bool overlayDataStore(StoreCore::DataStore* source, StoreCore::DataStore* overlay, OverlayType type,
                                 StoreCore::DataStore* result, StoreCore::DataStore* rest);

    // Inserts every feature the source's sequential reading still gives into
    // the target (nothing for a null target), with index updates off during
    // the batch, then on, then ResetReading on the target.
    static void copyAllFeatures(StoreCore::DataStore* source, StoreCore::DataStore* target);
    // The same, leaving out the features whose FID is in the list.
    static void copyFeaturesExcept(StoreCore::DataStore* source, StoreCore::DataStore* target,
                                   const StoreCore::StoreCoreVectorT<int>& fids);
    // Copies every feature of the source, attributes and geometry, into the
    // target as new features, blockSize at a time: StoreTools' move. False
    // when a store is missing or a write failed.
    static bool moveSpatialData(StoreCore::DataStore* source, StoreCore::DataStore* target, uint64_t blockSize);

    // The features of the store that stand in the relation to the geometry
    // buffered by the distance (the geometry itself for a distance of 0; a
    // normalised buffer, geographic when the store is, with normalize).
    // Empty for a null input, a degenerate line, ring or polygon (fewer
    // vertices than it needs, or a length below 1e-10) and a failed buffer.
    static StoreCore::StoreCoreVectorT<int> bufferDataStore(StoreCore::DataStore* store,
                                                            const Geometries::Geometry* geometry, double distance,
                                                            StoreCore::SpatialOperations relation, bool normalize);
    // The union of what each geometry of the list selects (null entries
    // skipped), in the order the lists are joined: by the first geometry
    // that selects a FID, then ascending.
    static StoreCore::StoreCoreVectorT<int> bufferDataStore(
        StoreCore::DataStore* store, const Geometries::GeoVectorT<Geometries::Geometry*>& geometries,
        double distance, StoreCore::SpatialOperations relation, bool normalize);
    // The same with the geometry of each feature of the buffer store (read
    // for its geometries only; its attribute reading is restored after):
    // ascending, each FID once.
    static StoreCore::StoreCoreVectorT<int> bufferDataStore(StoreCore::DataStore* store,
                                                            StoreCore::DataStore* bufferStore, double distance,
                                                            StoreCore::SpatialOperations relation, bool normalize);

    // Writes into the result the parts of the store's features inside each
    // feature of the clip store (clip: one piece per feature and clip
    // polygon, of the kind 1 points, 2 lines, 4 polygons or 8 any, FID -1),
    // or, without clip, copies whole the features that meet no clip
    // feature. False, writing nothing, for a missing or empty store or clip
    // store (reason in StoreCore::LastError, as for every refusal below).
    static bool intersectDataStore(StoreCore::DataStore* store, StoreCore::DataStore* clipStore,
                                   StoreCore::DataStore* result, int kind, bool clip);
    // The same with a list of geometries: the features that meet any of
    // them (inside) or none (not inside). With clip and inside the pieces
    // inside the merged geometries of the kind (16: the kind of the store's
    // layer) are written with FID -1; otherwise the selected features are
    // copied whole with their FIDs. False, writing nothing, for a missing or
    // empty store, a store without schema or an empty list.
    static bool intersectDataStore(StoreCore::DataStore* store,
                                   const Geometries::GeoVectorT<Geometries::Geometry*>& geometries,
                                   StoreCore::DataStore* result, bool clip, int kind, bool inside);
    // The list form with one geometry (false for a null one).
    static bool intersectDataStore(StoreCore::DataStore* store, const Geometries::Geometry* geometry,
                                   StoreCore::DataStore* result, bool clip, int kind, bool inside);
    // The list form with the rectangle's polygon.
    static bool intersectDataStore(StoreCore::DataStore* store, const Geometries::Envelope& envelope,
                                   StoreCore::DataStore* result, bool clip, int kind, bool inside);

    // Dissolves the polygons of the store that share a value of the field
    // (UTF-8 name) into one feature per value, in classifyField's order of
    // the values, carrying the attributes of the group's first feature (the
    // lowest FID), written with FID -1; features without a value join no
    // group. Without the field (or
    // a schema) every polygon is merged into one feature with the first
    // feature's attributes. False when an argument is missing.
    static bool mergeDistrict(StoreCore::DataStore* store, const char* fieldName, StoreCore::DataStore* result);
    // Cuts the store by the polygons of the district store. Merged: the
    // pieces inside all districts go to results[0] and, with a second
    // store, the pieces outside them (within the store's extent grown by
    // 0.5) to the last store. Per district: district i goes to results[i],
    // and with exactly one store more the remainder to the last. Pieces
    // keep the kind of the store's layer and get FID -1. False for missing
    // stores, an empty result list, a district store that is not polygons
    // or holds none, a store without schema, and in per-district mode a
    // result list shorter than the district list (nothing written).
    static bool districtClip(StoreCore::DataStore* store, StoreCore::DataStore* districts,
                             StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results, bool merged);
    // Per-district cut into new stores beside the store, one per district
    // feature, named after the store's layer; they are released after, and
    // a store whose writes fail in its release makes the call false.
    static bool districtClip(StoreCore::DataStore* store, StoreCore::DataStore* districts);
    // Writes copies of the geometries into a new shapefile at outputPath
    // made after the template shapefile (with the geometry type when it is
    // not 0). Writes nothing when the template cannot be opened or the
    // output cannot be created.
    static void outputTestPolygon(Geometries::GeoVectorT<Geometries::Geometry*>& geometries, const char* templatePath,
                                  const char* outputPath, Geometries::GeometryType geometryType);

    DataStoreExtract() = delete;
};

} // namespace OverlayOps
} // namespace Vel
