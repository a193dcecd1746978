/*
 * Works out which polygon each line and point belongs to, which polygons are neighbours, and which
 * elements form a group to be linked. Polygons are keyed by feature id and part number, so each
 * part of a multipolygon counts separately. processInfo runs the steps in a fixed order: the
 * neighbour search and both matching steps read polygonMap, and points are matched after lines
 * because the first element entered for a polygon keeps it. The resulting maps and elementGroups
 * are what the linking works from.
 */
#include "ResWork.h"

#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/DataStoreExtract.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::Polygon;
using GeosBridge::GeometryAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

namespace {

// The polygon members of a geometry, multipolygon parts included.
Geometries::GeoVectorT<const Geometry*> resPolygonParts(const Geometry* geometry)
{
    // A null geometry gives an empty list, so callers need no check of their own.
    Geometries::GeoVectorT<const Geometry*> parts;
    if (geometry != nullptr)
        Algorithm::GeometryUtil::getPureGeometry(geometry, Geometries::GeometryType_Polygon, parts);
    return parts;
}

std::vector<int> resSortedFids(const StoreCoreVectorT<int>& fids)
{
    // Sorting fixes the order in which groups are filled, and dropping repeats means each feature
    // is visited once: 7, 3, 7 becomes 3, 7.
    std::vector<int> sorted(fids.begin(), fids.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

// Adds up the line pieces of the intersection. Shapes that meet only in a point, or give no
// intersection, share a length of 0.
double resSharedLength(const Geometry* a, const Geometry* b)
{
    Algorithm::OwnedGeometry<Geometry> shared(GeometryAlgo::intersection(a, b));
    if (shared == nullptr)
        return 0.0;
    Geometries::GeoVectorT<const Geometry*> lines;
    Algorithm::GeometryUtil::getPureGeometry(static_cast<const Geometry*>(shared.get()),
                                             Geometries::GeometryType_LineString, lines);
    double length = 0.0;
    for (const Geometry* line : lines)
        length += static_cast<const Geometries::LineString*>(line)->getLength();
    return length;
}

} // namespace

// Relies on the map being ordered by feature id and then part. With keys (3,0), (3,1) and (5,0),
// fid 3 yields the first two, while fid 4 lands on (5,0) and yields nothing.
std::vector<ResPolygonKey> RespAndReslMerge::Work::partsOf(int fid) const
{
    std::vector<ResPolygonKey> keys;
    for (auto it = polygonMap.lower_bound(ResPolygonKey(fid, 0)); it != polygonMap.end() && it->first.first == fid;
         ++it)
        keys.push_back(it->first);
    return keys;
}

const Polygon* RespAndReslMerge::Work::polygonOf(const ResPolygonKey& key) const
{
    const auto found = polygonMap.find(key);
    return found != polygonMap.end() ? found->second.get() : nullptr;
}

// Each group of polygons becomes a group of the elements they hold. Polygons without an element
// add nothing, and a group left empty is dropped, so processLink is not handed one from here.
void RespAndReslMerge::Work::processInfo()
{
    buildPolygonTree();
    calcPolygonNeighborInfo();
    matchLineRelatePolygon();
    matchPointRelatePolygon();
    elementGroups.clear();
    for (const std::vector<ResPolygonKey>& group : polygonGroups) {
        ResElementList elements;
        for (const ResPolygonKey& key : group) {
            const auto found = polygonElementMap.find(key);
            if (found != polygonElementMap.end())
                elements.push_back(found->second);
        }
        if (!elements.empty())
            elementGroups.push_back(elements);
    }
}

void RespAndReslMerge::Work::buildPolygonTree()
{
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> block;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(polygonLayer);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, block)) {
        for (const Feature* feature : block) {
            if (feature == nullptr)
                continue;
            // Every part is an area of its own: an element in a second part
            // belongs to that part.
            const Geometries::GeoVectorT<const Geometry*> parts = resPolygonParts(feature->GetGeometry());
            // The map keeps clones, because the parts belong to features of the current block
            // while the polygons are needed after reading ends.
            for (std::size_t i = 0; i < parts.size(); ++i)
                polygonMap[ResPolygonKey(feature->FID(), static_cast<int>(i))].reset(
                    static_cast<const Polygon*>(parts[i])->clone());
        }
    }
}

// Records as neighbours the group members that meet a polygon's buffer. With a spaceDistance of
// 10, polygons 8 apart are neighbours and polygons 12 apart are not. Each polygon fills only its
// own set; the reverse entry comes from the other one's turn.
void RespAndReslMerge::Work::neighboursWithin(const std::vector<ResPolygonKey>& group)
{
    const std::set<ResPolygonKey> members(group.begin(), group.end());
    for (const ResPolygonKey& key : group) {
        const Polygon* polygon = polygonOf(key);
        Algorithm::OwnedGeometry<Geometry> buffer(GeometryAlgo::buffer(polygon, settings.spaceDistance));
        if (buffer == nullptr)
            continue;
        const StoreCoreVectorT<int> fids = OverlayOps::DataStoreExtract::spatialFilterQuery(
            polygonLayer, buffer.get(), StoreCore::SpatialOperations_Intersects, false);
        for (int fid : resSortedFids(fids)) {
            for (const ResPolygonKey& other : partsOf(fid)) {
                if (other == key || members.count(other) == 0)
                    continue;
                // The query answers for whole features, so each part is tested by itself: one part
                // may be near while another is far away.
                if (GeometryAlgo::intersects(buffer.get(), polygonOf(other)))
                    polygonNeighbors[key].insert(other);
            }
        }
    }
}

