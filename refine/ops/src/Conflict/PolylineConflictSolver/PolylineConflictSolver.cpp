/*
 * Prepares and drives the displacement of source polylines that lie too close to the lines of a
 * restrict layer, then writes the result back. buildTopology() puts all layers into one topology,
 * with the restrict layer last. process() derives the conflict distance, buffers each restrict
 * arc, moves arcs in several passes and cleans the topology up between them, and
 * exportResultData() hands the arcs to the result layers. The passes share the buffers, the box
 * indexes and the sets of arcs and nodes, which hold raw pointers into the topology.
 * refreshAfterCleanUp() must therefore run after a step that may delete arcs or nodes, before
 * those sets are used again.
 */
#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/fusion/FusionValues.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPoint.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <set>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The tolerance of every crossing test.
constexpr double kCrossTolerance = 1e-10;
// Redundant vertices of source arcs, in metres.
constexpr double kSourceVertexTolerance = 0.3;
constexpr double kMetresPerDegree = 111320.0;

// True only when the intersection is classed as inside both segments. Any other class on either
// side, such as a contact that is inside just one of them, is not a proper crossing.
bool isProperCrossing(const LineSegment& a, const LineSegment& b)
{
    const LineSegment::IntersectionInfo info =
        LineSegment::IntersectionWithInformation(a, b, kCrossTolerance, kCrossTolerance, 0);
    return info.first.first == LineSegment::InsideSegment && info.first.second == LineSegment::InsideSegment;
}

// Looser than isProperCrossing: the meeting point must be inside at least one segment and must not
// be off the other. A T contact, where one segment ends on the middle of the other, therefore
// counts. out is written only when the result is true.
bool isTouch(const LineSegment& a, const LineSegment& b, Point& out)
{
    const LineSegment::IntersectionInfo info =
        LineSegment::IntersectionWithInformation(a, b, kCrossTolerance, kCrossTolerance, 0);
    if (info.first.first != LineSegment::InsideSegment && info.first.second != LineSegment::InsideSegment)
        return false;
    if (info.first.first == LineSegment::OutsideSegment || info.first.first == LineSegment::NoIntersection
        || info.first.second == LineSegment::OutsideSegment || info.first.second == LineSegment::NoIntersection)
        return false;
    out = info.second;
    return true;
}

// The segments that replace those at vertex i when it moves to p.
std::vector<LineSegment> newSegmentsOfMove(const TopoArc* arc, std::size_t i, const Point& p)
{
    std::vector<LineSegment> segments;
    const std::size_t count = arc->getPointsCount();
    // This guard makes the neighbour lookups below valid: with two points or more, i - 1 exists
    // for the last vertex and point 1 exists for the first.
    if (count < 2 || i >= count)
        return segments;
    if (i == count - 1)
        segments.emplace_back(p, arc->getPoint(i - 1));
    else if (i == 0)
        segments.emplace_back(p, arc->getPoint(1));
    else {
        // An inner vertex gives two segments, and both start at p. Callers recognise this case by
        // a size of 2.
        segments.emplace_back(p, arc->getPoint(i + 1));
        segments.emplace_back(p, arc->getPoint(i - 1));
    }
    return segments;
}

// Finds the numbers of the stored segments whose boxes meet the box of the given segment. These
// are only candidates, so callers still test the real geometry. found is cleared first, which lets
// one vector serve several searches.
void searchSegments(const PolylineConflictSolver::SegmentIndex& index, const LineSegment& segment,
                    std::vector<std::uint64_t>& found)
{
    const Geometries::Envelope box = segment.getEnvelope();
    const double low[2] = {box.getMinX(), box.getMinY()};
    const double high[2] = {box.getMaxX(), box.getMaxY()};
    found.clear();
    index.searchRect(low, high, found);
    // Sorting makes the order independent of the tree layout, so a caller that stops at the first
    // hit gets the lowest segment number each time.
    std::sort(found.begin(), found.end());
}

// The vector of length dist that points from a to b. For a = (0,0), b = (3,4) and dist = 10 the
// length is 5 and the step is (6,8). A negative dist points the other way.
Point unitStep(const Point& a, const Point& b, double dist)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Coinciding points have no direction; a zero step avoids a division by zero and leaves the
    // caller's point where it was.
    if (length == 0.0)
        return Point(0.0, 0.0);
    return Point(dx / length * dist, dy / length * dist);
}

} // namespace

// ---- Toolbox functions ------------------------------------------------------

bool isArcNotInLayer(const TopoArc* arc, int layer)
{
    // A null arc counts as outside the layer, so a caller that goes on to use the arc has to test
    // for null itself.
    if (arc == nullptr)
        return true;
    if (arc->getLayerID() == layer)
        return false;
    // The common list is flat, with a layer and an id in turn. For {2, 17, 5, 40} the loop
    // compares 2 and 5 and never the ids 17 and 40. An arc merged with one of this layer therefore
    // counts as belonging to it, even though its own layer differs.
    const auto& common = arc->getCommonFIDs();
    for (std::size_t k = 0; k + 1 < common.size(); k += 2)
        if (common[k] == layer)
            return false;
    return true;
}

// Shifts p parallel to the line from a to b; neither a nor b has to be near p. When a and b
// coincide, p comes back unchanged.
Point offsetPointAlong(const Point& a, const Point& b, const Point& p, double dist)
{
    const Point step = unitStep(a, b, dist);
    return Point(p.getX() + step.getX(), p.getY() + step.getY());
}

// The distance is not limited to the segment: a = (0,0), b = (10,0) and dist = 15 give (15,0),
// which is beyond b.
Point cacPointAtDistance(const Point& a, const Point& b, double dist)
{
    return offsetPointAlong(a, b, a, dist);
}

// Turns the direction from start to second by angle and goes dist that way from start. With an
// orientation of 0, an angle of kPi / 2 and a distance of 2, the point lies 2 above start. A
// negative dist lands on the opposite side.
Point cacOffsetPoint(const Point& start, const Point& second, double angle, double dist)
{
    double direction = Algorithm::GeometryAlgorithm::cacOrientationAngle(start, second, 0.0) + angle;
    if (direction > 2.0 * kPi)
        direction -= 2.0 * kPi;
    return Point(start.getX() + std::cos(direction) * dist, start.getY() + std::sin(direction) * dist);
}

