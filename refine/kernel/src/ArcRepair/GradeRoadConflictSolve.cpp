/*
 * Measures how close the arcs of a topology come to each other, against the sum of their layer
 * buffers. process() runs three steps that depend on each other: it fills the neighbour and
 * distance indexes, examines the arcs in a fixed order against near arcs and arcs sharing a node,
 * then finds a side polygon for each record it can place on its arc. Records are listed in
 * m_adjacentInfos and grouped by key into m_processUnits, which points to the same objects. A run
 * starts by clearing the earlier records.
 */
#include <RefineKernel/ArcRepair/GradeRoadConflictSolve.h>

#include <CartoKernel/arcedit/TopoArcNeighbour.h>
#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Where dealProcessUnits looks for a record's point on its arc.
constexpr double kHitTolerance = 1e-4;

// One arc in the order of examination.
struct ExaminedArc {
    TopoArc* arc;
    int layerID;
    // Spokes at the start node plus those at the end node; a missing node adds 0.
    std::size_t spokeSum;
    double length;
    // Index in the topology's arc list, unique to each entry and so the last tie-break.
    std::size_t position;
};

std::size_t spokesAt(const TopoNode* node)
{
    return node == nullptr ? 0 : node->getArcSpokeSize();
}

bool isEndNodeOf(const TopoNode* node, const TopoArc* arc)
{
    return node != nullptr && (node == arc->getStartNode() || node == arc->getEndNode());
}

} // namespace

// Counterpart of the create() call in the constructor: the index is given back through its own
// class, not by a plain delete.
void GradeRoadConflictSolve::NeighbourRelease::operator()(CartoKernel::TopoArcNeighbour* index) const
{
    CartoKernel::TopoArcNeighbour::destroy(index);
}

void GradeRoadConflictSolve::DistanceRelease::operator()(CartoKernel::LineStringDistance* index) const
{
    CartoKernel::LineStringDistance::destroy(index);
}

GradeRoadConflictSolve::GradeRoadConflictSolve()
    : m_lineDistance(CartoKernel::LineStringDistance::create()),
      m_arcNeighbour(CartoKernel::TopoArcNeighbour::create())
{
}

GradeRoadConflictSolve::~GradeRoadConflictSolve() = default;

GradeRoadConflictSolve* GradeRoadConflictSolve::create()
{
    return new GradeRoadConflictSolve();
}

// Takes the pointer by reference and nulls it, so the caller keeps no dangling pointer; null input
// is harmless.
void GradeRoadConflictSolve::destroy(GradeRoadConflictSolve*& object)
{
    delete object;
    object = nullptr;
}

// A layer without an entry has width 0, so its arcs add nothing to the reach.
double GradeRoadConflictSolve::getLayerBuffer(int layerID) const
{
    const auto found = m_layerBuffers.find(layerID);
    return found == m_layerBuffers.end() ? 0.0 : found->second;
}

void GradeRoadConflictSolve::setRestrictLayerIDs(const Algorithm::AlgorithmVectorT<int>& layerIDs)
{
    for (int layerID : layerIDs)
        m_restrictLayerIDs.insert(layerID);
}

void GradeRoadConflictSolve::process()
{
    // Without a topology the records of an earlier run stay as they are, because clearRecords is
    // called only in the second step.
    if (m_topology == nullptr)
        return;
    buildArcDisTree();
    processAdjacentInfo();
    dealProcessUnits();
}

void GradeRoadConflictSolve::buildArcDisTree()
{
    // A second run would otherwise list every arc twice.
    m_arcNeighbour->reset();
    m_lineDistance->reset();
    if (m_topology == nullptr)
        return;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        m_arcNeighbour->addTopoArc(arc);
        m_lineDistance->addLine(arc->getLineString());
    }
    // The neighbour index answers only once triangulated and tabled.
    m_arcNeighbour->buildDelaunayTopo();
    m_arcNeighbour->cacAdjacentInfo();
}

