/*
 * Shifts the vertices of moving arcs away from fixed restrict arcs, one restrict layer per stage,
 * on the topology held by the spatial check. The calls go in order: add the source layers,
 * buildTopology, process, then exportResultData. Each stage picks the arcs of its layer, buffers
 * them to find vertices in conflict, indexes the segments of the whole topology for crossing
 * tests, and then shifts the remaining arcs one after another. The buffer entries, segment ranges
 * and arc sets are shared by these steps and hold raw arc pointers, so they live no longer than
 * the topology.
 */
#include <RefineOps/Conflict/RoadConflictSolver/RoadConflictSolver.h>

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPoint.h>
#include <GeosBridge/GeometryAlgo.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The first two and the last two vertices of an arc never move.
constexpr std::size_t kRoadFixedEndVertices = 2;

// The GEOS nearest point of the line to p: a point answer as it is, from a
// multi-point answer the last member that differs from p.
bool roadNearestPoint(const Point& p, const LineString* line, Point& out)
{
    if (line == nullptr)
        return false;
    Point query(p.getX(), p.getY());
    Geometries::Geometry* nearest = GeosBridge::GeometryAlgo::nearestPoints(&query, line);
    if (nearest == nullptr)
        return false;
    bool found = false;
    if (nearest->getGeometryType() == Geometries::GeometryType_Point) {
        out = *static_cast<const Point*>(nearest);
        found = true;
    } else if (nearest->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        const auto* points = static_cast<const Geometries::MultiPoint*>(nearest);
        // Counted down from k to 1 and read at k - 1, so the unsigned counter never drops below
        // zero; an empty multi-point leaves found false.
        for (std::uint64_t k = points->getCount(); k > 0 && !found; --k) {
            const Point& member = points->getPoint(k - 1);
            if (member.getX() != p.getX() || member.getY() != p.getY()) {
                out = member;
                found = true;
            }
        }
    }
    // The answer geometry belongs to this function and is freed whatever its type; the chosen
    // point has been copied into out by then.
    Geometries::GeometryFactory::destoryGeometry(nearest);
    return found;
}

// Gives the corners in the form the segment index takes; replaceArcSegments uses them to remove an
// entry.
void roadSegmentBox(const LineSegment& segment, double low[2], double high[2])
{
    const Geometries::Envelope box = segment.getEnvelope();
    low[0] = box.getMinX();
    low[1] = box.getMinY();
    high[0] = box.getMaxX();
    high[1] = box.getMaxY();
}

// One movable vertex in conflict, with its nearest restrict point and its true, not squared,
// distance to it. After sorting, only the closest record of an arc sets the shift.
struct RoadNearRecord {
    std::size_t vertex;
    double distance;
    Point nearest;
};

} // namespace

// ---- Life cycle ---------------------------------------------------------------

RoadConflictSolver::RoadConflictSolver()
    : m_check(OverlayOps::DataSpatialCheck::create())
    , m_layerFilter(RefineKernel::TopologyArcFilter::create())
    , m_bufferIndex(CartoKernel::GeometryRTree::create())
{
    // Roads meeting end to end would otherwise be joined into one arc at
    // their two-arc node, and the second road, only in that arc's link list,
    // could not be written back (it went to the error layer).
    if (m_check != nullptr)
        m_check->setLinkArcStyle(static_cast<unsigned char>(m_check->getLinkArcStyle() | kSameFeatureLink));
}

// The reset comes first because it still works through the check, the filter and the buffer index,
// which are destroyed after it.
RoadConflictSolver::~RoadConflictSolver()
{
    reset();
    if (m_check != nullptr)
        OverlayOps::DataSpatialCheck::destroy(m_check);
    if (m_layerFilter != nullptr)
        RefineKernel::TopologyArcFilter::destroy(m_layerFilter);
    if (m_bufferIndex != nullptr)
        CartoKernel::GeometryRTree::destroy(m_bufferIndex);
}

// Returns null when the allocation fails instead of throwing.
RoadConflictSolver* RoadConflictSolver::create()
{
    return new (std::nothrow) RoadConflictSolver();
}

// Sets the caller's pointer to null after the delete, so a second call with the same variable does
// nothing.
void RoadConflictSolver::destroy(RoadConflictSolver*& solver)
{
    delete solver;
    solver = nullptr;
}