// Moves the middle vertex p along the bisector of its two segments so that both offset segments
// keep the distance d. Example: a1 = 0 and a2 = kPi / 2 give c = kPi / 2, a direction of 3/4 kPi
// and a length of 1.414 d, so p moves by (-d, d). On a straight line c is kPi and the move is a
// plain perpendicular d.
Point cacBisectorOffsetPoint(const Point& p, const Point& a, const Point& b, double d)
{
    const double a1 = Algorithm::GeometryAlgorithm::cacOrientationAngle(a, p, 0.0);
    const double a2 = Algorithm::GeometryAlgorithm::cacOrientationAngle(p, b, 0.0);
    // c is the angle at p from the outgoing segment round to the incoming one.
    double c = a1 - a2 + kPi;
    // Values between -1e-6 and 0 are left as they are, so that rounding noise around a fold is not
    // turned into an angle of almost a full circle and still meets the test for zero below.
    if (c < -1e-6)
        c += 2.0 * kPi;
    if (c >= 2.0 * kPi)
        c -= 2.0 * kPi;
    // At c = 0 the line folds back on itself and the sine below would be zero; the vertex stays in
    // place.
    if (std::fabs(c) <= 1e-6)
        return p;
    double direction = c / 2.0 + a2;
    if (direction > 2.0 * kPi)
        direction -= 2.0 * kPi;
    // Dividing by the sine of the half angle keeps the perpendicular distance to both segments at
    // d. At c = 0.1 the length would be about 20 d, which is over the limit of 10 d, so 5 d is
    // used.
    double length = d / std::sin(c / 2.0);
    // Near a fold the bisector move grows without bound; a fixed 5 d keeps
    // the vertex near the line.
    if (std::fabs(length) > 10.0 * std::fabs(d))
        length = 5.0 * d;
    return Point(p.getX() + std::cos(direction) * length, p.getY() + std::sin(direction) * length);
}

// Builds a parallel line with exactly one vertex for each input vertex, so vertex i of the result
// belongs to vertex i of the input. The caller owns the new line and releases it through
// GeometryFactory. Fewer than two points give null.
LineString* offsetLineVertices(const LineString& line, double d)
{
    const std::size_t count = static_cast<std::size_t>(line.getPointsCount());
    if (count < 2)
        return nullptr;
    const Geometries::GeoVectorT<Point>& in = line.getPoints();
    Geometries::GeoVectorT<Point> out;
    out.reserve(count);
    out.push_back(cacOffsetPoint(in[0], in[1], kPi / 2.0, d));
    for (std::size_t i = 1; i + 1 < count; ++i)
        out.push_back(cacBisectorOffsetPoint(in[i], in[i - 1], in[i + 1], d));
    // The last segment is looked at backwards, so the distance turns sign
    // to land on the same side.
    out.push_back(cacOffsetPoint(in[count - 1], in[count - 2], kPi / 2.0, -d));
    return Geometries::GeometryFactory::createLineString(std::move(out));
}

// Works in place: the repaired points are assigned to the same LineString, so an arc that holds
// the pointer keeps a valid line. The line is left alone when it has no self-intersection or when
// the removal returns null.
void repairSelfIntersection(LineString* line, double fuzzyTolerance, double intersectionEpsilon)
{
    if (line == nullptr
        || !Algorithm::GeometryAlgorithm::isLineStringSelfIntersect(line, fuzzyTolerance, intersectionEpsilon, 4,
                                                                     0.0))
        return;
    LineString* repaired =
        Algorithm::GeometryAlgorithm::removeLineSelfIntersection(line, fuzzyTolerance, intersectionEpsilon);
    if (repaired == nullptr)
        return;
    line->getPoints() = repaired->getPoints();
    Geometries::Geometry* owned = repaired;
    Geometries::GeometryFactory::destoryGeometry(owned);
}

std::string variantToString(const StoreCore::Variant& value)
{
    return OverlayOps::variantToString(value);
}

namespace {

// From the GEOS nearest points of p and the geometry: the member on the
// geometry (the last), or the first member that is not p.
bool conflictNearestPoint(const Point& p, const Geometries::Geometry* line, bool onLine, Point& out)
{
    if (line == nullptr)
        return false;
    Point query(p.getX(), p.getY());
    Geometries::Geometry* nearest = GeosBridge::GeometryAlgo::nearestPoints(&query, line);
    if (nearest == nullptr)
        return false;
    bool found = false;
    // A single point is taken as the answer in both modes, without comparing it to p.
    if (nearest->getGeometryType() == Geometries::GeometryType_Point) {
        out = *static_cast<const Point*>(nearest);
        found = true;
    } else if (nearest->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        const auto* points = static_cast<const Geometries::MultiPoint*>(nearest);
        // Here the last member is accepted even if it equals p, so a point that already lies on
        // the line may be its own answer.
        if (onLine && points->getCount() > 0) {
            out = points->getPoint(points->getCount() - 1);
            found = true;
        }
        // The comparison is exact, with no tolerance. If each member equals p, found stays false
        // and out is not touched.
        for (std::uint64_t k = 0; !onLine && k < points->getCount() && !found; ++k) {
            const Point& member = points->getPoint(k);
            if (member.getX() != p.getX() || member.getY() != p.getY()) {
                out = member;
                found = true;
            }
        }
    }
    // The result of nearestPoints() is owned here; out already holds its own copy of the point.
    Geometries::GeometryFactory::destoryGeometry(nearest);
    return found;
}

} // namespace

// Fails when the nearest points all equal p, as happens for a point on the line itself. Use it
// where a direction from p to the line is needed, since a point equal to p would give none.
bool nearestOtherPoint(const Point& p, const LineString* line, Point& out)
{
    return conflictNearestPoint(p, line, false, out);
}

// Unlike nearestOtherPoint, this accepts an answer equal to p.
bool nearestPointOnLine(const Point& p, const LineString* line, Point& out)
{
    return conflictNearestPoint(p, line, true, out);
}

// The same rule as nearestPointOnLine, for a geometry of any type.
bool nearestPointOnGeometry(const Point& p, const Geometries::Geometry* geometry, Point& out)
{
    return conflictNearestPoint(p, geometry, true, out);
}

// ---- Life cycle ---------------------------------------------------------------

