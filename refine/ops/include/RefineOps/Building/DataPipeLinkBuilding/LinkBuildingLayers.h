#pragma once

// What the pipe and wall linkers (and the cross-road repair) share: their four layer roles, one id
// sequence over the line, building and attachment layers (lines 0 to L-1,
// then the buildings, then the attachments), every single part of every
// feature copied into one geometry index under (FID, layer id), the groups
// of parts whose buffers overlap with each part's neighbours, and the
// output of link lines as copies of the features they name.
//
// Result layers pair with the line layers; a link line that names a
// building or an attachment goes into the last result layer.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/GeometryDestroyer.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
}
namespace RefineOps {

class LinkBuildingLayers {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef CartoKernel::GeometryRTree::GeometryList GeometryList;
    typedef CartoKernel::GeometryRTree::GroupList GroupList;

    // A link line copied out of a kernel, with the feature it names.
    struct LinkLine {
        std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer> line;
        int featureId;
        int layerId;
    };

    LinkBuildingLayers() = default;
    ~LinkBuildingLayers() { clearIndex(); }
    // The index points into the copies this object owns.
    LinkBuildingLayers(const LinkBuildingLayers&) = delete;
    LinkBuildingLayers& operator=(const LinkBuildingLayers&) = delete;

    // Null is ignored, except for result layers, whose places pair.
    void addLineLayer(StoreCore::DataStore* store);
    void addBuildingLayer(StoreCore::DataStore* store);
    void addAttachmentLayer(StoreCore::DataStore* store);
    void addResultLayer(StoreCore::DataStore* store) { m_results.push_back(store); }

    const StoreList& lineLayers() const { return m_lines; }
    const StoreList& buildingLayers() const { return m_buildings; }
    const StoreList& attachmentLayers() const { return m_attachments; }
    StoreList& resultLayers() { return m_results; }
    const std::set<int>& lineIds() const { return m_lineIds; }
    const std::set<int>& buildingIds() const { return m_buildingIds; }
    const std::set<int>& attachmentIds() const { return m_attachmentIds; }
    // Null until a layer was read.
    CartoKernel::GeometryRTree* index() const { return m_index.get(); }
    // The single parts read, owned here.
    const std::vector<Geometries::Geometry*>& geometries() const { return m_geometries; }

    // Empties the layer lists, the copies, the index and the id sets.
    void reset();

    // The ids and the index, from nothing; false, with the reason under
    // the subject, without line layers (named by their role) or attachment
    // layers.
    bool preProcess(const std::string& subject, const std::string& lineRole);
    // The groups of parts whose buffers at the distance overlap; false
    // when none do.
    bool group(double bufferDistance);

    // Every group handed to the kernel in turn: the id sets, each part
    // with its ids and neighbours, then process and afterProcess(kernel).
    template <class Kernel, class AfterProcess>
    void feedGroups(Kernel& kernel, AfterProcess afterProcess) const
    {
        for (const GeometryList& members : m_groups) {
            for (int id : m_lineIds)
                kernel.addWallLayerID(id);
            for (int id : m_buildingIds)
                kernel.addBuildingLayerID(id);
            for (int id : m_attachmentIds)
                kernel.addAttachmentLayerID(id);
            for (Geometries::Geometry* geometry : members) {
                int featureId = -1;
                int layerId = -1;
                m_index->search(geometry, featureId, layerId);
                kernel.addGeometry(geometry, featureId, layerId);
                const auto found = m_neighbours.find(geometry);
                if (found != m_neighbours.end())
                    kernel.addGeometrySpatialInfo(geometry, *found->second);
            }
            kernel.process();
            afterProcess(kernel);
        }
    }

    // The link lines of the kernel's last process, copied.
    template <class Kernel>
    static void keepLinks(const Kernel& kernel, std::vector<LinkLine>& links)
    {
        for (std::size_t k = 0; k < kernel.getResLinkLineCount(); ++k) {
            Geometries::LineString* line = nullptr;
            int featureId = -1;
            int layerId = -1;
            if (kernel.getResLinkLine(k, line, featureId, layerId) && line != nullptr)
                keepLine(line, featureId, layerId, links);
        }
    }

    // Writes the link lines; false with the reason when nothing can be
    // written or a write is refused.
    bool write(const std::vector<LinkLine>& links, const std::string& subject);

private:
    static void keepLine(const Geometries::LineString* line, int featureId, int layerId, std::vector<LinkLine>& links);
    bool addProcessGeometry(StoreCore::DataStore* store, std::size_t layerId);
    void clearIndex();

    StoreList m_lines;
    StoreList m_buildings;
    StoreList m_attachments;
    StoreList m_results;
    std::vector<Geometries::Geometry*> m_geometries;
    std::unique_ptr<CartoKernel::GeometryRTree, DestroyDeleter<CartoKernel::GeometryRTree>> m_index;
    std::set<int> m_lineIds;
    std::set<int> m_buildingIds;
    std::set<int> m_attachmentIds;
    GroupList m_groups;
    GeometryList m_items;
    GroupList m_neighbourLists;
    std::map<const Geometries::Geometry*, const GeometryList*> m_neighbours;
};

} // namespace RefineOps
} // namespace Vel
