/*
 * Holds the line, building and attachment layers of a linking run, indexes copies of their
 * geometry and writes the resulting links. preProcess numbers the layers and loads them through
 * addProcessGeometry, group then finds overlapping parts in the index, and write sends the kept
 * links to the results. The layer numbers tie these steps together: lines come first, then
 * buildings, then attachments, in loading and in writing alike. The copies belong to this class
 * and live until clearIndex.
 */
#include <RefineOps/Building/DataPipeLinkBuilding/LinkBuildingLayers.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <OverlayOps/geometry/DataGeometryOutput.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::LastError;

// Null is ignored and takes no place in the list, so it does not shift the layer numbers given
// later. The other two add methods do the same.
void LinkBuildingLayers::addLineLayer(DataStore* store)
{
    if (store != nullptr)
        m_lines.push_back(store);
}

void LinkBuildingLayers::addBuildingLayer(DataStore* store)
{
    if (store != nullptr)
        m_buildings.push_back(store);
}

void LinkBuildingLayers::addAttachmentLayer(DataStore* store)
{
    if (store != nullptr)
        m_attachments.push_back(store);
}

// Empties the index but keeps the object for the next run. The neighbour entries point into
// m_neighbourLists, so both are always cleared together.
void LinkBuildingLayers::clearIndex()
{
    m_groups.clear();
    m_items.clear();
    m_neighbourLists.clear();
    m_neighbours.clear();
    // The index points at the copies: it forgets them first.
    if (m_index != nullptr)
        m_index->clear();
    for (Geometry*& geometry : m_geometries)
        Geometries::GeometryFactory::destoryGeometry(geometry);
    m_geometries.clear();
}

// Also forgets the layers and results, while clearIndex alone drops only what was read from them.
void LinkBuildingLayers::reset()
{
    m_lines.clear();
    m_buildings.clear();
    m_attachments.clear();
    m_results.clear();
    clearIndex();
    m_lineIds.clear();
    m_buildingIds.clear();
    m_attachmentIds.clear();
}

bool LinkBuildingLayers::addProcessGeometry(DataStore* store, std::size_t layerId)
{
    if (store == nullptr)
        return false;
    // Made on first use and shared by all layers, so parts from different layers can be found near
    // each other.
    if (m_index == nullptr)
        m_index.reset(CartoKernel::GeometryRTree::create());
    if (m_index == nullptr)
        return LastError::fail("link index", "no memory for the geometry index");
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(store);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    while (reader.getNextBlock(fids, features))
        for (StoreCore::Feature* feature : features) {
            Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            Geometries::GeoVectorT<Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
            for (Geometry* part : parts) {
                // The index refers to copies kept in m_geometries, so it does not depend on the
                // features the reader hands out block by block.
                Geometry* copy = part != nullptr ? part->clone() : nullptr;
                if (copy == nullptr)
                    continue;
                m_geometries.push_back(copy);
                // Each part carries the number of its feature and layer. A feature 7 in layer 1
                // with 3 parts makes 3 entries, all marked 7 and 1, so a part can be traced back
                // to its source.
                m_index->insert(copy, feature->FID(), static_cast<int>(layerId));
            }
        }
    return true;
}

// Needs at least one line layer and one attachment layer; building layers are optional. Must run
// before group, which searches the index filled here.
bool LinkBuildingLayers::preProcess(const std::string& subject, const std::string& lineRole)
{
    if (m_lines.empty())
        return LastError::fail(subject, "no " + lineRole + " layer was given");
    if (m_attachments.empty())
        return LastError::fail(subject, "no attachment layer was given");
    // A run starts from nothing read: a second run would link every part twice.
    clearIndex();
    m_lineIds.clear();
    m_buildingIds.clear();
    m_attachmentIds.clear();
    std::size_t layerId = 0;
    // Numbers run on across the roles: 2 line layers, 1 building layer and 1 attachment layer get
    // 0 and 1, 2, and 3. write lists its sources in this same order, so a change here must be made
    // there too.
    for (auto role : {std::make_pair(&m_lines, &m_lineIds), std::make_pair(&m_buildings, &m_buildingIds),
                      std::make_pair(&m_attachments, &m_attachmentIds)})
        for (DataStore* store : *role.first) {
            role.second->insert(static_cast<int>(layerId));
            if (!addProcessGeometry(store, layerId++))
                return false;
        }
    return true;
}

// Returns false when there is no index or the search reports no groups. Old groups are cleared
// first, so it can be called again with another distance on the same index.
bool LinkBuildingLayers::group(double bufferDistance)
{
    m_groups.clear();
    m_items.clear();
    m_neighbourLists.clear();
    m_neighbours.clear();
    if (m_index == nullptr || !m_index->searchOverlayGroup(m_groups, bufferDistance, m_items, m_neighbourLists, 1))
        return false;
    // Stores the address of each neighbour list, so m_neighbourLists must not be resized or
    // refilled while m_neighbours is in use.
    for (std::size_t i = 0; i < m_items.size() && i < m_neighbourLists.size(); ++i)
        m_neighbours.emplace(m_items[i], &m_neighbourLists[i]);
    return true;
}

// Expects a line that is not null. Keeps a clone together with the feature and layer it came from,
// so the link outlives the kernel's own line; if cloning fails, no link is added.
void LinkBuildingLayers::keepLine(const Geometries::LineString* line, int featureId, int layerId,
                                  std::vector<LinkLine>& links)
{
    Geometries::LineString* copy = line->clone();
    if (copy != nullptr)
        links.push_back({std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer>(copy), featureId,
                         layerId});
}

bool LinkBuildingLayers::write(const std::vector<LinkLine>& links, const std::string& subject)
{
    OverlayOps::DataGeometryOutput output;
    StoreList sources;
    // Same order as in preProcess, so that a link's layerId is the position of its source layer in
    // this list.
    for (const StoreList* role : {&m_lines, &m_buildings, &m_attachments})
        for (DataStore* store : *role)
            sources.push_back(store);
    output.setSourceLayers(sources);
    // One result for all, or one per source position: the buildings and
    // attachments past the line layers write into the last result.
    output.setResultLayers(m_results.size() == 1 ? m_results
                                                 : pairedLayerList(LayerPairing::clamped, sources.size(), m_results));
    for (const LinkLine& link : links)
        output.addGeometry(link.line.get(), link.featureId, link.layerId);
    // An error already recorded is passed on under the caller's subject; the general text is used
    // only when there is none.
    if (!output.outPutGeometry())
        return LastError::fail(subject, LastError::has() ? LastError::text()
                                                         : std::string("the link lines cannot be written"));
    return true;
}

} // namespace RefineOps
} // namespace Vel