PolylineConflictSolver::PolylineConflictSolver()
    : m_check(OverlayOps::DataSpatialCheck::create())
    , m_bufferIndex(CartoKernel::GeometryRTree::create())
    , m_acuteAngleTolerance(kPi * 5.0 / 180.0)
    , m_angleTolerance(kPi * 10.0 / 180.0)
{
    // Roads meeting end to end would otherwise be joined into one arc at
    // their two-arc node, and the second road, only in that arc's link list,
    // could not be written back (it went to the error layer).
    if (m_check != nullptr)
        m_check->setLinkArcStyle(static_cast<unsigned char>(m_check->getLinkArcStyle() | kSameFeatureLink));
}

// reset() comes first because it still works on both the check object and the buffer index, which
// are destroyed after it.
PolylineConflictSolver::~PolylineConflictSolver()
{
    reset();
    if (m_check != nullptr)
        OverlayOps::DataSpatialCheck::destroy(m_check);
    if (m_bufferIndex != nullptr)
        CartoKernel::GeometryRTree::destroy(m_bufferIndex);
}

// Allocation does not throw: a failed allocation returns null, which the caller has to test for.
PolylineConflictSolver* PolylineConflictSolver::create()
{
    return new (std::nothrow) PolylineConflictSolver();
}

// Takes the pointer by reference and sets it to null, so a second call with the same variable does
// nothing.
void PolylineConflictSolver::destroy(PolylineConflictSolver*& solver)
{
    delete solver;
    solver = nullptr;
}

// Null stores are dropped rather than kept as empty places. The order of the calls is the order in
// which buildTopology() adds the layers.
void PolylineConflictSolver::addSourceLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sourceLayers.push_back(store);
}

// Adds to the layers already held and does not replace them; reset() does not empty the list
// either.
void PolylineConflictSolver::setSourceLayers(const StoreList& stores)
{
    for (StoreCore::DataStore* store : stores)
        addSourceLayer(store);
}

void PolylineConflictSolver::addResultLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_resultLayers.push_back(store);
}

// Appends as well. The total must not exceed the number of source layers, or the export is
// refused.
void PolylineConflictSolver::setResultLayers(const StoreList& stores)
{
    for (StoreCore::DataStore* store : stores)
        addResultLayer(store);
}

void PolylineConflictSolver::addResultErrorLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_resultErrorLayers.push_back(store);
}

void PolylineConflictSolver::setResultErrorLayers(const StoreList& stores)
{
    for (StoreCore::DataStore* store : stores)
        addResultErrorLayer(store);
}

void PolylineConflictSolver::setFuzzyTolerance(double value)
{
    if (m_check != nullptr)
        m_check->setFuzzyTolerance(value);
}

void PolylineConflictSolver::setIntersectionEpsilon(double value)
{
    if (m_check != nullptr)
        m_check->setIntersectionEpsilon(value);
}

void PolylineConflictSolver::setRedundancyVertexTolerance(double value)
{
    if (m_check != nullptr)
        m_check->setRedundancyVertexTolerance(value);
}

// The kSameFeatureLink bit is added to whatever style the caller passes, so the guarantee set up
// in the constructor cannot be switched off here.
void PolylineConflictSolver::setLinkArcStyle(unsigned char style)
{
    if (m_check != nullptr)
        m_check->setLinkArcStyle(static_cast<unsigned char>(style | kSameFeatureLink));
}

void PolylineConflictSolver::setMemeoryLinkFIDs(bool value)
{
    if (m_check != nullptr)
        m_check->setMemeoryLinkFIDs(value);
}

// Null pointers become empty strings, because assigning a null char pointer to a std::string is
// not allowed.
void PolylineConflictSolver::setEntityField(const char* field, const char* value)
{
    m_flagField = field != nullptr ? field : "";
    m_flagValue = value != nullptr ? value : "";
}

