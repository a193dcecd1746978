#include <OverlayOps/geometry/DataGeometryRtree.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/Geometry.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreTools/DataStoreRead.h>

#include <Geometries/Envelope.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;

namespace {

// Position of cell (x, y) along the Hilbert curve of a 2^16 x 2^16 grid.
uint64_t hilbertIndex(uint32_t x, uint32_t y)
{
    const uint32_t n = 1u << 16;
    uint64_t d = 0;
    for (uint32_t s = n / 2; s > 0; s /= 2) {
        const uint32_t rx = (x & s) > 0 ? 1u : 0u;
        const uint32_t ry = (y & s) > 0 ? 1u : 0u;
        d += static_cast<uint64_t>(s) * s * ((3u * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = n - 1 - x;
                y = n - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

typedef CartoKernel::GeometryRTree::LoadBox Box;

// The item positions in Hilbert order of their envelope centres within the
// envelope of all centres, ties in list order: each entry's key is its
// Hilbert position above its list position, so one plain sort of the
// numbers gives that order (the positions of any list that fits in memory
// fit in 32 bits); the keys are then cut down to the positions.
std::vector<size_t> hilbertOrder(const std::vector<Box>& boxes)
{
    auto centreX = [](const Box& box) { return 0.5 * (box.minX + box.maxX); };
    auto centreY = [](const Box& box) { return 0.5 * (box.minY + box.maxY); };
    Geometries::Envelope all;
    for (const Box& box : boxes)
        all.expandToInclude(Geometries::Point(centreX(box), centreY(box)));
    std::vector<size_t> keys(boxes.size(), 0);
    if (boxes.empty())
        return keys;
    const double cells = 65535.0;
    const double width = all.getMaxX() - all.getMinX(), height = all.getMaxY() - all.getMinY();
    for (size_t i = 0; i < boxes.size(); ++i) {
        const double fx = width > 0.0 ? (centreX(boxes[i]) - all.getMinX()) / width : 0.0;
        const double fy = height > 0.0 ? (centreY(boxes[i]) - all.getMinY()) / height : 0.0;
        // NaN coordinates land in cell 0.
        const uint32_t cx = fx >= 0.0 && fx <= 1.0 ? static_cast<uint32_t>(fx * cells) : 0u;
        const uint32_t cy = fy >= 0.0 && fy <= 1.0 ? static_cast<uint32_t>(fy * cells) : 0u;
        keys[i] = static_cast<size_t>(hilbertIndex(cx, cy) << 32 | static_cast<uint64_t>(i));
    }
    std::sort(keys.begin(), keys.end());
    for (size_t& key : keys)
        key &= 0xffffffffu;
    return keys;
}

// While it lives, the layer's reads skip the attribute fields; the flags
// the fields had before are put back afterwards.
class AttributesIgnored {
public:
    explicit AttributesIgnored(DataStore* layer)
        : m_schema(layer->GetFeatureSchema()), m_copy(m_schema != nullptr ? m_schema->Clone() : nullptr)
    {
        if (m_schema != nullptr)
            m_schema->SetAttributeIgnored(true);
    }
    ~AttributesIgnored()
    {
        if (m_schema != nullptr && m_copy != nullptr)
            m_schema->RestoreFieldIgnoreFlagWithClone(m_copy);
        FeatureSchema::DestroyFeatureSchema(m_copy);
    }
    AttributesIgnored(const AttributesIgnored&) = delete;
    AttributesIgnored& operator=(const AttributesIgnored&) = delete;

private:
    FeatureSchema* m_schema;
    FeatureSchema* m_copy;
};

} // namespace

void DataGeometryRtree::TreeDeleter::operator()(CartoKernel::GeometryRTree* tree) const
{
    CartoKernel::GeometryRTree::destroy(tree);
}

void DataGeometryRtree::FeatureDeleter::operator()(Feature* feature) const { Feature::DestroyFeature(feature); }

DataGeometryRtree::DataGeometryRtree() : m_memoryEntityInfo(true), m_multiGeoToSingle(false), m_recordFeature(false)
{
}

DataGeometryRtree::~DataGeometryRtree() { clear(); }

DataGeometryRtree* DataGeometryRtree::create() { return new DataGeometryRtree(); }

void DataGeometryRtree::destroy(DataGeometryRtree*& rtree)
{
    delete rtree;
    rtree = nullptr;
}

void DataGeometryRtree::setSourceLayers(const StoreList& layers)
{
    for (DataStore* layer : layers)
        m_sourceLayers.push_back(layer);
}

void DataGeometryRtree::addSourceLayer(DataStore* layer) { m_sourceLayers.push_back(layer); }

void DataGeometryRtree::addOriginDataStoreFilter(DataStore* layer, const StoreCore::StoreCoreVectorT<int>& fids)
{
    m_filterSelections.emplace(layer, fids);
}

void DataGeometryRtree::addOriginDataStoreFilter(DataStore* layer, const char* where)
{
    if (layer == nullptr)
        return;
    const StoreCore::StoreCoreVectorT<int> fids =
        layer->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects);
    addOriginDataStoreFilter(layer, fids);
}

void DataGeometryRtree::clear()
{
    if (m_tree)
        m_tree->clear();
    // The tree no longer names the geometries; the features that own them go.
    m_entries.clear();
    m_featureMap.clear();
    m_geometries.clear();
}

void DataGeometryRtree::reset()
{
    m_sourceLayers.clear();
    m_filterSelections.clear();
    clear();
}

void DataGeometryRtree::buildGeometryRtree()
{
    if (m_sourceLayers.empty())
        return;
    clear();
    // The envelope of every entry, noted while its geometry has just been
    // made and is still at hand.
    std::vector<Box> boxes;
    for (size_t i = 0; i < m_sourceLayers.size(); ++i)
        if (m_sourceLayers[i] != nullptr)
            readLayer(m_sourceLayers[i], static_cast<int>(i), boxes);

    if (!m_tree)
        m_tree.reset(CartoKernel::GeometryRTree::create());
    // The whole set is packed into the tree at once. The items are handed
    // over along a Hilbert curve over their envelope centres, ties in
    // reading order: that order is the tree's item order (the order of its
    // disjoint and merged results), the same on every run. The tree takes
    // the entries in that order from where they lie.
    std::vector<size_t> order = hilbertOrder(boxes);
    m_tree->bulkLoad(m_entries, boxes, order, m_memoryEntityInfo);
    // Pointer order serves findGeometry; the tree keeps the load order.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return std::less<const Geometry*>()(a.geometry, b.geometry); });
}

void DataGeometryRtree::readLayer(DataStore* layer, int layerIndex, std::vector<Box>& boxes)
{
    // Without feature records only geometries are kept: the attribute
    // fields are not read at all.
    std::unique_ptr<AttributesIgnored> ignored;
    if (!m_recordFeature)
        ignored.reset(new AttributesIgnored(layer));

    StoreCore::StoreCoreVectorT<Feature*> block;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(layer);
    auto selection = m_filterSelections.find(layer);
    if (selection != m_filterSelections.end())
        reader.setFilterSelectionView(selection->second);
    reader.resetReading(false);
    // Room for every feature of the pass at once (one entry each unless
    // multi-part geometries are split).
    m_entries.reserve(m_entries.size() + reader.getIdCount());
    boxes.reserve(boxes.size() + reader.getIdCount());
    if (!m_recordFeature)
        m_geometries.reserve(m_geometries.size() + reader.getIdCount());
    StoreCore::StoreCoreVectorT<int> fids;
    while (reader.getNextBlock(fids, block)) {
        for (Feature*& slot : block) {
            if (slot == nullptr || slot->GetGeometry() == nullptr)
                continue;
            if (m_recordFeature) {
                // The reader's feature becomes this object's copy: it is
                // taken out of the block so that the reader does not release
                // it.
                FeaturePtr feature(slot);
                slot = nullptr;
                keepFeature(std::move(feature), layerIndex, boxes);
                continue;
            }
            // Only the geometry is kept: the feature lets go of it (it is
            // borrowed from now on) and the reader releases the rest.
            Geometry* geometry = slot->GetGeometry();
            slot->SetGeometryRef(geometry);
            m_geometries.emplace_back(geometry);
            index(geometry, slot->FID(), layerIndex, boxes);
        }
    }
}

void DataGeometryRtree::keepFeature(FeaturePtr feature, int layerIndex, std::vector<Box>& boxes)
{
    const int fid = feature->FID();
    Feature* kept = feature.get();
    // A feature id read twice in one layer keeps its first copy.
    if (!m_featureMap.emplace(std::make_pair(fid, layerIndex), std::move(feature)).second)
        return;
    index(kept->GetGeometry(), fid, layerIndex, boxes);
}

void DataGeometryRtree::index(Geometry* geometry, int fid, int layerIndex, std::vector<Box>& boxes)
{
    auto add = [&](Geometry* g) {
        m_entries.push_back(Entry{g, fid, layerIndex});
        const Geometries::Envelope box = g->getEnvelope();
        boxes.push_back(Box{box.getMinX(), box.getMinY(), box.getMaxX(), box.getMaxY()});
    };
    if (!m_multiGeoToSingle) {
        add(geometry);
        return;
    }
    Geometries::GeoVectorT<Geometry*> parts;
    Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
    for (Geometry* part : parts)
        add(part);
}

StoreCore::Feature* DataGeometryRtree::search(int fid, int layerIndex) const
{
    auto found = m_featureMap.find(std::make_pair(fid, layerIndex));
    return found != m_featureMap.end() ? found->second.get() : nullptr;
}

bool DataGeometryRtree::findGeometry(const Geometry* geometry, int& fid, int& layerIndex) const
{
    fid = -1;
    layerIndex = -1;
    auto found = std::lower_bound(m_entries.begin(), m_entries.end(), geometry, [](const Entry& e, const Geometry* g) {
        return std::less<const Geometry*>()(e.geometry, g);
    });
    if (found == m_entries.end() || found->geometry != geometry)
        return false;
    fid = found->featureId;
    layerIndex = found->layerId;
    return true;
}

} // namespace OverlayOps
} // namespace Vel
