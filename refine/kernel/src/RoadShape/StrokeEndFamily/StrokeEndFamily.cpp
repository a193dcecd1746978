// The stroke-end family of the road classes.

#include "../StrokeEndFamily.h"

#include "../RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cstddef>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

bool exclusionHolds(const Algorithm::AlgorithmVectorT<TopoArc*>& list, const TopoArc* arc)
{
    return std::find(list.begin(), list.end(), arc) != list.end();
}

// The point the direction to the far node is taken from: the far node's,
// or for an arc without one its far end point.
const Geometries::Point& farPoint(const TopoArc* arc, const TopoNode* node, const TopoNode* far)
{
    if (far != nullptr)
        return far->getPoint();
    return arc->getStartNode() == node ? arc->getEndPoint() : arc->getStartPoint();
}

} // namespace

void StrokeEndFamily::exclusionSet(TopoNode* node, TopoArc* arc, ArcList& out) const
{
    // These two variants leave out the arc alone. Another arc of the same name that runs back into
    // the node therefore counts as the road going on, while the other variants drop such a ring.
    if (m_variant == StrokeEndVariant::SmallShape || m_variant == StrokeEndVariant::Canal) {
        out.push_back(arc);
        return;
    }
    // The arc and what follows it beyond its far node through two-arc
    // nodes: a ring of the arc's own that comes back to the node is not
    // the road going on there.
    CartoKernel::TopoArcDelete::getFalseDangleArc(arc, RoadShapeDetail::farNode(arc, node), out);
}

// The end is a stroke end when three looks all fail to find the arc's name again: among the node's
// other spokes, at the far node of a short connecting spoke, and across a gap near the node. The
// first hit answers false. The excluded set has to hold the arc itself, because the arc is one of
// the node's own spokes and would otherwise match its own name.
bool StrokeEndFamily::nodeIsStrokeEnd(TopoNode* node, TopoArc* arc) const
{
    if (node == nullptr || arc == nullptr)
        return false;
    const int name = arc->getNameID();
    TopoNode* far = RoadShapeDetail::farNode(arc, node);
    ArcList excluded;
    exclusionSet(node, arc, excluded);

    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || exclusionHolds(excluded, spoke) || !counts(spoke))
            continue;
        // Names are compared by ID alone, with no test of direction: for an arc named 7 at a node
        // with spokes 7 (itself), 3 and 7, the second 7 ends the search and the node is no stroke
        // end.
        if (spoke->getNameID() == name)
            return false;
        // A linkArcLength of zero or less switches the connector look off. The comparison is
        // strict, so with a limit of 10 a spoke of length 10 is not crossed and one of 9.9 is. One
        // connector is crossed at most; the look does not go on from its far node.
        if (m_owner.linkArcLength <= 0.0 || !(RoadShapeDetail::lineLength(spoke) < m_owner.linkArcLength))
            continue;
        // A short connector: the road may go on at its far node.
        const TopoNode* beyond = RoadShapeDetail::farNode(spoke, node);
        if (beyond == nullptr)
            continue;
        for (TopoArc* next : beyond->getArcSpokes()) {
            if (next == nullptr || next == spoke || !counts(next))
                continue;
            const bool connectorAlone =
                m_variant == StrokeEndVariant::SmallShape || m_variant == StrokeEndVariant::Canal;
            // In SmallShape and Canal the arc itself may answer here. If arc 7 and a short
            // connector 3 both join nodes A and B, the look from A across the connector meets arc
            // 7 at B, and A is not a stroke end. The other variants skip whatever the excluded set
            // holds.
            if (!connectorAlone && exclusionHolds(excluded, next))
                continue;
            if (next->getNameID() == name)
                return false;
        }
    }
    // The gap look comes last, as it needs a spatial search while the looks above follow existing
    // links. A linkArcLength2 of zero or less switches it off.
    if (m_owner.linkArcLength2 > 0.0 && gapContinues(node, far, arc))
        return false;
    return true;
}

// Limits the arcs that can speak for a continuation. In Canal that is the owner's counted set, and
// without a set no arc counts, so neither spokes nor gaps can then keep a node from being a stroke
// end. The cast serves the set's key type; the arc is not changed.
bool StrokeEndFamily::counts(const TopoArc* arc) const
{
    if (m_variant != StrokeEndVariant::Canal)
        return true;
    return m_owner.countedArcs != nullptr && m_owner.countedArcs->count(const_cast<TopoArc*>(arc)) != 0;
}