void GradeRoadConflictSolve::processAdjacentInfo()
{
    clearRecords();
    if (m_topology == nullptr)
        return;
    // The sort keys are taken once per arc, so that the comparison need not measure lines again.
    std::vector<ExaminedArc> order;
    const auto& arcs = m_topology->getTopoArcs();
    order.reserve(arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArc* arc = arcs[i];
        if (arc == nullptr)
            continue;
        const LineString* line = arc->getLineString();
        order.push_back({arc, arc->getLayerID(), spokesAt(arc->getStartNode()) + spokesAt(arc->getEndNode()),
                         line == nullptr ? 0.0 : line->getLength(), i});
    }
    // Lower layer first, then more spokes, then greater length, then list position. An arc of
    // layer 1 with 4 spokes precedes one of layer 2 with 9, but follows one of layer 1 with 6. As
    // positions differ, no two entries tie and the order is the same from run to run.
    std::sort(order.begin(), order.end(), [](const ExaminedArc& a, const ExaminedArc& b) {
        if (a.layerID != b.layerID)
            return a.layerID < b.layerID;
        if (a.spokeSum != b.spokeSum)
            return a.spokeSum > b.spokeSum;
        if (a.length != b.length)
            return a.length > b.length;
        return a.position < b.position;
    });
    for (const ExaminedArc& entry : order) {
        const double width = widthOf(entry.arc);
        cacRealAdjacent(entry.arc, width, m_adjacentInfos);
        cacSpokeAdjacent(entry.arc, width, m_adjacentInfos);
    }

    // Units are numbered in the order their keys first appear: keys 7, 3, 7 give unit 0 with the
    // first and third record and unit 1 with the second. The emplace offers the next free index,
    // and a new list is added only if the key was new.
    std::map<std::uint64_t, std::size_t> unitOfKey;
    for (AdjacentArcInformation* info : m_adjacentInfos) {
        const auto known = unitOfKey.emplace(info->key, m_processUnits.size());
        if (known.second)
            m_processUnits.emplace_back();
        m_processUnits[known.first->second].push_back(info);
    }
}

void GradeRoadConflictSolve::dealProcessUnits()
{
    for (AdjacentInfoList& unit : m_processUnits) {
        for (auto it = unit.rbegin(); it != unit.rend(); ++it) {
            AdjacentArcInformation* info = *it;
            const LineString* line = info->arc == nullptr ? nullptr : info->arc->getLineString();
            int segment = -1;
            Point hit;
            double distance = 0.0;
            // A record is skipped, keeping its sidePolygon, when its point is not found on the
            // line or the segment lacks an end vertex. A line of 4 points has segments 0 to 2;
            // segment 3 fails because 3 + 1 >= 4. The count is read only after a hit, so a null
            // line must not report one.
            if (!Algorithm::GeometryAlgorithm::hitOutline(line, info->arcPoint, kHitTolerance, &hit, &segment,
                                                          &distance, false, true, true,
                                                          Algorithm::GeometryAlgorithm::GeoALG_ZERO)
                || segment < 0 || static_cast<std::size_t>(segment) + 1 >= line->getPointsCount())
                continue;
            const int side = Algorithm::GeometryAlgorithm::cacLeftRightOn(
                line->getPoint(segment), line->getPoint(segment + 1), info->sidePoint,
                Algorithm::GeometryAlgorithm::GeoALG_ZERO);
            // The face the arc would give way into: the side away from the
            // conflict.
            if (side == 1)
                info->sidePolygon = info->arc->getRightPolygon();
            else if (side == 2)
                info->sidePolygon = info->arc->getLeftPolygon();
        }
    }
}

void GradeRoadConflictSolve::cacRealAdjacent(TopoArc* arc, double width, AdjacentInfoList& infos)
{
    CartoKernel::TopoArcNeighbour::ArcList neighbours;
    m_arcNeighbour->getTopoArcAdjacentInfo(arc, neighbours);
    const LineString* line = arc->getLineString();
    for (const TopoArc* other : neighbours) {
        if (other == nullptr)
            continue;
        Measure measure;
        measure.other = other;
        // With buffers of 3 and 2 and an epsilon of 0.1 the reach is 5.1.
        measure.reach = width + widthOf(other) + m_distanceEpsilon;
        // Unbounded: a bound makes the measure fail as soon as one vertex
        // lies beyond it.
        measure.distance =
            m_lineDistance->calcMinDis(line, other->getLineString(), &measure.onArc, &measure.onOther, -1.0);
        judgeMeasure(arc, measure, infos);
    }
}

