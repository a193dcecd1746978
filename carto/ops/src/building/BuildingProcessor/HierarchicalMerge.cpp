/*
 * Merges building footprints and inserts the merged shapes as new features into a result layer.
 * The form over two stores does the work: it fills the kernel from the input, maps the kernel's
 * positions back to FIDs and writes the groups through buildingInsertMerged. The form with a
 * region layer calls it for the buildings of one region at a time, and the two path forms open the
 * layers and call the matching store form. A group for which the kernel gives no shape is noted
 * and passed over, while a refused insert stops the writing and makes the result false.
 */
#include <CartoOps/building/BuildingProcessor.h>

#include "../../polygonmerge/PolygonMergeSupport.h"
#include "../../support/FeatureBlocks.h"
#include "../../support/LayerPaths.h"
#include "BuildingProcessorInternal.h"

#include <CartoKernel/building/BuildingHierarchicalMerge.h>
#include <Geometries/Geometry.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kHierarchicalOperation = "building hierarchical merge";
// The widest member list asked for; the store may keep less.
constexpr int kHierarchicalListWidth = 1024;

bool hierarchicalFail(const std::string& why)
{
    return StoreCore::LastError::fail(kHierarchicalOperation, why);
}

// The input is only read, so a connection is enough for it; the result must also accept updates
// and have a schema.
bool hierarchicalUsable(StoreCore::DataStore* input, StoreCore::DataStore* result)
{
    if (input == nullptr || input->GetConnection() == nullptr)
        return hierarchicalFail("no input layer with a connection");
    if (!polygonMergeUpdatable(result) || result->GetFeatureSchema() == nullptr)
        return hierarchicalFail("no result layer with a schema that allows updates");
    return true;
}

// The id-list field of the result, -1 for none; a field that cannot be made
// only leaves the lists out, noted, with the held reason kept.
int hierarchicalListField(StoreCore::DataStore* result, const char* idListField)
{
    if (idListField == nullptr || *idListField == '\0')
        return -1;
    // The attempt below may overwrite the held error, so its text is saved first. On failure the
    // new reason moves into the note and the saved one is put back, so a merge that goes on to
    // succeed does not leave this failure behind as the last error.
    const std::string held = StoreCore::LastError::text();
    bool created = false;
    const int field = polygonMergeEnsureTextField(result, idListField, kHierarchicalListWidth, created);
    if (field < 0) {
        const std::string why = StoreCore::LastError::text();
        StoreCore::LastError::clear();
        if (!held.empty())
            StoreCore::LastError::set(held);
        // Appending a null char pointer to a std::string is undefined, hence the test.
        const char* layer = result->GetLayerName();
        StoreCore::Notes::add(std::string(kHierarchicalOperation) + " into layer " + (layer != nullptr ? layer : "")
            + ": the id-list field " + idListField + " cannot be made (" + why
            + "), the merged features are written without lists");
    }
    return field;
}

} // namespace

bool BuildingProcessor::processBuildingHierarchicalMerge(StoreCore::DataStore* input,
    StoreCore::StoreCoreVectorT<int>& fids, StoreCore::DataStore* result, const char* idListField,
    double densityScale, double mergeThreshold, char distanceMode, char mergeMode)
{
    if (!hierarchicalUsable(input, result))
        return false;
    const int listField = hierarchicalListField(result, idListField);
    BuildingHierarchicalMerge kernel;
    // This setting and the rectlize flag are fixed here; the other four are passed on as the
    // caller gave them.
    kernel.setCollinearAngleEpsilon(-1);
    kernel.setDensityScale(densityScale);
    kernel.setMergeThreshold(mergeThreshold);
    kernel.setDistanceMode(distanceMode);
    kernel.setMergeMode(mergeMode);
    kernel.setRectlizeTriangleFlag(false);

    listAllFeaturesIfEmpty(input, fids);
    // The kernel answers by position among the features with a geometry;
    // the members are read and listed by their FIDs.
    std::vector<int> fidAt;
    visitFeatureBlocks(input, fids, [&](StoreCore::Feature& feature) {
        // The geometry and the FID are added together, so index and kernel position stay equal.
        // With FIDs 10, 11 and 12, of which 11 has no geometry, fidAt is {10, 12} and position 1
        // means FID 12.
        if (feature.GetGeometry() != nullptr) {
            kernel.addGeometry(feature.GetGeometry());
            fidAt.push_back(feature.FID());
        }
        return true;
    });
    input->ResetReading();
    // Having nothing to merge counts as success.
    if (fidAt.empty())
        return true;
    kernel.mergeGeometry();
    BuildingHierarchicalMerge::GeometryList merged;
    BuildingHierarchicalMerge::IndexLists groups;
    kernel.getMergeResult(merged, groups);

    bool written = true;
    std::vector<int> unmerged;
    {
        BulkInsert bulk(result);
        // Shapes and groups are parallel lists, so the walk ends with the shorter one, or after
        // the first insert that fails.
        for (std::size_t g = 0; g < merged.size() && g < groups.size() && written; ++g) {
            std::vector<int> members;
            for (std::size_t m = 0; m < groups[g].size(); ++m)
                if (groups[g][m] < fidAt.size())
                    members.push_back(fidAt[groups[g][m]]);
            if (members.empty())
                continue;
            // The first member's FID stands for the whole group in the note. The flag written is
            // left alone, so the call can still return true.
            if (merged[g] == nullptr) {
                unmerged.push_back(members.front());
                continue;
            }
            BuildingFeaturePtr carrier = buildingLargestMember(input, members);
            if (carrier == nullptr)
                continue;
            // The insert takes over the geometry it is given, so it gets a clone and the list of
            // merged shapes keeps its own.
            written = buildingInsertMerged(kHierarchicalOperation, bulk, result, listField, *carrier,
                merged[g]->clone(), members);
        }
    }
    buildingNoteUnmerged(kHierarchicalOperation, input, "groups", unmerged);
    return written;
}

