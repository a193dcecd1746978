#pragma once

// Measures of skeleton arcs where they meet at a node, shared by the passes
// of the skeleton-network optimiser and by callers outside it (the branch
// pass of the skeleton repair, the ring and polygon analyses, the
// linear-entity repair). They keep no state and depend only on their
// arguments; only selectShortDangleArc edits the list it is given.
//
// Terms: the vertex of an arc next to a node is vertex 1 when the node is
// not the arc's end node and vertex count - 2 when it is (a closed arc
// counts as ending at the node). Angles at a node are cacAngle values with
// the node's point first and the zero tolerance: radians, 0 to pi. A dangle
// is an arc one of whose end nodes has a single spoke.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class DelaunayTopology;
class TopoArc;
class TopoNode;
class TriTopoNode;
class TriTopoPolygon;
} // namespace Algorithm

namespace RefineKernel {

// An arc with a length (its dangle length where the caller measures one).
typedef std::pair<Algorithm::TopoArc*, double> SkeletonArcLength;
typedef std::vector<SkeletonArcLength> SkeletonArcLengthList;

Geometries::Point cacMidPoint(const Geometries::Point& a, const Geometries::Point& b);

// The point that gives the arc's direction seen from the node, and its
// vertex index: the vertex next to the node, unless that segment is short
// against the next ones (a kink at the junction), when the walk goes on
// until the segments after the first are longer than it. A limit above 0
// keeps the next vertex when the first segment's squared length exceeds
// it. Nothing is written for a null node or an arc of fewer than two
// vertices.
void cacArcDirectionPoint(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node, Geometries::Point& out,
                          std::size_t& index, double limit);
// The angle at the node between the two arcs' vertices next to it; -1 when
// an argument is null or an arc has fewer than two vertices.
double cacArcsAngleAtNode(const Algorithm::TopoArc* a, const Algorithm::TopoNode* node, const Algorithm::TopoArc* b);
// The angle at the node between a's other end node and b's vertex next to
// the node; -1 when an argument is null.
double cacFarNodeAngle(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b, const Algorithm::TopoNode* node);

// Whether the vertex lies, within the tolerance, on an edge of a triangle
// that holds the node point: the junction segment from the node to the
// vertex then runs inside the junction's own triangle.
bool isVertexOnNodeTriangleEdge(const Algorithm::DelaunayTopology* triangulation, const Geometries::Point& node,
                                const Geometries::Point& vertex, double tolerance);
// The line length of the arc, less the junction segment at each end node of
// more than two spokes when minus is set (and, with a triangulation, the
// segment ends on an edge of the node's triangle). With straight, a spoke
// that continues the arc through the node within 0.17 rad of a straight
// line keeps the length measured so far. Two-vertex arcs keep their length;
// 0 for a null arc or one without a line.
double cacDangleArcLength(const Algorithm::TopoArc* arc, bool minus, const Algorithm::DelaunayTopology* triangulation,
                          double tolerance, bool straight);
double cacDangleArcsLength(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs, bool minus,
                           const Algorithm::DelaunayTopology* triangulation, double tolerance, bool straight);
// The length of the chain of arcs through two-spoke nodes that holds the
// arc, less the junction segment at the chain's far end as above. An arc
// between two nodes that are no pseudo nodes: a three-vertex arc bent by
// less than 0.83 pi counts 0 (a corner, not a branch), else its dangle
// length.
double cacDangleChainLength(const Algorithm::TopoArc* arc, bool minus,
                            const Algorithm::DelaunayTopology* triangulation, double tolerance);
// cacDangleChainLength of a chain already walked from its arc through a
// two-spoke node, with the node where the walk ended.
double cacWalkedChainLength(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& chain,
                            const Algorithm::TopoNode* chainEnd, bool minus,
                            const Algorithm::DelaunayTopology* triangulation, double tolerance);
// The same for a chain whose line lengths, summed in walk order, are
// lineLength and whose last arc is last.
double cacWalkedChainLength(double lineLength, const Algorithm::TopoArc* last, const Algorithm::TopoNode* chainEnd,
                            bool minus, const Algorithm::DelaunayTopology* triangulation, double tolerance);

// The candidate that continues the reference arc through the node most
// nearly straight; of two candidates both roughly square to it, the longer
// line. Ties keep the list order. Null for an empty list.
Algorithm::TopoArc* selectContinuingArc(const SkeletonArcLengthList& candidates, const Algorithm::TopoArc* reference,
                                        const Algorithm::TopoNode* node);
// The short dangle to remove at the node among the candidates (arc,
// dangle length): normally the shortest, but when the shortest is the one
// that continues the reference arc, it is taken out of the list and, when
// the others are more than twice its length, returned with its length;
// else the shortest of the others is. Two short corner dangles are weighed
// by their angles to the reference arc first. (nullptr, 0) for an empty
// list.
SkeletonArcLength selectShortDangleArc(SkeletonArcLengthList& candidates, const Algorithm::TopoArc* reference,
                                       const Algorithm::TopoNode* node);

// False when the segment p-q meets an edge of an unflagged triangle
// anywhere but at p (exact comparison; parallel edges do not count).
bool isSegmentInFlagTriangles(const Algorithm::DelaunayTopology* triangulation, const Geometries::Point& p,
                              const Geometries::Point& q);
// The arcs of attribute 0, in the list's order.
Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>
getNoAttributeArcs(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs);
// True, with the node written out, when the two triangles share exactly
// one corner; false for a null triangle.
bool getSingleSharedNode(const Algorithm::TriTopoPolygon* a, const Algorithm::TriTopoPolygon* b,
                         Algorithm::TriTopoNode*& node);

// ---- Shared by the passes (defined beside the pass that owns each) ---------

// The first flagged triangle, among those whose boxes meet the point's, that
// the point touches: it equals a corner exactly or lies exactly on the line
// through two corners. With endOnly only triangles with exactly one flagged
// neighbour qualify. Null when none does. (Burr pass.)
Algorithm::TriTopoPolygon* getPointTriangle(const Geometries::Point& point,
                                            const Algorithm::DelaunayTopology* triangulation, bool endOnly);
// Moves the node and, in spoke order, the end of each spoke at it (both ends
// of a closed spoke) to the point. (Cross-burr pass.)
void moveNodePoint(Algorithm::TopoNode* node, const Geometries::Point& point);

} // namespace RefineKernel
} // namespace Vel
