#include "BuildingProcessorInternal.h"

#include "../../polygonmerge/PolygonMergeSupport.h"
#include "../../support/FieldNames.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

std::string buildingMemberList(const char* operation, const StoreCore::DataStore* result, int field,
    const std::vector<int>& members, int fid)
{
    // The cut list is a note, not a failure: the held reason stays as it
    // was.
    const std::string held = StoreCore::LastError::text();
    const std::string text = polygonMergeListText(result, field, members);
    const std::size_t kept = text.empty() ? 0 : 1 + std::count(text.begin(), text.end(), ',');
    if (kept < members.size()) {
        StoreCore::LastError::clear();
        if (!held.empty())
            StoreCore::LastError::set(held);
        const char* layer = result->GetLayerName();
        StoreCore::Notes::add(std::string(operation) + " into layer " + (layer != nullptr ? layer : "")
            + ": the member list of the feature of FID " + std::to_string(fid) + " does not fit its field, "
            + std::to_string(members.size() - kept) + " entries left out");
    }
    return text;
}

BuildingSchemaPtr buildingResultSchema(StoreCore::DataStore* input, const char* idListField)
{
    BuildingSchemaPtr schema(input->GetFeatureSchema()->Clone(), &StoreCore::FeatureSchema::DestroyFeatureSchema);
    schema->SetName("dstFeatureSchema");
    const std::string name = fieldNameInSchema(schema.get(), idListField);
    if (!name.empty() && schema->GetFieldIndex(name.c_str()) < 0) {
        schema->AddField(schema->GetMaxKey() + 1,
            StoreCore::Field::CreateField(name.c_str(), "", StoreCore::DataType_String, kBuildingShapefileListWidth,
                0, ""),
            true);
    }
    return schema;
}

} // namespace CartoKernel
} // namespace Vel
