/*
 * Looks up and inserts fields by UTF-8 name, converting the name to the schema's encoding before
 * it is compared or stored. The lookup and the insertion share fieldNameInSchema, so a field added
 * under a name is later searched for under the same converted text.
 */
#include "FieldNames.h"

#include "../common/SchemaText.h"

#include <OverlayOps/DataSchemaModify.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace CartoKernel {

std::string fieldNameInSchema(const StoreCore::FeatureSchema* schema, const char* utf8Name)
{
    if (schema == nullptr || utf8Name == nullptr)
        return std::string();
    return toSchemaText(utf8Name, schema->GetStringEncoding());
}

int findFieldByName(const StoreCore::DataStore* store, const char* utf8Name)
{
    if (store == nullptr || utf8Name == nullptr || *utf8Name == '\0')
        return -1;
    const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr)
        return -1;
    // An empty conversion must not reach GetFieldIndex: a name the code page cannot hold counts as
    // not found.
    const std::string name = fieldNameInSchema(schema, utf8Name);
    return name.empty() ? -1 : schema->GetFieldIndex(name.c_str());
}

bool addFieldUnlessPresent(StoreCore::DataStore*& store, const char* utf8Name, StoreCore::DataType type, int width)
{
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("field insertion", "no store or no schema");
    if (utf8Name == nullptr || *utf8Name == '\0')
        return StoreCore::LastError::fail(store->GetLayerName(), "no field name");
    const std::string name = fieldNameInSchema(store->GetFeatureSchema(), utf8Name);
    if (name.empty())
        return StoreCore::LastError::fail(store->GetLayerName(),
            std::string("the field name \"") + utf8Name + "\" has no form in the layer's code page");
    // A field of that name is accepted as it stands; its type and width are not compared with the
    // requested ones.
    if (store->GetFeatureSchema()->GetFieldIndex(name.c_str()) >= 0)
        return true;
    StoreCore::Field* field = StoreCore::Field::CreateField(name.c_str(), "", type, width, 0, "");
    const bool inserted = OverlayOps::DataSchemaModify::dataInsertField(store, field);
    // The field object is still owned here after the insertion, so it is destroyed before the
    // branch, on success and failure alike.
    StoreCore::Field::DestroyField(field);
    if (!inserted) {
        // The insertion takes the store pointer by reference and may have changed it, hence the
        // second null check before the layer name is read.
        StoreCore::LastError::setIfNone(store != nullptr ? store->GetLayerName() : "field insertion",
            std::string("the field \"") + utf8Name + "\" cannot be added");
        return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