// The index is emptied first because it refers to the buffer geometries that are destroyed next.
// Each entry owns both its buffer and its copy of the line, and the map goes last because its keys
// and values point to what has been released.
void PolylineConflictSolver::clearBuffers()
{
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
// never meet an arc or node of the last one.
void PolylineConflictSolver::clearWorkingSets()
{
    m_restrictArcs.clear();
    m_flaggedArcs.clear();
    // Cleared together with m_groupSerials, as the two lists run in parallel and
    // refreshAfterCleanUp() compares their sizes.
    m_groups.clear();
    m_groupSerials.clear();
    // The index and m_sourceArcCount describe the same arcs and must change together.
    m_sourceArcIndex.removeAll();
    m_sourceArcCount = 0;
    m_groupedArcs.clear();
    m_restrictNodes.clear();
    m_movedNodes.clear();
    m_movedNodeSerials.clear();
    m_restrictSegmentIndex.removeAll();
    m_restrictSegments.clear();
}

// Drops the topology and all that was derived from it, but keeps the layer lists, the tolerances
// and the check object, so buildTopology() can be called again.
void PolylineConflictSolver::reset()
{
    if (m_check != nullptr) {
        m_check->clearDataStores();
        m_check->clearTopology(true);
    }
    clearBuffers();
    clearWorkingSets();
    m_restrictDistanceMap.clear();
    // The topology belongs to the check object, so the pointer is only forgotten here.
    m_topology = nullptr;
}

void PolylineConflictSolver::buildTopology()
{
    if (m_restrictLayer == nullptr || m_check == nullptr)
        return;
    for (StoreCore::DataStore* store : m_sourceLayers)
        m_check->addOriginDataStore(store);
    // The restrict layer must be added last: deriveDistances() takes its layer number as the store
    // count minus one. With three source layers numbered 0 to 2, the restrict layer gets 3.
    m_check->addOriginDataStore(m_restrictLayer);
    m_check->setTopoProcessType(63);
    m_check->buildTopology(nullptr, false);
}

Topology* PolylineConflictSolver::getTopology() const
{
    return m_check != nullptr ? m_check->getTopology() : nullptr;
}

// ---- Working data -----------------------------------------------------------

void PolylineConflictSolver::deriveDistances(bool withProbe)
{
    // Half of both line widths plus the gap, at map scale, converted to ground units. Widths 0.6
    // and 0.4 with a gap of 0.2 give 0.7; at a scale of 10000 the conflict distance is 7. The
    // probe is 0.2 longer before the conversion, hence 9.
    const double halfWidths = m_restrictWidth * 0.5 + m_sourceWidth * 0.5 + m_gap;
    m_conflictDistance = halfWidths * 0.001 * m_scale;
    if (withProbe)
        m_probeLength = (halfWidths + 0.2) * 0.001 * m_scale;
    // Correct only while the restrict layer is the last store added. Without a check object the
    // number is -1.
    m_restrictLayerId = m_check != nullptr ? static_cast<int>(m_check->getOriginDataStoreCount()) - 1 : -1;
    m_topology = getTopology();
}

double PolylineConflictSolver::getRestrictDistance(int layerId, int id) const
{
    // Arcs with no width of their own fall back to the common conflict distance.
    const auto found = m_restrictDistanceMap.find(std::make_pair(layerId, id));
    return found != m_restrictDistanceMap.end() ? found->second : m_conflictDistance;
}

double PolylineConflictSolver::getRestrictArcDistance(const TopoArc* arc) const
{
    return arc != nullptr ? getRestrictDistance(arc->getLayerID(), arc->getID()) : m_conflictDistance;
}

// Fills one distance for each restrict feature from its two width fields. It needs the layer
// number from deriveDistances() and must run before the buffers are built. On an early return the
// map stays empty and all arcs use the common distance.
void PolylineConflictSolver::cacRestrictBufferMap()
{
    m_restrictDistanceMap.clear();
    if (m_restrictLayer == nullptr)
        return;
    StoreCore::FeatureSchema* schema = m_restrictLayer->GetFeatureSchema();
    if (schema == nullptr || m_restrictFromField.empty() || m_restrictToField.empty())
        return;
    const int fromIndex = schema->GetFieldIndex(m_restrictFromField.c_str());
    const int toIndex = schema->GetFieldIndex(m_restrictToField.c_str());
    if (fromIndex < 0 || toIndex < 0)
        return;
    // Only attributes are needed here, so geometry is skipped while reading. The flag lives on the
    // shared schema and would affect later readers if it stayed set.
    schema->SetGeometryIgnored(true);
    {
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(m_restrictLayer);
        reader.resetReading(false);
        // A missing attribute counts as 0, and so does text that does not start with a number,
        // because strtod then returns 0.
        auto number = [](const StoreCore::Feature* feature, int key) {
            if (!feature->Attributemap().find(key))
                return 0.0;
            const std::string text = variantToString(feature->Attributemap().at(key));
            return std::strtod(text.c_str(), nullptr);
        };
        while (reader.getNextBlock(fids, features)) {
            for (const StoreCore::Feature* feature : features) {
                if (feature == nullptr)
                    continue;
                // The larger field wins. Fields of 0.8 and 1.2, a source width of 0.4, a gap of
                // 0.2 and a scale of 10000 give (0.2 + 0.6 + 0.2) * 10 = 10. If both fields are
                // missing, the width is 0 and the feature gets a distance from the source width
                // and gap alone, not the common one.
                const double width = std::max(number(feature, fromIndex), number(feature, toIndex));
                const double distance = (m_sourceWidth * 0.5 + width * 0.5 + m_gap) * 0.001 * m_scale;
                // emplace keeps the first entry when an id appears twice.
                m_restrictDistanceMap.emplace(std::make_pair(m_restrictLayerId, feature->FID()), distance);
            }
        }
    }
    // Back on every path: the reader is gone before the flag returns.
    schema->SetGeometryIgnored(false);
}

// Borrows the topology's fuzzy tolerance for the node fitting, with the fitting value converted
// from map to ground units. The previous value is put back at once, because finishArc() reads the
// same setting later.
void PolylineConflictSolver::nodeFitingProcess()
{
    if (m_topology == nullptr)
        return;
    const double previous = m_topology->getFuzzyTolerance();
    m_topology->setFuzzyTolerance(m_nodeFittingValue * 0.001 * m_scale);
    m_topology->dealNodeFitting();
    m_topology->setFuzzyTolerance(previous);
    m_topology->buildSimpleNodeTopo();
}

// Buffers each restrict arc by its own distance, so a point inside a buffer is nearer to that line
// than the line allows. Run it after the node fitting and after the distance map is filled, since
// it takes both the line shape and the distance as they are now.
void PolylineConflictSolver::buildGeometryRTree()
{
    clearBuffers();
    m_restrictNodes.clear();
    if (m_topology == nullptr || m_bufferIndex == nullptr)
        return;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || isArcNotInLayer(arc, m_restrictLayerId) || arc->getPointsCount() < 2)
            continue;
        auto entry = std::make_unique<RestrictBuffer>();
        // A separate copy of the line: the buffer and the line it came from keep matching after
        // the arc is moved, replaced or deleted.
        entry->line = Geometries::GeometryFactory::createLineString(arc->getLineString()->getPoints());
        entry->arc = arc;
        // The address alone cannot identify the arc later, because a new arc may be given the same
        // one; the serial settles it.
        entry->arcSerial = arc->getSerial();
        entry->layerId = arc->getLayerID();
        entry->id = arc->getID();
        entry->distance = getRestrictArcDistance(arc);
        entry->buffer = GeosBridge::GeometryAlgo::buffer(entry->line, entry->distance);
        // Without a buffer the entry is dropped. Its line has to be released by hand, since the
        // entry never reaches m_buffers, where clearBuffers() would do it.
        if (entry->buffer == nullptr) {
            Geometries::Geometry* line = entry->line;
            Geometries::GeometryFactory::destoryGeometry(line);
            continue;
        }
        m_bufferIndex->insert(entry->buffer, arc->getID(), m_restrictLayerId);
        // Searches return bare geometry pointers, and this map leads back to the entry. The raw
        // pointer stays valid when the unique_ptr is moved into m_buffers on the next line,
        // because the object itself does not move.
        m_bufferMap[entry->buffer] = entry.get();
        m_buffers.push_back(std::move(entry));
        if (arc->getStartNode() != nullptr)
            m_restrictNodes.insert(arc->getStartNode());
        if (arc->getEndNode() != nullptr)
            m_restrictNodes.insert(arc->getEndNode());
    }
}

