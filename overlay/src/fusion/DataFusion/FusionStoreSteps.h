#pragma once

// Steps the store-to-store operations of DataFusion share: clearing filters,
// looking up UTF-8 field names, building key conditions and flag values.

#include "FusionMessages.h"

#include <OverlayOps/fusion/FusionValues.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>

#include <memory>
#include <string>
#include "../../SqlQuoting.h"

namespace Vel {
namespace OverlayOps {
namespace FusionSteps {

struct FeatureDestroyer {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
using FeaturePtr = std::unique_ptr<StoreCore::Feature, FeatureDestroyer>;

inline void say(const std::string& message)
{
    fusionMessages() += message;
}

inline void clearFilters(StoreCore::DataStore* store)
{
    store->SetAttributeFilter(nullptr);
    store->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    store->ResetReading();
}

// The key of the UTF-8 name in the schema, looked up in the layer's
// encoding; -1 when missing.
inline int fieldIndex(const StoreCore::FeatureSchema* schema, const char* name)
{
    return schema->GetFieldIndex(stringFromUTF8(name, schema->GetStringEncoding()).c_str());
}

using SqlQuoting::doubled;

// "name" = 'value' (UTF-8), quotes inside doubled.
inline std::string textTerm(const std::string& name, const std::string& value)
{
    return SqlQuoting::identifier(name) + " = " + SqlQuoting::literal(value);
}

// The flag value as a value of the field's type (a String value when the
// field cannot be read); the text is UTF-8.
StoreCore::Variant flagVariant(const StoreCore::FeatureSchema* schema, int index, const char* utf8Value);

// The data type of the field under index, String when it cannot be read.
inline StoreCore::DataType fieldType(const StoreCore::FeatureSchema* schema, int index)
{
    const StoreCore::Field* field = index >= 0 ? schema->GetField(index) : nullptr;
    return field != nullptr ? field->Datatype() : StoreCore::DataType_String;
}

} // namespace FusionSteps
} // namespace OverlayOps
} // namespace Vel
