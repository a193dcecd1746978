#ifndef VEL_REFINEKERNEL_ROADSHAPEMEASURES_H
#define VEL_REFINEKERNEL_ROADSHAPEMEASURES_H

// Measures, predicates and collectors over the arcs, nodes and faces of a
// road topology, shared by the back-shape passes, the stroke selection and
// the mesh thinning. They keep no state, never change the topology and only
// add to the output containers they are given (never clearing them).
//
// Arc, node and face sets are ordered by creation serial, so every walk
// over them visits the same entities in the same order on every run. The
// degree of a node is its spoke count (a closed arc counts twice); a pseudo
// node has degree 2. A name ID of -1 is no name and is never collected.
// Lengths are line lengths, angles radians.

#include <Algorithm/topology/TopoSerial.h>
#include <RefineKernel/RoadShape/RoadArcLengths.h>

#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Polygon;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class NetPolygon;
} // namespace Algorithm

namespace RefineKernel {

typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> RoadArcSet;
typedef Algorithm::TopoSerialSet<Algorithm::TopoNode> RoadNodeSet;
typedef Algorithm::TopoSerialSet<Algorithm::NetPolygon> RoadPolygonSet;
typedef std::set<int> RoadNameSet;

// ---- Measures ---------------------------------------------------------------

// Sums of the line lengths of the non-null arcs; 0 when empty.
double cacArcSetLength(const RoadArcSet& arcs);
double cacArcVectorLength(const std::vector<Algorithm::TopoArc*>& arcs);
// The mean area of the faces' polygons (a face without one counts 0); 0
// for an empty set.
double cacAverageNetPolygonArea(const RoadPolygonSet& polygons);
// The elongation (long side over short side) of the rectangle with the
// polygon's perimeter (every ring) and area; 0 for a null polygon or one
// of area 0. A polygon more compact than a square of its perimeter (a
// roundabout's face) has no such rectangle: it counts as a square, 1.
double cacPolygonLengthWidthRatio(const Geometries::Polygon* polygon);
// The angle at the node, 0 to pi, between the first segments of the two
// arcs leaving it; pi when a leg is shorter than the zero tolerance.
double cacArcsAngleAtNode2(const Algorithm::TopoArc* a1, const Algorithm::TopoNode* node,
                           const Algorithm::TopoArc* a2);
// The same between the chords from the node to the arcs' far end points.
double cacArcChordAngleAtNode(const Algorithm::TopoArc* a1, const Algorithm::TopoNode* node,
                              const Algorithm::TopoArc* a2);

// ---- Predicates -------------------------------------------------------------

// Whether the arcs form a back shape between the junctions a and b (both of
// degree 3 or more): with bit 1 of mode, the spokes of a and b outside the
// set carry exactly one name, not one of the set's, and the set is shorter
// than lengthLimit1; with bit 2, they carry two or more names, none of the
// set's, and the set is shorter than lengthLimit2. A limit of 0 or less
// accepts any length. False when the set carries no name.
bool isBackShapeByNameID(const RoadArcSet& arcs, const Algorithm::TopoNode* a, const Algorithm::TopoNode* b,
                         int mode, double lengthLimit1, double lengthLimit2);
// False when a node of the arcs outside ends has degree 3 with two of its
// spokes in the set: removing the set would leave the third arc dangling.
bool hasNoInteriorBranch(const RoadArcSet& arcs, const RoadNodeSet& ends);
// Whether an end node of the arc ends the set: degree 1, or degree 3 or
// more with exactly one spoke in the set. False for a null arc.
bool isArcSetEndArc(const Algorithm::TopoArc* arc, const RoadArcSet& arcs);
// Whether a spoke of the node is in the set.
bool nodeTouchesArcSet(const Algorithm::TopoNode* node, const RoadArcSet& arcs);
// Whether a spoke of the node other than except lies on one of the layers.
bool nodeTouchesRestrictLayer(const Algorithm::TopoNode* node, const Algorithm::TopoArc* except,
                              const std::set<int>& layerIds);
// nodeTouchesRestrictLayer at either end node, the arc itself excepted.
bool arcTouchesRestrictLayer(const Algorithm::TopoArc* arc, const std::set<int>& layerIds);

// ---- Collectors ---------------------------------------------------------------

// The arc and every arc reached from it through pseudo nodes, walked from
// end1 and from end2 (normally the arc's own end nodes).
void collectPseudoNodeChain(Algorithm::TopoArc* arc, Algorithm::TopoNode* end1, Algorithm::TopoNode* end2,
                            RoadArcSet& out);
// The same walk under the name the line-shaping classes know it by: the
// stroke of arcs through the given arc.
inline void collectStrokeArcs(Algorithm::TopoArc* arc, Algorithm::TopoNode* a, Algorithm::TopoNode* b,
                              RoadArcSet& out)
{
    collectPseudoNodeChain(arc, a, b, out);
}
// The nodes that end the set, in creation order: its nodes of degree 1 and
// those of degree 3 or more with exactly one spoke in the set.
void collectArcSetEndNodes(const RoadArcSet& arcs, std::vector<Algorithm::TopoNode*>& out);
// The arcs of the set that run straight on from arc through node (within
// the tolerance of pi), followed on through pseudo nodes while they keep
// running straight. Nothing for a null arc, an empty set or a negative
// tolerance.
void collectStraightArcs(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, const RoadArcSet& arcs,
                         double tolerance, RoadArcSet& out);
// Every spoke of an end node of the arcs that is not excluded.
void collectAdjacentArcs(const std::vector<Algorithm::TopoArc*>& arcs, const RoadArcSet& excluded,
                         RoadArcSet& out);
// For each arc of first that leaves a three-way node whose two other
// spokes are in second, its pseudo-node chain (one chain per arc, tested at
// the start node before the end node).
void collectBranchChains(const RoadArcSet& first, const RoadArcSet& second, std::vector<Algorithm::TopoArc*>& out);
// The names of every spoke of the arc's end nodes, the arc's own included.
void collectArcEndNameIDs(const Algorithm::TopoArc* arc, RoadNameSet& out);
void collectNodeNameIDs(const Algorithm::TopoNode* node, RoadNameSet& out);
// A depth-first search over road names from each start in turn, never
// entering excluded, that ends as soon as the names visited so far have a
// neighbour among the targets: out then holds the names visited, in visiting
// order. At each name the neighbours with the most target neighbours, then
// the longest roads, are tried first. out is left as it was when no start
// reaches a target.
void searchNameIDPath(int excluded, const std::vector<int>& starts, const std::map<int, RoadNameSet>& neighbours,
                      const std::map<int, RoadArcSet>& nameArcs, const RoadNameSet& targets, std::vector<int>& out);

} // namespace RefineKernel
} // namespace Vel

#endif
