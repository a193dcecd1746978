#include <StoreTools/DataStoreSchemaModify.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/SchemaEditable.h>
#include <IO/StringConvert.h>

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

bool DataStoreSchemaModify::dataInsertField(DataStore*& store, const char* fieldName, int width)
{
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return false;
    const std::string layer = store->GetLayerName() != nullptr ? store->GetLayerName() : "";
    if (fieldName == nullptr || *fieldName == '\0')
        return LastError::fail("layer " + layer, "no field name given");
    if (width < 1)
        return LastError::fail("layer " + layer, "a text field needs a width of 1 or more, not " + std::to_string(width));
    std::string name = fieldName;
    if (store->GetFeatureSchema()->GetStringEncoding() != StoreCore::Encoding_UTF8) {
        char* local = IO::StringConvert::convertUTF8_To_Ascii(fieldName);
        if (local == nullptr)
            return LastError::fail("layer " + layer, std::string("the field name ") + fieldName +
                                                         " has no form in the layer's code page");
        name = local;
        IO::StringConvert::freeString(local);
    }
    Field field(name.c_str(), "", StoreCore::DataType_String, width, 0, "");
    return dataInsertField(store, &field);
}

bool DataStoreSchemaModify::dataInsertField(DataStore*& store, const StoreCore::StoreCoreVectorT<Field*>& fields)
{
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return LastError::fail("schema change", "no layer with a schema given");
    bool all = true;
    std::string firstReason;
    for (size_t i = 0; i < fields.size(); ++i) {
        Field* field = fields[i];
        if (field == nullptr)
            continue;
        if (store->GetFeatureSchema()->GetFieldIndex(field->Name()) >= 0)
            continue;
        if (!dataInsertField(store, field)) {
            if (all)
                firstReason = LastError::text();
            all = false;
        }
        if (store == nullptr || store->GetFeatureSchema() == nullptr)
            return LastError::fail("schema change", "the layer was lost while adding fields");
    }
    if (!all) {
        LastError::set(firstReason);
        return false;
    }
    return true;
}

} // namespace StoreTools
} // namespace Vel