void RoadConflictSolver::addSourceLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sourceLayers.push_back(store);
}

void RoadConflictSolver::setSourceLayers(const StoreList& stores)
{
    // Adds to the layers already listed and does not replace them.
    for (StoreCore::DataStore* store : stores)
        addSourceLayer(store);
}

// The value is a line width, used by getArcConflictDistance, not a distance. The first width given
// for a layer stays: after 0.5 and then 0.8 for layer 3, 0.5 is used.
void RoadConflictSolver::addLayerIDAndDistanceEpsilon(int layerId, double width)
{
    m_layerWidths.emplace(layerId, width);
}

void RoadConflictSolver::addResultLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_resultLayers.push_back(store);
}

void RoadConflictSolver::setResultLayers(const StoreList& stores)
{
    for (StoreCore::DataStore* store : stores)
        addResultLayer(store);
}

void RoadConflictSolver::addResultErrorLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_resultErrorLayers.push_back(store);
}

void RoadConflictSolver::setResultErrorLayers(const StoreList& stores)
{
    for (StoreCore::DataStore* store : stores)
        addResultErrorLayer(store);
}

void RoadConflictSolver::setFuzzyTolerance(double value)
{
    if (m_check != nullptr)
        m_check->setFuzzyTolerance(value);
}

void RoadConflictSolver::setIntersectionEpsilon(double value)
{
    if (m_check != nullptr)
        m_check->setIntersectionEpsilon(value);
}

void RoadConflictSolver::setRedundancyVertexTolerance(double value)
{
    if (m_check != nullptr)
        m_check->setRedundancyVertexTolerance(value);
}

void RoadConflictSolver::setLinkArcStyle(unsigned char style)
{
    // The same-feature flag is added to whatever style is asked for, so a caller cannot switch off
    // what the constructor sets up.
    if (m_check != nullptr)
        m_check->setLinkArcStyle(static_cast<unsigned char>(style | kSameFeatureLink));
}

void RoadConflictSolver::setMemeoryLinkFIDs(bool value)
{
    if (m_check != nullptr)
        m_check->setMemeoryLinkFIDs(value);
}

void RoadConflictSolver::setEntityField(const char* field, const char* value)
{
    m_flagField = field != nullptr ? field : "";
    m_flagValue = value != nullptr ? value : "";
}

