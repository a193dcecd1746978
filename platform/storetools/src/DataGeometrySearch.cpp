/*
 * Finds features across a list of stores, either those related to one given geometry or groups of
 * features related to each other. A store is identified in the results by its position in
 * m_stores, and results are flat lists that alternate store position and FID. The operation and
 * pattern given to setOverlayMode steer searchOverlayGroup only; search takes its operation as an
 * argument. Grouping copies all shapes into memory, sweeps over their envelopes to find pairs
 * worth testing, and merges related pairs with a disjoint-set structure.
 */
#include <StoreTools/DataGeometrySearch.h>

#include "StoreRead.h"

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <map>
#include <new>
#include <numeric>

namespace Vel {
namespace StoreTools {

using GeosBridge::GeometryAlgo;
using Geometries::Envelope;
using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::SpatialOperations;

namespace {

// a op b.
bool searchRelates(const Geometry* a, const Geometry* b, SpatialOperations op)
{
    // Neither argument may be null, since the envelope case dereferences both; the callers check
    // beforehand. An operation not listed counts as unrelated.
    switch (op) {
    case StoreCore::SpatialOperations_Contains: return GeometryAlgo::contains(a, b);
    case StoreCore::SpatialOperations_Crosses: return GeometryAlgo::crosses(a, b);
    case StoreCore::SpatialOperations_Disjoint: return GeometryAlgo::disjoint(a, b);
    case StoreCore::SpatialOperations_Equals: return GeometryAlgo::equals(a, b);
    case StoreCore::SpatialOperations_Intersects: return GeometryAlgo::intersects(a, b);
    case StoreCore::SpatialOperations_Overlaps: return GeometryAlgo::overlaps(a, b);
    case StoreCore::SpatialOperations_Touches: return GeometryAlgo::touches(a, b);
    case StoreCore::SpatialOperations_Within:
    case StoreCore::SpatialOperations_Inside: return GeometryAlgo::within(a, b);
    case StoreCore::SpatialOperations_CoveredBy: return GeometryAlgo::coveredBy(a, b);
    case StoreCore::SpatialOperations_EnvelopeIntersects: return a->getEnvelope().intersect(b->getEnvelope());
    default: return false;
    }
}

// A plain record without a destructor, so sorting may copy it freely. searchOverlayGroup releases
// the geometries itself at its end.
struct SearchItem {
    int store;
    int fid;
    Geometry* geometry; // owned
    Envelope envelope;
};

// Disjoint sets over item positions. Each position starts as its own root, and a parent is never
// larger than its child, so the root of a group is its smallest position.
struct SearchGroups {
    std::vector<size_t> parent;
    explicit SearchGroups(size_t count) : parent(count) { std::iota(parent.begin(), parent.end(), size_t(0)); }
    size_t find(size_t i)
    {
        while (parent[i] != i) {
            // Links each visited position to its grandparent, which shortens the chain for later
            // calls. After join(3, 5) and join(1, 5) the chain is 5, 3, 1, and find(5) relinks 5
            // straight to 1.
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    }
    void join(size_t a, size_t b)
    {
        a = find(a);
        b = find(b);
        // The smaller root wins. The output step relies on this to have the groups in the order of
        // their first members.
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
};

} // namespace

// Gives null when the memory for the object cannot be had, so the result needs a check before use.
DataGeometrySearch* DataGeometrySearch::create() { return new (std::nothrow) DataGeometrySearch(); }

void DataGeometrySearch::destroy(DataGeometrySearch*& search)
{
    delete search;
    // Clears the caller's own pointer, so a second call deletes null, which does nothing.
    search = nullptr;
}

void DataGeometrySearch::addDataStore(DataStore* store) { m_stores.push_back(store); }

void DataGeometrySearch::setOverlayMode(SpatialOperations operation, const char* pattern)
{
    m_operation = operation;
    // A string cannot be built from a null pointer, hence the substitute. searchOverlayGroup uses
    // the pattern in place of the operation when it has exactly nine characters.
    m_pattern = pattern != nullptr ? pattern : "";
}

bool DataGeometrySearch::search(const Geometry* geometry, SpatialOperations op, PairList& out, bool geometryFirst)
{
    if (geometry == nullptr)
        return false;
    // Results are appended to what out already holds, so success is judged by growth and not by
    // out being non-empty.
    const size_t before = out.size();
    for (size_t i = 0; i < m_stores.size(); ++i) {
        DataStore* store = m_stores[i];
        if (store == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<int> fids;
        // The operations listed here hold for (a, b) exactly when they hold for (b, a). Only the
        // containment ones depend on which side the geometry stands, and they are handled in the
        // branches below.
        if (!geometryFirst || op == StoreCore::SpatialOperations_Intersects || op == StoreCore::SpatialOperations_Disjoint
            || op == StoreCore::SpatialOperations_Equals || op == StoreCore::SpatialOperations_Touches
            || op == StoreCore::SpatialOperations_Crosses || op == StoreCore::SpatialOperations_Overlaps
            || op == StoreCore::SpatialOperations_EnvelopeIntersects) {
            fids = DataStoreFilter::spatialFilterQuery(store, geometry, op, geometryFirst);
        } else if (op == StoreCore::SpatialOperations_Within || op == StoreCore::SpatialOperations_Inside) {
            // The geometry within a feature: the feature contains it.
            fids = DataStoreFilter::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Contains, true);
        } else if (op == StoreCore::SpatialOperations_Contains) {
            fids = DataStoreFilter::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Within, true);
        } else {
            // Covered by a feature: tested here on the features the geometry meets.
            const StoreCore::StoreCoreVectorT<int> near
                = DataStoreFilter::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Intersects, true);
            std::vector<int> met;
            // A feature that covers the geometry also intersects it, so the intersecting features
            // are enough as candidates. The exact test then runs with the geometry as the first
            // operand.
            StoreRead::read(store, std::vector<int>(near.begin(), near.end()), {}, true, [&](const Feature& feature) {
                if (feature.GetGeometry() != nullptr && searchRelates(geometry, feature.GetGeometry(), op))
                    met.push_back(feature.FID());
            });
            std::sort(met.begin(), met.end());
            for (int fid : met)
                fids.push_back(fid);
        }
        for (int fid : fids) {
            // Two entries per hit: FIDs 7 and 9 of the second store are appended as 1, 7, 1, 9.
            // Null stores were skipped but still take up a position.
            out.push_back(static_cast<int>(i));
            out.push_back(fid);
        }
    }
    return out.size() > before;
}

bool DataGeometrySearch::searchOverlayGroup(GroupList& groups)
{
    groups.clear();
    std::vector<SearchItem> items;
    for (size_t i = 0; i < m_stores.size(); ++i) {
        DataStore* store = m_stores[i];
        if (store == nullptr)
            continue;
        StoreRead::read(store, StoreRead::allIds(store), {}, true, [&](const Feature& feature) {
            const Geometry* shape = feature.GetGeometry();
            if (shape == nullptr)
                return;
            // The comparison starts only after all stores have been read, so the shapes have to
            // outlive their features.
            Geometry* copy = shape->clone();
            if (copy != nullptr)
                items.push_back({static_cast<int>(i), feature.FID(), copy, copy->getEnvelope()});
        });
    }
    // Store and FID order, so that groups come out ascending.
    std::sort(items.begin(), items.end(), [](const SearchItem& a, const SearchItem& b) {
        return a.store != b.store ? a.store < b.store : a.fid < b.fid;
    });
    const bool byPattern = m_pattern.size() == 9;
    // From here on positions in items identify the features, so items must not be reordered again.
    // The sweep sorts a separate list of positions instead.
    SearchGroups joined(items.size());
    // Sweep over the envelopes by their left edge.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return items[a].envelope.getMinX() < items[b].envelope.getMinX();
    });
    for (size_t p = 0; p < order.size(); ++p) {
        const SearchItem& a = items[order[p]];
        for (size_t q = p + 1; q < order.size(); ++q) {
            const SearchItem& b = items[order[q]];
            // Later items start at least as far right, so none of them can reach a either. If a
            // spans 0 to 10 and b starts at 12, the inner loop ends; a b starting at exactly 10 is
            // still tested.
            if (b.envelope.getMinX() > a.envelope.getMaxX())
                break;
            // A pair already in one group, perhaps through a third feature, would change nothing,
            // so the costly geometry test is spared.
            if (!a.envelope.intersect(b.envelope) || joined.find(order[p]) == joined.find(order[q]))
                continue;
            // The item that comes first by store and FID is always the first operand, whichever
            // envelope lies further left. For a one-way relation such as Contains, the earlier
            // feature is thus asked whether it contains the later one.
            const SearchItem& first = order[p] < order[q] ? a : b;
            const SearchItem& second = order[p] < order[q] ? b : a;
            const bool related = byPattern
                ? GeometryAlgo::relatePattern(first.geometry, second.geometry, m_pattern.c_str()) == 1
                : searchRelates(first.geometry, second.geometry, m_operation);
            // Groups are transitive: if A relates to B and B to C, all three end up together even
            // when A and C are unrelated.
            if (related)
                joined.join(order[p], order[q]);
        }
    }
    // Maps a root to its index in groups. With four items of which 0 and 2 are joined, the groups
    // come out as 0 and 2, then 1, then 3; a feature related to nothing forms a group of its own.
    std::map<size_t, size_t> slotOfRoot;
    bool grouped = false;
    for (size_t k = 0; k < items.size(); ++k) {
        const size_t root = joined.find(k);
        auto found = slotOfRoot.find(root);
        if (found == slotOfRoot.end()) {
            found = slotOfRoot.emplace(root, groups.size()).first;
            groups.push_back(PairList());
        }
        PairList& group = groups[found->second];
        group.push_back(items[k].store);
        group.push_back(items[k].fid);
        // Four entries are two features, so the result is true only if at least one group has more
        // than a single member.
        grouped = grouped || group.size() >= 4;
    }
    for (SearchItem& item : items)
        Geometries::GeometryFactory::destoryGeometry(item.geometry);
    return grouped;
}

} // namespace StoreTools
} // namespace Vel
