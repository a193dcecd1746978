// The land-use processor's handling of small lands that share no class level
// with any neighbour: lone lands touching each other merged, islands and
// lands whose every vertex is a vertex of one neighbour merged into that
// host, and the rest dissolved into their neighbours.

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include <RefineKernel/LandUse/LandUseGeometry.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>

namespace Vel {
namespace RefineKernel {

using Geometries::Geometry;

// The steps run from the simplest case to the hardest, each passing on what it could not place,
// and only the remainder is split. With fewer than two entries in m_mergedIDsMap there is nothing
// to merge with.
void LandUseProcessor::mergeSmallLandToNeighborSplit()
{
    if (m_mergedIDsMap.size() < 2)
        return;
    const LandSet lone = mergeSmallLand();
    if (lone.empty())
        return;
    const LandSet rest = mergeComNodeIslandLand(mergeIslandLand(lone));
    for (LandId land : rest) {
        note("splitID:" + std::to_string(land));
        mergeSplitLand(land);
    }
}

// Returns the lone lands after merging those that touch. A land counts as lone when
// calcSameFirstClassNeighbor finds no partner, which includes a land whose own code is unknown.
// Small lands without neighbours are skipped.
LandUseProcessor::LandSet LandUseProcessor::mergeSmallLand()
{
    LandSet lone;
    for (LandId land : smallLands()) {
        const LandSet& neighbours = m_fidNeighborMap.at(land);
        if (neighbours.empty())
            continue;
        bool found = false;
        calcSameFirstClassNeighbor(land, neighbours, found, 0);
        if (!found)
            lone.insert(land);
    }
    GroupMap groups;
    LandSet result;
    for (LandId land : lone) {
        LandSet group;
        for (LandId neighbour : m_fidNeighborMap.at(land))
            if (lone.count(neighbour) != 0)
                group.insert(neighbour);
        if (group.empty()) {
            result.insert(land);
            continue;
        }
        // The land joins its own group because groupConnectedLands reads the members and not the
        // keys. For a chain 1-2-3 the groups {1,2}, {1,2,3} and {2,3} overlap and become one.
        group.insert(land);
        groups.emplace(land, std::move(group));
    }
    const LandSet merged = mergeLand(groups);
    result.insert(merged.begin(), merged.end());
    return result;
}

LandUseProcessor::LandSet LandUseProcessor::mergeIslandLand(const LandSet& lands)
{
    LandSet others;
    if (lands.empty())
        return others;
    GroupMap islands;
    cacSmallIsland(lands, islands, others);
    mergeSmallIsland(islands);
    return others;
}

// Sorts by neighbour count: one neighbour makes an island, listed under that host, and several
// send the land to others. Lands without neighbours land in neither.
void LandUseProcessor::cacSmallIsland(const LandSet& lands, GroupMap& islands, LandSet& others)
{
    for (LandId land : lands) {
        const LandSet& neighbours = m_fidNeighborMap.at(land);
        if (neighbours.size() == 1) {
            // The size is tested again, since mergeSmallLand may have joined several lands into
            // one that is no longer small.
            if (isSmallLand(land))
                islands[*neighbours.begin()].insert(land);
        } else if (neighbours.size() > 1) {
            others.insert(land);
        }
    }
}

void LandUseProcessor::mergeSmallIsland(const GroupMap& islands)
{
    absorbIntoHosts(islands, false);
}

// Looks for a neighbour that has all of the land's points and assigns the land to the first such
// host. The merging waits until the loop is over, so the geometries and neighbour sets stay
// unchanged while they are read.
LandUseProcessor::LandSet LandUseProcessor::mergeComNodeIslandLand(const LandSet& lands)
{
    LandSet rest;
    GroupMap hosts;
    for (LandId land : lands) {
        const LandSet& neighbours = m_fidNeighborMap.at(land);
        // Can occur although cacSmallIsland passed on only lands with several neighbours: a land
        // that has since absorbed an island has lost it as a neighbour.
        if (neighbours.size() < 2) {
            rest.insert(land);
            continue;
        }
        const std::vector<Geometries::Point*> points =
            LandUseGeometry::collectGeometryPoints(m_featureGeoMap.at(land));
        LandUseGeometry::LandIndex index;
        LandUseGeometry::buildPointIndex(points, index);
        bool hosted = false;
        for (LandId neighbour : neighbours) {
            if (LandUseGeometry::hasIndexedPoints(m_featureGeoMap.at(neighbour), index, points.size())) {
                hosts[neighbour].insert(land);
                hosted = true;
                break;
            }
        }
        if (!hosted)
            rest.insert(land);
    }
    absorbIntoHosts(hosts, true);
    return rest;
}

// Merges lands into their hosts by plain union; the host keeps its ID and class. If the union
// fails, the host and its lands stay as they were.
void LandUseProcessor::absorbIntoHosts(const GroupMap& hosts, bool unlinkAbsorbed)
{
    for (const auto& entry : hosts) {
        const LandId host = entry.first;
        // Two lands that are each other's only neighbour: the first host
        // has absorbed the other already.
        if (m_mergedIDsMap.count(host) == 0)
            continue;
        LandSet absorbed;
        // Skips lands that an earlier host has already taken, so no land is merged twice.
        for (LandId land : entry.second)
            if (land != host && m_mergedIDsMap.count(land) != 0)
                absorbed.insert(land);
        if (absorbed.empty())
            continue;
        GeometryList geometries;
        geometries.push_back(m_featureGeoMap.at(host));
        for (LandId land : absorbed)
            geometries.push_back(m_featureGeoMap.at(land));
        Geometry* united = mergeGeometry(geometries, 0);
        if (united == nullptr)
            continue;
        // Measures the united shape, unlike mergeGroups, which adds up recorded areas.
        updateAreaInfo(host, Algorithm::GeometryAlgorithm::cacGeometryArea(united));
        // Destroys the host's old geometry, which was an input of the union, so it can only follow
        // it.
        replaceGeometry(host, united);
        LandSet& hostGroup = m_mergedIDsMap.at(host);
        LandSet& hostNeighbours = m_fidNeighborMap.at(host);
        for (LandId land : absorbed) {
            const auto group = m_mergedIDsMap.find(land);
            // The land's gathered IDs are copied to the host before the erase invalidates the
            // iterator.
            hostGroup.insert(group->second.begin(), group->second.end());
            m_mergedIDsMap.erase(group);
            hostNeighbours.erase(land);
            // An island's only neighbour is its host, so the erase above is enough for it. A land
            // with several neighbours must also vanish from the sets of the others, or they would
            // still point to an absorbed land.
            if (unlinkAbsorbed)
                for (LandId neighbour : m_fidNeighborMap.at(land))
                    m_fidNeighborMap.at(neighbour).erase(land);
        }
    }
}

} // namespace RefineKernel
} // namespace Vel
