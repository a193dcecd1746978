// The extension passes of the arc hook (0x1, 0x2, 0x10): the ends to work
// on, and each end prolonged along its own direction onto a target, or
// linked straight to the nearest point of one.

#include <RefineKernel/ArcHook/TopoArcEndAdjust.h>
#include <RefineKernel/ArcHook/TopoArcHook.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include "../ArcHookSupport.h"

#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Envelope;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;

using ArcHookGeometry::isClosed;
using ArcHookGeometry::isSpokeOf;
using ArcHookGeometry::rectOf;
using ArcHookGeometry::squareAround;

namespace {

typedef std::pair<int, int> HookEntityKey;
typedef Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> HookTargetRTree;

// The obstacles reach this many times the search distance round an end.
const double kObstacleReachFactor = 5.0;
// cacAngleLinePoint's squared rate epsilon: the second segment gives the
// direction when it is at least twice as long as the end segment.
const double kHookSquaredRate = 4.0;

HookEntityKey entityKeyOf(const TopoArc* arc) { return HookEntityKey(arc->getLayerID(), arc->getID()); }

// GEOS's distance from p to the segment ab, computed as it computes it,
// operation for operation, so that the segment chosen below is the one
// GEOS chooses.
double geosPointToSegment(const Point& p, const Point& a, const Point& b)
{
    const double ax = a.getX();
    const double ay = a.getY();
    const double bx = b.getX();
    const double by = b.getY();
    const double px = p.getX();
    const double py = p.getY();
    if (ax == bx && ay == by) {
        const double dx = px - ax;
        const double dy = py - ay;
        return std::sqrt(dx * dx + dy * dy);
    }
    const double r = ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    if (r <= 0.0) {
        const double dx = px - ax;
        const double dy = py - ay;
        return std::sqrt(dx * dx + dy * dy);
    }
    if (r >= 1.0) {
        const double dx = px - bx;
        const double dy = py - by;
        return std::sqrt(dx * dx + dy * dy);
    }
    const double s = ((ay - py) * (bx - ax) - (ax - px) * (by - ay)) / ((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    return std::fabs(s) * std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
}

// GEOS's point of the segment ab closest to p, computed as it computes it.
Point geosClosestPoint(const Point& p, const Point& a, const Point& b)
{
    const double ax = a.getX();
    const double ay = a.getY();
    const double bx = b.getX();
    const double by = b.getY();
    const double px = p.getX();
    const double py = p.getY();
    double factor;
    if (px == ax && py == ay) {
        factor = 0.0;
    } else if (px == bx && py == by) {
        factor = 1.0;
    } else {
        const double dx = bx - ax;
        const double dy = by - ay;
        const double len2 = dx * dx + dy * dy;
        factor = ((px - ax) * dx + (py - ay) * dy) / len2;
    }
    if (factor > 0 && factor < 1)
        return Point(ax + factor * (bx - ax), ay + factor * (by - ay));
    const double dx0 = ax - px;
    const double dy0 = ay - py;
    const double dx1 = bx - px;
    const double dy1 = by - py;
    if (std::sqrt(dx0 * dx0 + dy0 * dy0) < std::sqrt(dx1 * dx1 + dy1 * dy1))
        return a;
    return b;
}

// The point of the line nearest to p as the nearest points of GEOS's
// distance operation give it to cacGeoNearestPoint with strict on: the
// closest point of the first segment at the least distance, the search
// ending at a segment at distance 0, and none when that point is p
// itself. GEOS makes two geometries and a result for every target of
// every end; a line of fewer than two vertices, or one at no finite
// distance, is left to it.
bool nearestPointOnLine(const Point& p, const LineString* line, Point& nearest)
{
    const std::uint64_t count = line->getPointsCount();
    if (count < 2)
        return CartoKernel::LineStringDistance::cacGeoNearestPoint(p, line, nearest, true);
    double least = std::numeric_limits<double>::max();
    std::uint64_t at = count;
    for (std::uint64_t i = 0; i + 1 < count; ++i) {
        const double distance = geosPointToSegment(p, line->getPoint(i), line->getPoint(i + 1));
        if (distance < least) {
            least = distance;
            at = i;
        }
        if (least <= 0.0)
            break;
    }
    if (at == count)
        return CartoKernel::LineStringDistance::cacGeoNearestPoint(p, line, nearest, true);
    const Point closest = geosClosestPoint(p, line->getPoint(at), line->getPoint(at + 1));
    if (Point::Equal(closest, p, 0))
        return false;
    nearest = closest;
    return true;
}

// One listed end: its node, the layer and length of its arc.
struct HookEnd {
    TopoNode* node;
    int layerId;
    double length;
};

// A target near an end: the arc, its point nearest to the end and the
// squared distance to it.
struct HookRecord {
    TopoArc* arc;
    Point point;
    double squaredDistance;
};

// The targets of one extendArc call, searched by envelope: the arcs of the
// target layers in an index of their own, or every arc through the
// topology's arc index.
class HookTargets {
public:
    HookTargets(Algorithm::Topology* topology, std::vector<TopoArc*> arcs, bool everyArc)
        : m_topology(topology), m_arcs(std::move(arcs)), m_everyArc(everyArc)
    {
        if (m_everyArc || m_arcs.empty())
            return;
        std::vector<Algorithm::RTreeRect> rects;
        std::vector<std::uint64_t> ids;
        rects.reserve(m_arcs.size());
        ids.reserve(m_arcs.size());
        for (std::size_t i = 0; i < m_arcs.size(); ++i) {
            rects.push_back(rectOf(m_arcs[i]->getEnvelope()));
            ids.push_back(i);
        }
        m_index.bulkLoad(rects, ids);
    }

    // The targets whose envelopes meet the square.
    void search(const Envelope& square, std::vector<TopoArc*>& found)
    {
        found.clear();
        if (m_everyArc) {
            m_topology->searchTopoArcs(square, found);
        } else {
            m_ids.clear();
            m_index.searchRect(square.getMin().getArray(), square.getMax().getArray(), m_ids);
            for (std::uint64_t id : m_ids)
                found.push_back(m_arcs[id]);
        }
    }

private:
    Algorithm::Topology* m_topology;
    std::vector<TopoArc*> m_arcs;
    bool m_everyArc;
    HookTargetRTree m_index;
    std::vector<std::uint64_t> m_ids;
};

// The segments of the arcs near one end that a prolongation may not cross,
// gathered when the first prolongation is tested.
class HookObstacles {
public:
    struct Segment {
        const LineString* line;
        std::uint64_t index;
        Envelope envelope;
    };

    void clear()
    {
        m_segments.clear();
        m_arcs.clear();
        m_built = false;
    }
    bool built() const { return m_built; }
    void add(const TopoArc* arc)
    {
        if (!m_arcs.insert(arc).second || arc->getPointsCount() < 2)
            return;
        const LineString* line = arc->getLineString();
        for (std::uint64_t k = 0; k + 1 < line->getPointsCount(); ++k) {
            m_segments.push_back(
                Segment{line, k, ArcHookGeometry::segmentEnvelope(line->getPoint(k), line->getPoint(k + 1))});
        }
    }
    void markBuilt() { m_built = true; }

    bool crossed(const Point& from, const ArcHookSegments::RayHit& hit, double fuzzy, double epsilon) const
    {
        Envelope window = ArcHookGeometry::segmentEnvelope(from, hit.point);
        window.expandBy(fuzzy);
        const LineSegment link(from, hit.point);
        for (const Segment& segment : m_segments) {
            if (window.intersect(segment.envelope) &&
                ArcHookSegments::linkCrosses(link, hit, segment.line, segment.index, fuzzy, epsilon))
                return true;
        }
        return false;
    }

private:
    std::vector<Segment> m_segments;
    std::unordered_set<const TopoArc*> m_arcs;
    bool m_built = false;
};

// What one extendArc call decides by.
struct ExtensionSettings {
    Algorithm::Topology* topology;
    const std::set<int>* lineLayers;
    double distance;
    // The distance epsilon and squared distance epsilon of the anchor.
    double half;
    double squaredHalf;
    double scale;
    double fuzzy;
    double parameterTolerance;
    double angleEpsilon;
    unsigned char mode;
    bool dangle;
    bool crossArc;
    bool crossPolygon;
    bool nearestByGeos;
};

// The prolongation or link of one end, decided on the unchanged topology
// and laid on the arc's working line. The buffers are kept from end to end.
class EndExtension {
public:
    EndExtension(const ExtensionSettings& settings, HookTargets& targets)
        : m_settings(settings), m_targets(targets)
    {
    }

    void extend(TopoNode* node, ArcWorkingLines& working)
    {
        m_targets.search(squareAround(node->getPoint(), m_settings.distance), m_found);
        if (m_found.empty() || !findArc(node) || !gatherRecords(node))
            return;
        const bool prolong = (m_settings.mode & (TopoArcHook::kProlong | TopoArcHook::kRightAngle)) != 0;
        if (prolong && this->prolong(node, working))
            return;
        if ((m_settings.mode & TopoArcHook::kLinkNearest) != 0)
            link(node, working);
    }

private:
    // The end's arc: the node's only spoke, else its (last) line spoke; the
    // entities of the other spokes are the node's own targets.
    bool findArc(const TopoNode* node)
    {
        m_arc = nullptr;
        m_ownTargets.clear();
        if (node->getArcSpokeSize() == 1) {
            m_arc = node->getSpoke(0);
            return m_arc != nullptr;
        }
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr)
                continue;
            if (m_settings.lineLayers->count(spoke->getLayerID()) != 0)
                m_arc = spoke;
            else
                m_ownTargets.push_back(entityKeyOf(spoke));
        }
        return m_arc != nullptr;
    }

    bool isOwnTarget(const TopoArc* target) const
    {
        return std::find(m_ownTargets.begin(), m_ownTargets.end(), entityKeyOf(target)) != m_ownTargets.end();
    }

    // The targets near the end by their nearest points, nearest first.
    bool gatherRecords(const TopoNode* node)
    {
        const Point& p = node->getPoint();
        m_records.clear();
        for (TopoArc* candidate : m_found) {
            if ((isSpokeOf(candidate, node) && !m_settings.crossPolygon) || candidate == m_arc)
                continue;
            Point nearest(0.0, 0.0);
            const bool found = m_settings.nearestByGeos
                ? CartoKernel::LineStringDistance::cacGeoNearestPoint(p, candidate->getLineString(), nearest, true)
                : nearestPointOnLine(p, candidate->getLineString(), nearest);
            if (found)
                m_records.push_back(HookRecord{candidate, nearest, Point::Distance(p, nearest, false)});
            else if (m_settings.crossPolygon)
                m_records.push_back(HookRecord{candidate, p, 0.0});
        }
        const Algorithm::TopoSerialLess bySerial;
        std::sort(m_records.begin(), m_records.end(), [&bySerial](const HookRecord& a, const HookRecord& b) {
            if (a.squaredDistance != b.squaredDistance)
                return a.squaredDistance < b.squaredDistance;
            return bySerial(a.arc, b.arc);
        });
        m_obstacles.clear();
        return !m_records.empty();
    }

    // Along the end's own direction onto the first target whose hit passes
    // the crossing and right-angle tests.
    bool prolong(const TopoNode* node, ArcWorkingLines& working)
    {
        Point anchor(0.0, 0.0);
        Point direction(0.0, 0.0);
        TopoArcEndAdjust::cacAngleLinePoint(m_arc, node, anchor, direction, m_settings.half, m_settings.squaredHalf,
                                            kHookSquaredRate, 0.0);
        const double reach = Point::Distance(direction, anchor, true);
        if (!(reach > 0.0))
            return false;
        const LineSegment ray(anchor, GeometryAlgorithm::cacPointOnLine(
                                          direction, anchor, 1.0 + m_settings.distance * m_settings.scale / reach));
        for (const HookRecord& record : m_records) {
            const TopoArc* target = record.arc;
            const bool own = isOwnTarget(target);
            if (!m_settings.dangle && !m_ownTargets.empty() && !m_settings.crossPolygon && !own)
                continue;
            if (target->getPointsCount() < 2)
                continue;
            // On the node's own entities the ray goes on through to the far
            // side.
            ArcHookSegments::RayHit hit;
            if (!ArcHookSegments::rayHitOnLine(ray, target->getLineString(), m_settings.fuzzy,
                                               m_settings.parameterTolerance, m_settings.crossPolygon && own, hit))
                continue;
            if (crossesObstacle(node, anchor, hit))
                continue;
            if ((m_settings.mode & TopoArcHook::kRightAngle) != 0 &&
                !isRightAngle(GeometryAlgorithm::cacAngle(anchor, hit.point, hit.line->getPoint(hit.segment),
                                                          hit.line->getPoint(hit.segment + 1),
                                                          GeometryAlgorithm::GeoALG_ZERO)))
                continue;
            TopoArcEndAdjust::extendLineString(m_arc->getEndNode() == node, working.lineOf(m_arc), hit.point,
                                               anchor);
            return true;
        }
        return false;
    }

    // The obstacles are the targets near the end and, unless crossing is
    // allowed, every arc within five times the distance; gathered when the
    // first hit is tested.
    bool crossesObstacle(const TopoNode* node, const Point& anchor, const ArcHookSegments::RayHit& hit)
    {
        if (!m_obstacles.built()) {
            for (const HookRecord& record : m_records)
                m_obstacles.add(record.arc);
            if (!m_settings.crossArc) {
                m_nearArcs.clear();
                m_settings.topology->searchTopoArcs(
                    squareAround(node->getPoint(), kObstacleReachFactor * m_settings.distance), m_nearArcs);
                for (const TopoArc* near : m_nearArcs)
                    m_obstacles.add(near);
            }
            m_obstacles.markBuilt();
        }
        return m_obstacles.crossed(anchor, hit, m_settings.fuzzy, m_settings.parameterTolerance);
    }

    bool isRightAngle(double angle) const
    {
        return !(std::fabs(angle - Mathematics::MathT<double>::PI_HALF) > m_settings.angleEpsilon);
    }

    // Straight to the nearest point of the nearest target within the
    // distance. A target at the arc's other end (an arc of its own junction,
    // for a dangle shorter than the distance) is none: the link would close
    // the arc on itself.
    void link(const TopoNode* node, ArcWorkingLines& working)
    {
        const Point& p = node->getPoint();
        const bool atEnd = m_arc->getEndNode() == node;
        const TopoNode* otherEnd = atEnd ? m_arc->getStartNode() : m_arc->getEndNode();
        const HookRecord* nearest = nullptr;
        const double squaredDistance = m_settings.distance * m_settings.distance;
        for (const HookRecord& record : m_records) {
            if (record.squaredDistance > squaredDistance)
                break;
            if (otherEnd == nullptr || !(record.point == otherEnd->getPoint())) {
                nearest = &record;
                break;
            }
        }
        // An end that lies on a target already (a record of its own point,
        // kept with crossPolygon) needs no link: the point again would be a
        // segment of no length.
        if (nearest == nullptr || nearest->point == p)
            return;
        if ((m_settings.mode & TopoArcHook::kRightAngle) != 0 &&
            !isRightAngle(GeometryAlgorithm::cacAngle(p, nearest->point, ArcEndVertices(m_arc, node).at(1),
                                                      GeometryAlgorithm::GeoALG_ZERO)))
            return;
        LineString* line = working.lineOf(m_arc);
        if (atEnd)
            line->appendPoint(nearest->point);
        else
            line->insert(std::uint64_t(0), nearest->point);
    }

    const ExtensionSettings& m_settings;
    HookTargets& m_targets;
    TopoArc* m_arc = nullptr;
    std::vector<TopoArc*> m_found;
    std::vector<HookEntityKey> m_ownTargets;
    std::vector<HookRecord> m_records;
    HookObstacles m_obstacles;
    std::vector<TopoArc*> m_nearArcs;
};

} // namespace

