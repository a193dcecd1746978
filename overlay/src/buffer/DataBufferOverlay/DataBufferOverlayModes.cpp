// The multi-layer merge of DataBufferOverlay: how the features of the
// origin stores fall into groups (tool polygons, class values, districts,
// proximity, or one group), the district parameters of a group, and the
// merge of what no group took.

#include <OverlayOps/buffer/DataBufferOverlay.h>

#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/fusion/FusionValues.h>
#include <OverlayOps/geometry/DataGeometryRtree.h>

#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/GeometryDestroyer.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <memory>
#include <set>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreTools::DataStoreFilter;

namespace {

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> OwnedGeometry;

// The index of a field named in UTF-8 in the store's schema; -1 for an empty
// name, a missing schema or a name the schema does not hold.
int fieldIndexOf(const DataStore* store, const std::string& name)
{
    const FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    if (schema == nullptr || name.empty())
        return -1;
    // Field names are set in UTF-8, while the schema is asked in its own encoding.
    return schema->GetFieldIndex(stringFromUTF8(name.c_str(), schema->GetStringEncoding()).c_str());
}

// A missing field and a feature without a value both give an empty text, so callers need no
// separate test.
std::string valueText(const Feature& feature, int field)
{
    if (field < 0 || !feature.Attributemap().find(field))
        return "";
    return variantToString(feature.Attributemap().at(field));
}

// Adds the FIDs of a group to the running record, store by store. A feature taken by two groups is
// recorded twice, which does no harm because mergeOutDistrict() erases from a set.
void appendLists(std::vector<DataBufferOverlay::FidList>& running, const std::vector<DataBufferOverlay::FidList>& lists)
{
    running.resize(std::max(running.size(), lists.size()));
    for (std::size_t i = 0; i < lists.size(); ++i)
        running[i].insert(running[i].end(), lists[i].begin(), lists[i].end());
}

} // namespace

// Gives the FIDs of a store that take part in the run. A registered selection is used as it is,
// even when it is empty; only a store without one is queried in full. A null store gives an empty
// list.
bool DataBufferOverlay::selectionOrAll(DataStore* store, FidList& fids) const
{
    fids.clear();
    if (store == nullptr)
        return true;
    if (const FidList* selection = m_filterSelections.find(store)) {
        fids = *selection;
        return true;
    }
    fids = DataStoreFilter::attributeFilterQuery(store, "");
    return true;
}

// Checks the input, resolves the field names and picks one way of grouping. The order of the tests
// is the precedence: tool polygons, then class values, then districts or a single group when there
// are no obstacles, and proximity when there are.
bool DataBufferOverlay::mergeBufferOverlay_multiLayer()
{
    if (m_originDataStores.empty() || m_resultDataStores.empty()) {
        fail("no origin or no result store");
        return false;
    }
    // A refused selection stops the run before any store is read, so no features are merged under
    // a filter that was not accepted.
    if (m_filterSelections.refused() || m_obstacleSelections.refused()) {
        fail(m_filterSelections.refused() ? m_filterSelections.refusal() : m_obstacleSelections.refusal());
        return false;
    }
    int bufferField = -1;
    int holeField = -1;
    if (m_districtIndexDataStore != nullptr) {
        bufferField = fieldIndexOf(m_districtIndexDataStore, m_bufferDisField);
        holeField = fieldIndexOf(m_districtIndexDataStore, m_removeIslandAreaEpsilonField);
    }
    // Runs parallel to m_originDataStores; -1 marks a store without a usable class field.
    std::vector<int> classFields(m_originDataStores.size(), -1);
    bool anyClass = false;
    for (std::size_t i = 0; i < m_originDataStores.size(); ++i) {
        const auto found = m_classFields.find(m_originDataStores[i]);
        if (found != m_classFields.end())
            classFields[i] = fieldIndexOf(m_originDataStores[i], found->second);
        // One usable field is enough to group by class. The stores marked -1 then reach the output
        // through mergeOutDistrict().
        anyClass = anyClass || classFields[i] >= 0;
    }
    if (m_toolDataStore != nullptr)
        return mergeByTool(bufferField, holeField);
    if (anyClass)
        return mergeByClass(classFields, bufferField, holeField);
    if (m_obstacleDataStores.empty()) {
        // Both fields must be found. If either is missing, the features form a single group with
        // the distance and hole limit of the run.
        if (m_districtIndexDataStore != nullptr && bufferField >= 0 && holeField >= 0)
            return mergeByDistrict(bufferField, holeField);
        return mergeSingleGroup();
    }
    return mergeByProximity(bufferField, holeField);
}

