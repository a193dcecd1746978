#ifndef VEL_REFINEKERNEL_ARCHOOKJUNCTIONS_H
#define VEL_REFINEKERNEL_ARCHOOKJUNCTIONS_H

// Junction tests that the arc hook shares with the road passes: on which
// sides two arcs leave the line between their nodes, and whether a node of
// three arcs is a T-junction.
//
// An arc's inner vertex at one of its nodes is its vertex next to that
// node (the second-to-last vertex at its end node, else the second).
// Angles at a node are measured between inner vertices
// (GeometryAlgorithm::cacAngle, in [0, pi]).

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

// Whether arc1 (at node1) and arc2 (at node2) leave the directed line from
// node1's point to node2's point on opposite sides, one strictly left and
// the other strictly right. Each arc is judged by its vertex two places
// from its node, or by its inner vertex when it has fewer than three
// vertices. False for a null argument.
bool isSidesofCommonArc(const Algorithm::TopoNode* node1, const Algorithm::TopoArc* arc1,
                        const Algorithm::TopoNode* node2, const Algorithm::TopoArc* arc2);

// The stem of a T-junction: the node has exactly three arcs, the stem
// stands within the tolerance of a right angle to both others, and those
// two continue each other within the tolerance of a straight line (all
// three limits strict). The arcs are tried as the stem in spoke order.
// Null when the node is no T-junction, is null, or has a null arc.
Algorithm::TopoArc* cacTJunctionStem(const Algorithm::TopoNode* node, double tolerance);

} // namespace RefineKernel
} // namespace Vel

#endif
