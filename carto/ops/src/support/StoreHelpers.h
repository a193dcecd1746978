#pragma once

// Store, text and value helpers that many operators of the library call: a
// shapefile opened beside a new output after it, field names in a store's
// code page, and Variant values from integers and as text. They hold no
// state; failures answer false with the reason in StoreCore::LastError.

#include <StoreCore/Enumerations.h>
#include <StoreCore/Variant.h>

#include <cstdint>
#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

// Opens the shapefile at sourcePath (layer named after its stem, data code
// page) and creates the shapefile at destinationPath after it: the source
// schema, or with a geometry type other than 0 a copy of it of that type
// (4 turns lines into polygons). On failure both stores are null, the
// source released.
bool openShapefileWithOutput(const char* sourcePath, const char* destinationPath, StoreCore::DataStore*& source,
    StoreCore::DataStore*& destination, int geometryType);
// The same creation after a store already open; the template stays open.
bool createOutputFromTemplate(StoreCore::DataStore* templateStore, const char* destinationPath,
    StoreCore::DataStore*& destination, int geometryType);

// A UTF-8 field name in the code page of a schema of the encoding: kept for
// UTF-8, converted otherwise (empty when the code page cannot hold it).
void convertFieldNameToStoreEncoding(std::string& name, StoreCore::Encoding encoding);

// The condition "<field> = <value>" with the field a quoted identifier and
// the value a text literal, each with its own quotes doubled: whatever the
// two hold, they stay one name and one value.
std::string fieldEqualsTextCondition(const std::string& field, const std::string& value);

// The value as a Variant of the type (numbers read as unsigned, texts its
// decimal digits); an empty Variant for a type that holds no number.
StoreCore::Variant variantFromInteger(StoreCore::DataType type, std::uint64_t value);
// The value as 8-bit text: "true"/"false", numbers in their shortest exact
// form, texts as they are; empty for BLOBs, geometries and other kinds.
std::string variantToText(const StoreCore::Variant& value);

} // namespace CartoKernel
} // namespace Vel