void RoadConflictSolver::clearBuffers()
{
    // The index and the map refer to the buffers by pointer, so the index is emptied before the
    // geometries are freed. The entries do not free their buffer and line themselves; that is done
    // here.
    if (m_bufferIndex != nullptr)
        m_bufferIndex->clear();
    for (auto& entry : m_buffers) {
        Geometries::GeometryFactory::destoryGeometry(entry->buffer);
        Geometries::Geometry* line = entry->line;
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    m_buffers.clear();
    m_bufferMap.clear();
}

// Every set that points into the topology: a run on a new topology must
// never meet an arc of the last one.
void RoadConflictSolver::clearWorkingSets()
{
    m_restrictArcs.clear();
    m_segmentIndex.removeAll();
    m_segments.clear();
    m_arcSegments.clear();
    m_fixedArcs.clear();
    m_stageLayers.clear();
    m_restrictLayerId = -1;
    if (m_layerFilter != nullptr)
        m_layerFilter->reset();
}

void RoadConflictSolver::reset()
{
    // The source and result layer lists, widths and tolerances stay, so buildTopology can be
    // called again after a reset.
    if (m_check != nullptr) {
        m_check->clearDataStores();
        m_check->clearTopology(true);
    }
    clearBuffers();
    clearWorkingSets();
    m_topology = nullptr;
}

void RoadConflictSolver::buildTopology()
{
    // At least two layers are needed, one to stay and one to move; with fewer, no topology is
    // built here and process has nothing to work on.
    if (m_check == nullptr || m_sourceLayers.size() < 2)
        return;
    for (StoreCore::DataStore* store : m_sourceLayers)
        m_check->addOriginDataStore(store);
    m_check->setTopoProcessType(63);
    m_check->buildTopology(nullptr, false);
}

Topology* RoadConflictSolver::getTopology() const
{
    return m_check != nullptr ? m_check->getTopology() : nullptr;
}

// ---- Distances ------------------------------------------------------------------

double RoadConflictSolver::distanceOf(double restrictWidth, double sourceWidth) const
{
    // Half of each width plus the gap, turned from map size to ground size by 0.001 and the scale.
    // Widths 1.0 and 0.6 with a gap of 0.2 at scale 10000 give (0.5 + 0.3 + 0.2) * 0.001 * 10000 =
    // 10.
    return (restrictWidth * 0.5 + sourceWidth * 0.5 + m_gap) * 0.001 * m_scale;
}

// Looked up for each arc and never kept: a width found for one arc must not
// serve the arcs after it, or the result would hang on the arc order.
double RoadConflictSolver::getArcConflictDistance(const TopoArc* arc) const
{
    // Without layer widths every arc shares the distance worked out in process. Once there is one,
    // a layer missing from the table falls back to the general restrict or source width.
    if (m_layerWidths.empty() || arc == nullptr)
        return m_conflictDistance;
    const auto restrictEntry = m_layerWidths.find(m_restrictLayerId);
    const auto sourceEntry = m_layerWidths.find(arc->getLayerID());
    return distanceOf(restrictEntry != m_layerWidths.end() ? restrictEntry->second : m_restrictWidth,
                      sourceEntry != m_layerWidths.end() ? sourceEntry->second : m_sourceWidth);
}

// ---- Driver -----------------------------------------------------------------------

void RoadConflictSolver::process()
{
    m_topology = getTopology();
    if (m_check == nullptr || m_check->getOriginDataStoreCount() <= 1 || m_topology == nullptr)
        return;
    clearBuffers();
    clearWorkingSets();
    m_conflictDistance = distanceOf(m_restrictWidth, m_sourceWidth);
    // Done before any stage collects arcs, so the stages work on the fitted topology.
    if (m_nodeFitting)
        nodeFitingProcess();
    const int layers = static_cast<int>(m_check->getOriginDataStoreCount());
    // A restrict layer count of 3 starts at layer 2, and a count of 0 at layer 0. With four layers
    // the stages starting from 0 are 0, 1 and 2; the last layer only moves, as no layer is left to
    // move away from it.
    int layer = m_restrictLayerCount > 0 ? m_restrictLayerCount - 1 : 0;
    // The first stage runs even when its layer lies beyond the last one.
    do {
        runStage(layer);
        ++layer;
    } while (layer <= layers - 2);
}

void RoadConflictSolver::runStage(int layer)
{
    // The filter is emptied and given the present arcs at each stage; the search by layer comes
    // after the entity information has been built from them.
    m_layerFilter->reset();
    m_layerFilter->addTopoArc(m_topology->getTopoArcs());
    m_layerFilter->buildEntityArcInfo();
    ArcList found;
    m_layerFilter->searchTopoArcs(layer, found);
    // An arc shared by two features of the layer is listed once, so it gets
    // one buffer.
    ArcSet seen;
    ArcList restrictArcs;
    for (TopoArc* arc : found)
        if (arc != nullptr && seen.insert(arc).second)
            restrictArcs.push_back(arc);
    // Arcs are added and never taken out during a run, so those that were restrict arcs in stage 0
    // stay in place in stage 1 as well.
    m_fixedArcs.insert(seen.begin(), seen.end());
    ArcList moving;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && m_fixedArcs.count(arc) == 0)
            moving.push_back(arc);
    // Arcs move one by one and each sees the moves before it, so the order shapes the result;
    // sorting by serial keeps it independent of the order in the topology's list.
    std::stable_sort(moving.begin(), moving.end(), Algorithm::TopoSerialLess());
    // Must be set before conflictProcess, which reads it for the buffer entries and for the layer
    // widths.
    m_restrictLayerId = layer;
    m_stageLayers.push_back(layer);
    conflictProcess(moving, restrictArcs);
}

void RoadConflictSolver::nodeFitingProcess()
{
    if (m_topology == nullptr)
        return;
    // The fitting value takes the place of the topology's tolerance for this one call only. The
    // old one is put back because process1 reads it later for its repairs.
    const double previous = m_topology->getFuzzyTolerance();
    m_topology->setFuzzyTolerance(m_nodeFittingValue * 0.001 * m_scale);
    m_topology->dealNodeFitting();
    m_topology->setFuzzyTolerance(previous);
}

void RoadConflictSolver::conflictProcess(const ArcList& movingArcs, const ArcList& restrictArcs)
{
    clearBuffers();
    m_restrictArcs.clear();
    buildGeometryRTree(restrictArcs);
    buildSegmentTree();
    process1(movingArcs);
}