// Merges source arcs that run along a restrict arc: the arc must lie within the buffer and join
// the same two nodes. The restrict arc takes over its ids and the source arc is removed from the
// topology.
void PolylineConflictSolver::preProcess()
{
    if (m_topology == nullptr || m_bufferIndex == nullptr)
        return;
    ArcList removals;
    ArcSet removed;
    const ArcList arcs = m_topology->getTopoArcs();
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || !isArcNotInLayer(arc, m_restrictLayerId) || arc->getPointsCount() < 2)
            continue;
        CartoKernel::GeometryRTree::GeometryList found;
        m_bufferIndex->search(arc->getLineString(), StoreCore::SpatialOperations_Within, found, true);
        for (Geometries::Geometry* buffer : found) {
            const auto entry = m_bufferMap.find(buffer);
            if (entry == m_bufferMap.end() || !isArcNodeEqual(arc, entry->second->arc))
                continue;
            // The ids are recorded before the removal; otherwise the surviving arc would carry no
            // trace of the source feature. An arc may match several restrict arcs and is then
            // recorded on each, but it enters the removal list only once.
            addArcLayerID(arc, entry->second->arc);
            if (removed.insert(arc).second)
                removals.push_back(arc);
        }
    }
    if (removals.empty())
        return;
    // Arcs are removed in one batch after the loop, so no arc is deleted while the search results
    // and the list are still being walked.
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(removals, true);
    m_topology->updateArcPostProcess(info);
}

// The vertex tolerance in the units of the data. If one source layer is geographic, the value in
// degrees applies to all of them: 0.3 / 111320 is about 0.0000027 degrees.
double PolylineConflictSolver::sourceVertexTolerance() const
{
    for (StoreCore::DataStore* store : m_sourceLayers)
        if (OverlayOps::DataStoreSetup::isDataStoreGeographic(store))
            return kSourceVertexTolerance / kMetresPerDegree;
    return kSourceVertexTolerance;
}

// Splits the live arcs in two: those of the restrict layer go into m_restrictArcs, the rest into
// the box index. As a side effect, it removes redundant vertices from the source arcs.
void PolylineConflictSolver::buildSrsArcTree()
{
    m_restrictArcs.clear();
    m_sourceArcIndex.removeAll();
    m_sourceArcCount = 0;
    if (m_topology == nullptr)
        return;
    const double tolerance = sourceVertexTolerance();
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (!isArcNotInLayer(arc, m_restrictLayerId)) {
            m_restrictArcs.push_back(arc);
            continue;
        }
        if (LineString* line = arc->getLineString())
            Algorithm::GeometryAlgorithm::removeRedundancyVertex(line, tolerance, true, false, false);
        // The box is taken after the thinning so that it fits the final vertices. Later vertex
        // moves do not update it; the index reflects the shape at the time it was built.
        const Geometries::Envelope box = arc->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        m_sourceArcIndex.insertRect(low, high, arc);
        ++m_sourceArcCount;
    }
}

void PolylineConflictSolver::buildRestrictSegmentTree()
{
    m_restrictSegmentIndex.removeAll();
    m_restrictSegments.clear();
    // Reads m_restrictArcs, so buildSrsArcTree() has to run first.
    buildSegmentTree(m_restrictArcs, m_restrictSegmentIndex, m_restrictSegments);
}

PolylineConflictSolver::ArcList PolylineConflictSolver::searchSourceArcs(double minX, double minY, double maxX,
                                                                         double maxY) const
{
    const double low[2] = {minX, minY};
    const double high[2] = {maxX, maxY};
    std::vector<TopoArc*> found;
    m_sourceArcIndex.searchRect(low, high, found);
    // Sorting by serial gives the same order from run to run, which addresses would not. It also
    // places equal pointers side by side, as std::unique needs.
    std::sort(found.begin(), found.end(), Algorithm::TopoSerialLess());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    ArcList arcs;
    for (TopoArc* arc : found)
        arcs.push_back(arc);
    return arcs;
}

// ---- Drivers --------------------------------------------------------------------

// A topology step may replace or delete arcs and nodes: the buffers keep
// their own line and ids and forget an arc that is gone (the serial tells a
// new arc at a freed address), the indexes are built again and the restrict
// nodes are taken from the arcs left.
void PolylineConflictSolver::refreshAfterCleanUp()
{
    // Maps the address of each living arc to its serial. Pointers held from before the clean-up
    // are only looked up as keys here and never followed, as they may lead to freed memory.
    std::unordered_map<const TopoArc*, std::uint64_t> live;
    if (m_topology != nullptr)
        for (const TopoArc* arc : m_topology->getTopoArcs())
            if (arc != nullptr)
                live[arc] = arc->getSerial();
    // An entry that lost its arc keeps its buffer and line, so it still takes part in the nearest
    // point search.
    for (auto& entry : m_buffers) {
        const auto found = live.find(entry->arc);
        if (found == live.end() || found->second != entry->arcSerial)
            entry->arc = nullptr;
    }
    // The groups forget the members a clean-up deleted (by the serials
    // recorded when they were made): a deleted member reads as null, never
    // as a freed arc or a new one at its address.
    if (m_groupSerials.size() == m_groups.size()) {
        // Built anew from the surviving members, as the old set may contain deleted arcs.
        m_groupedArcs.clear();
        for (std::size_t g = 0; g < m_groups.size(); ++g) {
            ArcList& group = m_groups[g];
            if (m_groupSerials[g].size() != group.size())
                continue;
            // Positions in the group are kept: a deleted member becomes null instead of being
            // erased, so the serials still line up by index. A place that is already null stays
            // null, because live holds no null key. The member at index 0 is checked too, but does
            // not enter m_groupedArcs.
            for (std::size_t k = 0; k < group.size(); ++k) {
                const auto found = live.find(group[k]);
                if (found == live.end() || found->second != m_groupSerials[g][k])
                    group[k] = nullptr;
                else if (k > 0)
                    m_groupedArcs.insert(group[k]);
            }
        }
    }
    // The order matters: the first call refills m_restrictArcs, which the second call and the loop
    // over the restrict nodes at the end both read.
    buildSrsArcTree();
    buildRestrictSegmentTree();
    // The moved nodes keep only the nodes still there (never compared by
    // serial while they may be gone).
    std::unordered_map<const TopoNode*, std::uint64_t> liveNodes;
    if (m_topology != nullptr)
        for (const TopoNode* node : m_topology->getTopoNodes())
            if (node != nullptr)
                liveNodes[node] = node->getSerial();
    std::vector<std::pair<const TopoNode*, std::uint64_t>> moved;
    // The set is emptied and filled again from the surviving records, so none of its old entries
    // has to be looked up.
    m_movedNodes.clear();
    for (const auto& record : m_movedNodeSerials) {
        const auto found = liveNodes.find(record.first);
        if (found != liveNodes.end() && found->second == record.second) {
            moved.push_back(record);
            m_movedNodes.insert(const_cast<TopoNode*>(record.first));
        }
    }
    m_movedNodeSerials.swap(moved);
    m_restrictNodes.clear();
    for (TopoArc* arc : m_restrictArcs) {
        if (arc->getStartNode() != nullptr)
            m_restrictNodes.insert(arc->getStartNode());
        if (arc->getEndNode() != nullptr)
            m_restrictNodes.insert(arc->getEndNode());
    }
}