// Collects nodes in a square window reaching linkArcLength2 to each side, not in a circle: with
// 10, a node near a corner can be about 14.1 away and still be found. The topology search replaces
// the content of out, the index search adds to it, so callers pass an empty list.
void StrokeEndFamily::nodesNear(const Geometries::Point& point, Algorithm::AlgorithmVectorT<TopoNode*>& out) const
{
    Geometries::Envelope window;
    window.expandToInclude(point);
    window.expandBy(m_owner.linkArcLength2);
    if (m_variant != StrokeEndVariant::Canal) {
        if (m_owner.topology != nullptr)
            out = m_owner.topology->searchTopoNodes(window);
        return;
    }
    // Canal without an index finds no nodes, which the gap look reads as no continuation.
    if (m_owner.nodeIndex == nullptr)
        return;
    std::vector<TopoNode*> hits;
    const double low[2] = {window.getMinX(), window.getMinY()};
    const double high[2] = {window.getMaxX(), window.getMaxY()};
    m_owner.nodeIndex->searchRect(low, high, hits);
    for (TopoNode* hit : hits)
        out.push_back(hit);
}

// Looks for the road beyond a break in the network: a nearby node with a counted spoke of the same
// name, lying away from the side the arc comes from. Distance is settled by the window of
// nodesNear alone; here name and direction decide.
bool StrokeEndFamily::gapContinues(TopoNode* node, TopoNode* far, const TopoArc* arc) const
{
    Algorithm::AlgorithmVectorT<TopoNode*> found;
    nodesNear(node->getPoint(), found);
    // Both ends of the arc are taken out first, since each carries the arc and with it the name
    // searched for. Left in, the node itself would pass the angle test below and every named end
    // would seem to continue. The far node may be null, hence the test before erasing.
    for (const TopoNode* drop : {static_cast<const TopoNode*>(node), static_cast<const TopoNode*>(far)}) {
        const auto at = std::find(found.begin(), found.end(), drop);
        if (drop != nullptr && at != found.end())
            found.erase(at);
    }
    const int name = arc->getNameID();
    const Geometries::Point& from = farPoint(arc, node, far);
    const double rightAngle = Mathematics::MathT<double>::PI_HALF;
    for (const TopoNode* candidate : found) {
        if (candidate == nullptr)
            continue;
        for (const TopoArc* spoke : candidate->getArcSpokes()) {
            if (spoke == nullptr || spoke->getNameID() != name || !counts(spoke))
                continue;
            // Ahead of the node, away from the arc's own side. A candidate
            // on the node itself makes the angle pi: it continues too.
            const double angle = GeometryAlgorithm::cacAngle(node->getPoint(), from, candidate->getPoint(),
                                                             GeometryAlgorithm::GeoALG_ZERO);
            // With the node at (0,0) and the arc's far point at (-10,0), a candidate at (5,3)
            // stands at about 149 degrees and continues the road, while one at (-5,3) stands at
            // about 31 degrees and does not. Exactly a right angle counts as continuing.
            if (!(angle < rightAngle))
                return true;
        }
    }
    return false;
}

bool StrokeEndFamily::arcIsStrokeEnd(TopoArc* arc) const
{
    if (arc == nullptr)
        return false;
    // A closed arc has no free end, so SmallShape turns it down before any node is examined.
    if (m_variant == StrokeEndVariant::SmallShape && arc->getStartNode() == arc->getEndNode())
        return false;
    return nodeIsStrokeEnd(arc->getStartNode(), arc) || nodeIsStrokeEnd(arc->getEndNode(), arc);
}

// Adds the face's stroke-end arcs to out without clearing it, and the result speaks of the whole
// list. Pass an empty list when the answer is meant for this face alone. An arc with two stroke
// ends is listed once.
bool StrokeEndFamily::hasStrokeEndArc(NetPolygon* polygon, ArcVector& out) const
{
    if (polygon == nullptr)
        return false;
    for (TopoArc* arc : polygon->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // An arc with a face on one side only lies on the network's outline.
        if ((arc->getLeftPolygon() == nullptr) != (arc->getRightPolygon() == nullptr))
            continue;
        // SmallShape alone leaves out restricted layers, and through arcIsStrokeEnd also closed
        // arcs. The other variants test both nodes directly.
        if (m_variant == StrokeEndVariant::SmallShape) {
            if (m_owner.restrictLayerIDs != nullptr && m_owner.restrictLayerIDs->count(arc->getLayerID()) != 0)
                continue;
            if (arcIsStrokeEnd(arc))
                out.push_back(arc);
        } else if (nodeIsStrokeEnd(arc->getStartNode(), arc) || nodeIsStrokeEnd(arc->getEndNode(), arc)) {
            out.push_back(arc);
        }
    }
    return !out.empty();
}

