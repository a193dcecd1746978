#ifndef VEL_REFINEKERNEL_PARALLELGROUPROUTINES_H
#define VEL_REFINEKERNEL_PARALLELGROUPROUTINES_H

// Free routines the classes of the parallel-line grouping share.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class LineSegment;
class Point;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

// Arc sets of the grouping, in creation order.
typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> ParallelArcSet;

// Sorts the given arcs by layer: every given arc among the spokes of the
// nodes goes into others when its layer ID is not one of layerIds, else
// into inLayers. An arc that ends at none of the nodes is placed nowhere;
// null entries are skipped. The outputs are added to.
void partitionArcsByLayerIDs(const std::set<int>& layerIds,
                             const Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes,
                             const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs, ParallelArcSet& others,
                             ParallelArcSet& inLayers);

// Appends the connected components of the arcs, two arcs joined when they
// share an end node, in creation order of their first arcs' groups (the
// order groupOverlappingSets gives). Null entries are skipped.
void arcSetComponents(const ParallelArcSet& arcs, std::vector<ParallelArcSet>& components);

// ---- Undirected directions ------------------------------------------------------
//
// Lines are undirected here: an angle of pi or more stands for the same
// line as that angle less pi.

// The acute angle between the two lines, 0 to pi/2, for angles in
// [0, 2 pi).
double calcAngleDiff(double a, double b);
// Whether the acute angle between the two lines is below eps (strictly).
bool isSameDirection(double a, double b, double eps);
// The orientation of the segment in [0, 2 pi), taken towards decreasing x
// when it is wider than high and towards increasing y otherwise: mostly
// flat segments lie near pi, mostly upright ones near pi/2, whichever way
// they run.
double calcSegmentAngle(const Geometries::LineSegment& segment);
// The angle at the node between the far end nodes of the two arcs, 0 to
// pi; pi means b goes on straight from a. Pi too when an arc or a node is
// missing, as for a leg too short to have a direction.
double cacArcsAngleByEndNodes(const Algorithm::TopoArc* a, const Algorithm::TopoNode* node,
                              const Algorithm::TopoArc* b);
// Moves every angle by a multiple of pi into [reference - pi/2,
// reference + pi/2), so that the angles of lines around one direction can
// be averaged.
void alignLineAngles(std::vector<double>& angles, double reference);

// ---- Segments side by side -------------------------------------------------------

// The length of base that other covers when both ends of other are
// projected onto base's line.
void cacSegmentsOverlap(const Geometries::LineSegment& base, const Geometries::LineSegment& other, double& out);
// The coverage of two segments that share an end point; p is the other end
// of s1, q that of s2. Both 0 when neither covers the other's line.
void cacSharedEndOverlapRatio(const Geometries::Point& p, const Geometries::Point& q,
                              const Geometries::LineSegment& s1, const Geometries::LineSegment& s2, double& r1,
                              double& r2);
// The shares of s1 and s2 that run alongside the other, through the shared
// end when the segments have one. A segment of length 0 covers and is
// covered by nothing: both ratios 0.
void cacSegmentsOverlapRatio(const Geometries::LineSegment& s1, const Geometries::LineSegment& s2, double& r1,
                             double& r2);

// ---- Index groups ----------------------------------------------------------------

typedef std::set<std::uint64_t> IndexSet;
typedef std::map<std::uint64_t, IndexSet> IndexRelations;
typedef std::vector<IndexSet> IndexSetGroups;

// Appends the groups of indices that chains of the relation sets join, in
// the order their first set comes in ascending key order.
void mergeIndexSetGroups(const IndexRelations& relations, IndexSetGroups& groups);
// Appends the maximal runs of the ascending values whose neighbours differ
// by at most gap.
void groupConsecutiveIndices(const std::vector<std::uint64_t>& values, IndexSetGroups& runs, std::uint64_t gap);

// ---- Arc sets --------------------------------------------------------------------

typedef Algorithm::TopoSerialSet<Algorithm::TopoNode> ParallelNodeSet;
typedef std::map<Algorithm::TopoArc*, ParallelArcSet, Algorithm::TopoSerialLess> ArcRelations;
typedef std::vector<ParallelArcSet> ArcSetGroups;

// Appends the groups of arcs that chains of the relation sets join, as
// mergeIndexSetGroups does for indices.
void mergeArcSetGroups(const ArcRelations& relations, ArcSetGroups& groups);
// Adds the start and the end node of every arc.
void collectArcEndNodes(const ParallelArcSet& arcs, ParallelNodeSet& nodes);
// The chain ends of the arcs: the nodes at which exactly one of them meets,
// each added to ends with that arc appended to endArcs (a single arc is
// listed at both its nodes). True when there are exactly two.
bool findChainEndArcs(const ParallelArcSet& arcs, ParallelNodeSet& ends,
                      std::vector<Algorithm::TopoArc*>& endArcs);
bool findChainEndArcs(const std::vector<Algorithm::TopoArc*>& arcs, ParallelNodeSet& ends,
                      std::vector<Algorithm::TopoArc*>& endArcs);

} // namespace RefineKernel
} // namespace Vel

#endif
