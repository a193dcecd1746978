/*
 * Measures the distances between neighbouring buildings and writes them as text into a field of
 * each building. The public overloads choose which buildings are measured together: a whole layer,
 * a list, those under each tool geometry or those of each class. They all end in distanceRun,
 * which feeds a GeometryDistance kernel, gathers its neighbour pairs and updates the features in
 * place. An empty id list means the whole layer there, so callers working with groups have to skip
 * empty ones. The width functions only forward to PolygonProcessor.
 */
#include <CartoOps/building/BuildingProcessor.h>

#include <CartoOps/polygonmerge/PolygonProcessor/PolygonProcessor.h>

#include "../../common/TextHelpers.h"
#include "../../polygonmerge/PolygonMergeSupport.h"
#include "../../polygonmerge/PolygonProcessor/ProcessorInternal.h"
#include "../../support/FeatureBlocks.h"
#include "../../support/LayerPaths.h"
#include "BuildingProcessorInternal.h"

#include <CartoKernel/neighbour/GeometryDistance.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kDistanceOperation = "building distance";
// The widest distance text asked for; the store may keep less.
constexpr int kDistanceTextWidth = 1024;
// The batch of the copy into the result of the two-store form.
constexpr std::uint64_t kDistanceCopyBatch = 2048;

// Gives callers a one-line way to record the reason under the common operation name and return
// false.
bool distanceFail(const std::string& why)
{
    return StoreCore::LastError::fail(kDistanceOperation, why);
}

std::string distanceLayer(const StoreCore::DataStore* store)
{
    const char* name = store->GetLayerName();
    return name != nullptr ? name : "";
}

// The text of one building: its own entry, then one per neighbour, cut
// after the last whole entry that the field keeps (a cut pair would read
// back as another neighbour); a cut is noted.
std::string distanceText(const StoreCore::DataStore* store, int field, const std::vector<std::string>& entries,
    int fid)
{
    // A limit applies only to a string field with a positive length. For other types, or a length
    // of 0, the width is the largest size_t value and nothing is cut.
    const StoreCore::Field* definition = store->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(field));
    const bool text = definition != nullptr && definition->Datatype() == StoreCore::DataType_String;
    const std::size_t width = text && definition->Length() > 0 ? static_cast<std::size_t>(definition->Length())
                                                               : static_cast<std::size_t>(-1);
    std::string joined;
    std::size_t kept = 0;
    // Stops at the first entry that does not fit, even if a later one would. With a width of 12
    // and entries of 3, 6 and 4 characters, 3 + 6 = 9 fits and 9 + 4 = 13 does not, so two are
    // kept and one is reported as left out.
    for (; kept < entries.size() && joined.size() + entries[kept].size() <= width; ++kept)
        joined += entries[kept];
    if (kept < entries.size())
        StoreCore::Notes::add(std::string(kDistanceOperation) + " into layer " + distanceLayer(store)
            + ": the text of the feature of FID " + std::to_string(fid) + " does not fit its field, "
            + std::to_string(entries.size() - kept) + " entries left out");
    return joined;
}

