/*
 * Moves the ends of line arcs so that they meet a polygon outline along the arc's own direction.
 * process collects the candidate ends, picks for each an anchor to keep and a direction vertex
 * behind it, and casts a ray from the anchor away from that vertex. The nearest acceptable hit
 * becomes the new end in a working copy of the line; the topology changes once, after the last
 * end. Outlines come from the polygon layers or, without any, from the source polygon. The segment
 * index holds bare pointers to lines, so it is filled before the ray tests and emptied before the
 * update.
 */
#include <RefineKernel/ArcHook/TopoArcEndAdjust.h>

#include "ArcHookSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>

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
using ArcHookGeometry::segmentEnvelope;
using ArcHookGeometry::squareAround;

namespace {

// Share of new arcs above which the update rebuilds the faces whole.
const double kEndAdjustRebuildRatio = 0.2;
// The ray runs this many times the reach beyond the anchor.
const double kRayReachFactor = 1.5;

// Distances are compared squared wherever possible; the last argument of Distance chooses between
// the squared value and the root.
double squaredLength(const Point& a, const Point& b) { return Point::Distance(a, b, false); }

double length(const Point& a, const Point& b) { return Point::Distance(a, b, true); }

} // namespace

TopoArcEndAdjust::TopoArcEndAdjust() = default;

TopoArcEndAdjust::~TopoArcEndAdjust() = default;

TopoArcEndAdjust* TopoArcEndAdjust::create() { return new TopoArcEndAdjust(); }

// Also nulls the caller's pointer, so a second call deletes null and does nothing.
void TopoArcEndAdjust::destroy(TopoArcEndAdjust*& adjust)
{
    delete adjust;
    adjust = nullptr;
}

// Restricts the run to the nodes of the arcs added here. While the list is empty, which includes
// the case where just null was passed, the whole topology is examined.
void TopoArcEndAdjust::addProcessTopoArc(TopoArc* arc)
{
    if (arc != nullptr)
        m_processArcs.push_back(arc);
}

// Drops the inputs of one run but keeps the layer sets, so the next run needs a topology again but
// not its layers. Tolerances and the extend mode survive both this and reset.
void TopoArcEndAdjust::clear()
{
    m_processArcs.clear();
    m_topology = nullptr;
    m_srsPolygon = nullptr;
    clearSegments();
}

void TopoArcEndAdjust::reset()
{
    m_lineLayerIDs.clear();
    m_polygonLayerIDs.clear();
    m_refLayerIDs.clear();
    clear();
}

void TopoArcEndAdjust::clearSegments()
{
    m_segmentTree.removeAll();
    m_segmentRefs.clear();
}

// Replaces the index with the segments of the given lines. The lines are referred to, not copied,
// and must stay alive and unchanged until clearSegments.
void TopoArcEndAdjust::indexSegments(const Geometries::GeoVectorT<LineString*>& lines)
{
    clearSegments();
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<std::uint64_t> ids;
    for (LineString* line : lines) {
        if (line == nullptr)
            continue;
        for (std::uint64_t k = 0; k + 1 < line->getPointsCount(); ++k) {
            rects.push_back(rectOf(segmentEnvelope(line->getPoint(k), line->getPoint(k + 1))));
            // The id is the position the segment is about to take in m_segmentRefs, so it must be
            // read before the push. A first line of 4 vertices gets ids 0 to 2 and the next line
            // starts at 3.
            ids.push_back(m_segmentRefs.size());
            m_segmentRefs.push_back(SegmentRef{k, line});
        }
    }
    if (!rects.empty())
        m_segmentTree.bulkLoad(rects, ids);
}

// ---- Anchors and line edits ------------------------------------------------------------

void TopoArcEndAdjust::cacAngleLinePointDir(const TopoArc* arc, const TopoNode* node, Point& out, bool adjacent)
{
    if (arc == nullptr || node == nullptr || arc->getPointsCount() < 2)
        return;
    const ArcEndVertices v(arc, node);
    // With two vertices there is no second inner vertex, so the far end serves in both modes.
    out = adjacent || v.count() <= 2 ? v.at(1) : v.at(2);
}

