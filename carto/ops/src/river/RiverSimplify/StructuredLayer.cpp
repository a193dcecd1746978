/*
 * Carries rivers between map layers and a RiverSystemSimplifier, in both directions. Raw river
 * lines and outlet points are collected, ordered and structured, then written as one line feature
 * per structured reach with its number, parent number, branch kind and id list. A layer in that
 * form can be read back and shortened by a length rule, and the remaining reaches written to
 * another layer. The path overloads check their arguments, open or stage the layers through
 * LayerPaths and hand over to the layer overloads, and their result passes through finish. Both
 * export and simplification end in writeStructuredReaches, which reads either the full or the
 * remaining reach list.
 */
#include <CartoOps/river/RiverSimplify.h>

#include "../../support/FeatureBlocks.h"
#include "../../support/FieldNames.h"
#include "../../support/LayerPaths.h"
#include "../../support/StoreHelpers.h"

#include <CartoKernel/river/RiverSystemSimplifier.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/FileStem.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/SpatialLayerMeta.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr const char* kStructuredExport = "structured river export";
constexpr const char* kStructuredImport = "structured river import";
constexpr const char* kStructuredSimplify = "structured river simplification";
constexpr const char* kStructuredSchemaName = "structuredLayerFeaturedSchema";
// Creation and lookup both go through these four names. Changing one makes structured layers
// written under the earlier name fail in findStructuredFields.
constexpr const char* kRiverNumberField = "vl_rname";
constexpr const char* kParentNumberField = "vl_bname";
constexpr const char* kBranchKindField = "vl_sFlag";
constexpr const char* kRiverIdsField = "vl_rid";

// The simplifier is released through its own dispose(), so a plain std::unique_ptr with the
// default delete must not hold it.
struct SimplifierDispose {
    void operator()(RiverSystemSimplifier* simplifier) const { simplifier->dispose(); }
};
typedef std::unique_ptr<RiverSystemSimplifier, SimplifierDispose> OwnedSimplifier;

// Decides how a path is read: for these type numbers the connection is put together from folder,
// layer name and extension, for the others the path is used as given.
bool structuredIsFileKind(StoreCore::DatastoreType type)
{
    const int kind = static_cast<int>(type);
    return (kind >= 1 && kind <= 4) || (kind >= 16 && kind <= 19) || kind == 22 || kind == 25 || kind == 26;
}

// The folder of the path, the layer name and the path's extension; empty
// when the path has no folder or its file name no extension.
std::string structuredConnection(const std::string& path, const std::string& layerName)
{
    // Both separators count, so "C:\maps/a.shp" is cut at the last one of either kind.
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return std::string();
    const std::size_t dot = path.find_last_of('.');
    // A dot in front of the last separator belongs to a folder: "data.v1/rivers" has no extension
    // and gives an empty result.
    if (dot == std::string::npos || dot < slash)
        return std::string();
    // The file name in the path is replaced by the layer name: "maps/a.shp" with layer "rivers"
    // becomes "maps/rivers.shp".
    return path.substr(0, slash) + "/" + layerName + path.substr(dot);
}

void structuredAddField(StoreCore::FeatureSchema& schema, std::uint64_t key, const char* name,
    StoreCore::DataType type, int width)
{
    schema.AddField(key, StoreCore::Field::CreateField(name, "", type, width, 0, ""), true);
}

// The keys of the four structured fields in the store's schema.
struct StructuredFields {
    // A key of -1 means the field has not been found; findStructuredFields succeeds only when all
    // four are zero or more.
    int riverNumber = -1;
    int parentNumber = -1;
    int branchKind = -1;
    int riverIds = -1;
    // Declared length of the id list field; 0 means no length is known and turns the width check
    // of the export off.
    int idsWidth = 0;
};

// Resolves the fields by name, so their order in the layer does not matter. On failure some keys
// may already be set, and callers must not use them.
bool findStructuredFields(DataStore* store, const char* operation, StructuredFields& fields)
{
    fields.riverNumber = findFieldByName(store, kRiverNumberField);
    fields.parentNumber = findFieldByName(store, kParentNumberField);
    fields.branchKind = findFieldByName(store, kBranchKindField);
    fields.riverIds = findFieldByName(store, kRiverIdsField);
    // The pairs keep each key beside its name, so that the error can say which field is absent.
    // Only the first absent one, in this order, is reported.
    for (const auto& field : {std::make_pair(fields.riverNumber, kRiverNumberField),
             std::make_pair(fields.parentNumber, kParentNumberField),
             std::make_pair(fields.branchKind, kBranchKindField), std::make_pair(fields.riverIds, kRiverIdsField)})
        if (field.first < 0)
            return LastError::fail(std::string(operation) + " " + (store->GetLayerName() ? store->GetLayerName() : ""),
                std::string("the layer has no field \"") + field.second + "\"");
    const StoreCore::Field* ids = store->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(fields.riverIds));
    fields.idsWidth = ids != nullptr ? ids->Length() : 0;
    return true;
}

