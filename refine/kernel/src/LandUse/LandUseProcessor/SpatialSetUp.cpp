// The land-use processor's spatial set-up: the neighbours, the area and the
// starting group of every land.

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include <RefineKernel/LandUse/LandUseGeometry.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <unordered_map>

namespace Vel {
namespace RefineKernel {

using Geometries::Geometry;

bool LandUseProcessor::buildSpatialInfo()
{
    if (!m_geometryIndex)
        m_geometryIndex.reset(CartoKernel::GeometryRTree::create());
    // Packing replaces what an earlier set-up indexed, so a second set-up
    // does not index every geometry twice.
    GeometryList geometries;
    std::unordered_map<const Geometry*, LandId> landOf;
    landOf.reserve(m_featureGeoMap.size());
    for (const auto& land : m_featureGeoMap) {
        geometries.push_back(land.second);
        landOf.emplace(land.second, land.first);
    }
    m_geometryIndex->bulkLoad(geometries);

    // The touching filter runs on the land's own geometry whenever more
    // than the land is found, and a land found alone has no neighbours
    // either way: searching the envelope of the geometry itself gives the
    // same sets as searching that of its buffer, so no buffer is made. The
    // DE-9IM filter rejects every candidate that does not intersect.
    GeometryList candidates;
    for (const auto& land : m_featureGeoMap) {
        Geometry* geometry = land.second;
        candidates.clear();
        m_geometryIndex->search(geometry->getEnvelope(), candidates);
        if (candidates.size() != 1)
            LandUseGeometry::filterTouchingNeighbours(geometry, candidates);
        LandSet neighbours;
        for (const Geometry* candidate : candidates) {
            const LandId other = landOf.at(candidate);
            if (other != land.first)
                neighbours.insert(other);
        }
        m_fidNeighborMap.emplace(land.first, std::move(neighbours));
        m_mergedIDsMap.emplace(land.first, LandSet{land.first});
        m_featureAreaMap.emplace(land.first, Algorithm::GeometryAlgorithm::cacGeometryArea(geometry));
    }
    return true;
}

void LandUseProcessor::initializeNeighborInfo()
{
    LandUseGeometry::LandIndex index;
    LandUseGeometry::buildLandEnvelopeIndex(m_featureGeoMap, index);
    for (const auto& land : m_featureGeoMap) {
        LandSet neighbours;
        LandUseGeometry::findVertexNeighbours(m_featureGeoMap, index, land.second, neighbours);
        m_fidNeighborMap.emplace(land.first, std::move(neighbours));
        m_mergedIDsMap.emplace(land.first, LandSet{land.first});
        m_featureAreaMap.emplace(land.first, Algorithm::GeometryAlgorithm::cacGeometryArea(land.second));
    }
}

} // namespace RefineKernel
} // namespace Vel
