#pragma once

// Small node tests that the arc repair and the skeleton repair share.

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace Algorithm {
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

} // namespace RefineKernel
} // namespace Vel
