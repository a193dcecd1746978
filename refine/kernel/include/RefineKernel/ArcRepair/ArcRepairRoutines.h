#pragma once

// Small node tests and the modified-arc cache that the arc repair and the
// skeleton classes share.

#include <Algorithm/topology/TopoSerial.h>

#include <map>

namespace Vel {
namespace Geometries {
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

} // namespace RefineKernel
} // namespace Vel
