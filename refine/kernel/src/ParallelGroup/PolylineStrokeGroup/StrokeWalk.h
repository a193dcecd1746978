#ifndef VEL_REFINEKERNEL_PARALLELGROUP_STROKEWALK_H
#define VEL_REFINEKERNEL_PARALLELGROUP_STROKEWALK_H

// Walks over the arcs of parallel strokes: growing a stroke across nodes,
// the branch of a stroke beyond a node, and the angles and distances the
// link rules measure.

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>

#include <vector>

namespace Vel {
namespace Geometries {
class Point;
} // namespace Geometries

namespace RefineKernel {
namespace StrokeWalk {

// The arc's node at its other end from node.
Algorithm::TopoNode* otherNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);
// The squared distance from p to its foot on the infinite line through a
// and b.
double squaredDistanceToLine(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& p);

// Appends to stroke the arcs a depth-first walk from the seed reaches
// across nodes: arcs of allowed and candidates not yet in visited, each
// continuing the arc before it when the far end of the shorter of the two
// lies within squaredLimit of the longer one's chord line (when
// squaredLimit > 0) and their angle at the node is at least angleLimit
// (when angleLimit > 0). Every arc taken joins visited; an arc both of whose
// nodes were reached before it is not taken.
void growStroke(Algorithm::TopoArc* seed, std::vector<Algorithm::TopoArc*>& stroke, ParallelArcSet& visited,
                const ParallelArcSet& allowed, const ParallelArcSet& candidates, double squaredLimit,
                double angleLimit);

// The angle at the node between the arcs' vertices next to it, 0 to pi.
double cacNodeAngleByVertex(const Algorithm::TopoArc* a1, const Algorithm::TopoArc* a2,
                            const Algorithm::TopoNode* node);
// The angle at the node between the arcs' far end nodes, 0 to pi.
double cacNodeAngleByEndNode(const Algorithm::TopoArc* a1, const Algorithm::TopoArc* a2,
                             const Algorithm::TopoNode* node);

// Appends the stroke arcs reached from arc through its node away from node:
// the arc itself first, each once.
void collectBranchArcs(const Algorithm::TopoNode* node, Algorithm::TopoArc* arc,
                       const std::vector<Algorithm::TopoArc*>& strokeArcs, std::vector<Algorithm::TopoArc*>& branch);

} // namespace StrokeWalk
} // namespace RefineKernel
} // namespace Vel

#endif
