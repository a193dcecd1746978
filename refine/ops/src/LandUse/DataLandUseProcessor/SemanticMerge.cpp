// The land-use merge operator's semantic neighbour merge: small lands
// merged one at a time, smallest first, into the neighbour whose class is
// semantically closest.

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <StoreCore/Feature.h>

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace Vel {
namespace RefineOps {

namespace {

// The lands waiting for a merge: the smallest area first, the earliest
// entry among equal areas, each step a logarithm rather than a scan.
class SemanticLandQueue {
public:
    // The running number makes each entry unique, so the same area and FID can be queued twice,
    // and among equal areas the earlier push comes first.
    void push(double area, int fid)
    {
        const std::uint64_t serial = m_next++;
        m_order.emplace(area, serial, fid);
        m_byFid[fid].emplace(area, serial);
    }
    bool empty() const { return m_order.empty(); }
    // The queue must not be empty, as the first entry is read without a check.
    std::pair<double, int> pop()
    {
        const auto first = m_order.begin();
        const double area = std::get<0>(*first);
        const int fid = std::get<2>(*first);
        forget(fid, area, std::get<1>(*first));
        m_order.erase(first);
        return {area, fid};
    }
    // The earliest entry equal to (area, fid); false when there is none.
    bool remove(double area, int fid)
    {
        std::uint64_t serial = 0;
        if (!find(area, fid, serial))
            return false;
        m_order.erase(std::make_tuple(area, serial, fid));
        forget(fid, area, serial);
        return true;
    }
    // The earliest entry equal to (area, fid) takes the new area and keeps
    // its place among equal areas by its entry number.
    bool update(double area, int fid, double newArea)
    {
        std::uint64_t serial = 0;
        if (!find(area, fid, serial))
            return false;
        m_order.erase(std::make_tuple(area, serial, fid));
        forget(fid, area, serial);
        // Reuses the old number. An entry pushed third that grows from 5 to 8 therefore comes out
        // before one of area 8 pushed sixth.
        m_order.emplace(newArea, serial, fid);
        m_byFid[fid].emplace(newArea, serial);
        return true;
    }

private:
    bool find(double area, int fid, std::uint64_t& serial) const
    {
        const auto entries = m_byFid.find(fid);
        if (entries == m_byFid.end())
            return false;
        // Searching from number 0 lands on the earliest entry of that area. Areas are compared
        // exactly, so a caller has to pass the very value that was queued, not one computed anew.
        const auto at = entries->second.lower_bound(std::make_pair(area, std::uint64_t(0)));
        if (at == entries->second.end() || at->first != area)
            return false;
        serial = at->second;
        return true;
    }
    // The entry must exist, since the lookup is not checked. A FID's last entry takes its map slot
    // with it.
    void forget(int fid, double area, std::uint64_t serial)
    {
        const auto entries = m_byFid.find(fid);
        entries->second.erase(std::make_pair(area, serial));
        if (entries->second.empty())
            m_byFid.erase(entries);
    }

    // Ordered by area, then entry number, so the first element is the next land to take.
    std::set<std::tuple<double, std::uint64_t, int>> m_order;
    // The same entries by FID, for finding one without a scan; each change has to be made in both
    // containers.
    std::map<int, std::set<std::pair<double, std::uint64_t>>> m_byFid;
    std::uint64_t m_next = 0;
};

struct SemanticCandidate {
    double proximity;
    double area;
    int fid;
};

} // namespace

// Runs the merge passes in a fixed order, each working on what the one before left. Merging by
// same compress level runs both before and after the same-class pass.
void DataLandUseProcessor::mergeSmallLandToNeighborSemantic()
{
    if (m_mergedIDsByFID.size() < 2)
        return;
    FidSet all;
    for (const auto& entry : m_mergedIDsByFID)
        all.insert(entry.first);
    mergeIslandLand(all);
    note("mergeIslandLand Over!");
    mergeSmallLandToSemanticNeighbor();
    note("mergeSmallLandToSemanticNeighbor Over1!");
    mergeBySameCompressLevelFeature();
    mergeSmallLandToSameClass();
    mergeBySameCompressLevelFeature();
    note("mergeSmallLandToSemanticNeighbor postProcess Over1!");
    mergeSmallLandToNeighbor();
    note("mergeSmallLandToNeighbor Over!");
}

// Takes the smallest waiting land, picks its semantically closest neighbour as target and unites
// the two, along with further candidates of the target's code. A target still too small waits for
// another turn under its new area.
void DataLandUseProcessor::mergeSmallLandToSemanticNeighbor()
{
    if (m_mergedIDsByFID.size() < 2)
        return;
    const std::size_t workingSize = m_mergedIDsByFID.size();
    std::size_t singleNeighbour = 0;
    std::size_t merges = 0;
    std::size_t steps = 0;
    SemanticLandQueue queue;
    for (const auto& entry : m_mergedIDsByFID) {
        const auto area = m_areaByFID.find(entry.first);
        if (area != m_areaByFID.end())
            queue.push(area->second, entry.first);
    }
    std::vector<std::pair<double, int>> deferred;
    while (!queue.empty()) {
        ++steps;
        const std::pair<double, int> taken = queue.pop();
        const double w = taken.first;
        const int f = taken.second;
        const std::string& code = m_codeByFID.at(f);
        // The threshold depends on the land's code, so a large enough land ends only its own turn:
        // a bigger one with another code may still be too small.
        if (!(w < getStandardAreaEpsilon(code)))
            continue;
        std::string semanticCode = code;
        getSemanticAttribute(semanticCode);
        const std::string classCode = firstLevelCode(semanticCode);
        const FidSet& neighbours = m_neighborsByFID.at(f);
        if (neighbours.empty())
            continue;
        std::vector<SemanticCandidate> candidates;
        int toMerge = f;
        double toMergeArea = w;
        if (neighbours.size() == 1) {
            ++singleNeighbour;
            const int a = *neighbours.begin();
            const double aArea = m_areaByFID.at(a);
            // The larger of the two survives. With f at 6 and its only neighbour a at 2, f becomes
            // the target and a is merged into it.
            if (w > aArea) {
                note("fidNeighbor.size() == 1 swap:" + std::to_string(f) + " " + std::to_string(a));
                candidates.push_back({0, w, f});
                queue.remove(aArea, a);
                // f was popped above and has to be queued again, so that the update after the
                // union finds it under its old area; in the example it moves from 6 to 8.
                queue.push(w, f);
                toMerge = a;
                toMergeArea = aArea;
            } else {
                candidates.push_back({0, aArea, a});
            }
        } else {
            for (int neighbour : neighbours) {
                // Neighbours without a code are not merged into on this path.
                if (codeOf(neighbour) == nullptr)
                    continue;
                double area = 0;
                const double proximity = cacSemanticProximity(classCode, semanticCode, neighbour, area);
                if (proximity > 0)
                    candidates.push_back({proximity, area, neighbour});
            }
            if (candidates.empty()) {
                // No neighbour is close enough at present, but a merge can change the neighbours,
                // so the land is set aside until the next one succeeds.
                deferred.emplace_back(w, f);
                continue;
            }
        }
        // Stable: candidates equal in both keys stay in FID order, so the
        // last (the target) has the highest FID among them.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const SemanticCandidate& a, const SemanticCandidate& b) {
                             // Ascending by proximity, then area, so the best candidate is last.
                             // Of (0.5, area 10), (0.8, area 4) and (0.8, area 9) the last becomes
                             // the target.
                             return a.proximity < b.proximity || (a.proximity == b.proximity && a.area < b.area);
                         });
        const SemanticCandidate target = candidates.back();
        const std::string* heldCode = codeOf(target.fid);
        const std::string targetCode = heldCode != nullptr ? *heldCode : std::string();
        FidSet mergeSet{toMerge};
        double mergedArea = target.area + toMergeArea;
        // Walks down from the candidate just before the target and stops at the first with another
        // code, so only an unbroken run next to the target joins. With target 9, land 1 and one
        // such candidate of 4 the merged area is 14. A single candidate gives no pass at all.
        for (std::size_t i = candidates.size() - 1; i-- > 0;) {
            const std::string* theirs = codeOf(candidates[i].fid);
            if (theirs == nullptr || *theirs != targetCode)
                break;
            mergeSet.insert(candidates[i].fid);
            mergedArea += candidates[i].area;
        }
        Geometries::GeoVectorT<Geometries::Geometry*> geometries;
        for (int member : mergeSet)
            geometries.push_back(m_featureByFID.at(member)->GetGeometry());
        geometries.push_back(m_featureByFID.at(target.fid)->GetGeometry());
        Geometries::Geometry* united = CartoKernel::PolygonMerge::mergePolygons(geometries);
        if (united == nullptr) {
            // The target keeps its geometry and the lands stay apart.
            note("the union of the polygon " + std::to_string(toMerge) + " into " + std::to_string(target.fid)
                 + " failed: they stay unmerged");
            continue;
        }
        updateAreaInfo(target.fid, mergedArea);
        // The absorbed candidates must leave the queue, or they would be taken later as lands of
        // their own. toMerge is passed over because it was already popped or removed.
        for (int member : mergeSet)
            if (member != toMerge)
                queue.remove(m_areaByFID.at(member), member);
        absorbMergedIDs(target.fid, mergeSet);
        m_featureByFID.at(target.fid)->SetGeometry(united, true);
        // Added only now: the absorbing call above was given the set without the target, while the
        // neighbour update gets the whole group.
        mergeSet.insert(target.fid);
        RequestMap pair{{target.fid, mergeSet}};
        updateFIDNeighborMap(pair);
        // The entry is looked up under the area from before the merge. A target no longer waiting
        // comes back only if it is still below its threshold.
        if (!queue.update(target.area, target.fid, mergedArea) && mergedArea < getStandardAreaEpsilon(targetCode))
            queue.push(mergedArea, target.fid);
        for (const auto& entry : deferred)
            queue.push(entry.first, entry.second);
        deferred.clear();
        ++merges;
    }
    note("semanticNeighborSize:" + std::to_string(workingSize));
    note("islandSize:" + std::to_string(singleNeighbour));
    note("trueIteratorSize:" + std::to_string(merges));
    // Counts every pop, including lands that were put back, so it can exceed the size of the
    // working set.
    note("iteratorSize:" + std::to_string(steps));
}

} // namespace RefineOps
} // namespace Vel
