// The power-line repair's driver, the preparation and splitting of groups
// of dangling ends and the classification of pairs of ends.

#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>

#include "DangleEnds.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Vector.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using DangleEnds::directionPoint;
using DangleEnds::endPoint;

namespace {

// The angle below which the longest shared arc is taken for U-shaped.
const double kSharedArcUShapeAngle = M_PI / 6;

// A part of a split group with the end indices that split it further.
struct PendingGroupSplit {
    // The indices in the second field count positions in this vector, so each part needs its own
    // list; those of the group it was cut from no longer fit.
    DanglePairVector pairs;
    EndIndexList indices;
};

// On a closed arc, whose start and end are one node, the result is the pair's own node.
TopoNode* danglePairFarNode(const DanglePair& end)
{
    return end.second->getStartNode() == end.first ? end.second->getEndNode() : end.second->getStartNode();
}

// [P0, Q0, P1, Q1, ...] of the ends.
void fillDangleEndPoints(const DanglePairVector& pairs, EndPointVector& points)
{
    // Emptied first so that end i sits at index 2i and its direction point at 2i + 1; three ends
    // give six points.
    points.clear();
    for (const DanglePair& end : pairs) {
        points.push_back(endPoint(end));
        points.push_back(directionPoint(end));
    }
}

} // namespace

PowerLineGeoRepair* PowerLineGeoRepair::create()
{
    return new PowerLineGeoRepair();
}

// The caller's pointer is set to null along with the delete, so it cannot be used or deleted again
// by mistake. A null pointer is accepted.
void PowerLineGeoRepair::destroy(PowerLineGeoRepair*& repair)
{
    delete repair;
    repair = nullptr;
}

// The default angle limit of pi / 18 is 10 degrees.
PowerLineGeoRepair::PowerLineGeoRepair() : m_collinearAngleEpsilon(M_PI / 18) {}

// The two limits are listed by hand here and in operator=. A field added to the class has to be
// added in both places, or a copy starts with that field's default instead of the source's value.
PowerLineGeoRepair::PowerLineGeoRepair(const PowerLineGeoRepair& other)
    : EntityGeoRepair(other), m_collinearAngleEpsilon(other.m_collinearAngleEpsilon),
      m_collinearLineDisEpsilon(other.m_collinearLineDisEpsilon)
{
}

PowerLineGeoRepair& PowerLineGeoRepair::operator=(const PowerLineGeoRepair& other)
{
    if (this != &other) {
        EntityGeoRepair::operator=(other);
        m_collinearAngleEpsilon = other.m_collinearAngleEpsilon;
        m_collinearLineDisEpsilon = other.m_collinearLineDisEpsilon;
    }
    return *this;
}

PowerLineGeoRepair::~PowerLineGeoRepair() = default;

void PowerLineGeoRepair::reset() {}

// Walks the nodes once, gathers the dangling ends near each one into a group and collects new arcs
// in m_insertArcs. The topology receives them in one commit after the walk. Without a topology
// nothing happens.
void PowerLineGeoRepair::process()
{
    if (m_topology == nullptr)
        return;
    // Only this run's arcs go to the topology: an earlier run's were
    // committed already.
    releaseInsertArcs();
    // A connection distance of zero or less turns linking off even when its mode bit is set. Ends
    // then go to the extension step, if that is on.
    const bool linkPass = (m_proMode & kLinkGroups) != 0 && m_connectDisEpsilon > 0;
    const bool extendPass = (m_proMode & kExtendDangles) != 0;
    TopoNodeSet visited;
    TopoNodeGroup group;
    // The walk reads the topology as it stood: nothing changes it before
    // the commit.
    Algorithm::AlgorithmVectorT<TopoNode*>& nodes = m_topology->getTopoNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        TopoNode* node = nodes[i];
        // One group object serves the whole walk, so the ends of the previous node must be dropped
        // first.
        group.clear();
        if (searchNeighborNode(node, visited, group) != kGroupFound)
            continue;
        if (linkPass && group.size() >= 2) {
            ArcIndexMap map;
            DanglePairVector pairs;
            buildDanglePairs(group, map, pairs);
            // The map has one key per arc and pairs one entry per end, so equal sizes mean that no
            // arc has both its ends in the group. Four ends on three arcs give 3 against 4, and
            // the group is split first.
            if (map.size() == pairs.size()) {
                processArcsNoCommonArc(pairs, m_insertArcs, visited);
            } else {
                std::vector<DanglePairVector> parts;
                // With false, U-shaped arcs count as shared arcs too, so their two ends are also
                // parted.
                splitGroupBySharedArcs(pairs, map, parts, false);
                for (const DanglePairVector& part : parts)
                    processArcsNoCommonArc(part, m_insertArcs, visited);
            }
        } else if (extendPass) {
            processDangleArcExtend(node, m_insertArcs);
        }
    }
    commitInsertArcs();
    if ((m_proMode & kDeleteShortArcs) != 0 && m_shortArcLengthEpsilon > 0)
        deleteShortArcs();
}

