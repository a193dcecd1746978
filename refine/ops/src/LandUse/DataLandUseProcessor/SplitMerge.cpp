// The land-use merge operator's split merge: touching small lands without
// a neighbour of their own class merged together, islands absorbed, and
// every small land left shared out among its neighbours.

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/Feature.h>

namespace Vel {
namespace RefineOps {

// Clears away small lands in three steps, each working on the set of FIDs the one before returns:
// small lands without a neighbour of their own first class are merged with each other, islands are
// absorbed, and each land still left is cut up among its neighbours. The last step replaces the
// neighbours' geometries and brings their areas, neighbour links and merged source FIDs up to
// date, since later lands in the same loop read those maps. With fewer than two lands there is
// nothing to merge with.
void DataLandUseProcessor::mergeSmallLandToNeighborSplit()
{
    if (m_mergedIDsByFID.size() < 2)
        return;
    const FidSet small = mergeSmallLand();
    if (small.empty())
        return;
    const FidSet rest = mergeComNodeIslandLand(mergeIslandLand(small));
    for (int fid : rest) {
        note("splitID:" + std::to_string(fid));
        mergeSplitLand(fid);
    }
}

// Works in two rounds, because a request may name only lands known to be lonely, and that is
// settled only once every land has been tested. The result is what mergeLand returns plus the
// lonely lands that touch no other lonely land.
DataLandUseProcessor::FidSet DataLandUseProcessor::mergeSmallLand()
{
    FidSet lonely;
    for (const auto& entry : m_mergedIDsByFID) {
        if (!isSmallLand(entry.first))
            continue;
        const FidSet* neighbours = neighboursOf(entry.first);
        if (neighbours != nullptr && calcSameFirstClassNeighbor(entry.first, *neighbours, 0) == -1)
            lonely.insert(entry.first);
    }
    RequestMap requests;
    FidSet isolated;
    for (int fid : lonely) {
        FidSet request;
        // If 3, 4 and 9 are lonely and only 3 and 4 touch, the requests are 3: {3, 4} and 4: {3,
        // 4}, while 9 goes to isolated and is passed on unmerged.
        for (int neighbour : m_neighborsByFID.at(fid))
            if (lonely.count(neighbour) != 0)
                request.insert(neighbour);
        if (request.empty()) {
            isolated.insert(fid);
            continue;
        }
        request.insert(fid);
        requests.emplace(fid, std::move(request));
    }
    FidSet result = mergeLand(requests);
    result.insert(isolated.begin(), isolated.end());
    return result;
}

void DataLandUseProcessor::mergeSplitLand(int fid)
{
    if (m_mergedIDsByFID.count(fid) == 0) {
        note("---mergeSplitLand id is not in _MergedIDsMap" + std::to_string(fid) + ".");
        return;
    }
    const FidSet neighbours = m_neighborsByFID.at(fid);
    if (neighbours.empty())
        return;
    std::map<int, Geometries::Geometry*> mergeable;
    std::map<int, Geometries::Geometry*> unmergeable;
    for (int neighbour : neighbours) {
        Geometries::Geometry* geometry = m_featureByFID.at(neighbour)->GetGeometry();
        const std::string* code = codeOf(neighbour);
        if (!m_unMergeAttributes.empty() && code != nullptr && m_unMergeAttributes.count(*code) != 0)
            unmergeable.emplace(neighbour, geometry);
        else
            mergeable.emplace(neighbour, geometry);
    }
    // When every neighbour is unmergeable they all take part after all, as the land has to go
    // somewhere.
    if (mergeable.empty()) {
        mergeable.swap(unmergeable);
        unmergeable.clear();
    }
    std::map<int, Geometries::Geometry*> made;
    buildLocalTopo(fid, mergeable, made);
    // A neighbour whose union failed has no entry: the small polygon is then
    // not shared out and stays as it was.
    for (const auto& entry : mergeable)
        if (made.count(entry.first) == 0) {
            for (auto& built : made)
                Geometries::GeometryFactory::destoryGeometry(built.second);
            note("the polygon " + std::to_string(fid) + " could not be shared out: it stays unmerged");
            return;
        }
    // The small polygon's source FIDs go to the neighbour that took the
    // largest share of it, so each stays named once.
    int heir = -1;
    double gained = 0;
    std::map<int, Geometries::Geometry*> geometries;
    for (const auto& entry : made) {
        const double area = Algorithm::GeometryAlgorithm::cacGeometryArea(entry.second);
        // Growth is measured against the area recorded before updateAreaInfo is called. Neighbours
        // going from 40 to 43 and from 100 to 101 give growths of 3 and 1, so the first is the
        // heir although the second is larger.
        const double growth = area - m_areaByFID.at(entry.first);
        if (heir == -1 || growth > gained) {
            heir = entry.first;
            gained = growth;
        }
        updateAreaInfo(entry.first, area);
        m_featureByFID.at(entry.first)->SetGeometry(entry.second, true);
        geometries.emplace(entry.first, entry.second);
    }
    // Unmergeable neighbours keep their shape but join the link search, because a neighbour that
    // has grown may now touch them. The pointers in mergeable are not used here: those features
    // have just been given new geometries.
    geometries.insert(unmergeable.begin(), unmergeable.end());
    std::map<int, std::vector<Geometries::Point*>> vertices;
    for (const auto& entry : geometries)
        vertices.emplace(entry.first, collectVertices(entry.second));
    for (const auto& entry : geometries) {
        VertexIndex index;
        RefineKernel::LandUseGeometry::buildPointIndex(vertices.at(entry.first), index);
        // Links are only added, for pairs that share two vertices; the one link taken away is that
        // to the land that has been shared out.
        FidSet& linked = m_neighborsByFID.at(entry.first);
        for (const auto& other : geometries)
            if (other.first != entry.first && sharesTwoVertices(vertices.at(other.first), index))
                linked.insert(other.first);
        linked.erase(fid);
    }
    if (heir != -1)
        absorbMergedIDs(heir, FidSet{fid});
    else
        m_mergedIDsByFID.erase(fid);
}

} // namespace RefineOps
} // namespace Vel