// Chooses the vertex the new end is drawn from (anchor) and the one behind it that gives the
// heading (direction). A long end segment keeps its node point as anchor; a short one is treated
// as a hook to be cut off, and the anchor moves inward. The outputs stay as they were for null
// input or an arc of fewer than two vertices.
void TopoArcEndAdjust::cacAngleLinePoint(const TopoArc* arc, const TopoNode* node, Point& anchor, Point& direction,
                                         double distanceEpsilon, double squaredDistanceEpsilon,
                                         double squaredRateEpsilon, double squaredEndDistance)
{
    if (arc == nullptr || node == nullptr || arc->getPointsCount() < 2)
        return;
    const ArcEndVertices v(arc, node);
    const Point& p0 = node->getPoint();
    if (v.count() == 2) {
        anchor = p0;
        direction = v.at(1);
        return;
    }
    anchor = v.at(1);
    // Zero stands for a distance not supplied. If it is still zero after this, the end vertex
    // coincides with the node's neighbour and the rate test below is skipped to avoid dividing by
    // zero.
    if (squaredEndDistance == 0.0)
        squaredEndDistance = squaredLength(p0, v.at(1));
    if (squaredEndDistance > squaredDistanceEpsilon) {
        direction = v.at(1);
        anchor = p0;
        return;
    }
    direction = v.at(2);
    // Both sides of the rate test are squares: with a rate of 2, an end segment of 1 and a second
    // of 1.5, 4 > 2.25 holds and the second segment is too short to give a heading.
    const double second = squaredLength(v.at(2), v.at(1));
    // An end segment of no length gives no rate to test.
    const bool secondTooShortForRate = squaredEndDistance > 0.0 && squaredRateEpsilon > second / squaredEndDistance;
    // The walking overload takes the far point first, so direction is passed before anchor. It may
    // return without writing its near point, and the anchor set above then stands.
    if (secondTooShortForRate || squaredDistanceEpsilon > second)
        cacAngleLinePoint(arc, node, direction, anchor, distanceEpsilon);
}

// Walks inward from the vertex next to the node until the path exceeds walk, leaving the last
// segment walked in near and far. The end segment itself is not counted. With walk 5 and following
// segments of 1, 2 and 4, the sums are 1, 3 and 7, so near is at(3) and far is at(4).
void TopoArcEndAdjust::cacAngleLinePoint(const TopoArc* arc, const TopoNode* node, Point& far, Point& near,
                                         double walk)
{
    if (arc == nullptr || node == nullptr || arc->getPointsCount() < 2)
        return;
    const ArcEndVertices v(arc, node);
    if (v.count() <= 2) {
        far = v.at(1);
        return;
    }
    far = v.at(2);
    // An end segment at least as long as the walk, or an arc of three vertices, leaves far at
    // at(2) and near untouched.
    if (!(walk > length(node->getPoint(), v.at(1))) || v.count() <= 3)
        return;
    double walked = length(v.at(1), v.at(2));
    for (std::size_t i = 3;; ++i) {
        // When the vertices run out, near and far are both the last vertex; extendArc then sees a
        // zero length and leaves the end alone.
        near = far;
        if (i >= v.count())
            break;
        far = v.at(i);
        walked += length(near, far);
        if (walk < walked)
            break;
    }
}

// Gives a vertex whose distance along the arc past at(1) outweighs the end segment, so the end
// does not dominate the heading. With an end of 5 and following segments of 2, 2 and 3, the sums
// 2, 4 and 7 select at(4). If the arc is too short for that, its last vertex is used.
void TopoArcEndAdjust::cacAngleLinePoint(const TopoArc* arc, const TopoNode* node, Point& out)
{
    if (arc == nullptr || node == nullptr || arc->getPointsCount() < 2)
        return;
    const ArcEndVertices v(arc, node);
    if (v.count() <= 2) {
        out = v.at(1);
        return;
    }
    out = v.at(2);
    const double end = length(node->getPoint(), v.at(1));
    double walked = length(v.at(1), v.at(2));
    if (v.count() <= 3 || !(end > walked))
        return;
    for (std::size_t i = 3; i < v.count() && !(walked > end); ++i) {
        walked += length(v.at(i - 1), v.at(i));
        out = v.at(i);
    }
}