// Parts ends whose arcs meet at the same far node before linking. Were arcs F-A and F-B linked at
// A and B, the new arc would close a loop through F. The caller must already have split ends that
// share an arc.
void PowerLineGeoRepair::processArcsNoCommonArc(const DanglePairVector& pairs, TopoArcVector& arcs,
                                                TopoNodeSet& visited)
{
    std::vector<DanglePairVector> parts;
    if (!splitGroupBySharedFarNodes(pairs, parts)) {
        processArcsNoCommon(pairs, arcs, visited);
        return;
    }
    // Every end alone: nothing to link.
    if (parts.size() == pairs.size())
        return;
    // Here at least one part has two or more ends. Parts with a single end pass through without
    // effect.
    for (const DanglePairVector& part : parts)
        processArcsNoCommon(part, arcs, visited);
}

// Chooses the linking method by the number of ends: nothing below two, a method of its own for
// two, three and four, and the general one from five up. The visited set is not used.
void PowerLineGeoRepair::processArcsNoCommon(const DanglePairVector& pairs, TopoArcVector& arcs, TopoNodeSet&)
{
    switch (pairs.size()) {
    case 0:
    case 1:
        return;
    case 2:
        processTwoArcs(pairs, arcs);
        return;
    case 3:
        processThreeArcs(pairs, arcs);
        return;
    case 4:
        processFourArcs(pairs, arcs);
        return;
    default:
        processMoreArcs(pairs, arcs);
        return;
    }
}

// Returns 1 or 2 for collinear ends, 3 or 4 for parallel ones and 5 for the rest; the odd code of
// each pair means an angle near 0, the even one near pi. With the default 10 degree limit, 175
// degrees and a distance under the line limit give 1 + 1 = 2, while 4 degrees and a larger
// distance give 0 + 3 = 3. For code 5 the distance is not written.
char PowerLineGeoRepair::calcLineRelation(const DanglePair& a, const DanglePair& b, double* distance) const
{
    const Point& pa = endPoint(a);
    const Point& qa = directionPoint(a);
    const Point& pb = endPoint(b);
    const Point& qb = directionPoint(b);
    // A zero-length last segment gives pi: opposite to every end.
    const double alpha = GeometryAlgorithm::cacAngle(pa, qa, pb, qb, GeometryAlgorithm::GeoALG_ZERO);
    const double limit = m_collinearAngleEpsilon;
    // The comparisons are negated so that an angle that is not a number also ends up as 5.
    if (!(alpha < limit) && !(M_PI - alpha < limit))
        return 5;
    // Both points of a enter the distance but only the end point of b. Swapping the ends can
    // therefore change the distance, and with it the choice between collinear and parallel.
    const double d = GeometryAlgorithm::cacPtDistToLine(pa, qa, pb, true, true, GeometryAlgorithm::GeoALG_ZERO);
    if (distance != nullptr)
        *distance = d;
    const char direction = alpha < limit ? 0 : 1;
    return static_cast<char>(direction + (d < m_collinearLineDisEpsilon ? 1 : 3));
}

// Appends four points to the list without emptying it, so repeated calls build up a run of points,
// four per compared pair.
char PowerLineGeoRepair::calcLineRelation(const DanglePair& a, const DanglePair& b, EndPointVector& points) const
{
    points.push_back(endPoint(a));
    points.push_back(directionPoint(a));
    points.push_back(endPoint(b));
    points.push_back(directionPoint(b));
    return calcLineRelation(a, b);
}

