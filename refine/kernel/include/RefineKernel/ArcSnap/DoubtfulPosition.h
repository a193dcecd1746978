#pragma once

// The records of the doubtful-position family: the near misses between arcs
// (a vertex lying within a small distance of an arc it does not meet in a
// node), the process units they are grouped into and the unit index
// entries. The processors of this family (TopoArcProcessor and the self,
// extension and edge-matching processors that reuse its steps) nest these
// names by alias, so each class speaks of its own IntersectionInformation,
// ProcessUnit and InsertPointTopoArc with the same fields.
//
// Vertex indexes count the vertices of an arc's line from 0. Records hold
// arc pointers and indexes of the topology as it was when they were made: a
// clean-up of the topology makes them stale.

#include <Algorithm/index/RTree.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {
namespace ArcSnap {

// One doubtful position: vertex vertexIndex of arc lies near nearArc. For
// the segment of nearArc starting at w, the near indexes say what it lies
// near:
//   (w, w)     vertex w;
//   (w, w+1)   vertex w+1, or both ends of the segment, of which the nearer
//              is taken when the position joins a unit;
//   (w+1, w)   the inside of the segment (a segment position): a vertex
//              will be inserted there.
struct IntersectionInformation {
    Algorithm::TopoArc* arc = nullptr;
    std::uint64_t vertexIndex = 0;
    Algorithm::TopoArc* nearArc = nullptr;
    std::uint64_t nearIndex1 = 0;
    std::uint64_t nearIndex2 = 0;

    bool isSegmentPosition() const { return nearIndex1 > nearIndex2; }
};

// Node types of a process unit's members.
constexpr std::uint64_t kInnerNode = 1;   // an inner vertex of its arc
constexpr std::uint64_t kEndNode = 2;     // the first or the last vertex
constexpr std::uint64_t kSegmentNode = 3; // a segment, named by its first vertex

// One member of a process unit.
struct IntersectionNode {
    Algorithm::TopoArc* arc = nullptr;
    std::uint64_t vertexIndex = 0;
    std::uint64_t nodeType = kInnerNode;
};

// Vertices and segments of several arcs that snap onto one point. No list
// holds two nodes of the same arc and vertex.
struct ProcessUnit {
    std::vector<IntersectionNode> innerNodes;
    std::vector<IntersectionNode> endNodes;
    std::vector<IntersectionNode> segmentNodes;

    std::vector<IntersectionNode>& nodesOfType(std::uint64_t type);
    const std::vector<IntersectionNode>& nodesOfType(std::uint64_t type) const;
    // Appends the node to the list of its type and gives its position
    // there; false, nothing added, when that list holds the same arc and
    // vertex already.
    bool addNode(const IntersectionNode& node, std::size_t& position);
};

// One member of a unit as an entry of the unit index: processUnits
// [unitIndex], in the list of nodeType, at nodeIndex. vertexIndex and arc
// are kept equal to the node's.
struct InsertPointTopoArc {
    std::uint64_t unitIndex = 0;
    std::uint64_t nodeType = kInnerNode;
    std::uint64_t nodeIndex = 0;
    std::uint64_t vertexIndex = 0;
    Algorithm::TopoArc* arc = nullptr;
};

// Where a vertex lies against the circle of radius epsilon round a
// position's vertex, for the segment (Q0, Q1) of the near arc that starts at
// vertex w, when the segment crosses the circle: near Q0 alone (w, w), near
// Q1 alone (w, w+1), near the inside (w+1, w), or both ends within it
// (nothing).
enum class CircleHit { None, FirstVertex, SecondVertex, Inside };
// d0 and d1 are the squared distances from the centre to Q0 and Q1.
CircleHit classifyCrossingSegment(double d0, double d1, double epsilon2);
// The near indexes of a hit of the segment starting at w; false for None.
bool nearIndexesOf(CircleHit hit, std::uint64_t w, std::uint64_t& nearIndex1, std::uint64_t& nearIndex2);

// Drops the mirror image of every vertex-to-vertex position: sorted by arc
// (creation order; stable, so the order of the search decides among the
// positions of one arc), each position that is not a segment position is a
// duplicate when an earlier one that stayed is its mirror (its arc is the
// duplicate's near arc and its vertex the duplicate's second near index).
// Then sorts the positions by (arc, vertex index), the order the grouping
// relies on.
void removeDuplicateDoubtablePos(std::vector<IntersectionInformation>& positions);

// The node of the lists, in their order, whose arc has the least layer id,
// the first on a tie; null when both are empty. Layer ids are widened to 64
// bits and compared unsigned, as the operators weigh them: a negative id
// comes last.
const IntersectionNode* lowestLayerNode(const std::vector<IntersectionNode>& first,
                                        const std::vector<IntersectionNode>& second);

// The arc starts and ends at one node.
bool closedByNodes(const Algorithm::TopoArc* arc);

// Orders records by arc (creation serial) and then vertex index.
struct ArcVertexLess {
    template <class Record>
    bool operator()(const Record& a, const Record& b) const
    {
        return lessArcVertex(a.arc, a.vertexIndex, b.arc, b.vertexIndex);
    }
    static bool lessArcVertex(const Algorithm::TopoArc* a, std::uint64_t va, const Algorithm::TopoArc* b,
                              std::uint64_t vb);
};

// The segments of a set of lines in one R-tree, packed at once: entry i is
// segment segments()[i] = (first vertex, arc). Lines of fewer than two
// vertices have no segment.
class SegmentIndex {
public:
    typedef std::pair<std::uint64_t, Algorithm::TopoArc*> Segment;

    SegmentIndex() = default;
    SegmentIndex(const SegmentIndex&) = delete;
    SegmentIndex& operator=(const SegmentIndex&) = delete;

    // Appends the segments of the line (the arc's line as the caller reads
    // it); build() then packs the tree.
    void addLine(Algorithm::TopoArc* arc, const Geometries::LineString* line);
    void build();
    void clear();

    const std::vector<Segment>& segments() const { return m_segments; }
    // The entries whose boxes meet the closed box of half side `grow` round
    // the point, appended to hits (not emptied first).
    void search(const Geometries::Point& point, double grow, std::vector<std::uint64_t>& hits) const;

private:
    std::vector<Segment> m_segments;
    std::vector<Algorithm::RTreeRect> m_boxes;
    Algorithm::RTree<std::uint64_t> m_tree;
};

} // namespace ArcSnap
} // namespace RefineKernel
} // namespace Vel
