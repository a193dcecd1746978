/*
 * Shared steps for merging groups of buildings: staging a result layer with a member-list field,
 * choosing the member whose feature carries the merged outline, writing that feature with its
 * members' FIDs, and noting groups that gave no outline. Opening or insert failures show in the
 * return value, while a shortened list or a missing outline goes to the notes. An error reason
 * already held survives a shortened list.
 */
#include "BuildingProcessorInternal.h"

#include "../../polygonmerge/PolygonMergeSupport.h"
#include "../../support/FeatureBlocks.h"
#include "../../support/FieldNames.h"
#include "../../support/LayerPaths.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

std::string buildingMemberList(const char* operation, const StoreCore::DataStore* result, int field,
    const std::vector<int>& members, int fid)
{
    // The cut list is a note, not a failure: the held reason stays as it
    // was.
    const std::string held = StoreCore::LastError::text();
    // The held reason is read before this call because the restore below starts by clearing
    // whatever reason is set.
    const std::string text = polygonMergeListText(result, field, members);
    // Entries are counted by their commas: "12,15,20" has two, so three were kept, and with five
    // members two were left out.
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

// Members are read one at a time and smaller ones are released at once. Areas of 3, 7 and 7 choose
// the second member, since a tie does not replace it.
BuildingFeaturePtr buildingLargestMember(StoreCore::DataStore* input, const std::vector<int>& members)
{
    BuildingFeaturePtr chosen;
    BuildingFeaturePtr first;
    double largest = 0.0;
    for (const int fid : members) {
        BuildingFeaturePtr member(input->GetFeature(fid));
        if (member == nullptr)
            continue;
        const double area = polygonMergeArea(member->GetGeometry());
        if (area > largest) {
            largest = area;
            chosen = std::move(member);
        } else if (chosen == nullptr && first == nullptr) {
            first = std::move(member);
        }
    }
    return chosen != nullptr ? std::move(chosen) : std::move(first);
}

bool buildingInsertMerged(const char* operation, BulkInsert& bulk, StoreCore::DataStore* result, int listField,
    StoreCore::Feature& carrier, Geometries::Geometry* merged, const std::vector<int>& members)
{
    // The schema is set first because listField is an index into the result's fields, not the
    // input's.
    carrier.SetFeatureSchema(result->GetFeatureSchema());
    carrier.SetGeometry(merged, true);
    if (listField >= 0) {
        const std::string text = buildingMemberList(operation, result, listField, members, carrier.FID());
        carrier.ChangeAttribute(listField,
            StoreTools::DataStoreStream::getVariantValue(StoreCore::DataType_String, text.c_str()));
    }
    // The FID is cleared only after the list is built, since a note about a shortened list names
    // the carrier by its original FID.
    carrier.SetFID(-1);
    return bulk.insert(carrier);
}

void buildingNoteUnmerged(const char* operation, StoreCore::DataStore* input, const char* what,
    const std::vector<int>& firstMembers)
{
    // Enough FIDs to find the groups again, not the whole layer.
    constexpr std::size_t kNotedFids = 20;
    if (firstMembers.empty())
        return;
    std::string list;
    // The list ends at 20 without saying so, but the count before it is complete: 35 groups give
    // "35" and 20 FIDs.
    for (std::size_t i = 0; i < firstMembers.size() && i < kNotedFids; ++i)
        list += (i == 0 ? "" : ", ") + std::to_string(firstMembers[i]);
    const char* layer = input->GetLayerName();
    StoreCore::Notes::add(std::string(operation) + " of layer " + (layer != nullptr ? layer : "") + ": "
        + std::to_string(firstMembers.size()) + " " + what + " gave no merged outline and were not written, "
        + "the first members FID " + list);
}

BuildingSchemaPtr buildingResultSchema(StoreCore::DataStore* input, const char* idListField)
{
    BuildingSchemaPtr schema(input->GetFeatureSchema()->Clone(), &StoreCore::FeatureSchema::DestroyFeatureSchema);
    schema->SetName("dstFeatureSchema");
    // The lookup below uses the name returned here, which may differ from the one asked for; an
    // empty name adds no field.
    const std::string name = fieldNameInSchema(schema.get(), idListField);
    if (!name.empty() && schema->GetFieldIndex(name.c_str()) < 0) {
        schema->AddField(schema->GetMaxKey() + 1,
            StoreCore::Field::CreateField(name.c_str(), "", StoreCore::DataType_String, kBuildingShapefileListWidth,
                0, ""),
            true);
    }
    return schema;
}

StoreCore::DataStore* buildingStageResult(LayerPaths& layers, const char* inputPath, const char* resultPath,
    const char* field, StoreCore::DataStore*& input)
{
    // The caller's input is assigned before any check, so it can be set even when the function
    // returns null.
    input = layers.openInput(inputPath, false);
    if (input == nullptr || input->GetFeatureSchema() == nullptr)
        return nullptr;
    const BuildingSchemaPtr schema = buildingResultSchema(input, field != nullptr ? field : "");
    return layers.createOutput(input, resultPath, schema.get());
}

} // namespace CartoKernel
} // namespace Vel
