// The land-use merge operator's group merge: requests joined into disjoint
// groups, each united into its representative, and the per-FID maps kept
// up to date for the next phase.

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <StoreCore/Feature.h>

namespace Vel {
namespace RefineOps {

// Returns the FIDs that stand after the merge: the representative of each united group and every
// member of a group that was not united. Polygons that no request names are absent from the
// result. If {4, 9} and {7, 9} overlap into {4, 7, 9} and 9 is the largest, the result is {9}.
DataLandUseProcessor::FidSet DataLandUseProcessor::mergeLand(const RequestMap& requests,
                                                             const CodeSet& preferredFirstCodes)
{
    FidSet result;
    if (requests.empty())
        return result;
    std::vector<FidSet> groups;
    groupOverlappingSets(requests, groups);
    std::map<int, std::pair<Geometries::Geometry*, FidSet>> merged;
    FidSet mergedFIDs;
    for (const FidSet& group : groups) {
        if (group.size() < 2) {
            result.insert(group.begin(), group.end());
            continue;
        }
        // Only computes. The maps change once the union is known to have worked, so a failed group
        // leaves no trace in them.
        const MergedGroup made = mergeGroup(group, preferredFirstCodes);
        if (made.second.first == nullptr) {
            // The members stay as they are rather than vanish with a
            // representative that has no geometry.
            std::string members;
            for (int fid : group)
                members += (members.empty() ? "" : ",") + std::to_string(fid);
            note("the union of the polygons " + members + " failed: they stay unmerged");
            result.insert(group.begin(), group.end());
            continue;
        }
        updateAreaInfo(made.first, made.second.second);
        merged.emplace(made.first, std::make_pair(made.second.first, group));
        mergedFIDs.insert(group.begin(), group.end());
        result.insert(made.first);
    }
    if (merged.empty())
        return result;
    // A representative names every source FID its members had absorbed in
    // earlier passes, not only the members themselves.
    std::map<int, FidSet> rebuilt;
    // Example: if 4 holds {2, 4} and 9 holds {9}, the representative 9 ends up with {2, 4, 9}. A
    // member without an entry stands for itself.
    for (const auto& entry : merged) {
        FidSet names;
        for (int member : entry.second.second) {
            const auto held = m_mergedIDsByFID.find(member);
            if (held != m_mergedIDsByFID.end())
                names.insert(held->second.begin(), held->second.end());
            else
                names.insert(member);
        }
        rebuilt.emplace(entry.first, std::move(names));
    }
    // Polygons outside the united groups carry their sets over by move; members of a group are
    // left out, which is what makes the map shrink. The old map is not read again after this loop.
    for (auto& entry : m_mergedIDsByFID)
        if (mergedFIDs.count(entry.first) == 0)
            rebuilt.emplace(entry.first, std::move(entry.second));
    m_mergedIDsByFID.swap(rebuilt);
    updateFeatureGeos(merged);
    // The neighbour update needs the members of each group but not the geometry, so the pairs are
    // reduced to plain sets.
    RequestMap neighbourMerges;
    for (const auto& entry : merged)
        neighbourMerges.emplace(entry.first, entry.second.second);
    updateFIDNeighborMap(neighbourMerges);
    return result;
}

// Unites the group's geometries, sums their areas and picks the largest member as representative.
// FIDs 3, 5 and 8 with areas 30, 50 and 50 give representative 5 and a total of 130.
DataLandUseProcessor::MergedGroup DataLandUseProcessor::mergeGroup(const FidSet& group,
                                                                   const CodeSet& preferredFirstCodes)
{
    Geometries::GeoVectorT<Geometries::Geometry*> geometries;
    double total = 0;
    int representative = -1;
    double largest = 0;
    bool chosen = false;
    for (int fid : group) {
        geometries.push_back(m_featureByFID.at(fid)->GetGeometry());
        const double area = m_areaByFID.at(fid);
        total += area;
        // The geometry and area were added above, so a member outside the preferred classes still
        // takes part in the union and merely cannot represent it.
        if (!preferredFirstCodes.empty()) {
            const std::string* code = codeOf(fid);
            if (code == nullptr || preferredFirstCodes.count(firstLevelCode(*code)) == 0)
                continue;
        }
        // Strictly larger only: among equal areas the lowest FID stays.
        if (!chosen || area > largest) {
            representative = fid;
            largest = area;
            chosen = true;
        }
    }
    // With no eligible member the null geometry tells mergeLand to leave the group unmerged.
    if (!chosen)
        return MergedGroup(-1, std::make_pair(nullptr, total));
    return MergedGroup(representative,
                       std::make_pair(CartoKernel::PolygonMerge::mergePolygons(geometries), total));
}

// Adds the sets held by the listed members to the polygon's own set, or stores the list as given
// when the polygon has no entry yet. With 5 holding {5} and 8 holding {2, 8}, the list {5, 8}
// makes 5 hold {2, 5, 8}. The members' own entries stay.
void DataLandUseProcessor::updateMergedIDsMap(int fid, const FidSet& ids)
{
    const auto own = m_mergedIDsByFID.find(fid);
    if (own == m_mergedIDsByFID.end()) {
        m_mergedIDsByFID.emplace(fid, ids);
        return;
    }
    for (int member : ids) {
        if (member == fid)
            continue;
        const auto theirs = m_mergedIDsByFID.find(member);
        if (theirs != m_mergedIDsByFID.end())
            own->second.insert(theirs->second.begin(), theirs->second.end());
    }
}

} // namespace RefineOps
} // namespace Vel
