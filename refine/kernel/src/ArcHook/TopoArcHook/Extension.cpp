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

    const double squaredDistance = distance * distance;
    const double half = distance / 2.0;
    const double squaredHalf = (m_extendStyle & kAnchorAtEnd) != 0 ? 0.0 : half * half;
    const bool prolong = (mode & (kProlong | kRightAngle)) != 0;
    // A hit the topology's own intersection step would put on a target's
    // vertex is taken there: one computed a rounding error off the vertex
    // would leave the update a sliver arc between the two points.
    const double parameterTolerance = std::max(m_intersectionEpsilon, m_topology->getIntersectionEpsilon());
    const double halfPi = Mathematics::MathT<double>::PI_HALF;

    ArcWorkingLines working;
    std::vector<TopoArc*> found;
    std::vector<HookEntityKey> ownTargets;
    std::vector<HookRecord> records;
    HookObstacles obstacles;
    std::vector<TopoArc*> nearArcs;
    for (TopoNode* node : nodes) {
        const Point& p = node->getPoint();
        targets.search(squareAround(p, distance), found);
        if (found.empty())
            continue;

        // The end's arc, and the entities of the other arcs at its node.
        TopoArc* arc = nullptr;
        ownTargets.clear();
        if (node->getArcSpokeSize() == 1) {
            arc = node->getSpoke(0);
        } else {
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke == nullptr)
                    continue;
                if (m_lineLayerIDs.count(spoke->getLayerID()) != 0)
                    arc = spoke;
                else
                    ownTargets.push_back(entityKeyOf(spoke));
            }
        }
        if (arc == nullptr)
            continue;
        auto ownTarget = [&ownTargets](const TopoArc* target) {
            return std::find(ownTargets.begin(), ownTargets.end(), entityKeyOf(target)) != ownTargets.end();
        };

        // The targets near the end by their nearest points.
        records.clear();
        for (TopoArc* candidate : found) {
            if ((isSpokeOf(candidate, node) && !m_crossPolygon) || candidate == arc)
                continue;
            Point nearest(0.0, 0.0);
            if (CartoKernel::LineStringDistance::cacGeoNearestPoint(p, candidate->getLineString(), nearest, true))
                records.push_back(HookRecord{candidate, nearest, Point::Distance(p, nearest, false)});
            else if (m_crossPolygon)
                records.push_back(HookRecord{candidate, p, 0.0});
        }
        if (records.empty())
            continue;
        const Algorithm::TopoSerialLess bySerial;
        std::sort(records.begin(), records.end(), [&bySerial](const HookRecord& a, const HookRecord& b) {
            if (a.squaredDistance != b.squaredDistance)
                return a.squaredDistance < b.squaredDistance;
            return bySerial(a.arc, b.arc);
        });

        const bool atEnd = arc->getEndNode() == node;
        obstacles.clear();
        bool accepted = false;
        if (prolong) {
            Point anchor(0.0, 0.0);
            Point direction(0.0, 0.0);
            TopoArcEndAdjust::cacAngleLinePoint(arc, node, anchor, direction, half, squaredHalf, kHookSquaredRate,
                                                0.0);
            const double reach = Point::Distance(direction, anchor, true);
            if (reach > 0.0) {
                const Point rayEnd =
                    GeometryAlgorithm::cacPointOnLine(direction, anchor, 1.0 + distance * m_scaleEpsilon / reach);
                const LineSegment ray(anchor, rayEnd);
                for (const HookRecord& record : records) {
                    TopoArc* target = record.arc;
                    const bool own = ownTarget(target);
                    if (!dangle && !ownTargets.empty() && !m_crossPolygon && !own)
                        continue;
                    if (target->getPointsCount() < 2)
                        continue;
                    // On the node's own entities the ray goes on through to
                    // the far side.
                    ArcHookSegments::RayHit hit;
                    if (!ArcHookSegments::rayHitOnLine(ray, target->getLineString(), m_fuzzyTolerance,
                                                       parameterTolerance, m_crossPolygon && own, hit))
                        continue;
                    if (!obstacles.built()) {
                        for (const HookRecord& other : records)
                            obstacles.add(other.arc);
                        if (!m_crossArc) {
                            nearArcs.clear();
                            m_topology->searchTopoArcs(squareAround(p, kObstacleReachFactor * distance), nearArcs);
                            for (const TopoArc* near : nearArcs)
                                obstacles.add(near);
                        }
                        obstacles.markBuilt();
                    }
                    if (obstacles.crossed(anchor, hit, m_fuzzyTolerance, parameterTolerance))
                        continue;
                    if ((mode & kRightAngle) != 0) {
                        const double angle = GeometryAlgorithm::cacAngle(
                            anchor, hit.point, hit.line->getPoint(hit.segment), hit.line->getPoint(hit.segment + 1),
                            GeometryAlgorithm::GeoALG_ZERO);
                        if (std::fabs(angle - halfPi) > m_angleEpsilon)
                            continue;
                    }
                    TopoArcEndAdjust::extendLineString(atEnd, working.lineOf(arc), hit.point, anchor);
                    accepted = true;
                    break;
                }
            }
        }
        if (accepted || (mode & kLinkNearest) == 0)
            continue;

        // The link: straight to the nearest point of the nearest target. A
        // target at the arc's other end (an arc of its own junction, for a
        // dangle shorter than the distance) is none: the link would close the
        // arc on itself.
        const TopoNode* otherEnd = atEnd ? arc->getStartNode() : arc->getEndNode();
        const HookRecord* linked = nullptr;
        for (const HookRecord& record : records) {
            if (record.squaredDistance > squaredDistance)
                break;
            if (otherEnd == nullptr || !(record.point == otherEnd->getPoint())) {
                linked = &record;
                break;
            }
        }
        if (linked == nullptr)
            continue;
        const HookRecord& nearest = *linked;
        // An end that lies on a target already (a record of its own point,
        // kept with crossPolygon) needs no link: the point again would be a
        // segment of no length.
        if (nearest.point == p)
            continue;
        if ((mode & kRightAngle) != 0) {
            const Point& next = ArcEndVertices(arc, node).at(1);
            const double angle = GeometryAlgorithm::cacAngle(p, nearest.point, next, GeometryAlgorithm::GeoALG_ZERO);
            if (std::fabs(angle - halfPi) > m_angleEpsilon)
                continue;
        }
        LineString* line = working.lineOf(arc);
        if (atEnd)
            line->appendPoint(nearest.point);
        else
            line->insert(std::uint64_t(0), nearest.point);
    }
    applyWorkingLines(working, true);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
