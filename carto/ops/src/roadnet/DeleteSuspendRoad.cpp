/*
 * Shortens dangling roads at the points of the point layers: each point near a dangling arc is
 * projected onto it, and the piece on the free side is dropped when it is shorter than the limit
 * length. exportResultData drives the whole run, from building the topology and indexing the
 * points to swapping the cut arcs and writing the result layers. The topology lives in m_check and
 * is kept between calls, so layers and tolerances must be set before it is first built. A changed
 * setup needs reset and the layers added again.
 */
#include <CartoOps/roadnet/DeleteSuspendRoad.h>

#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr const char* kSuspendRoad = "dangling road cut";
constexpr int kSuspendProcessType = 63;
constexpr unsigned char kSuspendLinkArcStyle = 7;
// This code and the next are compared with what TopoArcDelete::getTopoArcType returns, so they
// must stay in step with it.
constexpr unsigned char kSuspendSingleArc = 1;
constexpr unsigned char kSuspendDangle = 2;
// Faces are rebuilt whole only when the cuts make more than a fifth of the
// arcs new.
constexpr double kSuspendRebuildRatio = 0.2;

// The tree stores indexes into the anchors vector, not points, so that vector must not be
// reordered once the tree is filled.
typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> SuspendAnchorTree;

double suspendSquared(const Point& a, const Point& b)
{
    // With false the distance comes back squared, so it may only be compared with squared
    // tolerances.
    return Point::Distance(a, b, false);
}

double suspendPartLength(const std::vector<Point>& points, std::size_t first, std::size_t last)
{
    double length = 0.0;
    // Here last is the end vertex of the final segment: 2 to 4 adds up two segments, and equal
    // indexes give 0.
    for (std::size_t i = first; i < last; ++i)
        length += Point::Distance(points[i], points[i + 1], true);
    return length;
}

Geometries::GeoVectorT<Point> suspendGeoPoints(const std::vector<Point>& points, std::size_t first, std::size_t last)
{
    Geometries::GeoVectorT<Point> out;
    // Both ends are included, so 2 to 4 yields three points. Two pieces cut at j therefore both
    // hold vertex j.
    for (std::size_t i = first; i <= last; ++i)
        out.push_back(points[i]);
    return out;
}

// An anchor projected onto the line: the segment it falls on and how far
// along that segment, so that all anchors can be inserted before any index
// is taken.
struct SuspendProjection {
    std::size_t segment = 0;
    double along = 0.0;
    Point point;
    long vertex = -1; // an existing vertex it coincides with, else -1
};

} // namespace

void DeleteSuspendRoad::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    // The check comes from its own create function, so it has to go back through the matching
    // destroy rather than a plain delete.
    OverlayOps::DataSpatialCheck::destroy(check);
}

DeleteSuspendRoad::DeleteSuspendRoad() : m_check(OverlayOps::DataSpatialCheck::create()) {}

DeleteSuspendRoad::~DeleteSuspendRoad() = default;

DeleteSuspendRoad* DeleteSuspendRoad::create()
{
    DeleteSuspendRoad* op = new (std::nothrow) DeleteSuspendRoad();
    // The constructor cannot report that the check was not created. Refusing such an object here
    // lets the other methods use m_check without testing it.
    if (op != nullptr && !op->m_check) {
        delete op;
        return nullptr;
    }
    return op;
}

void DeleteSuspendRoad::destroy(DeleteSuspendRoad*& op)
{
    delete op;
    op = nullptr;
}

void DeleteSuspendRoad::addOriginDataStore(DataStore* store)
{
    if (store == nullptr)
        return;
    // The store goes into the check and into m_roadStores in the same order, because the export
    // later uses the list position as the layer id.
    m_check->addOriginDataStore(store);
    m_roadStores.push_back(store);
}

void DeleteSuspendRoad::addOriginDataStorePoint(DataStore* store)
{
    // Point layers are not given to the check, so their points are not part of the road topology
    // and serve only as places to cut.
    if (store != nullptr)
        m_pointStores.push_back(store);
}

