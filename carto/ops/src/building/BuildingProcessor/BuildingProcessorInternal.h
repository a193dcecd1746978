#pragma once

// What the merge families of the building facade share: the member list of
// one written feature and the schema of a result made by a path form.

#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace Geometries {
class Geometry;
}

namespace CartoKernel {

class BulkInsert;
class LayerPaths;

// The widest text a shapefile keeps.
constexpr int kBuildingShapefileListWidth = 254;

// The FIDs joined by ",", cut after the last whole FID that the field keeps;
// a cut is a note naming the operation, the result layer, the FID and the
// entries left out, and leaves the held reason as it was.
std::string buildingMemberList(const char* operation, const StoreCore::DataStore* result, int field,
    const std::vector<int>& members, int fid);

struct BuildingFeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
using BuildingFeaturePtr = std::unique_ptr<StoreCore::Feature, BuildingFeatureDeleter>;

// The member of largest area read from the input: the first strictly larger
// area from 0 wins, so the first member read when none is larger; null when
// no member can be read.
BuildingFeaturePtr buildingLargestMember(StoreCore::DataStore* input, const std::vector<int>& members);

// The carrier, given the result's schema and the merged geometry (taken
// over) and, with a list field (index not negative), the members' FIDs,
// inserted as a new feature; false, reason held, when the result refuses it.
bool buildingInsertMerged(const char* operation, BulkInsert& bulk, StoreCore::DataStore* result, int listField,
    StoreCore::Feature& carrier, Geometries::Geometry* merged, const std::vector<int>& members);

// A note that count groups (named by what, "neighbourhoods") of the input
// layer gave the operation no geometry and were not written, naming the
// first members' FIDs given; nothing for a count of 0.
void buildingNoteUnmerged(const char* operation, StoreCore::DataStore* input, const char* what,
    const std::vector<int>& firstMembers);

using BuildingSchemaPtr = std::unique_ptr<StoreCore::FeatureSchema, void (*)(StoreCore::FeatureSchema*)>;

// A copy of the input's schema named "dstFeatureSchema", with the id-list
// field appended as a shapefile-wide text when the input lacks it.
BuildingSchemaPtr buildingResultSchema(StoreCore::DataStore* input, const char* idListField);

// The input shapefile opened for reading into input and a staged result
// made after its schema with the field appended (none for an empty name);
// null, reason held, when either fails.
StoreCore::DataStore* buildingStageResult(LayerPaths& layers, const char* inputPath, const char* resultPath,
    const char* field, StoreCore::DataStore*& input);

} // namespace CartoKernel
} // namespace Vel
