// TopoArcMatch: the object, the match-edge set-up, the buffer zone, the edge
// points, the units and snaps of dealProcess, and both drivers.

#include <RefineKernel/ArcMatch/TopoArcMatch.h>

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using GeosBridge::GeometryPreparedAlgo;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The width a zone of zero width is given: the edge-matching detection and
// the re-buffer of given polygons, and the snapping detection.
const double kZeroEdgeMatchingBuffer = 1e-9;
const double kZeroSnappingBuffer = 1e-10;

// The match by exact type covers rings too, which lets addMatchEdgeGeometry store either type
// through one cast to LineString.
bool isMatchEdgeLineType(const Geometry* geometry)
{
    const Geometries::GeometryType type = geometry->getGeometryType();
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing;
}

} // namespace

TopoArcMatch::TopoArcMatch() = default;

TopoArcMatch::~TopoArcMatch()
{
    // reset does not name m_unCertaintyPolygons, so the list is emptied separately here and in the
    // assignment. Only the pointers are dropped; the polygons themselves are not destroyed.
    reset();
    m_unCertaintyPolygons.clear();
}

TopoArcMatch::TopoArcMatch(const TopoArcMatch& other)
{
    copyFrom(other);
}

TopoArcMatch& TopoArcMatch::operator=(const TopoArcMatch& other)
{
    // Without this test a self-assignment would destroy the very lines and polygons that copyFrom
    // is about to clone.
    if (this != &other) {
        reset();
        m_unCertaintyPolygons.clear();
        copyFrom(other);
    }
    return *this;
}

// Lines and polygons are cloned so that each object destroys its own, while the topology pointer
// is shared by both. The merged zone, its prepared form and the edge-point records are not taken
// over; buildBufferZone makes the zone anew when the copy needs it. The target must be empty,
// because the geometries are appended.
void TopoArcMatch::copyFrom(const TopoArcMatch& other)
{
    m_distanceEpsilon = other.m_distanceEpsilon;
    m_maxDistanceEpsilon = other.m_maxDistanceEpsilon;
    m_fuzzyTolerance = other.m_fuzzyTolerance;
    m_intersectionEpsilon = other.m_intersectionEpsilon;
    m_redundancyVertexTolerance = other.m_redundancyVertexTolerance;
    m_topology = other.m_topology;
    m_matchEdgeBuffer = other.m_matchEdgeBuffer;
    m_directExtend = other.m_directExtend;
    m_onlyExtendArcNode = other.m_onlyExtendArcNode;
    m_matchEdgeLayerID = other.m_matchEdgeLayerID;
    m_wholeInsertionAsBuildInput = other.m_wholeInsertionAsBuildInput;
    for (const LineString* line : other.m_matchEdgeLines)
        m_matchEdgeLines.push_back(line->clone());
    for (const Geometry* polygon : other.m_matchEdgeBufferPolygons)
        m_matchEdgeBufferPolygons.push_back(polygon->clone());
}

TopoArcMatch* TopoArcMatch::create()
{
    return new TopoArcMatch();
}

void TopoArcMatch::destroy(TopoArcMatch*& matcher)
{
    if (matcher == nullptr)
        return;
    matcher->reset();
    delete matcher;
    matcher = nullptr;
}

// With owned set, a line or ring is adopted as it is, and any other geometry is taken apart into
// cloned lines and then destroyed, so the caller must not use it afterwards. Without owned, the
// caller keeps its geometry and only clones are stored. Null is ignored.
void TopoArcMatch::addMatchEdgeGeometry(Geometry* geometry, bool owned)
{
    if (geometry == nullptr)
        return;
    if (isMatchEdgeLineType(geometry)) {
        LineString* line = static_cast<LineString*>(geometry);
        m_matchEdgeLines.push_back(owned ? line : line->clone());
        return;
    }
    Geometries::GeoVectorT<LineString*> lines;
    Algorithm::GeometryUtil::getLineString(geometry, lines);
    for (const LineString* line : lines)
        m_matchEdgeLines.push_back(line->clone());
    if (owned)
        GeometryFactory::destoryGeometry(geometry);
}