void DeleteSuspendRoad::addResultDataStoreLine(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

void DeleteSuspendRoad::setFuzzyTolerance(double value)
{
    // The tolerances are held by the check alone. Changing one after the topology exists does not
    // rebuild it.
    m_check->setFuzzyTolerance(value);
}

double DeleteSuspendRoad::getFuzzyTolerance() const
{
    return m_check->getFuzzyTolerance();
}

void DeleteSuspendRoad::setIntersectionEpsilon(double value)
{
    m_check->setIntersectionEpsilon(value);
}

double DeleteSuspendRoad::getIntersectionEpsilon() const
{
    return m_check->getIntersectionEpsilon();
}

void DeleteSuspendRoad::setRedundancyVertexTolerance(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}

double DeleteSuspendRoad::getRedundancyVertexTolerance() const
{
    return m_check->getRedundancyVertexTolerance();
}

void DeleteSuspendRoad::setSplitArcCheckDuplicate(bool value)
{
    m_check->setSplitArcCheckDuplicate(value);
}

void DeleteSuspendRoad::setPrecision(int value)
{
    m_check->setPrecision(value);
}

Topology* DeleteSuspendRoad::getTopology() const
{
    return m_check->getTopology();
}

void DeleteSuspendRoad::buildTopology()
{
    // An existing topology is kept as it is, including cuts made by an earlier export.
    if (m_check->getTopology() != nullptr)
        return;
    // These settings have to be in place before the build call below, which works with them.
    m_check->setTopoProcessType(kSuspendProcessType);
    m_check->setMemeoryLinkFIDs(true);
    m_check->setLinkArcStyle(kSuspendLinkArcStyle);
    // The cast picks the overload that takes a geometry, here with none given.
    m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
}

void DeleteSuspendRoad::reset()
{
    m_check->clearTopology(false);
    // The check's layers and m_roadStores are emptied together, since the export relies on both
    // having the same order.
    m_check->clearDataStores();
    m_roadStores.clear();
    m_resultStores.clear();
}

bool DeleteSuspendRoad::exportResultData()
{
    if (m_resultStores.empty() || m_roadStores.empty() || m_pointStores.empty())
        return LastError::fail(kSuspendRoad, "no result, road or point layer set");
    // Checked before anything is written: the builder pairs by position.
    if (m_resultStores.size() < m_roadStores.size())
        return LastError::fail(kSuspendRoad, "fewer result layers than road layers");
    buildTopology();
    Topology* topology = m_check->getTopology();
    if (topology == nullptr)
        return LastError::fail(kSuspendRoad, LastError::has() ? LastError::text()
                                                              : std::string("the road topology was not built"));
    const double fuzzy = topology->getFuzzyTolerance();
    const double fuzzySquared = fuzzy * fuzzy;

    std::vector<Point> anchors;
    for (DataStore* store : m_pointStores) {
        if (store->GetFeatureSchema() == nullptr)
            continue;
        // Reading starts from the first feature whatever was read before, and the reset after the
        // loop leaves the store at its start for the next reader.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const Geometries::Geometry* geometry = feature->GetGeometry();
            // The points are copied into anchors, so they outlive the feature, which is destroyed
            // at the end of each pass.
            if (const auto* point = dynamic_cast<const Point*>(geometry))
                anchors.push_back(*point);
            else if (const auto* points = dynamic_cast<const Geometries::MultiPoint*>(geometry))
                for (std::size_t i = 0; i < points->getCount(); ++i)
                    anchors.push_back(points->getPoint(i));
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
    }
    SuspendAnchorTree tree;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        // A point is indexed as a rectangle with equal corners.
        const double at[2] = {anchors[i].getX(), anchors[i].getY()};
        tree.insertRect(at, at, i);
    }

    const double bufferSquared = m_bufferDistance * m_bufferDistance;
    // cutArcs and keptLines grow together, entry i of one belonging to entry i of the other. The
    // arcs are swapped only after the loop, so the topology keeps its arcs while they are being
    // examined.
    Algorithm::AlgorithmVectorT<TopoArc*> cutArcs;
    std::vector<LineString*> keptLines;
    const std::vector<TopoArc*> arcs(topology->getTopoArcs().begin(), topology->getTopoArcs().end());
    std::vector<std::size_t> hits;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() < 2)
            continue;
        const unsigned char type = TopoArcDelete::getTopoArcType(arc);
        const bool isolated = type == kSuspendSingleArc;
        // Dangling arcs are always taken, isolated ones only when m_dealIsolateArc is set, and
        // other types are left alone.
        if (type != kSuspendDangle && !(isolated && m_dealIsolateArc))
            continue;
        LineString* line = arc->getLineString();
        // The buffer is the first filter for anchors near the arc. The deleter releases it on
        // every early exit from this pass.
        std::unique_ptr<Geometries::Geometry, void (*)(Geometries::Geometry*)> buffer(
            GeosBridge::GeometryAlgo::buffer(line, m_bufferDistance),
            [](Geometries::Geometry* g) { Geometries::GeometryFactory::destoryGeometry(g); });
        if (!buffer)
            continue;
        const Geometries::Envelope box = buffer->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        hits.clear();
        // The search uses the buffer's bounding box, so hits can lie in a corner outside the
        // buffer. The containment test below sorts those out.
        tree.searchRect(low, high, hits);
        if (hits.empty())
            continue;
        // The order in which a tree reports hits depends on how it was built. Sorting by id makes
        // the later steps run in the order the anchors were read.
        std::sort(hits.begin(), hits.end());
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(buffer.get());
        if (prepared == nullptr)
            continue;
        // Segment indexes below refer to these vertices. The copy keeps them valid after the line
        // gets its new points.
        const std::vector<Point> original(line->getPoints().begin(), line->getPoints().end());
        std::vector<SuspendProjection> projections;
        for (std::size_t id : hits) {
            Point anchor(anchors[id]);
            if (!GeosBridge::GeometryPreparedAlgo::preparedcontains(prepared, &anchor))
                continue;
            SuspendProjection projection;
            if (!LineStringDistance::cacNearestPoint(anchor, line, projection.point, false))
                continue;
            // A buffer approximates its round ends with short edges, so the distance is measured
            // again on the projected point itself.
            if (suspendSquared(projection.point, anchor) > bufferSquared)
                continue;
            int segment = -1;
            Point hit;
            // hitOutline is used to find the segment the projection falls on. A line of 4 vertices
            // has segments 0 to 2, so an index of 3 is rejected because it has no end vertex.
            if (!GeometryAlgorithm::hitOutline(line, projection.point, fuzzy, &hit, &segment, nullptr, false, true,
                                               true, GeometryAlgorithm::GeoALG_ZERO)
                || segment < 0 || static_cast<std::size_t>(segment) + 1 >= original.size())
                continue;
            projection.segment = static_cast<std::size_t>(segment);
            // A projection onto either end of its segment is that vertex:
            // it adds none.
            if (suspendSquared(original[projection.segment], projection.point) <= fuzzySquared)
                projection.vertex = static_cast<long>(projection.segment);
            else if (suspendSquared(original[projection.segment + 1], projection.point) <= fuzzySquared)
                projection.vertex = static_cast<long>(projection.segment + 1);
            projection.along = Point::Distance(original[projection.segment], projection.point, true);
            projections.push_back(projection);
        }
        // The prepared geometry was created from the buffer, so it is released while the buffer
        // still exists.
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        if (projections.empty())
            continue;

        // Every anchor goes in first, in line order, and only then are the
        // indexes taken: an index taken before a later insertion ahead of it
        // would point one vertex short.
        std::vector<std::size_t> order(projections.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Segment comes first, then the distance along it: segment 1 at 9.0 goes before segment 2
        // at 1.0. Indexes are sorted, not the projections, so their own order stays untouched.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (projections[a].segment != projections[b].segment)
                return projections[a].segment < projections[b].segment;
            return projections[a].along < projections[b].along;
        });
        std::vector<Point> points;
        // Maps each old vertex to its place in the longer list. With vertices v0, v1, v2 and one
        // anchor on segment 0, the list becomes v0, anchor, v1, v2, the map holds 0, 2, 3 and the
        // anchor's index is 1.
        std::vector<std::size_t> newIndexOfVertex(original.size(), 0);
        std::set<std::size_t> anchorIndexes;
        std::size_t next = 0;
        for (std::size_t v = 0; v < original.size(); ++v) {
            newIndexOfVertex[v] = points.size();
            points.push_back(original[v]);
            // The cursor only moves forward, which works because the projections are sorted by
            // segment, so each one is visited once.
            for (; next < order.size() && projections[order[next]].segment == v; ++next) {
                SuspendProjection& projection = projections[order[next]];
                if (projection.vertex >= 0)
                    continue;
                // Two anchors projecting onto one point share its vertex.
                if (suspendSquared(points.back(), projection.point) > fuzzySquared)
                    points.push_back(projection.point);
                // The last point is the anchor just added or the one it shares. It cannot be
                // vertex v, because a projection that close to v was given a vertex and skipped
                // above.
                anchorIndexes.insert(points.size() - 1);
            }
        }
        // Anchors on existing vertices are resolved after the walk, because one may sit on the end
        // vertex of its segment, whose new index is not yet known while that segment is handled.
        for (const SuspendProjection& projection : projections)
            if (projection.vertex >= 0)
                anchorIndexes.insert(newIndexOfVertex[static_cast<std::size_t>(projection.vertex)]);
        // The arc's own line receives the anchors as vertices even when the tests below decide
        // against a cut.
        if (points.size() != original.size())
            line->getPoints() = suspendGeoPoints(points, 0, points.size() - 1);
        // An isolated arc with two or more different anchors is left whole. The set counts anchors
        // that share a vertex once.
        if (anchorIndexes.empty() || (isolated && anchorIndexes.size() >= 2))
            continue;

        // A start node with a single spoke has no other arc attached, so the start is the free
        // end. Otherwise the end is taken as the free one.
        const bool startFree = arc->getStartNode() != nullptr && arc->getStartNode()->getArcSpokes().size() == 1;
        const std::size_t last = points.size() - 1;
        // The cut goes to the anchor nearest the attached end, so the free piece holds all the
        // others. With anchors at 2 and 5 and last 8, a free start gives j = 5, free 0 to 5 and
        // attached 5 to 8. A free end gives j = 2, attached 0 to 2 and free 2 to 8.
        const std::size_t j = startFree ? *anchorIndexes.rbegin() : *anchorIndexes.begin();
        std::size_t freeFirst = 0, freeLast = j, attachedFirst = j, attachedLast = last;
        if (!startFree) {
            attachedFirst = 0;
            attachedLast = j;
            freeFirst = j;
            freeLast = last;
        }
        // A cut at the first or last vertex would leave one piece without a segment, so there is
        // nothing to drop.
        if (freeLast - freeFirst < 1 || attachedLast - attachedFirst < 1)
            continue;
        const double freeLength = suspendPartLength(points, freeFirst, freeLast);
        const double attachedLength = suspendPartLength(points, attachedFirst, attachedLast);
        bool keepAttached = false;
        bool keepFree = false;
        // For a dangling arc only the free length counts. With a limit of 10, a free piece of 6 is
        // dropped even if the attached one measures 2, and a free piece of 12 leaves the arc
        // whole. An isolated arc has no attached side, so its longer piece is kept and the shorter
        // one goes if it is below the limit. On equal lengths the free piece is the one kept.
        if (!isolated) {
            keepAttached = freeLength < m_limitLength;
        } else if (attachedLength > freeLength) {
            keepAttached = freeLength < m_limitLength;
        } else {
            keepFree = attachedLength < m_limitLength;
        }
        if (!keepAttached && !keepFree)
            continue;
        const std::size_t first = keepAttached ? attachedFirst : freeFirst;
        const std::size_t end = keepAttached ? attachedLast : freeLast;
        cutArcs.push_back(arc);
        keptLines.push_back(Geometries::GeometryFactory::createLineString(suspendGeoPoints(points, first, end)));
    }

    if (!cutArcs.empty()) {
        Algorithm::AlgorithmVectorT<TopoArc*> replacements;
        for (std::size_t i = 0; i < cutArcs.size(); ++i) {
            TopoArc* replacement = TopoArc::createArc(keptLines[i], true);
            // The properties are read from the old arc, so every replacement is prepared before
            // the old arcs are removed.
            replacement->setProperty(cutArcs[i], true, true);
            replacements.push_back(replacement);
        }
        // The old arcs go first, since each shortened line lies exactly on the arc it replaces and
        // both should not be in the topology together.
        TopoUpdateInfo removed = topology->updateRemoveArc(cutArcs, true);
        topology->updateArcPostProcess(removed);
        const std::size_t given = replacements.size();
        TopoUpdateInfo inserted = topology->updateInsertArc(replacements, true, kSuspendRebuildRatio);
        // Read before the post-processing gets the same info object. The failure is returned only
        // after that step, so the topology is finished off in either case.
        const bool refused = given > 0 && inserted.addedArcs->empty();
        topology->updateArcPostProcess(inserted);
        if (refused)
            return LastError::fail(kSuspendRoad, "the topology took none of the cut roads");
    }

    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_roadStores);
    // Surplus result layers are left out: with two road layers and three result layers, only the
    // first two are passed on.
    StoreList results;
    for (std::size_t i = 0; i < m_roadStores.size(); ++i)
        results.push_back(m_resultStores[i]);
    builder.setResultLayers(results);
    builder.setTopology(topology);
    builder.setRestuctEntity(true);
    // Layer id i of the topology is written to result i, the pairing for which the counts were
    // compared at the top.
    for (std::size_t i = 0; i < m_roadStores.size(); ++i)
        builder.addTopoInOutLayerID(static_cast<int>(i), static_cast<int>(i));
    // The builder's verdict, not success whatever it wrote.
    if (!builder.restructGeometry())
        return LastError::fail(kSuspendRoad, LastError::has() ? LastError::text()
                                                              : std::string("the result layers were not written"));
    return true;
}

} // namespace CartoKernel
} // namespace Vel
