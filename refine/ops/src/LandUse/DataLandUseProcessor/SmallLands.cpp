// The land-use merge operator's small lands into their largest suitable
// neighbour.

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <RefineKernel/LandUse/LevelTreeProcessor.h>

namespace Vel {
namespace RefineOps {

// Picks the neighbour each small land is merged into: the callback given to mergeSmallLandPasses
// gathers the allowed neighbours with their areas, and the largest wins. Depending on
// m_mergeStyle, the choice either leaves out neighbours found to share the land's first class, or
// is made only for lands without a neighbour of their own first class. The unmergeable and natural
// class lists then narrow the candidates, but neither of them may empty the list. The callback
// answers -1 when it has no target for the land.
DataLandUseProcessor::FidSet DataLandUseProcessor::calcDifFirstClassNeighbor(int fid, const FidSet& neighbours)
{
    const std::string& code = m_codeByFID.at(fid);
    if (!m_levelTree->isValid(code.c_str(), false)) {
        note(" attribute string " + code + " is not valid!");
        return FidSet();
    }
    std::vector<int> kept;
    std::vector<std::string> codes;
    for (int neighbour : neighbours) {
        const std::string* theirs = codeOf(neighbour);
        if (theirs == nullptr || !m_levelTree->isValid(theirs->c_str(), false))
            continue;
        // kept and codes grow in step, so a position found in codes names the FID at the same
        // place in kept. Neighbours without a valid code are in neither list and so stay in the
        // result, unless no neighbour has a valid code: then the result is empty.
        kept.push_back(neighbour);
        codes.push_back(*theirs);
    }
    if (kept.empty())
        return FidSet();
    const std::vector<std::size_t> positions = getSameLevelIDsString(code, codes, 0);
    FidSet result = neighbours;
    for (std::size_t position : positions)
        result.erase(kept[position]);
    return result;
}

void DataLandUseProcessor::cacSmallLandNeighborArea(const FidSet& neighbours, AreaCandidates& candidates, int fid)
{
    if (neighbours.empty())
        return;
    // Entries the caller already had are left alone: both filters work only from this position on.
    const std::size_t start = candidates.size();
    for (int neighbour : neighbours) {
        const std::string* theirs = codeOf(neighbour);
        if (!m_unMergeAttributes.empty() && theirs != nullptr && m_unMergeAttributes.count(*theirs) != 0)
            continue;
        candidates.emplace_back(neighbour, m_areaByFID.at(neighbour));
    }
    if (candidates.size() == start) {
        // Every neighbour is unmergeable: the land still has to go somewhere.
        for (int neighbour : neighbours)
            candidates.emplace_back(neighbour, m_areaByFID.at(neighbour));
        return;
    }
    if (m_naturalAttributes.empty())
        return;
    auto natural = [this](int land) {
        const std::string* code = codeOf(land);
        return code != nullptr && m_naturalAttributes.count(*code) != 0;
    };
    const bool own = natural(fid);
    AreaCandidates same;
    // Keeps the candidates that are natural or not natural as the land itself is. For a natural
    // land with candidates 4 (natural, area 10) and 7 (not natural, area 50) only 4 is left,
    // though 7 is larger; with 7 alone nothing is dropped.
    for (std::size_t i = start; i < candidates.size(); ++i)
        if (natural(candidates[i].first) == own)
            same.push_back(candidates[i]);
    if (same.empty())
        return;
    candidates.resize(start);
    candidates.insert(candidates.end(), same.begin(), same.end());
}

void DataLandUseProcessor::mergeSmallLandToNeighbor()
{
    mergeSmallLandPasses(
        [this](int fid, const FidSet& neighbours) {
            AreaCandidates candidates;
            if ((m_mergeStyle & kStyleOutsideClosestClass) != 0)
                cacSmallLandNeighborArea(calcDifFirstClassNeighbor(fid, neighbours), candidates, fid);
            else if (calcSameFirstClassNeighbor(fid, neighbours, 0) == -1)
                cacSmallLandNeighborArea(neighbours, candidates, fid);
            if (candidates.empty())
                return -1;
            // Strictly larger only: among equal areas the lowest FID stays.
            std::pair<int, double> target = candidates.front();
            for (const auto& candidate : candidates)
                if (candidate.second > target.second)
                    target = candidate;
            return target.first;
        },
        "small-land merge into neighbours");
}

} // namespace RefineOps
} // namespace Vel