// Measures the listed buildings of the store (all of them for an empty
// list) among themselves and writes each one's text into the field.
bool distanceRun(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& fids, const char* distanceField,
    int distanceType, double densityScale)
{
    bool created = false;
    // The field may be added here, so the schema is looked at only afterwards.
    const int field = polygonMergeEnsureTextField(store, distanceField, kDistanceTextWidth, created);
    if (field < 0)
        return distanceFail("layer " + distanceLayer(store) + " has no field " + distanceField
            + " and cannot take one");
    const StoreCore::Field* definition = store->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(field));
    // An existing field need not be a text field, so its own type is kept for converting the value
    // later.
    const StoreCore::DataType type = definition != nullptr ? definition->Datatype() : StoreCore::DataType_String;

    GeometryDistance kernel;
    kernel.setDensityScale(densityScale);
    // The return value is not needed: a layer without features leaves fidAt empty, which counts as
    // success below.
    listAllFeaturesIfEmpty(store, fids);
    // The kernel answers by position among the features with a geometry;
    // the texts name FIDs.
    std::vector<int> fidAt;
    visitFeatureBlocks(store, fids, [&](StoreCore::Feature& feature) {
        if (feature.GetGeometry() != nullptr) {
            // The two calls belong together: fidAt[i] has to name the i-th polygon added to the
            // kernel. Adding one without the other would shift all later distances to wrong
            // buildings.
            kernel.addSourcePolygon(feature.GetGeometry());
            fidAt.push_back(feature.FID());
        }
        return true;
    });
    store->ResetReading();
    if (fidAt.empty())
        return true;
    // The topology is classified once all polygons are in, then the distances are calculated, and
    // the pairs are read last.
    kernel.classifyTriTopoPolygon();
    kernel.calcGeoDistances(distanceType);
    GeometryDistance::PairList pairs;
    kernel.getNeighborPairs(pairs);
    // Each building lists its neighbours in the order of the pairs naming
    // it.
    std::vector<std::vector<std::uint64_t>> neighbours(fidAt.size());
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        if (pairs[p].size() < 2)
            continue;
        // The first and the last element of a pair entry are taken as its two buildings. Positions
        // beyond the added polygons are skipped, as they would index past the end of the lists.
        const std::uint64_t a = pairs[p][0];
        const std::uint64_t b = pairs[p][pairs[p].size() - 1];
        if (a >= fidAt.size() || b >= fidAt.size())
            continue;
        // Entered on both sides, so the relation is symmetric: with fidAt {11, 12, 15}, the pair
        // {0, 2} makes 11 list 15 and 15 list 11, while 12 gets no neighbour from it.
        neighbours[a].push_back(b);
        neighbours[b].push_back(a);
    }

    bool written = true;
    // Only an attribute changes, so the spatial index need not follow each update. It is switched
    // on again after the loop; failures inside must therefore leave by break or the loop
    // condition, not by return.
    store->SetUpdateSpatialIndex(false);
    for (std::size_t position = 0; position < fidAt.size() && written; ++position) {
        const int fid = fidAt[position];
        BuildingFeaturePtr feature(store->GetFeature(fid));
        if (feature == nullptr) {
            written = distanceFail("layer " + distanceLayer(store) + ": the feature of FID " + std::to_string(fid)
                + " cannot be read again");
            break;
        }
        // A building starts with itself at distance 0, so one without neighbours still gets a
        // text. FID 11 with neighbour 15 gives "11,0,15," followed by the distance. The leading
        // commas sit in the neighbour entries, so cutting whole entries leaves no trailing comma.
        std::vector<std::string> entries{formatInt32(fid) + ",0"};
        for (const std::uint64_t other : neighbours[position])
            entries.push_back("," + formatInt32(fidAt[other]) + ","
                + formatDouble(kernel.getDistance(position, other, distanceType)));
        const std::string text = distanceText(store, field, entries, fid);
        // The text is converted to the type of the field as found above.
        feature->ChangeAttribute(field, OverlayOps::DataStoreExtract::getVariantValue(type, text.c_str()));
        // A refused update ends the loop through its condition; texts already written are not
        // taken back here.
        if (!store->UpdateFeature(feature.get()))
            written = distanceFail("layer " + distanceLayer(store) + " refused the distance text of FID "
                + std::to_string(fid));
    }
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return written;
}

// Shared check of the layer that will be written; the reason is recorded before false is returned.
bool distanceUsable(StoreCore::DataStore* store, const char* distanceField)
{
    if (store == nullptr || distanceField == nullptr)
        return distanceFail("no layer or no distance field");
    if (!polygonMergeUpdatable(store) || store->GetFeatureSchema() == nullptr)
        return distanceFail("layer " + distanceLayer(store) + " has no schema or no connection that allows updates");
    return true;
}

} // namespace

// Copies the input into the result and measures there, so the FIDs in the texts are those of the
// result layer. Features the result held before the copy are measured along with the copied ones.
bool BuildingProcessor::processBuildingDistance(StoreCore::DataStore* input, StoreCore::DataStore* result,
    const char* distanceField, int distanceType, double densityScale)
{
    if (input == nullptr || distanceField == nullptr || input->GetConnection() == nullptr
        || input->GetFeatureSchema() == nullptr)
        return distanceFail("no input with a connection and a schema, or no distance field");
    if (!distanceUsable(result, distanceField))
        return false;
    // The field goes in before the copy, so that the copied features carry
    // it.
    bool created = false;
    // distanceRun asks for the same field again and then finds it in place.
    if (polygonMergeEnsureTextField(result, distanceField, kDistanceTextWidth, created) < 0)
        return distanceFail("layer " + distanceLayer(result) + " has no field " + distanceField
            + " and cannot take one");
    if (!OverlayOps::DataStoreExtract::moveSpatialData(input, result, kDistanceCopyBatch))
        return distanceFail("layer " + distanceLayer(input) + " could not be copied into "
            + distanceLayer(result));
    result->ResetReading();
    StoreCore::StoreCoreVectorT<int> every;
    return distanceRun(result, every, distanceField, distanceType, densityScale);
}

bool BuildingProcessor::processBuildingDistance(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& fids,
    const char* distanceField, int distanceType, double densityScale)
{
    if (!distanceUsable(store, distanceField))
        return false;
    return distanceRun(store, fids, distanceField, distanceType, densityScale);
}

