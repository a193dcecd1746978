// The shared input of the link kernels: registered geometries in
// registration order, their neighbour lists and the role layers.

#include <RefineKernel/LinkBuilding/LinkInputModel.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {

// Keeps geometry pointers in a list in registration order, with a map from pointer to list
// position, so that entries can be found by pointer and still be walked in order. Neighbour lists
// hang on the same pointers, and roles are decided by an entry's layer id. filterTargetGeos joins
// the three: it goes from neighbour to position to role. Registering a known pointer again changes
// its ids but keeps its position.
void LinkInputModel::addGeometry(Geometries::Geometry* geometry, int featureId, int layerId)
{
    if (geometry == nullptr)
        return;
    auto found = m_index.find(geometry);
    if (found != m_index.end()) {
        m_entries[found->second].layerId = layerId;
        m_entries[found->second].featureId = featureId;
        return;
    }
    m_index.emplace(geometry, m_entries.size());
    LinkGeometryEntry entry;
    entry.geometry = geometry;
    entry.layerId = layerId;
    entry.featureId = featureId;
    m_entries.push_back(entry);
}

// A second call for the same geometry replaces its list.
void LinkInputModel::addGeometrySpatialInfo(const Geometries::Geometry* geometry, const GeometryList& neighbours)
{
    if (geometry == nullptr)
        return;
    m_neighbours[geometry] = neighbours;
}

const LinkGeometryEntry* LinkInputModel::findGeometry(const Geometries::Geometry* geometry) const
{
    auto found = m_index.find(geometry);
    return found == m_index.end() ? nullptr : &m_entries[found->second];
}

const LinkInputModel::GeometryList* LinkInputModel::getNeighbours(const Geometries::Geometry* geometry) const
{
    auto found = m_neighbours.find(geometry);
    return found == m_neighbours.end() ? nullptr : &found->second;
}

bool LinkInputModel::hasRole(int layerId, int role) const
{
    switch (role) {
    case kWallRole:
        return isWallLayer(layerId);
    case kAttachmentRole:
        return isAttachmentLayer(layerId);
    case kBuildingRole:
        return isBuildingLayer(layerId);
    default:
        return false;
    }
}

bool LinkInputModel::filterTargetGeos(const Geometries::Geometry* geometry, LinkGeometryList& targets,
                                      int role) const
{
    const GeometryList* neighbours = getNeighbours(geometry);
    // Without a neighbour list targets stays as it was; with one it is replaced, even by an empty
    // result.
    if (neighbours == nullptr)
        return false;
    // Positions of the entries to take, so that targets keeps registration
    // order whatever order the neighbour list has.
    std::vector<std::size_t> taken;
    for (std::size_t i = 0; i < neighbours->size(); ++i) {
        auto found = m_index.find((*neighbours)[i]);
        if (found == m_index.end() || !hasRole(m_entries[found->second].layerId, role))
            continue;
        taken.push_back(found->second);
    }
    // Sorting has to come first, since unique drops only adjacent repeats: positions 5, 2, 5
    // become 2, 5, 5 and then 2, 5.
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    LinkGeometryList merged;
    merged.reserve(taken.size());
    for (std::size_t position : taken)
        merged.push_back(m_entries[position]);
    targets.swap(merged);
    return !targets.empty();
}

// The role layers go too, so they must be set again before the next run.
void LinkInputModel::clear()
{
    m_entries.clear();
    m_index.clear();
    m_neighbours.clear();
    m_wallLayers.clear();
    m_buildingLayers.clear();
    m_attachmentLayers.clear();
}

} // namespace RefineKernel
} // namespace Vel