void RoadConflictSolver::buildGeometryRTree(const ArcList& restrictArcs)
{
    if (m_bufferIndex == nullptr)
        return;
    for (TopoArc* arc : restrictArcs) {
        if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() < 2)
            continue;
        auto entry = std::make_unique<RestrictBuffer>();
        entry->line = Geometries::GeometryFactory::createLineString(arc->getLineString()->getPoints());
        entry->arc = arc;
        // The radius is the distance shared by the whole stage. With layer widths set,
        // cacNearestPoint drops those hits that lie beyond the arc's own distance.
        entry->buffer = GeosBridge::GeometryAlgo::buffer(entry->line, m_conflictDistance);
        m_restrictArcs.push_back(arc);
        // Without a buffer the arc cannot be found by search. Its entry is dropped here and never
        // reaches clearBuffers, so the line has to be freed now.
        if (entry->buffer == nullptr) {
            Geometries::Geometry* line = entry->line;
            Geometries::GeometryFactory::destoryGeometry(line);
            continue;
        }
        m_bufferIndex->insert(entry->buffer, arc->getID(), m_restrictLayerId);
        // A search returns only the buffer geometry, and this map leads from it back to the line
        // and arc. The pointer is taken before the entry is moved into the vector, and stays valid
        // because the move does not relocate the entry itself.
        m_bufferMap[entry->buffer] = entry.get();
        m_buffers.push_back(std::move(entry));
    }
}

void RoadConflictSolver::buildSegmentTree()
{
    m_segmentIndex.removeAll();
    m_segments.clear();
    m_arcSegments.clear();
    if (m_topology == nullptr)
        return;
    for (const TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const std::size_t begin = m_segments.size();
        PolylineConflictSolver::buildSegmentTree(arc, m_segmentIndex, m_segments);
        // Each arc keeps a half-open range of positions in m_segments: if the first two arcs add 4
        // and 3 segments, they get [0, 4) and [4, 7).
        m_arcSegments[arc] = std::make_pair(begin, m_segments.size());
    }
}

// The old segments of a moved arc leave the index and its present ones
// enter it, so the next arc's crossing tests see where this one is now. The
// vector keeps the old entries (positions are keys); only the index forgets.
void RoadConflictSolver::replaceArcSegments(const TopoArc* arc)
{
    const auto found = m_arcSegments.find(arc);
    if (found != m_arcSegments.end()) {
        for (std::size_t k = found->second.first; k < found->second.second; ++k) {
            double low[2];
            double high[2];
            // The box comes from the stored old segment, not from the arc, which has already
            // moved; this is why the old entries must stay in the vector.
            roadSegmentBox(m_segments[k], low, high);
            m_segmentIndex.removeEntered(low, high, static_cast<std::uint64_t>(k));
        }
    }
    const std::size_t begin = m_segments.size();
    PolylineConflictSolver::buildSegmentTree(arc, m_segmentIndex, m_segments);
    m_arcSegments[arc] = std::make_pair(begin, m_segments.size());
}

