#ifndef VEL_REFINEKERNEL_LINKINPUTMODEL_H
#define VEL_REFINEKERNEL_LINKINPUTMODEL_H

// The input of the link kernels: the geometries of one overlap group with
// their layer and feature IDs, the geometries near each of them and the
// layers of the three roles (wall, building, attachment). The geometries
// stay the caller's.
//
// Every walk over the geometries follows registration order; a geometry
// registered again keeps its first place and takes the new IDs.

#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <set>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace RefineKernel {

// One registered geometry with its layer and feature ID.
struct LinkGeometryEntry {
    Geometries::Geometry* geometry = nullptr;
    int layerId = 0;
    int featureId = 0;
};

// Registered geometries in registration order.
typedef std::vector<LinkGeometryEntry> LinkGeometryList;

class LinkInputModel {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    // The roles filterTargetGeos selects by.
    enum Role { kWallRole = 1, kAttachmentRole = 2, kBuildingRole = 3 };

    // A null geometry is ignored.
    void addGeometry(Geometries::Geometry* geometry, int featureId, int layerId);
    // Stores a copy of the list, replacing an earlier one; a null geometry
    // is ignored.
    void addGeometrySpatialInfo(const Geometries::Geometry* geometry, const GeometryList& neighbours);
    void addWallLayerID(int layerId) { m_wallLayers.insert(layerId); }
    void addBuildingLayerID(int layerId) { m_buildingLayers.insert(layerId); }
    void addAttachmentLayerID(int layerId) { m_attachmentLayers.insert(layerId); }

    bool empty() const { return m_entries.empty(); }
    const LinkGeometryList& getGeometries() const { return m_entries; }
    // The entry of a registered geometry, null for any other.
    const LinkGeometryEntry* findGeometry(const Geometries::Geometry* geometry) const;
    // The geometry's neighbour list, null when it has none.
    const GeometryList* getNeighbours(const Geometries::Geometry* geometry) const;

    bool isWallLayer(int layerId) const { return m_wallLayers.count(layerId) != 0; }
    bool isBuildingLayer(int layerId) const { return m_buildingLayers.count(layerId) != 0; }
    bool isAttachmentLayer(int layerId) const { return m_attachmentLayers.count(layerId) != 0; }
    const std::set<int>& getWallLayerIDs() const { return m_wallLayers; }
    const std::set<int>& getBuildingLayerIDs() const { return m_buildingLayers; }
    const std::set<int>& getAttachmentLayerIDs() const { return m_attachmentLayers; }
    // Whether the layer plays the role (any other role value: no layer).
    bool hasRole(int layerId, int role) const;

    // The registered neighbours of the geometry whose layer plays the role,
    // in registration order, put into targets (emptied first). False when the geometry has no neighbour list;
    // otherwise whether targets is non-empty afterwards.
    bool filterTargetGeos(const Geometries::Geometry* geometry, LinkGeometryList& targets, int role) const;

    // Forgets the geometries, neighbour lists and role layers.
    void clear();

private:
    LinkGeometryList m_entries;
    std::unordered_map<const Geometries::Geometry*, std::size_t> m_index;
    std::unordered_map<const Geometries::Geometry*, GeometryList> m_neighbours;
    std::set<int> m_wallLayers;
    std::set<int> m_buildingLayers;
    std::set<int> m_attachmentLayers;
};

} // namespace RefineKernel
} // namespace Vel

#endif