// Makes one group per tool polygon from the features that overlap it, and a last group from the
// features that no polygon took. A feature that overlaps two polygons takes part in both groups.
bool DataBufferOverlay::mergeByTool(int bufferField, int holeField)
{
    // The tool polygons are taken first: the groups read other stores.
    std::vector<OwnedGeometry> regions;
    if (!readBlocks(m_toolDataStore, m_toolFilter.selection(), [&](int, Feature& feature) {
            // The clone is owned by regions, so it can be used after the block that held the
            // feature has been read.
            regions.emplace_back(feature.GetGeometry()->clone());
            return true;
        })) {
        fail("reading the tool store failed: " + StoreCore::LastError::text());
        return false;
    }
    bool ok = true;
    std::vector<FidList> running(m_originDataStores.size());
    for (const OwnedGeometry& region : regions) {
        std::vector<FidList> lists;
        searchOverlaySels(region.get(), lists);
        double distance = m_bufferDis;
        double holeLimit = m_removeIslandAreaEpsilon;
        // Replaces both values if a district is found for the group; otherwise they keep the
        // settings of the run.
        cacDistrictParameters(bufferField, holeField, lists, distance, holeLimit);
        // Recorded before the merge, so the features of a group that fails are not merged again as
        // leftovers.
        appendLists(running, lists);
        ok = mergeBufferOverlay(region.get(), lists, distance, holeLimit) && ok;
    }
    // The leftovers are merged first in this expression, so an earlier failure does not skip them.
    return mergeOutDistrict(running) && ok;
}

// Makes one group per distinct value text across the stores that have a class field. Equal texts
// from different stores fall into the same group.
bool DataBufferOverlay::mergeByClass(const std::vector<int>& classFields, int bufferField, int holeField)
{
    // Value text -> (store position, FID); the map keeps byte order.
    std::map<std::string, std::vector<std::pair<std::size_t, int>>> groups;
    for (std::size_t i = 0; i < m_originDataStores.size(); ++i) {
        if (classFields[i] < 0)
            continue;
        DataStore* store = m_originDataStores[i];
        if (!readBlocks(store, m_filterSelections.find(store), [&](int fid, Feature& feature) {
                // Features without a value share the group of the empty text. Order and equality
                // go by text, so "10" comes before "9", and "1" and "1.0" are two groups.
                groups[valueText(feature, classFields[i])].emplace_back(i, fid);
                return true;
            })) {
            fail("reading an origin store by class failed: " + StoreCore::LastError::text());
            return false;
        }
    }
    bool ok = true;
    std::vector<FidList> running(m_originDataStores.size());
    for (auto& [value, members] : groups) {
        // Sorts by store position, then by FID: (1,4), (0,7), (0,2) becomes (0,2), (0,7), (1,4).
        // Each list is thus filled in ascending FID order.
        std::sort(members.begin(), members.end());
        std::vector<FidList> lists(m_originDataStores.size());
        for (const auto& [position, fid] : members)
            lists[position].push_back(fid);
        double distance = m_bufferDis;
        double holeLimit = m_removeIslandAreaEpsilon;
        cacDistrictParameters(bufferField, holeField, lists, distance, holeLimit);
        appendLists(running, lists);
        // A class group has no polygon of its own, so the region is null.
        ok = mergeBufferOverlay(nullptr, lists, distance, holeLimit) && ok;
    }
    return mergeOutDistrict(running) && ok;
}

// The plainest case: the selected features of the origin stores form one group. Nothing can be
// left over, so mergeOutDistrict() is not needed.
bool DataBufferOverlay::mergeSingleGroup()
{
    std::vector<FidList> lists(m_originDataStores.size());
    for (std::size_t i = 0; i < m_originDataStores.size(); ++i)
        selectionOrAll(m_originDataStores[i], lists[i]);
    return mergeBufferOverlay(nullptr, lists, m_bufferDis, m_removeIslandAreaEpsilon);
}