// Compares each pair of ends once: three ends give (0,1), (0,2) and (1,2). The result tells
// whether a collinear pair was found; parallel pairs alone still give false. The relation lists
// are appended to, while points is refilled, or left as it was when there are fewer than two ends.
bool PowerLineGeoRepair::checkCollinearingLines(const DanglePairVector& pairs, TopoArcRelationList& collinear,
                                                TopoArcRelationList& parallel, EndPointVector& points) const
{
    if (pairs.size() < 2)
        return false;
    fillDangleEndPoints(pairs, points);
    bool found = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (std::size_t j = i + 1; j < pairs.size(); ++j) {
            // Two ends of one arc belong to the same line already, so their relation is of no use
            // for linking.
            if (pairs[i].second == pairs[j].second)
                continue;
            double d = -1;
            const char code = calcLineRelation(pairs[i], pairs[j], &d);
            if (code == 1 || code == 2) {
                collinear.push_back({i, j, code, d});
                found = true;
            } else if (code == 3 || code == 4) {
                // Parallel entries carry -1 in place of a distance.
                parallel.push_back({i, j, code, -1});
            }
        }
    }
    return found;
}

// Drops parallel pairs and stores -1 as the distance of the collinear ones. Unlike the other
// overload it also compares two ends of the same arc.
bool PowerLineGeoRepair::checkCollinearingLines(const DanglePairVector& pairs, TopoArcRelationList& collinear,
                                                EndPointVector& points) const
{
    if (pairs.size() < 2)
        return false;
    fillDangleEndPoints(pairs, points);
    bool found = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (std::size_t j = i + 1; j < pairs.size(); ++j) {
            const char code = calcLineRelation(pairs[i], pairs[j]);
            if (code == 1 || code == 2) {
                collinear.push_back({i, j, code, -1});
                found = true;
            }
        }
    }
    return found;
}

// Each node must have at least one spoke, as the first is taken unasked. Nodes A and B on arc x
// and C on arc y give the map x: {0, 1}, y: {2}.
void buildDanglePairs(const EntityGeoRepair::TopoNodeGroup& group, ArcIndexMap& map, DanglePairVector& pairs)
{
    for (TopoNode* node : group) {
        TopoArc* arc = node->getSpoke(0);
        // The size before the append is the index the new pair is about to get, so this line must
        // stay ahead of the next.
        map[arc].push_back(pairs.size());
        pairs.emplace_back(node, arc);
    }
}

// Only arcs with two or more listed ends compete. On equal lengths the first in map order stays,
// and an arc without a line counts as length 0 but can still win when no other is there. With
// uShape set, U-shaped arcs are passed over. On false, out is unchanged.
bool findLongestSharedArc(const ArcIndexMap& map, EndIndexList& out, bool uShape)
{
    const EndIndexList* best = nullptr;
    double bestLength = 0;
    for (const auto& entry : map) {
        if (entry.second.size() < 2)
            continue;
        if (uShape && isUShapedArc(entry.first, kSharedArcUShapeAngle))
            continue;
        const Geometries::LineString* line = entry.first->getLineString();
        const double length = line != nullptr ? line->getLength() : 0;
        if (best == nullptr || length > bestLength) {
            best = &entry.second;
            bestLength = length;
        }
    }
    if (best == nullptr)
        return false;
    // The list is copied because best points into the map, which may be a local of the caller.
    out = *best;
    return true;
}

bool findSharedArcInGroup(const DanglePairVector& pairs, EndIndexList& out, bool uShape)
{
    ArcIndexMap map;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        map[pairs[i].second].push_back(i);
    return findLongestSharedArc(map, out, uShape);
}

// Takes the first shared far node in map order, not the one with the most ends. On false, out is
// unchanged.
bool findSharedFarNode(const DanglePairVector& pairs, EndIndexList& out)
{
    std::map<TopoNode*, EndIndexList, Algorithm::TopoSerialLess> byFarNode;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        byFarNode[danglePairFarNode(pairs[i])].push_back(i);
    for (const auto& entry : byFarNode) {
        if (entry.second.size() >= 2) {
            out = entry.second;
            return true;
        }
    }
    return false;
}