// Cuts the line back to the anchor and puts newEnd beyond it. For vertices A B C D with atEnd and
// anchor C the result is A B C newEnd; with anchor D nothing is cut and newEnd is appended.
void TopoArcEndAdjust::extendLineString(bool atEnd, LineString* line, const Point& newEnd, const Point& anchor)
{
    if (line == nullptr)
        return;
    const std::uint64_t n = line->getPointsCount();
    if (n < 2)
        return;
    // With two vertices the end is simply replaced, and the anchor plays no part.
    if (n == 2) {
        line->getPoint(atEnd ? 1 : 0) = newEnd;
        return;
    }
    if (atEnd) {
        // The search starts at the end being edited, so a vertex that occurs twice is matched at
        // its occurrence nearest that end and the least is cut.
        for (std::uint64_t i = n; i-- > 0;) {
            if (line->getPoint(i) == anchor) {
                line->erase(line->begin() + static_cast<std::ptrdiff_t>(i + 1), line->end());
                line->appendPoint(newEnd);
                return;
            }
        }
        // The anchor can be absent because an earlier edit from the other end cut it away; the
        // line is then left as it is.
        return;
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        if (line->getPoint(i) == anchor) {
            line->erase(line->begin(), line->begin() + static_cast<std::ptrdiff_t>(i));
            line->insert(std::uint64_t(0), newEnd);
            return;
        }
    }
}

// ---- The run ----------------------------------------------------------------------------------

bool TopoArcEndAdjust::checkPreconditions()
{
    // The first failing test gives the message. The topology is tested for null before its arcs
    // are counted.
    if (m_lineLayerIDs.empty())
        m_error = "arc end adjustment: no line layer is set";
    else if (m_topology == nullptr)
        m_error = "arc end adjustment: no topology is set";
    else if (m_polygonLayerIDs.empty() && m_srsPolygon == nullptr)
        m_error = "arc end adjustment: neither a polygon layer nor a source polygon is set";
    else if (m_topology->getTopoArcsSize() == 0)
        m_error = "arc end adjustment: the topology has no arc";
    // Success is read from the message, so the caller must have cleared m_error beforehand.
    return m_error.empty();
}

// False, with m_error set, when an input is missing or no end is a candidate. True otherwise, even
// if no ray found a target and the topology was not touched.
bool TopoArcEndAdjust::process()
{
    m_error.clear();
    if (!checkPreconditions())
        return false;

    std::vector<TopoArcEndInfo> ends;
    // Without polygon layers there are no junctions to recognise, so just the dangling ends are
    // gathered. With them, dangling ends join in a second pass only if the mode asks for it.
    cacTargetDangleNode(ends, m_polygonLayerIDs.empty());
    if (!m_polygonLayerIDs.empty() && (m_extendMode & kGatherDangles) != 0)
        cacTargetDangleNode(ends, true);
    if (ends.empty()) {
        m_error = "arc end adjustment: no line end is a candidate";
        return false;
    }
    if (m_polygonLayerIDs.empty()) {
        Geometries::GeoVectorT<LineString*> rings;
        Algorithm::GeometryUtil::getLineString(m_srsPolygon, rings);
        // The rings serve every end of the run, so they are indexed once here; with polygon layers
        // extendArc builds a fresh index for each end instead.
        indexSegments(rings);
    }

    const bool longEnds = (m_extendMode & kLongEnds) != 0;
    const double squaredDistanceEpsilon = m_distanceEpsilon * m_distanceEpsilon;
    // Edits gather here while the rays keep reading the unedited arcs, so one end's move does not
    // shift the targets of the next. Both ends of one arc edit the same working line.
    ArcWorkingLines working;
    for (const TopoArcEndInfo& end : ends) {
        if (end.arc == nullptr || end.node == nullptr || (!longEnds && end.arc->getPointsCount() < 3))
            continue;
        Point anchor(0.0, 0.0);
        Point direction(0.0, 0.0);
        if (end.endSquaredDistance > squaredDistanceEpsilon) {
            if (!longEnds)
                continue;
            // A long end keeps its own last segment as heading. On a line of more than two
            // vertices the old end vertex stays and the new one is added after it.
            anchor = end.node->getPoint();
            direction = ArcEndVertices(end.arc, end.node).at(1);
        } else {
            cacAngleLinePoint(end.arc, end.node, anchor, direction, m_distanceEpsilon, squaredDistanceEpsilon,
                              m_rateEpsilon * m_rateEpsilon, end.endSquaredDistance);
        }
        extendArc(end.arc, end.node, anchor, direction, m_extendEpsilon, working);
    }
    // The index may point at lines of arcs that the update is about to change.
    clearSegments();

    if (!working.empty()) {
        Algorithm::TopoUpdateInfo info =
            m_topology->updateModifyArc(working.arcs(), working.lines(), true, true, kEndAdjustRebuildRatio);
        // The update has taken the lines; without this call the destructor of working would
        // release them a second time.
        working.handedOver();
        m_topology->updateArcPostProcess(info);
    }
    return true;
}

