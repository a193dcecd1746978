// The land-use merge operator's island merges: small islands absorbed by
// the one polygon they touch, and common-node islands by the neighbour that
// repeats all their vertices.

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/Feature.h>

#include <algorithm>

namespace Vel {
namespace RefineOps {

namespace {

// Adds clones to the collection, so destroying it in unitePolygons leaves the features' geometries
// untouched. Multipolygons are taken apart into their members, and other geometry types are passed
// over.
void landIslandCollectPolygons(const Geometries::Geometry* geometry, Geometries::MultiPolygon& into)
{
    if (geometry == nullptr)
        return;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        into.addGeometry(geometry->clone(), true);
        return;
    }
    if (geometry->getGeometryType() != Geometries::GeometryType_MultiPolygon)
        return;
    const auto* members = static_cast<const Geometries::MultiPolygon*>(geometry);
    for (std::uint64_t i = 0; i < members->getCount(); ++i)
        if (members->getGeometry(i) != nullptr)
            into.addGeometry(members->getGeometry(i)->clone(), true);
}

} // namespace

// Null means that the union failed or gave something other than a polygon or multipolygon; such a
// result is destroyed here. Any other result passes to the caller.
Geometries::Geometry* DataLandUseProcessor::unitePolygons(const std::vector<const Geometries::Geometry*>& geometries)
{
    Geometries::MultiPolygon* collection = Geometries::GeometryFactory::createMultiPolygon();
    for (const Geometries::Geometry* geometry : geometries)
        landIslandCollectPolygons(geometry, *collection);
    Geometries::Geometry* united = GeosBridge::GeometryAlgo::unaryUnion(collection);
    Geometries::GeometryFactory::destoryGeometry(collection);
    if (united != nullptr && united->getGeometryType() != Geometries::GeometryType_Polygon
        && united->getGeometryType() != Geometries::GeometryType_MultiPolygon) {
        Geometries::GeometryFactory::destoryGeometry(united);
        return nullptr;
    }
    return united;
}

// Moves the source FIDs named by the absorbed polygons to the survivor and erases their entries,
// so that they no longer count as standing polygons.
void DataLandUseProcessor::absorbMergedIDs(int survivor, const FidSet& absorbed)
{
    // The lookup creates a missing entry, and an empty one is then filled with the survivor's own
    // FID.
    FidSet& names = m_mergedIDsByFID[survivor];
    if (names.empty())
        names.insert(survivor);
    for (int fid : absorbed) {
        // Without this test a survivor listed among the absorbed would have its entry erased while
        // names still refers to it.
        if (fid == survivor)
            continue;
        const auto theirs = m_mergedIDsByFID.find(fid);
        if (theirs == m_mergedIDsByFID.end())
            continue;
        names.insert(theirs->second.begin(), theirs->second.end());
        m_mergedIDsByFID.erase(theirs);
    }
}

// Replaces the container's geometry by its union with the islands. On failure it returns false
// with area and geometry unchanged; on success the neighbour sets and merged FIDs are still left
// to the caller.
bool DataLandUseProcessor::absorbIslands(int container, const FidSet& islands)
{
    std::vector<const Geometries::Geometry*> geometries{m_featureByFID.at(container)->GetGeometry()};
    for (int island : islands)
        geometries.push_back(m_featureByFID.at(island)->GetGeometry());
    Geometries::Geometry* united = unitePolygons(geometries);
    if (united == nullptr) {
        std::string members;
        for (int island : islands)
            members += "," + std::to_string(island);
        note("the union of the polygon " + std::to_string(container) + " with its islands" + members
             + " failed: they stay unmerged");
        return false;
    }
    // Measured on the united geometry, unlike mergeLand, which adds up the members' stored areas.
    updateAreaInfo(container, Algorithm::GeometryAlgorithm::cacGeometryArea(united));
    m_featureByFID.at(container)->SetGeometry(united, true);
    return true;
}

// Splits the polygons first and merges afterwards, so each container takes all its islands in one
// union. The returned set holds the polygons with two or more neighbours, left for other merges.
DataLandUseProcessor::FidSet DataLandUseProcessor::mergeIslandLand(const FidSet& fids)
{
    FidSet rest;
    if (fids.empty())
        return rest;
    std::map<int, FidSet> islandsByContainer;
    cacSmallIsland(fids, islandsByContainer, rest);
    mergeSmallIsland(islandsByContainer);
    return rest;
}

// The number of neighbours decides: two or more put a polygon into rest, exactly one makes a small
// polygon an island of that neighbour. A polygon with no neighbour, or a larger one with a single
// neighbour, goes into neither result.
void DataLandUseProcessor::cacSmallIsland(const FidSet& fids, std::map<int, FidSet>& islandsByContainer, FidSet& rest)
{
    std::vector<std::pair<double, int>> listed;
    for (int fid : fids)
        listed.emplace_back(m_areaByFID.at(fid), fid);
    // Equal areas keep their FID order.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first < b.first; });
    for (const auto& entry : listed) {
        const FidSet& neighbours = m_neighborsByFID.at(entry.second);
        if (neighbours.size() >= 2)
            rest.insert(entry.second);
        else if (neighbours.size() == 1 && isSmallLand(entry.second))
            islandsByContainer[*neighbours.begin()].insert(entry.second);
    }
}

void DataLandUseProcessor::mergeSmallIsland(std::map<int, FidSet>& islandsByContainer)
{
    for (const auto& entry : islandsByContainer) {
        // A failed union leaves the islands with their entries and neighbours as they were.
        if (!absorbIslands(entry.first, entry.second))
            continue;
        // The container is an island's only neighbour, so its set is the only one from which the
        // island has to be removed.
        FidSet& neighbours = m_neighborsByFID.at(entry.first);
        for (int island : entry.second)
            neighbours.erase(island);
        absorbMergedIDs(entry.first, entry.second);
    }
}

// Absorbs a polygon into a neighbour that repeats all its vertices, and returns the polygons that
// were not absorbed. Those with fewer than two neighbours go straight to the result without a
// vertex test.
DataLandUseProcessor::FidSet DataLandUseProcessor::mergeComNodeIslandLand(const FidSet& fids)
{
    FidSet result;
    if (fids.empty())
        return result;
    std::map<int, FidSet> islandsByContainer;
    for (int fid : fids) {
        const FidSet& neighbours = m_neighborsByFID.at(fid);
        if (neighbours.size() < 2) {
            result.insert(fid);
            continue;
        }
        const std::vector<Geometries::Point*> vertices = collectVertices(m_featureByFID.at(fid)->GetGeometry());
        // Built once per polygon and then used for all its neighbours, each of which is tested
        // against the full vertex count.
        VertexIndex index;
        RefineKernel::LandUseGeometry::buildPointIndex(vertices, index);
        int container = -1;
        for (int neighbour : neighbours)
            if (sharesVertices(m_featureByFID.at(neighbour)->GetGeometry(), index, static_cast<int>(vertices.size()))) {
                // The search stops at the first match, so a polygon gets one container even if
                // several neighbours would fit.
                container = neighbour;
                break;
            }
        if (container == -1)
            result.insert(fid);
        else
            islandsByContainer[container].insert(fid);
    }
    // Starts only after all containers have been chosen, so the vertex tests above saw no geometry
    // changed by these unions.
    for (const auto& entry : islandsByContainer) {
        if (!absorbIslands(entry.first, entry.second)) {
            result.insert(entry.second.begin(), entry.second.end());
            continue;
        }
        // Such an island has several neighbours, and each of them still lists it, so it is removed
        // from all their sets and not just from the container's.
        for (int island : entry.second)
            for (int neighbour : m_neighborsByFID.at(island)) {
                const auto theirs = m_neighborsByFID.find(neighbour);
                if (theirs != m_neighborsByFID.end())
                    theirs->second.erase(island);
            }
        absorbMergedIDs(entry.first, entry.second);
    }
    return result;
}

} // namespace RefineOps
} // namespace Vel
