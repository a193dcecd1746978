#pragma once

// The end segment of a skeleton arc at one of its nodes: where the arc meets
// a junction it runs from the junction point to the first shared-edge
// midpoint of the triangle walk, so its length stands for the local
// half-width of the polygon there.

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

// The length of the arc's first segment when the node is its start node, of
// its last segment when it is its end node; 0 for any other node, a null
// argument or an arc of fewer than two vertices.
double cacEndSegmentLength(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);

} // namespace RefineKernel
} // namespace Vel