// Appends the ends found and then sorts the whole list, earlier entries included, so both passes
// of process end up in one order: layer, shortest end segment, then creation.
bool TopoArcEndAdjust::cacTargetDangleNode(std::vector<TopoArcEndInfo>& infos, bool dangleOnly)
{
    Algorithm::AlgorithmVectorT<TopoNode*> nodes;
    Algorithm::AlgorithmVectorT<TopoArc*> arcs;
    if (!cacTargetDangleNode(nodes, arcs, dangleOnly))
        return false;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArcEndInfo info;
        info.arc = arcs[i];
        info.node = nodes[i];
        // Going through a signed 64-bit value, a negative layer ID becomes a very large unsigned
        // one: -1 sorts after the non-negative layers.
        info.layerID = static_cast<std::uint64_t>(static_cast<std::int64_t>(arcs[i]->getLayerID()));
        info.arcLength = arcs[i]->getLineString()->getLength();
        info.endSquaredDistance = squaredLength(nodes[i]->getPoint(), ArcEndVertices(arcs[i], nodes[i]).at(1));
        infos.push_back(info);
    }
    // Equal keys follow the creation order of the arcs, then of the nodes.
    Algorithm::TopoSerialLess bySerial;
    std::stable_sort(infos.begin(), infos.end(), [&bySerial](const TopoArcEndInfo& a, const TopoArcEndInfo& b) {
        if (a.layerID != b.layerID)
            return a.layerID < b.layerID;
        if (a.endSquaredDistance != b.endSquaredDistance)
            return a.endSquaredDistance < b.endSquaredDistance;
        if (a.arc != b.arc)
            return bySerial(a.arc, b.arc);
        return bySerial(a.node, b.node);
    });
    return true;
}