// Cuts the group in two around the ends of its longest shared arc and repeats this on each part
// that still holds a shared arc. A group without one comes out whole, as a single part.
void splitGroupBySharedArcs(const DanglePairVector& pairs, const ArcIndexMap& map,
                            std::vector<DanglePairVector>& out, bool uShape)
{
    EndIndexList indices;
    if (!findLongestSharedArc(map, indices, uShape)) {
        out.push_back(pairs);
        return;
    }
    std::vector<PendingGroupSplit> stack{{pairs, indices}};
    while (!stack.empty()) {
        PendingGroupSplit top = std::move(stack.back());
        stack.pop_back();
        const Point s1 = endPoint(top.pairs[top.indices[0]]);
        const Point s2 = endPoint(top.pairs[top.indices[1]]);
        DanglePairVector parts[2];
        for (const DanglePair& end : top.pairs) {
            const Point& p = endPoint(end);
            // Each end goes to the nearer of the two arc ends: distances 5 and 3 put it in part 1.
            // A tie goes to part 0.
            parts[Point::Distance(p, s1, false) > Point::Distance(p, s2, false) ? 1 : 0].push_back(end);
        }
        // Part 1 is handled first, so when both parts need more splitting, part 0 lies on top of
        // the stack and is taken next.
        for (DanglePairVector* part : {&parts[1], &parts[0]}) {
            if (part->empty())
                continue;
            EndIndexList next;
            // A part that holds the whole group (the arc's two ends at one
            // point) cannot be split further: splitting it again would never
            // end.
            if (part->size() < top.pairs.size() && findSharedArcInGroup(*part, next, uShape))
                stack.push_back({std::move(*part), std::move(next)});
            else
                out.push_back(std::move(*part));
        }
    }
}

// Every end at the shared far node starts a part of its own, and the remaining ends join the
// nearest of these. If ends 0 and 2 of four share a node, the parts start as {0} and {2}, then 1
// and 3 are handed out. Returns false and leaves out alone when no far node is shared.
bool splitGroupBySharedFarNodes(const DanglePairVector& pairs, std::vector<DanglePairVector>& out)
{
    EndIndexList indices;
    if (!findSharedFarNode(pairs, indices))
        return false;
    std::vector<PendingGroupSplit> stack{{pairs, indices}};
    while (!stack.empty()) {
        PendingGroupSplit top = std::move(stack.back());
        stack.pop_back();
        std::vector<DanglePairVector> parts;
        std::vector<bool> listed(top.pairs.size(), false);
        for (std::size_t index : top.indices) {
            parts.push_back({top.pairs[index]});
            listed[index] = true;
        }
        for (std::size_t i = 0; i < top.pairs.size(); ++i) {
            if (listed[i])
                continue;
            const Point& p = endPoint(top.pairs[i]);
            std::size_t nearest = 0;
            double nearestDistance = 0;
            for (std::size_t k = 0; k < parts.size(); ++k) {
                // The front of a part is the end that started it, since later ones are appended
                // behind. Distances are thus measured to the starting ends, whatever has joined
                // since. On a tie the earlier part keeps the end.
                const double d = Point::Distance(p, endPoint(parts[k].front()), false);
                if (k == 0 || d < nearestDistance) {
                    nearest = k;
                    nearestDistance = d;
                }
            }
            parts[nearest].push_back(top.pairs[i]);
        }
        for (DanglePairVector& part : parts) {
            EndIndexList next;
            // There are at least two starting ends and each part holds just one of them, so a part
            // is smaller than its group and the splitting comes to an end without a size check.
            if (findSharedFarNode(part, next))
                stack.push_back({std::move(part), std::move(next)});
            else
                out.push_back(std::move(part));
        }
    }
    return true;
}

// Returns map.end() when no arc has two ends listed, so the result must be checked before use.
ArcIndexMap::const_iterator findFirstSharedEntry(const ArcIndexMap& map)
{
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->second.size() >= 2)
            return it;
    return map.end();
}

// Compares the directions in which the arc runs out at its two ends. For (0,5), (0,0), (3,0),
// (3,5) both are (0,5), so the angle is 0 and the arc is U-shaped; a straight arc gives pi.
bool isUShapedArc(const TopoArc* arc, double angle)
{
    if (arc == nullptr || arc->getPointsCount() < 2)
        return false;
    const std::size_t n = arc->getPointsCount();
    const bool closed = arc->getStartNode() != nullptr && arc->getStartNode() == arc->getEndNode();
    const Point& start = arc->getPoint(0);
    const Point& second = arc->getPoint(1);
    const Point& end = arc->getPoint(n - 1);
    // For a closed arc the end is measured from the second point, just like the start. When the
    // first and last points coincide, both vectors are equal and the arc passes as U-shaped for a
    // positive angle.
    const Point& beforeEnd = arc->getPoint(closed ? 1 : n - 2);
    const Geometries::Vector ds(start.getX() - second.getX(), start.getY() - second.getY());
    const Geometries::Vector de(end.getX() - beforeEnd.getX(), end.getY() - beforeEnd.getY());
    // An angle of 0 selects the looser test: a positive dot product accepts everything below a
    // right angle.
    if (angle != 0)
        return Geometries::Vector::Angle(ds, de) < angle;
    return Geometries::Vector::Dot(ds, de) > 0;
}

} // namespace RefineKernel
} // namespace Vel
