// The obstacle lines of DataBufferOverlay: the lines of the obstacle
// features within a region, or within reach of a group's features, united
// and prepared for the crossing tests of the merge links.

#include <OverlayOps/buffer/DataBufferOverlay.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <memory>
#include <set>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreTools::DataStoreFilter;

namespace {

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> OwnedGeometry;

// The ids in both lists, ascending, each once.
DataBufferOverlay::FidList sortedCommon(const DataBufferOverlay::FidList& a, const DataBufferOverlay::FidList& b)
{
    // std::set_intersection needs sorted ranges, so both lists are copied first and the callers'
    // lists keep their order. From 7,3,3 and 3,9,7 the copies become 3,7 and 3,7,9, and the result
    // is 3,7.
    std::vector<int> x(a.begin(), a.end());
    std::vector<int> y(b.begin(), b.end());
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    // Without this step an id that stands twice in both lists would come out twice, and the lines
    // of its feature would be read twice.
    x.erase(std::unique(x.begin(), x.end()), x.end());
    y.erase(std::unique(y.begin(), y.end()), y.end());
    DataBufferOverlay::FidList common;
    std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(common));
    return common;
}

} // namespace

// Clones the lines of the listed features, unites them and leaves the result in m_obstacleGeometry
// and m_preparedObstacle. The list at index i belongs to the obstacle store at index i. The
// members are overwritten without a look at what they held, so both callers run releaseObstacle
// beforehand.
bool DataBufferOverlay::buildObstacleLines(const std::vector<FidList>& fidsByStore)
{
    Geometries::GeoVectorT<Geometry*> lines;
    bool ok = true;
    for (std::size_t i = 0; i < m_obstacleDataStores.size() && i < fidsByStore.size() && ok; ++i) {
        // An empty list means that no feature of this store counts, so the store is not read. Both
        // callers leave the list of a null store empty, which keeps null stores away from
        // readBlocks.
        if (fidsByStore[i].empty())
            continue;
        ok = readBlocks(m_obstacleDataStores[i], &fidsByStore[i], [&](int, Feature& feature) {
            Geometries::GeoVectorT<const Geometries::LineString*> found;
            Algorithm::GeometryUtil::getLineString(static_cast<const Geometry*>(feature.GetGeometry()), found);
            // The lines found belong to the feature being read, while the union runs after all
            // reading is done, so clones are kept.
            for (const Geometries::LineString* line : found)
                lines.push_back(line->clone());
            return true;
        });
    }
    // The clones have no owner until the collection is built, so a failed read must free them by
    // hand.
    if (!ok) {
        for (Geometry* line : lines)
            Geometries::GeometryFactory::destoryGeometry(line);
        fail("reading an obstacle store failed: " + StoreCore::LastError::text());
        return false;
    }
    // Finding no line counts as success, and m_obstacleGeometry is then not set.
    if (lines.empty())
        return true;
    // The collection is only the input of the union and is freed on each return below, while the
    // member keeps the united lines.
    OwnedGeometry collection(Geometries::GeometryFactory::createGeometryCollection(lines, true));
    m_obstacleGeometry = GeosBridge::GeometryAlgo::unaryUnion(collection.get());
    if (m_obstacleGeometry == nullptr) {
        fail("the obstacle lines could not be united");
        return false;
    }
    // Prepared from the united geometry, so it can only be made after the union. The two members
    // belong together: neither may be replaced without the other.
    m_preparedObstacle = GeosBridge::GeometryPreparedAlgo::create(m_obstacleGeometry);
    return true;
}