// Fills two parallel lists: arcs[i] is the arc whose end at nodes[i] may be moved. Returns whether
// this call added anything, not whether the lists hold something.
bool TopoArcEndAdjust::cacTargetDangleNode(Algorithm::AlgorithmVectorT<TopoNode*>& nodes,
                                           Algorithm::AlgorithmVectorT<TopoArc*>& arcs, bool dangleOnly)
{
    if (!dangleOnly && (m_lineLayerIDs.empty() || m_polygonLayerIDs.empty()))
        return false;
    const Algorithm::AlgorithmVectorT<TopoNode*> examined = m_processArcs.empty()
        ? m_topology->getTopoNodes()
        : Algorithm::TopologyUtil::getNodesFromArcs(m_processArcs);
    const std::size_t before = arcs.size();
    for (TopoNode* node : examined) {
        if (node == nullptr || node->getArcSpokeSize() == 0)
            continue;
        TopoArc* candidate = nullptr;
        const std::size_t spokes = node->getArcSpokeSize();
        if (dangleOnly) {
            if (spokes == 1)
                candidate = node->getSpoke(0);
        } else if (spokes == 2 || spokes == 3) {
            TopoArc* line = nullptr;
            std::size_t lines = 0;
            std::size_t polygons = 0;
            std::size_t closedPolygons = 0;
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke == nullptr)
                    continue;
                if (m_lineLayerIDs.count(spoke->getLayerID()) != 0) {
                    line = spoke;
                    ++lines;
                }
                if (m_polygonLayerIDs.count(spoke->getLayerID()) != 0) {
                    ++polygons;
                    if (isClosed(spoke))
                        ++closedPolygons;
                }
            }
            // The node is where one line ends on a polygon outline: the outline is either two
            // polygon arcs meeting there, or a single closed arc counted as one spoke. Two lines
            // at the node disqualify it, since moving one would part them.
            if (lines == 1 && ((spokes == 3 && polygons == 2) || (spokes == 2 && polygons == 1 && closedPolygons == 1)))
                candidate = line;
        }
        // Both ends of a closed arc lie at this node, so the node could not tell which end to
        // move.
        if (candidate == nullptr || isClosed(candidate))
            continue;
        if (candidate->getPointsCount() <= 2 && (m_extendMode & kLongEnds) == 0)
            continue;
        // A junction candidate already has a line layer, but a dangling arc may come from any
        // layer. Reference layers are never edited.
        if (m_lineLayerIDs.count(candidate->getLayerID()) == 0 || m_refLayerIDs.count(candidate->getLayerID()) != 0)
            continue;
        nodes.push_back(node);
        arcs.push_back(candidate);
    }
    return arcs.size() > before;
}

// Casts the ray for one end and, if a hit is accepted, edits the arc's working line. False means
// that nothing was changed.
bool TopoArcEndAdjust::extendArc(TopoArc* arc, TopoNode* node, const Point& anchor, const Point& direction,
                                 double reach, ArcWorkingLines& working)
{
    if (reach <= 0.0 || node->getArcSpokeSize() == 0)
        return false;
    const double reference = squaredLength(anchor, direction);
    if (reference == 0.0)
        return false;
    // The factor is measured from direction, with 1 at the anchor. For a segment of 3 and a reach
    // of 4 it is 1 + 6 / 3 = 3, which puts the ray's end 6 beyond the anchor.
    const Point rayEnd =
        GeometryAlgorithm::cacPointOnLine(direction, anchor, 1.0 + kRayReachFactor * reach / std::sqrt(reference));
    const LineSegment ray(anchor, rayEnd);
    const double fuzzy = m_topology->getFuzzyTolerance();
    const double epsilon = m_topology->getIntersectionEpsilon();

    std::vector<ArcHookSegments::RayHit> hits;
    if (!m_polygonLayerIDs.empty()) {
        // Obstacles: the arcs within the reach, those at the node left out.
        std::vector<TopoArc*> near;
        m_topology->searchTopoArcs(squareAround(anchor, reach), near);
        Geometries::GeoVectorT<LineString*> obstacleLines;
        for (TopoArc* other : near)
            if (other != nullptr && !isSpokeOf(other, node))
                obstacleLines.push_back(other->getLineString());
        // Targets: the polygon arcs the end touches; a dangling end touches
        // none and takes the polygon arcs the ray can reach.
        std::vector<TopoArc*> targets;
        if (node->getArcSpokeSize() == 1) {
            near.clear();
            m_topology->searchTopoArcs(squareAround(anchor, kRayReachFactor * reach), near);
            for (TopoArc* other : near)
                if (other != nullptr && !isSpokeOf(other, node) && m_polygonLayerIDs.count(other->getLayerID()) != 0)
                    targets.push_back(other);
            // Hits at equal distance are settled by target order, so the order is fixed by
            // creation and not left to the search.
            std::sort(targets.begin(), targets.end(), Algorithm::TopoSerialLess());
        } else {
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && spoke != arc)
                    targets.push_back(spoke);
        }
        if (targets.empty())
            return false;
        indexSegments(obstacleLines);
        for (TopoArc* target : targets) {
            if (target->getPointsCount() < 2)
                continue;
            ArcHookSegments::RayHit hit;
            // Just the nearest hit of each target is tried; if another segment lies across the way
            // to it, that target is dropped.
            if (ArcHookSegments::rayHitOnLine(ray, target->getLineString(), fuzzy, epsilon, false, hit) &&
                !crossesIndexedSegment(anchor, hit))
                hits.push_back(hit);
        }
    } else {
        ArcHookSegments::RayHit hit;
        // Against the source polygon the nearest hit over all rings is taken, with no test for
        // obstacles.
        if (nearestIndexedHit(ray, hit))
            hits.push_back(hit);
    }

    const double reach2 = reach * reach;
    bool accepted = false;
    double best = 0.0;
    Point newEnd(0.0, 0.0);
    for (const ArcHookSegments::RayHit& hit : hits) {
        const double d = hit.squaredDistance;
        // A hit within the reach is accepted outright. Beyond it, up to about 1.41 times the
        // reach, it must be nearer than the anchor segment is long: with a reach of 10, a hit at
        // 12 passes for a segment of 13 but not for one of 11.
        if (!(d <= reach2 || (d < reference && d < 2.0 * reach2)))
            continue;
        if (!accepted || d < best) {
            accepted = true;
            best = d;
            newEnd = hit.point;
        }
    }
    if (!accepted)
        return false;
    // The working line is made only now, so an arc without an accepted hit never enters the
    // update.
    extendLineString(arc->getEndNode() == node, working.lineOf(arc), newEnd, anchor);
    return true;
}

