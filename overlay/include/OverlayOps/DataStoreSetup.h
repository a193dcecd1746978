#pragma once

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class FeatureSchema;
} // namespace StoreCore
namespace RefFrame {
class VelSpatialReference;
class VelCoordinateTransformation;
} // namespace RefFrame

namespace OverlayOps {

using RefFrame::VelCoordinateTransformation;
using RefFrame::VelSpatialReference;

// The door to the store set-up services: making stores, filling them from
// others, spatial references of stores and the transformations between them.
// The store members hand their arguments to the StoreTools service of the
// same name and give back its result.
//
// The spatial-reference members work over RefFrame here: StoreTools is built
// below RefFrame.
//
// Stores returned are released with DataStoreImport::
// releaseDataStoreAndConnection. References and transformations returned by
// pointer are new and belong to the caller, who releases them with
// VelSpatialReference::DestroySpatialReference and
// VelCoordinateTransformation::DestroyCT. Texts returned are released with
// freeString.
class DataStoreSetup {
public:
    // A new layer of the store type at path with the schema and spatial
    // reference, open on a connection of its own (shared with others when
    // shared is set); null on failure.
    static StoreCore::DataStore* createConnectionAndDataStore(StoreCore::DatastoreType type, const char* path,
                                                              const char* layerName, StoreCore::FeatureSchema* schema,
                                                              const char* spatialRef,
                                                              StoreCore::SpatialReferenceType spatialRefType,
                                                              bool update, bool shared);
    static StoreCore::DataStore* createConnectionAndDataStore2(StoreCore::DatastoreType type, const char* path,
                                                               const char* layerName,
                                                               StoreCore::FeatureSchema* schema,
                                                               const char* spatialRef,
                                                               StoreCore::SpatialReferenceType spatialRefType,
                                                               bool update, bool shared);
    // A new layer after a template store: the template's schema (or the
    // given one) and spatial reference; null on failure.
    static StoreCore::DataStore* createConnectionAndDataStore(StoreCore::DataStore* templateStore, const char* path,
                                                              const char* layerName, StoreCore::DatastoreType type,
                                                              bool update, bool shared,
                                                              StoreCore::FeatureSchema* schema);
    // count new layers after the template beside it, appended to out (see
    // StoreTools DataStoreSetup::createConnectionAndDataStores).
    static void createConnectionAndDataStores(StoreCore::DataStore* templateStore, const char* layerName,
                                              StoreCore::DatastoreType type, int count,
                                              StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& out, bool update,
                                              bool shared, StoreCore::FeatureSchema* schema);
    // Copies the listed features of source into target, 2048 at a time.
    static bool convertDataStore(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
                                 StoreCore::DataStore* target);
    // Copies every feature of source into target, 2048 at a time.
    static bool convertDataStore(StoreCore::DataStore* source, StoreCore::DataStore* target);
    // True when the store's coordinates are longitudes and latitudes.
    static bool isDataStoreGeographic(StoreCore::DataStore* store);

    // A new reference read from text in the given form: WKT (Wkt,
    // PrettyWkt, ESRI), a PROJ string (Proj4) or an EPSG code ("4326" or
    // "EPSG:4326"); with Uknown the form is told from the text. Never null:
    // a text that cannot be read (or null, or the XML form) gives an empty
    // reference, which isValidSpatialReference tells apart.
    static VelSpatialReference* createSpatialReference(const char* text, StoreCore::SpatialReferenceType type);
    // Reads text into an existing reference, replacing what it held (empty
    // when the text cannot be read); a null reference is left alone.
    static void importSpatialReference(VelSpatialReference* reference, const char* text,
                                       StoreCore::SpatialReferenceType type);
    // The reference as a new text of the given form (Uknown gives WKT, EPSG
    // gives "EPSG:<code>"); null for a null or empty reference, for the XML
    // form and for a system the form cannot express.
    static char* exportSpatialReference(const VelSpatialReference* reference,
                                        StoreCore::SpatialReferenceType type);
    // True for a reference that defines a system.
    static bool isValidSpatialReference(const VelSpatialReference* reference);
    // True when both are given and define the same system.
    static bool isSameSpatialReference(const VelSpatialReference* a, const VelSpatialReference* b);
    // A new transformation from source to target coordinates, or from target
    // to source with inverse; null when either reference is missing or
    // empty, or no transformation between them is known.
    static VelCoordinateTransformation* createCoordinateTransformation(VelSpatialReference* source,
                                                                       VelSpatialReference* target,
                                                                       bool inverse);
    // Moves every vertex of the geometry with the transformation, in place.
    // All or nothing: when a vertex cannot be transformed the geometry keeps
    // all its coordinates.
    static void geometryCoordinateTransformation(Geometries::Geometry* geometry,
                                                 VelCoordinateTransformation* transformation);

    // Releases a text returned by this class; null is ignored.
    static void freeString(char* text);

    DataStoreSetup() = delete;
};

} // namespace OverlayOps
} // namespace Vel