bool BuildingProcessor::processBuildingHierarchicalMerge(StoreCore::DataStore* input, StoreCore::DataStore* regions,
    StoreCore::DataStore* result, const char* idListField, double densityScale, double mergeThreshold,
    char distanceMode, char mergeMode)
{
    if (regions == nullptr || regions->GetConnection() == nullptr)
        return hierarchicalFail("no region layer with a connection");
    // Checked before the loop as well as in each call, so that unusable layers are refused even
    // when no region meets a building.
    if (!hierarchicalUsable(input, result))
        return false;
    // A building under two regions is merged, and written, with the first
    // only.
    std::set<int> merged;
    bool all = true;
    regions->ResetReading();
    while (BuildingFeaturePtr region{regions->GetNextFeature()}) {
        if (region->GetGeometry() == nullptr)
            continue;
        // Buildings taken by an earlier region are left out: if the first region meets {3, 5} and
        // the second {5, 8}, the second merges only {8}.
        StoreCore::StoreCoreVectorT<int> inside = polygonMergeWithout(OverlayOps::DataStoreExtract::spatialFilterQuery(
            input, region->GetGeometry(), StoreCore::SpatialOperations_Intersects, false), merged);
        // An empty list would make the call below take in the whole input layer.
        if (inside.empty())
            continue;
        // The FIDs are marked before the merge is tried, so a region whose merge fails still keeps
        // its buildings from later regions.
        for (std::size_t i = 0; i < inside.size(); ++i)
            merged.insert(inside[i]);
        // The call stands left of the && so that later regions are still merged after one has
        // failed.
        all = processBuildingHierarchicalMerge(input, inside, result, idListField, densityScale, mergeThreshold,
            distanceMode, mergeMode) && all;
    }
    regions->ResetReading();
    result->ResetReading();
    return all;
}

bool BuildingProcessor::processBuildingHierarchicalMerge(const char* inputPath,
    StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath, const char* idListField, double densityScale,
    double mergeThreshold, char distanceMode, char mergeMode)
{
    // Tested before LayerPaths exists, so a refusal has nothing to finish.
    if (!layerPathGiven(inputPath) || !layerPathGiven(resultPath))
        return hierarchicalFail("an input path and a result path are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = nullptr;
    StoreCore::DataStore* result = buildingStageResult(layers, inputPath, resultPath, idListField, input);
    if (result == nullptr)
        return layers.finish(false);
    const bool done = processBuildingHierarchicalMerge(input, fids, result, idListField, densityScale,
        mergeThreshold, distanceMode, mergeMode);
    // finish stands first so that it runs after a failed merge too; both must succeed.
    return layers.finish(done) && done;
}

bool BuildingProcessor::processBuildingHierarchicalMerge(const char* inputPath, const char* regionPath,
    const char* resultPath, const char* idListField, double densityScale, double mergeThreshold, char distanceMode,
    char mergeMode)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(regionPath) || !layerPathGiven(resultPath))
        return hierarchicalFail("an input path, a region path and a result path are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = nullptr;
    StoreCore::DataStore* result = buildingStageResult(layers, inputPath, resultPath, idListField, input);
    // The regions are opened only once the result stands, so a null here covers a failure of
    // either step and one exit serves both.
    StoreCore::DataStore* regions = result != nullptr ? layers.openInput(regionPath, false) : nullptr;
    if (regions == nullptr)
        return layers.finish(false);
    const bool done = processBuildingHierarchicalMerge(input, regions, result, idListField, densityScale,
        mergeThreshold, distanceMode, mergeMode);
    return layers.finish(done) && done;
}

} // namespace CartoKernel
} // namespace Vel
