// The steps both merge modes share: the neighbour query, the merge filter
// step, the classes, and the writes into the merge result layer.

#include <CartoOps/building/BuildingSelectAndMerge.h>

#include "../../common/TextHelpers.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSetup.h>

#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

// Untouched buildings are copied 2048 at a time.
constexpr std::uint64_t kMergeUnchangedCopyBlock = 2048;

std::string mergeLayerName(StoreCore::DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

} // namespace

StoreCore::StoreCoreVectorT<int> BuildingSelectAndMerge::neighbourQuery(const Geometries::Geometry* geometry) const
{
    const StoreCore::SpatialOperations op = m_relation == MergeSpatialRelation_SharesEdgeOrOverlaps
        ? StoreCore::SpatialOperations_Intersects
        : static_cast<StoreCore::SpatialOperations>(m_relation);
    return StoreTools::DataStoreFilter::spatialFilterQuery(m_origin, geometry, op, false);
}

std::uint64_t BuildingSelectAndMerge::getMaxAreaFeatrueIndex(
    StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features)
{
    std::uint64_t best = 0;
    double bestArea = 0.0;
    for (std::uint64_t i = 0; i < features.size(); ++i) {
        const Geometries::Geometry* geometry = features[i] != nullptr ? features[i]->GetGeometry() : nullptr;
        const double area = geometry != nullptr ? Algorithm::GeometryAlgorithm::cacGeometryArea(geometry) : 0.0;
        // Of equal areas the first read keeps the attributes.
        if (i == 0 || area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

bool BuildingSelectAndMerge::copyUnchanged(const StoreCore::StoreCoreVectorT<int>& fids)
{
    if (StoreTools::DataStoreSetup::convertDataStore(m_origin, fids, m_mergeResult, kMergeUnchangedCopyBlock))
        return true;
    m_writeRefused = true;
    StoreCore::LastError::setIfNone("merge result layer " + mergeLayerName(m_mergeResult),
        "the copy of " + std::to_string(fids.size()) + " unmerged buildings failed");
    return false;
}

bool BuildingSelectAndMerge::copyOutsideMergeFilter(bool& failed)
{
    failed = false;
    if (m_mergeFilter.empty())
        return false;
    StoreCore::StoreCoreVectorT<int> all
        = m_origin->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    StoreCore::StoreCoreVectorT<int> outside;
    StoreTools::DataStoreFilter::aggregateOperate(all, m_mergeFilter, outside,
        StoreTools::AggregateType_Difference);
    if (!outside.empty())
        failed = !copyUnchanged(outside);
    return true;
}

std::vector<StoreCore::StoreCoreVectorT<int>> BuildingSelectAndMerge::mergeClasses()
{
    StoreCore::StoreCoreVectorT<const char*> names;
    for (const std::string& name : m_classifyNames)
        names.push_back(name.c_str());
    StoreCore::StoreCoreVectorT<int> counts;
    StoreCore::StoreCoreVectorT<char*> fidTexts;
    StoreCore::StoreCoreVectorT<char*> classes
        = StoreTools::DataStoreFilter::classifyField(m_origin, names, counts, fidTexts);
    std::vector<StoreCore::StoreCoreVectorT<int>> result;
    for (std::uint64_t i = 0; i < counts.size() && i < fidTexts.size(); ++i) {
        if (counts[i] < 2 || fidTexts[i] == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<int> members;
        for (const std::string& token : splitString(fidTexts[i], ","))
            members.push_back(stringToInt(token));
        if (!m_mergeFilter.empty())
            StoreTools::DataStoreFilter::aggregateOperate(members, m_mergeFilter, members,
                StoreTools::AggregateType_Intersection);
        result.push_back(members);
    }
    for (char* text : classes)
        StoreTools::DataStoreFilter::freeString(text);
    for (char* text : fidTexts)
        StoreTools::DataStoreFilter::freeString(text);
    return result;
}

bool BuildingSelectAndMerge::insertMerged(StoreCore::Feature& feature)
{
    const int source = feature.FID();
    feature.SetFID(-1);
    if (m_mergeResult->InsertFeature(&feature) >= 0)
        return true;
    m_writeRefused = true;
    StoreCore::LastError::setIfNone("merge result layer " + mergeLayerName(m_mergeResult),
        "refused the building of FID " + std::to_string(source));
    return false;
}

void BuildingSelectAndMerge::writeUnmerged(const StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features)
{
    std::string list;
    for (StoreCore::Feature* feature : features) {
        if (feature == nullptr)
            continue;
        list += (list.empty() ? "" : ", ") + std::to_string(feature->FID());
        insertMerged(*feature);
    }
    StoreCore::Notes::add("building merge of layer " + mergeLayerName(m_origin)
        + ": the union of a group failed, its buildings written unmerged: FID " + list);
}

} // namespace CartoKernel
} // namespace Vel
