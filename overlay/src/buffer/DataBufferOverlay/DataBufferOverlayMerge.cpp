// The group merge of DataBufferOverlay: the symbol areas of a group's
// features, their expansion, union and shrinking (kept apart by obstacle
// lines when the group has any), the dropping of small holes and the repair.

#include <OverlayOps/buffer/DataBufferOverlay.h>

#include "../BufferOverlayServices.h"
#include "BufferGroupMerge.h"

#include <OverlayOps/fusion/FusionValues.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/neighbour/LinearRingDistance.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <memory>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;

namespace {

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> OwnedGeometry;

// These values go to the aggregate as end type, join type and fill type for the union of a group.
constexpr int kGroupEndClosedPolygon = 0;
constexpr int kGroupJoinMitre = 1;
constexpr int kPolyFillNonZero = 1;
// The bit of m_expandShrinkMode that asks for expansion. It is tested and masked on its own, as
// the mode can hold other bits.
constexpr unsigned char kExpand = 1;

bool isPointType(Geometries::GeometryType type)
{
    return type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint;
}

} // namespace

// Builds the areas of one group from the FIDs in lists, where lists[i] belongs to origin store i,
// and appends the merged polygons to out, which the caller then owns. Areas are either expanded
// here feature by feature or left for the aggregate to expand, never both.
bool DataBufferOverlay::mergeBufferOverlay(GeometryList& out, const std::vector<FidList>& lists, double distance,
                                           double holeLimit)
{
    const double scale = BufferGroupMerge::symbolScale(distance, m_bufferDis);
    // An obstacle needs each area tied to its source, and a store with its own distance cannot
    // share one expansion. Either case switches the whole group to expansion per feature,
    // including stores without an entry.
    bool perFeature = m_obstacleGeometry != nullptr;
    for (DataStore* store : m_originDataStores)
        perFeature = perFeature || m_layerBufferDis.count(store) != 0;

    const BufferGroupMerge::SizeSettings settings{m_pointSymbolWidth, m_pointSymbolHeight, m_lineWidth,
                                                  m_polygonLineWidth};
    GeometryList working;
    // Owns the clones that sources points to, so it must live until the merge below has finished.
    std::vector<OwnedGeometry> sourceParts;
    SourceParts sources;
    bool ok = true;
    // The loop ends at the first store that fails to read, since a partial group is not merged.
    for (std::size_t i = 0; i < m_originDataStores.size() && i < lists.size() && ok; ++i) {
        DataStore* store = m_originDataStores[i];
        const FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
        if (lists[i].empty() || schema == nullptr)
            continue;
        const Geometries::GeometryType type = schema->GetGeomType();
        int rotateField = -1;
        // Only point symbols are rotated. The field name is converted to the encoding of the
        // schema before the lookup, and -1 leaves the symbols unrotated.
        if (isPointType(type) && !m_pointRotateField.empty())
            rotateField = schema->GetFieldIndex(
                stringFromUTF8(m_pointRotateField.c_str(), schema->GetStringEncoding()).c_str());
        // Collects what was registered for this store. The flags tell storeSizes() which values
        // are set, so that unset ones are not taken for sizes.
        BufferGroupMerge::LayerEntries layer;
        if (auto found = m_layerPointSymbolSize.find(store); found != m_layerPointSymbolSize.end()) {
            layer.hasPointSize = true;
            layer.pointWidth = found->second.first;
            layer.pointHeight = found->second.second;
        }
        if (auto found = m_layerLineWidth.find(store); found != m_layerLineWidth.end()) {
            layer.hasLineWidth = true;
            layer.lineWidth = found->second;
        }
        if (auto found = m_layerBufferDis.find(store); found != m_layerBufferDis.end()) {
            layer.hasBufferDis = true;
            layer.bufferDis = found->second;
        }
        double expansion = 0.0;
        const BufferGroupMerge::SymbolSizes sizes =
            BufferGroupMerge::storeSizes(type, settings, layer, distance, perFeature, scale, expansion);
        // Needs both a distance from storeSizes() and the expand bit in the mode.
        const bool expandEach = expansion != 0.0 && (m_expandShrinkMode & kExpand) != 0;
        ok = readBlocks(store, &lists[i], [&](int, Feature& feature) {
            bool rotate = false;
            double angle = 0.0;
            if (rotateField >= 0 && feature.Attributemap().find(rotateField))
                angle = BufferGroupMerge::rotationRadians(
                    variantToString(feature.Attributemap().at(rotateField)).c_str(), rotate);
            Geometries::GeoVectorT<const Geometry*> parts;
            // Multi-part geometries are taken apart, so each part gets its own symbol areas and
            // its own source.
            Algorithm::GeometryUtil::getSingleGeometry(static_cast<const Geometry*>(feature.GetGeometry()), parts);
            for (const Geometry* part : parts) {
                GeometryList partAreas;
                BufferGroupMerge::appendPartAreas(part, sizes, rotate, angle, m_antiClockwise, partAreas);
                // Marks where the areas of this part begin, because one part can add several.
                const std::size_t first = working.size();
                if (expandEach)
                    BufferGroupMerge::expandTogether(partAreas, expansion, working);
                else
                    working.insert(working.end(), partAreas.begin(), partAreas.end());
                if (m_obstacleGeometry != nullptr && working.size() > first) {
                    // The key is the position in working. It stays valid because working only
                    // grows until the merge takes it over. The areas of one part share one clone.
                    for (std::size_t k = first; k < working.size(); ++k) {
                        sourceParts.emplace_back(part->clone());
                        sources[k] = sourceParts.back().get();
                    }
                }
            }
            return true;
        });
        if (!ok)
            fail("reading an origin store of the group failed: " + StoreCore::LastError::text());
    }
    // The areas are plain pointers and are freed here; the source clones free themselves.
    if (!ok) {
        for (Geometry* area : working)
            Geometries::GeometryFactory::destoryGeometry(area);
        return false;
    }

    // Areas expanded above must not be expanded again, so the bit is taken out: mode 3 becomes 2,
    // and mode 1 becomes 0, which skips the union and passes the areas on as they are.
    unsigned char mode = m_expandShrinkMode;
    if (perFeature)
        mode = static_cast<unsigned char>(mode & ~kExpand);
    if (!working.empty() && mode != 0) {
        CartoKernel::AggregateGeos& aggregate = *m_aggregateGeos;
        aggregate.setAggregateMode(m_aggregateMode);
        aggregate.setProcessPolygonSelftwine(m_polygonSelftwineProcess);
        // The setters of DataBufferOverlay write to the processor only, so its values are copied
        // over for each group.
        aggregate.setFuzzyTolerance(m_selftwineProcessor->getFuzzyTolerance());
        aggregate.setIntersectionEpsilon(m_selftwineProcessor->getIntersectionEpsilon());
        aggregate.setRedundancyVertexTolerance(m_selftwineProcessor->getRedundancyVertexTolerance());
        aggregate.setHoleRate(m_selftwineProcessor->getHoleRate());
        aggregate.setDeltaDistance(distance);
        aggregate.setEndType(kGroupEndClosedPolygon);
        aggregate.setJoinType(kGroupJoinMitre);
        aggregate.setPolyFillType(kPolyFillNonZero);
        aggregate.setNormalize(true);
        // The merge takes over the areas in working. With expansion per feature the factor is 1.0
        // in place of m_shrinkDis.
        mergeBufferGeosWithObstacle(working, out, perFeature ? 1.0 : m_shrinkDis, distance, mode, sources);
    } else {
        // Ownership moves to out. The clear keeps the same pointers from being held twice.
        out.insert(out.end(), working.begin(), working.end());
        working.clear();
    }
    // Holes are dropped from the finished polygons, before the repair, so the repair does not work
    // on rings that are about to go.
    BufferOverlayServices::removeSmallRings(out, holeLimit);
    if (m_polygonSelftwineProcess)
        normalizeResGeo(*m_selftwineProcessor, out, true);
    return true;
}

