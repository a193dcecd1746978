#pragma once

// What the merge families of the building facade share: the member list of
// one written feature and the schema of a result made by a path form.

#include <StoreCore/FeatureSchema.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// The widest text a shapefile keeps.
constexpr int kBuildingShapefileListWidth = 254;

// The FIDs joined by ",", cut after the last whole FID that the field keeps;
// a cut is a note naming the operation, the result layer, the FID and the
// entries left out, and leaves the held reason as it was.
std::string buildingMemberList(const char* operation, const StoreCore::DataStore* result, int field,
    const std::vector<int>& members, int fid);

using BuildingSchemaPtr = std::unique_ptr<StoreCore::FeatureSchema, void (*)(StoreCore::FeatureSchema*)>;

// A copy of the input's schema named "dstFeatureSchema", with the id-list
// field appended as a shapefile-wide text when the input lacks it.
BuildingSchemaPtr buildingResultSchema(StoreCore::DataStore* input, const char* idListField);

} // namespace CartoKernel
} // namespace Vel