// Each arc gets a single shift, taken from its closest vertex in conflict, and all its movable
// vertices inside a buffer move by it, so that stretch keeps its shape as far as the crossing
// tests allow.
void RoadConflictSolver::process1(const ArcList& movingArcs)
{
    if (m_topology == nullptr || m_bufferIndex == nullptr)
        return;
    const double fuzzy = m_topology->getFuzzyTolerance();
    const double epsilon = m_topology->getIntersectionEpsilon();
    std::vector<RoadNearRecord> records;
    for (TopoArc* arc : movingArcs) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        const std::size_t n = arc->getPointsCount();
        // Fewer than five points leave nothing to move, and the test also keeps the subtraction
        // below from wrapping. Five points leave only vertex 2 movable, eight leave 2 to 5.
        if (n < 2 * kRoadFixedEndVertices + 1)
            continue;
        const std::size_t last = n - 1 - kRoadFixedEndVertices;
        records.clear();
        for (std::size_t i = kRoadFixedEndVertices; i <= last; ++i) {
            Point nearest;
            TopoArc* restrictArc = nullptr;
            if (cacNearestPoint(arc, arc->getPoint(i), nearest, restrictArc))
                records.push_back({i, Point::Distance(arc->getPoint(i), nearest, true), nearest});
        }
        if (records.empty())
            continue;
        // Stable: records of equal distance keep their vertex order.
        std::stable_sort(records.begin(), records.end(),
                         [](const RoadNearRecord& a, const RoadNearRecord& b) { return a.distance < b.distance; });
        const RoadNearRecord& first = records.front();
        // With a conflict distance of 10 and the closest vertex at (4, 0), 4 away from (0, 0), the
        // shift is 6 along (1, 0). That vertex goes to (10, 0), and another in the buffer at (7,
        // 1) goes to (13, 1).
        const double shift = getArcConflictDistance(arc) - first.distance;
        // A vertex lying on the restrict line gives no direction to push in, and the division
        // below would be by zero.
        if (shift <= 0.0 || first.distance <= 0.0)
            continue;
        const Point& from = arc->getPoint(first.vertex);
        const double ux = (from.getX() - first.nearest.getX()) / first.distance;
        const double uy = (from.getY() - first.nearest.getY()) / first.distance;
        bool moved = false;
        for (std::size_t j = kRoadFixedEndVertices; j <= last; ++j) {
            Point vertex(arc->getPoint(j).getX(), arc->getPoint(j).getY());
            CartoKernel::GeometryRTree::GeometryList inBuffer;
            m_bufferIndex->search(&vertex, StoreCore::SpatialOperations_Intersects, inBuffer, false);
            // Vertices outside all buffers stay where they are, even between two that move.
            if (inBuffer.empty())
                continue;
            const Point target(vertex.getX() + ux * shift, vertex.getY() + uy * shift);
            // The index covers the arcs of the whole topology, not just the restrict ones. A
            // refused vertex stays, while the others of the arc are still tried.
            if (isCrossRestrictArc(arc, j, target, m_segmentIndex, m_segments))
                continue;
            // An interior vertex: moving it takes no node along.
            arc->getPoint(j) = target;
            moved = true;
        }
        if (!moved)
            continue;
        // The repair comes before the segments are replaced, so the index receives the line in its
        // final form.
        repairSelfIntersection(arc->getLineString(), fuzzy, epsilon);
        replaceArcSegments(arc);
    }
}

// Both out and outArc hold a result only when the answer is true; out may have been written even
// when the last check refuses the point.
bool RoadConflictSolver::cacNearestPoint(const TopoArc* arc, const Point& p, Point& out, TopoArc*& outArc) const
{
    outArc = nullptr;
    if (m_bufferIndex == nullptr)
        return false;
    Point query(p.getX(), p.getY());
    CartoKernel::GeometryRTree::GeometryList found;
    m_bufferIndex->search(&query, StoreCore::SpatialOperations_Intersects, found, false);
    double best = 0.0;
    bool any = false;
    for (Geometries::Geometry* buffer : found) {
        const auto entry = m_bufferMap.find(buffer);
        if (entry == m_bufferMap.end())
            continue;
        Point candidate;
        if (!roadNearestPoint(p, entry->second->line, candidate))
            continue;
        const double distance = Point::Distance(p, candidate, false);
        if (!any || distance < best) {
            any = true;
            best = distance;
            out = candidate;
            outArc = entry->second->arc;
        }
    }
    if (!any)
        return false;
    if (!m_layerWidths.empty()) {
        const double reach = getArcConflictDistance(arc);
        // The best distance is squared, so the reach is squared too: with a reach of 10, a stored
        // value of 130 is refused against 100.
        if (best > reach * reach) {
            outArc = nullptr;
            return false;
        }
    }
    return true;
}

bool RoadConflictSolver::isCrossRestrictArc(const TopoArc* arc, std::size_t i, const Point& p,
                                            const SegmentIndex& index, const SegmentList& segments)
{
    Point touch;
    // The crossing test is shared with the polyline solver; the touch point it also reports is not
    // needed here.
    return PolylineConflictSolver::isCrossRestrictArc(arc, i, p, index, segments, touch);
}

bool RoadConflictSolver::exportResultData()
{
    // Reads the topology from the check, so it has to run after process and before reset, which
    // clears that topology.
    return exportConflictResult(m_sourceLayers, m_resultLayers, m_resultErrorLayers, getTopology(), m_flagField,
                                m_flagValue, ArcList());
}

} // namespace RefineOps
} // namespace Vel