// Sets up all that the passes need, in an order in which each step uses the one before: distances
// and layer number, widths by feature, node fitting, buffers, merging, indexes. False means there
// is no topology or no restrict layer, and nothing may be moved.
bool PolylineConflictSolver::prepareDisplacement()
{
    clearWorkingSets();
    deriveDistances(true);
    if (m_topology == nullptr || m_restrictLayer == nullptr)
        return false;
    cacRestrictBufferMap();
    if (m_nodeFitting)
        nodeFitingProcess();
    buildGeometryRTree();
    if (m_mergeMode)
        preProcess();
    // The source-arc and restrict segment indexes, and the restrict nodes
    // of the arcs the merge step left.
    refreshAfterCleanUp();
    return true;
}

void PolylineConflictSolver::process()
{
    if (!prepareDisplacement())
        return;
    ArcList pure;
    ArcList mixed;
    arcClassify(pure, mixed);
    aggregationArc(pure, m_groups);
    process0(m_groups);
    // The serials are recorded while the members are still alive, before the first clean-up. Null
    // members get 0, which keeps both lists the same length.
    m_groupSerials.clear();
    for (const ArcList& group : m_groups) {
        m_groupSerials.emplace_back();
        for (const TopoArc* member : group)
            m_groupSerials.back().push_back(member != nullptr ? member->getSerial() : 0);
    }
    // process1 receives the pure arcs that are not in m_groupedArcs.
    ArcList pass;
    for (TopoArc* arc : pure)
        if (m_groupedArcs.count(arc) == 0)
            pass.push_back(arc);
    // Of a group with more than two members, the last one is added as well: {A, B, C} contributes
    // C, while {A, B} contributes nothing.
    for (const ArcList& group : m_groups)
        if (group.size() > 2)
            pass.push_back(group.back());
    process1(pass);
    processTArcs();
    m_topology->normalize();
    m_topology->dealNodeArcTopology(63);
    // The clean-up just before may have deleted arcs, and the second processTArcs() needs living
    // arcs and indexes that match the moved lines.
    refreshAfterCleanUp();
    processTArcs();
    m_topology->normalize();
    m_topology->dealNodeArcTopology(63);
    // The cross-node clean-up needs live arcs and nodes.
    refreshAfterCleanUp();
    if (m_crossNodeCleanUp)
        processCrossNode();
}

bool exportConflictResult(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources,
                          const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results,
                          const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& errors, Topology* topology,
                          const std::string& flagField, const std::string& flagValue,
                          const Algorithm::AlgorithmVectorT<TopoArc*>& flagged)
{
    // Cleared first so that an error text found after restructGeometry() stems from this call and
    // not from an earlier one.
    StoreCore::LastError::clear();
    if (topology == nullptr)
        return StoreCore::LastError::fail("result layers", "no topology has been built");
    if (results.empty())
        return StoreCore::LastError::fail("result layers", "no result layer was given");
    // Fewer result layers than source layers are accepted, more are not: 3 results for 2 sources
    // stop here, before the builder is set up.
    if (results.size() > sources.size())
        return StoreCore::LastError::fail("result layers", std::to_string(results.size()) + " result layers for "
                                                                + std::to_string(sources.size())
                                                                + " source layers");
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(sources);
    builder.setResultLayers(results);
    builder.setResultErrorLayers(errors);
    builder.setTopology(topology);
    builder.setRestuctEntity(false);
    builder.setFlagField(flagField.c_str());
    builder.setFlagValue(flagValue.c_str());
    if (!flagged.empty())
        builder.setFlagArcs(flagged);
    // A reason already recorded during the writing is passed on; the general text is used only if
    // there is none.
    if (!builder.restructGeometry())
        return StoreCore::LastError::fail("result layers", StoreCore::LastError::has()
                                                               ? StoreCore::LastError::text()
                                                               : std::string("the features cannot be written"));
    return true;
}

bool PolylineConflictSolver::exportResultData()
{
    ArcList flagged;
    for (TopoArc* arc : m_flaggedArcs)
        flagged.push_back(arc);
    return exportConflictResult(m_sourceLayers, m_resultLayers, m_resultErrorLayers, getTopology(), m_flagField,
                                m_flagValue, flagged);
}

// ---- Toolbox --------------------------------------------------------------------

bool PolylineConflictSolver::isMoveNode(const TopoNode* node, int layer) const
{
    // A node may move when none of its arcs belongs to the layer. A null node or one without arcs
    // also gives true.
    if (node == nullptr)
        return true;
    for (const TopoArc* spoke : node->getArcSpokes())
        if (!isArcNotInLayer(spoke, layer))
            return false;
    return true;
}

// True when the four arc ends fall on exactly two different nodes. Direction does not matter: n1
// to n2 and n2 to n1 make the set {n1, n2}. Arcs that share only one end give three nodes and
// false.
bool PolylineConflictSolver::isArcNodeEqual(const TopoArc* a, const TopoArc* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    std::set<const TopoNode*, Algorithm::TopoSerialLess> nodes{a->getStartNode(), a->getEndNode(), b->getStartNode(),
                                                               b->getEndNode()};
    return nodes.size() == 2;
}