// Without a tool layer all polygons form one group. Otherwise each tool polygon makes a group, and
// neighbours are sought only inside it, so links do not cross from one group to another.
void RespAndReslMerge::Work::calcPolygonNeighborInfo()
{
    polygonGroups.clear();
    polygonNeighbors.clear();
    if (toolLayer == nullptr) {
        std::vector<ResPolygonKey> all;
        for (const auto& entry : polygonMap)
            all.push_back(entry.first);
        neighboursWithin(all);
        polygonGroups.push_back(all);
        return;
    }
    std::set<ResPolygonKey> assigned;
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> block;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(toolLayer);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, block)) {
        for (const Feature* feature : block) {
            if (feature == nullptr)
                continue;
            // Each polygon of a multipolygon tool feature is a tool polygon.
            for (const Geometry* tool : resPolygonParts(feature->GetGeometry())) {
                const StoreCoreVectorT<int> covered = OverlayOps::DataStoreExtract::spatialFilterQuery(
                    polygonLayer, tool, StoreCore::SpatialOperations_Intersects, false);
                std::vector<ResPolygonKey> group;
                for (int fid : resSortedFids(covered)) {
                    for (const ResPolygonKey& key : partsOf(fid)) {
                        // The first tool polygon to meet a part keeps it; a later one that also
                        // meets it does not get it.
                        if (assigned.count(key) != 0 || !GeometryAlgo::intersects(tool, polygonOf(key)))
                            continue;
                        assigned.insert(key);
                        group.push_back(key);
                    }
                }
                neighboursWithin(group);
                polygonGroups.push_back(group);
            }
        }
    }
    // Polygons that no tool polygon meets form one last group, so they can still be linked among
    // themselves.
    std::vector<ResPolygonKey> rest;
    for (const auto& entry : polygonMap)
        if (assigned.count(entry.first) == 0)
            rest.push_back(entry.first);
    neighboursWithin(rest);
    polygonGroups.push_back(rest);
}

void RespAndReslMerge::Work::matchLineRelatePolygon()
{
    for (const std::unique_ptr<ResL>& line : resLines) {
        const StoreCoreVectorT<int> fids =
            OverlayOps::DataOverlayStatics::spatialIntersectFilter(polygonLayer, line->line.get(), 0.5, 0.5, true);
        if (fids.empty())
            continue;
        // Of a multipart area, the part that holds most of the line.
        double best = -1.0;
        // Only the first feature found is considered. A line that shares no length with its parts
        // gets no polygon and so joins no group.
        for (const ResPolygonKey& key : partsOf(fids[0])) {
            const double shared = resSharedLength(polygonOf(key), line->line.get());
            if (shared > best && shared > 0.0) {
                best = shared;
                linePolygonMap[line.get()] = key;
                elementPolygonMap[line.get()] = key;
            }
        }
    }
    // emplace does not overwrite. When two lines fall in the same polygon, the first in map order
    // stands for it, and the other keeps its own polygon entry but enters no element group.
    for (const auto& entry : linePolygonMap)
        polygonElementMap.emplace(entry.second, entry.first);
}

void RespAndReslMerge::Work::matchPointRelatePolygon()
{
    for (const std::unique_ptr<ResP>& point : resPoints) {
        const StoreCoreVectorT<int> fids = OverlayOps::DataStoreExtract::spatialFilterQuery(
            polygonLayer, &point->point, StoreCore::SpatialOperations_Intersects, false);
        if (fids.empty())
            continue;
        // The first part that meets the point wins, so a point on a shared border gets the lower
        // part number.
        for (const ResPolygonKey& key : partsOf(fids[0])) {
            if (GeometryAlgo::intersects(polygonOf(key), &point->point)) {
                pointPolygonMap[point.get()] = key;
                elementPolygonMap[point.get()] = key;
                break;
            }
        }
    }
    // A polygon that holds a line keeps it. The end of a line that no area
    // holds stands for no area: the line comes out whole, not as its ends.
    for (const auto& entry : pointPolygonMap) {
        const ResL* owner = static_cast<const ResP*>(entry.first)->ownerLine;
        // As the lines are already entered, emplace leaves their polygons alone and fills only
        // those still without an element.
        if (owner == nullptr || linePolygonMap.count(const_cast<ResL*>(owner)) != 0)
            polygonElementMap.emplace(entry.second, entry.first);
    }
}

} // namespace CartoKernel
} // namespace Vel
