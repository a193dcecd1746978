#pragma once

// The lines of a skeleton as arcs between shared end nodes, for the length
// correction of the triangle survey: nodes in the order their points are
// first met (a line's start before its end), each with its number of spokes
// and its first three spokes in line order. That is how a topology given
// the lines links them when no line needs cleaning, without the topology's
// entities and indexes. The graph points into the lines it was made from.

#include <cstddef>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Point;
} // namespace Geometries
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class SkeletonGraph {
public:
    struct Node {
        const Geometries::Point* point;
        int spokeCount;
        // The first three spokes (arc positions), -1 past spokeCount.
        int spokes[3];
    };
    struct Arc {
        const Geometries::LineString* line;
        // Node positions, -1 for an end the arc lacks.
        int start;
        int end;
    };

    // Joins the lines of a multi-line at ends with exactly equal points (0
    // and -0 alike). False, the graph then being of no use, for input a
    // topology would not take as it is: not a multi-line, a line of fewer
    // than two vertices, two consecutive vertices at distance 0 (the
    // topology drops one) or a closed line of three vertices (the topology
    // reshapes it). Members other than lines are left out, as the topology
    // leaves them out.
    bool joinLines(const Geometries::Geometry* skeleton);
    // Replaces the graph by the nodes, arcs and spokes of a topology (in its
    // list orders); the arcs point to the topology's lines.
    void readTopology(Algorithm::Topology& topology);

    const std::vector<Node>& nodes() const { return m_nodes; }
    const std::vector<Arc>& arcs() const { return m_arcs; }
    // The node at the other end of the arc from the node (the node itself
    // for a closed arc); -1 for no arc or a missing end.
    int otherEnd(int arc, int node) const
    {
        if (arc < 0)
            return -1;
        const Arc& entry = m_arcs[static_cast<std::size_t>(arc)];
        return entry.start == node ? entry.end : entry.start;
    }

private:
    int nodeAt(const Geometries::Point& point);
    void addSpoke(int node, int arc);

    std::vector<Node> m_nodes;
    std::vector<Arc> m_arcs;
    // Node positions by point hash (linear probing, -1 empty), at least
    // twice as many slots as nodes.
    std::vector<int> m_slots;
};

} // namespace CartoKernel
} // namespace Vel
