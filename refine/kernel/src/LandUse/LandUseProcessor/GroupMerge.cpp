// The land-use processor's group merge and the class-level neighbour
// queries over the level tree that the merge passes pick partners with.

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include <RefineKernel/LandUse/LevelTreeProcessor.h>

#include <Geometries/Geometry.h>

namespace Vel {
namespace RefineKernel {

using Geometries::Geometry;

LandUseProcessor::LandSet LandUseProcessor::mergeLand(const GroupMap& groups, const CodeSet& classes)
{
    return mergeGroups(groups, classes, nullptr);
}

// Differs from mergeLand only in that a listed land is preferred as representative; an empty
// keepIds gives the same result as mergeLand.
LandUseProcessor::LandSet LandUseProcessor::mergeLand3(const GroupMap& groups, const CodeSet& classes,
                                                       const LandSet& keepIds)
{
    return mergeGroups(groups, classes, &keepIds);
}

// The group must not be empty, since its first land is read unchecked. Ties go to the land met
// first.
LandUseProcessor::LandId LandUseProcessor::largestLand(const LandSet& group) const
{
    LandId largest = *group.begin();
    double area = m_featureAreaMap.at(largest);
    for (LandId land : group) {
        const double own = m_featureAreaMap.at(land);
        if (own > area) {
            largest = land;
            area = own;
        }
    }
    return largest;
}

// Joins overlapping groups, merges each one and then updates the shared maps together. The result
// holds the representatives and the lands that were alone in their group. A group whose merge
// fails is missing from the result, and its lands keep their records unchanged.
LandUseProcessor::LandSet LandUseProcessor::mergeGroups(const GroupMap& groups, const CodeSet& classes,
                                                        const LandSet* keepIds)
{
    LandSet result;
    if (groups.empty())
        return result;
    std::vector<LandSet> joined;
    groupConnectedLands(groups, joined);

    std::map<LandId, std::pair<Geometry*, LandSet>> merged;
    GroupMap rewiring;
    LandSet mergedLands;
    for (const LandSet& group : joined) {
        if (group.size() == 1) {
            result.insert(*group.begin());
            continue;
        }
        // Only a placeholder: mergeGroup ignores keepId while keep is false.
        LandId keepId = 0;
        bool keep = false;
        if (keepIds != nullptr) {
            // The first listed land in the group's order is kept, even if another listed land is
            // larger.
            for (LandId land : group) {
                if (keepIds->count(land) != 0) {
                    keepId = land;
                    keep = true;
                    break;
                }
            }
        }
        MergedGroup outcome = mergeGroup(group, classes, keepId, keep);
        Geometry* geometry = outcome.second.first;
        if (geometry == nullptr)
            continue;
        LandId representative = outcome.first;
        // No land of the listed classes in the group: the group's largest
        // land stands for it rather than a land from elsewhere.
        if (representative == kNoLand)
            representative = largestLand(group);
        // Can be written at once, because the joined groups are disjoint and no later group reads
        // this land's area.
        updateAreaInfo(representative, outcome.second.second);

        // The representative stands for every land merged into any member
        // so far, not only for the members themselves.
        LandSet members;
        for (LandId land : group) {
            // If land 9 has already taken in land 12, the group {3,9} yields {3,9,12}. The map
            // must therefore stay untouched until all groups are done.
            const auto earlier = m_mergedIDsMap.find(land);
            if (earlier != m_mergedIDsMap.end())
                members.insert(earlier->second.begin(), earlier->second.end());
            else
                members.insert(land);
        }
        merged.emplace(representative, std::make_pair(geometry, std::move(members)));
        rewiring.emplace(representative, group);
        mergedLands.insert(group.begin(), group.end());
        result.insert(representative);
    }
    if (merged.empty())
        return result;

    // Drops the entries of all merged lands and then adds one for each representative. An absorbed
    // land is left without an entry, which is how absorbIntoHosts recognises that it is gone.
    std::map<LandId, LandSet> rebuilt;
    for (auto& entry : m_mergedIDsMap)
        if (mergedLands.count(entry.first) == 0)
            rebuilt.emplace(entry.first, std::move(entry.second));
    for (const auto& entry : merged)
        rebuilt[entry.first] = entry.second.second;
    m_mergedIDsMap.swap(rebuilt);
    // Hands the merged geometries to the processor and destroys the representatives' old ones, so
    // it has to come after the last merge that reads them.
    updateFeatureGeos(merged);
    updateFIDNeighborMap(rewiring);
    return result;
}

// Returns ascending positions in codes, not codes. With n below 1 it gives those sharing the most
// levels with code; otherwise all that share at least n. For shared counts 2, 0, 1, 2, n = 0 gives
// positions 0 and 3, n = 1 gives 0, 2 and 3, and n = 3 gives none.
std::vector<std::uint64_t> LandUseProcessor::getSameLevelIDsString(const std::string& code,
                                                                   const std::vector<std::string>& codes,
                                                                   int n) const
{
    std::vector<std::uint64_t> positions;
    if (code.empty() || codes.empty())
        return positions;
    const Algorithm::AlgorithmVectorT<int> own = m_levelTree->translateLevelInfoString(code.c_str());
    // One slot for each code, so an empty code keeps its place with count 0 and the positions
    // still match the caller's list.
    std::vector<std::size_t> counts(codes.size(), 0);
    std::size_t best = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i].empty())
            continue;
        counts[i] = countCommonLevels(own, m_levelTree->translateLevelInfoString(codes[i].c_str()));
        if (counts[i] > best)
            best = counts[i];
    }
    // Without this exit, codes that share nothing would all tie at 0 and be returned as closest
    // when n is below 1.
    if (best == 0)
        return positions;
    if (n < 1) {
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (counts[i] == best)
                positions.push_back(i);
        return positions;
    }
    const std::size_t least = static_cast<std::size_t>(n);
    if (best < least)
        return positions;
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (counts[i] >= least)
            positions.push_back(i);
    return positions;
}