// Buildings are measured only against others that intersect the same tool geometry. A building
// under two tools is written twice and keeps the text of the later one. The first failure ends the
// run.
bool BuildingProcessor::processBuildingDistanceByTool(StoreCore::DataStore* buildings, StoreCore::DataStore* tools,
    const char* distanceField, int distanceType, double densityScale)
{
    if (tools == nullptr || tools->GetConnection() == nullptr)
        return distanceFail("no tool layer with a connection");
    if (!distanceUsable(buildings, distanceField))
        return false;
    tools->ResetReading();
    bool done = true;
    while (done) {
        BuildingFeaturePtr tool(tools->GetNextFeature());
        if (tool == nullptr)
            break;
        if (tool->GetGeometry() == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<int> under = OverlayOps::DataStoreExtract::spatialFilterQuery(
            buildings, tool->GetGeometry(), StoreCore::SpatialOperations_Intersects, false);
        // This test is essential: an empty list would make distanceRun measure the whole layer for
        // a tool that touches no building.
        if (!under.empty())
            done = distanceRun(buildings, under, distanceField, distanceType, densityScale);
    }
    tools->ResetReading();
    return done;
}

// Neighbours are looked for within a class only, and a null class field treats the layer as one
// group.
bool BuildingProcessor::processBuildingDistanceByClass(StoreCore::DataStore* store, const char* classField,
    const char* distanceField, int distanceType, double densityScale)
{
    if (!distanceUsable(store, distanceField))
        return false;
    StoreCore::StoreCoreVectorT<int> every;
    if (classField == nullptr)
        return distanceRun(store, every, distanceField, distanceType, densityScale);
    // A misspelt class field would otherwise measure nothing and succeed.
    if (polygonMergeFieldIndex(store, classField) < 0)
        return distanceFail("layer " + distanceLayer(store) + " has no field " + classField);
    bool all = true;
    for (ProcessorClass& group : processorClasses(store, classField)) {
        // Empty groups are skipped because distanceRun would read them as the whole layer. The
        // call stands to the left of the &&, so later classes are still measured after one has
        // failed, and the result stays false.
        if (!group.ids.empty())
            all = distanceRun(store, group.ids, distanceField, distanceType, densityScale) && all;
    }
    return all;
}

// Only the width field is named; null is passed in place of the other field.
bool BuildingProcessor::processBuildingWidth(StoreCore::DataStore* store, const char* widthField, double /*unused*/)
{
    return PolygonProcessor::cacPolygonLengthWidth(store, nullptr, widthField);
}

bool BuildingProcessor::processBuildingDistance(const char* inputPath, const char* resultPath,
    const char* distanceField, int distanceType, double densityScale)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(resultPath) || distanceField == nullptr)
        return distanceFail("an input path, a result path and a distance field are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = nullptr;
    // The distance field is handed over when the result is set up, and the input layer comes back
    // through the last argument.
    StoreCore::DataStore* result = buildingStageResult(layers, inputPath, resultPath, distanceField, input);
    if (result == nullptr)
        return layers.finish(false);
    const bool done = processBuildingDistance(input, result, distanceField, distanceType, densityScale);
    return layers.finish(done) && done;
}

bool BuildingProcessor::processBuildingDistance(const char* path, StoreCore::StoreCoreVectorT<int>& fids,
    const char* distanceField, int distanceType, double densityScale)
{
    // Works in place on a single layer: the store overload reads and updates the same features.
    return runOnOneLayer(path, true, [&](StoreCore::DataStore*& store) {
        return processBuildingDistance(store, fids, distanceField, distanceType, densityScale);
    });
}

bool BuildingProcessor::processBuildingDistanceByTool(const char* buildingPath, const char* toolPath,
    const char* distanceField, int distanceType, double densityScale)
{
    // The flag is true for the buildings, which get the texts, and false for the tools, which are
    // only read.
    return runOnTwoLayers(buildingPath, true, toolPath, false, kDistanceOperation,
        [&](StoreCore::DataStore*& buildings, StoreCore::DataStore*& tools) {
            return processBuildingDistanceByTool(buildings, tools, distanceField, distanceType, densityScale);
        });
}

bool BuildingProcessor::processBuildingDistanceByClass(const char* path, const char* classField,
    const char* distanceField, int distanceType, double densityScale)
{
    return runOnOneLayer(path, true, [&](StoreCore::DataStore*& store) {
        return processBuildingDistanceByClass(store, classField, distanceField, distanceType, densityScale);
    });
}

bool BuildingProcessor::processBuildingWidth(const char* path, const char* widthField, double /*unused*/)
{
    return PolygonProcessor::cacPolygonLengthWidth(path, nullptr, widthField);
}

} // namespace CartoKernel
} // namespace Vel
