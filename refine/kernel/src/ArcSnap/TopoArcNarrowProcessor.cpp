/*
 * Finds pairs of arcs that run close together between the same two neighbourhoods of nodes, and
 * collapses both arcs of a pair onto one straight segment. Detection looks up the nodes near each
 * arc's two ends, keeps the arcs joining those two groups that also pass a collinearity test, and
 * stores them as pairs. Collapsing consumes the pairs, moves and thins the arcs, then cleans up
 * the topology. The pairs hold plain arc pointers, so nothing may free arcs between the two steps.
 */
#include <RefineKernel/ArcSnap/TopoArcNarrowProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

bool narrowHolds(const std::vector<const TopoNode*>& nodes, const TopoNode* node)
{
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

// One end of the arc at a node of the first list, its other end at a node of
// the second.
bool narrowRunsBetween(const TopoArc* arc, const std::vector<const TopoNode*>& first,
                       const std::vector<const TopoNode*>& second)
{
    // Both directions are tried, because the other arc may be digitised the opposite way. Being
    // near both ends is not enough: around an arc shorter than epsilon the two node lists overlap,
    // and a spoke with one end there and the other far away would otherwise pass.
    const TopoNode* start = arc->getStartNode();
    const TopoNode* end = arc->getEndNode();
    return (narrowHolds(first, start) && narrowHolds(second, end)) ||
        (narrowHolds(first, end) && narrowHolds(second, start));
}

} // namespace

TopoArcNarrowProcessor* TopoArcNarrowProcessor::create()
{
    return new TopoArcNarrowProcessor();
}

// The caller's pointer is taken by reference and nulled, so a second call deletes null, which does
// nothing.
void TopoArcNarrowProcessor::destroy(TopoArcNarrowProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

// ---- Detection ------------------------------------------------------------------------------

bool TopoArcNarrowProcessor::processDoubtablePos()
{
    // Pairs of an earlier detection name arcs its clean-up freed.
    m_narrowArcPairs.clear();
    if (m_topology == nullptr)
        return false;
    NodeIndex index;
    const Algorithm::AlgorithmVectorT<TopoNode*>& nodes = m_topology->getTopoNodes();
    index.nodes.assign(nodes.begin(), nodes.end());
    std::vector<Algorithm::RTreeRect> boxes(index.nodes.size());
    std::vector<std::uint64_t> ids(index.nodes.size());
    for (std::size_t i = 0; i < index.nodes.size(); ++i) {
        const Point& p = index.nodes[i]->getPoint();
        // A node becomes a box of zero size: one at (3, 4) has both corners at (3, 4).
        boxes[i].m_min[0] = boxes[i].m_max[0] = p.getX();
        boxes[i].m_min[1] = boxes[i].m_max[1] = p.getY();
        // The id is the node's place in index.nodes, which getNodeNearlyArcs uses as a subscript
        // on each hit.
        ids[i] = i;
    }
    index.tree.bulkLoad(boxes, ids);

    const double tolerance = kCollinearEpsilons * m_distanceEpsilon;
    Algorithm::TopoSerialSet<TopoArc> nearStart;
    Algorithm::TopoSerialSet<TopoArc> nearEnd;
    std::vector<const TopoNode*> startNodes;
    std::vector<const TopoNode*> endNodes;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr ||
            arc->getStartNode() == arc->getEndNode())
            continue;
        nearStart.clear();
        nearEnd.clear();
        startNodes.clear();
        endNodes.clear();
        getNodeNearlyArcs(arc, arc->getStartNode(), index, nearStart, startNodes);
        if (nearStart.empty())
            continue;
        getNodeNearlyArcs(arc, arc->getEndNode(), index, nearEnd, endNodes);
        // In creation order: the order the pairs are collapsed in.
        for (TopoArc* other : nearStart) {
            if (nearEnd.count(other) == 0 || !narrowRunsBetween(other, startNodes, endNodes))
                continue;
            // The same two arcs can be recorded again in reverse order when the other arc has its
            // turn in the outer loop.
            if (GeometryAlgorithm::polylineCollinear(arc->getLineString(), other->getLineString(), tolerance,
                                                     GeometryAlgorithm::GeoALG_ZERO))
                m_narrowArcPairs.emplace_back(arc, other);
        }
    }
    // True means the scan ran, even if it found no pair.
    return true;
}

