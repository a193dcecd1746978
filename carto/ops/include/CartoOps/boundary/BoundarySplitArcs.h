#pragma once

// Arc routines of the boundary split repair, shared by its pre-repair and
// its repair pass: the features an arc carries, identities handed from arc
// to arc, groups of touching arcs, and a segment index that tells whether a
// new connector would cross the arcs it holds.
//
// An arc carries its own (layer id, feature id) pair and the pairs of its
// common-feature list (flat, layer id first). Every routine keeps each pair
// once on an arc: a transfer appends only what the arc does not carry yet.
//
// Orders are the arcs' positions in the topology's arc list (ArcOrder), so
// that the first arc of a list and the first group of a set are the same
// from run to run.

#include <Algorithm/index/RTree.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineSegment;
class LineString;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace CartoKernel {
namespace BoundarySplitArcs {

// (layer id, feature id).
typedef std::pair<int, int> LayerFeature;
typedef std::set<LayerFeature> PairSet;
typedef std::set<int> LayerSet;
typedef std::vector<Algorithm::TopoArc*> ArcList;
typedef std::vector<Algorithm::TopoNode*> NodeList;

// The arc's own pair and its common pairs.
PairSet pairsOf(const Algorithm::TopoArc& arc);
// The layers of those pairs.
LayerSet layersOf(const Algorithm::TopoArc& arc);

// Whether the two sets share an element.
template <class T>
bool meets(const std::set<T>& a, const std::set<T>& b)
{
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else
            return true;
    }
    return false;
}

// An arc without a feature (id -1) takes from's id, layer id, name id,
// attribute and flag; then from's pairs join to's common list, each pair
// the arc does not carry yet.
void transferIdentity(Algorithm::TopoArc& to, const Algorithm::TopoArc& from);
// Every arc of to receives the transfer from every arc of from, in order.
void transferIdentity(const ArcList& to, const ArcList& from);
// The pair leaves the arc: the smallest remaining pair becomes its own and
// the others its common list. Its only pair gone, the arc keeps its layer
// with feature id -1 and an empty list. Nothing for a pair it lacks.
void removeIdentity(Algorithm::TopoArc& arc, const LayerFeature& pair);

// Positions of the arcs in the topology's list when it was taken; arcs
// made since come after all of them, in creation order.
class ArcOrder {
public:
    explicit ArcOrder(Algorithm::Topology& topology);
    std::uint64_t positionOf(const Algorithm::TopoArc* arc) const;
    // Sorted by position, each arc once.
    void sort(ArcList& arcs) const;

private:
    std::unordered_map<std::uint64_t, std::uint64_t> m_positions;
    std::uint64_t m_count = 0;
};

// The arcs leave the topology (sorted by position, each once, pseudo nodes
// merged) and are deleted; the list is emptied.
void removeArcs(Algorithm::Topology& topology, ArcList& arcs, const ArcOrder& order);
// The new arcs join the topology, which owns them from then on; the faces
// are rebuilt whole when they outnumber 0.2 times the arcs there.
void insertArcs(Algorithm::Topology& topology, const ArcList& arcs);

// The sum of the lengths of the arcs' lines.
double groupLength(const ArcList& arcs);
// The components of arcs touching at their end nodes; each group in the
// order of arcs, the groups in the order of their first arcs.
std::vector<ArcList> connectedGroups(const ArcList& arcs);
// The position of the longest group, the first of equal maxima; 0 for none.
std::size_t longestGroup(const std::vector<ArcList>& groups);
// The end nodes of the arcs, each once, in the order they are met.
NodeList nodesOf(const ArcList& arcs);
// The end nodes at which exactly one arc of the set ends (a closed arc ends
// twice at its node), in the order they are met.
NodeList chainEnds(const ArcList& arcs);
// Whether the arc starts or ends at the node.
bool endsAt(const Algorithm::TopoArc& arc, const Algorithm::TopoNode* node);

// The segments of arcs' lines, found by their envelopes.
class SegmentIndex {
public:
    SegmentIndex() = default;
    SegmentIndex(const SegmentIndex&) = delete;
    SegmentIndex& operator=(const SegmentIndex&) = delete;

    // Every segment of the arcs' lines of two or more vertices.
    void add(const ArcList& arcs);
    std::size_t size() const { return m_segments.size(); }
    // Whether the segment crosses an indexed one away from all four end
    // points, within the tolerance and the intersection epsilon.
    bool crosses(const Geometries::LineSegment& segment, double tolerance, double epsilon) const;

private:
    struct Segment {
        const Geometries::LineString* line;
        std::size_t position;
    };
    typedef Algorithm::RTree<int, double, 2, double, 8, 4> Tree;
    Tree m_tree;
    std::vector<Segment> m_segments;
};

} // namespace BoundarySplitArcs
} // namespace CartoKernel
} // namespace Vel