bool LandUseProcessor::knownLandCode(LandId land)
{
    const std::string& code = m_featureAttributeMap.at(land);
    if (m_levelTree->getNodeByDataID(code.c_str()) != nullptr)
        return true;
    note(" attribute string " + code + " is not valid!");
    return false;
}

// Fills two parallel lists, so that a position returned by getSameLevelIDsString for codes also
// finds the land in ids. Neighbours with an empty or unknown code are left out without a note.
void LandUseProcessor::gatherClassCandidates(const LandSet& neighbours, std::vector<LandId>& ids,
                                             std::vector<std::string>& codes)
{
    for (LandId neighbour : neighbours) {
        const std::string& code = m_featureAttributeMap.at(neighbour);
        if (code.empty() || m_levelTree->getNodeByDataID(code.c_str()) == nullptr)
            continue;
        ids.push_back(neighbour);
        codes.push_back(code);
    }
}

// Among the neighbours getSameLevelIDsString accepts, the largest wins, and the first one on a
// tie. With n = 1, a neighbour of area 90 sharing one level beats one of area 50 sharing three.
// The return value is 0 on failure, so callers must test found.
LandUseProcessor::LandId LandUseProcessor::calcSameFirstClassNeighbor(LandId land, const LandSet& neighbours,
                                                                      bool& found, int n)
{
    found = false;
    if (!knownLandCode(land))
        return 0;
    std::vector<LandId> ids;
    std::vector<std::string> codes;
    gatherClassCandidates(neighbours, ids, codes);
    if (ids.empty())
        return 0;
    const std::vector<std::uint64_t> closest = getSameLevelIDsString(m_featureAttributeMap.at(land), codes, n);
    if (closest.empty())
        return 0;
    LandId winner = ids[closest.front()];
    double largest = m_featureAreaMap.at(winner);
    for (std::uint64_t position : closest) {
        const double area = m_featureAreaMap.at(ids[position]);
        if (area > largest) {
            winner = ids[position];
            largest = area;
        }
    }
    found = true;
    return winner;
}

// Collects all accepted neighbours instead of the largest. out is cleared before neighbours is
// read, so the two must not be the same set.
void LandUseProcessor::calcSameFirstClassNeighbor(LandSet& out, LandId land, const LandSet& neighbours, int n)
{
    out.clear();
    if (!knownLandCode(land))
        return;
    std::vector<LandId> ids;
    std::vector<std::string> codes;
    gatherClassCandidates(neighbours, ids, codes);
    if (ids.empty())
        return;
    for (std::uint64_t position : getSameLevelIDsString(m_featureAttributeMap.at(land), codes, n))
        out.insert(ids[position]);
}

// Returns the neighbours that are not among the closest in class. If neighbours 4, 6 and 9 share
// 2, 1 and 2 levels, the result is {6}, although 6 shares a level too. If all are equally close,
// the result is empty.
LandUseProcessor::LandSet LandUseProcessor::calcDifFirstClassNeighbor(LandId land, const LandSet& neighbours)
{
    LandSet result;
    if (!knownLandCode(land))
        return result;
    std::vector<LandId> ids;
    std::vector<std::string> codes;
    gatherClassCandidates(neighbours, ids, codes);
    if (ids.empty())
        return result;
    const std::vector<std::uint64_t> closest = getSameLevelIDsString(m_featureAttributeMap.at(land), codes, 0);
    // No level is shared with any candidate, so all of them count as different.
    if (closest.empty())
        return LandSet(ids.begin(), ids.end());
    if (closest.size() < ids.size()) {
        result = neighbours;
        for (std::uint64_t position : closest)
            result.erase(ids[position]);
    }
    return result;
}

} // namespace RefineKernel
} // namespace Vel