// Joins the ids with commas and no spaces, the form structuredIdsOf takes apart again: {4, 7, 12}
// becomes "4,7,12", and an empty list becomes an empty text.
std::string structuredIdsText(const std::vector<int>& ids)
{
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(ids[i]);
    }
    return text;
}

// The reaches of the simplifier (all, or those left by the length rule)
// written into the structured layer; nothing is written when one id list
// does not fit the layer's field.
bool writeStructuredReaches(const RiverSystemSimplifier& simplifier, DataStore* store, bool remaining)
{
    StructuredFields fields;
    if (!findStructuredFields(store, kStructuredExport, fields))
        return false;
    // The count and the getter used below must come from the same list, so both depend on the same
    // flag.
    const std::size_t count =
        remaining ? simplifier.getRemainStructuredReachesCount() : simplifier.getStructuredReachCount();
    // All reaches and their id texts are gathered before the first insert. That is what lets an
    // oversized list stop the run with the layer still untouched.
    std::vector<RiverSystemSimplifier::StructuredReach> reaches;
    std::vector<std::string> idTexts;
    reaches.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        reaches.push_back(remaining ? simplifier.getReaminStructuredReach(i) : simplifier.getStructuredReach(i));
        idTexts.push_back(structuredIdsText(reaches.back().properties.reachIds));
        // The length of the joined text counts, commas included: {120, 121, 122} takes 11
        // characters and is refused by a field of width 10. Refusing keeps a list from being cut
        // in the middle of an id.
        if (fields.idsWidth > 0 && idTexts.back().size() > static_cast<std::size_t>(fields.idsWidth))
            return LastError::fail(kStructuredExport,
                "the ids of river " + std::to_string(reaches.back().properties.riverName) + " take "
                    + std::to_string(idTexts.back().size()) + " characters, \"" + kRiverIdsField + "\" holds "
                    + std::to_string(fields.idsWidth));
    }
    // Opened only after every id text has passed the width check, and kept for the whole insert
    // loop.
    BulkInsert bulk(store);
    // One feature serves all inserts. Each pass must therefore set the geometry and all four
    // attributes again, or values of the previous reach would be carried over.
    Feature feature(-1, "", store->GetFeatureSchema());
    feature.FillDefault();
    for (std::size_t i = 0; i < reaches.size(); ++i) {
        const RiverSystemSimplifier::RiverProperties& properties = reaches[i].properties;
        // The feature gets a clone, so the line held by the reach is not handed over. A reach
        // without a line is written with a null geometry.
        Geometries::Geometry* line = reaches[i].line != nullptr ? reaches[i].line->clone() : nullptr;
        feature.SetGeometry(line, true);
        feature.ChangeAttribute(fields.riverNumber, StoreCore::Variant(properties.riverName));
        feature.ChangeAttribute(fields.parentNumber, StoreCore::Variant(properties.parentName));
        feature.ChangeAttribute(fields.branchKind, StoreCore::Variant(properties.sideFlag));
        feature.ChangeAttribute(fields.riverIds, StoreCore::Variant(idTexts[i].c_str()));
        // Set back to -1 on every pass, so that no insert starts with an id left from the one
        // before.
        feature.SetFID(-1);
        // The first failed insert ends the run; the features inserted before it are not taken back
        // here.
        if (!bulk.insert(feature))
            return false;
    }
    return true;
}

// The ids of a "vl_rid" text: every non-empty piece between commas read
// by its leading digits.
std::vector<int> structuredIdsOf(const std::string& text)
{
    std::vector<int> ids;
    std::size_t start = 0;
    // With "12,,7" the pieces start at 0, 3 and 4: 12 is read, the empty piece is skipped, 7 is
    // read, and start becomes 6, past the size of 5. An empty text makes one pass and yields no
    // ids.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        // A piece that does not begin with a number is still kept, as the 0 that atoi returns for
        // it.
        if (comma > start)
            ids.push_back(std::atoi(text.substr(start, comma - start).c_str()));
        start = comma + 1;
    }
    return ids;
}

