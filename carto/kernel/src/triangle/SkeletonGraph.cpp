/*
 * Fills one set of nodes and arcs, linked by their positions in the lists, from either of two
 * inputs. joinLines matches line ends through a hash table of points, with nodeAt finding or
 * adding a node and addSpoke recording the arc there. readTopology copies the links out of a
 * topology that is already built. Both discard the previous graph first.
 */
#include "SkeletonGraph.h"

#include <Algorithm/index/ExactPointHash.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;

bool SkeletonGraph::joinLines(const Geometry* skeleton)
{
    m_nodes.clear();
    m_arcs.clear();
    if (skeleton == nullptr || skeleton->getGeometryType() != Geometries::GeometryType_MultiLineString)
        return false;
    const auto* lines = static_cast<const Geometries::GeometryCollection*>(skeleton);
    const std::uint64_t count = lines->getCount();
    m_arcs.reserve(count);
    m_nodes.reserve(2 * count);
    // A power of two, so that nodeAt can wrap with a mask. Ten lines have at most 20 end nodes and
    // get 64 slots; with at least half the slots empty, a probe always ends.
    std::size_t slots = 16;
    while (slots < 4 * count)
        slots *= 2;
    m_slots.assign(slots, -1);
    for (std::uint64_t i = 0; i < count; ++i) {
        const Geometry* member = lines->getGeometry(i);
        if (member == nullptr)
            continue;
        const Geometries::GeometryType type = member->getGeometryType();
        if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_LinearRing)
            continue;
        const LineString* line = static_cast<const LineString*>(member);
        const std::uint64_t points = line->getPointsCount();
        if (points < 2)
            return false;
        // The topology's clean-up drops a vertex whose squared distance to
        // the next is not above 0 (NaN included).
        for (std::uint64_t k = 0; k + 1 < points; ++k) {
            if (!(Point::Distance(line->getPoint(k), line->getPoint(k + 1), false) > 0))
                return false;
        }
        const int start = nodeAt(line->getStart());
        const int end = nodeAt(line->getEnd());
        if (points == 3 && start == end)
            return false;
        // Skipped members take no number, so an arc's position can differ from its line's index in
        // the skeleton.
        const int arc = static_cast<int>(m_arcs.size());
        m_arcs.push_back(Arc{line, start, end});
        addSpoke(start, arc);
        // A closed line adds a single spoke to its node, not two.
        if (end != start)
            addSpoke(end, arc);
    }
    return true;
}

// Runs in three passes: arcs are numbered first because the spokes of the nodes refer to them, and
// the arcs get their ends last, once the nodes have numbers too.
void SkeletonGraph::readTopology(Algorithm::Topology& topology)
{
    m_nodes.clear();
    m_arcs.clear();
    std::unordered_map<const TopoArc*, int> arcIndex;
    std::unordered_map<const TopoNode*, int> nodeIndex;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        arcIndex.emplace(arc, static_cast<int>(m_arcs.size()));
        m_arcs.push_back(Arc{arc->getLineString(), -1, -1});
    }
    for (const TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr)
            continue;
        nodeIndex.emplace(node, static_cast<int>(m_nodes.size()));
        Node entry{&node->getPoint(), 0, {-1, -1, -1}};
        for (const TopoArc* spoke : node->getArcSpokes()) {
            const auto found = arcIndex.find(spoke);
            // A spoke that is not among the listed arcs is kept as -1 and still counted.
            if (entry.spokeCount < 3)
                entry.spokes[entry.spokeCount] = found == arcIndex.end() ? -1 : found->second;
            ++entry.spokeCount;
        }
        m_nodes.push_back(entry);
    }
    // Counts non-null arcs only, so this loop must skip exactly what the first pass skipped to
    // stay in step with m_arcs.
    std::size_t a = 0;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        Arc& entry = m_arcs[a++];
        const auto start = nodeIndex.find(arc->getStartNode());
        const auto end = nodeIndex.find(arc->getEndNode());
        entry.start = start == nodeIndex.end() ? -1 : start->second;
        entry.end = end == nodeIndex.end() ? -1 : end->second;
    }
}

int SkeletonGraph::nodeAt(const Point& point)
{
    const std::size_t mask = m_slots.size() - 1;
    // Adding 0.0 turns -0 into +0, so both zeros start probing at the same slot.
    std::size_t at = Algorithm::exactPointHash(point.getX() + 0.0, point.getY() + 0.0) & mask;
    while (m_slots[at] >= 0) {
        const int node = m_slots[at];
        if (*m_nodes[static_cast<std::size_t>(node)].point == point)
            return node;
        at = (at + 1) & mask;
    }
    const int node = static_cast<int>(m_nodes.size());
    m_nodes.push_back(Node{&point, 0, {-1, -1, -1}});
    m_slots[at] = node;
    return node;
}

void SkeletonGraph::addSpoke(int node, int arc)
{
    Node& entry = m_nodes[static_cast<std::size_t>(node)];
    // The count goes on past the three stored entries: a node with five arcs has spokeCount 5 and
    // three spokes, so readers must not index spokes by the count alone.
    if (entry.spokeCount < 3)
        entry.spokes[entry.spokeCount] = arc;
    ++entry.spokeCount;
}

} // namespace CartoKernel
} // namespace Vel