// Ownership works as in addMatchEdgeGeometry, with polygons as the parts kept. Once one polygon is
// stored, buildBufferZone takes the zone from the polygons and no longer from the match-edge
// lines.
void TopoArcMatch::addMatchEdgeBufferGeometry(Geometry* geometry, bool owned)
{
    if (geometry == nullptr)
        return;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        m_matchEdgeBufferPolygons.push_back(owned ? geometry : geometry->clone());
        return;
    }
    Geometries::GeoVectorT<Geometry*> parts;
    Algorithm::GeometryUtil::getPureGeometry(geometry, Geometries::GeometryType_Polygon, parts);
    for (const Geometry* part : parts)
        m_matchEdgeBufferPolygons.push_back(part->clone());
    if (owned)
        GeometryFactory::destoryGeometry(geometry);
}

void TopoArcMatch::addMatchEdgeSegment(const Point& a, const Point& b)
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(a);
    points.push_back(b);
    m_matchEdgeLines.push_back(GeometryFactory::createLineString(points));
}

void TopoArcMatch::clearMatchEdgeGeometry()
{
    for (LineString*& line : m_matchEdgeLines)
        GeometryFactory::destoryGeometry(line);
    m_matchEdgeLines.clear();
}

// The prepared form was created from the merged buffer, so it goes first. The null left in
// m_mergedBuffer is what lets buildBufferZone build again.
void TopoArcMatch::releaseZone()
{
    GeometryPreparedAlgo::destroy(m_preparedBuffer);
    if (m_mergedBuffer != nullptr)
        GeometryFactory::destoryGeometry(m_mergedBuffer);
    m_mergedBuffer = nullptr;
}

void TopoArcMatch::clearRecords()
{
    m_edgePoints.clear();
    m_processUnits.clear();
    m_insertPoints.clear();
}

// Parameters and the topology pointer stay, but match-edge lines, given polygons, zone and records
// go. A caller has to add its geometries again before the next run.
void TopoArcMatch::reset()
{
    clearMatchEdgeGeometry();
    for (Geometry*& polygon : m_matchEdgeBufferPolygons)
        GeometryFactory::destoryGeometry(polygon);
    m_matchEdgeBufferPolygons.clear();
    releaseZone();
    clearRecords();
    releaseRebuildSearches();
}

bool TopoArcMatch::hasArcs() const
{
    return m_topology != nullptr && m_topology->getTopoArcsSize() != 0;
}

// The polygons are appended without clearing the caller's list, and the pointers are the stored
// ones, not clones.
void TopoArcMatch::getUnCertaintyPolygon(Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*>& polygons) const
{
    for (Algorithm::NetPolygon* polygon : m_unCertaintyPolygons)
        polygons.push_back(polygon);
}

// ---- The buffer zone ---------------------------------------------------------