void TopoArcNarrowProcessor::getNodeNearlyArcs(const TopoArc* arc, const TopoNode* node, const NodeIndex& index,
                                               Algorithm::TopoSerialSet<TopoArc>& arcs,
                                               std::vector<const TopoNode*>& nodes) const
{
    const Point& p = node->getPoint();
    // The search area is a square, not a circle: with epsilon 2 around (10, 10), a node at (11.9,
    // 11.9) is hit although it lies about 2.69 away.
    const double low[2] = {p.getX() - m_distanceEpsilon, p.getY() - m_distanceEpsilon};
    const double high[2] = {p.getX() + m_distanceEpsilon, p.getY() + m_distanceEpsilon};
    std::vector<std::uint64_t> found;
    index.tree.searchRect(low, high, found);
    for (std::uint64_t id : found) {
        nodes.push_back(index.nodes[id]);
        for (TopoArc* spoke : index.nodes[id]->getArcSpokes())
            if (spoke != nullptr && spoke != arc)
                arcs.insert(spoke);
    }
}

// ---- Collapsing -----------------------------------------------------------------------------

bool TopoArcNarrowProcessor::dealProcessUnits()
{
    if (m_topology == nullptr)
        return false;
    // Arcs already collapsed in this run. After the pair (A, B), a pair (C, B) takes B as its
    // reference, so C follows B; when both arcs or neither are in the set, the first one leads.
    std::unordered_set<const TopoArc*> collapsed;
    for (const ArcPair& pair : m_narrowArcPairs) {
        TopoArc* a = pair.first;
        TopoArc* b = pair.second;
        // The pair goes where an arc of it already went.
        const TopoArc* reference = collapsed.count(a) == 0 && collapsed.count(b) != 0 ? b : a;
        if (reference->getStartNode() == nullptr || reference->getEndNode() == nullptr)
            continue;
        const Point p = reference->getStartNode()->getPoint();
        const Point q = reference->getEndNode()->getPoint();
        dealArc(a, p, q);
        dealArc(b, p, q);
        collapsed.insert(a);
        collapsed.insert(b);
    }
    // The clean-up frees the arcs the pairs name.
    m_narrowArcPairs.clear();
    // A copy is changed, so m_cleanUp keeps its own link style.
    ArcSnap::CleanUpSettings settings = m_cleanUp;
    settings.linkArcStyle = kCleanUpLinkArcStyle;
    ArcSnap::cleanUpTopology(*m_topology, settings, Algorithm::kStepsArcCleanup);
    return true;
}

void TopoArcNarrowProcessor::dealArc(TopoArc* arc, const Point& start, const Point& end)
{
    LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
    if (line == nullptr || line->getPointsCount() < 2)
        return;
    // The arc keeps its direction (a river keeps its flow): its end nearer
    // `start` goes there, the first on a tie.
    const bool forward =
        Point::Distance(line->getStart(), start, false) <= Point::Distance(line->getEnd(), start, false);
    // For a line from (0, 0) to (10, 0) with start (9, 0) and end (1, 0), the line's last point is
    // nearer start, so its first point goes to (1, 0) and its last to (9, 0).
    const Point first = forward ? start : end;
    const Point last = forward ? end : start;
    // Every arc at a moved node moves its end along: a junction there stays
    // joined to the collapsed arc.
    m_lines.moveNodeArcs(arc, 0, first);
    m_lines.moveNodeArcs(arc, line->getPointsCount() - 1, last);
    // Erasing backwards keeps the indexes still to visit valid: five points lose 3, 2, then 1.
    // With two points i starts at 0 and nothing is erased.
    for (std::size_t i = line->getPointsCount() - 2; i >= 1; --i)
        m_lines.erasePoint(arc, i);
}

} // namespace RefineKernel
} // namespace Vel