// Finds the indexed segment that the ray meets first. The tree narrows the candidates by the ray's
// bounding box, and the exact test follows.
bool TopoArcEndAdjust::nearestIndexedHit(const LineSegment& ray, ArcHookSegments::RayHit& hit) const
{
    const Envelope window = segmentEnvelope(ray.getStart(), ray.getEnd());
    std::vector<std::uint64_t> found;
    m_segmentTree.searchRect(window.getMin().getArray(), window.getMax().getArray(), found);
    // The first of equal distances is the segment indexed first.
    std::sort(found.begin(), found.end());
    const double fuzzy = m_topology->getFuzzyTolerance();
    const double epsilon = m_topology->getIntersectionEpsilon();
    bool any = false;
    for (std::uint64_t id : found) {
        const SegmentRef& ref = m_segmentRefs[id];
        const LineSegment segment(ref.line->getPoint(ref.vertexIndex), ref.line->getPoint(ref.vertexIndex + 1));
        const LineSegment::IntersectionInfo info = ArcHookSegments::meet(ray, segment, fuzzy, epsilon);
        if (!ArcHookSegments::isHit(info))
            continue;
        const double d = squaredLength(ray.getStart(), info.second);
        if (!any || d < hit.squaredDistance) {
            any = true;
            hit.point = info.second;
            hit.squaredDistance = d;
            hit.line = ref.line;
            hit.segment = ref.vertexIndex;
        }
    }
    return any;
}

// Tells whether an indexed segment lies across the straight link from the anchor to the hit,
// leaving out the segment that carries the hit.
bool TopoArcEndAdjust::crossesIndexedSegment(const Point& anchor, const ArcHookSegments::RayHit& hit) const
{
    const double fuzzy = m_topology->getFuzzyTolerance();
    const double epsilon = m_topology->getIntersectionEpsilon();
    Envelope window = segmentEnvelope(anchor, hit.point);
    // Near misses within the fuzzy tolerance count as meeting, so segments just outside the link's
    // own box must be found too. A horizontal link would otherwise have a box of no height.
    window.expandBy(fuzzy);
    std::vector<std::uint64_t> found;
    m_segmentTree.searchRect(window.getMin().getArray(), window.getMax().getArray(), found);
    const LineSegment link(anchor, hit.point);
    for (std::uint64_t id : found) {
        const SegmentRef& ref = m_segmentRefs[id];
        if (ArcHookSegments::linkCrosses(link, hit, ref.line, ref.vertexIndex, fuzzy, epsilon))
            return true;
    }
    return false;
}

} // namespace RefineKernel
} // namespace Vel
