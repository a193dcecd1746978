// TopoArcProcessor: the object, the detection of doubtful positions, the
// erasure of backtrack vertices and the processing loop.

#include <RefineKernel/ArcSnap/TopoArcProcessor.h>

#include "../PointOnLine.h"

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TopologyUtil;
using ArcSnap::ArcVertexLess;
using Geometries::LineString;
using Geometries::Point;

namespace {

// A vertex is straight when the angle through it differs from pi by at most
// this much.
const double kStraightAngleTolerance = 0.001;

} // namespace

std::size_t TopoArcProcessor::VertexKeyHash::operator()(const VertexKey& key) const
{
    return std::hash<const void*>()(key.arc) ^ (std::hash<std::uint64_t>()(key.vertexIndex) * 0x9e3779b97f4a7c15ULL);
}

TopoArcProcessor::TopoArcProcessor() = default;

TopoArcProcessor::~TopoArcProcessor()
{
    reset();
}

TopoArcProcessor* TopoArcProcessor::create()
{
    return new TopoArcProcessor();
}

void TopoArcProcessor::destroy(TopoArcProcessor*& processor)
{
    if (processor == nullptr)
        return;
    processor->reset();
    delete processor;
    processor = nullptr;
}

void TopoArcProcessor::reset()
{
    m_intersectionInfos.clear();
    m_delVertices.clear();
    m_delVertexKeys.clear();
    m_units.clear();
    // A pass hands its copies to the topology before it resets; copies
    // still held here (a snapping step called on its own) are destroyed.
    m_lines.clear();
}

void TopoArcProcessor::getIntersectInformation(Geometries::GeoVectorT<Point>& points) const
{
    points.clear();
    for (const IntersectionInformation& position : m_intersectionInfos)
        points.push_back(m_lines.point(position.arc, position.vertexIndex));
}

// ---- Static tests ---------------------------------------------------------------------------

bool TopoArcProcessor::hasCommonNode(const TopoArc* a, const TopoArc* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    const TopoNode* as = a->getStartNode();
    const TopoNode* ae = a->getEndNode();
    const TopoNode* bs = b->getStartNode();
    const TopoNode* be = b->getEndNode();
    return (as != nullptr && (as == bs || as == be)) || (ae != nullptr && (ae == bs || ae == be));
}

bool TopoArcProcessor::isFirstEndPointCommon(bool hasCommon, std::uint64_t index, std::uint64_t lastIndex,
                                             const TopoArc* near, const TopoArc* arc)
{
    if (!hasCommon || near == nullptr || arc == nullptr || near->getPointsCount() == 0 || arc->getPointsCount() == 0)
        return false;
    if (index != 0 && index != lastIndex)
        return false;
    const Point& end = index == 0 ? near->getStartPoint() : near->getEndPoint();
    return end == arc->getStartPoint() || end == arc->getEndPoint();
}

bool TopoArcProcessor::blOnArc(const Point* point, const TopoArc* arc)
{
    if (point == nullptr || arc == nullptr)
        return false;
    return ArcSnap::pointOnLine(*point, arc->getLineString());
}

bool TopoArcProcessor::blOnArc(const GeosBridge::PreparedGeometry* point, const TopoArc* arc)
{
    if (point == nullptr || arc == nullptr || arc->getLineString() == nullptr)
        return false;
    return GeosBridge::GeometryPreparedAlgo::preparedtouches(point, arc->getLineString()) ||
        GeosBridge::GeometryPreparedAlgo::preparedwithin(point, arc->getLineString());
}

// ---- Detection ------------------------------------------------------------------------------

bool TopoArcProcessor::processDoubtablePos()
{
    if (m_topology == nullptr)
        return false;
    detect(false);
    return true;
}