// Adds the ids of first, its own and its common ones, to the common list of second. With first =
// (0, 12) and a list of {1, 7} the result is {0, 12, 1, 7}. The set drops duplicates, so repeating
// the call changes nothing.
void PolylineConflictSolver::addArcLayerID(const TopoArc* first, TopoArc* second)
{
    if (first == nullptr || second == nullptr)
        return;
    std::set<std::pair<int, int>> pairs;
    pairs.emplace(first->getLayerID(), first->getID());
    const auto& firstCommon = first->getCommonFIDs();
    for (std::size_t k = 0; k + 1 < firstCommon.size(); k += 2)
        pairs.emplace(firstCommon[k], firstCommon[k + 1]);
    auto& target = second->getCommonFIDs();
    for (std::size_t k = 0; k + 1 < target.size(); k += 2)
        pairs.emplace(target[k], target[k + 1]);
    // Emptied only now, after its old pairs were copied into the set.
    target.clear();
    for (const auto& pair : pairs) {
        target.push_back(pair.first);
        target.push_back(pair.second);
    }
}

// Decides by the mix of arcs at the node. Without a source arc the answer is false, and so it is
// where a single source arc meets exactly two restrict arcs. Two source and two restrict arcs, or
// one of each, give true.
bool PolylineConflictSolver::isMoveResNode(const TopoNode* node, int restrictLayer) const
{
    if (node == nullptr)
        return false;
    std::size_t restrictSpokes = 0;
    std::size_t sourceSpokes = 0;
    for (const TopoArc* spoke : node->getArcSpokes())
        (isArcNotInLayer(spoke, restrictLayer) ? sourceSpokes : restrictSpokes)++;
    if (sourceSpokes == 0)
        return false;
    return !(sourceSpokes == 1 && restrictSpokes == 2);
}

// Tests whether moving this node to target would bring a source arc into contact with a restrict
// line. Only nodes with at least four arcs, two of them from source layers, are looked at. out
// receives the first contact found and is meaningful only when the result is true.
bool PolylineConflictSolver::isCacResNode(const TopoNode* node, int restrictLayer, const Point& target,
                                          Point& out) const
{
    if (node == nullptr || node->getArcSpokeSize() <= 3)
        return false;
    std::size_t sourceSpokes = 0;
    for (const TopoArc* spoke : node->getArcSpokes())
        if (isArcNotInLayer(spoke, restrictLayer))
            ++sourceSpokes;
    if (sourceSpokes < 2)
        return false;
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (!isArcNotInLayer(spoke, restrictLayer) || spoke->getPointsCount() < 2)
            continue;
        // The vertex of the spoke that sits at this node: the last one if the spoke ends here,
        // otherwise the first.
        const std::size_t i = spoke->getEndNode() == node ? spoke->getPointsCount() - 1 : 0;
        if (isCrossRestrictArc(spoke, i, target, m_restrictSegmentIndex, m_restrictSegments, out))
            return true;
    }
    return false;
}

// Moves one vertex and keeps the topology joined: if the vertex is an end of the arc, the matching
// ends of the other arcs at the node and the node itself follow. An index past the last vertex
// changes nothing.
void PolylineConflictSolver::movePointAt(TopoArc* arc, std::size_t i, const Point& p, bool allSpokes) const
{
    if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() == 0)
        return;
    const std::size_t last = arc->getPointsCount() - 1;
    auto moveNode = [&](TopoNode* node) {
        if (node == nullptr)
            return;
        for (TopoArc* spoke : node->getArcSpokes()) {
            // Without allSpokes the restrict arcs at the node keep their ends, even though the
            // node point itself moves.
            if (spoke == nullptr || spoke->getPointsCount() == 0
                || (!allSpokes && !isArcNotInLayer(spoke, m_restrictLayerId)))
                continue;
            if (spoke->getEndNode() == node)
                spoke->getPoint(spoke->getPointsCount() - 1) = p;
            // A closed spoke has both ends at the node.
            if (spoke->getStartNode() == node)
                spoke->getPoint(0) = p;
        }
        node->setPoint(p);
    };
    // Both tests are separate because an arc with a single point has its first and last vertex in
    // one.
    if (i == 0)
        moveNode(arc->getStartNode());
    if (i == last)
        moveNode(arc->getEndNode());
    // Sets inner vertices, and also an end vertex that has no node or whose arc was skipped as a
    // restrict arc above.
    if (i <= last)
        arc->getPoint(i) = p;
}

bool PolylineConflictSolver::isMovedNode(const TopoNode* node) const
{
    return m_movedNodes.count(const_cast<TopoNode*>(node)) != 0;
}

// The serial is stored once, at the first marking, while the node is alive. refreshAfterCleanUp()
// uses it to tell whether the node still exists.
void PolylineConflictSolver::markMovedNode(TopoNode* node)
{
    if (node != nullptr && m_movedNodes.insert(node).second)
        m_movedNodeSerials.emplace_back(node, node->getSerial());
}

// For moves in which restrict lines must hold their place: only source arcs follow the node.
void PolylineConflictSolver::movePoint(TopoArc* arc, std::size_t i, const Point& p) const
{
    movePointAt(arc, i, p, false);
}

// All arcs at the node follow, restrict arcs included.
void PolylineConflictSolver::movePoint2(TopoArc* arc, std::size_t i, const Point& p) const
{
    movePointAt(arc, i, p, true);
}

// Appends the segments of an arc to both containers. The value in the index is the position in
// segments, so the two must be filled and cleared together. If segments holds 5 entries, an arc
// with 4 points adds the numbers 5, 6 and 7.
void PolylineConflictSolver::buildSegmentTree(const TopoArc* arc, SegmentIndex& index, SegmentList& segments)
{
    if (arc == nullptr || arc->getPointsCount() < 2)
        return;
    for (std::size_t j = 0; j + 1 < arc->getPointsCount(); ++j) {
        const LineSegment segment(arc->getPoint(j), arc->getPoint(j + 1));
        const Geometries::Envelope box = segment.getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        index.insertRect(low, high, static_cast<std::uint64_t>(segments.size()));
        segments.push_back(segment);
    }
}

void PolylineConflictSolver::buildSegmentTree(const ArcList& arcs, SegmentIndex& index, SegmentList& segments)
{
    for (const TopoArc* arc : arcs)
        buildSegmentTree(arc, index, segments);
}

