#pragma once

// Small node tests and the modified-arc cache that the arc repair and the
// skeleton classes share.

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <map>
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

namespace RefineKernel {

// For two nodes of one spoke each: true when both spokes lead to the same
// node. False for a null node or a node without spokes.
bool haveCommonNeighbourNode(const Algorithm::TopoNode* a, const Algorithm::TopoNode* b);

// Writes the segment a-b into workLine; true when the segment meets an arc
// of the topology near it other than the spokes of a and b, or when its
// shortened form crosses a spoke of a or b (SkeletonLineExtendRepair::
// isLinkLineCrossSpokes, which shortens workLine in place). False when the
// link is free.
bool isNodeLinkLineBlocked(Geometries::LineString& workLine, const Algorithm::TopoNode* a,
                           const Algorithm::TopoNode* b, Algorithm::Topology& topology);

// New line strings of arcs a batch edit changes, ordered by the arcs'
// creation; the line strings belong to the map until they are handed to the
// topology.
typedef std::map<Algorithm::TopoArc*, Geometries::LineString*, Algorithm::TopoSerialLess> ArcLineStringMap;

// The arc's line string in the map; when the arc has none yet, a clone of its
// current line string is entered and returned, so that later changes of the
// same batch go to the same copy. Null for a null arc or an arc without a
// line string.
Geometries::LineString* getCachedArcLineString(Algorithm::TopoArc* arc, ArcLineStringMap& lines);

// Segments of line strings in an R-tree: the key of a segment is its
// position in the entry list, the entry names the line string and the
// segment's index in it (vertex index to index + 1).
struct SegmentEntry {
    std::uint64_t segmentIndex;
    const Geometries::LineString* line;
};
typedef std::vector<SegmentEntry> SegmentEntryList;
typedef Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> SegmentRTree;

// Inserts every segment of the line string into the tree by its envelope and
// appends its entry; the line string must outlive the entries. A null line
// string, or one of fewer than two vertices, adds nothing.
void buildSegmentRTree(const Geometries::LineString* line, SegmentRTree& tree, SegmentEntryList& entries);

// True at the first segment of the tree, found with the segment's envelope
// widened by fuzzyTolerance, that the segment crosses strictly inside both
// (both locations InsideSegment of LineSegment::IntersectionWithInformation
// with the two tolerances); false when there is none. Touches at end points,
// parallel and collinear pairs are no crossing.
bool searchSegmentIntersections(const Geometries::LineSegment& segment, const SegmentRTree& tree,
                                const SegmentEntryList& entries, double fuzzyTolerance,
                                double intersectionEpsilon);

} // namespace RefineKernel
} // namespace Vel
