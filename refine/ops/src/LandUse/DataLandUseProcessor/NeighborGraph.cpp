// The land-use merge operator's run initialisation and neighbour graph.

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreTools/DataStoreFilter.h>

#include <cstdint>

namespace Vel {
namespace RefineOps {

using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;
namespace LandUseGeometry = RefineKernel::LandUseGeometry;

// Loads the features of a run and the maps keyed by FID that later steps rely on. The caller's
// fids may be narrowed in place: {1, 2, 3} with no-process FID 2 becomes {1, 3}.
void DataLandUseProcessor::initialize(StoreCoreVectorT<int>& fids, unsigned char mode)
{
    clear();
    // With either write mode set, the no-process FIDs are not split off, and those among fids are
    // loaded like the rest.
    if (!m_noProcessFIDs.empty() && (mode & (kModeWriteAll | kModeWriteUnknownCodes)) == 0) {
        m_srsLayer->GetFeature(m_noProcessFIDs, m_noProcessFeatures);
        StoreCoreVectorT<int> rest;
        StoreTools::DataStoreFilter::aggregateOperate(fids, m_noProcessFIDs, rest, StoreTools::AggregateType_Difference);
        // When nothing is left to process, the no-process features are already loaded and stay
        // available for output; fids keeps its old content.
        if (rest.empty())
            return;
        fids = rest;
    }
    m_srsLayer->GetFeature(fids, m_processFeatures);
    for (Feature* feature : m_processFeatures)
        m_featureByFID.emplace(feature->FID(), feature);
    for (Feature* feature : m_processFeatures) {
        const Geometries::Geometry* geometry = feature->GetGeometry();
        // Having a code here also marks a feature as able to merge: features with no geometry,
        // multipolygons and repeats of a FID get none, and initializeNeighborInfo leaves them out
        // of the working set.
        if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon
            && m_featureByFID.at(feature->FID()) == feature)
            m_codeByFID.emplace(feature->FID(), propertyText(*feature));
    }
    if (m_firstMergeNeighborAttributes.empty())
        changeFeatureAttribute();
}

// Needs the maps filled by initialize. Builds the neighbour sets and areas for the loaded
// features, and starts each mergeable one as a group holding only itself.
void DataLandUseProcessor::initializeNeighborInfo()
{
    // FIDs as land keys; a negative FID wraps round but stays distinct.
    LandUseGeometry::LandGeometryMap geometries;
    for (const auto& entry : m_featureByFID)
        if (entry.second->GetGeometry() != nullptr)
            geometries.emplace(static_cast<std::uint64_t>(entry.first), entry.second->GetGeometry());
    LandUseGeometry::LandIndex envelopes;
    LandUseGeometry::buildLandEnvelopeIndex(geometries, envelopes);
    for (Feature* feature : m_processFeatures) {
        const int fid = feature->FID();
        // Passes over repeats of a FID and features whose neighbours are already known.
        if (m_featureByFID.at(fid) != feature || m_neighborsByFID.count(fid) != 0)
            continue;
        std::set<std::uint64_t> found;
        LandUseGeometry::findVertexNeighbours(geometries, envelopes, feature->GetGeometry(), found);
        // The entry is made even when no neighbour is found, so a later lookup with at() finds an
        // empty set instead of throwing.
        FidSet& neighbours = m_neighborsByFID[fid];
        // The cast undoes the earlier one: -1 was stored as the largest 64-bit value and comes
        // back as -1.
        for (std::uint64_t land : found)
            neighbours.insert(static_cast<int>(land));
        m_areaByFID.emplace(fid, Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry()));
        // Only single polygons merge: the others keep their place in the
        // graph but never enter the working set.
        if (m_codeByFID.count(fid) != 0)
            m_mergedIDsByFID.emplace(fid, FidSet{fid});
    }
}

std::vector<Geometries::Point*> DataLandUseProcessor::collectVertices(Geometries::Geometry* geometry)
{
    return LandUseGeometry::collectGeometryPoints(geometry);
}

bool DataLandUseProcessor::sharesTwoVertices(const std::vector<Geometries::Point*>& vertices, VertexIndex& index)
{
    return LandUseGeometry::hasTwoIndexedPoints(vertices, index);
}

bool DataLandUseProcessor::sharesVertices(Geometries::Geometry* geometry, VertexIndex& index, int count)
{
    // The count is tested before the cast, since a negative one would turn into a huge unsigned
    // number.
    return count > 0 && LandUseGeometry::hasIndexedPoints(geometry, index, static_cast<std::uint64_t>(count));
}

// Joins all sets that share a member, directly or through other sets; the map's keys play no part.
// For {1,2}, {3,4}, {2,3} the third set meets groups 0 and 1, so group 1 is moved into group 0 and
// the one result is {1,2,3,4}.
void DataLandUseProcessor::groupOverlappingSets(const RequestMap& map, std::vector<FidSet>& groups)
{
    std::vector<FidSet> built;
    std::vector<bool> removed;
    std::map<int, std::size_t> groupOf;
    for (const auto& entry : map) {
        const FidSet& members = entry.second;
        // Positions of the groups that already hold one of the members. The set is ordered, so its
        // first entry, the oldest group, becomes the target.
        std::set<std::size_t> holding;
        for (int member : members) {
            const auto at = groupOf.find(member);
            if (at != groupOf.end())
                holding.insert(at->second);
        }
        std::size_t target = built.size();
        if (holding.empty()) {
            built.push_back(members);
            removed.push_back(false);
        } else {
            target = *holding.begin();
            built[target].insert(members.begin(), members.end());
            for (auto other = std::next(holding.begin()); other != holding.end(); ++other) {
                for (int moved : built[*other]) {
                    built[target].insert(moved);
                    // Every moved member must point at the target, or a later set would be joined
                    // to the emptied group.
                    groupOf[moved] = target;
                }
                built[*other].clear();
                // Emptied groups are only marked, not erased, because groupOf holds positions in
                // built that an erase would shift.
                removed[*other] = true;
            }
        }
        for (int member : members)
            groupOf.emplace(member, target);
    }
    for (std::size_t i = 0; i < built.size(); ++i)
        if (!removed[i])
            groups.push_back(std::move(built[i]));
}

void DataLandUseProcessor::updateFIDNeighborMap(RequestMap& merges)
{
    LandUseGeometry::repointNeighbours(m_neighborsByFID, merges);
}

} // namespace RefineOps
} // namespace Vel