// Fills two parallel lists: endArcs[i] holds the stroke-end arcs of polygons[i], so entries must
// be added or removed in pairs. True means that the search ran, not that a face was found.
bool StrokeEndFamily::searchPossibleNetPolygon(PolygonList& polygons, std::vector<ArcVector>& endArcs,
                                               bool single) const
{
    if (m_owner.topology == nullptr || m_owner.polygonArea == 0.0)
        return false;
    const bool exactlyOne = single && m_variant == StrokeEndVariant::SmallShape;
    ArcVector ends;
    for (NetPolygon* polygon : m_owner.topology->getNetPolygons()) {
        if (polygon == nullptr)
            continue;
        const double area = GeometryAlgorithm::cacGeometryArea(polygon->getPolygon());
        // A face exactly as large as the limit is kept.
        if (area > m_owner.polygonArea)
            continue;
        ends.clear();
        hasStrokeEndArc(polygon, ends);
        // With single set in SmallShape, a face with one stroke-end arc is kept and one with two
        // is dropped. In all other cases it is the reverse, two or more being required; single has
        // no effect outside SmallShape.
        if (exactlyOne ? ends.size() != 1 : ends.size() < 2)
            continue;
        polygons.push_back(polygon);
        endArcs.push_back(ends);
    }
    return true;
}

// Reads the owner's length table and does not measure: an arc missing from the table adds zero to
// the sums built on this.
double StrokeEndFamily::cacArcLength(const TopoArc* arc) const
{
    if (m_owner.arcLengths == nullptr)
        return 0.0;
    const double* found = m_owner.arcLengths->lengthOf(arc);
    return found == nullptr ? 0.0 : *found;
}

double StrokeEndFamily::cacArcsLength(const ArcList& arcs) const
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += cacArcLength(arc);
    return sum;
}

double StrokeEndFamily::cacArcsLength(const ArcVector& arcs) const
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += cacArcLength(arc);
    return sum;
}

double StrokeEndFamily::cacArcsLength(const RoadArcSet& arcs) const
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += cacArcLength(arc);
    return sum;
}

// Gathers over every layer of the filter, adding to out. Without a filter the list stays as it
// was, and the name's length comes out as zero.
void StrokeEndFamily::arcsOfName(int nameId, ArcList& out) const
{
    if (m_owner.arcFilter == nullptr)
        return;
    const std::size_t layers = m_owner.arcFilter->getLayerCount();
    for (std::size_t i = 0; i < layers; ++i)
        m_owner.arcFilter->searchTopoArcs(nameId, m_owner.arcFilter->getLayerID(i), out);
}

double StrokeEndFamily::cacNameIDLength(int nameId) const
{
    ArcList arcs;
    arcsOfName(nameId, arcs);
    return cacArcsLength(arcs);
}

// Length of the rest of the road: arcs with the name of the group's first arc, less the group and
// the removal set. For a road of arcs 5, 8, 12 and 20 long, with the 5 in the group and the 8 in
// the removal, the result is 32.
double StrokeEndFamily::cacArcsLength2(const ArcVector& group, const RoadArcSet& removal) const
{
    if (group.empty() || group.front() == nullptr)
        return 0.0;
    ArcList road;
    arcsOfName(group.front()->getNameID(), road);
    // Only looked up: the road of an unnamed arc is every unnamed arc the
    // index holds, a large share of a network, and is met once per face
    // that such an arc bounds; no ordered set is made of it.
    std::unordered_set<const TopoArc*> counted(group.begin(), group.end());
    counted.reserve(road.size() + group.size());
    double sum = 0.0;
    for (const TopoArc* arc : road) {
        // The set starts out with the group's arcs, so one failed insert covers both a group
        // member and an arc delivered twice.
        if (arc == nullptr || !counted.insert(arc).second || removal.count(const_cast<TopoArc*>(arc)) != 0)
            continue;
        sum += cacArcLength(arc);
    }
    return sum;
}

