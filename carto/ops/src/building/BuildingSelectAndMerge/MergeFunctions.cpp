/*
 * Holds the helpers with which a building merge finds neighbours, gathers them into groups and
 * tidies the united shapes. filterTouchingCandidates narrows candidates with sharesEdgeOrOverlaps,
 * collectMergeGroup follows a table of neighbours to everything reachable from one building, and
 * removeSmallIslands drops small holes. They share no state and work on what the caller passes in.
 */
#include <CartoOps/building/BuildingSelectAndMerge.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/IntersectionMatrix.h>
#include <StoreCore/Feature.h>

#include <vector>

namespace Vel {
namespace CartoKernel {

// Two squares side by side have a boundary entry of 1 and match the first pattern; two that meet
// at a corner have 0 there and match none.
bool sharesEdgeOrOverlaps(const Geometries::Geometry* a, const Geometries::Geometry* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    char* text = GeosBridge::GeometryAlgo::relate(a, b);
    const GeosBridge::IntersectionMatrix matrix(text != nullptr ? text : "");
    GeosBridge::GeometryAlgo::freeBuffer(text);
    // A shared line of the boundaries, or an interior meeting the other's
    // interior or boundary; a shared point alone is no neighbourhood.
    return matrix.matches("****1****") || matrix.matches("T********") || matrix.matches("*T*******")
        || matrix.matches("***T*****");
}

// Both lists are parallel and stay so, in their old order: if the second of {4, 7, 9} does not
// touch, {4, 9} remains. A rejected feature is destroyed here, so the caller must not keep a
// pointer to it.
void filterTouchingCandidates(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features,
    StoreCore::StoreCoreVectorT<int>& fids, const Geometries::Geometry* geometry)
{
    const size_t count = features.size() < fids.size() ? features.size() : fids.size();
    std::vector<StoreCore::Feature*> keptFeatures;
    std::vector<int> keptFids;
    for (size_t i = 0; i < count; ++i) {
        StoreCore::Feature* feature = features[i];
        if (feature != nullptr && feature->GetGeometry() != nullptr
            && sharesEdgeOrOverlaps(geometry, feature->GetGeometry())) {
            keptFeatures.push_back(feature);
            keptFids.push_back(fids[i]);
        } else {
            StoreCore::Feature::DestroyFeature(feature);
        }
    }
    features.clear();
    fids.clear();
    for (size_t i = 0; i < keptFeatures.size(); ++i) {
        features.push_back(keptFeatures[i]);
        fids.push_back(keptFids[i]);
    }
}

void collectMergeGroup(int start, const std::map<int, std::uint64_t>& rowIndex,
    const std::vector<std::set<int>>& table, std::set<int>& group)
{
    // An explicit stack: a long terrace of buildings would nest deep.
    std::vector<int> stack{start};
    while (!stack.empty()) {
        const int top = stack.back();
        stack.pop_back();
        const auto row = rowIndex.find(top);
        if (row == rowIndex.end() || row->second >= table.size())
            continue;
        group.insert(top);
        for (int member : table[row->second]) {
            // A member enters the group when it is stacked, so it is stacked only once and
            // neighbours that list each other cannot loop. With rows 1:{2}, 2:{1, 3} and 3:{2},
            // starting at 1 gives {1, 2, 3}.
            if (member == top || group.count(member) != 0 || rowIndex.count(member) == 0)
                continue;
            group.insert(member);
            stack.push_back(member);
        }
    }
}

void removeSmallIslands(Geometries::Geometry* geometry, double epsilon)
{
    if (geometry == nullptr || epsilon < 0)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon: {
        auto* polygon = static_cast<Geometries::Polygon*>(geometry);
        // Counts down because removing a ring shifts the ones after it.
        for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;) {
            const Geometries::LinearRing* hole = polygon->getInteriorRing(i);
            // The limit itself is included: with an epsilon of 10 a hole of 10 goes and one of
            // 10.5 stays.
            if (hole == nullptr || hole->getAera() <= epsilon)
                polygon->removeInteriorRing(i, true);
        }
        break;
    }
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        auto* collection = static_cast<Geometries::GeometryCollection*>(geometry);
        for (Geometries::Geometry* member : *collection)
            removeSmallIslands(member, epsilon);
        break;
    }
    default: break;
    }
}

} // namespace CartoKernel
} // namespace Vel
