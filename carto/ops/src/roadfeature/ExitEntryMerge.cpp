/*
 * Merges points that lie close together into their mean position and writes them to the result
 * layers. A DataGeometryMatch reads the origin layers and groups the points by the contents of the
 * name fields, cacGroupPoints() clusters each group by distance, and a DataGeometryOutput writes
 * one point per cluster. Each merged point carries the FID and layer index of one source feature
 * through all the steps. exportResultData() runs the whole sequence, so layers, names and the
 * distance must be set before it.
 */
#include <CartoOps/roadfeature/ExitEntryMerge.h>

#include <Algorithm/index/RTree.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/match/DataGeometryMatch.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <new>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

constexpr const char* kExitEntryMerge = "exit and entrance merge";

// Holds positions in the list of points, so a hit gives both the point and its owner.
typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> ExitEntryPointTree;

} // namespace

ExitEntryMerge* ExitEntryMerge::create()
{
    return new (std::nothrow) ExitEntryMerge();
}

void ExitEntryMerge::destroy(ExitEntryMerge*& op)
{
    delete op;
    op = nullptr;
}

// The stores are not owned, so they are only forgotten.
void ExitEntryMerge::reset()
{
    m_originStores.clear();
    m_resultStores.clear();
}

void ExitEntryMerge::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_originStores.push_back(store);
}

void ExitEntryMerge::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

// Repeated calls for one store add up: 1 and 2 followed by 3 select 1, 2 and 3. An empty list is
// ignored and leaves no entry for the store.
void ExitEntryMerge::addFilterSelections(DataStore* store, StoreCore::StoreCoreVectorT<int>& fids)
{
    if (store == nullptr || fids.empty())
        return;
    StoreCore::StoreCoreVectorT<int>& entry = m_filterSelections[store];
    for (int fid : fids)
        entry.push_back(fid);
}

// Empty names are dropped, so they do not satisfy the demand for at least one name field in
// exportResultData().
void ExitEntryMerge::addFieldName(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_fieldNames.emplace_back(name);
}

// Gathers the points of one group, joins those within reach of each other and appends one mean
// point per cluster to out. Earlier content of out is kept, which lets the caller collect several
// groups in one list. The caller has to destroy the new points.
void ExitEntryMerge::cacGroupPoints(OverlayOps::DataGeometryMatch& match,
                                    const Geometries::GeoVectorT<Geometry*>& group,
                                    std::vector<MergedPoint>& out) const
{
    std::vector<Point> points;
    std::vector<std::pair<int, int>> owners; // (FID, layer index) by point index
    ExitEntryPointTree tree;
    for (Geometry* geometry : group) {
        int fid = -1;
        int layer = -1;
        // A geometry without a known source has no FID to be written under and is left out.
        if (!match.searchGeoInfo(geometry, fid, layer))
            continue;
        Geometries::GeoVectorT<Geometry*> keys;
        // One geometry can supply several points, and all of them get its FID and layer.
        match.searchGeometryPoint(geometry, keys);
        for (Geometry* key : keys) {
            const auto* point = dynamic_cast<const Point*>(key);
            if (point == nullptr)
                continue;
            const double at[2] = {point->getX(), point->getY()};
            // The number stored is the size before the point is appended, which is the index it is
            // about to get. Inserting after the append would shift every hit by one.
            tree.insertRect(at, at, points.size());
            points.push_back(*point);
            owners.emplace_back(fid, layer);
        }
    }

    // Single linkage over square windows, walked with an explicit stack;
    // each cluster is emitted under its lowest point index.
    std::vector<bool> visited(points.size(), false);
    std::vector<std::size_t> stack;
    std::vector<std::size_t> found;
    // With a distance of 10, points at x = 0, 8 and 16 on one level form a single cluster at x =
    // 8: the first reaches the second and the second the third, although the ends are 16 apart.
    for (std::size_t start = 0; start < points.size(); ++start) {
        if (visited[start])
            continue;
        visited[start] = true;
        stack.assign(1, start);
        double sumX = 0.0;
        double sumY = 0.0;
        std::size_t members = 0;
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            sumX += points[i].getX();
            sumY += points[i].getY();
            ++members;
            // The window is a square, so points 9 apart in both x and y are joined at a distance
            // of 10, although they are about 12.7 apart in a straight line. At a distance of 0
            // only coinciding points are joined.
            const double low[2] = {points[i].getX() - m_bufferDistance, points[i].getY() - m_bufferDistance};
            const double high[2] = {points[i].getX() + m_bufferDistance, points[i].getY() + m_bufferDistance};
            found.clear();
            tree.searchRect(low, high, found);
            for (std::size_t j : found) {
                if (!visited[j]) {
                    // Marked when stacked, not when taken off. Otherwise a point found from two
                    // neighbours would be stacked twice and weigh double in the mean.
                    visited[j] = true;
                    stack.push_back(j);
                }
            }
        }
        // The starting point is always counted, so the divisor is at least 1. A lone point keeps
        // its position.
        out.emplace_back(Geometries::GeometryFactory::createPoint(sumX / static_cast<double>(members),
                                                                  sumY / static_cast<double>(members)),
                         owners[start]);
    }
}