void TopoArcMatch::buildBufferZone(bool forEdgeMatching)
{
    // A zone already built is kept whatever the flag says, so a change of lines, width or purpose
    // takes effect only after releaseZone.
    if (m_mergedBuffer != nullptr)
        return;
    CartoKernel::GeometryUtilBufferNormalize normalizer;
    normalizer.setFuzzyTolerance(m_fuzzyTolerance);
    normalizer.setIntersectionEpsilon(m_intersectionEpsilon);
    normalizer.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    if (m_matchEdgeBufferPolygons.empty()) {
        double width = m_matchEdgeBuffer;
        // Only a width of exactly zero is replaced: 0 becomes 1e-9 for edge matching and 1e-10 for
        // snapping, while 0.5 stays 0.5.
        if (width == 0.0)
            width = forEdgeMatching ? kZeroEdgeMatchingBuffer : kZeroSnappingBuffer;
        Geometries::GeoVectorT<Geometry*> buffers;
        for (const LineString* line : m_matchEdgeLines) {
            if (line == nullptr)
                continue;
            Geometry* buffer = normalizer.getBuffer(line, width);
            if (buffer != nullptr)
                buffers.push_back(buffer);
        }
        if (!buffers.empty())
            m_mergedBuffer = CartoKernel::PolygonMerge::mergePolygons(buffers);
        for (Geometry*& buffer : buffers)
            GeometryFactory::destoryGeometry(buffer);
    } else {
        // Given polygons replace the line buffers altogether, and m_matchEdgeBuffer plays no part
        // on this branch.
        Geometry* merged = CartoKernel::PolygonMerge::mergePolygons(m_matchEdgeBufferPolygons);
        // Edge matching later asks for containment, which a point exactly on the outline does not
        // meet. Growing the merged polygon by the fuzzy tolerance, or by 1e-9 when that is zero,
        // brings such points inside.
        if (merged != nullptr && forEdgeMatching) {
            const double width = m_fuzzyTolerance == 0.0 ? kZeroEdgeMatchingBuffer : m_fuzzyTolerance;
            Geometry* grown = normalizer.getBuffer(merged, width);
            GeometryFactory::destoryGeometry(merged);
            merged = grown;
        }
        m_mergedBuffer = merged;
    }
    if (m_mergedBuffer != nullptr)
        m_preparedBuffer = GeometryPreparedAlgo::create(m_mergedBuffer);
    // Either both the merged buffer and its prepared form exist or neither does. The zone tests
    // rely on this: they check the prepared form and then dereference the merged buffer.
    if (m_preparedBuffer == nullptr)
        releaseZone();
}

bool TopoArcMatch::zoneIntersects(const TopoArc* arc) const
{
    const LineString* line = arc->getLineString();
    if (m_preparedBuffer == nullptr || line == nullptr)
        return false;
    // The envelope comparison is cheap and rules out distant arcs before the exact test runs.
    if (!m_mergedBuffer->getPreparedEnvelope()->intersect(arc->getEnvelope()))
        return false;
    return GeometryPreparedAlgo::preparedintersects(m_preparedBuffer, line);
}

// Containment leaves out points on the zone's outline, whereas the point form of zoneIntersects
// accepts them.
bool TopoArcMatch::zoneContains(const Point& point) const
{
    if (m_preparedBuffer == nullptr || !m_mergedBuffer->getPreparedEnvelope()->contain(point))
        return false;
    return GeometryPreparedAlgo::preparedcontains(m_preparedBuffer, &point);
}

bool TopoArcMatch::zoneIntersects(const Point& point) const
{
    if (m_preparedBuffer == nullptr || !m_mergedBuffer->getPreparedEnvelope()->contain(point))
        return false;
    return GeometryPreparedAlgo::preparedintersects(m_preparedBuffer, &point);
}

// ---- Edge points -------------------------------------------------------------

void TopoArcMatch::processDoubtablePos()
{
    clearRecords();
    if (!hasArcs() || m_matchEdgeLines.empty())
        return;
    buildBufferZone(false);
    if (m_preparedBuffer == nullptr)
        return;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || !zoneIntersects(arc))
            continue;
        const std::uint64_t count = arc->getPointsCount();
        // An arc of fewer than two points has no neighbour to compare with, and a count of 0 would
        // wrap around in count - 1.
        if (count < 2)
            continue;
        const std::uint64_t last = count - 1;
        // An end is recorded when it lies in the zone and the vertex next to it does not. For an
        // arc of five points, vertex 0 is compared with 1 and vertex 4 with 3. An arc of two
        // points with both in the zone gives no record, nor does one that only passes through with
        // its middle.
        if (zoneIntersects(arc->getPoint(0)) && !zoneIntersects(arc->getPoint(1)))
            m_edgePoints.push_back(EdgePointInformation{arc, 0});
        if (zoneIntersects(arc->getPoint(last)) && !zoneIntersects(arc->getPoint(last - 1)))
            m_edgePoints.push_back(EdgePointInformation{arc, last});
    }
}

