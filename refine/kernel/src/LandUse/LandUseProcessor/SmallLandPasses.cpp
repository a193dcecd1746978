// The land-use processor's small-land passes: a small land merged into its
// largest admissible neighbour, and lands absorbing only-merged neighbours
// up to their big threshold.

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {

// Works in rounds: every small land with a candidate proposes a group of itself and its largest
// candidate, and mergeLand then takes all groups at once. The next round reads smallLands again,
// so a land still small after a merge gets another turn.
void LandUseProcessor::mergeSmallLandToNeighbor()
{
    if (m_mergedIDsMap.size() < 2)
        return;
    for (;;) {
        GroupMap groups;
        for (LandId land : smallLands()) {
            const LandSet& neighbours = m_fidNeighborMap.at(land);
            if (neighbours.empty())
                continue;
            CandidateList candidates;
            // With the lowest style bit set, candidates come from what calcDifFirstClassNeighbor
            // returns. Otherwise a land for which calcSameFirstClassNeighbor reports a find is
            // left alone, and only the rest weigh all their neighbours.
            if ((m_mergeStyle & 0x01) != 0) {
                cacSmallLandNeighborArea(calcDifFirstClassNeighbor(land, neighbours), candidates, land, true);
            } else {
                bool found = false;
                calcSameFirstClassNeighbor(land, neighbours, found, 0);
                if (found)
                    continue;
                cacSmallLandNeighborArea(neighbours, candidates, land, true);
            }
            if (candidates.empty())
                continue;
            auto partner = candidates.begin();
            // The strict comparison keeps the first of equal areas: with 5, 9, 9 the second
            // candidate is taken.
            for (auto candidate = candidates.begin(); candidate != candidates.end(); ++candidate)
                if (candidate->second > partner->second)
                    partner = candidate;
            groups.emplace(land, LandSet{land, partner->first});
        }
        // An empty result from mergeLand must end the loop too, or the same groups would be
        // proposed again without end.
        if (groups.empty() || mergeLand(groups).empty())
            return;
    }
}

// Lands that are not only-merged and lie below their big threshold take in only-merged neighbours,
// smallest first. Sweeps repeat until one merges nothing.
void LandUseProcessor::absorbUpToBigThreshold(bool sameClass)
{
    if (m_mergedIDsMap.size() < 2 || m_onlyMergedIDs.empty())
        return;
    for (;;) {
        std::vector<LandId> absorbing;
        for (const auto& live : m_mergedIDsMap)
            if (m_onlyMergedIDs.count(live.first) == 0 &&
                m_featureAreaMap.at(live.first) < getBigAreaEpsilon(m_featureAttributeMap.at(live.first)))
                absorbing.push_back(live.first);
        if (absorbing.empty())
            return;
        bool mergedAny = false;
        for (LandId land : absorbing) {
            // An earlier merge of this sweep may have absorbed this land.
            if (m_mergedIDsMap.count(land) == 0)
                continue;
            const LandSet& neighbours = m_fidNeighborMap.at(land);
            if (neighbours.empty())
                continue;
            CandidateList candidates;
            if (sameClass) {
                LandSet closest;
                calcSameFirstClassNeighbor(closest, land, neighbours, 0);
                for (LandId neighbour : closest)
                    if (m_onlyMergedIDs.count(neighbour) != 0)
                        candidates.emplace_back(neighbour, m_featureAreaMap.at(neighbour));
            } else {
                cacSmallLandNeighborArea(calcDifFirstClassNeighbor(land, neighbours), candidates, land, true);
            }
            if (candidates.empty())
                continue;
            // Ascending area lets a land take in many small neighbours before a large one ends the
            // run; the stable sort keeps equal areas in candidate order.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const std::pair<LandId, double>& a, const std::pair<LandId, double>& b) {
                                 return a.second < b.second;
                             });
            const double threshold = getBigAreaEpsilon(m_featureAttributeMap.at(land));
            double sum = m_featureAreaMap.at(land);
            LandSet group;
            for (const auto& candidate : candidates) {
                if (m_onlyMergedIDs.count(candidate.first) == 0)
                    continue;
                group.insert(candidate.first);
                sum += candidate.second;
                // Tested after adding, so the last neighbour may carry the sum past the threshold:
                // with threshold 100, own area 60 and candidates 10, 20, 50, the sums are 70, 90,
                // 140 and all three are taken.
                if (sum > threshold)
                    break;
            }
            if (group.empty())
                continue;
            group.insert(land);
            GroupMap single;
            // Merged at once rather than collected, so that the next land of the sweep weighs the
            // areas and neighbours as they now stand.
            single.emplace(land, std::move(group));
            if (!mergeLand(single).empty())
                mergedAny = true;
        }
        if (!mergedAny)
            return;
    }
}

void LandUseProcessor::mergeSmallLandToBigNeighbor()
{
    absorbUpToBigThreshold(false);
}

void LandUseProcessor::mergeSmallLandToBigSameClass()
{
    absorbUpToBigThreshold(true);
}

} // namespace RefineKernel
} // namespace Vel