// An attribute that is not in the map reads as 0, so a feature lacking a number is still imported.
int structuredInt(const StoreCore::AttributeMap& values, int key)
{
    return values.find(key) ? values.at(key).toInt32() : 0;
}

// Asks for the ids with both filters null, so that neither a shape nor an attribute condition
// narrows the selection.
StoreCore::StoreCoreVectorT<int> allStructuredIds(DataStore* store)
{
    return OverlayOps::DataStoreExtract::filterQuery(store, nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
}

// A structured shapefile at path, staged until the run succeeds, with the
// spatial reference of the reference layer (none without one).
DataStore* stagedStructuredLayer(LayerPaths& layers, const char* path, DataStore* reference)
{
    // The layer name is the stem of the staged path, because createStructuredRiverDataStore builds
    // the file name from the layer name. With any other name the layer would be made beside the
    // staged path instead of at it.
    return layers.createOutputWith(path, [reference](const std::string& staged) {
        // Stays null when the creation fails, and the callers test the returned layer for that.
        DataStore* made = nullptr;
        RiverSimplify::createStructuredRiverDataStore(staged.c_str(), OverlayOps::getFileStem(staged).c_str(),
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, true, false,
            reference != nullptr ? reference->GetSpatialRef() : "",
            reference != nullptr ? reference->GetRefFrameType() : StoreCore::SpatialReferenceType_ESRI, made);
        return made;
    });
}

} // namespace

// Creates an empty line layer with the id column, the four structured fields and the geometry
// column under keys 0 to 5. For file types the layer name, not the file name in the path, decides
// which file is made.
bool RiverSimplify::createStructuredRiverDataStore(const char* path, const char* layerName,
    StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update, bool shared, const char* spatialRef,
    StoreCore::SpatialReferenceType spatialRefType, DataStore*& out)
{
    // Cleared before any check, so a caller never sees an old pointer after a failure.
    out = nullptr;
    const std::string given = path != nullptr ? path : "";
    const std::string name = layerName != nullptr ? layerName : "";
    const std::string connection = structuredIsFileKind(type) ? structuredConnection(given, name) : given;
    // Also catches an empty path for the types whose path is used unchanged.
    if (connection.empty())
        return LastError::fail("structured river layer " + given, "the path names no folder and file extension");

    // The schema stays owned here and is destroyed on return, whether or not the layer was
    // created.
    std::unique_ptr<StoreCore::FeatureSchema, void (*)(StoreCore::FeatureSchema*)> schema(
        StoreCore::FeatureSchema::CreateFeatureSchema(kStructuredSchemaName),
        &StoreCore::FeatureSchema::DestroyFeatureSchema);
    schema->SetStringEncoding(encoding);
    schema->SetGeomType(Geometries::GeometryType_LineString);
    const char* fidName = StoreCore::SpatialLayerMeta::GetSpatialTableOfFIDField();
    // The id column is a primary key that may not be null, and SetFIDColumn below must be given
    // the same name.
    StoreCore::Field* fid = StoreCore::Field::CreateField(fidName, "", StoreCore::DataType_Int32, 10, 0, "");
    fid->SetPrimaryKey(true);
    fid->SetNotNULL(true);
    schema->AddField(0, fid, true);
    schema->SetFIDColumn(fidName);
    structuredAddField(*schema, 1, kRiverNumberField, StoreCore::DataType_Int32, 10);
    structuredAddField(*schema, 2, kParentNumberField, StoreCore::DataType_Int32, 10);
    structuredAddField(*schema, 3, kBranchKindField, StoreCore::DataType_Int32, 10);
    // This width is the limit writeStructuredReaches later reads from the field and checks every
    // id list against.
    structuredAddField(*schema, 4, kRiverIdsField, StoreCore::DataType_String, kRiverIdsWidth);
    const char* geometryName = StoreCore::SpatialLayerMeta::GetSpatialTableOfGeometryField();
    structuredAddField(*schema, 5, geometryName, StoreCore::DataType_Geometry, 10);
    // Must repeat the name of the field just added, or the schema would point to a geometry column
    // it does not have.
    schema->SetGeometryColumn(geometryName);

    out = OverlayOps::DataStoreSetup::createConnectionAndDataStore(type, connection.c_str(), name.c_str(),
        schema.get(), spatialRef != nullptr ? spatialRef : "", spatialRefType, update, shared);
    if (out == nullptr) {
        // Adds the general message only when the creation left no error of its own, which would be
        // the more exact one.
        LastError::setIfNone("structured river layer " + connection, "cannot be created");
        return false;
    }
    return true;
}

