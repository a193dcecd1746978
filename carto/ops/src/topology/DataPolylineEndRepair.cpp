/*
 * Tidies the free ends of lines: an end whose last segment is short, and whose bend fits the
 * limits, loses its last vertex or has its last two replaced by a projected point. Stores, filters
 * and tolerances are collected first, buildTopology() passes them to the check inside m_frame,
 * process() edits the arcs in place, and exportResultData() writes them to the result layers. Only
 * ends at nodes with a single spoke qualify, so junctions are not moved.
 */
#include <CartoOps/topology/DataPolylineEndRepair.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// Self-intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes.
constexpr std::uint64_t kEndRepairTopoProcessType = 63;
constexpr std::uint16_t kEndRepairCleanFlags = 63;
constexpr double kEndRepairAngleTolerance = 1e-9;
// One feature a piece of line, joined pieces not rejoined.
constexpr unsigned char kEndRepairArcEntityStyle = 1;
constexpr unsigned char kEndRepairRestructSingleGeo = 8;

// An end is free when exactly one arc spoke meets its node; a missing node counts as not free.
bool endRepairDangling(const TopoNode* node)
{
    return node != nullptr && node->getArcSpokes().size() == 1;
}

} // namespace

DataPolylineEndRepair::DataPolylineEndRepair()
{
    m_frame.setIsProcess(false);
}

DataPolylineEndRepair::~DataPolylineEndRepair()
{
    reset();
}

DataPolylineEndRepair* DataPolylineEndRepair::create()
{
    return new (std::nothrow) DataPolylineEndRepair();
}

void DataPolylineEndRepair::destroy(DataPolylineEndRepair*& op)
{
    delete op;
    op = nullptr;
}

void DataPolylineEndRepair::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataPolylineEndRepair::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void DataPolylineEndRepair::addFilterSelections(DataStore* store, const FidList& fids)
{
    TopologyEditFrame::addSelection(m_filters, store, fids);
}

// The condition is resolved to feature IDs during this call, and the other overload adds them.
// When nothing matches, a selection the store already has is left as it is.
void DataPolylineEndRepair::addFilterSelections(DataStore* store, const char* where)
{
    if (store == nullptr)
        return;
    const FidList fids = TopologyEditFrame::selectWhere(store, where);
    if (!fids.empty()) {
        addFilterSelections(store, fids);
        return;
    }
    // A condition matching nothing selects nothing: the layer's entry
    // stays, empty, so the build reads none of it.
    if (TopologyEditFrame::selectionOf(m_filters, store) == nullptr)
        m_filters.emplace_back(store, FidList());
}

void DataPolylineEndRepair::addNameField(const char* name)
{
    // Like the tolerance setters below, this writes straight to the check in m_frame, so no second
    // copy of the setting has to be kept in step.
    m_frame.getDataSpatialCheck()->addNameFields(name != nullptr ? name : "");
}

void DataPolylineEndRepair::setFuzzyTolerance(double value)
{
    m_frame.getDataSpatialCheck()->setFuzzyTolerance(value);
}

void DataPolylineEndRepair::setIntersectionEpsilon(double value)
{
    m_frame.getDataSpatialCheck()->setIntersectionEpsilon(value);
}

