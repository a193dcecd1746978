/*
 * Merges polygons over a triangulation, or only numbers the groups that would belong together.
 * Both exports run through drive, which goes through the tool polygons and then, if wanted, the
 * sources outside them; runGroups splits each selection by the cluster field and passes it to
 * mergeRun or classifyRun. Two values travel between these steps: drive sets
 * m_currentDistrictTolerance before each call for mergeRun to read, and the group counter is
 * passed by reference so that numbering continues. Neither export returns a status, so problems
 * show only in LastError.
 */
#include <CartoOps/polygonmerge/PolygonMergeProcessor.h>

#include "PolygonMergeSupport.h"

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <Geometries/GeometryDestroyer.h>
#include <OverlayOps/edit/DataStoreEdit.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreStream.h>

#include <memory>
#include <new>
#include <set>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kTriangulationMergeOperation = "triangulation merge";

using TriangulationGeometry = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

// Owns the features of one read and destroys them on leaving the scope, including on early
// returns.
struct TriangulationFeatures {
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    ~TriangulationFeatures()
    {
        for (StoreCore::Feature* feature : features)
            StoreCore::Feature::DestroyFeature(feature);
    }
};


// The source features of the list that have a geometry (in list order) and
// clones of the obstacle geometries, added to the merge.
struct TriangulationInputs {
    // Owns the features that sources points to, so both stay together in this struct.
    TriangulationFeatures read;
    std::vector<StoreCore::Feature*> sources;
    std::vector<TriangulationGeometry> obstacles;

    // Sources are added to the merge in the same order as to the list, so an index reported by the
    // merge is an index into sources. A feature without a geometry enters neither: if the second
    // of three has none, index 1 means the third.
    void load(PolygonMerge& merge, StoreCore::DataStore* source, const StoreCore::StoreCoreVectorT<int>& fids,
              const std::vector<StoreCore::DataStore*>& obstacleLayers,
              const std::vector<StoreCore::StoreCoreVectorT<int>>& obstacleIds)
    {
        StoreCore::StoreCoreVectorT<int> wanted = fids;
        source->GetFeature(wanted, read.features);
        for (StoreCore::Feature* feature : read.features) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            sources.push_back(feature);
            merge.addSourceGeometry(feature->GetGeometry());
        }
        for (std::size_t i = 0; i < obstacleLayers.size() && i < obstacleIds.size(); ++i) {
            // An empty id list means no obstacles of this layer, so the layer is not read at all.
            if (obstacleIds[i].size() == 0)
                continue;
            TriangulationFeatures features;
            StoreCore::StoreCoreVectorT<int> ids = obstacleIds[i];
            obstacleLayers[i]->GetFeature(ids, features.features);
            for (StoreCore::Feature* feature : features.features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                // The obstacle features are destroyed at the end of this pass, so the merge is
                // given clones, which this struct owns.
                obstacles.emplace_back(feature->GetGeometry()->clone());
                merge.addObstacleGeometry(obstacles.back().get());
            }
        }
    }
};

} // namespace

PolygonMergeProcessor* PolygonMergeProcessor::create()
{
    // Returns null instead of throwing when the allocation fails.
    return new (std::nothrow) PolygonMergeProcessor();
}

void PolygonMergeProcessor::destroy(PolygonMergeProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

// Forgets the layers without freeing them, as they are borrowed. The tolerances and flags used by
// configureMerge keep their values.
void PolygonMergeProcessor::reset()
{
    m_source = nullptr;
    m_tool = nullptr;
    m_district = nullptr;
    m_currentDistrictTolerance = 0;
    m_obstacles.clear();
}

void PolygonMergeProcessor::addObstacleLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_obstacles.push_back(store);
}

void PolygonMergeProcessor::exportResultPolygon(StoreCore::DataStore*& output, const char* listField)
{
    drive(output, listField, false);
}

void PolygonMergeProcessor::exportClassifyPolygons(StoreCore::DataStore*& output, const char* classField)
{
    drive(output, classField, true);
}