// Writes what the simplifier holds at this moment. It neither orders nor structures, so that must
// be done before the call.
bool RiverSimplify::structuredRiverExport(const RiverSystemSimplifier* simplifier, DataStore* structured)
{
    if (simplifier == nullptr || structured == nullptr)
        return LastError::fail(kStructuredExport, "no simplifier or no structured layer");
    return writeStructuredReaches(*simplifier, structured, false);
}

bool RiverSimplify::structuredRiverExport(const RiverSystemSimplifier* simplifier, const char* structuredPath)
{
    if (simplifier == nullptr || !layerPathGiven(structuredPath))
        return LastError::fail(kStructuredExport, "no simplifier or no structured layer path");
    LayerPaths layers;
    // There is no river layer to copy from, so the new layer is made with an empty spatial
    // reference.
    DataStore* structured = stagedStructuredLayer(layers, structuredPath, nullptr);
    if (structured == nullptr)
        return layers.finish(false);
    return layers.finish(structuredRiverExport(simplifier, structured));
}

// Builds a simplifier for this call only, fills it from the river lines and outlet points, and
// writes every structured reach. The structured layer must already have the four fields; the
// search for them comes last, after the rivers have been structured.
bool RiverSimplify::structuredRiverExport(DataStore* rivers, const char* nameField, DataStore* outlets,
    DataStore* structured, double outletDistance)
{
    if (rivers == nullptr || outlets == nullptr || structured == nullptr)
        return LastError::fail(kStructuredExport, "a river, outlet or structured layer is missing");
    const int nameKey = findFieldByName(rivers, nameField);
    if (nameKey < 0)
        return LastError::fail(std::string(kStructuredExport) + " " + rivers->GetLayerName(),
            std::string("the layer has no name field \"") + (nameField != nullptr ? nameField : "") + "\"");

    OwnedSimplifier simplifier(new RiverSystemSimplifier());
    const StoreCore::StoreCoreVectorT<int> ids = allStructuredIds(rivers);
    visitFeatureBlocks(rivers, ids, [&](Feature& feature) {
        // Features without a geometry, or with one that is not a LineString, are passed over
        // without an error.
        auto* line = dynamic_cast<Geometries::LineString*>(feature.GetGeometry());
        if (line != nullptr) {
            const StoreCore::AttributeMap& values = feature.Attributemap();
            // A feature without a name value still takes part, with an empty name.
            const std::string name = values.find(nameKey) ? variantToText(values.at(nameKey)) : std::string();
            simplifier->addDisorderReach(line, false, name.c_str(), feature.FID(), 0);
        }
        return true;
    });

    // The outlets are read from the layer's first feature, wherever the
    // caller left its reading.
    Geometries::GeoVectorT<Geometries::Point> points;
    outlets->ResetReading();
    while (Feature* feature = outlets->GetNextFeature()) {
        // Only x and y are copied into a new point, so the feature can be destroyed right after.
        // Features that are not points are skipped but still destroyed.
        if (const auto* point = dynamic_cast<const Geometries::Point*>(feature->GetGeometry()))
            points.push_back(Geometries::Point(point->getX(), point->getY()));
        Feature::DestroyFeature(feature);
    }
    outlets->ResetReading();

    // The order is fixed: all reaches and outlets must be in before orderReaches, and structureOut
    // builds on the ordered reaches. Only then are there structured reaches to write.
    simplifier->orderReaches(points, outletDistance);
    simplifier->structureOut();
    return writeStructuredReaches(*simplifier, structured, false);
}

bool RiverSimplify::structuredRiverExport(const char* riverPath, const char* nameField, const char* outletPath,
    const char* structuredPath, double outletDistance)
{
    if (!layerPathGiven(riverPath) || !layerPathGiven(outletPath) || !layerPathGiven(structuredPath))
        return LastError::fail(kStructuredExport, "a river, outlet or structured layer path is missing");
    LayerPaths layers;
    DataStore* rivers = layers.openInput(riverPath, false);
    // Each layer is opened only when the one before it succeeded, so a bad river or outlet path
    // leaves no structured layer staged.
    DataStore* outlets = rivers != nullptr ? layers.openInput(outletPath, false) : nullptr;
    DataStore* structured = outlets == nullptr ? nullptr : stagedStructuredLayer(layers, structuredPath, rivers);
    if (structured == nullptr)
        return layers.finish(false);
    return layers.finish(structuredRiverExport(rivers, nameField, outlets, structured, outletDistance));
}

