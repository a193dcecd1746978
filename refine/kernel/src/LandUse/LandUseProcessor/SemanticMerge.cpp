// The land-use processor's semantic merge: small lands taken one at a time,
// smallest first, each merged into the neighbour whose class is closest to
// its own, with areas, geometries and neighbours brought up to date after
// every merge.

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include <Geometries/Geometry.h>

#include <algorithm>
#include <tuple>

namespace Vel {
namespace RefineKernel {

using Geometries::Geometry;

namespace {

// The candidate queue: taken by smallest area, among equal areas the entry
// queued first. An entry whose area changes keeps its place in that order.
class SemanticQueue {
public:
    void append(double area, std::uint64_t land)
    {
        remove(land);
        const std::uint64_t serial = m_next++;
        m_order.emplace(area, serial, land);
        m_entries[land] = std::make_pair(area, serial);
    }
    bool empty() const { return m_order.empty(); }
    std::pair<double, std::uint64_t> take()
    {
        const auto first = m_order.begin();
        const std::pair<double, std::uint64_t> taken(std::get<0>(*first), std::get<2>(*first));
        m_entries.erase(std::get<2>(*first));
        m_order.erase(first);
        return taken;
    }
    void remove(std::uint64_t land)
    {
        const auto entry = m_entries.find(land);
        if (entry == m_entries.end())
            return;
        m_order.erase(std::make_tuple(entry->second.first, entry->second.second, land));
        m_entries.erase(entry);
    }
    // False when the land has no entry.
    bool update(std::uint64_t land, double area)
    {
        const auto entry = m_entries.find(land);
        if (entry == m_entries.end())
            return false;
        m_order.erase(std::make_tuple(entry->second.first, entry->second.second, land));
        entry->second.first = area;
        m_order.emplace(area, entry->second.second, land);
        return true;
    }

private:
    std::set<std::tuple<double, std::uint64_t, std::uint64_t>> m_order;
    std::map<std::uint64_t, std::pair<double, std::uint64_t>> m_entries;
    std::uint64_t m_next = 0;
};

struct SemanticCandidate {
    double proximity;
    double area;
    std::uint64_t land;
};

void semanticDropWaiting(std::vector<std::pair<double, std::uint64_t>>& waiting, std::uint64_t land)
{
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                 [land](const std::pair<double, std::uint64_t>& entry) {
                                     return entry.second == land;
                                 }),
                  waiting.end());
}

} // namespace

