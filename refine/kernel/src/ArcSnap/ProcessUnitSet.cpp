/*
 * Groups positions into units of nodes that are to meet in one point, then moves these nodes and
 * puts new points into segments. While building, an R-tree of the entries made so far tells which
 * unit a position joins. Entries refer to their node by unit, type and place in the list, so a
 * vertex index is held twice and both copies must change together. segmentWorkList must run before
 * insertFoot, because it leaves the entries sorted by arc for the binary searches that follow.
 */
#include <RefineKernel/ArcSnap/ProcessUnitSet.h>

#include "PointOnLine.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vel {
namespace RefineKernel {
namespace ArcSnap {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Geometries::LineString;
using Geometries::Point;

namespace {

void unitPointBox(const Point& p, double grow, double low[2], double high[2])
{
    low[0] = p.getX() - grow;
    low[1] = p.getY() - grow;
    high[0] = p.getX() + grow;
    high[1] = p.getY() + grow;
}

// The node an end or inner vertex of a line makes: an end node at the first
// and the last index.
IntersectionNode unitVertexNode(TopoArc* arc, std::uint64_t vertex, std::size_t count)
{
    IntersectionNode node;
    node.arc = arc;
    node.vertexIndex = vertex;
    node.nodeType = vertex == 0 || vertex + 1 == count ? kEndNode : kInnerNode;
    return node;
}

// Entries and arcs compared by arc alone (creation order).
const TopoArc* entryArc(const InsertPointTopoArc& entry)
{
    return entry.arc;
}

const TopoArc* entryArc(const TopoArc* arc)
{
    return arc;
}

// The template lets equal_range put an entry on either side of a bare arc. Vertex 0 is passed for
// both, so the vertex never decides and the range covers all the entries of the arc.
struct EntryArcLess {
    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return ArcVertexLess::lessArcVertex(entryArc(a), 0, entryArc(b), 0);
    }
};

} // namespace

void ProcessUnitSet::clear()
{
    m_units.clear();
    m_insertPoints.clear();
}

// The outcome depends on the order of the positions: each one sees only the entries of those
// before it, and units are not merged afterwards.
void ProcessUnitSet::build(const std::vector<IntersectionInformation>& positions, const GroupingRule& rule)
{
    clear();
    Algorithm::RTree<std::uint64_t> tree;
    for (std::size_t i = 0; i < positions.size(); ++i)
        placePosition(positions[i], rule, tree, i == 0);
}

void ProcessUnitSet::placePosition(const IntersectionInformation& position, const GroupingRule& rule,
                                   Algorithm::RTree<std::uint64_t>& tree, bool first)
{
    const LineString* line = m_lines.read(position.arc);
    const LineString* nearLine = m_lines.read(position.nearArc);
    // A position that cannot be read is dropped before a unit is made for it, so no empty unit is
    // left behind.
    if (line == nullptr || nearLine == nullptr || position.vertexIndex >= line->getPointsCount())
        return;
    // The index one past the end means that no unit was found; a hit below replaces it, otherwise
    // a new unit is appended at that index.
    std::uint64_t unit = m_units.size();
    if (!first) {
        // The entries in the tree are already grown by epsilon, so growing the search box too
        // doubles the reach on each axis. With epsilon 0.5, vertices 0.9 apart in x meet when both
        // boxes are grown, but not when the search box is a bare point.
        const double grow = position.isSegmentPosition() && !rule.segmentSearchGrown ? 0.0 : rule.epsilon;
        double low[2], high[2];
        unitPointBox(line->getPoint(position.vertexIndex), grow, low, high);
        std::vector<std::uint64_t> hits;
        tree.searchRect(low, high, hits);
        // The first hit decides alone, even when the other hits belong to different units.
        if (!hits.empty())
            unit = m_insertPoints[hits.front()].unitIndex;
    }
    if (unit == m_units.size())
        m_units.emplace_back();
    std::vector<std::uint64_t> added;
    addPositionNodes(position, rule, unit, added);
    enterEntries(added, rule, tree);
}

void ProcessUnitSet::addPositionNodes(const IntersectionInformation& position, const GroupingRule& rule,
                                      std::uint64_t unit, std::vector<std::uint64_t>& added)
{
    const LineString* line = m_lines.read(position.arc);
    const LineString* nearLine = m_lines.read(position.nearArc);
    const std::size_t nearCount = static_cast<std::size_t>(nearLine->getPointsCount());
    const IntersectionNode own = unitVertexNode(position.arc, position.vertexIndex, line->getPointsCount());
    IntersectionNode near;
    near.arc = position.nearArc;
    // The order of the two indices says what was hit. Equal indices name a vertex, rising ones the
    // end of a pair, falling ones a segment by its start: (0,0) is vertex 0, (4,5) is normally
    // vertex 5, and (5,4) is segment 4.
    if (position.nearIndex1 == position.nearIndex2) {
        // A vertex that starts a segment: never the last one.
        near.vertexIndex = position.nearIndex1;
        near.nodeType = near.vertexIndex == 0 ? kEndNode : kInnerNode;
    } else if (position.nearIndex1 < position.nearIndex2) {
        std::uint64_t j = position.nearIndex2;
        // The distances are squared, hence the squared epsilon. The first vertex wins only if it
        // is no farther and the second is within epsilon as well: with epsilon 0.5, squares of
        // 0.04 and 0.16 pick the first, while 0.04 and 0.30 keep the second.
        if (rule.nearerOfPair && position.nearIndex2 < nearCount) {
            const Point& p = line->getPoint(position.vertexIndex);
            const double d1 = Point::Distance(p, nearLine->getPoint(position.nearIndex1), false);
            const double d2 = Point::Distance(p, nearLine->getPoint(position.nearIndex2), false);
            if (d1 <= d2 && d2 < rule.epsilon * rule.epsilon)
                j = position.nearIndex1;
        }
        near = unitVertexNode(position.nearArc, j, nearCount);
    } else {
        near.vertexIndex = position.nearIndex2;
        near.nodeType = kSegmentNode;
    }

    ProcessUnit& target = m_units[unit];
    std::size_t at = 0;
    // Entries for the inner nodes first, then for the end nodes.
    std::uint64_t types[2] = {kInnerNode, kEndNode};
    const IntersectionNode* nodes[2] = {&own, &near};
    bool fresh[2] = {false, false};
    std::size_t positionOf[2] = {0, 0};
    // Both nodes go into the unit before entries are made, because an entry stores the place its
    // node got in the list. A node that addNode does not report as new gets no entry.
    for (int k = 0; k < 2; ++k) {
        fresh[k] = target.addNode(*nodes[k], at);
        positionOf[k] = at;
    }
    // A segment node matches neither type and so gets no entry here and never enters the tree;
    // segmentWorkList makes its entry later.
    for (std::uint64_t type : types) {
        for (int k = 0; k < 2; ++k) {
            if (!fresh[k] || nodes[k]->nodeType != type)
                continue;
            InsertPointTopoArc entry;
            entry.unitIndex = unit;
            entry.nodeType = type;
            entry.nodeIndex = positionOf[k];
            entry.vertexIndex = nodes[k]->vertexIndex;
            entry.arc = nodes[k]->arc;
            added.push_back(m_insertPoints.size());
            m_insertPoints.push_back(entry);
        }
    }
}

// The boxes are grown by the full epsilon even when the position itself was searched with a bare
// point. The id stored in the tree is the index in m_insertPoints, so that list must not be
// reordered while the tree is in use.
void ProcessUnitSet::enterEntries(const std::vector<std::uint64_t>& added, const GroupingRule& rule,
                                  Algorithm::RTree<std::uint64_t>& tree)
{
    for (std::uint64_t id : added) {
        const InsertPointTopoArc& entry = m_insertPoints[id];
        double low[2], high[2];
        unitPointBox(m_lines.point(entry.arc, entry.vertexIndex), rule.epsilon, low, high);
        tree.insertRect(low, high, id);
    }
}

bool ProcessUnitSet::hasSegmentNode() const
{
    for (const ProcessUnit& unit : m_units)
        if (!unit.segmentNodes.empty())
            return true;
    return false;
}

// Segment nodes are left out, as they name a segment and not a point. Vertices at (0,0), (2,0) and
// (4,3) give (2,1); a unit without inner and end nodes gives the origin, so a caller cannot tell
// that case from a real mean there.
Point ProcessUnitSet::meanPoint(std::size_t unit) const
{
    const ProcessUnit& u = m_units[unit];
    double x = 0.0;
    double y = 0.0;
    std::size_t n = 0;
    for (const std::vector<IntersectionNode>* list : {&u.innerNodes, &u.endNodes}) {
        for (const IntersectionNode& node : *list) {
            const Point& p = m_lines.point(node.arc, node.vertexIndex);
            x += p.getX();
            y += p.getY();
            ++n;
        }
    }
    if (n == 0)
        return Point(0.0, 0.0);
    return Point(x / static_cast<double>(n), y / static_cast<double>(n));
}

// On a tie the earlier segment stays, and nodes whose segment no longer fits the line are passed
// over. When no segment is left, the result is false and chosen and foot keep the caller's values.
bool ProcessUnitSet::nearestSegment(const ProcessUnit& unit, const Point& fit, std::size_t& chosen, Point& foot) const
{
    bool found = false;
    double least = 0.0;
    for (std::size_t k = 0; k < unit.segmentNodes.size(); ++k) {
        const IntersectionNode& node = unit.segmentNodes[k];
        const LineString* line = m_lines.read(node.arc);
        if (line == nullptr || node.vertexIndex + 1 >= line->getPointsCount())
            continue;
        const double d = GeometryAlgorithm::cacPtDistToLine(line->getPoint(node.vertexIndex),
                                                            line->getPoint(node.vertexIndex + 1), fit, true, false,
                                                            GeometryAlgorithm::GeoALG_ZERO);
        if (!found || d < least) {
            found = true;
            least = d;
            chosen = k;
        }
    }
    if (!found)
        return false;
    const IntersectionNode& node = unit.segmentNodes[chosen];
    const LineString* line = m_lines.read(node.arc);
    // The foot is worked out once, for the winner only.
    GeometryAlgorithm::cacPrjPoint2Line(line->getPoint(node.vertexIndex), line->getPoint(node.vertexIndex + 1), fit,
                                        foot, GeometryAlgorithm::GeoALG_ZERO);
    return true;
}

bool ProcessUnitSet::liesOnLine(const Point& point, const TopoArc* arc, OnLineTest test) const
{
    const LineString* line = m_lines.read(arc);
    if (line == nullptr)
        return false;
    if (test == OnLineTest::GeosPredicates)
        return pointOnLine(point, line);
    // The segments whose closed box holds the point, then the side test.
    const std::uint64_t n = line->getPointsCount();
    // The box confines the side test to the segment: (3,3) is in line with (0,0)-(2,2) but lies
    // outside its box. Writing s + 1 < n also keeps an empty line out of the loop, where n - 1
    // would wrap around.
    for (std::uint64_t s = 0; s + 1 < n; ++s) {
        const Point& a = line->getPoint(s);
        const Point& b = line->getPoint(s + 1);
        if (point.getX() < std::fmin(a.getX(), b.getX()) || point.getX() > std::fmax(a.getX(), b.getX()) ||
            point.getY() < std::fmin(a.getY(), b.getY()) || point.getY() > std::fmax(a.getY(), b.getY()))
            continue;
        if (GeometryAlgorithm::cacLeftRightOn(a, b, point, GeometryAlgorithm::GeoALG_ZERO) == 3)
            return true;
    }
    return false;
}

// Handles the case where the target segment already ends on the arcs of the inner nodes, so that
// its existing vertex can serve and no point has to be inserted. A true result means that the
// inner nodes have been moved; on false nothing has changed.
bool ProcessUnitSet::snapOntoTouchedSegmentEnd(std::size_t unit, double epsilon, OnLineTest test)
{
    ProcessUnit& u = m_units[unit];
    if (!u.endNodes.empty() || u.segmentNodes.size() != 1 || u.innerNodes.empty())
        return false;
    const IntersectionNode& segment = u.segmentNodes.front();
    const LineString* segmentLine = m_lines.read(segment.arc);
    if (segmentLine == nullptr || segment.vertexIndex + 1 >= segmentLine->getPointsCount())
        return false;
    // Copies, because the moves at the end may write to the line these points come from.
    const Point a = segmentLine->getPoint(segment.vertexIndex);
    const Point b = segmentLine->getPoint(segment.vertexIndex + 1);
    const double oneDegree = Mathematics::MathT<double>::PI / 180.0;
    // Five times epsilon, squared to match the squared distances: epsilon 0.2 gives a reach of
    // 1.0.
    const double reach2 = 25.0 * epsilon * epsilon;
    for (std::size_t i = 0; i < u.innerNodes.size(); ++i) {
        const IntersectionNode& node = u.innerNodes[i];
        const Point p = m_lines.point(node.arc, node.vertexIndex);
        const double dA = Point::Distance(p, a, false);
        const double dB = Point::Distance(p, b, false);
        const bool onA = liesOnLine(a, node.arc, test);
        const bool onB = liesOnLine(b, node.arc, test);
        // One inner node whose arc misses both ends rules out the whole unit.
        if (!onA && !onB)
            return false;
        // The nearer segment end decides; the arc must run through it.
        const bool towardA = dA < dB;
        const bool onNearer = towardA ? onA : onB;
        // Such a node is passed over without ending the attempt, but if it is the last one the
        // loop runs out and the result is false.
        if (!onNearer)
            continue;
        const Point& end = towardA ? a : b;
        const Point& other = towardA ? b : a;
        const double angle = GeometryAlgorithm::cacAngle(end, p, other, GeometryAlgorithm::GeoALG_ZERO);
        // Too small an angle or too distant an end also gives up for the whole unit, not just for
        // this node.
        if (angle <= oneDegree || (towardA ? dA : dB) > reach2)
            return false;
        // Moving waits for the last node, so a unit that fails halfway is left untouched. All the
        // inner nodes then go to the end picked for this last node.
        if (i + 1 == u.innerNodes.size()) {
            for (const IntersectionNode& inner : u.innerNodes)
                m_lines.setPoint(inner.arc, inner.vertexIndex, end);
            return true;
        }
    }
    return false;
}

// The insertion is filled in only when the foot has to become a new vertex. In the other cases it
// stays as the caller passed it, and without a usable segment the nodes do not move either.
void ProcessUnitSet::snapOntoSegment(std::size_t unit, const Point& fit, double epsilon, OnLineTest test,
                                     SegmentInsertion& insertion)
{
    std::size_t chosen = 0;
    Point foot(0.0, 0.0);
    if (!nearestSegment(m_units[unit], fit, chosen, foot))
        return;
    // This has to come before the moves below, since its tests need the inner nodes at their old
    // places.
    if (snapOntoTouchedSegmentEnd(unit, epsilon, test))
        return;
    const ProcessUnit& u = m_units[unit];
    for (const IntersectionNode& node : u.innerNodes)
        m_lines.setPoint(node.arc, node.vertexIndex, foot);
    // End nodes go through moveNodeArcs and not setPoint, because an end vertex belongs to a node
    // that other arcs may share.
    for (const IntersectionNode& node : u.endNodes)
        m_lines.moveNodeArcs(node.arc, node.vertexIndex, foot);
    insertion.insert = true;
    insertion.segmentNode = chosen;
    insertion.target = foot;
}

// Adds an entry for each segment node, so a second call without a new build would enter them
// twice. The returned entries are copies: later index shifts reach m_insertPoints and the units,
// but not this list.
std::vector<InsertPointTopoArc> ProcessUnitSet::segmentWorkList()
{
    for (std::size_t u = 0; u < m_units.size(); ++u) {
        const ProcessUnit& unit = m_units[u];
        for (std::size_t k = 0; k < unit.segmentNodes.size(); ++k) {
            InsertPointTopoArc entry;
            entry.unitIndex = u;
            entry.nodeType = kSegmentNode;
            entry.nodeIndex = k;
            entry.vertexIndex = unit.segmentNodes[k].vertexIndex;
            entry.arc = unit.segmentNodes[k].arc;
            m_insertPoints.push_back(entry);
        }
    }
    // Puts the segment entries in front, by rising vertex index. The loop below stops at the first
    // other type and so relies on kSegmentNode being the largest type value.
    std::stable_sort(m_insertPoints.begin(), m_insertPoints.end(),
                     [](const InsertPointTopoArc& a, const InsertPointTopoArc& b) {
                         if (a.nodeType != b.nodeType)
                             return a.nodeType > b.nodeType;
                         return a.vertexIndex < b.vertexIndex;
                     });
    std::vector<InsertPointTopoArc> work;
    for (const InsertPointTopoArc& entry : m_insertPoints) {
        if (entry.nodeType != kSegmentNode)
            break;
        work.push_back(entry);
    }
    // The list is sorted again by arc because insertFoot and updateProcessUnits look up the
    // entries of one arc by binary search.
    std::stable_sort(m_insertPoints.begin(), m_insertPoints.end(), ArcVertexLess());
    return work;
}

void ProcessUnitSet::insertFoot(std::size_t unit, const SegmentInsertion& insertion)
{
    const IntersectionNode node = m_units[unit].segmentNodes[insertion.segmentNode];
    // The point goes in behind the start of the segment: for segment 3 it becomes vertex 4, and
    // the old vertex 4 becomes 5.
    m_lines.insertPoint(node.arc, node.vertexIndex + 1, insertion.target);
    // The entry of the segment node that took the point.
    std::size_t inserted = std::numeric_limits<std::size_t>::max();
    const auto range = std::equal_range(m_insertPoints.begin(), m_insertPoints.end(),
                                        static_cast<const TopoArc*>(node.arc), EntryArcLess());
    for (auto it = range.first; it != range.second; ++it)
        if (it->unitIndex == unit && it->nodeType == kSegmentNode && it->nodeIndex == insertion.segmentNode)
            inserted = static_cast<std::size_t>(it - m_insertPoints.begin());
    updateProcessUnits(node.arc, node.vertexIndex, inserted, insertion.target);
}

// Brings the stored indices of the arc up to date after a point went in behind vertex s. With s =
// 3, entries at 4 and 7 become 5 and 8, and an inner or end node at 3 stays. Without this, later
// moves and insertions on the arc would hit the wrong vertex.
void ProcessUnitSet::updateProcessUnits(TopoArc* arc, std::uint64_t s, std::size_t inserted, const Point& point)
{
    const LineString* line = m_lines.read(arc);
    if (line == nullptr || s >= line->getPointsCount())
        return;
    const Point v = line->getPoint(s);
    const double toInserted = Point::Distance(v, point, false);
    // The entries of one arc lie together: insertPoints is sorted by arc.
    const auto range = std::equal_range(m_insertPoints.begin(), m_insertPoints.end(),
                                        static_cast<const TopoArc*>(arc), EntryArcLess());
    for (auto it = range.first; it != range.second; ++it) {
        if (static_cast<std::size_t>(it - m_insertPoints.begin()) == inserted)
            continue;
        InsertPointTopoArc& entry = *it;
        bool shift = entry.vertexIndex > s;
        if (entry.vertexIndex == s && entry.nodeType == kSegmentNode) {
            // Another unit on the same segment: its foot goes in behind this
            // one when it lies farther from vertex s.
            const std::size_t other = static_cast<std::size_t>(entry.unitIndex);
            std::size_t chosen = 0;
            Point foot(0.0, 0.0);
            // With the inserted point 3 away from vertex s, a foot 5 away moves its entry to the
            // next segment (9 <= 25), while a foot 2 away stays on segment s. Equal distances
            // shift.
            shift = nearestSegment(m_units[other], meanPoint(other), chosen, foot) &&
                toInserted <= Point::Distance(v, foot, false);
        }
        if (shift) {
            // Changing the vertex index in place is allowed during the walk, since the searches
            // compare arcs only and the arc stays the same.
            ++entry.vertexIndex;
            setIndexOfProcessUnitValue(entry);
        }
    }
}

// Copies the index of an entry back to its node, as the geometry is read through the nodes. An
// entry that points outside the units or the list is ignored.
void ProcessUnitSet::setIndexOfProcessUnitValue(const InsertPointTopoArc& entry)
{
    if (entry.unitIndex >= m_units.size())
        return;
    std::vector<IntersectionNode>& list = m_units[entry.unitIndex].nodesOfType(entry.nodeType);
    if (entry.nodeIndex < list.size())
        list[entry.nodeIndex].vertexIndex = entry.vertexIndex;
}

} // namespace ArcSnap
} // namespace RefineKernel
} // namespace Vel
