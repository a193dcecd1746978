/*
 * Rewrites the start vertex of closed rings so that it follows a matching point from separate
 * point layers, while copying features from source layers to destination layers. The add methods
 * collect the layers, and process() needs at least one of each kind. It indexes the points first,
 * then reads each source block by block, changes the rings in place and inserts the block into the
 * destination that belongs to that source. The layer lists hold plain pointers, and nothing here
 * deletes a layer.
 */
#include <CartoOps/geometry/ChangeLinearRingStartPoint.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kRingStartOperation = "ring start point change";

using RingStartPointPtr = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

// Lets a unique_ptr own the tree, which is released through GeometryRTree's own destroy() and not
// by delete.
struct RingStartTreeDeleter {
    void operator()(GeometryRTree* tree) const { GeometryRTree::destroy(tree); }
};

// Every vertex of every point layer as a point geometry of its own, held in
// points and indexed by the tree.
void ringStartIndexPoints(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers,
    std::vector<RingStartPointPtr>& points, GeometryRTree& tree)
{
    StoreTools::DataStoreRead reader;
    StoreCore::StoreCoreVectorT<int> ids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    for (StoreCore::DataStore* layer : layers) {
        reader.reset();
        reader.setDataStore(layer);
        reader.resetReading(false);
        while (reader.getNextBlock(ids, features)) {
            for (StoreCore::Feature* feature : features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                // The vertices are reached through the feature of the current block, and the next
                // read refills that list. Copying the coordinates into new points keeps the index
                // independent of it.
                Geometries::GeoVectorT<const Geometries::Point*> vertices;
                Algorithm::GeometryUtil::getPoint(
                    static_cast<const Geometries::Geometry*>(feature->GetGeometry()), vertices, false);
                for (const Geometries::Point* vertex : vertices)
                    points.emplace_back(Geometries::GeometryFactory::createPoint(vertex->getX(), vertex->getY()));
            }
        }
    }
    // The tree is given bare pointers, so points must stay alive and keep its elements for as long
    // as the tree is searched.
    GeometryRTree::GeometryList items;
    for (const RingStartPointPtr& point : points)
        items.push_back(point.get());
    tree.bulkLoad(items);
}

} // namespace

ChangeLinearRingStartPoint* ChangeLinearRingStartPoint::create() { return new ChangeLinearRingStartPoint(); }

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing.
void ChangeLinearRingStartPoint::destroy(ChangeLinearRingStartPoint*& change)
{
    delete change;
    change = nullptr;
}

void ChangeLinearRingStartPoint::addSrsDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void ChangeLinearRingStartPoint::addPointDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_points.push_back(store);
}

// The order of the calls matters: a destination is matched to a source by its position in the
// list.
void ChangeLinearRingStartPoint::addDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destinations.push_back(store);
}

// Forgets the layers but leaves the buffer width and the start point option as they were set.
void ChangeLinearRingStartPoint::reset()
{
    m_sources.clear();
    m_points.clear();
    m_destinations.clear();
}

// With three sources and two destinations, source 0 goes to destination 0 and sources 1 and 2 both
// go to destination 1; a single destination takes everything. The list must not be empty, which
// process() checks before it calls this.
StoreCore::DataStore* ChangeLinearRingStartPoint::destinationFor(std::size_t source) const
{
    if (m_destinations.size() < 2)
        return m_destinations[0];
    return m_destinations[std::min<std::size_t>(source, m_destinations.size() - 1)];
}

bool ChangeLinearRingStartPoint::process()
{
    if (m_points.empty() || m_sources.empty() || m_destinations.empty())
        return StoreCore::LastError::fail(kRingStartOperation, "needs point, source and destination layers");

    // Declared before the tree so that it is destroyed after it, since the tree points into these
    // geometries.
    std::vector<RingStartPointPtr> points;
    std::unique_ptr<GeometryRTree, RingStartTreeDeleter> tree(GeometryRTree::create());
    ringStartIndexPoints(m_points, points, *tree);

    GeometryUtilBufferNormalize buffer;
    // The first source alone decides this setting for the buffers of all sources.
    buffer.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(m_sources[0]));
    buffer.setQuadrantSegments(16);
    buffer.setEndCapStyle(3);
    buffer.setJoinStyle(1);
    // The buffer only bounds the point search: GEOS gives it valid, and the
    // self-intersection repair would only cost time.
    buffer.setProcessPolygonSelftwine(false);

    bool written = true;
    StoreTools::DataStoreRead reader;
    StoreCore::StoreCoreVectorT<int> ids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        StoreCore::DataStore* destination = destinationFor(i);
        reader.reset();
        reader.setDataStore(m_sources[i]);
        reader.resetReading(false);
        while (reader.getNextBlock(ids, features)) {
            for (StoreCore::Feature* feature : features) {
                if (feature == nullptr)
                    continue;
                // A feature without geometry skips the ring work but is still copied to the
                // destination.
                if (Geometries::Geometry* geometry = feature->GetGeometry()) {
                    Geometries::GeoVectorT<Geometries::LineString*> lines;
                    Algorithm::GeometryUtil::getLineString(geometry, lines);
                    // One buffer of the whole feature serves all its rings.
                    RingStartPointPtr area;
                    // Kept apart from area because a failed buffer leaves area null; the flag
                    // stops a new attempt for each further ring.
                    bool areaMade = false;
                    for (Geometries::LineString* ring : lines) {
                        if (ring == nullptr || !ring->isClosed())
                            continue;
                        // With a width of 0 or less the ring itself is the search shape, so a
                        // point has to intersect the ring to be found.
                        const Geometries::Geometry* search = ring;
                        if (m_bufferWidth > 0.0) {
                            if (!areaMade) {
                                area.reset(buffer.getBuffer(geometry, m_bufferWidth));
                                areaMade = true;
                            }
                            search = area.get();
                        }
                        if (search == nullptr)
                            continue;
                        GeometryRTree::GeometryList found;
                        tree->search(search, StoreCore::SpatialOperations_Intersects, found, true);
                        if (found.empty())
                            continue;
                        // The first hit is used, with no comparison of distances when several
                        // points are found. The cast holds because the tree is loaded with points
                        // and nothing else.
                        Algorithm::GeometryUtil::changeLineStringStartPoint(ring, m_bufferWidth,
                            *static_cast<const Geometries::Point*>(found[0]), m_useNewStartPoint);
                    }
                }
                feature->SetFeatureSchema(destination->GetFeatureSchema());
                // The source's id is dropped, as several sources can share one destination and
                // their ids could collide there.
                feature->SetFID(-1);
            }
            // A refused block does not end the run: later blocks and sources are still tried, and
            // the result is false at the end. An error already recorded is kept in preference to
            // this general one.
            if (!destination->InsertFeature(features)) {
                StoreCore::LastError::setIfNone(kRingStartOperation,
                    "a destination layer refused a block of source " + std::to_string(i));
                written = false;
            }
            destination->ResetReading();
        }
    }
    return written;
}

} // namespace CartoKernel
} // namespace Vel