void DataPolylineEndRepair::setRedundancyVertexTolerance(double value)
{
    m_frame.getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

double DataPolylineEndRepair::getFuzzyTolerance() const
{
    return m_frame.getDataSpatialCheck()->getFuzzyTolerance();
}

double DataPolylineEndRepair::getIntersectionEpsilon() const
{
    return m_frame.getDataSpatialCheck()->getIntersectionEpsilon();
}

double DataPolylineEndRepair::getRedundancyVertexTolerance() const
{
    return m_frame.getDataSpatialCheck()->getRedundancyVertexTolerance();
}

void DataPolylineEndRepair::setPrecision(int precision)
{
    m_frame.getDataSpatialCheck()->setPrecision(precision);
}

void DataPolylineEndRepair::setTesselationMode(bool value)
{
    m_frame.getDataSpatialCheck()->setTesselationMode(value);
}

void DataPolylineEndRepair::setSplitArcCheckDuplicate(bool value)
{
    m_frame.getDataSpatialCheck()->setSplitArcCheckDuplicate(value);
}

// Returns at once when a topology is built or no source was added, so sources and filters given
// after the build are not passed on. Sources are registered before the filters that refer to them.
void DataPolylineEndRepair::buildTopology()
{
    if (m_frame.isBuilt() || m_sources.empty())
        return;
    OverlayOps::DataSpatialCheck& check = *m_frame.getDataSpatialCheck();
    for (DataStore* store : m_sources)
        check.addOriginDataStore(store);
    for (const auto& filter : m_filters)
        check.addOriginDataStoreFilter(filter.first, filter.second);
    check.setTopoProcessType(kEndRepairTopoProcessType);
    check.setDistinguishLayerIDOfNameID(false);
    m_frame.buildTopology(TopologyEditFrame::BuildSettings());
}

// Tests one end against all limits and changes nothing. The end segment must be short both in
// itself and relative to the whole line, and the bend limit works in opposite directions: project
// mode wants a nearly straight end, the other mode a sharply bent one.
bool DataPolylineEndRepair::isRepairEnd(const LineString& line, bool atStart, const EndLimits& limits)
{
    const std::size_t n = line.getPointsCount();
    if (n < 3)
        return false;
    // Counted inward from the chosen end: e is the end vertex, f its neighbour and g the third,
    // which is why a line needs three vertices to be tested.
    const Point& e = line.getPoint(atStart ? 0 : n - 1);
    const Point& f = line.getPoint(atStart ? 1 : n - 2);
    const Point& g = line.getPoint(atStart ? 2 : n - 3);
    const double s = std::hypot(f.getX() - e.getX(), f.getY() - e.getY());
    // Written as a negated comparison so that a NaN length is rejected as well.
    if (!(s <= limits.endTwoPointLength))
        return false;
    // The bend is how far the angle lies from pi: a straight run gives 0, and an angle of 3.0
    // gives about 0.14.
    const double bend = std::fabs(M_PI - GeometryAlgorithm::cacAngle(f, e, g, kEndRepairAngleTolerance));
    if (limits.projectMode ? !(bend <= limits.endAngle) : !(bend >= limits.endAngle))
        return false;
    // An end segment of 2 on a line of 50 gives 0.04 and passes a scale of 0.05, while on a line
    // of 20 it gives 0.1 and fails.
    const double length = line.getLength();
    // A line of no length has no end to measure against it.
    return length > 0.0 && s / length <= limits.endLengthScale;
}

// Shortens the line by one vertex in either mode and never below two. Without project mode the end
// vertex is dropped, so the line ends at its neighbour; in project mode the neighbour is also
// overwritten with the projected point.
void DataPolylineEndRepair::repairEnd(LineString& line, bool atStart, bool projectMode)
{
    const std::size_t n = line.getPointsCount();
    if (n <= 2)
        return;
    LineString::PointVector& points = line.getPoints();
    if (!projectMode) {
        line.erase(atStart ? points.begin() : points.end() - 1);
        return;
    }
    const Point e = line.getPoint(atStart ? 0 : n - 1);
    const Point f = line.getPoint(atStart ? 1 : n - 2);
    const Point g = line.getPoint(atStart ? 2 : n - 3);
    Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(f, g, e, foot, kEndRepairAngleTolerance);
    if (atStart) {
        line.erase(points.begin());
        line.getPoint(0) = foot;
    } else {
        line.erase(points.end() - 1);
        // After the erase the last index is n - 2: of five vertices, 4 is removed and 3 takes the
        // new point.
        line.getPoint(n - 2) = foot;
    }
}

void DataPolylineEndRepair::repairArcEnd(TopoArc& arc, bool atStart)
{
    LineString* line = arc.getLineString();
    if (line != nullptr && isRepairEnd(*line, atStart, m_limits))
        repairEnd(*line, atStart, m_limits.projectMode);
}

// Expects an arc with at least one free end, which process() ensures. The nodes are not touched
// here, only the line's vertices.
void DataPolylineEndRepair::repairTopoArc(TopoArc& arc)
{
    const bool startFree = endRepairDangling(arc.getStartNode());
    const bool endFree = endRepairDangling(arc.getEndNode());
    if (startFree && endFree) {
        repairArcEnd(arc, true);
        // Repairing the start may have cut a three-vertex line to two, which leaves nothing to
        // repair at the other end. Otherwise the second test measures the line as already
        // shortened.
        if (arc.getPointsCount() <= 2)
            return;
        repairArcEnd(arc, false);
        return;
    }
    // Exactly one end is free here, so endFree alone tells which: true selects the end, false the
    // start.
    repairArcEnd(arc, !endFree);
}

bool DataPolylineEndRepair::process()
{
    Topology* topology = getTopology();
    if (topology == nullptr)
        return LastError::fail("end repair", "no topology has been built");
    // In the topology's node order, each arc once.
    std::vector<TopoArc*> candidates;
    std::set<const TopoArc*> met;
    for (TopoNode* node : topology->getTopoNodes()) {
        if (!endRepairDangling(node))
            continue;
        // A dangling node has just this one spoke. Closed arcs and two-point arcs are left out,
        // the latter because no vertex could be removed.
        TopoArc* arc = node->getSpoke(0);
        if (arc == nullptr || arc->getStartNode() == arc->getEndNode() || arc->getPointsCount() == 2)
            continue;
        // An arc with two free ends is reached from both of its nodes, but must be repaired only
        // once.
        if (met.insert(arc).second)
            candidates.push_back(arc);
    }
    for (TopoArc* arc : candidates)
        repairTopoArc(*arc);
    // The repairs moved line ends without updating the nodes, so the topology is brought into
    // order afterwards. This runs even without candidates, before that case is reported as a
    // failure. Success means candidates existed, not that an end met the limits.
    topology->normalize();
    topology->dealNodeArcTopology(kEndRepairCleanFlags);
    if (candidates.empty())
        return LastError::fail("end repair", "no line has a dangling end to repair");
    return true;
}

bool DataPolylineEndRepair::exportResultData()
{
    if (m_sources.empty() || m_results.empty())
        return LastError::fail("end repair export", "no source or result layer");
    Topology* topology = getTopology();
    if (topology == nullptr)
        return LastError::fail("end repair export", "no topology has been built");
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_sources);
    builder.setResultLayers(m_results);
    builder.setTopology(topology);
    builder.setIdentityWithNameID(false);
    builder.setRestuctEntity(true);
    builder.setArcEntityStyle(kEndRepairArcEntityStyle);
    builder.setRestuctSingleGeo(kEndRepairRestructSingleGeo);
    // An error text that is already set is carried into the new message, so the more exact cause
    // is not lost; the general wording serves only when there is none.
    if (!builder.restructGeometry())
        return LastError::fail("end repair export", LastError::has() ? LastError::text()
                                                                     : std::string("the result layers were not written"));
    return true;
}

// Drops the topology along with the lists of stores and filters, without destroying the stores.
// The limits in m_limits stay in force for the next run.
void DataPolylineEndRepair::reset()
{
    m_frame.reset();
    m_sources.clear();
    m_filters.clear();
    m_results.clear();
}

} // namespace CartoKernel
} // namespace Vel