// Follows the line from node, away from arc, for as long as exactly two spokes are left once the
// removal is taken off. A junction of three with one spoke in the removal is thus walked through.
// The visited set ends the walk on a ring, which would otherwise go round without end.
void StrokeEndFamily::walkPseudoNodes(TopoNode* node, TopoArc* arc, const RoadArcSet& removal, RoadNodeSet& visited,
                                      ArcVector& out) const
{
    if (node == nullptr || arc == nullptr)
        return;
    std::vector<TopoArc*> remaining;
    while (node != nullptr) {
        RoadShapeDetail::spokesOutsideRemoval(node, removal, remaining);
        if (remaining.size() != 2 || !visited.insert(node).second)
            return;
        TopoArc* next = remaining[0] == arc ? remaining[1] : remaining[0];
        out.push_back(next);
        node = RoadShapeDetail::farNode(next, node);
        arc = next;
    }
}

void StrokeEndFamily::cacStrokeEndRelatePsudoNodeArc(TopoArc* arc, const RoadArcSet& removal, ArcVector& out) const
{
    if (arc == nullptr)
        return;
    out.push_back(arc);
    RoadNodeSet fromStart;
    walkPseudoNodes(arc->getStartNode(), arc, removal, fromStart, out);
    RoadNodeSet fromEnd;
    walkPseudoNodes(arc->getEndNode(), arc, removal, fromEnd, out);
}

// Splits the arcs into chains. Marking the whole chain as done before the next arc is looked at
// keeps two arcs of one chain from giving two groups. The caller's done set is read as well as
// filled, so arcs already in it start no group.
void StrokeEndFamily::cacStrokeEndRelatePsudoNodeArc(const ArcVector& arcs, const RoadArcSet& removal,
                                                     std::vector<ArcVector>& groups, RoadArcSet& done) const
{
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || done.count(arc) != 0)
            continue;
        ArcVector group;
        cacStrokeEndRelatePsudoNodeArc(arc, removal, group);
        done.insert(group.begin(), group.end());
        groups.push_back(group);
    }
}

void StrokeEndFamily::classifyTopoArcs(const ArcList& arcs, ArcsByName& out) const
{
    for (TopoArc* arc : arcs)
        if (arc != nullptr)
            out[arc->getNameID()].push_back(arc);
}

TopoArc* StrokeEndFamily::cacMaxLengthArc(const ArcVector& arcs, bool longest) const
{
    TopoArc* best = nullptr;
    double bestLength = 0.0;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        // Unlike the sums, this measures the line when the table has no entry, so an unlisted arc
        // is not taken for the shortest.
        const double* cached = m_owner.arcLengths == nullptr ? nullptr : m_owner.arcLengths->lengthOf(arc);
        const double length = cached != nullptr ? *cached : RoadShapeDetail::lineLength(arc);
        // The longest is the first of equals, the shortest the last: the
        // order of a stable sort, greatest first.
        if (best == nullptr || (longest ? length > bestLength : length <= bestLength)) {
            best = arc;
            bestLength = length;
        }
    }
    return best;
}

// The result is an index into positions, not a group number: for positions {4, 7} with group
// lengths 10 and 25 it is 1. The first of equals wins, and a position beyond the groups counts as
// length zero.
bool StrokeEndFamily::cacMaxLengthArc(const std::vector<ArcVector>& groups,
                                      const std::vector<std::uint64_t>& positions, std::uint64_t& out) const
{
    if (positions.empty())
        return false;
    if (positions.size() == 1) {
        out = 0;
        return true;
    }
    std::uint64_t best = 0;
    double bestLength = 0.0;
    for (std::uint64_t i = 0; i < positions.size(); ++i) {
        const std::uint64_t group = positions[i];
        const double length = group < groups.size() ? cacArcsLength(groups[group]) : 0.0;
        if (i == 0 || length > bestLength) {
            best = i;
            bestLength = length;
        }
    }
    out = best;
    return true;
}

// The node and arc lists grow together, so an arc whose two ends both qualify is entered twice,
// once beside each node.
bool StrokeEndFamily::hasEndBurr(const RoadArcSet& arcs, std::vector<TopoNode*>& nodes, ArcVector& endArcs) const
{
    if (arcs.empty())
        return false;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()}) {
            if (nodeIsStrokeEnd(end, arc)) {
                nodes.push_back(end);
                endArcs.push_back(arc);
            }
        }
        if (nodes.size() == 2)
            break;
    }
    return !nodes.empty();
}

} // namespace RefineKernel
} // namespace Vel