// Merges the areas so that no union joins two features across an obstacle line. It finds the
// neighbour pairs an obstacle does not separate, groups them and merges each group on its own. The
// areas are used up and the list is left empty or handed on.
void DataBufferOverlay::mergeBufferGeosWithObstacle(GeometryList& areas, GeometryList& out, double factor,
                                                    double distance, unsigned char mode, const SourceParts& sources)
{
    CartoKernel::AggregateGeos& aggregate = *m_aggregateGeos;
    if (m_obstacleGeometry == nullptr || areas.empty()) {
        BufferGroupMerge::mergeBufferGeos(aggregate, areas, out, factor, distance, mode, m_shrinkDis);
        return;
    }
    // Created at the first group that needs it and kept for later ones, which clear it before use.
    if (!m_bufferIndex)
        m_bufferIndex.reset(CartoKernel::GeometryRTree::create());
    CartoKernel::GeometryRTree& index = *m_bufferIndex;
    index.clear();
    bool anyCrossed = false;
    for (std::size_t k = 0; k < areas.size(); ++k) {
        // The key is the position in areas, which is also the key used in sources, links and
        // adjacency.
        index.insert(areas[k], static_cast<int>(k), 0);
        anyCrossed = anyCrossed || GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedObstacle, areas[k]);
    }
    // If no area touches an obstacle line, no union of overlapping areas needs to be kept apart,
    // and the whole list is merged in one go.
    if (!anyCrossed) {
        index.clear();
        BufferGroupMerge::mergeBufferGeos(aggregate, areas, out, factor, distance, mode, m_shrinkDis);
        return;
    }

    // Links between the sources of overlapping areas; a pair whose link
    // crosses an obstacle line is no neighbour pair.
    CartoKernel::LineStringDistance lineDistance;
    CartoKernel::LinearRingDistance ringDistance;
    // Two areas that each reach out by distance can meet while their sources are twice as far
    // apart: a distance of 5 gives 10.
    ringDistance.setBufferDis(2.0 * distance);
    BufferOverlayServices::LinkMap links;
    BufferOverlayServices::AdjacencyMap adjacency;
    const double tolerance = m_selftwineProcessor->getFuzzyTolerance();
    for (std::size_t a = 0; a < areas.size(); ++a) {
        GeometryList found;
        index.search(areas[a], StoreCore::SpatialOperations_Intersects, found, true);
        std::vector<std::size_t> neighbours;
        for (Geometry* g : found) {
            int key = -1;
            int layer = -1;
            // Turns a found geometry back into its position. One that the index cannot name is
            // left out.
            if (index.search(g, key, layer) && key >= 0)
                neighbours.push_back(static_cast<std::size_t>(key));
        }
        BufferOverlayServices::connectNeighbourSources(a, neighbours, sources, lineDistance, ringDistance, links,
                                                       m_obstacleLineExtendEpsilon, tolerance);
        std::set<std::size_t>& linked = adjacency[a];
        // An area is its own neighbour, so one with no other neighbours still gets an entry and
        // ends up in a group of one.
        linked.insert(a);
        for (std::size_t n : neighbours) {
            if (n == a)
                continue;
            // A pair for which no link was made counts as separated, the same as a pair whose link
            // crosses an obstacle.
            const auto link = links.find({a, n});
            if (link == links.end()
                || GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedObstacle, link->second))
                continue;
            // The merge fills where the two areas overlap: an obstacle line
            // there would be crossed by the merged area though the link
            // between the sources passes beside it.
            std::unique_ptr<Geometry, void (*)(Geometry*)> bridge(
                GeosBridge::GeometryAlgo::intersection(areas[a], areas[n]),
                [](Geometry* g) { Geometries::GeometryFactory::destoryGeometry(g); });
            if (bridge && GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedObstacle, bridge.get()))
                continue;
            linked.insert(n);
        }
        lineDistance.reset();
    }
    index.clear();
    // The link geometries are needed only for the crossing tests above, so they are freed before
    // the grouping.
    BufferOverlayServices::releaseLinks(links);
    // The neighbour relation is made symmetric before it is grouped: a pair
    // is linked from either side.
    for (const auto& [a, linked] : adjacency)
        for (std::size_t n : linked)
            if (n != a)
                adjacency[n].insert(a);
    // Each position already has its entry, so the pass above adds no keys to the map while walking
    // it. It also skips n == a, so the set being read is not the one that grows.
    BufferOverlayServices::Groups groups;
    BufferOverlayServices::groupConnectedGeometries(adjacency, groups);
    for (const std::set<std::size_t>& group : groups) {
        // The expanded area is replaced by a clone of the source part. Without a recorded source,
        // the area goes through the merge below like a larger group.
        if (group.size() == 1) {
            const std::size_t only = *group.begin();
            const auto source = sources.find(only);
            if (source != sources.end() && source->second != nullptr) {
                // A feature left alone keeps its own shape.
                out.push_back(source->second->clone());
                Geometries::GeometryFactory::destoryGeometry(areas[only]);
                areas[only] = nullptr;
                continue;
            }
        }
        GeometryList members;
        for (std::size_t k : group) {
            members.push_back(areas[k]);
            // The merge takes over the members, so their slots are set to null and the loop at the
            // end cannot free them again.
            areas[k] = nullptr;
        }
        BufferGroupMerge::mergeBufferGeos(aggregate, members, out, factor, distance, mode, m_shrinkDis);
    }
    // Slots that were merged or freed hold null by now; this covers an area that no group named.
    for (Geometry* area : areas)
        Geometries::GeometryFactory::destoryGeometry(area);
    areas.clear();
}

} // namespace OverlayOps
} // namespace Vel