// Groups by name where names have content and by distance alone where none has, then writes
// everything in one go. The result is that of the output step.
bool ExitEntryMerge::exportResultData()
{
    if (m_originStores.empty() || m_resultStores.empty() || m_fieldNames.empty())
        return LastError::fail(kExitEntryMerge, "no origin or result layer, or no name field");

    OverlayOps::DataGeometryMatch match;
    // All layers, selections and names are handed over before the tree is built from them.
    match.setUseDelegatePoint(true);
    match.setSourceLayers(m_originStores);
    for (const auto& entry : m_filterSelections)
        match.addFilterSelections(entry.first, entry.second);
    for (const std::string& name : m_fieldNames)
        match.addNameField(name.c_str());
    if (!match.buildGeometryTree()) {
        LastError::setIfNone(kExitEntryMerge, "the points were not all read");
        return false;
    }

    std::vector<MergedPoint> merged;
    // Each name is clustered by itself, so points with different names stay apart however close
    // they lie.
    if (match.getNameIDInfoSize() > 0) {
        for (std::uint64_t i = 0; i < match.getNameIDInfoSize(); ++i) {
            Geometries::GeoVectorT<Geometry*> group;
            match.searchGeoFromNameInfo(match.getNameIDInfo(i), group);
            cacGroupPoints(match, group, merged);
        }
        // Points without a name content belong to no group: each is
        // written as it is rather than lost.
        for (std::uint64_t i = 0; i < match.getGeometrySize(); ++i) {
            Geometry* geometry = match.getGeometryInfo(i);
            int nameId = -1;
            // Points with a name were already handled in their group, and taking them again would
            // write them twice.
            if (match.searchGeoNameInfo(geometry, nameId) && nameId >= 0)
                continue;
            int fid = -1;
            int layer = -1;
            if (!match.searchGeoInfo(geometry, fid, layer))
                continue;
            Geometries::GeoVectorT<Geometry*> keys;
            match.searchGeometryPoint(geometry, keys);
            for (Geometry* key : keys)
                if (const auto* point = dynamic_cast<const Point*>(key))
                    merged.emplace_back(Geometries::GeometryFactory::createPoint(point->getX(), point->getY()),
                                        std::make_pair(fid, layer));
        }
    } else {
        // Name fields are set but no name was found in them, so all points form one group and only
        // the distance decides.
        Geometries::GeoVectorT<Geometry*> all;
        for (std::uint64_t i = 0; i < match.getGeometrySize(); ++i)
            all.push_back(match.getGeometryInfo(i));
        cacGroupPoints(match, all, merged);
    }

    OverlayOps::DataGeometryOutput output;
    output.setSourceLayers(m_originStores);
    output.setResultLayers(m_resultStores);
    // The pair holds the FID first and the layer index second, in the order that the output
    // expects.
    for (const MergedPoint& point : merged)
        output.addGeometry(point.first, point.second.first, point.second.second);
    // The result is kept while the points are destroyed. The output works on these same pointers,
    // so they can go only after it has written, and they are released whether it succeeded or not.
    const bool written = output.outPutGeometry();
    for (MergedPoint& point : merged)
        Geometries::GeometryFactory::destoryGeometry(point.first);
    return written;
}

} // namespace CartoKernel
} // namespace Vel