// Adds the reaches of the layer to a simplifier the caller has created and keeps; the pointer
// itself is not changed. Reaches already in it are not removed first.
bool RiverSimplify::structuredRiverImport(DataStore* structured, RiverSystemSimplifier*& simplifier)
{
    if (structured == nullptr || simplifier == nullptr)
        return LastError::fail(kStructuredImport, "no structured layer or no simplifier");
    StructuredFields fields;
    if (!findStructuredFields(structured, kStructuredImport, fields))
        return false;
    const StoreCore::StoreCoreVectorT<int> ids = allStructuredIds(structured);
    visitFeatureBlocks(structured, ids, [&](Feature& feature) {
        auto* line = dynamic_cast<Geometries::LineString*>(feature.GetGeometry());
        if (line == nullptr)
            return true;
        const StoreCore::AttributeMap& values = feature.Attributemap();
        RiverSystemSimplifier::RiverProperties properties;
        properties.riverName = structuredInt(values, fields.riverNumber);
        properties.parentName = structuredInt(values, fields.parentNumber);
        properties.sideFlag = structuredInt(values, fields.branchKind);
        // Without an id text the list keeps its initial state, and the reach is still added with
        // its numbers.
        if (values.find(fields.riverIds))
            properties.reachIds = structuredIdsOf(variantToText(values.at(fields.riverIds)));
        simplifier->addStructuredReach(line, properties, false);
        return true;
    });
    // Runs once, after the last reach has been added, because a reach can name a parent that comes
    // later in the layer.
    simplifier->structureIn();
    return true;
}

bool RiverSimplify::structuredRiverImport(const char* structuredPath, RiverSystemSimplifier*& simplifier)
{
    // The null check of the simplifier is left to the layer overload called here.
    return runOnOneLayer(structuredPath, false,
        [&](DataStore*& structured) { return structuredRiverImport(structured, simplifier); });
}

bool RiverSimplify::structuredRiverSimplify(RiverSystemSimplifier* simplifier, DataStore* structured,
    double minLength)
{
    if (simplifier == nullptr || structured == nullptr)
        return LastError::fail(kStructuredSimplify, "no simplifier or no structured layer");
    // Must come before the writing: the flag true below selects the reaches this call leaves over.
    // The caller's simplifier is itself changed by it.
    simplifier->simplifyStructuredRiver(minLength);
    return writeStructuredReaches(*simplifier, structured, true);
}

bool RiverSimplify::structuredRiverSimplify(RiverSystemSimplifier* simplifier, const char* structuredPath,
    double minLength)
{
    if (simplifier == nullptr || !layerPathGiven(structuredPath))
        return LastError::fail(kStructuredSimplify, "no simplifier or no structured layer path");
    LayerPaths layers;
    DataStore* structured = stagedStructuredLayer(layers, structuredPath, nullptr);
    if (structured == nullptr)
        return layers.finish(false);
    return layers.finish(structuredRiverSimplify(simplifier, structured, minLength));
}

// Imports into a simplifier of its own, then shortens and writes. The output is not touched when
// the import fails.
bool RiverSimplify::structuredRiverSimplify(DataStore* input, DataStore* output, double minLength)
{
    if (input == nullptr || output == nullptr)
        return LastError::fail(kStructuredSimplify, "no structured input or output layer");
    OwnedSimplifier owned(new RiverSystemSimplifier());
    // The import takes a reference to a raw pointer, which the temporary returned by get() cannot
    // bind to; ownership stays with the smart pointer.
    RiverSystemSimplifier* simplifier = owned.get();
    if (!structuredRiverImport(input, simplifier))
        return false;
    return structuredRiverSimplify(simplifier, output, minLength);
}

bool RiverSimplify::structuredRiverSimplify(const char* inputPath, const char* outputPath, double minLength)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(outputPath))
        return LastError::fail(kStructuredSimplify, "a structured input or output path is missing");
    LayerPaths layers;
    DataStore* input = layers.openInput(inputPath, false);
    // The output takes its spatial reference from the input, unlike in the overload that is given
    // only a simplifier.
    DataStore* output = input == nullptr ? nullptr : stagedStructuredLayer(layers, outputPath, input);
    if (output == nullptr)
        return layers.finish(false);
    return layers.finish(structuredRiverSimplify(input, output, minLength));
}

} // namespace CartoKernel
} // namespace Vel