// Chooses the feature ids of each obstacle store, then hands them to buildObstacleLines. A region
// and a selection together give the ids in both: a region that meets 4,8,9 and a selection of
// 9,4,1 leave 4,9. With just one of them, that one decides.
bool DataBufferOverlay::cacObstacleGeometry(const Geometry* region)
{
    // Having no obstacle stores is a success. A call without a region keeps obstacle lines that
    // are already there, while a call with a region builds them anew.
    if (m_obstacleDataStores.empty() || (region == nullptr && m_obstacleGeometry != nullptr))
        return true;
    // Must come before the build, which can return early when no line is found and would then
    // leave the lines of the previous region in place.
    releaseObstacle();
    std::vector<FidList> fidsByStore(m_obstacleDataStores.size());
    for (std::size_t i = 0; i < m_obstacleDataStores.size(); ++i) {
        DataStore* store = m_obstacleDataStores[i];
        if (store == nullptr)
            continue;
        // Null means that the store has no selection and is not restricted by one. A selection
        // that exists but is empty leaves the store without ids.
        const FidList* selection = m_obstacleSelections.find(store);
        if (region != nullptr) {
            FidList ids = DataStoreFilter::spatialFilterQuery(store, region, StoreCore::SpatialOperations_Intersects,
                                                              false);
            fidsByStore[i] = selection != nullptr ? sortedCommon(ids, *selection) : ids;
        } else if (selection != nullptr) {
            fidsByStore[i] = *selection;
        } else {
            fidsByStore[i] = DataStoreFilter::attributeFilterQuery(store, "");
        }
    }
    return buildObstacleLines(fidsByStore);
}

// Given a region, lists and distance play no part. Otherwise each listed origin feature is
// buffered by distance, and an obstacle feature counts when it meets at least one of these
// buffers. The list at index i belongs to the origin store at index i.
bool DataBufferOverlay::cacObstacleGeometryFromSrsGeo(const Geometry* region, const std::vector<FidList>& lists,
                                                      double distance)
{
    if (region != nullptr)
        return cacObstacleGeometry(region);
    if (m_obstacleDataStores.empty())
        return true;
    releaseObstacle();
    // The buffers use the tolerances of m_selftwineProcessor, so that both work to the same
    // precision.
    CartoKernel::GeometryUtilBufferNormalize buffer;
    buffer.setFuzzyTolerance(m_selftwineProcessor->getFuzzyTolerance());
    buffer.setIntersectionEpsilon(m_selftwineProcessor->getIntersectionEpsilon());
    buffer.setRedundancyVertexTolerance(m_selftwineProcessor->getRedundancyVertexTolerance());
    std::vector<OwnedGeometry> reach;
    for (std::size_t i = 0; i < m_originDataStores.size() && i < lists.size(); ++i) {
        if (lists[i].empty())
            continue;
        if (!readBlocks(m_originDataStores[i], &lists[i], [&](int, Feature& feature) {
                // A feature that yields no buffer is passed over and reading goes on; it simply
                // brings no obstacle within reach.
                if (Geometry* around = buffer.getBuffer(feature.GetGeometry(), distance))
                    reach.emplace_back(around);
                return true;
            })) {
            fail("reading an origin store of the group failed: " + StoreCore::LastError::text());
            return false;
        }
    }
    std::vector<FidList> fidsByStore(m_obstacleDataStores.size());
    for (std::size_t i = 0; i < m_obstacleDataStores.size(); ++i) {
        DataStore* store = m_obstacleDataStores[i];
        if (store == nullptr)
            continue;
        // One obstacle can meet several buffers. With hits 3,5 and 5,8 the set holds 3,5,8, so the
        // lines of feature 5 are cloned once.
        std::set<int> near;
        for (const OwnedGeometry& around : reach) {
            const FidList ids =
                DataStoreFilter::spatialFilterQuery(store, around.get(), StoreCore::SpatialOperations_Intersects, false);
            near.insert(ids.begin(), ids.end());
        }
        if (near.empty())
            continue;
        FidList ids;
        for (int fid : near)
            ids.push_back(fid);
        const FidList* selection = m_obstacleSelections.find(store);
        fidsByStore[i] = selection != nullptr ? sortedCommon(ids, *selection) : ids;
    }
    return buildObstacleLines(fidsByStore);
}

} // namespace OverlayOps
} // namespace Vel
