#pragma once

// Selecting features of a layer and copying them into new layers: attribute,
// spatial and buffer queries giving feature-id lists, random thinning,
// copies of selections, overlay and intersection of two layers, district
// merging and clipping, and the combined length, area and name extraction.
//
// Store forms work on open layers and never release them; path forms take
// shapefile paths (either separator), open and create the layers
// themselves, write outputs under staged names moved into place only after
// a successful run, and release every layer before they return. Failures
// answer false or an empty list with the reason in StoreCore::LastError.

#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreTools/DataStoreFilter.h>

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class LayerExtract {
public:
    using FidList = StoreCore::StoreCoreVectorT<int>;
    using CodeList = StoreCore::StoreCoreVectorT<char>;
    using TextList = StoreCore::StoreCoreVectorT<const char*>;

    static FidList spatialFilterQuery(StoreCore::DataStore* store, const Geometries::Geometry* geometry,
        StoreCore::SpatialOperations op);
    // The features in the relation to any geometry of the list (null
    // entries passed over), ascending, each once.
    static FidList spatialFilterQuery(StoreCore::DataStore* store,
        const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, StoreCore::SpatialOperations op);
    static FidList attributeFilterQuery(StoreCore::DataStore* store, const char* where);
    static FidList filterQuery(StoreCore::DataStore* store, const char* where, const Geometries::Geometry* geometry,
        StoreCore::SpatialOperations op);
    // The condition's features that stand in the relation to any geometry
    // of the list; an empty list selects none.
    static FidList filterQuery(StoreCore::DataStore* store, const char* where,
        const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, StoreCore::SpatialOperations op);
    static FidList filterQuery(StoreCore::DataStore* store, const Geometries::Envelope& envelope, const char* where,
        StoreCore::SpatialOperations op);
    // The same features as filterQuery, the condition asked first.
    static FidList filterQuery2(StoreCore::DataStore* store, const char* where, const Geometries::Geometry* geometry,
        StoreCore::SpatialOperations op);
    static FidList filterQuery2(StoreCore::DataStore* store, const char* where,
        const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, StoreCore::SpatialOperations op);
    static FidList bufferDataStore(StoreCore::DataStore* store, const Geometries::Geometry* geometry, double distance,
        StoreCore::SpatialOperations op, bool normalize);
    static FidList bufferDataStore(StoreCore::DataStore* store,
        const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, double distance,
        StoreCore::SpatialOperations op, bool normalize);
    static FidList bufferDataStore(StoreCore::DataStore* store, StoreCore::DataStore* bufferStore, double distance,
        StoreCore::SpatialOperations op, bool normalize);

    // The FIDs kept when the share ratio of the list is dropped at random:
    // round((1 - ratio) x n) of them, in list order. The whole list for a
    // ratio of 0 or less, none for 1 or more or a null store. The draw is
    // seeded the same on every call, so equal calls keep equal FIDs.
    static FidList randSelect(StoreCore::DataStore* store, const FidList& fids, double ratio);
    // The kept features copied into the output. An empty list is first
    // filled, in place, with every FID of the store. False for a null
    // store, a ratio of 1 or more, or nothing kept.
    static bool randSelect(StoreCore::DataStore* store, FidList& fids, StoreCore::DataStore* output, double ratio);
    static bool randSelect(const char* inputPath, FidList& fids, const char* outputPath, double ratio);

    // Copies of the listed (or all) features into the output, 2048 at a
    // time.
    static bool moveSpatialData(StoreCore::DataStore* source, const FidList& fids, StoreCore::DataStore* output);
    static bool moveSpatialData(StoreCore::DataStore* source, StoreCore::DataStore* output);
    static bool moveData(StoreCore::DataStore* source, const FidList& fids, StoreCore::DataStore* output);
    static bool moveData(StoreCore::DataStore* source, StoreCore::DataStore* output);
    static bool moveSpatialData(StoreCore::DataStore* source, const FidList& fids, const char* outputPath);
    static bool moveSpatialData(StoreCore::DataStore* source, const char* outputPath);
    static bool moveData(const char* inputPath, const FidList& fids, const char* outputPath);
    static bool moveData(const char* inputPath, const char* outputPath);

    static bool overlayDataStore(StoreCore::DataStore* store, const Geometries::Geometry* geometry,
        OverlayOps::OverlayType type, StoreCore::DataStore* result, StoreCore::DataStore* rest);
    static bool overlayDataStore(StoreCore::DataStore* store, StoreCore::DataStore* overlay,
        OverlayOps::OverlayType type, StoreCore::DataStore* result, StoreCore::DataStore* rest);
    static bool overlayDataStore(const char* inputPath, const Geometries::Geometry* geometry,
        OverlayOps::OverlayType type, const char* resultPath, const char* restPath);
    static bool overlayDataStore(const char* inputPath, const char* overlayPath, OverlayOps::OverlayType type,
        const char* resultPath, const char* restPath);

    // The pieces of the store's features inside the clip store's features,
    // of the result geometry type.
    static bool intersectDataStore(StoreCore::DataStore* store, StoreCore::DataStore* clipStore,
        StoreCore::DataStore* output, int geometryType);
    // The output is made after the first input with the geometry type 1
    // (points), 2 (lines) or 4 (polygons); any other type is refused.
    static bool intersectDataStore(const char* inputPath, const char* clipPath, const char* outputPath,
        int geometryType);

    // The layer split into one new layer per value of the field, beside it
    // on its connection: "<layer>_<value>" with keepLayerName, "<value>"
    // without; with dropWithoutGeometry features without a geometry are
    // left out. Decided where the flags say nothing, as a map maker sorting
    // a layer by class expects: features without a value go into no layer
    // (no value names one), a value left with no feature after the drop
    // makes no layer, the layers replace those of their names only once
    // every one is written, and a value's characters that no file name can
    // hold (separators, "..") become "_".
    static bool layeredLayer(StoreCore::DataStore* store, const char* fieldName, bool keepLayerName,
        bool dropWithoutGeometry);
    // Only the listed values (an empty list: every value).
    static bool layeredLayer(StoreCore::DataStore* store, const char* fieldName, TextList& values,
        bool keepLayerName, bool dropWithoutGeometry);
    // One layer per combination of the fields' values, joined by "_".
    static bool layeredLayer(StoreCore::DataStore* store, TextList& fieldNames, bool keepLayerName,
        bool dropWithoutGeometry);
    // The same on the shapefile at the path, opened read-only; a field name
    // and, for the list form, a non-empty list are needed.
    static bool layeredLayer(const char* inputPath, const char* fieldName, bool keepLayerName,
        bool dropWithoutGeometry);
    static bool layeredLayer(const char* inputPath, const char* fieldName, TextList& values, bool keepLayerName,
        bool dropWithoutGeometry);
    static bool layeredLayer(const char* inputPath, TextList& fieldNames, bool keepLayerName,
        bool dropWithoutGeometry);

    // The FIDs meeting every enabled criterion of three, in the order
    // length, area, name (enable code 1 turns one on) and, with a geometry,
    // standing in the relation op to it. Length and area compare the field
    // with the value by code 0 ("<"), 1 (">") or 2 ("="); any other code
    // takes the value as the whole where text. The name criterion reads the
    // value as a whole number and asks the field query of its code. Lists
    // of fewer than three entries are refused (empty, reason in LastError).
    static FidList extractFromLengthAreaName(StoreCore::DataStore* store, const Geometries::Geometry* geometry,
        StoreCore::SpatialOperations op, const CodeList& enabled, const TextList& fieldNames,
        const TextList& values, const CodeList& comparisons);
    // The selected features copied into the output. With a range store the
    // selection runs once per range feature with a geometry, inside its
    // geometry; a range field holding six comma-separated parts gives that
    // feature its own three enable codes and three values.
    static bool extractFromLengthAreaName(StoreCore::DataStore* input, StoreCore::DataStore* output,
        StoreCore::DataStore* range, StoreCore::SpatialOperations op, const char* rangeField,
        const CodeList& enabled, const TextList& fieldNames, const TextList& values, const CodeList& comparisons);
    static bool extractFromLengthAreaName(const char* inputPath, const char* outputPath, const char* rangePath,
        StoreCore::SpatialOperations op, const char* rangeField, const CodeList& enabled, const TextList& fieldNames,
        const TextList& values, const CodeList& comparisons);

    static bool mergeDistrict(StoreCore::DataStore* store, const char* fieldName, StoreCore::DataStore* output);
    static bool mergeDistrict(const char* inputPath, const char* fieldName, const char* outputPath);
    static bool districtClip(StoreCore::DataStore* store, StoreCore::DataStore* districts,
        StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& outputs, bool merged);
    // One output per district and one more, "<layer>_clip<i>.shp" in the
    // folder (only _clip0 and _clip1 with twoOutputs). Any output that
    // cannot be made refuses the call with nothing written.
    static bool districtClip(const char* inputPath, const char* districtPath, const char* outputFolder,
        bool twoOutputs);

    static StoreCore::StoreCoreVectorT<char*> classifyField(StoreCore::DataStore* store, const char* fieldName,
        int fieldKey);
    static StoreCore::StoreCoreVectorT<char*> classifyField(StoreCore::DataStore* store, const char* fieldName,
        FidList& counts, StoreCore::StoreCoreVectorT<char*>& fidTexts, int fieldKey);
    static StoreCore::StoreCoreVectorT<char*> classifyField(StoreCore::DataStore* store, const TextList& fieldNames,
        FidList& counts, StoreCore::StoreCoreVectorT<char*>& fidTexts);
    static bool aggregateOperate(FidList& a, FidList& b, FidList& out, StoreTools::AggregateType& type);
    static void freeString(char* text);

    LayerExtract() = delete;
};

} // namespace CartoKernel
} // namespace Vel
