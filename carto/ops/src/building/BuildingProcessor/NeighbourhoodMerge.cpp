/*
 * Merges neighbouring buildings of a whole input layer and inserts the merged shapes into the
 * result layer. The store form copies the input's geometries, lets the kernel cluster them and
 * takes two parallel answers from it, the member positions and the merged shapes. It then turns
 * the positions of each cluster into FIDs and has buildingInsertMerged write the shape with the
 * feature that buildingLargestMember picks. The path form opens both layers and calls the store
 * form.
 */
#include <CartoOps/building/BuildingProcessor.h>

#include "../../polygonmerge/PolygonMergeSupport.h"
#include "../../support/FeatureBlocks.h"
#include "../../support/LayerPaths.h"
#include "BuildingProcessorInternal.h"

#include <CartoKernel/aggregate/PolygonNeighborCluster.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

// The widest member list asked for; the store may keep less.
constexpr int kNeighbourListWidth = 1024;
constexpr const char* kNeighbourOperation = "building merge by neighbourhood";

using NeighbourGeometry = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

bool neighbourFail(const std::string& why)
{
    return StoreCore::LastError::fail("building merge by neighbourhood", why);
}

} // namespace

// The id-list argument tells this merge from the overload without it, which is the polygon overlap
// merge.
bool BuildingProcessor::processBuildingMerge(StoreCore::DataStore* input, StoreCore::DataStore* result,
    const char* idListField)
{
    if (input == nullptr || idListField == nullptr || input->GetConnection() == nullptr
        || input->GetFeatureSchema() == nullptr)
        return neighbourFail("no input with a connection and a schema, or no id-list field");
    if (!polygonMergeUpdatable(result) || result->GetFeatureSchema() == nullptr)
        return neighbourFail("no result layer with a schema that allows updates");
    bool created = false;
    const int listField = polygonMergeEnsureTextField(result, idListField, kNeighbourListWidth, created);

    // The kernel answers by position among the features with a geometry;
    // the members are written by their FIDs.
    StoreCore::StoreCoreVectorT<int> fids;
    listAllFeaturesIfEmpty(input, fids);
    std::vector<NeighbourGeometry> copies;
    std::vector<int> fidAt;
    visitFeatureBlocks(input, fids, [&](StoreCore::Feature& feature) {
        if (feature.GetGeometry() != nullptr) {
            // The copy and the FID are added together, so a position names the same building in
            // both lists.
            copies.emplace_back(feature.GetGeometry()->clone());
            fidAt.push_back(feature.FID());
        }
        return true;
    });
    input->ResetReading();
    PolygonNeighborCluster kernel;
    for (const NeighbourGeometry& copy : copies)
        kernel.addGeometry(copy.get());
    kernel.clusterPolygons();
    PolygonNeighborCluster::IndexLists clusters;
    kernel.getClusterIndices(clusters);
    PolygonNeighborCluster::GeometryList merged;
    kernel.getClusterGeometries(merged);
    std::vector<NeighbourGeometry> owned;
    // The shapes come as bare pointers; owning them here destroys those that are not handed to an
    // insert.
    for (Geometries::Geometry* geometry : merged)
        owned.emplace_back(geometry);
    // The kernel was given bare pointers to the copies, so they are dropped only after both
    // answers have been taken.
    copies.clear();

    bool written = true;
    std::vector<int> unmerged;
    {
        BulkInsert bulk(result);
        for (std::size_t c = 0; c < clusters.size() && written; ++c) {
            // A cluster without a shape is passed over and does not make the result false.
            if (c >= owned.size() || owned[c] == nullptr) {
                if (!clusters[c].empty())
                    unmerged.push_back(fidAt[clusters[c][0]]);
                continue;
            }
            std::vector<int> members;
            for (const std::uint64_t position : clusters[c])
                if (position < fidAt.size())
                    members.push_back(fidAt[position]);
            BuildingFeaturePtr chosen = buildingLargestMember(input, members);
            if (chosen == nullptr)
                continue;
            // release hands the shape over to the insert, so owned does not destroy it a second
            // time.
            written = buildingInsertMerged(kNeighbourOperation, bulk, result, listField, *chosen, owned[c].release(),
                members);
        }
    }
    buildingNoteUnmerged(kNeighbourOperation, input, "neighbourhoods", unmerged);
    return written;
}

bool BuildingProcessor::processBuildingMerge(const char* inputPath, const char* resultPath, const char* idListField)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(resultPath) || idListField == nullptr)
        return neighbourFail("an input path, a result path and an id-list field are needed");
    LayerPaths layers;
    StoreCore::DataStore* input = nullptr;
    StoreCore::DataStore* result = buildingStageResult(layers, inputPath, resultPath, idListField, input);
    if (result == nullptr)
        return layers.finish(false);
    const bool done = processBuildingMerge(input, result, idListField);
    // finish runs whatever the merge returned, and the call succeeds only if both did.
    return layers.finish(done) && done;
}

} // namespace CartoKernel
} // namespace Vel