void LandUseProcessor::mergeSmallLandToNeighborSemantic()
{
    if (m_mergedIDsMap.size() < 2)
        return;
    LandSet lands;
    for (const auto& live : m_mergedIDsMap)
        if (!isOnlyMergedFeature(live.first))
            lands.insert(live.first);
    mergeIslandLand(lands);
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

void LandUseProcessor::mergeSmallLandToSemanticNeighbor()
{
    if (m_mergedIDsMap.size() < 2)
        return;
    const std::size_t liveAtStart = m_mergedIDsMap.size();
    std::size_t singleNeighbour = 0, merges = 0, taken = 0;

    SemanticQueue queue;
    std::vector<std::pair<double, LandId>> waiting;
    // Whether a land has a qualifying neighbour depends on its neighbour
    // set alone (the codes do not change here): a waiting land taken again
    // whose neighbour set is unchanged waits again without its neighbours
    // being weighed anew. Stamps count the changes of each neighbour set.
    std::map<LandId, std::uint64_t> neighbourhoodStamp;
    std::map<LandId, std::uint64_t> weighedAt;
    for (const auto& live : m_mergedIDsMap)
        if (!isOnlyMergedFeature(live.first))
            queue.append(m_featureAreaMap.at(live.first), live.first);

    while (!queue.empty()) {
        const std::pair<double, LandId> entry = queue.take();
        ++taken;
        const LandId small = entry.second;
        const double area = entry.first;
        if (!(area < getStandardAreaEpsilon(m_featureAttributeMap.at(small))))
            continue;
        const LandSet& neighbours = m_fidNeighborMap.at(small);
        if (neighbours.empty())
            continue;

        std::vector<SemanticCandidate> candidates;
        LandId away = small;
        double awayArea = area;
        bool swapped = false;
        if (neighbours.size() > 1) {
            const std::uint64_t stamp = neighbourhoodStamp[small];
            const auto weighed = weighedAt.find(small);
            if (weighed != weighedAt.end() && weighed->second == stamp) {
                waiting.emplace_back(area, small);
                continue;
            }
            std::string semantic = m_featureAttributeMap.at(small);
            getSemanticAttribute(semantic);
            const std::string firstLevel = firstLevelClass(semantic);
            for (LandId neighbour : neighbours) {
                double neighbourArea = 0;
                const double proximity = cacSemanticProximity(firstLevel, semantic, neighbour, neighbourArea);
                if (proximity > 0)
                    candidates.push_back({proximity, neighbourArea, neighbour});
            }
            if (candidates.empty()) {
                weighedAt[small] = stamp;
                waiting.emplace_back(area, small);
                continue;
            }
        } else {
            ++singleNeighbour;
            const LandId only = *neighbours.begin();
            const double onlyArea = m_featureAreaMap.at(only);
            if (area > onlyArea) {
                // The smaller neighbour is merged into this land instead.
                swapped = true;
                away = only;
                awayArea = onlyArea;
                candidates.push_back({0, area, small});
            } else {
                candidates.push_back({0, onlyArea, only});
            }
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const SemanticCandidate& a, const SemanticCandidate& b) {
                             return a.proximity < b.proximity || (a.proximity == b.proximity && a.area < b.area);
                         });
        const LandId target = candidates.back().land;
        const double targetArea = candidates.back().area;
        const std::string& targetCode = m_featureAttributeMap.at(target);
        LandSet absorbed{away};
        double mergedArea = targetArea + awayArea;
        for (std::size_t i = candidates.size() - 1; i-- > 0;) {
            if (m_featureAttributeMap.at(candidates[i].land) != targetCode)
                break;
            absorbed.insert(candidates[i].land);
            mergedArea += candidates[i].area;
        }

        // The union first: when it fails nothing is merged and the entry is
        // dropped, as for a land without neighbours.
        GeometryList geometries;
        for (LandId land : absorbed)
            geometries.push_back(m_featureGeoMap.at(land));
        geometries.push_back(m_featureGeoMap.at(target));
        Geometry* united = mergeGeometry(geometries, m_bufferDistance);
        if (united == nullptr)
            continue;
        if (swapped) {
            note("fidNeighbor.size() == 1 swap:" + std::to_string(small) + " " + std::to_string(away));
            queue.append(area, small);
        }

        updateAreaInfo(target, mergedArea);
        LandSet& targetGroup = m_mergedIDsMap.at(target);
        for (LandId land : absorbed) {
            const auto group = m_mergedIDsMap.find(land);
            targetGroup.insert(group->second.begin(), group->second.end());
            m_mergedIDsMap.erase(group);
            queue.remove(land);
            semanticDropWaiting(waiting, land);
        }
        replaceGeometry(target, united);
        ++neighbourhoodStamp[target];
        for (LandId land : absorbed)
            for (LandId neighbour : m_fidNeighborMap.at(land))
                ++neighbourhoodStamp[neighbour];
        GroupMap rewiring;
        LandSet group = absorbed;
        group.insert(target);
        rewiring.emplace(target, std::move(group));
        updateFIDNeighborMap(rewiring);

        // A waiting entry of the target holds its old area; the queue rule
        // below takes its place.
        semanticDropWaiting(waiting, target);
        if (!queue.update(target, mergedArea) &&
            mergedArea < getStandardAreaEpsilon(m_featureAttributeMap.at(target)))
            queue.append(mergedArea, target);
        for (const auto& wait : waiting)
            queue.append(wait.first, wait.second);
        waiting.clear();
        ++merges;
    }
    note("semanticNeighborSize:" + std::to_string(liveAtStart));
    note("islandSize:" + std::to_string(singleNeighbour));
    note("trueIteratorSize:" + std::to_string(merges));
    note("iteratorSize:" + std::to_string(taken));
}

} // namespace RefineKernel
} // namespace Vel