void TopoArcProcessor::detect(bool flaggedOnly)
{
    m_delVertices.clear();
    m_delVertexKeys.clear();
    // Positions of an earlier detection name arcs that a clean-up or a
    // small-angle pass since may have freed: a detection replaces them.
    m_intersectionInfos.clear();
    if (m_topology == nullptr)
        return;
    // Every segment of every arc, each under the box of its two ends; when
    // only flagged arcs are tested, the segments of the arcs within epsilon
    // of a flagged arc's envelope, which hold every segment a flagged
    // vertex can meet.
    std::unordered_set<const TopoArc*> near;
    if (flaggedOnly) {
        std::vector<TopoArc*> found;
        for (TopoArc* arc : m_topology->getTopoArcs()) {
            if (arc == nullptr || !TopologyUtil::isTopoArcFlag(arc, kPositionFlag))
                continue;
            Geometries::Envelope box = arc->getEnvelope();
            box.expandBy(m_distanceEpsilon);
            found.clear();
            m_topology->searchTopoArcs(box, found);
            near.insert(found.begin(), found.end());
        }
        if (near.empty())
            return;
    }
    ArcSnap::SegmentIndex index;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && arc->getPointsCount() > 1 && (!flaggedOnly || near.count(arc) != 0))
            index.addLine(arc, arc->getLineString());
    index.build();

    // Segment by segment, each vertex is tested once: vertex s of the
    // segment (s, arc), and at the arc's last segment its last vertex too,
    // unless the arc is closed and that vertex is its first.
    std::vector<std::uint64_t> hits;
    for (const ArcSnap::SegmentIndex::Segment& segment : index.segments()) {
        TopoArc* arc = segment.second;
        if (flaggedOnly && !TopologyUtil::isTopoArcFlag(arc, kPositionFlag))
            continue;
        testVertex(arc, segment.first, index, hits);
        if (segment.first + 2 == arc->getPointsCount() && !ArcSnap::closedByNodes(arc))
            testVertex(arc, segment.first + 1, index, hits);
    }
    ArcSnap::removeDuplicateDoubtablePos(m_intersectionInfos);
    flagDoubtablePosArc();
}

void TopoArcProcessor::testVertex(TopoArc* arc, std::uint64_t u, const ArcSnap::SegmentIndex& index,
                                  std::vector<std::uint64_t>& hits)
{
    const double epsilon2 = m_distanceEpsilon * m_distanceEpsilon;
    const LineString* line = arc->getLineString();
    const std::uint64_t last = line->getPointsCount() - 1;
    const Point p = line->getPoint(u);
    hits.clear();
    index.search(p, m_distanceEpsilon, hits);
    for (std::uint64_t id : hits) {
        const std::uint64_t w = index.segments()[id].first;
        TopoArc* near = index.segments()[id].second;
        if (near == arc)
            continue;
        const LineString* nearLine = near->getLineString();
        const bool common = hasCommonNode(arc, near);
        if (common && (u == 0 || u == last)) {
            // The vertex is the shared node itself.
            if (p == nearLine->getStart() || p == nearLine->getEnd())
                continue;
        }
        const Point& q0 = nearLine->getPoint(w);
        const Point& q1 = nearLine->getPoint(w + 1);
        const double d0 = Point::Distance(p, q0, false);
        const double d1 = Point::Distance(p, q1, false);
        const bool crossing =
            GeometryAlgorithm::checkLineSegmentToCircle(p, m_distanceEpsilon, q0, q1, GeometryAlgorithm::GeoALG_ZERO);
        IntersectionInformation position;
        position.arc = arc;
        position.vertexIndex = u;
        position.nearArc = near;
        if (crossing) {
            const std::uint64_t nearLast = nearLine->getPointsCount() - 1;
            if (d0 <= epsilon2 && getFirstDelInIntersectResult(common, w, nearLast, near, q0, arc, u))
                continue;
            if (d1 <= epsilon2 && getFirstDelInIntersectResult(common, w + 1, nearLast, near, q1, arc, u))
                continue;
            const ArcSnap::CircleHit hit = ArcSnap::classifyCrossingSegment(d0, d1, epsilon2);
            if (ArcSnap::nearIndexesOf(hit, w, position.nearIndex1, position.nearIndex2))
                m_intersectionInfos.push_back(position);
        } else if (d0 < epsilon2 && d1 < epsilon2) {
            // The whole segment strictly inside the circle.
            position.nearIndex1 = w;
            position.nearIndex2 = w + 1;
            m_intersectionInfos.push_back(position);
        }
    }
}

bool TopoArcProcessor::getFirstDelInIntersectResult(bool hasCommon, std::uint64_t index, std::uint64_t lastIndex,
                                                    const TopoArc* near, const Point& nearPoint, TopoArc* arc,
                                                    std::uint64_t u)
{
    if (!isFirstEndPointCommon(hasCommon, index, lastIndex, near, arc))
        return false;
    const LineString* line = arc->getLineString();
    if (u == 0 || u + 1 >= line->getPointsCount())
        return false;
    const Point& c = line->getPoint(u);
    const Point& previous = line->getPoint(u - 1);
    const Point& next = line->getPoint(u + 1);
    const Point middle((c.getX() + nearPoint.getX()) / 2.0, (c.getY() + nearPoint.getY()) / 2.0);
    if (Point::Distance(previous, middle, false) > m_distanceEpsilon * m_distanceEpsilon)
        return false;
    if (!m_delVertexKeys.insert(VertexKey{arc, u}).second)
        return false;
    DelVertex record;
    record.arc = arc;
    record.vertexIndex = u;
    const double angle = GeometryAlgorithm::cacAngle(c, previous, next, GeometryAlgorithm::GeoALG_ZERO);
    record.delType = std::fabs(angle - Mathematics::MathT<double>::PI) <= kStraightAngleTolerance ? kStraight : 0;
    m_delVertices.push_back(record);
    return true;
}