void TopoArcMatch::processDoubtablePos2()
{
    clearRecords();
    if (!hasArcs() || m_matchEdgeLayerID == -1)
        return;
    // With no lines given, the arcs of the match-edge layer serve as the match edge. They are
    // cloned, since m_matchEdgeLines owns its entries and destroys them in reset.
    if (m_matchEdgeLines.empty()) {
        for (const TopoArc* arc : m_topology->getTopoArcs())
            if (arc != nullptr && arc->getLayerID() == m_matchEdgeLayerID && arc->getLineString() != nullptr)
                m_matchEdgeLines.push_back(arc->getLineString()->clone());
        if (m_matchEdgeLines.empty())
            return;
    }
    buildBufferZone(true);
    if (m_preparedBuffer == nullptr)
        return;
    std::vector<TopoArc*> met;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && arc->getLayerID() != m_matchEdgeLayerID && zoneIntersects(arc))
            met.push_back(arc);
    for (TopoArc* arc : met) {
        const std::uint64_t count = arc->getPointsCount();
        // Unlike processDoubtablePos, every vertex inside the zone is recorded, not only the ends.
        for (std::uint64_t i = 0; i < count; ++i)
            if (zoneContains(arc->getPoint(i)))
                m_edgePoints.push_back(EdgePointInformation{arc, i});
    }
}

// ---- Units and snaps of dealProcess -------------------------------------------

void TopoArcMatch::cacProcessUnits()
{
    m_processUnits.clear();
    m_insertPoints.clear();
    Algorithm::RTree<std::uint64_t> tree;
    const double grow = m_distanceEpsilon;
    std::vector<std::uint64_t> hits;
    for (std::size_t e = 0; e < m_edgePoints.size(); ++e) {
        const EdgePointInformation& point = m_edgePoints[e];
        const Point& at = point.arc->getPoint(point.vertexIndex);
        // Both the stored boxes and the searched one reach m_distanceEpsilon to each side, so two
        // points can share a unit when they are up to twice that apart on each axis. With 0.5,
        // points at x = 0 and x = 0.9 have boxes -0.5 to 0.5 and 0.4 to 1.4, which overlap.
        const double low[2] = {at.getX() - grow, at.getY() - grow};
        const double high[2] = {at.getX() + grow, at.getY() + grow};
        std::uint64_t unitIndex = m_processUnits.size();
        if (e != 0) {
            hits.clear();
            tree.searchRect(low, high, hits);
            // The first hit alone decides the unit. When a point touches boxes of several units,
            // those units are not merged, so the grouping depends on the order of the edge points.
            if (!hits.empty())
                unitIndex = m_insertPoints[hits.front()].unitIndex;
        }
        if (unitIndex == m_processUnits.size()) {
            m_processUnits.emplace_back();
        } else {
            // The same vertex of the same arc may be recorded twice, and a second entry would give
            // it double weight in the mean of calcFittingPoint.
            bool held = false;
            for (std::size_t m : m_processUnits[unitIndex].members)
                held = held
                    || (m_edgePoints[m].arc == point.arc && m_edgePoints[m].vertexIndex == point.vertexIndex);
            if (held)
                continue;
        }
        // The reference is taken only after emplace_back, which may move the units in memory.
        ProcessUnit& unit = m_processUnits[unitIndex];
        InsertPointTopoArc entry;
        entry.unitIndex = unitIndex;
        entry.nodeType = ArcSnap::kInnerNode;
        entry.nodeIndex = unit.members.size();
        entry.vertexIndex = point.vertexIndex;
        entry.arc = point.arc;
        unit.members.push_back(e);
        // The stored number is the index the entry gets in the next statement, which is how a hit
        // leads back to its unit through m_insertPoints.
        tree.insertRect(low, high, static_cast<std::uint64_t>(m_insertPoints.size()));
        m_insertPoints.push_back(entry);
    }
}

// The target is the plain mean of the members' present coordinates: (0, 0) and (2, 4) give (1, 2).
// An empty unit yields the origin instead of a division by zero.
Point TopoArcMatch::calcFittingPoint(std::size_t unit) const
{
    double x = 0.0;
    double y = 0.0;
    const std::vector<std::size_t>& members = m_processUnits[unit].members;
    for (std::size_t m : members) {
        const Point& p = m_edgePoints[m].arc->getPoint(m_edgePoints[m].vertexIndex);
        x += p.getX();
        y += p.getY();
    }
    if (members.empty())
        return Point(0.0, 0.0);
    const double n = static_cast<double>(members.size());
    return Point(x / n, y / n);
}