// Makes one group per district, using the distance and hole limit stored with that district. The
// values come straight from its attributes, so cacDistrictParameters() is not called.
bool DataBufferOverlay::mergeByDistrict(int bufferField, int holeField)
{
    struct District {
        OwnedGeometry geometry;
        double distance;
        double holeLimit;
    };
    // The districts are read completely, with cloned geometries, before the first group is merged.
    std::vector<District> districts;
    if (!readBlocks(m_districtIndexDataStore, m_districtFilter.selection(), [&](int, Feature& feature) {
            districts.push_back({OwnedGeometry(feature.GetGeometry()->clone()),
                                 numberFromText(valueText(feature, bufferField).c_str()),
                                 numberFromText(valueText(feature, holeField).c_str())});
            return true;
        })) {
        fail("reading the district store failed: " + StoreCore::LastError::text());
        return false;
    }
    bool ok = true;
    std::vector<FidList> running(m_originDataStores.size());
    for (const District& district : districts) {
        std::vector<FidList> lists;
        searchOverlaySels(district.geometry.get(), lists);
        appendLists(running, lists);
        ok = mergeBufferOverlay(nullptr, lists, district.distance, district.holeLimit) && ok;
    }
    // Features outside the districts are merged as one more group with the settings of the run.
    return mergeOutDistrict(running) && ok;
}

// Groups features by nearness: the index gathers geometries, and each gathered group is turned
// back into FID lists per store and merged separately.
bool DataBufferOverlay::mergeByProximity(int bufferField, int holeField)
{
    std::unique_ptr<DataGeometryRtree, void (*)(DataGeometryRtree*)> rtree(
        DataGeometryRtree::create(), [](DataGeometryRtree* p) { DataGeometryRtree::destroy(p); });
    if (!rtree) {
        fail("no memory for the proximity index");
        return false;
    }
    // The settings and selections must be in place before buildGeometryRtree(), which reads the
    // features by them.
    rtree->setSourceLayers(m_originDataStores);
    rtree->setMemeoryEntityInfo(true);
    rtree->setMultiGeoToSingle(true);
    rtree->setRecordFeature(true);
    for (DataStore* store : m_originDataStores)
        if (const FidList* selection = m_filterSelections.find(store))
            rtree->addOriginDataStoreFilter(store, *selection);
    rtree->buildGeometryRtree();
    CartoKernel::GeometryRTree* tree = rtree->getGeometryRtree();
    // No features to group is a success without output.
    if (tree == nullptr || rtree->getGeometryCount() == 0)
        return true;
    CartoKernel::GeometryRTree::GroupList groups;
    // Two features buffered by m_bufferDis each can meet while twice that apart: a distance of 3
    // gives 6.
    tree->searchOverlayGroup(groups, 2.0 * m_bufferDis);
    bool ok = true;
    for (const CartoKernel::GeometryRTree::GeometryList& group : groups) {
        std::vector<FidList> lists(m_originDataStores.size());
        bool any = false;
        for (Geometry* member : group) {
            int fid = -1;
            // The layer number serves as the position in lists, so it is checked against both ends
            // before use.
            int layer = -1;
            if (member != nullptr && tree->search(member, fid, layer) && layer >= 0
                && static_cast<std::size_t>(layer) < lists.size()) {
                // Parts of one feature name it once.
                if (std::find(lists[layer].begin(), lists[layer].end(), fid) == lists[layer].end())
                    lists[layer].push_back(fid);
                any = true;
            }
        }
        // A group in which no member could be traced to a feature has nothing to merge.
        if (!any)
            continue;
        double distance = m_bufferDis;
        double holeLimit = m_removeIslandAreaEpsilon;
        cacDistrictParameters(bufferField, holeField, lists, distance, holeLimit);
        ok = mergeBufferOverlay(nullptr, lists, distance, holeLimit) && ok;
    }
    return ok;
}

// Fills lists with one entry per origin store. A null store gets an empty entry, so the positions
// keep matching m_originDataStores.
bool DataBufferOverlay::searchOverlaySels(const Geometry* geometry, std::vector<FidList>& lists) const
{
    lists.clear();
    for (DataStore* store : m_originDataStores) {
        FidList fids = store != nullptr ? DataOverlayStatics::spatialIntersectFilter(
                                              store, geometry, m_toolOverlayRatio, m_toolOverlayRatio, false)
                                        : FidList();
        // Keeps only the overlapping features that are also selected. The operation works on a
        // copy, so the registered selection stays unchanged.
        if (const FidList* selection = store != nullptr ? m_filterSelections.find(store) : nullptr) {
            FidList selected = *selection;
            DataStoreFilter::aggregateOperate(fids, selected, fids, StoreTools::AggregateType_Intersection);
        }
        lists.push_back(std::move(fids));
    }
    return true;
}