// Collects the surroundings of an arc for crossing tests: the arcs at both its nodes, of any
// layer, and the source arcs near it. The arc itself is left out. The output is appended to, so
// pass empty containers for a fresh set.
void PolylineConflictSolver::getSpokeAndSearchArcs(const TopoArc* arc, SegmentIndex& index,
                                                   SegmentList& segments) const
{
    if (arc == nullptr)
        return;
    ArcList collected;
    ArcSet seen;
    // An arc may turn up at both nodes and in the box search; seen lets it in once, so its
    // segments are not stored twice.
    auto take = [&](TopoArc* other) {
        if (other != nullptr && other != arc && seen.insert(other).second)
            collected.push_back(other);
    };
    for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
        if (node != nullptr)
            for (TopoArc* spoke : node->getArcSpokes())
                take(spoke);
    // The box is widened by the conflict distance on each side, so that arcs the displaced line
    // could reach are included.
    const Geometries::Envelope box = arc->getEnvelope();
    const double d = m_conflictDistance;
    for (TopoArc* other : searchSourceArcs(box.getMinX() - d, box.getMinY() - d, box.getMaxX() + d,
                                           box.getMaxY() + d))
        take(other);
    buildSegmentTree(collected, index, segments);
}

// Tells whether moving vertex i to p would make the arc properly cross a stored segment. Nothing
// is moved. An empty segment list gives false at once.
bool PolylineConflictSolver::isCrossRestrictArc(const TopoArc* arc, std::size_t i, const Point& p,
                                                const SegmentIndex& index, const SegmentList& segments)
{
    if (arc == nullptr || segments.empty())
        return false;
    const std::vector<LineSegment> moved = newSegmentsOfMove(arc, i, p);
    if (moved.size() == 2 && isProperCrossing(moved[0], moved[1]))
        return true;
    std::vector<std::uint64_t> found;
    for (const LineSegment& segment : moved) {
        searchSegments(index, segment, found);
        for (std::uint64_t k : found)
            if (k < segments.size() && isProperCrossing(segment, segments[k]))
                return true;
    }
    return false;
}

// Stricter than the version without out: a touch is enough. out is the first hit, searched from
// the segment towards vertex i + 1 and then by segment number, which need not be the hit nearest
// to p.
bool PolylineConflictSolver::isCrossRestrictArc(const TopoArc* arc, std::size_t i, const Point& p,
                                                const SegmentIndex& index, const SegmentList& segments, Point& out)
{
    if (arc == nullptr || segments.empty())
        return false;
    std::vector<std::uint64_t> found;
    for (const LineSegment& segment : newSegmentsOfMove(arc, i, p)) {
        searchSegments(index, segment, found);
        for (std::uint64_t k : found)
            if (k < segments.size() && isTouch(segment, segments[k], out))
                return true;
    }
    return false;
}

// Tests a free segment from p to q that belongs to no arc; touches count here too.
bool PolylineConflictSolver::isCrossRestrictArc(const Point& p, const Point& q, const SegmentIndex& index,
                                                const SegmentList& segments)
{
    if (segments.empty())
        return false;
    const LineSegment segment(p, q);
    std::vector<std::uint64_t> found;
    searchSegments(index, segment, found);
    Point touch;
    for (std::uint64_t k : found)
        if (k < segments.size() && isTouch(segment, segments[k], touch))
            return true;
    return false;
}

// Finds where the probe meets the arc. A hit on the lowest numbered segment wins, so if the probe
// meets the arc several times, out is the first along the arc and not the nearest to the probe. On
// a miss out is unchanged.
bool PolylineConflictSolver::lineSegmentIntersection(const LineSegment& probe, const TopoArc* arc,
                                                     double tolerance, Point& out)
{
    if (arc == nullptr || arc->getPointsCount() < 2)
        return false;
    // The index is built for this one call, so the cost grows with the length of the arc each
    // time.
    SegmentIndex index;
    for (std::size_t j = 0; j + 1 < arc->getPointsCount(); ++j) {
        const Geometries::Envelope box = LineSegment(arc->getPoint(j), arc->getPoint(j + 1)).getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        index.insertRect(low, high, static_cast<std::uint64_t>(j));
    }
    std::vector<std::uint64_t> found;
    searchSegments(index, probe, found);
    for (std::uint64_t j : found) {
        const LineSegment::IntersectionResult hit =
            LineSegment::Intersection(probe, LineSegment(arc->getPoint(j), arc->getPoint(j + 1)), tolerance);
        if (hit.first) {
            out = hit.second;
            return true;
        }
    }
    return false;
}

// Finds the restrict line that p conflicts with most closely. Only buffers that p lies in count,
// and each has its own distance: at 6 from a line with distance 7 and at 4 from one with distance
// 3, the first line is chosen although the second is nearer.
bool PolylineConflictSolver::cacNearestPoint(const Point& p, Point& out, const RestrictBuffer*& outBuffer) const
{
    outBuffer = nullptr;
    if (m_bufferIndex == nullptr)
        return false;
    Point query(p.getX(), p.getY());
    CartoKernel::GeometryRTree::GeometryList found;
    m_bufferIndex->search(&query, StoreCore::SpatialOperations_Intersects, found, false);
    double best = 0.0;
    for (Geometries::Geometry* buffer : found) {
        const auto entry = m_bufferMap.find(buffer);
        if (entry == m_bufferMap.end() || entry->second->line == nullptr)
            continue;
        Point candidate;
        // A line on which p lies exactly is skipped here, as it offers no other point to measure
        // from.
        if (!nearestOtherPoint(p, entry->second->line, candidate))
            continue;
        const double distance = Point::Distance(p, candidate, false);
        // A null outBuffer marks the first candidate, so best needs no special start value. On a
        // tie the earlier candidate stays. The returned entry is owned by m_buffers and is valid
        // until clearBuffers().
        if (outBuffer == nullptr || distance < best) {
            best = distance;
            out = candidate;
            outBuffer = entry->second;
        }
    }
    return outBuffer != nullptr;
}

// Tidies an arc after its vertices were moved. Loops are removed first, then the sharp angles are
// simplified on the repaired points, with a tolerance of 5 degrees in radians, about 0.087.
void PolylineConflictSolver::finishArc(TopoArc* arc) const
{
    if (arc == nullptr || arc->getLineString() == nullptr)
        return;
    const double fuzzy = m_topology != nullptr ? m_topology->getFuzzyTolerance() : 0.0;
    const double epsilon = m_topology != nullptr ? m_topology->getIntersectionEpsilon() : 0.0;
    repairSelfIntersection(arc->getLineString(), fuzzy, epsilon);
    CartoKernel::LineStringSimplifier::simplifyThreePointAngle2(arc->getLineString(), m_acuteAngleTolerance, false);
}

} // namespace RefineOps
} // namespace Vel