void TopoArcMatch::processData()
{
    m_lines.setWorkingCopies(false);
    // Equal, non-zero tolerances restrict snapping to units of exactly two members. dealProcess
    // brings this about for its second stage by setting m_distanceEpsilon to the maximum.
    const bool pairsOnly = m_maxDistanceEpsilon != 0.0 && m_maxDistanceEpsilon == m_distanceEpsilon;
    for (std::size_t u = 0; u < m_processUnits.size(); ++u) {
        const ProcessUnit& unit = m_processUnits[u];
        std::set<int> layers;
        for (std::size_t m : unit.members)
            layers.insert(m_edgePoints[m].arc->getLayerID());
        // Points of one layer are not snapped to each other. Members on layers 3, 3 and 7 count as
        // two layers and go on; 3 and 3 do not.
        if (layers.size() < 2)
            continue;
        if (pairsOnly && unit.members.size() != 2)
            continue;
        // The target is fixed before the first member moves; recomputing it inside the loop would
        // let it drift with each move.
        const Point target = calcFittingPoint(u);
        // moveDoubtablePos: each member's end node takes every arc there
        // along, each arc end moving as processCloseArc moves it.
        for (std::size_t m : unit.members)
            m_lines.moveNodeArcs(m_edgePoints[m].arc, m_edgePoints[m].vertexIndex, target);
    }
}

void TopoArcMatch::snapStage()
{
    cacProcessUnits();
    processData();
    m_topology->setFuzzyTolerance(m_fuzzyTolerance);
    m_topology->setIntersectionEpsilon(m_intersectionEpsilon);
    m_topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_topology->normalize();
    m_topology->dealArcSelfIntersection();
    m_topology->dealArcsIntersection();
    m_topology->dealRedundancyVertex();
    m_topology->dealNodeFitting();
    m_topology->dealDuplicateArcs();
    m_topology->dealPsudoNode();
    // The records hold arc pointers and vertex indices, which need not fit the arcs once the
    // topology has been cleaned up, so they must not outlive the stage.
    clearRecords();
}

// ---- Drivers -------------------------------------------------------------------

void TopoArcMatch::dealProcess()
{
    if (!hasArcs())
        return;
    // This stage works on edge points recorded beforehand by processDoubtablePos. With none there
    // are no units, and only the topology clean-up takes effect.
    snapStage();
    // A maximum below the first tolerance cancels the second stage, just as 0 does. With 0.5 and
    // 0.2 only one stage runs; with 0.5 and 2.0 a second one follows at 2.0.
    if (m_distanceEpsilon > m_maxDistanceEpsilon)
        m_maxDistanceEpsilon = 0.0;
    if (m_maxDistanceEpsilon != 0.0) {
        // The first stage moved arcs and cleared the records, so the points are sought again,
        // before the tolerance is widened for grouping them. The widened value stays in
        // m_distanceEpsilon after the call.
        processDoubtablePos();
        m_distanceEpsilon = m_maxDistanceEpsilon;
        snapStage();
    }
    reset();
}

void TopoArcMatch::dealProcess2()
{
    if (!hasArcs() || m_matchEdgeLayerID == -1)
        return;
    const int edgeLayer = m_matchEdgeLayerID;
    // The layers are shifted before the match edge takes number 0, and both changes are undone
    // after processData2, so the steps between must not return early.
    shiftLayers(edgeLayer);
    m_matchEdgeLayerID = 0;
    m_unCertaintyPolygons.clear();
    // Edge points found by an earlier call are used as they are; otherwise the search runs here,
    // on the shifted layers.
    if (m_edgePoints.empty())
        processDoubtablePos2();
    processData2();
    restoreLayers(edgeLayer);
    m_matchEdgeLayerID = edgeLayer;
    reset();
}

} // namespace RefineKernel
} // namespace Vel