// Sets the distance and hole limit for a group from the first district that one of its features
// meets. It returns false, with the values of the run in place, if there is no district store, a
// field is missing or no district is found.
bool DataBufferOverlay::cacDistrictParameters(int bufferField, int holeField, const std::vector<FidList>& lists,
                                              double& distance, double& holeLimit) const
{
    distance = m_bufferDis;
    holeLimit = m_removeIslandAreaEpsilon;
    if (m_districtIndexDataStore == nullptr || bufferField < 0 || holeField < 0)
        return false;
    FidList districts;
    // The stores are tried in order, and the search ends once a feature has met a district.
    for (std::size_t i = 0; i < m_originDataStores.size() && i < lists.size() && districts.empty(); ++i) {
        DataStore* store = m_originDataStores[i];
        if (store == nullptr || lists[i].empty())
            continue;
        FidList ids = lists[i];
        StoreCore::StoreCoreVectorT<Feature*> features;
        store->GetFeature(ids, features);
        for (Feature* feature : features) {
            // The test for empty skips the query after the first hit, but the loop goes on because
            // the fetched features must still be destroyed.
            if (districts.empty() && feature != nullptr && feature->GetGeometry() != nullptr)
                districts = DataOverlayStatics::spatialIntersectFilter(m_districtIndexDataStore,
                                                                       feature->GetGeometry(), m_districtOverlayRatio,
                                                                       m_districtOverlayRatio, false);
            Feature::DestroyFeature(feature);
        }
    }
    // Districts outside the district filter do not count. If none remains, the values of the run
    // stay.
    if (!districts.empty() && !m_districtFilter.fids().empty()) {
        FidList filter = m_districtFilter.fids();
        DataStoreFilter::aggregateOperate(districts, filter, districts, StoreTools::AggregateType_Intersection);
    }
    if (districts.empty())
        return false;
    bool found = false;
    readBlocks(m_districtIndexDataStore, &districts, [&](int, Feature& feature) {
        distance = numberFromText(valueText(feature, bufferField).c_str());
        holeLimit = numberFromText(valueText(feature, holeField).c_str());
        found = true;
        return false; // the first district decides
    });
    return found;
}

// Merges what the groups did not take, so that each participating feature reaches the merge. With
// features 1, 2, 3 and 4 in a store and 2 and 4 merged, the lists hold 1 and 3.
bool DataBufferOverlay::mergeOutDistrict(const std::vector<FidList>& merged)
{
    std::vector<FidList> remaining(m_originDataStores.size());
    for (std::size_t i = 0; i < m_originDataStores.size(); ++i) {
        FidList all;
        selectionOrAll(m_originDataStores[i], all);
        // The set drops FIDs recorded by several groups without trouble and hands the rest on in
        // ascending order.
        std::set<int> rest(all.begin(), all.end());
        if (i < merged.size())
            for (int fid : merged[i])
                rest.erase(fid);
        for (int fid : rest)
            remaining[i].push_back(fid);
    }
    return mergeBufferOverlay(nullptr, remaining, m_bufferDis, m_removeIslandAreaEpsilon);
}

// Takes one group from its lists to the output. It is the path the grouping modes share; region is
// null when the group has no tool polygon.
bool DataBufferOverlay::mergeBufferOverlay(const Geometry* region, const std::vector<FidList>& lists,
                                           double distance, double holeLimit)
{
    // Must come first: the area merge looks at m_obstacleGeometry to decide how to expand and what
    // to keep apart.
    if (!cacObstacleGeometryFromSrsGeo(region, lists, distance))
        return false;
    GeometryList areas;
    if (!mergeBufferOverlay(areas, lists, distance, holeLimit))
        return false;
    // A group without areas, such as an empty rest, is a success and writes nothing.
    if (areas.empty())
        return true;
    return outputMergeBufferOverlay(areas, lists, holeLimit);
}

} // namespace OverlayOps
} // namespace Vel