// Runs the export region by region; classify decides whether groups are numbered or merged. The
// checks and the creation of the field come before the spatial index updates are switched off, so
// an early return leaves the output as usable as before.
void PolygonMergeProcessor::drive(StoreCore::DataStore*& output, const char* fieldName, bool classify)
{
    if (m_source == nullptr || m_source->GetConnection() == nullptr || !polygonMergeUpdatable(output)) {
        StoreCore::LastError::set(kTriangulationMergeOperation, "no source layer or no updatable output layer");
        return;
    }
    const std::string field = fieldName != nullptr ? fieldName : "";
    if (!field.empty()) {
        bool created = false;
        // The field is created for either export: it takes the member list when merging and the
        // group number when classifying.
        if (polygonMergeEnsureTextField(output, field, 1024, created) < 0)
            return;
    }
    PolygonMergeDistricts districts;
    // Districts matter only to merging, as classifyRun works with the general distance filter.
    if (!classify && m_district != nullptr)
        districts.read(m_district, m_districtField, "");
    output->SetUpdateSpatialIndex(false);
    int group = 0;
    std::set<int> metSources;
    // One set per obstacle layer, in the order of m_obstacles.
    std::vector<std::set<int>> metObstacles(m_obstacles.size());
    if (m_tool != nullptr) {
        m_tool->ResetReading();
        while (StoreCore::Feature* tool = m_tool->GetNextFeature()) {
            std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> held(tool,
                                                                                  &StoreCore::Feature::DestroyFeature);
            const Geometries::Geometry* region = tool->GetGeometry();
            if (region == nullptr)
                continue;
            // A polygon met by several tool polygons is merged in the first.
            const IdList fids = polygonMergeWithout(
                StoreTools::DataStoreFilter::spatialFilterQuery(m_source, region, StoreCore::SpatialOperations_Intersects,
                                                               false),
                metSources);
            if (fids.size() == 0)
                continue;
            metSources.insert(fids.begin(), fids.end());
            std::vector<IdList> obstacles;
            for (std::size_t i = 0; i < m_obstacles.size(); ++i) {
                // Unlike sources, obstacles are not used up: an obstacle that reaches into two
                // regions holds in both. The ids are noted only to leave them out of the final run
                // outside the regions.
                obstacles.push_back(StoreTools::DataStoreFilter::spatialFilterQuery(
                    m_obstacles[i], region, StoreCore::SpatialOperations_Intersects, false));
                metObstacles[i].insert(obstacles.back().begin(), obstacles.back().end());
            }
            // Set back for every region, so that a district value found for one cannot carry over
            // to the next. The lookup also fills in a hole area, which this merge has no use for.
            m_currentDistrictTolerance = 0;
            double unused = 0;
            if (!classify && !districts.empty())
                districts.lookup(region, m_currentDistrictTolerance, unused);
            runGroups(output, field, fids, obstacles, classify, group);
        }
        m_tool->ResetReading();
    }
    // Without a tool layer no source has been met, so this run covers the whole source layer. With
    // the flag off, sources outside the tool polygons are left out.
    if (m_outDistrictProcess) {
        const IdList rest = polygonMergeWithout(polygonMergeAllIds(m_source), metSources);
        if (rest.size() > 0) {
            std::vector<IdList> obstacles;
            // Obstacles already used inside a region are left out, so the remaining sources face
            // only those that no processed region met.
            for (std::size_t i = 0; i < m_obstacles.size(); ++i)
                obstacles.push_back(polygonMergeWithout(polygonMergeAllIds(m_obstacles[i]), metObstacles[i]));
            // Outside every tool polygon no district applies: the distance
            // filter epsilon does.
            m_currentDistrictTolerance = 0;
            runGroups(output, field, rest, obstacles, classify, group);
        }
    }
    output->SetUpdateSpatialIndex(true);
    output->ResetReading();
}

// Splits the selection by the cluster field so that polygons with different values are never
// merged with each other; without such a field the selection is one group. Every group gets the
// same obstacles.
void PolygonMergeProcessor::runGroups(StoreCore::DataStore*& output, const std::string& field, const IdList& fids,
                                      const std::vector<IdList>& obstacles, bool classify, int& group)
{
    StoreCore::StoreCoreVectorT<IdList> groups;
    if (m_clusterField.empty())
        groups.push_back(fids);
    else
        StoreTools::DataStoreFilter::classifyValueFIDs(m_source, m_clusterField.c_str(), fids, groups);
    for (const IdList& members : groups) {
        if (classify)
            classifyRun(output, field, members, obstacles, group);
        else
            mergeRun(output, field, members, obstacles);
    }
}

// Copies the settings into a fresh merge. The distance filter is a parameter because mergeRun may
// replace it with a district's value.
void PolygonMergeProcessor::configureMerge(PolygonMerge& merge, double tolerance) const
{
    merge.setCollinearAngleEpsilon(m_collinearAngleEpsilon);
    merge.setDensityLength(m_densityLength);
    merge.setDensityScale(m_densityScale);
    merge.setDistanceFilterEpsilon(tolerance);
    merge.setIslandAreaEpsilon(m_islandAreaEpsilon);
    merge.setIslandRemovedFlag(m_islandRemovedFlag);
    merge.setObtuseAngleEpsilon(m_obtuseAngleEpsilon);
    merge.setRectlizeTriangleFlag(m_rectlizeTriangleFlag);
    merge.setMergeSelfFlag(m_mergeSelfFlag);
    merge.setAverageLengthThreshold(m_averageLengthThreshold);
    merge.setSingleHeightThreshold(m_singleHeightThreshold);
    merge.setGapLengthWidthRatioEpsilon(m_gapLengthWidthRatioEpsilon);
    merge.setGapWidthEpsilon(m_gapWidthEpsilon);
}

