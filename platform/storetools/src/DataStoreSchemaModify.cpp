#include <StoreTools/DataStoreSchemaModify.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/SchemaEditable.h>

#include <string>

namespace Vel {
namespace StoreTools {

using StoreCore::DataStore;
using StoreCore::Field;
using StoreCore::LastError;

bool DataStoreSchemaModify::dataInsertField(DataStore*& store, Field* field)
{
    if (store == nullptr || field == nullptr || field->Name()[0] == '\0' || store->GetFeatureSchema() == nullptr)
        return false;
    const std::string layer = store->GetLayerName() != nullptr ? store->GetLayerName() : "";
    if (store->GetFeatureSchema()->GetFieldIndex(field->Name()) >= 0)
        return LastError::fail("layer " + layer, std::string("a field ") + field->Name() + " exists");
    // Each provider changes its own files.
    StoreCore::SchemaEditable* editable = dynamic_cast<StoreCore::SchemaEditable*>(store);
    if (editable == nullptr)
        return LastError::fail("layer " + layer, "its provider cannot add fields");
    return editable->AddField(*field);
}

} // namespace StoreTools
} // namespace Vel