void TopoArcProcessor::flagDoubtablePosArc()
{
    if (!m_speedMode)
        return;
    for (const DelVertex& record : m_delVertices)
        TopologyUtil::setTopoArcFlag(record.arc, kPositionFlag);
    for (const IntersectionInformation& position : m_intersectionInfos) {
        TopologyUtil::setTopoArcFlag(position.arc, kPositionFlag);
        TopologyUtil::setTopoArcFlag(position.nearArc, kPositionFlag);
    }
}

// ---- Erasing the backtrack vertices ---------------------------------------------------------

bool TopoArcProcessor::eraseDelVertices()
{
    if (m_delVertices.empty())
        return true;
    std::vector<DelVertex> records(m_delVertices);
    // Within one arc from its end towards its start, so that the indexes
    // still to erase stay valid.
    std::stable_sort(records.begin(), records.end(),
                     [](const DelVertex& a, const DelVertex& b) { return ArcVertexLess()(b, a); });
    // The positions near each arc that loses a vertex, to shift their near
    // indexes: a pass erases a few vertices among many positions.
    std::unordered_map<const TopoArc*, std::vector<std::size_t> > nearOf;
    for (const DelVertex& record : records)
        nearOf.emplace(record.arc, std::vector<std::size_t>());
    for (std::size_t i = 0; i < m_intersectionInfos.size(); ++i) {
        const auto near = nearOf.find(m_intersectionInfos[i].nearArc);
        if (near != nearOf.end())
            near->second.push_back(i);
    }
    std::vector<bool> erased(m_intersectionInfos.size(), false);

    bool straight = true;
    for (const DelVertex& record : records) {
        if (record.delType != kStraight)
            straight = false;
        if (record.arc == nullptr || record.arc->getLineString() == nullptr)
            continue;
        const std::uint64_t v = record.vertexIndex;
        if (v == 0 || v + 1 >= m_lines.pointCount(record.arc))
            continue;
        m_lines.erasePoint(record.arc, v);
        // The positions of this arc lie together in their (arc, vertex)
        // order.
        const auto range = std::equal_range(m_intersectionInfos.begin(), m_intersectionInfos.end(), record,
                                            [](const auto& a, const auto& b) {
                                                return ArcVertexLess::lessArcVertex(a.arc, 0, b.arc, 0);
                                            });
        for (auto it = range.first; it != range.second; ++it) {
            if (it->vertexIndex == v)
                erased[static_cast<std::size_t>(it - m_intersectionInfos.begin())] = true;
            else if (it->vertexIndex > v)
                --it->vertexIndex;
        }
        const auto near = nearOf.find(record.arc);
        if (near == nearOf.end())
            continue;
        for (std::size_t i : near->second) {
            IntersectionInformation& position = m_intersectionInfos[i];
            if (position.nearIndex1 >= v)
                --position.nearIndex1;
            if (position.nearIndex2 >= v)
                --position.nearIndex2;
        }
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_intersectionInfos.size(); ++i)
        if (!erased[i])
            m_intersectionInfos[out++] = m_intersectionInfos[i];
    m_intersectionInfos.resize(out);
    return straight;
}

// ---- The processing loop --------------------------------------------------------------------

void TopoArcProcessor::handSettingsToTopology()
{
    ArcSnap::handSettingsToTopology(*m_topology, m_cleanUp);
}

void TopoArcProcessor::rebuildTopology()
{
    ArcSnap::renodeForCleanUp(*m_topology, m_cleanUp);
    m_topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
}

bool TopoArcProcessor::dealProcessUnits()
{
    m_error.clear();
    m_bound.start();
    m_incrementalUpdates = 0;
    if (m_topology == nullptr) {
        m_error = "doubtful positions: no topology";
        return false;
    }
    if (m_speedMode)
        return dealProcessUnits2();
    m_lines.setWorkingCopies(false);
    while (!m_intersectionInfos.empty()) {
        const std::size_t before = m_intersectionInfos.size();
        m_bound.countPass();
        // A pass that erased a vertex that was not straight only erases:
        // the positions round it are found again on the cleaned topology.
        if (eraseDelVertices()) {
            cacProcessUnits();
            snapUnits(m_weightProcess);
        }
        handSettingsToTopology();
        rebuildTopology();
        reset();
        detect(false);
        if (!m_bound.mayFollow(before, m_intersectionInfos.size(), kPositionsName, m_error))
            return false;
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
