// The neighbourhood merge: groups are the connected components of the
// neighbour relation among the selected buildings.

#include <CartoOps/building/BuildingSelectAndMerge.h>

#include "../../support/FeatureBlocks.h"
#include "../../common/SchemaText.h"
#include "AttributeNumber.h"

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <Geometries/Geometry.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Vel {
namespace CartoKernel {

namespace {

// The neighbour table is built from 10240 buildings at a time.
constexpr std::uint64_t kNeighbourBatch = 10240;

// Features fetched together, destroyed together.
struct NeighbourFeatures {
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> items;
    NeighbourFeatures() = default;
    NeighbourFeatures(const NeighbourFeatures&) = delete;
    NeighbourFeatures& operator=(const NeighbourFeatures&) = delete;
    ~NeighbourFeatures() { release(); }
    void release()
    {
        for (StoreCore::Feature* feature : items)
            StoreCore::Feature::DestroyFeature(feature);
        items.clear();
    }
};

// Attribute reading off while the neighbour table is built.
class NeighbourIgnoredAttributes {
public:
    explicit NeighbourIgnoredAttributes(StoreCore::FeatureSchema* schema) : m_schema(schema)
    {
        m_schema->SetAttributeIgnored(true);
    }
    ~NeighbourIgnoredAttributes() { m_schema->SetAttributeIgnored(false); }
    NeighbourIgnoredAttributes(const NeighbourIgnoredAttributes&) = delete;
    NeighbourIgnoredAttributes& operator=(const NeighbourIgnoredAttributes&) = delete;

private:
    StoreCore::FeatureSchema* m_schema;
};

// Union-find over row numbers, the smaller row the root.
class NeighbourComponents {
public:
    explicit NeighbourComponents(std::uint64_t count) : m_parent(count)
    {
        std::iota(m_parent.begin(), m_parent.end(), std::uint64_t{0});
    }
    std::uint64_t root(std::uint64_t row)
    {
        while (m_parent[row] != row) {
            m_parent[row] = m_parent[m_parent[row]];
            row = m_parent[row];
        }
        return row;
    }
    void join(std::uint64_t a, std::uint64_t b)
    {
        a = root(a);
        b = root(b);
        if (a != b)
            m_parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::uint64_t> m_parent;
};

} // namespace

bool BuildingSelectAndMerge::mergeTopoClose()
{
    m_writeRefused = false;
    if (m_mergeResult == nullptr)
        return false;
    return m_directUnion ? mergeTopoClose_Dir() : mergeTopoClose_UnDir();
}

bool BuildingSelectAndMerge::mergeTopoClose_UnDir()
{
    if (m_origin == nullptr)
        return false;
    bool failed = false;
    if (copyOutsideMergeFilter(failed))
        m_selection = m_mergeFilter;
    if (m_classifyNames.empty())
        return mergeTopoClose2() && !m_writeRefused;

    const StoreCore::StoreCoreVectorT<int> kept = m_selection;
    StoreCore::StoreCoreVectorT<int> merged;
    bool result = false;
    {
        const BulkInsert batch(m_mergeResult);
        for (const StoreCore::StoreCoreVectorT<int>& members : mergeClasses()) {
            m_selection = members;
            for (int fid : members)
                merged.push_back(fid);
            if (mergeTopoClose2())
                result = true;
        }
    }
    // Selected buildings in no class of two or more are copied as they are.
    StoreCore::StoreCoreVectorT<int> rest;
    StoreCore::StoreCoreVectorT<int> keptList = kept;
    StoreTools::DataStoreFilter::aggregateOperate(keptList, merged, rest, StoreTools::AggregateType_Difference);
    if (!rest.empty() && copyUnchanged(rest))
        result = true;
    return result && !m_writeRefused;
}

bool BuildingSelectAndMerge::mergeTopoClose2()
{
    StoreCore::FeatureSchema* schema = m_origin->GetFeatureSchema();
    if (schema == nullptr)
        return false;

    // Rows of the neighbour table; each row holds its building itself, and
    // the relation is taken both ways, so that a relation whose query leaves
    // the building out (Touches) still joins every member of a group.
    // Groups are the connected components of the rows.
    std::vector<std::set<int>> table;
    std::map<int, std::uint64_t> rowIndex;
    const bool symmetric = m_relation != MergeSpatialRelation_Contains && m_relation != MergeSpatialRelation_Within
        && m_relation != MergeSpatialRelation_CoveredBy && m_relation != MergeSpatialRelation_Inside;
    {
        const NeighbourIgnoredAttributes ignored(schema);
        for (std::uint64_t start = 0; start < m_selection.size(); start += kNeighbourBatch) {
            StoreCore::StoreCoreVectorT<int> ids;
            for (std::uint64_t i = start; i < m_selection.size() && i < start + kNeighbourBatch; ++i)
                ids.push_back(m_selection[i]);
            NeighbourFeatures batch;
            m_origin->GetFeature(ids, batch.items);
            for (StoreCore::Feature* feature : batch.items) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                StoreCore::StoreCoreVectorT<int> queried = neighbourQuery(feature->GetGeometry());
                // Under a symmetric relation a pair whose other building has
                // its row already was decided from that side.
                StoreCore::StoreCoreVectorT<int> candidates;
                for (int fid : queried)
                    if (fid != feature->FID() && (!symmetric || rowIndex.count(fid) == 0))
                        candidates.push_back(fid);
                candidates.push_back(feature->FID());
                if (candidates.size() > 1) {
                    NeighbourFeatures found;
                    m_origin->GetFeature(candidates, found.items);
                    // The store answers the listed FIDs it holds, in order.
                    StoreCore::StoreCoreVectorT<int> fids;
                    for (StoreCore::Feature* candidate : found.items)
                        fids.push_back(candidate != nullptr ? candidate->FID() : -1);
                    filterTouchingCandidates(found.items, fids, feature->GetGeometry());
                    candidates = fids;
                }
                if (rowIndex.count(feature->FID()) != 0)
                    continue;
                rowIndex[feature->FID()] = table.size();
                table.emplace_back(candidates.begin(), candidates.end());
            }
        }
    }

    NeighbourComponents components(table.size());
    for (const auto& entry : rowIndex) {
        for (int member : table[entry.second]) {
            const auto other = rowIndex.find(member);
            if (other != rowIndex.end())
                components.join(entry.second, other->second);
        }
    }
    // Groups in the order of their smallest FID, members ascending.
    std::map<std::uint64_t, std::uint64_t> groupOfRoot;
    std::vector<StoreCore::StoreCoreVectorT<int>> groups;
    for (const auto& entry : rowIndex) {
        const std::uint64_t root = components.root(entry.second);
        auto group = groupOfRoot.find(root);
        if (group == groupOfRoot.end())
            group = groupOfRoot.emplace(root, groups.size()).first;
        if (group->second == groups.size())
            groups.emplace_back();
        groups[group->second].push_back(entry.first);
    }

    const BulkInsert output(m_mergeResult);
    for (StoreCore::StoreCoreVectorT<int>& group : groups) {
        NeighbourFeatures features;
        m_origin->GetFeature(group, features.items);
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> present;
        for (StoreCore::Feature* feature : features.items)
            if (feature != nullptr)
                present.push_back(feature);
        if (present.empty())
            continue;
        if (present.size() == 1) {
            insertMerged(*present[0]);
            continue;
        }
        const std::uint64_t largest = getMaxAreaFeatrueIndex(present);
        PolygonMerge::GeometryList outlines;
        for (StoreCore::Feature* feature : present)
            if (feature->GetGeometry() != nullptr)
                outlines.push_back(feature->GetGeometry());
        Geometries::Geometry* merged = PolygonMerge::mergePolygons(outlines);
        if (merged == nullptr) {
            writeUnmerged(present);
            continue;
        }
        removeSmallIslands(merged, m_removeIslandAreaEpsilon);
        present[largest]->SetGeometry(merged, true);
        insertMerged(*present[largest]);
    }
    return !m_writeRefused;
}

void BuildingSelectAndMerge::adjoinGeometry(StoreCore::Feature* seed, StoreCore::StoreCoreVectorT<int>& group)
{
    if (seed == nullptr || m_origin == nullptr)
        return;
    NeighbourFeatures current;
    current.items.push_back(seed->Clone());
    // Each step adds FIDs not yet in the group, so the walk ends.
    while (true) {
        StoreCore::StoreCoreVectorT<int> found;
        for (StoreCore::Feature* feature : current.items) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            if (std::find(group.begin(), group.end(), feature->FID()) == group.end())
                group.push_back(feature->FID());
            StoreCore::StoreCoreVectorT<int> near = neighbourQuery(feature->GetGeometry());
            StoreCore::StoreCoreVectorT<int> selected;
            StoreTools::DataStoreFilter::aggregateOperate(near, m_selection, selected,
                StoreTools::AggregateType_Intersection);
            StoreCore::StoreCoreVectorT<int> known = group;
            for (int fid : found)
                known.push_back(fid);
            StoreCore::StoreCoreVectorT<int> candidates;
            StoreTools::DataStoreFilter::aggregateOperate(selected, known, candidates,
                StoreTools::AggregateType_Difference);
            if (candidates.empty())
                continue;
            NeighbourFeatures fetched;
            m_origin->GetFeature(candidates, fetched.items);
            StoreCore::StoreCoreVectorT<int> fids;
            for (StoreCore::Feature* candidate : fetched.items)
                fids.push_back(candidate != nullptr ? candidate->FID() : -1);
            if (m_relation == MergeSpatialRelation_SharesEdgeOrOverlaps || m_relation == MergeSpatialRelation_Intersects)
                filterTouchingCandidates(fetched.items, fids, feature->GetGeometry());
            const StoreCore::FeatureSchema* schema = feature->GetFeatureSchema();
            if (schema == nullptr)
                continue;
            const std::string floorName = toSchemaText(m_floorField, schema->GetStringEncoding());
            const int floorKey = floorName.empty() ? -1 : schema->GetFieldIndex(floorName.c_str());
            const double floor = buildingAttributeNumber(*feature, floorKey);
            for (std::uint64_t i = 0; i < fetched.items.size(); ++i) {
                StoreCore::Feature* candidate = fetched.items[i];
                if (candidate == nullptr)
                    continue;
                if (floorKey >= 0 && std::fabs(buildingAttributeNumber(*candidate, floorKey) - floor) > m_floorDifference)
                    continue;
                found.push_back(fids[i]);
            }
        }
        current.release();
        if (found.empty())
            return;
        for (int fid : found)
            group.push_back(fid);
        m_origin->GetFeature(found, current.items);
    }
}

} // namespace CartoKernel
} // namespace Vel