void TopoArcHook::getTargetDangleNode(Algorithm::AlgorithmVectorT<TopoNode*>& nodes, bool dangle)
{
    nodes.clear();
    if (!dangle && (m_lineLayerIDs.empty() || m_polygonLayerIDs.empty()))
        return;
    std::vector<HookEnd> ends;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() == 0)
            continue;
        TopoArc* arc = nullptr;
        if (dangle) {
            if (node->getArcSpokeSize() == 1)
                arc = node->getSpoke(0);
        } else {
            TopoArc* lineSpoke = nullptr;
            std::size_t lines = 0;
            std::size_t polygons = 0;
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke == nullptr)
                    continue;
                if (m_lineLayerIDs.count(spoke->getLayerID()) != 0) {
                    lineSpoke = spoke;
                    ++lines;
                }
                if (m_polygonLayerIDs.count(spoke->getLayerID()) != 0)
                    ++polygons;
            }
            const std::size_t spokes = node->getArcSpokeSize();
            if (lines == 1 && ((spokes == 3 && polygons == 2) || (spokes == 2 && polygons == 1)))
                arc = lineSpoke;
        }
        if (arc == nullptr || isClosed(arc) || !isLineArc(arc))
            continue;
        ends.push_back(HookEnd{node, arc->getLayerID(), arc->getLineString()->getLength()});
    }
    const Algorithm::TopoSerialLess bySerial;
    std::sort(ends.begin(), ends.end(), [&bySerial](const HookEnd& a, const HookEnd& b) {
        if (a.layerId != b.layerId)
            return a.layerId < b.layerId;
        if (a.length != b.length)
            return a.length > b.length;
        return bySerial(a.node, b.node);
    });
    nodes.reserve(ends.size());
    for (const HookEnd& end : ends)
        nodes.push_back(end.node);
}

