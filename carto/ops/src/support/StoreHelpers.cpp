/*
 * Creates shapefile outputs modelled on an open layer, and converts names, conditions and values
 * between program types and what a store holds. openShapefileWithOutput opens the source and
 * passes it as the template to createOutputFromTemplate; on success both stores are left to the
 * caller to release. The remaining functions keep no state and work on their arguments alone.
 */
#include "StoreHelpers.h"

#include "../common/SchemaText.h"
#include "../common/TextHelpers.h"

#include <IO/StringConvert.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/FileStem.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <memory>

namespace Vel {
namespace CartoKernel {

namespace {

struct StoreHelpersSchemaDeleter {
    void operator()(StoreCore::FeatureSchema* schema) const { StoreCore::FeatureSchema::DestroyFeatureSchema(schema); }
};

// Widens char by char without decoding, which is right only for plain ASCII. It is used here for
// formatted numbers.
std::wstring storeHelpersWide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

} // namespace

bool createOutputFromTemplate(StoreCore::DataStore* templateStore, const char* destinationPath,
    StoreCore::DataStore*& destination, int geometryType)
{
    // Cleared before the checks, so a failed call does not leave the caller with an old pointer.
    destination = nullptr;
    if (templateStore == nullptr || destinationPath == nullptr)
        return StoreCore::LastError::fail("output after a template", "no template store or no destination path");
    const std::string layerName = OverlayOps::getFileStem(destinationPath);
    // Stays empty when geometryType is 0, and the creation below is then given a null schema.
    // Otherwise it owns a clone, so changing the type does not touch the template, and the clone
    // is destroyed on return.
    std::unique_ptr<StoreCore::FeatureSchema, StoreHelpersSchemaDeleter> schema;
    if (geometryType != 0) {
        const StoreCore::FeatureSchema* source = templateStore->GetFeatureSchema();
        if (source == nullptr)
            return StoreCore::LastError::fail(destinationPath, "the template store has no schema");
        schema.reset(source->Clone());
        schema->SetGeomType(static_cast<Geometries::GeometryType>(geometryType));
    }
    destination = OverlayOps::DataStoreSetup::createConnectionAndDataStore(templateStore, destinationPath,
        layerName.c_str(), StoreCore::DatastoreType_SHP, true, false, schema.get());
    if (destination == nullptr) {
        StoreCore::LastError::setIfNone(destinationPath, "the output layer cannot be created");
        return false;
    }
    return true;
}

bool openShapefileWithOutput(const char* sourcePath, const char* destinationPath, StoreCore::DataStore*& source,
    StoreCore::DataStore*& destination, int geometryType)
{
    source = nullptr;
    destination = nullptr;
    if (sourcePath == nullptr)
        return StoreCore::LastError::fail("shapefile with output", "no source path");
    const std::string layerName = OverlayOps::getFileStem(sourcePath);
    source = OverlayOps::DataStoreImport::importDataStore(sourcePath, layerName.c_str(), StoreCore::DatastoreType_SHP,
        StoreCore::Encoding_ASCII, false);
    if (source == nullptr) {
        StoreCore::LastError::setIfNone(sourcePath, "the shapefile cannot be opened");
        return false;
    }
    // A null destinationPath is not checked before the source is opened; createOutputFromTemplate
    // refuses it and the source is released again below.
    if (createOutputFromTemplate(source, destinationPath, destination, geometryType))
        return true;
    // The caller gets false and has no store to release, so the source opened above must be let go
    // here.
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    return false;
}

void convertFieldNameToStoreEncoding(std::string& name, StoreCore::Encoding encoding)
{
    // The name is overwritten in place; a caller that needs the original text, for a message
    // perhaps, must copy it first.
    name = toSchemaText(name, encoding);
}

// Quotes inside either part are doubled so that they do not end the quoted text early. Field NAME
// with value it's gives "NAME" = 'it''s'. The value is compared as text even when it looks like a
// number.
std::string fieldEqualsTextCondition(const std::string& field, const std::string& value)
{
    std::string text = "\"";
    for (char c : field) {
        text += c;
        if (c == '"')
            text += '"';
    }
    text += "\" = '";
    for (char c : value) {
        text += c;
        if (c == '\'')
            text += '\'';
    }
    return text + "'";
}

StoreCore::Variant variantFromInteger(StoreCore::DataType type, std::uint64_t value)
{
    switch (type) {
    case StoreCore::DataType_Double:
    case StoreCore::DataType_Single:
        // A double holds integers exactly up to 2 to the power 53; above that the value may be
        // rounded, so 9007199254740993 becomes 9007199254740992.
        return StoreCore::Variant(static_cast<double>(value));
    case StoreCore::DataType_String:
        return StoreCore::Variant(formatUInt64(value).c_str());
    case StoreCore::DataType_WString:
        return StoreCore::Variant(storeHelpersWide(formatUInt64(value)).c_str());
    case StoreCore::DataType_Int16:
    case StoreCore::DataType_Int32:
    case StoreCore::DataType_Int64:
    case StoreCore::DataType_UInt16:
    case StoreCore::DataType_UInt32:
    case StoreCore::DataType_UInt64:
        // Signed and narrower types also receive the full unsigned 64-bit value; nothing is
        // narrowed to the field's width here.
        return StoreCore::Variant(static_cast<unsigned long long>(value));
    default:
        // Types that cannot take an integer here, Boolean among them, get a default-constructed
        // Variant.
        return StoreCore::Variant();
    }
}

std::string variantToText(const StoreCore::Variant& value)
{
    switch (value.type()) {
    case StoreCore::DataType_Boolean:
        return value.toBoolean() ? "true" : "false";
    case StoreCore::DataType_Decimal:
    case StoreCore::DataType_Single:
        // Decimal and Single are both read as float, so the text carries no more than float
        // precision even though it is formatted as a double.
        return formatDouble(static_cast<double>(value.toFloat()));
    case StoreCore::DataType_Double:
        return formatDouble(value.toDouble());
    case StoreCore::DataType_Int16:
        return std::to_string(value.toInt16());
    case StoreCore::DataType_Int32:
        return std::to_string(value.toInt32());
    case StoreCore::DataType_Int64:
        return std::to_string(value.toInt64());
    case StoreCore::DataType_String:
        return value.toString() != nullptr ? value.toString() : "";
    case StoreCore::DataType_WString: {
        char* text = value.toWString() != nullptr ? IO::StringConvert::convertWide_To_Ascii(value.toWString()) : nullptr;
        // The converted buffer is copied into the result before it is freed. A null wide string or
        // a failed conversion gives an empty text.
        std::string result = text != nullptr ? text : "";
        IO::StringConvert::freeString(text);
        return result;
    }
    default:
        // A type without a case gives the same empty text as a null string, so callers cannot tell
        // the two apart by the result.
        return std::string();
    }
}

} // namespace CartoKernel
} // namespace Vel
