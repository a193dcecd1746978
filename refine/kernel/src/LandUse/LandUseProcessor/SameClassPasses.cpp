// The land-use processor's same-class passes: lands joined with neighbours
// of the same code, compressed code, first-level class or closest class.

#include <RefineKernel/LandUse/LandUseProcessor.h>

namespace Vel {
namespace RefineKernel {

// Works on a copy because getCompressedAttribute rewrites its argument. Callers in the ratio
// adjustment skip a land when the result is empty.
std::string LandUseProcessor::firstLevelClass(const std::string& code)
{
    std::string firstLevel = code;
    getCompressedAttribute(firstLevel, 1);
    return firstLevel;
}

// The limit depends on the land's current code, so a change of code can make a land small or end
// that. A land exactly at the limit is not small.
bool LandUseProcessor::isSmallLand(LandId land) const
{
    return m_featureAreaMap.at(land) < getStandardAreaEpsilon(m_featureAttributeMap.at(land));
}

// Returns a list of ids rather than walking the map for the caller, so a merge can follow without
// disturbing the iteration.
std::vector<LandUseProcessor::LandId> LandUseProcessor::smallLands() const
{
    std::vector<LandId> lands;
    for (const auto& live : m_mergedIDsMap)
        if (!isOnlyMergedFeature(live.first) && isSmallLand(live.first))
            lands.push_back(live.first);
    return lands;
}

// A land of a listed first-level class takes in its small neighbours whose full code is in the
// list for that class. The land itself may have any size. All groups are collected before
// mergeLand runs, so the maps do not change while they are being read.
void LandUseProcessor::mergeFirstNeighborLand()
{
    if (m_firstMergeNeighborAttributes.empty() || m_mergedIDsMap.size() < 2)
        return;
    CodeSet classes;
    for (const auto& entry : m_firstMergeNeighborAttributes)
        classes.insert(entry.first);
    GroupMap groups;
    for (const auto& live : m_mergedIDsMap) {
        const LandId land = live.first;
        if (isOnlyMergedFeature(land))
            continue;
        const auto listed = m_firstMergeNeighborAttributes.find(firstLevelClass(m_featureAttributeMap.at(land)));
        const LandSet& neighbours = m_fidNeighborMap.at(land);
        if (listed == m_firstMergeNeighborAttributes.end() || neighbours.empty())
            continue;
        LandSet group;
        for (LandId neighbour : neighbours)
            if (listed->second.count(m_featureAttributeMap.at(neighbour)) != 0 && isSmallLand(neighbour))
                group.insert(neighbour);
        if (group.empty())
            continue;
        group.insert(land);
        groups.emplace(land, std::move(group));
    }
    mergeLand(groups, classes);
    // Has to follow the merge, as the lookups above go by the codes before this call.
    changeFeatureAttribute();
}

// Chooses how alike two neighbours must be. Style bit 0x02 joins equal codes and then small lands
// by mergeSameCompressLevel(2); a compress level other than 0 joins equal codes only; otherwise
// the codes are compared after compression to level 2, whatever the size of the lands.
void LandUseProcessor::mergeBySameCompressLevelFeature()
{
    if (m_mergedIDsMap.size() < 2)
        return;
    if ((m_mergeStyle & 0x02) != 0) {
        mergeSameLevel();
        mergeSameCompressLevel(2);
        return;
    }
    if (m_compressLevel != 0) {
        mergeSameLevel();
        return;
    }
    GroupMap groups;
    for (const auto& live : m_mergedIDsMap) {
        const LandId land = live.first;
        const LandSet& neighbours = m_fidNeighborMap.at(land);
        // An only-merged land starts no group of its own, but a neighbour can still take it in.
        if (isOnlyMergedFeature(land) || neighbours.empty())
            continue;
        std::string own = m_featureAttributeMap.at(land);
        getCompressedAttribute(own, 2);
        LandSet group;
        for (LandId neighbour : neighbours) {
            std::string theirs = m_featureAttributeMap.at(neighbour);
            getCompressedAttribute(theirs, 2);
            if (theirs == own)
                group.insert(neighbour);
        }
        if (group.empty())
            continue;
        group.insert(land);
        // Two alike neighbours A and B each produce the group {A, B}, so mergeLand receives
        // overlapping groups.
        groups.emplace(land, std::move(group));
    }
    mergeLand(groups);
}

void LandUseProcessor::mergeSameLevel()
{
    if (m_mergedIDsMap.size() < 2)
        return;
    GroupMap groups;
    for (const auto& live : m_mergedIDsMap) {
        const LandId land = live.first;
        const LandSet& neighbours = m_fidNeighborMap.at(land);
        if (isOnlyMergedFeature(land) || neighbours.empty())
            continue;
        const std::string& own = m_featureAttributeMap.at(land);
        LandSet group;
        for (LandId neighbour : neighbours)
            if (m_featureAttributeMap.at(neighbour) == own)
                group.insert(neighbour);
        if (group.empty())
            continue;
        group.insert(land);
        groups.emplace(land, std::move(group));
    }
    mergeLand(groups);
}

// Pairs each small land with one partner per round and repeats. The small lands are listed again
// each time, because a merge changes areas and neighbours: a land may have outgrown its limit or
// gained a new partner.
void LandUseProcessor::mergeSameCompressLevel(int n)
{
    if (m_mergedIDsMap.size() < 2)
        return;
    for (;;) {
        GroupMap groups;
        for (LandId land : smallLands()) {
            const LandSet& neighbours = m_fidNeighborMap.at(land);
            if (neighbours.empty())
                continue;
            // A separate flag is needed because 0 is a valid land id and cannot stand for "no
            // partner".
            bool found = false;
            const LandId partner = calcSameFirstClassNeighbor(land, neighbours, found, n);
            if (found)
                groups.emplace(land, LandSet{land, partner});
        }
        // The second condition ends the loop when mergeLand reports nothing merged; without it the
        // same pairs could come up forever.
        if (groups.empty() || mergeLand(groups).empty())
            return;
    }
}

void LandUseProcessor::mergeSmallLandToSameClass()
{
    mergeSameCompressLevel(0);
}

void LandUseProcessor::mergeSameFirstClass()
{
    if (m_firstLevelMergeAttributes.empty())
        return;
    // Each listed class gets its own mergeLand call, so the next class already works on the lands
    // left by the previous one. Land size plays no part here.
    for (const std::string& listed : m_firstLevelMergeAttributes) {
        GroupMap groups;
        for (const auto& live : m_mergedIDsMap) {
            const LandId land = live.first;
            const LandSet& neighbours = m_fidNeighborMap.at(land);
            if (isOnlyMergedFeature(land) || neighbours.empty() ||
                firstLevelClass(m_featureAttributeMap.at(land)) != listed)
                continue;
            LandSet group;
            for (LandId neighbour : neighbours)
                if (firstLevelClass(m_featureAttributeMap.at(neighbour)) == listed)
                    group.insert(neighbour);
            if (group.empty())
                continue;
            group.insert(land);
            groups.emplace(land, std::move(group));
        }
        mergeLand(groups);
    }
}

// Goes from the listed first-level classes to the small lands and finishes with the same-class
// pass, which can pick up alike neighbours that only came to touch through the two merges before
// it.
void LandUseProcessor::mergeSmallLandSecond()
{
    note("----------222222222 111-------------");
    mergeSameFirstClass();
    note("----------222222222 222-------------");
    mergeSmallLandToSameClass();
    mergeBySameCompressLevelFeature();
    note("----------222222222 333-------------");
}

} // namespace RefineKernel
} // namespace Vel
