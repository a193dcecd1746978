#pragma once

// Chains of arcs through pseudo nodes, as one unit: the walk from an arc
// through the nodes of two arcs, and the chain record built from a node.
// The river hierarchy's dangling chains and the rivers touching a main
// river both measure their chains through these.

#include <HydroKernel/RiverNet/RiverHierarchy.h>

namespace Vel {
namespace HydroKernel {
namespace RiverChains {

typedef RiverHierarchy::FalseSingleArc FalseSingleArc;

// Appends the arc, then, while the node has two arcs, the other arc there
// (of the two, the last one that differs from the current arc) and steps
// to its far end. Stops at the first node of another spoke count, and when
// the other arc is the current one or already in the list (a loop).
void getFalseSingleArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, RiverHierarchy::TopoArcVector& arcs);

// The summed line lengths of the arcs.
double chainLength(const RiverHierarchy::TopoArcVector& arcs);

// Fills the record with the chain that starts at the node's first arc. The
// node must have an arc.
void cacFalseSingleArc(Algorithm::TopoNode* node, FalseSingleArc& record);

} // namespace RiverChains
} // namespace HydroKernel
} // namespace Vel