bool TopoArcHook::extendArc(Algorithm::AlgorithmVectorT<TopoNode*>& nodes, double distance, bool toPolygon,
                            unsigned char mode, bool dangle)
{
    if (distance <= 0.0 || nodes.empty())
        return false;

    // Targets: polygon boundaries, reference arcs, or every arc.
    std::vector<TopoArc*> targetArcs;
    const std::set<int>& targetLayers = toPolygon ? m_polygonLayerIDs : m_refLayerIDs;
    const bool everyArc = !toPolygon && m_refLayerIDs.empty();
    if (!everyArc) {
        TopologyArcFilter::TopoArcVector layerArcs;
        for (int layerId : targetLayers)
            m_arcFilter->searchTopoArcs(layerId, layerArcs);
        targetArcs.assign(layerArcs.begin(), layerArcs.end());
        std::sort(targetArcs.begin(), targetArcs.end(), Algorithm::TopoSerialLess());
        targetArcs.erase(std::unique(targetArcs.begin(), targetArcs.end()), targetArcs.end());
        if (toPolygon && targetArcs.empty())
            return false;
    }
    HookTargets targets(m_topology, std::move(targetArcs), everyArc);

    const double half = distance / 2.0;
    ExtensionSettings settings;
    settings.topology = m_topology;
    settings.lineLayers = &m_lineLayerIDs;
    settings.distance = distance;
    settings.half = half;
    settings.squaredHalf = (m_extendStyle & kAnchorAtEnd) != 0 ? 0.0 : half * half;
    settings.scale = m_scaleEpsilon;
    settings.fuzzy = m_fuzzyTolerance;
    // A hit the topology's own intersection step would put on a target's
    // vertex is taken there: one computed a rounding error off the vertex
    // would leave the update a sliver arc between the two points.
    settings.parameterTolerance = std::max(m_intersectionEpsilon, m_topology->getIntersectionEpsilon());
    settings.angleEpsilon = m_angleEpsilon;
    settings.mode = mode;
    settings.dangle = dangle;
    settings.crossArc = m_crossArc;
    settings.crossPolygon = m_crossPolygon;
    settings.nearestByGeos = m_nearestPointsByGeos;

    ArcWorkingLines working;
    EndExtension end(settings, targets);
    for (TopoNode* node : nodes)
        end.extend(node, working);
    applyWorkingLines(working, true);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