// Merges one group and inserts one feature per merged polygon, with the attributes of the largest
// polygon member and, if there is a list field, the FIDs of all members.
void PolygonMergeProcessor::mergeRun(StoreCore::DataStore*& output, const std::string& listField, const IdList& fids,
                                     const std::vector<IdList>& obstacles)
{
    const int field = polygonMergeFieldIndex(output, listField);
    // Zero stands for "no district value". With a general epsilon of 5, a district tolerance of 12
    // gives 12, and a tolerance of 0 gives 5.
    const double tolerance = m_currentDistrictTolerance != 0 ? m_currentDistrictTolerance : m_distanceFilterEpsilon;
    PolygonMerge merge;
    configureMerge(merge, tolerance);
    TriangulationInputs inputs;
    inputs.load(merge, m_source, fids, m_obstacles, obstacles);
    if (inputs.sources.empty())
        return;
    merge.mergePolygons();
    PolygonMerge::GeometryList& merged = merge.getMergedPolygon();
    // The index lists belong to the caller and are freed here, whereas the merged polygons are
    // only referenced.
    std::unique_ptr<PolygonMerge::IndexLists> indices(merge.getMergedPolygonIndices());
    // Polygon m belongs to index list m, so the loop ends with the shorter of the two and does not
    // run if there are no index lists.
    for (std::size_t m = 0; m < merged.size() && indices != nullptr && m < indices->size(); ++m) {
        const auto& members = (*indices)[m];
        if (merged[m] == nullptr || members.size() == 0)
            continue;
        // The first member is the choice when no member is a polygon or multipolygon.
        std::size_t chosen = members[0];
        // Starting below zero lets the first polygon win even with an area of 0; after that only a
        // strictly larger one replaces it.
        double largest = -1;
        std::vector<int> listed;
        for (std::size_t k = 0; k < members.size(); ++k) {
            const std::size_t index = members[k];
            if (index >= inputs.sources.size())
                continue;
            // The FIDs are collected before the chosen feature's own FID is set to -1 below, so
            // the list holds its source number.
            listed.push_back(inputs.sources[index]->FID());
            const Geometries::Geometry* geometry = inputs.sources[index]->GetGeometry();
            const int type = geometry->getGeometryType();
            if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
                continue;
            const double area = polygonMergeArea(geometry);
            if (area > largest) {
                largest = area;
                chosen = index;
            }
        }
        // Guards the first member, which was taken as the choice without a range check.
        if (chosen >= inputs.sources.size())
            continue;
        StoreCore::Feature& feature = *inputs.sources[chosen];
        feature.SetFeatureSchema(output->GetFeatureSchema());
        // The polygon is only lent to the feature for the insertion. The feature is destroyed
        // later with the inputs, so the reference has to be taken back before then.
        feature.SetGeometryRef(merged[m]);
        if (field >= 0)
            feature.ChangeAttribute(field, StoreTools::DataStoreStream::getVariantValue(
                                               StoreCore::DataType_String,
                                               polygonMergeListText(output, field, listed).c_str()));
        feature.SetFID(-1);
        if (output->InsertFeature(&feature) < 0) {
            const char* layer = output->GetLayerName();
            StoreCore::LastError::setIfNone(std::string("triangulation merge result layer ") + (layer != nullptr ? layer : ""),
                                            "refused a merged polygon");
        }
        // The merge keeps the polygon.
        feature.SetGeometryRef(nullptr);
    }
}

// Writes a group number to the output rows that carry the members' source FIDs; no feature is
// inserted. The output therefore has to use the same FIDs as the source. Without a field name
// there is nothing to write to, so the call returns.
void PolygonMergeProcessor::classifyRun(StoreCore::DataStore*& output, const std::string& classField,
                                        const IdList& fids, const std::vector<IdList>& obstacles, int& group)
{
    if (classField.empty())
        return;
    PolygonMerge merge;
    configureMerge(merge, m_distanceFilterEpsilon);
    TriangulationInputs inputs;
    inputs.load(merge, m_source, fids, m_obstacles, obstacles);
    if (inputs.sources.empty())
        return;
    // The groups come from the triangulation alone. It has to be set up and processed before the
    // index lists are asked for, and the merged polygons themselves are not built.
    merge.initializeDelaunayTopology();
    merge.dealDelaunayTopology(false);
    std::unique_ptr<PolygonMerge::IndexLists> groups(merge.getMergedPolygonIndices());
    for (std::size_t k = 0; groups != nullptr && k < groups->size(); ++k) {
        IdList members;
        for (const auto index : (*groups)[k])
            if (index < inputs.sources.size())
                members.push_back(inputs.sources[index]->FID());
        // An empty group is skipped before a number is drawn, so it leaves no gap.
        if (members.size() == 0)
            continue;
        // Numbers go on across regions and cluster groups, so that groups
        // of one export never share one.
        const std::string number = std::to_string(group++);
        OverlayOps::DataStoreEdit::updateAtrribute(output, members, classField.c_str(), number.c_str());
    }
}

} // namespace CartoKernel
} // namespace Vel
