#ifndef VEL_REFINEKERNEL_MESHROADMEASURES_H
#define VEL_REFINEKERNEL_MESHROADMEASURES_H

// The measures the mesh thinning judges the roads of a dense mesh by:
// whether a road's arcs on the mesh fall apart, whether it has an arc on a
// restricting layer, whether it runs straight on at its ends, how straight
// it is, how many arcs touch it, how compact the mesh becomes without it,
// and which name a chain of arcs goes by. Free routines over the sets of
// RoadShapeMeasures.h: they keep no state and never change the topology;
// only cacEndStrokeCurvity may replace the arc set it is given.
//
// Two arcs meeting at a node continue straight on for a tolerance t when
// both the angle between their first segments and the angle between their
// chords differ from pi by less than t (both strictly).

#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class NetPolygon;
} // namespace Algorithm

namespace RefineKernel {

// The sum of the line lengths of the non-null arcs; 0 when empty.
double cacArcListLength(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs);
// The mesh density of the face by its arcs' current lines (the density of
// the mesh queue, RoadFaceQueue.h): minus infinity, the least dense, for a
// face of area 0 or less and for null.
double cacMeshDensity(const Algorithm::NetPolygon* polygon);

// Whether b continues a straight on through the node (see above). False
// when either arc or the node is null.
bool isStraightContinuation(const Algorithm::TopoArc* a, const Algorithm::TopoNode* node,
                            const Algorithm::TopoArc* b, double tolerance);
// Whether the set's arcs (two or more) touch more nodes than a connected
// run of them could: more than the arcs plus one.
bool isBrokenArcSet(const RoadArcSet& arcs);
// Whether an arc of the set lies on one of the layers.
bool hasRestrictLayerArc(const RoadArcSet& arcs, const std::set<int>& layerIds);
// Whether the road runs straight on through one of its end nodes, each
// given with the road's arc there (parallel lists). At a three-way node a
// road coming in as the stem of a T whose bar runs straight does not.
bool endContinuesStraight(const std::vector<Algorithm::TopoNode*>& ends,
                          const std::vector<Algorithm::TopoArc*>& endArcs, double tolerance);
// Whether removing the set leaves no side arc dangling at an inner node
// (hasNoInteriorBranch over the set's own end nodes).
bool isBranchFreeArcSet(const RoadArcSet& arcs);
// The distinct arcs outside the set at the end nodes of its arcs.
std::uint64_t countTouchingArcs(const RoadArcSet& arcs);
// The straightness of a candidate, 0 to 1: the distance between its ends
// over the length it runs. No end: 0. Two ends or more: 0 for a set
// without an inner branch, else the first two ends' distance over
// roadLength. One end: the set becomes the end arc's pseudo-node chain (the
// arc alone when its far node is no pseudo node), measured between the
// chain's two nodes that are no pseudo nodes (distance 0 unless exactly
// two) over the chain's length. A length of 0 or less gives 0.
double cacEndStrokeCurvity(const std::vector<Algorithm::TopoNode*>& ends,
                           const std::vector<Algorithm::TopoArc*>& endArcs, RoadArcSet& arcs, double roadLength);
// The name a chain is listed under: its only name (-1 counting as one);
// of several, the one of the longest road that roadLengths holds (the
// smallest of equals); -1 for an empty chain or no such road.
int selectChainNameID(const RoadArcSet& chain, const std::map<int, double>& roadLengths);
// Whether the set runs straight on through one of the nodes, judged by the
// first of its arcs at each node (the stem of a straight T does not).
bool arcSetContinuesStraight(const RoadNodeSet& nodes, const RoadArcSet& arcs, double tolerance);
// The compactness, area over the square of half the perimeter, of the face
// that removing the arc would make of its two faces (two unit squares: 2/9).
// 0 for null, an arc missing a face on a side or with one face on both
// sides, and a union of perimeter 0.
double cacMergedMeshCompactness(const Algorithm::TopoArc* arc);

} // namespace RefineKernel
} // namespace Vel

#endif