// Arcs joined at a node have distance 0 there, which says nothing about a conflict, so they are
// measured without the stretch near the shared node.
void GradeRoadConflictSolve::cacSpokeAdjacent(TopoArc* arc, double width, AdjacentInfoList& infos)
{
    std::vector<const TopoArc*> others;
    for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
        // With fewer than two spokes the node joins no second arc; this also skips a null node.
        if (spokesAt(node) < 2)
            continue;
        // An arc that shares both end nodes is found at each of them, and the search in others
        // keeps it from being measured twice.
        for (const TopoArc* other : node->getArcSpokes())
            if (other != nullptr && other != arc && std::find(others.begin(), others.end(), other) == others.end())
                others.push_back(other);
    }
    for (const TopoArc* other : others) {
        Measure measure;
        measure.other = other;
        measure.reach = widthOf(other) + width + m_distanceEpsilon;
        cacExceptNodeMaxDis(arc, other, measure);
        judgeMeasure(arc, measure, infos);
    }
}

void GradeRoadConflictSolve::cacExceptNodeMaxDis(const TopoArc* arc, const TopoArc* other, Measure& measure)
{
    const LineString* otherLine = other->getLineString();
    // Returning early leaves the distance in the measure as it was handed in.
    if (otherLine == nullptr || otherLine->getPointsCount() == 0)
        return;
    const std::size_t count = otherLine->getPointsCount();
    std::size_t first = 0;
    std::size_t leftAtEnd = 0;
    // Only ends shared with the arc are trimmed. Of 10 vertices, with 2 in reach at the start and
    // 3 at the end, vertices 2 to 6 remain (10 - 1 - 3 = 6).
    if (isEndNodeOf(other->getStartNode(), arc))
        first = getNodeBufferPointIndex(otherLine, true, other->getStartNode()->getPoint(), measure.reach);
    if (isEndNodeOf(other->getEndNode(), arc))
        leftAtEnd = getNodeBufferPointIndex(otherLine, false, other->getEndNode()->getPoint(), measure.reach);
    // The whole arc lies within reach of the shared nodes.
    if (first + leftAtEnd >= count)
        return;
    cacNewLineToLineDis(arc, otherLine, first, count - 1 - leftAtEnd, measure);
}

void GradeRoadConflictSolve::cacNewLineToLineDis(const TopoArc* arc, const LineString* otherLine,
                                                 std::size_t first, std::size_t last, Measure& measure)
{
    const LineString* line = arc->getLineString();
    // A single vertex makes no line, so it is measured as a point; if no nearest point is found,
    // the distance stays unset.
    if (first == last) {
        const Point& vertex = otherLine->getPoint(first);
        if (CartoKernel::LineStringDistance::cacGeoNearestPoint(vertex, line, measure.onArc, false)) {
            measure.onOther = vertex;
            measure.distance = Point::Distance(vertex, measure.onArc, true);
        }
        return;
    }
    Geometries::GeoVectorT<Point> points;
    for (std::size_t i = first; i <= last; ++i)
        points.push_back(otherLine->getPoint(i));
    const Algorithm::OwnedGeometry<LineString> part(Geometries::GeometryFactory::createLineString(points));
    // The trimmed part goes in first here, unlike in cacRealAdjacent, so the two result points are
    // passed in swapped order too.
    measure.distance = m_lineDistance->calcMinDis(part.get(), line, &measure.onOther, &measure.onArc, -1.0);
}

// Counts the vertices from the chosen end up to the first one beyond reach. Distances 0, 3, 5, 6,
// 4 with reach 5 give 3: a vertex exactly at reach counts, and one that comes back into reach
// later does not.
std::size_t GradeRoadConflictSolve::getNodeBufferPointIndex(const LineString* line, bool fromStart,
                                                            const Point& node, double reach)
{
    const std::size_t count = line->getPointsCount();
    const double squaredReach = reach * reach;
    std::size_t within = 0;
    while (within < count) {
        const Point& p = line->getPoint(fromStart ? within : count - 1 - within);
        const double dx = p.getX() - node.getX();
        const double dy = p.getY() - node.getY();
        if (dx * dx + dy * dy > squaredReach)
            break;
        ++within;
    }
    return within;
}

void GradeRoadConflictSolve::judgeMeasure(TopoArc*, const Measure&, AdjacentInfoList&) const {}

double GradeRoadConflictSolve::widthOf(const TopoArc* arc) const
{
    return getLayerBuffer(arc->getLayerID());
}

void GradeRoadConflictSolve::clearRecords()
{
    // The units and the list hold plain pointers to the records, so they are emptied before the
    // owning container.
    m_processUnits.clear();
    m_adjacentInfos.clear();
    m_ownedInfos.clear();
}

} // namespace RefineKernel
} // namespace Vel
